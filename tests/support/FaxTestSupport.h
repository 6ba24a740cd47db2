// Helpers of the fax codec tests: PBM rasters (1 bits black, rows of ceil(width / 8) bytes) and
// a bit writer that spells out hand-made coded streams.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "images/FaxCodes.h"

namespace faxtest {

struct Raster {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rows;  // top row first, 1 = black
  int64_t RowBytes() const { return (width + 7) / 8; }
  bool Black(int32_t x, int32_t y) const { return rows[y * RowBytes() + x / 8] >> (7 - x % 8) & 1; }
  void Set(int32_t x, int32_t y, bool black) {
    uint8_t& b = rows[y * RowBytes() + x / 8];
    const uint8_t m = static_cast<uint8_t>(0x80 >> (x % 8));
    b = black ? (b | m) : (b & ~m);
  }
};

inline Raster MakeRaster(int32_t width, int32_t height) {
  Raster r{width, height, {}};
  r.rows.assign(static_cast<size_t>(r.RowBytes() * height), 0);
  return r;
}

inline Raster ReadPbm(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  Raster r;
  in >> magic >> r.width >> r.height;
  if (magic != "P4" || !in) throw std::runtime_error("not a P4 PBM: " + file.string());
  in.get();
  r.rows.assign(static_cast<size_t>(r.RowBytes() * r.height), 0);
  in.read(reinterpret_cast<char*>(r.rows.data()), static_cast<std::streamsize>(r.rows.size()));
  return r;
}

// Rows of ceil(width / 8) bytes compared on their first width bits; -1 when equal, else the first
// row that differs.
inline int32_t FirstDifferentRow(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t width,
                                 int32_t height) {
  const int64_t rb = (width + 7) / 8;
  const uint8_t lastMask = static_cast<uint8_t>(0xFF << (rb * 8 - width));
  if (static_cast<int64_t>(a.size()) < rb * height || static_cast<int64_t>(b.size()) < rb * height) return 0;
  for (int32_t y = 0; y < height; ++y)
    for (int64_t i = 0; i < rb; ++i) {
      const uint8_t m = i + 1 == rb ? lastMask : 0xFF;
      if ((a[y * rb + i] & m) != (b[y * rb + i] & m)) return y;
    }
  return -1;
}

// A random raster with runs of every length class: mostly text-like strokes, some noise.
inline Raster RandomRaster(std::mt19937& rng, int32_t width, int32_t height) {
  Raster r = MakeRaster(width, height);
  for (int32_t y = 0; y < height; ++y) {
    const int kind = static_cast<int>(rng() % 4);
    int32_t x = 0;
    bool black = rng() % 2;
    while (x < width) {
      int32_t len = kind == 0 ? 1 + rng() % 3 : kind == 1 ? 1 + rng() % 70 : kind == 2 ? 1 + rng() % 3000 : 1 + rng() % 12;
      for (int32_t k = 0; k < len && x < width; ++k, ++x) r.Set(x, y, black);
      black = !black;
    }
    // Often a copy of the row above with a small shift: vertical modes.
    if (y > 0 && rng() % 2) {
      const int shift = static_cast<int>(rng() % 7) - 3;
      for (int32_t xx = 0; xx < width; ++xx) {
        const int32_t from = xx - shift;
        r.Set(xx, y, from >= 0 && from < width && r.Black(from, y - 1));
      }
    }
  }
  return r;
}

// Spells out a coded stream: code strings, runs, modes and EOLs, most significant bit first.
class FaxWriter {
 public:
  FaxWriter& Bits(const std::string& s) {
    for (char c : s)
      if (c == '0' || c == '1') bits_.push_back(c == '1');
    return *this;
  }
  FaxWriter& Code(uint32_t bits, int length) {
    for (int i = length - 1; i >= 0; --i) bits_.push_back(bits >> i & 1);
    return *this;
  }
  FaxWriter& Run(bool black, int64_t run) {
    while (run > 2560) {
      const auto& c = vellumor::fax::MakeUpCode(black, 2560);
      Code(c.bits, c.length);
      run -= 2560;
    }
    if (run >= 64) {
      const auto& c = vellumor::fax::MakeUpCode(black, static_cast<int32_t>(run & ~int64_t{63}));
      Code(c.bits, c.length);
      run &= 63;
    }
    const auto& c = vellumor::fax::TerminatingCode(black, static_cast<int32_t>(run));
    return Code(c.bits, c.length);
  }
  FaxWriter& Mode(vellumor::fax::Mode m) {
    const auto c = vellumor::fax::ModeCodeOf(m);
    return Code(c.bits, c.length);
  }
  FaxWriter& Eol() { return Bits("000000000001"); }
  FaxWriter& Align() {
    while (bits_.size() % 8) bits_.push_back(false);
    return *this;
  }
  size_t size() const { return bits_.size(); }
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out((bits_.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits_.size(); ++i)
      if (bits_[i]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return out;
  }

 private:
  std::vector<bool> bits_;
};

inline std::vector<uint8_t> Inverted(std::vector<uint8_t> v) {
  for (auto& b : v) b = static_cast<uint8_t>(~b);
  return v;
}

}  // namespace faxtest
