// CCITT fax decoders (ITU-T T.4 and T.6) for CCITTFaxDecode streams and for the MMR-coded
// bitmaps of JBIG2. The caller picks the decoder by the filter's /K: 0 `CcittG3Decode`
// (one-dimensional), above 0 `FaxDecode` (mixed one- and two-dimensional, EOL before every row),
// below 0 `CcittToDib` over `CcittG4Decode`. None reports an error: each keeps what it decoded.
// Pixel polarity: white is a 1 bit and black a 0 bit in the bitmaps, the reverse with the invert
// flag; the packed rows of `CcittG4Decode` and `MmrDecode` hold 1 for black.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// Group 3 one-dimensional (K = 0). Makes a new 1-bit bitmap of width x height in result, then
// decodes into it. EOL codes are optional and skipped; six in a row end decoding.
void CcittG3Decode(const uint8_t* data, int64_t length, int32_t width, int32_t height, dib& result,
                   bool invert, bool byteAlign);

// Group 3 mixed (K > 0): every row starts with an EOL and a tag bit. buffer gets height rows of
// rowBytes = ((width + 31) / 32) * 4 bytes, the last image row first (the pixel block of a 1-bit
// bitmap); white pixels are 1 bits when whiteIsOne. Width and height are taken modulo 65,536.
void FaxDecode(const uint8_t* data, int64_t length, int32_t width, int32_t height, bool whiteIsOne,
               std::vector<uint8_t>& buffer, int32_t& rowBytes);

// Group 4 (K < 0). buffer gets the decoded rows, first row first, ceil(columns / 8) bytes each,
// 1 for black; bufferLength the bytes written. Returns one more than the rows counted (rows ended
// by an EOL code are written but not counted). At most rows rows are written; an image wider than
// limits::kMaxFaxColumns or larger than the decoded-stream cap decodes nothing.
int32_t CcittG4Decode(const uint8_t* data, int64_t length, std::vector<uint8_t>& buffer,
                      int64_t& bufferLength, int32_t columns, int32_t rows, bool byteAlign);

// Group 4 into a new 1-bit bitmap of columns x rows. Rows the data does not reach are black.
dib CcittToDib(const uint8_t* data, int64_t length, int32_t columns, int32_t rows, bool invert,
               bool byteAlign);

// The group 4 decoder as JBIG2's MMR coding uses it (T.88, 6.2.6): the same as CcittG4Decode, but
// a row that runs out of data or meets a bad code still counts, so every requested row is
// produced; bytesUsed is the number of data bytes read + 3.
int32_t MmrDecode(const uint8_t* data, int64_t length, std::vector<uint8_t>& buffer,
                  int64_t& bufferLength, int32_t columns, int32_t rows, bool byteAlign,
                  int64_t& bytesUsed);

}  // namespace vellumor
