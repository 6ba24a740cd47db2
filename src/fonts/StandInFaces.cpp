/*
 * Turns a PDF base-font name and its descriptor values into the family, weight and slant to ask
 * for. A name is first reduced to plain bytes, then split into family and style, and the style
 * words give weight and slant. StandInFaceOf tries three routes in order: a CJK script, a standard
 * font found by StandardFontOfName, then the name's own family with the descriptor filling gaps.
 * The code keeps no state between calls.
 */
#include "fonts/StandInFaces.h"

#include <algorithm>
#include <array>

namespace vellumor {

namespace {

// Bits of the descriptor's /Flags. PDF counts them from 1, so Italic, bit 7, is 1 << 6 and
// ForceBold, bit 19, is 1 << 18.
constexpr int32_t kFixedPitchFlag = 1;
constexpr int32_t kItalicFlag = 1 << 6;
constexpr int32_t kForceBoldFlag = 1 << 18;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// The name as bytes without its slash, subset tag, #xx escapes and spaces.
std::string PlainName(std::u16string_view basefont) {
  std::string s;
  for (char16_t c : basefont) s += c < 0x80 ? static_cast<char>(c) : '?';
  if (!s.empty() && s.front() == '/') s.erase(0, 1);
  // Runs after the slash is gone and before escapes are decoded, so a plus written as #2B is never
  // taken for the end of a tag. "ABCDEF+Arial" has its plus at 6 and becomes "Arial"; a plus
  // beyond index 8 stays in the name.
  if (const size_t plus = s.find('+'); plus != std::string::npos && plus <= 8) s.erase(0, plus + 1);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    auto hex = [](char c) {
      return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    char c = s[i];
    // A # without two hex digits after it is kept as it is. "Arial#2CBold" becomes "Arial,Bold",
    // which SplitName can then divide; #20 gives a space and is dropped below.
    if (c == '#' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      c = static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    }
    if (c != ' ') out += c;
  }
  return out;
}

struct TNameParts {
  std::string family;  // as written, without the style
  std::string style;   // what follows the family ("BoldItalicMT")
};

// Style words a family may end in without a separator ("ArialBold", "TimesNewRomanPSMT").
constexpr std::array<std::string_view, 8> kTrailingMarks = {"BoldItalic", "BoldOblique", "Bold", "Italic",
                                                            "Oblique", "PSMT", "MT", "PS"};

// Cuts at the first comma or hyphen, then moves known endings from the family to the front of the
// style until none is left. "ArialBoldMT" loses "MT", then "Bold", giving family "Arial" and style
// "BoldMT".
TNameParts SplitName(const std::string& name) {
  TNameParts parts;
  const size_t split = name.find_first_of(",-");
  parts.family = name.substr(0, split);
  if (split != std::string::npos) parts.style = name.substr(split + 1);
  for (bool again = true; again;) {
    again = false;
    for (std::string_view mark : kTrailingMarks) {
      // The strict size test keeps a name that is only a mark, such as "Bold", as the family.
      if (parts.family.size() > mark.size() && parts.family.ends_with(mark)) {
        parts.style = std::string(mark) + parts.style;
        parts.family.resize(parts.family.size() - mark.size());
        again = true;
        break;
      }
    }
  }
  return parts;
}

// The weight the style words give; 0 when they give none.
int32_t WeightOfStyle(std::string_view style) {
  const std::string s = Lower(style);
  struct TWord {
    std::string_view word;
    int32_t weight;
  };
  // Longer words first: "semibold" and "extrabold" hold "bold".
  static constexpr TWord kWords[] = {{"extrabold", 800}, {"ultrabold", 800}, {"semibold", 600}, {"demibold", 600},
                                     {"extralight", 200}, {"ultralight", 200}, {"black", 900}, {"heavy", 900},
                                     {"bold", 700},      {"demi", 600},      {"medium", 500},   {"light", 300},
                                     {"thin", 100}};
  for (const TWord& w : kWords)
    if (s.find(w.word) != std::string::npos) return w.weight;
  // StandInFaceOf reads 0 as leave to use the descriptor's weight.
  return 0;
}

bool ItalicOfStyle(std::string_view style) {
  const std::string s = Lower(style);
  // The short endings are tested on the style as written, so "BoldIt" is italic but a lower-case
  // "it" is not.
  return s.find("italic") != std::string::npos || s.find("oblique") != std::string::npos ||
         style.ends_with("It") || style.ends_with("Ita");
}

// The standard family of a family name: "Helvetica", "Times", "Courier", "Symbol",
// "ZapfDingbats"; empty for any other.
std::string_view StandardFamily(const std::string& family) {
  // Whole names are compared, so "ArialNarrow" is not taken for Arial.
  const std::string f = Lower(family);
  if (f == "helvetica" || f == "arial") return "Helvetica";
  if (f == "times" || f == "timesroman" || f == "timesnewroman") return "Times";
  if (f == "courier" || f == "couriernew") return "Courier";
  if (f == "symbol") return "Symbol";
  if (f == "zapfdingbats") return "ZapfDingbats";
  return {};
}

}  // namespace

std::optional<std::string> StandardFontOfName(std::u16string_view basefont) {
  const std::string name = PlainName(basefont);
  if (name.empty()) return std::nullopt;
  TNameParts parts = SplitName(name);
  // "Times-Roman" names the plain face.
  if (Lower(parts.style).starts_with("roman")) parts.style.erase(0, 5);
  const std::string_view family = StandardFamily(parts.family);
  if (family.empty()) return std::nullopt;
  // These two have no styled variants here: "Symbol,Bold" gives "Symbol".
  if (family == "Symbol" || family == "ZapfDingbats") return std::string(family);
  const bool bold = WeightOfStyle(parts.style) >= 600;
  const bool italic = ItalicOfStyle(parts.style);
  // Any other style word ("Narrow", "Light") is another face, not the standard one.
  std::string rest = parts.style;
  // "TimesNewRomanPS-BoldItalicMT" arrives with style "PSBoldItalicMT"; erasing "BoldItalic"
  // leaves "PSMT", which goes too, and the result is "Times-BoldItalic". "SemiBold" leaves "Semi",
  // so that name is not standard.
  for (std::string_view w : {"BoldItalic", "BoldOblique", "Bold", "Italic", "Oblique", "PSMT", "MT", "PS", ","})
    for (size_t at; (at = rest.find(w)) != std::string::npos;) rest.erase(at, w.size());
  if (!rest.empty()) return std::nullopt;
  std::string standard(family);
  if (family == "Times") {
    standard += bold && italic ? "-BoldItalic" : bold ? "-Bold" : italic ? "-Italic" : "-Roman";
  } else {
    standard += bold && italic ? "-BoldOblique" : bold ? "-Bold" : italic ? "-Oblique" : "";
  }
  return standard;
}

TStandInFace StandInFaceOf(std::u16string_view basefont, int32_t flags, int32_t weight, int32_t cjkscript) {
  TStandInFace face;
  // The script outranks the name and descriptor; weight 400 and upright stay from the defaults.
  if (cjkscript != 0) {
    face.family = cjkscript == 1 ? u"IPAGothic" : u"Droid Sans Fallback";
    return face;
  }
  if (const std::optional<std::string> standard = StandardFontOfName(basefont)) {
    // The standard fonts are drawn as their names say, whatever the descriptor adds.
    const std::string& s = *standard;
    face.standard = true;
    face.weight = s.find("Bold") != std::string::npos ? 700 : 400;
    face.italic = s.find("Italic") != std::string::npos || s.find("Oblique") != std::string::npos;
    // Without a hyphen, as in "Symbol", find gives npos and substr keeps the whole name.
    const std::string_view family = std::string_view(s).substr(0, s.find('-'));
    face.family = family == "Helvetica" ? u"Nimbus Sans"
                  : family == "Times"   ? u"Nimbus Roman"
                  : family == "Courier" ? u"Nimbus Mono PS"
                  : family == "Symbol"  ? u"Standard Symbols PS"
                                        : u"D050000L";
    return face;
  }
  const std::string name = PlainName(basefont);
  const TNameParts parts = SplitName(name);
  // Decoded escapes can be above 0x7F; the unsigned cast keeps such a byte from being
  // sign-extended into a wrong character.
  for (char c : parts.family) face.family += static_cast<char16_t>(static_cast<unsigned char>(c));
  face.weight = WeightOfStyle(parts.style);
  // The name's weight wins; a descriptor weight outside 100 to 900, including 0 for none, becomes
  // 400.
  if (face.weight == 0) face.weight = weight >= 100 && weight <= 900 ? weight : 400;
  // Only raises: a "Light" name goes from 300 to 700, while "Black" stays at 900.
  if ((flags & kForceBoldFlag) && face.weight < 700) face.weight = 700;
  face.italic = ItalicOfStyle(parts.style) || (flags & kItalicFlag);
  // A name that says nothing of its family: the descriptor's fixed pitch asks for a typewriter face.
  if (face.family.empty()) face.family = (flags & kFixedPitchFlag) ? u"Nimbus Mono PS" : u"Nimbus Sans";
  return face;
}

}  // namespace vellumor
