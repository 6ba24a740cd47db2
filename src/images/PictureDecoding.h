// Picture decoding: the stream of a picture record made ready to draw. A form XObject gets its
// content as the interpreter runs it (formpoi); an image its bitmap (di) whatever its filter
// (raw, Flate, LZW, RunLength, CCITT fax, DCT, JPEG 2000, JBIG2) and colour space.
//
// Standalone over a TPdfFile and the record; every decoder works on memory blocks. A picture that
// cannot be decoded keeps di.poi nullptr and is tried again the next time it is needed: nothing
// is reported but unsupported filter names (through the context), nothing escapes.
#pragma once

#include <cstdint>
#include <string>

#include "images/PictureColor.h"
#include "images/PictureRec.h"

namespace vellumor {

class TPdfFile;

// Decodes the record's stream: the colour space is read again, the stream (no further than the
// file's end) goes through its filters, a form gets its content and an image its bitmap, which
// the colour steps then recolour. Returns how many decodings ended with something (a form's
// content, an image's pixels, a finished sample conversion), which the caller counts in bloaded.
int32_t LoadOnePicture(TPdfFile& f, TBild& b, const TPictureContext& how);

// The bytes a form's content is framed with when it is no transparency group: "q", its /Matrix
// as "cm" and its /BBox as clipping path before the stream; "Q" after it. Empty for a group.
std::string FormContentOpening(const TBild& b);
std::string FormContentClosing(const TBild& b);
// The same frame for any form: a group split into the page's content needs it too.
std::string FormFrameOpening(const TBild& b);

// Bytes of the samples of one picture as its dictionary describes them: rows of
// ceil(width x bpc x components / 8) bytes, with one more per row for a PNG predictor. 0 for
// sizes that are not positive; at most limits::kMaxDecodedStreamBytes.
int64_t ExpectedSampleBytes(const TBild& b);

}  // namespace vellumor
