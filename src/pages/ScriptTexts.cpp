/*
 * Turns the bytes of a document script into editor text and back, and builds two ready-made
 * scripts as JavaScript source. User text enters a script through JavaScriptStringBody, so a quote
 * or line end in a message cannot end the literal early. ExpirationScript wraps MessageScript,
 * which does that escaping.
 */
#include "pages/ScriptTexts.h"

#include <array>

#include "core/PdfStrings.h"

namespace vellumor {

namespace {

// What Windows-1252 puts at 0x80 to 0x9F (0 where it has nothing).
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The table's zero entries are skipped, so a NUL is not taken for a Windows-1252 character; like
// tab and 0x7F it ends up escaped.
bool InWindows1252(char16_t c) {
  if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return true;
  for (char16_t h : kHigh1252)
    if (h != 0 && h == c) return true;
  return false;
}

void AppendUnicodeEscape(std::u16string& out, char16_t c) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  out += u"\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
}

}  // namespace

std::u16string ScriptEditText(const TNamedStream& entry) {
  if (!entry.added && !entry.streamknown) {
    // Little-endian units as the reader stored them; the last zero unit only ends the string.
    std::u16string text;
    // Bytes 61 00 62 00 00 00 give "ab" and a zero unit, dropped below. An odd last byte is
    // ignored.
    for (size_t i = 0; i + 1 < entry.data.size(); i += 2)
      text += static_cast<char16_t>(entry.data[i] | (entry.data[i + 1] << 8));
    if (!text.empty() && text.back() == 0) text.pop_back();
    return text;
  }
  return DecodePdfTextString(
      std::string_view(reinterpret_cast<const char*>(entry.data.data()), entry.data.size()));
}

std::vector<uint8_t> ScriptBytes(std::u16string_view text) {
  const std::string bytes = EncodePdfTextString(text);
  return {bytes.begin(), bytes.end()};
}

std::u16string JavaScriptStringBody(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += u"\\n";
    } else if (c == u'\\' || c == u'"') {
      // Tested before InWindows1252, which would let both characters through unescaped.
      out += u'\\';
      out += c;
    } else if (InWindows1252(c)) {
      out += c;
    } else {
      AppendUnicodeEscape(out, c);
    }
  }
  return out;
}

std::u16string MessageScript(std::u16string_view message) {
  return u"this.app.alert(\"" + JavaScriptStringBody(message) + u"\",3,0);";
}

std::u16string EnglishMonthName(int month) {
  static constexpr const char16_t* kMonths[] = {u"January", u"February", u"March",     u"April",
                                                u"May",     u"June",     u"July",      u"August",
                                                u"September", u"October", u"November", u"December"};
  return month >= 1 && month <= 12 ? kMonths[month - 1] : std::u16string();
}

std::u16string ExpirationScript(std::u16string_view message, int year, int month, int day) {
  auto number = [](int v) {
    const std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
  };
  return u"if (new Date()>new Date(\"" + EnglishMonthName(month) + u" " + number(day) + u", " + number(year) +
         u"\")) {\r\n" + MessageScript(message) + u"\r\nthis.closeDoc();\r\n}";
}

}  // namespace vellumor
