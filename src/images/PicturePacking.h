// Pixels of a bitmap packed the way an image stream holds them (rows from the top, no padding),
// and the zlib compression of such data: what the picture writers put into Flate streams.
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

// zlib format (header and checksum) at the default level, as /FlateDecode reads it. False, with
// out empty, when zlib fails or memory runs out.
bool Deflate(std::span<const uint8_t> data, std::vector<uint8_t>& out);

}  // namespace vellumor
