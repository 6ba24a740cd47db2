// Operator text of regenerated content: numbers, colours and the string operands of text runs.
#include <iconv.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/Helpers.h"
#include "fonts/EncodingCMap.h"
#include "fonts/FontRec.h"
#include "objectedit/ContentOperators.h"

namespace vellumor {

namespace {
bool IsContentWhite(uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; }
}  // namespace

// Steps back from pos over white space to the operand's last byte, then on to the slash that opens
// it, so in "/A/B" the nearer name is found. For "/Sh1 sh" with pos 5 it returns 0 and sets
// nameend to 4, one past the name. A pos outside the content is clamped; without a name the result
// is -1 and nameend stays untouched.
int64_t NameOperandStart(const std::vector<uint8_t>& content, int64_t pos, int64_t* nameend) {
  int64_t end = std::clamp<int64_t>(pos, 0, static_cast<int64_t>(content.size()));
  while (end > 0 && IsContentWhite(content[static_cast<size_t>(end - 1)])) --end;
  int64_t start = end;
  while (start > 0 && !IsContentWhite(content[static_cast<size_t>(start - 1)]) &&
         content[static_cast<size_t>(start - 1)] != '/')
    --start;
  if (start > 0 && content[static_cast<size_t>(start - 1)] == '/') --start;
  if (start >= end || content[static_cast<size_t>(start)] != '/') return -1;
  if (nameend) *nameend = end;
  return start;
}

std::string TransformNumberText(double value) {
  if (!std::isfinite(value) || value == 0) return "0.00000000000000000";
  // Places after the point that keep 17 significant digits; the rest are written as zeros.
  const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
  // 12.5 has magnitude 2, so 15 places are formatted and two zeros added below: the text has 17
  // places whatever the value. Values under 0.1 stop at 17 places and so keep fewer significant
  // digits.
  const int places = std::clamp(17 - magnitude, 0, 17);
  // to_chars: content numbers take a point whatever the locale (printf would write a comma).
  char buf[400];
  const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, places);
  std::string text(buf, written.ptr);
  // With no places to_chars writes no point, and the zeros appended next would multiply the number
  // by 10^17.
  if (places == 0) text += '.';
  text.append(static_cast<size_t>(17 - places), '0');
  return text;
}

namespace {

// A number that comes again is found in its slot without a heap node; one that comes once (the
// positions of paths) only takes the slot over. A text longer than a slot is formatted each time.
template <typename Bits, size_t Size>
class TNumberSlots {
 public:
  // The view points into a slot or into spill_, so it holds only until a later call on the same
  // thread reuses that storage: copy or append it before asking for another number.
  template <typename Format>
  std::string_view Text(Bits bits, const Format& format) {
    if (slots_.empty()) slots_.resize(size_t{1} << kSlotBits);
    // The multiplication spreads nearby bit patterns over the top 12 bits, which pick one of 4096
    // slots. Two values that share a slot simply replace each other.
    const uint64_t hash = static_cast<uint64_t>(bits) * 0x9E3779B97F4A7C15ull;
    TSlot& slot = slots_[static_cast<size_t>(hash >> (64 - kSlotBits))];
    // The length is tested as well as the bits: an unused slot has bits 0, the same as the value
    // 0.0, and would otherwise answer with an empty text.
    if (slot.len == 0 || slot.bits != bits) {
      std::string text = format();
      if (text.empty() || text.size() > sizeof slot.text) {
        spill_ = std::move(text);
        return spill_;
      }
      slot.bits = bits;
      slot.len = static_cast<uint8_t>(text.size());
      std::memcpy(slot.text, text.data(), text.size());
    }
    return std::string_view(slot.text, slot.len);
  }

 private:
  static constexpr uint32_t kSlotBits = 12;
  struct TSlot {
    Bits bits = 0;
    uint8_t len = 0;  // 0: empty
    char text[Size] = {};
  };
  std::vector<TSlot> slots_;
  std::string spill_;
};

}  // namespace

