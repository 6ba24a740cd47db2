// PDF string codecs: the encoders used by every writer of text into a PDF, the decoder of string
// tokens read from dictionaries, and the text-string codec (PDFDocEncoding or Unicode).
#include "core/PdfStrings.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <type_traits>

#include "fonts/LiteralStrings.h"

namespace vellumor {

namespace {

void AppendOctal(std::u16string& out, unsigned byte) {
  out += u'\\';
  out += static_cast<char16_t>(u'0' + ((byte >> 6) & 3));
  out += static_cast<char16_t>(u'0' + ((byte >> 3) & 7));
  out += static_cast<char16_t>(u'0' + (byte & 7));
}

template <typename Unit>
std::u16string Escape(std::basic_string_view<Unit> text) {
  std::u16string out;
  out.reserve(text.size() + 8);
  for (Unit u : text) {
    const unsigned c = static_cast<std::make_unsigned_t<Unit>>(u);
    switch (c) {
      case '\\': out += u"\\\\"; break;
      case '(': out += u"\\("; break;
      case ')': out += u"\\)"; break;
      case 10: out += u"\\n"; break;
      case 13: out += u"\\r"; break;
      case 9: out += u"\\t"; break;
      case 8: out += u"\\b"; break;
      case 12: out += u"\\f"; break;
      default:
        if (c < 32)
          AppendOctal(out, c);
        else
          out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// PDFDocEncoding (ISO 32000-1, Annex D.2): Latin-1 but for the accents at 0x18..0x1F, the
// punctuation, ligatures and letters at 0x80..0x9E and the euro sign at 0xA0. Undefined codes
// (0x7F, 0x9F, 0xAD, controls but 9, 10, 13) keep their Latin-1 value here.
constexpr std::array<char16_t, 256> MakePdfDocTable() {
  std::array<char16_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = static_cast<char16_t>(c);
  constexpr char16_t accents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  for (unsigned c = 0; c < 8; ++c) t[0x18 + c] = accents[c];
  constexpr char16_t upper[31] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
                                  0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
                                  0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
                                  0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E};
  for (unsigned c = 0; c < 31; ++c) t[0x80 + c] = upper[c];
  t[0xA0] = 0x20AC;
  return t;
}
constexpr std::array<char16_t, 256> kPdfDoc = MakePdfDocTable();

constexpr bool PdfDocDefined(unsigned code) {
  if (code < 0x18) return code == 9 || code == 10 || code == 13;
  return code != 0x7F && code != 0x9F && code != 0xAD;
}

// The PDFDocEncoding code of a character, or -1 when it has none.
int PdfDocCode(char16_t u) {
  if (u < 256 && PdfDocDefined(u) && kPdfDoc[u] == u) return u;
  for (unsigned c = 0x18; c < 0xA1; ++c)
    if (kPdfDoc[c] == u && kPdfDoc[c] != c) return static_cast<int>(c);
  return -1;
}

bool StartsWith(std::u16string_view units, std::initializer_list<char16_t> prefix) {
  return units.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), units.begin());
}

// Text-string units (one per byte, U+FFFF for a zero byte, other units above 255 as the escapes
// made them) as text: the byte-order marks decide UTF-16BE or UTF-8, else PDFDocEncoding.
std::u16string DecodeTextUnits(std::u16string units) {
  if (StartsWith(units, {0xFE, 0xFF})) return konverttoWide(units);
  if (StartsWith(units, {0xEF, 0xBB, 0xBF})) {
    std::string bytes;
    bytes.reserve(units.size());
    for (char16_t u : std::u16string_view(units).substr(3)) bytes += static_cast<char>(u == 0xFFFF ? 0 : u & 0xFF);
    std::u16string text = Utf8ToUtf16(bytes);
    for (char16_t& u : text)
      if (u == 0) u = 0xFFFF;
    return text;
  }
  for (char16_t& u : units)
    if (u < 256) u = kPdfDoc[u];
  return units;
}

unsigned HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return 0;
}

}  // namespace

std::u16string EncodePdfUtf16Octal(std::u16string_view text) {
  std::u16string out = u"\\376\\377";
  out.reserve(out.size() + text.size() * 8);
  for (char16_t u : text) {
    AppendOctal(out, u >> 8);
    AppendOctal(out, u & 0xFF);
  }
  return out;
}

