// The JBIG2 step of picture decoding, in memory: the stream laid out as the converters take it,
// the library converter first and the own decoder as its fallback (or the other way round).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// A JBIG2 file around an embedded page stream that has no globals (ITU-T T.88 annex D,
// sequential): the identification, flags 01 and one page, the stream, then an end-of-page
// (segment 3) and an end-of-file segment (segment 4), both of page 1.
std::vector<uint8_t> Jbig2FileOfStream(std::span<const uint8_t> stream);

// Whether the segments of data hold a generic refinement region or an intermediate region,
// which the library converter does not draw as ITU-T T.88 7.4.7 says, or Huffman-coded
// refinement in a symbol dictionary or text region, which it does not read as 6.4.11.1 says.
bool Jbig2NeedsOwnDecoder(std::span<const uint8_t> data, bool mayHaveHeader);

struct Jbig2Picture {
  dib di;                 // poi nullptr: no decoder gave pixels
  bool ownDecoder = false;  // the own decoder made it: an image mask flips its invertccitt
};

// Decodes an image's JBIG2 stream (globals: its /JBIG2Globals, decoded, or none) of width x
// height pixels. The library converter's picture is taken as it comes (bits 1 white); the own
// decoder's gets colour 0 white and colour 1 black (bits 1 black). The own decoder gets the
// globals too. ownFirst asks the own decoder first and the library only when it gives nothing;
// so does a stream that Jbig2NeedsOwnDecoder.
Jbig2Picture DecodeJbig2Stream(std::span<const uint8_t> stream, const std::vector<uint8_t>* globals, int64_t width,
                               int64_t height, bool ownFirst = false);

}  // namespace vellumor
