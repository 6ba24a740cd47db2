// What the picture writers put into image streams: pixels of a bitmap packed the way a stream
// holds them (rows from the top, no padding) and compressed with zlib, or the whole picture as a
// JPEG or JPEG 2000 file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "interpret/ColorConversion.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// A 24-bit picture as red, green, blue per pixel. False, with out empty, for any other picture.
bool PackRgb(const dib& di, std::vector<uint8_t>& out);
// A 24-bit picture as C, M, Y, K per pixel, each colour converted by convert.
bool PackCmyk(const dib& di, TRGBTOCMYK convert, std::vector<uint8_t>& out);
// An 8-bit picture as one palette index per pixel.
bool PackIndices(const dib& di, std::vector<uint8_t>& out);

// A 24-bit picture as a file the PDF filters read unchanged: JPEG 2000 (/JPXDecode) when asked
// and both sides are at least 20 pixels, else baseline JPEG (/DCTDecode), at the imaging
// library's current quality or rate. filter receives the filter's name. False, with out empty,
// when the picture cannot be coded so: the caller writes it as Flate.
bool EncodePictureFile(const dib& di, bool jpeg2000, std::vector<uint8_t>& out, const char*& filter);

// zlib format (header and checksum) at the default level, as /FlateDecode reads it. False, with
// out empty, when zlib fails or memory runs out.
bool Deflate(std::span<const uint8_t> data, std::vector<uint8_t>& out);

}  // namespace vellumor