std::u16string EncodePdfUtf16OctalW(std::u16string_view text) { return EncodePdfUtf16Octal(text); }

std::u16string EncodePdfUtf16OctalStripLF(std::u16string_view text) {
  std::u16string stripped;
  stripped.reserve(text.size());
  for (char16_t u : text)
    if (u != u'\n') stripped += u;
  return EncodePdfUtf16Octal(stripped);
}

std::u16string EncodePdfUtf16Bytes(std::u16string_view text) {
  std::u16string out = {0xFE, 0xFF};
  out.reserve(2 + text.size() * 2);
  for (char16_t u : text) {
    out += static_cast<char16_t>(u >> 8);
    out += static_cast<char16_t>(u & 0xFF);
  }
  return out;
}

std::u16string EncodePdfUtf16Hex(std::u16string_view text) {
  static const char16_t digits[] = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(text.size() * 4);
  for (char16_t u : text) {
    out += digits[(u >> 12) & 15];
    out += digits[(u >> 8) & 15];
    out += digits[(u >> 4) & 15];
    out += digits[u & 15];
  }
  return out;
}

std::u16string EscapePdfLiteral(std::u16string_view text) { return Escape(text); }

std::u16string EscapePdfLiteralAnsi(std::string_view bytes) { return Escape(bytes); }

std::u16string InterPretString(std::u16string_view token) {
  if (token.size() >= 3 && token.front() == u'<') {
    token.remove_prefix(1);
    std::u16string text;
    text.reserve(token.size() / 2);
    // Pairs of digits; an odd last digit pairs with the ">" (which counts as 0).
    for (std::size_t i = 0; i + 1 < token.size(); i += 2) {
      const unsigned value = HexValue(token[i]) * 16 + HexValue(token[i + 1]);
      text += value == 0 ? char16_t{0xFFFF} : static_cast<char16_t>(value);
    }
    // Hex strings have no escapes: a decoded backslash byte (the high byte of U+5C0A, say)
    // is text, not the start of an escape.
    return DecodeTextUnits(std::move(text));
  }
  if (!token.empty() && token.front() == u'(') {
    // Escapes and line continuations belong to the literal syntax, so they are resolved on the
    // raw body in one pass, before the bytes are read as UTF-16.
    token.remove_prefix(1);
    if (!token.empty() && token.back() == u')') token.remove_suffix(1);
    return DecodeTextUnits(konvertSlash(token, true));
  }
  return konverttoWide(ohneklammerW(konvertSlash(token)));
}

std::u16string DecodePdfTextString(std::string_view bytes) {
  auto byte = [&bytes](size_t k) { return static_cast<uint8_t>(bytes[k]); };
  std::u16string text;
  if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
    text.reserve(bytes.size() / 2);
    for (size_t k = 2; k + 1 < bytes.size(); k += 2) text += static_cast<char16_t>(byte(k) << 8 | byte(k + 1));
    return text;
  }
  if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) return Utf8ToUtf16(bytes.substr(3));
  text.reserve(bytes.size());
  for (size_t k = 0; k < bytes.size(); ++k) text += kPdfDoc[byte(k)];
  return text;
}

std::string EncodePdfTextString(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  bool fits = true;
  for (char16_t u : text) {
    const int code = PdfDocCode(u);
    if (code < 0) {
      fits = false;
      break;
    }
    out += static_cast<char>(code);
  }
  // Bytes that would read as a byte-order mark must not start a PDFDocEncoding string.
  const auto starts = [&out](std::string_view mark) { return out.compare(0, mark.size(), mark) == 0; };
  if (fits && !starts("\xFE\xFF") && !starts("\xEF\xBB\xBF")) return out;
  out.assign("\xFE\xFF");
  for (char16_t u : text) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    char32_t c = text[k];
    if (c >= 0xD800 && c <= 0xDBFF && k + 1 < text.size() && text[k + 1] >= 0xDC00 && text[k + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[k + 1] - 0xDC00);
      ++k;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    uint32_t c = b;
    int extra = 0;
    if (b >= 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else if (b >= 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if (b >= 0xC0) {
      c = b & 0x1F;
      extra = 1;
    }
    ++i;
    for (int k = 0; k < extra && i < text.size(); ++k, ++i) c = (c << 6) | (static_cast<uint8_t>(text[i]) & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

}  // namespace vellumor
