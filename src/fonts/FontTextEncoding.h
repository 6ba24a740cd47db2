// Text in font encodings: a text run's codes shown as readable Unicode through its font, and
// typed text turned back into codes of a font. Code strings hold one unit per code; U+FFFF
// stands for code 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/DynaArray.h"
#include "fonts/FontRec.h"

namespace vellumor {

// The font numbered `fontnr` made the current element of `fonts`; nullptr (and no change) when
// the number is not a valid index.
TFontRec* FontForNumber(TDynaArray<TFontRec>& fonts, int32_t fontnr);

// Codes of a text run to readable text through `font`; without a font the codes come back as
// they are.
std::u16string MakeUpStr2tt2W(std::u16string_view codes, const TFontRec* font);

// The same for a string body: mode 2 takes the body as the codes themselves (a hexadecimal
// string already decoded), any other mode resolves its backslash escapes first.
std::u16string MakeUpStr2tt2(std::u16string_view body, int mode, const TFontRec* font);

// Typed text to codes of `font`. With `escape`, "#" and three digits give the unit of that octal
// value ("##" gives "#"); an escape left open at the end is dropped. Without a font the text of
// that step is the result.
std::u16string DeMakeUpStrtt2tt2(std::u16string_view text, const TFontRec* font, bool escape);

}  // namespace vellumor
