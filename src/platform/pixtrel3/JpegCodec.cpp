// JPEG files on libjpeg-turbo (6b interface). Grey pictures open as 8 bits with a grey ramp,
// colour pictures as 24 bits written by the library straight into the bottom-up rows as blue,
// green, red. CMYK and YCCK pictures give the CMYK values as stored (no Adobe inversion undone):
// with SetJPEGWantCMYK(1) as 32 bits holding K, Y, M, C, otherwise converted to 24 bits.
//
// The library's error exit jumps back here (never exits the program), so the functions that set
// the jump point keep only plain data in their frames.
// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "core/Limits.h"
#include "platform/pixtrel3/DibCodecs.h"
#include "platform/pixtrel3/JpegRows.h"

namespace vellumor::pixtrel3 {

namespace {

struct ErrorJump {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }
void Silent(j_common_ptr) {}

// Stops a progressive picture after too many scans (each one runs over the whole picture).
void ScanLimit(j_common_ptr info) {
  if (!info->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(info);
  if (d->progressive_mode && d->input_scan_number > limits::kMaxJpegScans) ErrorExit(info);
}

// The plain conversion of stored CMYK values to blue, green, red. Adobe files store the inks
// inverted (255 = no ink), as the Adobe marker says.
void StoredCmykRowToBgr(const uint8_t* src, uint8_t* dst, int32_t width, bool adobeInverted) {
  for (int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
    int c = src[0], m = src[1], y = src[2], k = src[3];
    if (adobeInverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    dst[0] = static_cast<uint8_t>((255 - y) * (255 - k) / 255);
    dst[1] = static_cast<uint8_t>((255 - m) * (255 - k) / 255);
    dst[2] = static_cast<uint8_t>((255 - c) * (255 - k) / 255);
  }
}

// Decodes into `out`; on failure `out` is left without picture. `adobe` tells whether the file
// carried an Adobe marker.
void Decode(std::span<const uint8_t> data, dib& out, bool& adobe) {
  jpeg_decompress_struct info;
  ErrorJump err;
  jpeg_progress_mgr progress;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = ErrorExit;
  err.mgr.output_message = Silent;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    FreeDib(out);
    return;
  }
  jpeg_create_decompress(&info);
  progress.progress_monitor = ScanLimit;
  info.progress = &progress;
  info.mem->max_memory_to_use = 2 * limits::kMaxDecodedStreamBytes;
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);

  int32_t bits = 24;
  switch (info.num_components) {
    case 1:
      info.jpeg_color_space = JCS_GRAYSCALE;
      info.out_color_space = JCS_GRAYSCALE;
      bits = 8;
      break;
    case 3:
      if (info.jpeg_color_space != JCS_RGB) info.jpeg_color_space = JCS_YCbCr;
      info.out_color_space = JCS_EXT_BGR;
      break;
    case 4:
      if (info.jpeg_color_space != JCS_YCCK) info.jpeg_color_space = JCS_CMYK;
      info.out_color_space = JCS_CMYK;
      bits = 32;
      break;
    default:
      ErrorExit(reinterpret_cast<j_common_ptr>(&info));
  }
  adobe = info.saw_Adobe_marker;
  jpeg_calc_output_dimensions(&info);
  const uint64_t pixels = static_cast<uint64_t>(info.output_width) * info.output_height;
  if (info.output_width == 0 || info.output_height == 0 ||
      pixels * (bits / 8) > static_cast<uint64_t>(limits::kMaxDecodedStreamBytes))
    ErrorExit(reinterpret_cast<j_common_ptr>(&info));
  newdib(out, static_cast<int32_t>(info.output_width), static_cast<int32_t>(info.output_height), bits);
  if (!out.poi) ErrorExit(reinterpret_cast<j_common_ptr>(&info));
  jpeg_start_decompress(&info);
  const int32_t height = static_cast<int32_t>(info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[16];
    int n = 0;
    for (; n < 16 && info.output_scanline + n < info.output_height; ++n)
      rows[n] = DibRow(out, height - 1 - static_cast<int32_t>(info.output_scanline) - n);
    if (jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(n)) == 0) break;
  }
  // A damaged end after the last row need not cost the picture: no jpeg_finish_decompress.
  jpeg_destroy_decompress(&info);
}

struct MemoryDest {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

// Rows from the top at `top`, `stride` bytes apart (negative for a bottom-up record).
bool Encode(const uint8_t* top, int64_t stride, int32_t width, int32_t height, J_COLOR_SPACE space, int components,
            std::vector<uint8_t>& out, MemoryDest& dest) {
  jpeg_compress_struct info;
  ErrorJump err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = ErrorExit;
  err.mgr.output_message = Silent;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &dest.buffer, &dest.size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, Settings().jpegQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // A band of rows per call: the library converts and samples a whole band at once.
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[16];
    JDIMENSION n = 0;
    for (; n < 16 && info.next_scanline + n < info.image_height; ++n)
      rows[n] = const_cast<uint8_t*>(top) + static_cast<int64_t>(info.next_scanline + n) * stride;
    jpeg_write_scanlines(&info, rows, n);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  out.assign(dest.buffer, dest.buffer + dest.size);
  return true;
}

bool EncodeRows(const uint8_t* top, int64_t stride, int32_t width, int32_t height, J_COLOR_SPACE space,
                int components, std::vector<uint8_t>& out) {
  if (!top || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return false;
  MemoryDest dest;
  const bool ok = Encode(top, stride, width, height, space, components, out, dest);
  std::free(dest.buffer);
  return ok;
}

}  // namespace

void ReadJpeg(std::span<const uint8_t> data, dib& out) {
  out = dib{};
  if (data.empty()) return;
  bool adobe = false;
  Decode(data, out, adobe);
  if (!out.poi || DibBitCount(out) != 32) return;
  const int32_t width = DibWidth(out), height = DibHeight(out);
  if (Settings().jpegWantCmyk) {
    // As stored, in the byte order K, Y, M, C.
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* p = DibRow(out, y);
      for (int32_t x = 0; x < width; ++x, p += 4) std::swap(p[0], p[3]), std::swap(p[1], p[2]);
    }
    return;
  }
  dib rgb;
  newdib(rgb, width, height, 24);
  if (rgb.poi)
    for (int32_t y = 0; y < height; ++y) StoredCmykRowToBgr(DibRow(out, y), DibRow(rgb, y), width, adobe);
  out = rgb;
}

bool WriteJpeg(const dib& d, std::vector<uint8_t>& out) {
  const int32_t width = DibWidth(d), height = DibHeight(d), bits = DibBitCount(d);
  if (!d.poi || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return false;
  if (bits == 24 || bits == 32)  // the rows as they are, bottom-up
    return EncodeRows(DibRow(d, height - 1), -d.bytew, width, height, bits == 24 ? JCS_EXT_BGR : JCS_EXT_BGRX,
                      bits / 8, out);
  // Other depths through a top-down copy.
  const bool grey = bits <= 8 && PaletteIsGrey(d);
  const int64_t stride = grey ? width : int64_t{3} * width;
  std::vector<uint8_t> converted(static_cast<size_t>(stride * height));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = DibRow(d, height - 1 - y);
    uint8_t* dst = converted.data() + y * stride;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t r, g, b;
      PixelRgb(d, src, x, r, g, b);
      if (grey) dst[x] = r;
      else dst[3 * x] = b, dst[3 * x + 1] = g, dst[3 * x + 2] = r;
    }
  }
  return EncodeRows(converted.data(), stride, width, height, grey ? JCS_GRAYSCALE : JCS_EXT_BGR, grey ? 1 : 3, out);
}

}  // namespace vellumor::pixtrel3

namespace vellumor {

bool WriteJpegRows(const uint8_t* top, int64_t stride, int32_t width, int32_t height, int32_t bytesPerPixel,
                   std::vector<uint8_t>& out) {
  out.clear();
  if (bytesPerPixel != 3 && bytesPerPixel != 4) return false;
  try {
    if (pixtrel3::EncodeRows(top, stride, width, height, bytesPerPixel == 3 ? JCS_EXT_BGR : JCS_EXT_BGRX,
                             bytesPerPixel, out))
      return true;
  } catch (const std::bad_alloc&) {
  }
  out.clear();
  return false;
}

}  // namespace vellumor