// Keyed by the bit pattern, not by comparison, so 0 and -0 keep texts of their own and a NaN still
// matches itself.
std::string_view PlainNumberText(float value) {
  thread_local TNumberSlots<uint32_t, 39> slots;
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return slots.Text(bits, [value] { return FloatToPlainText(value); });
}

// With 17 places and the point, 13 characters remain for sign and whole digits; longer numbers are
// formatted at each call.
std::string_view TransformNumberView(double value) {
  thread_local TNumberSlots<uint64_t, 31> slots;
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return slots.Text(bits, [value] { return TransformNumberText(value); });
}

// Red is the lowest byte of color, and gross picks the stroking operator. The order of the tests
// is the precedence of the modes when several are set. rgbtocmyk is called unchecked, so it must
// be given whenever a single-ink mode or usecmyk is on.
std::string ColorOperatorText(uint32_t color, bool gross, const TColorModes& modes, TRGBTOCMYK rgbtocmyk) {
  const uint8_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  // Through the kept texts: a page's colours repeat their few components.
  auto part = [](double v) { return std::string(PlainNumberText(static_cast<float>(v))); };
  auto rgb = [&](const char* stroke, const char* fill) {
    return part(r / 255.0) + " " + part(g / 255.0) + " " + part(b / 255.0) + " " + (gross ? stroke : fill);
  };
  auto gray = [&](double v) { return part(v) + (gross ? " G" : " g"); };
  uint8_t c = 0, m = 0, y = 0, k = 0;
  if (modes.tocalrgb) return rgb("SC", "sc");
  if (modes.toblack || modes.toyellow || modes.tomagenta || modes.tocyan || modes.usecmyk) rgbtocmyk(r, g, b, c, m, y, k);
  // A single ink is shown as gray, turned round because 0 is black: full ink 255 gives 0, no ink
  // gives 1.
  if (modes.toblack) return gray((255 - k) / 255.0);
  if (modes.toyellow) return gray((255 - y) / 255.0);
  if (modes.tomagenta) return gray((255 - m) / 255.0);
  if (modes.tocyan) return gray((255 - c) / 255.0);
  // The weights add up to 100, so the result stays within 0 to 255; pure red gives 7650 / 100 =
  // 76.
  const int32_t grey = (30 * r + 59 * g + 11 * b) / 100;
  if (modes.toblackwhite) return gray(grey > modes.toblackwhitetreshold ? 1 : 0);
  if (modes.tograyscale) return gray(grey / 255.0);
  if (modes.usecmyk)
    return part(c / 255.0) + " " + part(m / 255.0) + " " + part(y / 255.0) + " " + part(k / 255.0) +
           (gross ? " K" : " k");
  return rgb("RG", "rg");
}

TCodeForm CodeFormOf(const TFontRec& font) {
  if (font.codepage > 0) return TCodeForm::codepage;
  // As the interpreter splits hex strings: four digits a code for two-byte encodings and CID
  // fonts, unless an embedded CMap says the codes are single bytes.
  const bool onebytecmap = font.hascmapstream && font.singlebytecmap;
  const bool embedded = font.embedded || font.hasprogramlen;
  // Lets a CID font without an embedded program take four-digit codes too, provided its codes are
  // not glyph numbers.
  const bool identity = font.hasdescendant && font.hascidsysinfo && !font.codesareglyphs;
  if (!onebytecmap && ((font.hasdescendant && embedded) || font.cmapencoded || identity || font.encodingcmap))
    return TCodeForm::hex4;
  return TCodeForm::literal;
}

