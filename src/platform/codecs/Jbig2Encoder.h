// Our own lossless JBIG2 encoder (ITU-T T.88), in place of the outside encoder the picture writer
// called: one page as the segments a PDF /JBIG2Decode stream carries (embedded organisation,
// T.88 Annex D.3, without file header, end-of-page or end-of-file segments). The page is a page
// information segment with a white default pixel and immediate generic regions, MMR-coded by the
// group 4 encoder, one for each band of rows that holds black; nothing is shared, so the
// /JBIG2Globals stream of such a picture is empty.
#pragma once

#include <cstdint>
#include <vector>

namespace vellumor {

// The segments of one page of width x height pixels: the top row at topRow and each next row
// stride bytes on (negative for bottom-up storage), pixels packed 8 per byte with the leftmost in
// the most significant bit; a 1 bit is black when setIsBlack, else white. False, with page empty,
// for an empty picture or one whose coded data would not fit a segment's 32-bit length.
bool Jbig2EncodeGenericPage(const uint8_t* topRow, int64_t stride, int32_t width, int32_t height, bool setIsBlack,
                            std::vector<uint8_t>& page);

}  // namespace vellumor
