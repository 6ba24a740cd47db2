// libtiff as a second opinion on group 4 data: the data wrapped as a one-strip TIFF file
// (min-is-white, so 1 bits are black as in a PBM) and read back through libtiff's decoder.
// Header-only; the test program links libtiff.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testsupport {

// The decoded rows, ceil(width / 8) bytes each, top row first; empty when libtiff fails.
inline std::vector<uint8_t> LibtiffDecodeG4(const std::vector<uint8_t>& coded, int32_t width, int32_t height,
                                            const std::filesystem::path& file) {
  TIFF* out = TIFFOpen(file.c_str(), "w");
  if (!out) return {};
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
  const auto size = static_cast<tmsize_t>(coded.size());
  const bool written = TIFFWriteRawStrip(out, 0, const_cast<uint8_t*>(coded.data()), size) == size;
  TIFFClose(out);
  if (!written) return {};
  TIFF* in = TIFFOpen(file.c_str(), "r");
  if (!in) return {};
  std::vector<uint8_t> rows(static_cast<size_t>(TIFFStripSize(in)), 0);
  const tmsize_t expected = static_cast<tmsize_t>((width + 7) / 8) * height;
  const bool read = TIFFReadEncodedStrip(in, 0, rows.data(), static_cast<tmsize_t>(rows.size())) == expected;
  TIFFClose(in);
  if (!read) rows.clear();
  return rows;
}

}  // namespace testsupport
