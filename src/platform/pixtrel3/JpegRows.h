// JPEG coding of pixels where they already lie, for a caller whose picture is not a record: a
// page surface coded without a 24-bit copy of it.
#pragma once

#include <cstdint>
#include <vector>

namespace vellumor {

// Baseline JPEG at the quality of SetJPEGQual of width x height pixels whose rows run from the
// top, `stride` bytes apart, each pixel blue, green, red and, with bytesPerPixel 4, a fourth byte
// that is not read. The same bytes SaveDib gives for a 24-bit record of these pixels. False, with
// out empty, for other pixel sizes, sizes JPEG cannot hold or a library failure.
bool WriteJpegRows(const uint8_t* top, int64_t stride, int32_t width, int32_t height, int32_t bytesPerPixel,
                   std::vector<uint8_t>& out);

}  // namespace vellumor
