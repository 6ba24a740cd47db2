// BMP files: the device-independent bitmap with a file header in front. Reads the core (12-byte)
// and the 40- to 124-byte info headers, 1-, 4- and 8-bit palette pictures (uncompressed, RLE4,
// RLE8), 16-, 24- and 32-bit pixels, bit fields, and top-down files; writes an info header of 40
// bytes with the picture's own bit count. Every offset and count is checked against the data.
#include <algorithm>
#include <cstring>

#include "platform/pixtrel3/DibCodecs.h"

namespace vellumor::pixtrel3 {

namespace {

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// One colour channel of a bit-field pixel scaled to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!(m & 1)) m >>= 1, ++shift;
    max = m;
  }
  uint8_t Get(uint32_t v) const {
    if (!max) return 0;
    return static_cast<uint8_t>(static_cast<uint64_t>((v & mask) >> shift) * 255 / max);
  }
};

// RLE4 and RLE8 into the bottom-up rows of `out` (rows of the file are bottom-up too). Each step
// consumes input; pixels outside the picture are dropped.
void DecodeRle(std::span<const uint8_t> src, int bits, const dib& out) {
  const int32_t w = DibWidth(out), h = DibHeight(out);
  int64_t x = 0, y = 0;
  size_t i = 0;
  auto put = [&](uint32_t index) {
    if (x < w && y < h) {
      uint8_t* row = DibRow(out, static_cast<int32_t>(y));
      if (bits == 8) row[x] = static_cast<uint8_t>(index);
      else row[x >> 1] = (x & 1) ? (row[x >> 1] & 0xF0) | (index & 15) : (row[x >> 1] & 0x0F) | (index & 15) << 4;
    }
    ++x;
  };
  while (i + 1 < src.size() && y < h) {
    const uint8_t count = src[i], value = src[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count && x < w; ++k) put(bits == 8 ? value : (k & 1) ? value & 15 : value >> 4);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0, ++y;
    } else if (value == 1) {  // end of bitmap
      return;
    } else if (value == 2) {  // delta
      if (i + 1 >= src.size()) return;
      x += src[i], y += src[i + 1];
      i += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      const size_t bytes = bits == 8 ? value : (value + 1u) / 2;
      if (i + bytes > src.size()) return;
      for (int k = 0; k < value; ++k) put(bits == 8 ? src[i + k] : (k & 1) ? src[i + k / 2] & 15 : src[i + k / 2] >> 4);
      i += (bytes + 1) & ~size_t{1};
    }
  }
}

}  // namespace

