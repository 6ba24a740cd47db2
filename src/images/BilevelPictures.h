// One-bit pictures coded for the /CCITTFaxDecode and /JBIG2Decode filters, straight from the
// bitmap: rows from the top, black and white as the picture's palette says.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// Which bit value of a 1-bit picture is black: a set bit when the red of palette entry 0 is not
// 0 (entry 0 light), a clear bit when it is 0 (entry 0 black).
bool SetBitIsBlack(const dib& di);

// Group 4 data of a 1-bit picture, read with /K -1 /Columns width /Rows height and no /BlackIs1.
// False, with out empty, for any other picture: the caller writes it another way.
bool EncodeDibCcittG4(const dib& di, std::vector<uint8_t>& out);

// The page segments of a 1-bit picture for /JBIG2Decode, and its /JBIG2Globals data (always
// empty: nothing is shared). False, with both empty, for any other picture.
bool EncodeDibJbig2(const dib& di, std::vector<uint8_t>& page, std::vector<uint8_t>& globals);

}  // namespace vellumor
