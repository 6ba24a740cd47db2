// The program's own JBIG2 decoder (ITU-T T.88): symbol dictionaries, text regions, pattern
// dictionaries, halftone regions, generic regions, page information, end of page and end of
// stripe. Picture decoding uses it when the library converter gives no pixels.
#pragma once

#include <cstdint>
#include <span>

#include "images/Jbig2Bitmap.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// The segments of globals (a /JBIG2Globals stream; may be empty), then those of data (a JBIG2
// file with its identification, or segments only), decoded as one sequence. Page number page,
// counted from 1 in the order end-of-page segments compose pages (a page not ended is composed
// at the end), goes into result: 1 black, rows top down. pagescompleted counts the pages
// composed. A segment that cannot be decoded is left out; false, with result empty, when the page
// is not there or a limit of Limits.h ended the decoding.
// pageBytes, when above 0, is the picture's size at one bit as its dictionary gives it: bitmaps
// held at once then stay within limits::Jbig2MemoryBudget of it and the data.
bool JBIG2Decode(std::span<const uint8_t> data, std::span<const uint8_t> globals, int32_t page,
                 int32_t& pagescompleted, jbig2::Bitmap& result, int64_t pageBytes = 0);

// The same page as the 1-bit picture that opening the decoder's BMP file gives: pixel bits are
// the JBIG2 values (1 black), colour 0 black and colour 1 white, as newdib makes them (picture
// decoding then swaps the two colours). poi is nullptr when there is no page.
dib JBIG2Decode(std::span<const uint8_t> data, std::span<const uint8_t> globals, int32_t page,
                int32_t& pagescompleted, int64_t pageBytes = 0);

}  // namespace vellumor