void ReadBmp(std::span<const uint8_t> data, dib& out) {
  out = dib{};
  const size_t n = data.size();
  const uint8_t* p = data.data();
  if (n < 14 + 12 || p[0] != 'B' || p[1] != 'M') return;
  const uint32_t offBits = U32(p + 10);
  const uint32_t headerSize = U32(p + 14);
  if (headerSize < 12 || headerSize > n - 14) return;
  const uint8_t* h = p + 14;
  int64_t width, height;
  uint32_t bits, compression = kBiRgb, clrUsed = 0;
  size_t tableEntry = 4;
  if (headerSize == 12) {
    width = U16(h + 4), height = static_cast<int16_t>(U16(h + 6)), bits = U16(h + 10);
    tableEntry = 3;
  } else {
    if (headerSize < 40) return;
    width = static_cast<int32_t>(U32(h + 4)), height = static_cast<int32_t>(U32(h + 8));
    bits = U16(h + 14), compression = U32(h + 16), clrUsed = U32(h + 32);
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return;

  size_t tablePos = 14 + headerSize;
  uint32_t masks[3] = {0, 0, 0};
  const bool bitfields = compression == kBiBitfields || compression == kBiAlphaBitfields;
  if (bitfields) {
    if (bits != 16 && bits != 32) return;
    const uint8_t* m = nullptr;
    if (headerSize >= 52) {
      m = h + 40;
    } else {
      if (tablePos + 12 > n) return;
      m = p + tablePos;
      tablePos += compression == kBiAlphaBitfields ? 16 : 12;
    }
    for (int c = 0; c < 3; ++c) masks[c] = U32(m + 4 * c);
  } else if (compression == kBiRle8) {
    if (bits != 8 || topDown) return;
  } else if (compression == kBiRle4) {
    if (bits != 4 || topDown) return;
  } else if (compression != kBiRgb) {
    return;
  }

  // Bit fields in the standard layouts are plain pixels; any other layout becomes 24 bits.
  const bool standardFields = !bitfields || (bits == 16 && masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F) ||
                              (bits == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF);
  const int32_t outBits = standardFields ? static_cast<int32_t>(bits) : 24;
  BITMAPINFO colours;
  int32_t ncolours = 0;
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    ncolours = static_cast<int32_t>(clrUsed > 0 && clrUsed <= most ? clrUsed : most);
    const size_t available = tablePos < n ? (n - tablePos) / tableEntry : 0;
    ncolours = static_cast<int32_t>(std::min<size_t>(ncolours, available));
    for (int32_t i = 0; i < ncolours; ++i) {
      const uint8_t* e = p + tablePos + i * tableEntry;
      colours.bmiColors[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
    // Entries the file leaves out are black, not the grey ramp newdib would choose.
    for (int32_t i = ncolours; i < static_cast<int32_t>(most); ++i) colours.bmiColors[i] = RGBQUAD{};
    ncolours = static_cast<int32_t>(most);
  }
  if (offBits >= n) return;
  newdib(out, static_cast<int32_t>(width), static_cast<int32_t>(height), outBits, bits <= 8 ? &colours : nullptr,
         ncolours);
  if (!out.poi) return;

  const std::span<const uint8_t> pixels = data.subspan(offBits);
  if (compression == kBiRle8 || compression == kBiRle4) {
    DecodeRle(pixels, static_cast<int>(bits), out);
    return;
  }
  const int64_t stride = (width * bits + 31) / 32 * 4;
  const int64_t rows = std::min<int64_t>(height, static_cast<int64_t>(pixels.size()) / stride);
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  for (int64_t r = 0; r < rows; ++r) {
    const uint8_t* src = pixels.data() + r * stride;
    uint8_t* dst = DibRow(out, static_cast<int32_t>(topDown ? height - 1 - r : r));
    if (standardFields) {
      std::memcpy(dst, src, static_cast<size_t>(std::min<int64_t>(stride, out.bytew)));
      continue;
    }
    for (int64_t x = 0; x < width; ++x) {
      const uint32_t v = bits == 16 ? U16(src + 2 * x) : U32(src + 4 * x);
      dst[3 * x] = blue.Get(v), dst[3 * x + 1] = green.Get(v), dst[3 * x + 2] = red.Get(v);
    }
  }
}

namespace {

// Run-length rows of a 4- or 8-bit picture: runs of one pixel value (up to 255 pixels), rows
// of differing values as absolute runs padded to a word, an end of line after each row and the
// end of the picture after the last.
std::vector<uint8_t> EncodeRle(const dib& d) {
  const int32_t bits = DibBitCount(d), w = DibWidth(d), h = DibHeight(d);
  std::vector<uint8_t> out;
  auto pixel = [&](const uint8_t* row, int32_t x) -> uint8_t {
    return bits == 8 ? row[x] : static_cast<uint8_t>((x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4);
  };
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = DibRow(d, y);
    int32_t x = 0;
    while (x < w) {
      int32_t run = 1;
      while (x + run < w && run < 255 && pixel(row, x + run) == pixel(row, x)) ++run;
      if (run >= 2 || bits == 4) {
        const uint8_t v = pixel(row, x);
        out.push_back(static_cast<uint8_t>(run));
        out.push_back(bits == 8 ? v : static_cast<uint8_t>(v << 4 | v));
        x += run;
        continue;
      }
      // Absolute run of 8-bit pixels up to the next pair of equal ones.
      int32_t n = 1;
      while (x + n < w && n < 255 && !(x + n + 1 < w && row[x + n] == row[x + n + 1])) ++n;
      if (n < 3) {
        for (int32_t k = 0; k < n; ++k) out.insert(out.end(), {1, row[x + k]});
      } else {
        out.insert(out.end(), {0, static_cast<uint8_t>(n)});
        out.insert(out.end(), row + x, row + x + n);
        if (n & 1) out.push_back(0);
      }
      x += n;
    }
    out.insert(out.end(), {0, static_cast<uint8_t>(y + 1 == h ? 1 : 0)});
  }
  return out;
}

}  // namespace

bool WriteRleBmp(const dib& d, std::vector<uint8_t>& out) {
  const int32_t bits = DibBitCount(d);
  // Only palette pictures of 4 and 8 bits have a run-length form; the others go uncompressed.
  if (bits != 4 && bits != 8) return WriteBmp(d, out);
  if (!d.poi || DibWidth(d) <= 0 || DibHeight(d) <= 0) return false;
  const std::vector<uint8_t> rows = EncodeRle(d);
  const uint32_t colours = 1u << bits;
  const uint64_t offBits = 14 + 40 + 4ull * colours;
  if (offBits + rows.size() > UINT32_MAX) return false;
  out.clear();
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<uint32_t>(offBits + rows.size()));
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(offBits));
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(DibWidth(d)));
  Put32(out, static_cast<uint32_t>(DibHeight(d)));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, bits == 8 ? kBiRle8 : kBiRle4);
  Put32(out, static_cast<uint32_t>(rows.size()));
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, colours);
  Put32(out, 0);
  for (uint32_t i = 0; i < colours; ++i) {
    const RGBQUAD& q = d.pmi->bmiColors[i];
    out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  }
  out.insert(out.end(), rows.begin(), rows.end());
  return true;
}

bool WriteBmp(const dib& d, std::vector<uint8_t>& out) {
  const int32_t bits = DibBitCount(d);
  const int64_t w = DibWidth(d), h = DibHeight(d);
  if (!d.poi || w <= 0 || h <= 0) return false;
  const uint32_t colours = bits <= 8 ? 1u << bits : 0;
  const uint64_t imageBytes = static_cast<uint64_t>(d.bytew) * h;
  const uint64_t offBits = 14 + 40 + 4ull * colours;
  if (offBits + imageBytes > UINT32_MAX) return false;
  out.clear();
  out.reserve(static_cast<size_t>(offBits + imageBytes));
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<uint32_t>(offBits + imageBytes));
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(offBits));
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(w));
  Put32(out, static_cast<uint32_t>(h));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, kBiRgb);
  Put32(out, static_cast<uint32_t>(imageBytes));
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, colours);
  Put32(out, 0);
  for (uint32_t i = 0; i < colours; ++i) {
    const RGBQUAD& q = d.pmi->bmiColors[i];
    out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  }
  out.insert(out.end(), d.poi, d.poi + imageBytes);
  return true;
}

}  // namespace vellumor::pixtrel3
