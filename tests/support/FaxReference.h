// Slow, literal fax decoders for differential tests: group 4 (and its MMR form) with pixel line
// arrays, codes read bit by bit and looked up by value behind a leading 1 bit; group 3
// one-dimensional by looking the growing bit string up among the code strings. They follow the
// decoders' rules step by step, so any input on which the table-driven decoders answer
// differently shows a fault in those. Only the code words come from the program (FaxCodes.h).
#pragma once

#include <cstdint>
#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "core/Limits.h"
#include "images/FaxCodes.h"

namespace faxref {

class BitSource {
 public:
  BitSource(const uint8_t* data, int64_t length) : data_(data), length_(length) {}
  // -1 when the data is exhausted.
  int Bit() {
    if (left_ == 0) {
      if (pos_ >= length_) return -1;
      byte_ = data_[pos_++];
      left_ = 8;
    }
    --left_;
    return (byte_ >> left_) & 1;
  }
  void DropByteRest() { left_ = 0; }
  int64_t BytePos() const { return pos_; }
  bool AtEnd() const { return left_ == 0 && pos_ >= length_; }
  int BitInByte() const { return left_ == 0 ? 0 : 8 - left_; }

 private:
  const uint8_t* data_;
  int64_t length_;
  int64_t pos_ = 0;
  int left_ = 0;
  uint8_t byte_ = 0;
};

struct G4Result {
  int32_t rowCounter = 1;
  std::vector<uint8_t> buffer;  // rows written, ceil(columns / 8) bytes each, 1 = black
  int64_t bytesUsed = 3;
};

inline G4Result DecodeG4(const uint8_t* data, int64_t length, int32_t columns, int32_t rows, bool byteAlign,
                         bool mmr) {
  G4Result res;
  if (columns < 1 || rows < 1 || columns > vellumor::limits::kMaxFaxColumns) return res;
  const int64_t rowBytes = (columns + 7) / 8;
  if (rows * rowBytes > vellumor::limits::kMaxDecodedStreamBytes) return res;
  // Per colour, (code value behind a leading 1 bit, run) sorted by value.
  std::vector<std::pair<uint32_t, int32_t>> table[2];
  for (int c = 0; c < 2; ++c) {
    for (const auto& code : vellumor::fax::RunCodes(c == 1)) table[c].emplace_back((1u << code.length) | code.bits, code.run);
    std::sort(table[c].begin(), table[c].end());
  }

  BitSource in(data, length);
  std::vector<uint8_t> lineA(columns + 8, 0), lineB(columns + 8, 0);
  uint8_t* coding = lineA.data();
  uint8_t* reference = lineB.data();
  int64_t rowCounter = 1, written = 0;

  enum { kOk, kEol, kFail };
  auto readMode = [&](uint32_t& v) {
    v = 1;
    for (;;) {
      const int bit = in.Bit();
      if (bit < 0) return kFail;
      if (v <= 4097) v = v << 1 | bit;  // larger values can match nothing
      switch (v) {
        case 3: case 9: case 10: case 11: case 17: case 66: case 67: case 129: case 130: case 131: return kOk;
        case 4097: return kEol;
        default: break;
      }
    }
  };
  auto readRun = [&](int colour, int64_t& run) {
    run = 0;
    uint32_t v = 1;
    for (;;) {
      const int bit = in.Bit();
      if (bit < 0) return kFail;
      v = v << 1 | bit;
      if (v == 4097) return kEol;
      const auto it = std::lower_bound(table[colour].begin(), table[colour].end(), std::make_pair(v, INT32_MIN));
      if (it != table[colour].end() && it->first == v) {
        run += it->second;
        if (it->second < 64) return kOk;
        v = 1;
      } else if (v > 1073741824u) {
        return kFail;
      }
    }
  };
  auto findB = [&](int32_t a0, int32_t& b1, int32_t& b2) {
    const uint8_t a = coding[a0], r = reference[a0];
    if (a0 + 1 > columns) {
      b1 = b2 = columns + 1;
      return;
    }
    int32_t p = a0 + 1;
    while (p <= columns && reference[p] == r) ++p;
    while (p <= columns && reference[p] == a) ++p;
    b1 = p;
    while (p <= columns && reference[p] != a) ++p;
    b2 = p;
  };

  enum class End { Fail, Ok, Eol };
  auto decodeRow = [&]() -> End {
    int32_t a0 = 0;
    const End soft = mmr ? End::Ok : End::Fail;
    for (;;) {
      if (a0 < 0 || a0 > columns) return End::Fail;
      uint32_t mode;
      const int m = readMode(mode);
      if (m == kFail) return soft;
      if (m == kEol) return End::Eol;
      if (mode == 17) {  // pass
        int32_t b1, b2;
        findB(a0, b1, b2);
        for (int32_t p = a0 + 1; p <= b2; ++p) coding[p] = coding[a0];
        a0 = b2;
      } else if (mode == 9) {  // horizontal
        const uint8_t c = coding[a0];
        int64_t r1, r2;
        int s = readRun(c, r1);
        if (s == kFail) return soft;
        if (s == kEol) continue;
        s = readRun(c ^ 1, r2);
        if (s == kFail) return soft;
        if (s == kEol) continue;
        if (a0 == 0) a0 = 1;
        const int64_t e1 = std::min<int64_t>(a0 + r1, columns + 1);
        const int64_t e2 = std::min<int64_t>(e1 + r2, columns + 1);
        for (int64_t p = a0; p < e1; ++p) coding[p] = c;
        for (int64_t p = e1; p < e2; ++p) coding[p] = c ^ 1;
        a0 = static_cast<int32_t>(e2);
        coding[a0] = c;
      } else if (mode == 129) {  // extension
        for (int i = 0; i < 3; ++i)
          if (in.Bit() < 0) return soft;
      } else {
        int32_t b1, b2;
        findB(a0, b1, b2);
        int32_t na = b1;
        switch (mode) {
          case 11: na += 1; break;
          case 67: na += 2; break;
          case 131: na += 3; break;
          case 10: na -= 1; break;
          case 66: na -= 2; break;
          case 130: na -= 3; break;
          default: break;
        }
        const uint8_t c = coding[a0];
        for (int32_t p = a0; p < na; ++p) coding[p] = c;
        if (na >= 0) coding[na] = c ^ 1;
        a0 = na;
      }
      if (a0 > columns) return End::Ok;
    }
  };

  for (int32_t p = 1; p <= columns + 3; ++p) coding[p] = reference[p] = 0;
  for (;;) {
    const End e = decodeRow();
    if (e == End::Fail) break;
    if (e == End::Eol) --rowCounter;
    if (written < rows) {
      const size_t at = res.buffer.size();
      res.buffer.resize(at + rowBytes, 0);
      for (int32_t x = 0; x < columns; ++x)
        if (coding[x + 1]) res.buffer[at + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      ++written;
    }
    std::swap(coding, reference);
    ++rowCounter;
    if (byteAlign) in.DropByteRest();
    coding[0] = reference[0] = 0;
    if (rowCounter > rows) break;
  }
  res.rowCounter = static_cast<int32_t>(rowCounter);
  res.bytesUsed = in.BytePos() + 3;
  return res;
}

// Group 3 one-dimensional into top-down rows of ceil(width / 8) bytes, all bits 0 at the start,
// white written as 1 unless invert.
inline std::vector<uint8_t> DecodeG3(const uint8_t* data, int64_t length, int32_t width, int32_t height, bool invert,
                                     bool byteAlign) {
  const int64_t rowBytes = (width + 7) / 8;
  std::vector<uint8_t> out(rowBytes * height, 0);
  std::vector<std::string> strings[2];
  std::vector<int32_t> runs;
  for (int c = 0; c < 2; ++c) {
    strings[c].push_back("000000000001");
    if (c == 0) runs.push_back(65535);
    for (const auto& code : vellumor::fax::RunCodes(c == 1)) {
      std::string s;
      for (int i = code.length - 1; i >= 0; --i) s += (code.bits >> i & 1) ? '1' : '0';
      strings[c].push_back(s);
      if (c == 0) runs.push_back(code.run);
    }
  }
  // Each string's first entry: a search of the string list at every bit was most of the damaged
  // data tests' time.
  std::map<std::string, int> first[2];
  for (int c = 0; c < 2; ++c)
    for (size_t i = 0; i < strings[c].size(); ++i) first[c].emplace(strings[c][i], static_cast<int>(i));
  BitSource in(data, length);
  std::string code;
  // Index of the entry found, -1 at the end of the data.
  auto readCode = [&](int colour) {
    for (;;) {
      const int bit = in.Bit();
      if (bit < 0) return -1;
      code += bit ? '1' : '0';
      const auto found = first[colour].find(code);
      if (found != first[colour].end()) {
        code.clear();
        return found->second;
      }
      if (code == "000000000000") code.erase(0, 1);
    }
  };
  int colour = 0;
  int32_t x = 0, y = 0;
  bool done = false;
  int noRun = 0;
  auto setPixel = [&](int value) {
    if (value) out[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    else out[y * rowBytes + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    if (++x == width) {
      x = 0;
      if (byteAlign && in.BitInByte() != 0) in.DropByteRest();
      colour = 0;
      if (++y == height) {
        x = width - 1;
        y = height - 1;
        done = true;
      }
    }
  };
  while (!in.AtEnd() && noRun < 6 && !done) {
    const int i = readCode(colour);
    if (i <= 0) {
      ++noRun;
      continue;
    }
    noRun = 0;
    int64_t run = runs[i];
    int64_t last = run;
    while (last >= 64) {
      const int j = readCode(colour);
      if (j < 0) break;
      last = runs[j];
      run += last;
    }
    const int value = (colour == 0) != invert;
    colour ^= 1;
    // The last pixel is written again for the rest of an overflowing run; the value stays.
    for (int64_t k = 0; k < run && !done; ++k) setPixel(value);
  }
  return out;
}

}  // namespace faxref
