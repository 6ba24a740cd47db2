// Field value formatting. Numbers pass through 32-bit floats as everywhere in field values, so
// a value shows the float's digits («1234.560059» for 1234.56 with six decimals).
#include "annotations/FieldFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/Helpers.h"

namespace vellumor {

namespace {

// A script may ask for any count of decimals; more than a float holds only pads zeros, and an
// unbounded count would build a text of any size.
constexpr int32_t kMaxDecimals = 15;

std::u16string Trim(std::u16string_view t) {
  size_t b = 0, e = t.size();
  while (b < e && t[b] <= u' ') ++b;
  while (e > b && t[e - 1] <= u' ') --e;
  return std::u16string(t.substr(b, e - b));
}

std::string Narrow(std::u16string_view t) {
  std::string out;
  out.reserve(t.size());
  for (char16_t c : t) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

std::u16string Widen(std::string_view t) { return std::u16string(t.begin(), t.end()); }

// A number of the value or of an argument: a comma counts as the decimal point.
std::optional<float> ReadNumber(std::u16string_view text) {
  double v = 0;
  if (!TryStrToFloat(CommaToPoint(Narrow(Trim(text))), v)) return std::nullopt;
  return static_cast<float>(v);
}

// trunc of a float into a bounded integer: out-of-range and NaN values stay inside [lo, hi].
int32_t Truncated(float v, int32_t lo, int32_t hi) {
  if (std::isnan(v)) return lo;
  const double t = std::trunc(static_cast<double>(v));
  return static_cast<int32_t>(std::clamp(t, static_cast<double>(lo), static_cast<double>(hi)));
}

// Fixed notation with `decimals` decimals of the value rounded to 15 significant digits; a half
// rounds away from zero.
std::string FixedText(float value, int32_t decimals) {
  const double v = value;
  if (!std::isfinite(v)) return std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF");
  std::array<char, 64> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v), std::chars_format::scientific, 14);
  const std::string_view sci(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
  const size_t epos = sci.find('e');
  int32_t exponent = 0;
  std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+'), sci.data() + sci.size(), exponent);
  std::string digits;
  for (char c : sci.substr(0, epos))
    if (c >= '0' && c <= '9') digits += c;
  // digits[0] stands for 10^exponent; keep those down to 10^-decimals.
  int32_t keep = exponent + 1 + decimals;
  if (keep < 0) {
    digits.clear();
  } else if (keep < static_cast<int32_t>(digits.size())) {
    const bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
      int32_t i = keep - 1;
      for (; i >= 0 && digits[static_cast<size_t>(i)] == '9'; --i) digits[static_cast<size_t>(i)] = '0';
      if (i >= 0) {
        ++digits[static_cast<size_t>(i)];
      } else {
        digits.insert(digits.begin(), '1');
        ++exponent;
        ++keep;
      }
    }
  } else {
    digits.append(static_cast<size_t>(keep) - digits.size(), '0');
  }
  // Integer digits: exponent + 1 of them (at least a 0).
  std::string intpart, frac;
  const int32_t intdigits = exponent + 1;
  if (intdigits <= 0) {
    intpart.assign(1, '0');
    frac.assign(static_cast<size_t>(std::min(-intdigits, decimals)), '0');
    frac += digits;
  } else {
    intpart = digits.substr(0, static_cast<size_t>(intdigits));
    frac = digits.size() > static_cast<size_t>(intdigits) ? digits.substr(static_cast<size_t>(intdigits)) : "";
  }
  frac.resize(static_cast<size_t>(decimals), '0');
  const bool zero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
  std::string out = (v < 0 && !zero) ? "-" : "";
  out += intpart;
  if (decimals > 0) out += "." + frac;
  return out;
}

// Separator style: 0 and 2 group the thousands, 2 and 3 exchange comma and point.
std::string ApplySeparatorStyle(std::string text, int32_t style) {
  if (style == 0 || style == 2) text = AddThousandSeparators(std::move(text));
  if (style > 1) text = SwapCommaPoint(std::move(text));
  return text;
}

// The script text still to be read, shortened as the arguments are taken.
struct ScriptCursor {
  std::u16string rest;

  bool SkipPast(std::u16string_view what) {
    const size_t at = rest.find(what);
    if (at == std::u16string::npos) return false;
    rest.erase(0, at + what.size());
    return true;
  }

  // The text before the earlier of two delimiters, removed with it; empty when neither occurs.
  std::u16string TakeUntil(char16_t a, char16_t b) {
    const size_t at = rest.find_first_of(std::u16string{a, b});
    if (at == std::u16string::npos) return {};
    std::u16string taken = rest.substr(0, at);
    rest.erase(0, at + 1);
    return taken;
  }

