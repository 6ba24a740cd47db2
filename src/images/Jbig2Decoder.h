// The program's own JBIG2 decoder (ITU-T T.88): symbol dictionaries, text regions, pattern
// dictionaries, halftone regions, generic regions, page information, end of page and end of
// stripe. Picture decoding uses it when the library converter gives no pixels.
#pragma once

#include <cstdint>
#include <span>

#include "images/Jbig2Bitmap.h"

namespace vellumor {

// The segments of globals (a /JBIG2Globals stream; may be empty), then those of data (a JBIG2
// file with its identification, or segments only), decoded as one sequence. Page number page,
// counted from 1 in the order end-of-page segments compose pages (a page not ended is composed
// at the end), goes into result: 1 black, rows top down. pagescompleted counts the pages
// composed. A segment that cannot be decoded is left out; false, with result empty, when the page
// is not there or a limit of Limits.h ended the decoding.
bool JBIG2Decode(std::span<const uint8_t> data, std::span<const uint8_t> globals, int32_t page,
                 int32_t& pagescompleted, jbig2::Bitmap& result);

}  // namespace vellumor