namespace {

std::string CodePageBytes(std::u16string_view text, int32_t codepage) {
  std::string out;
  const std::string name = "CP" + std::to_string(codepage);
  iconv_t cd = iconv_open(name.c_str(), "UTF-16LE");
  // Without a converter the text keeps one byte per unit.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text.size(), '?');
  for (char16_t unit : text) {
    // One unit at a time: a character the code page lacks becomes "?" alone.
    char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    char buf[8];
    char* inp = in;
    char* outp = buf;
    size_t inleft = 2, outleft = sizeof buf;
    if (iconv(cd, &inp, &inleft, &outp, &outleft) == static_cast<size_t>(-1)) {
      // Puts the converter back in its initial state, so a failed unit cannot affect the next.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      out += '?';
    } else {
      out.append(buf, static_cast<size_t>(outp - buf));
    }
  }
  iconv_close(cd);
  return out;
}

// Highest digit first, padded with zeros: 0x41 with 4 digits gives "0041". Bits above the asked
// digits are dropped.
void AppendHex(std::string& out, uint32_t value, int digits) {
  static const char* hex = "0123456789ABCDEF";
  for (int d = digits - 1; d >= 0; --d) out += hex[(value >> (4 * d)) & 0xF];
}

void AppendLiteralCode(std::string& out, char16_t code) {
  // 0xFFFF stands for code 0 here, as in the hex form; the low byte alone would give 255.
  if (code == 0xFFFF) {
    out += "\\000";
    return;
  }
  const uint8_t c = static_cast<uint8_t>(code & 0xFF);
  switch (c) {
    case '\\': out += "\\\\"; return;
    case '(': out += "\\("; return;
    case ')': out += "\\)"; return;
    case 10: out += "\\n"; return;
    case 13: out += "\\r"; return;
    case 9: out += "\\t"; return;
    case 8: out += "\\b"; return;
    case 12: out += "\\f"; return;
    default: break;
  }
  if (c >= 32) {
    out += static_cast<char>(c);
  } else {
    out += '\\';
    // All three octal digits are written, since a shorter escape would take in a digit that
    // follows: code 1 before "2" must be "\0012", not "\12".
    out += static_cast<char>('0' + c / 64);
    out += static_cast<char>('0' + (c / 8) % 8);
    out += static_cast<char>('0' + c % 8);
  }
}

}  // namespace

// Writes the inside of a TJ array, without its brackets. A nonzero adjust[i] closes the string
// after code i and follows it as a number, so two codes with an adjustment on the first become
// (A), the number, (B). Empty codes give one empty string.
std::string TextArrayElements(std::u16string_view codes, const std::vector<float>& adjust, TCodeForm form,
                              const TFontRec* font) {
  std::string out;
  // Code page text goes out as a single hex string; adjust is not used, as a unit need not become
  // exactly one byte.
  if (form == TCodeForm::codepage) {
    out += '<';
    for (char ch : CodePageBytes(codes, font ? font->codepage : 0)) AppendHex(out, static_cast<uint8_t>(ch), 2);
    out += '>';
    return out;
  }
  const bool hex = form == TCodeForm::hex4;
  const TEncodingCMap* cmap = font && font->hasdescendant ? font->encodingcmap.get() : nullptr;
  const char open = hex ? '<' : '(', close = hex ? '>' : ')';
  out += open;
  bool closed = false;
  for (size_t i = 0; i < codes.size(); ++i) {
    // Reopened only when another code follows, so an adjustment after the last code leaves no
    // empty string behind it.
    if (closed) out += open, closed = false;
    const char16_t code = codes[i];
    if (hex) {
      int bytes = 2;
      // The CMap sets the byte count of each code, and the digits follow it; without one a code
      // takes four digits.
      const uint32_t value = cmap ? cmap->CodeOfUnit(code == 0xFFFF ? 0 : code, bytes) : code == 0xFFFF ? 0 : code;
      AppendHex(out, value, bytes * 2);
    } else {
      AppendLiteralCode(out, code);
    }
    // adjust may be shorter than codes; the missing entries count as 0.
    const float a = i < adjust.size() ? adjust[i] : 0;
    if (a != 0) {
      out += close;
      out += PlainNumberText(a);
      closed = true;
    }
  }
  if (!closed) out += close;
  return out;
}

}  // namespace vellumor