  std::u16string Argument() { return Trim(TakeUntil(u',', u')')); }
};

std::u16string StripQuotes(std::u16string_view t) {
  std::u16string s = Trim(t);
  if (s.size() < 2) return {};
  return s.substr(1, s.size() - 2);
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A quoted script string with its \uXXXX escapes decoded; other escapes stay as written.
std::u16string DecodeScriptString(std::u16string_view quoted) {
  const std::u16string s = StripQuotes(quoted);
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Four characters must follow "\u"; a shorter escape stays as written.
    if (s[i] == u'\\' && i + 5 < s.size() && s[i + 1] == u'u') {
      int code = 0;
      bool hex = true;
      for (size_t k = 2; hex && k < 6; ++k) {
        const int d = HexValue(s[i + k]);
        hex = d >= 0;
        code = code * 16 + d;
      }
      if (hex) {
        out += static_cast<char16_t>(code);
        i += 5;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::u16string FormatPercent(const std::u16string& value, ScriptCursor& script) {
  const std::u16string d = script.Argument();
  const std::u16string k = script.Argument();
  const auto decimals = ReadNumber(d);
  const auto style = ReadNumber(k);
  if (!decimals || !style) return value;
  const float v = ReadNumber(value).value_or(0.0f);
  std::string text = FixedText(v * 100.0f, Truncated(*decimals, 0, kMaxDecimals));
  text = ApplySeparatorStyle(std::move(text), Truncated(*style, -1, 4));
  return Widen(text) + u"%";
}

std::u16string FormatNumber(const std::u16string& value, ScriptCursor& script) {
  const std::u16string d = script.Argument();
  const std::u16string k = script.Argument();
  const std::u16string n = script.Argument();
  script.Argument();  // currency style: the currency text says it all
  const std::u16string c = script.Argument();
  const std::u16string p = script.Argument();
  const auto decimals = ReadNumber(d);
  const auto style = ReadNumber(k);
  if (!decimals || !style) return value;
  const int32_t negative = Truncated(ReadNumber(n).value_or(0.0f), -1, 4);
  std::string text;
  if (const auto v = ReadNumber(value)) text = FixedText(*v, Truncated(*decimals, 0, kMaxDecimals));
  text = ApplySeparatorStyle(std::move(text), Truncated(*style, -1, 4));
  if (negative >= 2 && !text.empty() && text[0] == '-') {
    text[0] = '(';  // in place: "(" + a temporary string trips a false -Wrestrict at -O3
    text += ')';
  }
  const std::u16string currency = DecodeScriptString(c);
  std::u16string flag = Trim(p);
  for (char16_t& ch : flag)
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
  return flag == u"TRUE" ? currency + Widen(text) : Widen(text) + currency;
}

}  // namespace

std::string AddThousandSeparators(std::string number) {
  const size_t dot = number.rfind('.');
  // Positions count from 1, as the grouping rule is stated.
  size_t p = dot == std::string::npos ? number.size() + 1 : dot + 1;
  const size_t first = !number.empty() && number[0] == '-' ? 2 : 1;
  while (p > 3) {
    p -= 3;
    if (p > first) number.insert(p - 1, 1, ',');
  }
  return number;
}

std::u16string GetFirstLine(const std::u16string& text) {
  return text.substr(0, std::min(text.find(u'\r'), text.find(u'\n')));
}

std::u16string FormatFFString(const std::u16string& value, const std::u16string& script) {
  // The first name of this list found anywhere decides: "AFDate_FormatEx" before "AFDate_Format".
  static constexpr std::u16string_view kNames[] = {u"AFPercent_Format", u"AFNumber_Format", u"AFDate_FormatEx",
                                                   u"AFDate_Format",    u"AFTime_FormatEx", u"AFTime_Format"};
  size_t which = std::size(kNames);
  for (size_t i = 0; i < std::size(kNames) && which == std::size(kNames); ++i)
    if (script.find(kNames[i]) != std::u16string::npos) which = i;
  if (which == std::size(kNames)) return value;
  ScriptCursor cursor{script};
  cursor.SkipPast(kNames[which]);
  if (!cursor.SkipPast(u"(")) return value;
  const std::u16string trimmed = Trim(value);
  switch (which) {
    case 0: return FormatPercent(trimmed, cursor);
    case 1: return FormatNumber(trimmed, cursor);
    default: return value;  // dates and times are shown as typed
  }
}

}  // namespace vellumor
