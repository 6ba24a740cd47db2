// Which installed face draws a font whose program the file does not hold. A standard font, or
// one of the names writers use for them ("Arial,Bold", "TimesNewRomanPS-BoldItalicMT",
// "CourierNew"), is drawn in the URW base-35 face of that standard font; any other name asks
// fontconfig for its family with the weight and slant its name and descriptor give.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellumor {

// The standard font a base-font name (with or without its slash and subset tag) stands for, as
// its standard name ("Helvetica-BoldOblique"); nothing for other names.
std::optional<std::string> StandardFontOfName(std::u16string_view basefont);

struct TStandInFace {
  std::u16string family;  // the family asked for
  int32_t weight = 400;   // 100 .. 900
  bool italic = false;
  bool standard = false;  // one of the standard fonts' URW faces
};

// The face to ask for: `flags` and `weight` (the descriptor's /FontWeight, 0 when none) are the
// font descriptor's.
// `cjkscript`: 1 when the font's characters are Japanese ones, 2 Chinese or Korean ones, drawn in
// an installed face that has them; 0 for others.
TStandInFace StandInFaceOf(std::u16string_view basefont, int32_t flags, int32_t weight, int32_t cjkscript = 0);

}  // namespace vellumor
