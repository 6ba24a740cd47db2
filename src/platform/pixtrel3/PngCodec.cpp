// PNG files on libpng, from and to memory. Palette pictures keep their palette (1 bit as 1 bit,
// 2 and 4 bits as 4 bits, 8 bits as 8), grey pictures of 1 bit stay 1-bit with black and white,
// other grey pictures become 8 bits with a grey ramp, colour pictures 24 bits; 16-bit samples
// keep their high byte and alpha is dropped. libpng's error exit jumps back here, so the
// functions that set its jump point keep only plain data in their frames.
#include <png.h>

#include <algorithm>
#include <cstring>

#include "core/Limits.h"
#include "platform/pixtrel3/DibCodecs.h"

namespace vellumor::pixtrel3 {

namespace {

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > s->size - s->pos) png_error(png, "truncated");
  std::memcpy(out, s->data + s->pos, n);
  s->pos += n;
}

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void FlushFn(png_structp) {}

void Warn(png_structp, png_const_charp) {}
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Spreads the 2-bit indexes of a row (unpacked by libpng to one per byte) into 4-bit pixels.
void PackNibbles(const uint8_t* src, uint8_t* dst, png_uint_32 width) {
  for (png_uint_32 x = 0; x < width; x += 2) {
    const uint8_t hi = src[x] & 15, lo = x + 1 < width ? src[x + 1] & 15 : 0;
    dst[x / 2] = static_cast<uint8_t>(hi << 4 | lo);
  }
}

struct Layout {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_color palette[256];
  int entries = 0;  // colours of PLTE
};

// First pass: the header only, to size the bitmap before any pixel is read.
bool ReadLayout(std::span<const uint8_t> data, Layout& l) {
  PngSource source{data.data(), data.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, PngRead);
  png_read_info(png, info);
  png_get_IHDR(png, info, &l.width, &l.height, &l.bitDepth, &l.colorType, &l.interlace, nullptr, nullptr);
  png_colorp plte = nullptr;
  if (png_get_PLTE(png, info, &plte, &l.entries) && plte) {
    l.entries = std::clamp(l.entries, 0, 256);
    std::memcpy(l.palette, plte, sizeof(png_color) * l.entries);
  } else {
    l.entries = 0;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Second pass: the pixels, into `out` as newdib made it.
bool ReadPixels(std::span<const uint8_t> data, const Layout& l, const dib& out, png_bytep* rows, uint8_t* unpacked) {
  PngSource source{data.data(), data.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, PngRead);
  png_read_info(png, info);
  if (l.bitDepth == 16) png_set_strip_16(png);
  if (l.colorType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  if (l.colorType == PNG_COLOR_TYPE_GRAY && l.bitDepth > 1 && l.bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (l.colorType == PNG_COLOR_TYPE_GRAY || l.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    // grey stays grey
  } else if (l.colorType != PNG_COLOR_TYPE_PALETTE) {
    png_set_bgr(png);
  } else if (l.bitDepth == 2) {
    png_set_packing(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const int32_t height = DibHeight(out);
  for (int32_t y = 0; y < height; ++y)
    rows[y] = unpacked ? unpacked + static_cast<size_t>(y) * l.width : DibRow(out, height - 1 - y);
  png_read_image(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool EncodePng(const dib& d, std::vector<uint8_t>& out, int colorType, int bitDepth, png_colorp palette, int entries,
            png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, PngWrite, FlushFn);
  png_set_IHDR(png, info, static_cast<png_uint_32>(DibWidth(d)), static_cast<png_uint_32>(DibHeight(d)), bitDepth,
               colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, palette, entries);
  png_write_info(png, info);
  if (colorType == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void ReadPng(std::span<const uint8_t> data, dib& out) {
  out = dib{};
  Layout l;
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0 || !ReadLayout(data, l)) return;
  if (l.width == 0 || l.height == 0 || l.width > INT32_MAX || l.height > INT32_MAX) return;
  const bool grey = l.colorType == PNG_COLOR_TYPE_GRAY || l.colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
  int bits = 24;
  if (l.colorType == PNG_COLOR_TYPE_PALETTE) bits = l.bitDepth == 1 ? 1 : l.bitDepth == 8 ? 8 : 4;
  else if (grey) bits = l.bitDepth == 1 ? 1 : 8;
  // The 2-bit rows are unpacked first: bound that buffer like the bitmap.
  const bool twoBit = l.colorType == PNG_COLOR_TYPE_PALETTE && l.bitDepth == 2;
  if (twoBit && static_cast<uint64_t>(l.width) * l.height > static_cast<uint64_t>(limits::kMaxDecodedStreamBytes)) return;

  BITMAPINFO colours;
  int32_t ncolours = 0;
  if (l.colorType == PNG_COLOR_TYPE_PALETTE) {
    if (l.entries == 0) return;
    for (int i = 0; i < l.entries; ++i)
      colours.bmiColors[i] = RGBQUAD{l.palette[i].blue, l.palette[i].green, l.palette[i].red, 0};
    ncolours = 1 << bits;
  }
  newdib(out, static_cast<int32_t>(l.width), static_cast<int32_t>(l.height), bits, ncolours ? &colours : nullptr,
         ncolours);
  if (!out.poi) return;
  std::vector<png_bytep> rows(l.height);
  std::vector<uint8_t> unpacked(twoBit ? static_cast<size_t>(l.width) * l.height : 0);
  if (!ReadPixels(data, l, out, rows.data(), twoBit ? unpacked.data() : nullptr)) {
    out = dib{};
    return;
  }
  if (twoBit)
    for (png_uint_32 y = 0; y < l.height; ++y)
      PackNibbles(unpacked.data() + static_cast<size_t>(y) * l.width, DibRow(out, static_cast<int32_t>(l.height - 1 - y)),
                  l.width);
}

bool WritePng(const dib& d, std::vector<uint8_t>& out) {
  const int32_t width = DibWidth(d), height = DibHeight(d), bits = DibBitCount(d);
  if (!d.poi || width <= 0 || height <= 0) return false;
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  std::vector<uint8_t> converted;
  png_color palette[256];
  int colorType = PNG_COLOR_TYPE_RGB, bitDepth = 8, entries = 0;
  if (bits <= 8) {
    // Palette pictures keep their indexes and depth.
    colorType = PNG_COLOR_TYPE_PALETTE;
    bitDepth = bits;
    entries = 1 << bits;
    for (int i = 0; i < entries; ++i) {
      const RGBQUAD& q = d.pmi->bmiColors[i];
      palette[i] = png_color{q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    for (int32_t y = 0; y < height; ++y) rows[y] = DibRow(d, height - 1 - y);
  } else if (bits == 24) {
    for (int32_t y = 0; y < height; ++y) rows[y] = DibRow(d, height - 1 - y);
  } else {
    const size_t stride = static_cast<size_t>(width) * 3;
    converted.resize(stride * height);
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* src = DibRow(d, height - 1 - y);
      uint8_t* dst = converted.data() + y * stride;
      for (int32_t x = 0; x < width; ++x) PixelRgb(d, src, x, dst[3 * x + 2], dst[3 * x + 1], dst[3 * x]);
      rows[y] = dst;
    }
  }
  out.clear();
  return EncodePng(d, out, colorType, bitDepth, entries ? palette : nullptr, entries, rows.data());
}

}  // namespace vellumor::pixtrel3
