// PDF string codecs: the encoders used by every writer of text into a PDF, and the decoder of
// string tokens read from dictionaries.
#include "core/PdfStrings.h"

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
    return konverttoWide(text);
  }
  if (!token.empty() && token.front() == u'(') {
    // Escapes and line continuations belong to the literal syntax, so they are resolved on the
    // raw body in one pass, before the bytes are read as UTF-16.
    token.remove_prefix(1);
    if (!token.empty() && token.back() == u')') token.remove_suffix(1);
    return konverttoWide(konvertSlash(token, true));
  }
  return konverttoWide(ohneklammerW(konvertSlash(token)));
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
