// The bitmap record: making pictures, reading the header, per-pixel access, the palette.
// The header block and the pixel block are held by shared pointers in the record, so copies of
// a record share them and the last hold dropped frees them.
#include "platform/pixtrel3/Pixtrel3.h"

#include <cmath>
#include <cstdlib>

#include "core/LargeBlocks.h"
#include "core/Limits.h"

namespace vellumor {

namespace {

bool ValidBitCount(int32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

int32_t DibWidth(const dib& d) { return d.pmi ? d.pmi->bmiHeader.biWidth : 0; }
int32_t DibHeight(const dib& d) { return d.pmi ? d.pmi->bmiHeader.biHeight : 0; }
int32_t DibBitCount(const dib& d) { return d.pmi ? d.pmi->bmiHeader.biBitCount : 0; }
int64_t DibRowBytes(const dib& d) { return d.bytew; }

int64_t DibColorCount(const dib& d) {
  // By doubling, in 64 bits: a 32-bit picture gives 2^32, not an overflow.
  int64_t n = 1;
  const int32_t bits = DibBitCount(d);
  for (int32_t i = 0; i < bits && i < 62; ++i) n *= 2;
  return n;
}

void FreeDib(dib& d) {
  if (!d.poi) return;
  d.poih.reset();
  d.pmih.reset();
  d.pmi = nullptr;
  d.poi = nullptr;
}

void SetDibColor(dib& d, int32_t i, uint8_t r, uint8_t g, uint8_t b) {
  if (i < 0 || i > 255) return;
  if (d.pmi) d.pmi->bmiColors[i] = RGBQUAD{b, g, r, 0};
  d.pal.rgb0[i] = PALETTEENTRY{r, g, b, 0};
}

void newdib(dib& d, int32_t width, int32_t height, int32_t bits, const BITMAPINFO* colours, int32_t ncolours) {
  // colours may lie in the record's own old header: keep that alive until it is copied.
  const std::shared_ptr<void> oldHeader = d.pmih;
  d.pmih.reset();
  d.poih.reset();
  d.pmi = nullptr;
  d.poi = nullptr;
  d.bytew = 0;
  d.ispal = 0;
  d.pal = LPAL{};
  if (width <= 0 || height <= 0 || !ValidBitCount(bits)) return;
  // Stride and size in 64 bits: width x 32 does not fit 32 bits for wide pictures.
  const int64_t bytew = (static_cast<int64_t>(width) * bits + 31) / 32 * 4;
  if (bytew > limits::kMaxDecodedStreamBytes / height) return;
  const int64_t size = bytew * height;

  auto header = std::make_shared<BITMAPINFO>();
  // Large pictures sit in huge pages: filling them then costs a page fault per 2 MB, not per 4 KB.
  const auto bytes = static_cast<size_t>(size);
  void* pixels = AllocateZeroedBlock(bytes);
  if (!pixels) return;
  std::shared_ptr<void> pixelHold(pixels, [bytes](void* p) { FreeBlock(p, bytes); });

  BITMAPINFOHEADER& h = header->bmiHeader;
  h.biWidth = width;
  h.biHeight = height;
  h.biBitCount = static_cast<uint16_t>(bits);
  h.biSizeImage = static_cast<uint32_t>(size);
  d.pmi = header.get();
  d.pmih = std::move(header);
  d.poi = static_cast<uint8_t*>(pixels);
  d.poih = std::move(pixelHold);
  d.bytew = bytew;

  if (bits > 8) return;
  const int32_t entries = 1 << bits;
  d.ispal = 1;
  d.pal.num = static_cast<uint16_t>(entries);
  d.pmi->bmiHeader.biClrUsed = static_cast<uint32_t>(entries);
  if (colours && ncolours > 0) {
    const int32_t n = ncolours < 256 ? ncolours : 256;
    for (int32_t i = 0; i < n; ++i) {
      const RGBQUAD& q = colours->bmiColors[i];
      SetDibColor(d, i, q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    return;
  }
  for (int32_t i = 0; i < entries; ++i) {
    const auto grey = static_cast<uint8_t>(i * 255 / (entries - 1));
    SetDibColor(d, i, grey, grey, grey);
  }
}

uint32_t getpixel(const dib& d, int32_t x, int32_t y) {
  if (!d.poi || x < 0 || y < 0 || x >= DibWidth(d) || y >= DibHeight(d)) return 0;
  const uint8_t* row = DibRow(d, DibHeight(d) - 1 - y);
  switch (DibBitCount(d)) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    case 8:
      return row[x];
    case 16: {
      const uint32_t v = row[2 * x] | row[2 * x + 1] << 8;
      return ((v >> 10) & 31) * 8 | ((v >> 5) & 31) * 8 << 8 | (v & 31) * 8 << 16;
    }
    case 24: {
      const uint8_t* p = row + 3 * static_cast<int64_t>(x);
      return p[2] | p[1] << 8 | p[0] << 16;
    }
    case 32: {
      const uint8_t* p = row + 4 * static_cast<int64_t>(x);
      return p[2] | p[1] << 8 | p[0] << 16;
    }
    default:
      return 0;
  }
}

void setpixel(const dib& d, int32_t x, int32_t y, uint32_t colour) {
  if (!d.poi || x < 0 || y < 0 || x >= DibWidth(d) || y >= DibHeight(d)) return;
  uint8_t* row = DibRow(d, DibHeight(d) - 1 - y);
  const uint8_t r = colour & 255, g = (colour >> 8) & 255, b = (colour >> 16) & 255;
  switch (DibBitCount(d)) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = (colour & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit;
      break;
    }
    case 4: {
      uint8_t& p = row[x >> 1];
      p = (x & 1) ? (p & 0xF0) | (colour & 15) : (p & 0x0F) | (colour & 15) << 4;
      break;
    }
    case 8:
      row[x] = static_cast<uint8_t>(colour);
      break;
    case 16: {
      const uint32_t v = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
      row[2 * x] = static_cast<uint8_t>(v);
      row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      break;
    }
    case 24: {
      uint8_t* p = row + 3 * static_cast<int64_t>(x);
      p[0] = b, p[1] = g, p[2] = r;
      break;
    }
    case 32: {
      uint8_t* p = row + 4 * static_cast<int64_t>(x);
      p[0] = b, p[1] = g, p[2] = r, p[3] = 0;
      break;
    }
    default:
      break;
  }
}

double power(double base, double exponent) { return std::pow(base, exponent); }

}  // namespace vellumor
