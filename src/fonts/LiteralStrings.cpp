// Literal-string helpers shared by the string decoder, the document readers and the content
// interpreter.
#include "fonts/LiteralStrings.h"

namespace vellumor {

namespace {
// konvertSlash writes this unit and konverttoWide reads it back as zero, so a zero byte given as
// an octal escape survives between the two.
constexpr char16_t kZeroUnit = 0xFFFF;  // a zero byte inside decoded text
}

std::u16string StripLiteralParens(std::u16string_view s) {
  // A lone "(" is also returned as it is, so the code below has at least one unit left after the
  // prefix is removed.
  if (s.size() <= 1 || s.front() != u'(') return std::u16string(s);
  s.remove_prefix(1);
  if (!s.empty() && s.back() == u')') s.remove_suffix(1);
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The backslash and the whole run of CR and LF units after it are skipped, so one CR LF pair,
    // or several line ends in a row, leave nothing behind. Other escapes stay untouched for
    // konvertSlash.
    if (s[i] == u'\\' && i + 1 < s.size() && (s[i + 1] == u'\r' || s[i + 1] == u'\n')) {
      while (i + 1 < s.size() && (s[i + 1] == u'\r' || s[i + 1] == u'\n')) ++i;
      continue;
    }
    out += s[i];
  }
  return out;
}

std::u16string ohneklammerW(std::u16string_view s) { return StripLiteralParens(s); }

// Runs one state machine over the units. An octal escape ends at its third digit or at the first
// unit that is not octal: "\1012" gives 64 + 1 = 65, "A", and then a plain "2"; "\53x" gives "+"
// and "x".
std::u16string konvertSlash(std::u16string_view s, bool dropLineContinuations) {
  enum class State { plain, escape, octal1, octal2, continuation };
  State state = State::plain;
  unsigned value = 0;
  std::u16string out;
  out.reserve(s.size());
  auto appendValue = [&] { out += value == 0 ? kZeroUnit : static_cast<char16_t>(value); };
  auto isOctal = [](char16_t c) { return c >= u'0' && c <= u'7'; };

  for (char16_t c : s) {
    switch (state) {
      case State::continuation:
        state = State::plain;
        // Only an LF belongs to the preceding CR. Any other unit is treated as plain text, so a
        // backslash here still starts an escape.
        if (c == u'\n') break;  // the LF of a CR LF continuation
        [[fallthrough]];
      case State::plain:
        if (c == u'\\')
          state = State::escape;
        else
          out += c;
        break;
      case State::escape:
        state = State::plain;
        if (isOctal(c)) {
          value = c - u'0';
          state = State::octal1;
        } else if (dropLineContinuations && (c == u'\r' || c == u'\n')) {
          if (c == u'\r') state = State::continuation;
        } else if (c == u'n') {
          out += u'\n';
        } else if (c == u'r') {
          out += u'\r';
        } else if (c == u't') {
          out += u'\t';
        } else if (c == u'b') {
          out += u'\b';
        } else if (c == u'f') {
          out += u'\f';
        } else {
          // Without dropLineContinuations an escaped line end arrives here too and is kept,
          // without its backslash.
          out += c;  // \\ \( \) and anything else stand for themselves
        }
        break;
      case State::octal1:
      case State::octal2:
        if (isOctal(c)) {
          value = value * 8 + (c - u'0');
          if (state == State::octal1) {
            state = State::octal2;
          } else {
            appendValue();
            state = State::plain;
          }
        } else if (c == u'\\') {
          appendValue();
          state = State::escape;
        } else {
          appendValue();
          out += c;
          state = State::plain;
        }
        break;
    }
  }
  // Text may end inside an octal escape, whose value is still pending; a single backslash at the
  // very end adds nothing.
  if (state == State::octal1 || state == State::octal2) appendValue();
  return out;
}

std::u16string konverttoWide(std::u16string_view s) {
  if (s.size() < 2 || s[0] != 0xFE || s[1] != 0xFF) return std::u16string(s);
  std::u16string out;
  out.reserve(s.size() / 2);
  // Pair 0 is the byte-order mark and is skipped; an odd last byte has no partner and is dropped.
  // The units FE FF 00 41 give "A".
  for (std::size_t k = 1; k < s.size() / 2; ++k) {
    unsigned high = s[2 * k] == kZeroUnit ? 0 : s[2 * k];
    unsigned low = s[2 * k + 1] == kZeroUnit ? 0 : s[2 * k + 1];
    unsigned unit = ((high % 256) * 256 + low) % 65536;
    out += unit == 0 ? kZeroUnit : static_cast<char16_t>(unit);
  }
  return out;
}

}  // namespace vellumor
