// PDF string codecs: exact bodies, round trips through the decoder, and poppler's pdfinfo as an
// independent reader of titles written with each encoder.
#include "core/PdfStrings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace std::string_literals;

#include "app/MiniPdf.h"
#include "core/Helpers.h"
#include "support/TestSupport.h"

namespace vellumor {
namespace {

std::string Show(const std::u16string& s) { return testsupport::ShowUtf16(s); }


TEST(PdfStrings, Utf16OctalBodies) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"A", u"\\376\\377\\000\\101"},
      {u"", u"\\376\\377"},
      {u"\u20AC", u"\\376\\377\\040\\254"},
      {u"\uFFFF", u"\\376\\377\\377\\377"},
      {u"(\\", u"\\376\\377\\000\\050\\000\\134"},
      {u"\U0001F600", u"\\376\\377\\330\\075\\336\\000"},  // surrogates unit by unit
  };
  for (const auto& [text, body] : cases) {
    EXPECT_EQ(Show(EncodePdfUtf16Octal(text)), Show(body)) << Show(text);
    EXPECT_EQ(EncodePdfUtf16OctalW(text), EncodePdfUtf16Octal(text));
  }
  EXPECT_EQ(EncodePdfUtf16OctalStripLF(u"a\nb\r\n"), EncodePdfUtf16Octal(u"ab\r"));
}

TEST(PdfStrings, Utf16BytesAndHexBodies) {
  EXPECT_EQ(Show(EncodePdfUtf16Bytes(u"A\u20AC")), Show(u"\u00FE\u00FF\u0000A\u0020\u00AC"s));
  EXPECT_EQ(Show(EncodePdfUtf16Bytes(u"")), Show(u"\u00FE\u00FF"));
  EXPECT_EQ(EncodePdfUtf16Hex(u"A"), u"0041");
  EXPECT_EQ(EncodePdfUtf16Hex(u"\u20AC"), u"20AC");
  EXPECT_EQ(EncodePdfUtf16Hex(u"\uFFFF\u00AB\U0001F600"), u"FFFF00ABD83DDE00");
  EXPECT_EQ(EncodePdfUtf16Hex(u""), u"");
}

// One byte to four, a pair joined into one character and back, and lone halves of a pair
// replaced: the libraries that take UTF-8 (fontconfig, SASLprep) never see invalid bytes.
TEST(PdfStrings, Utf16AndUtf8) {
  struct Case {
    std::u16string text;
    std::string utf8;
    bool both;  // Utf8ToUtf16 gives the text back
  };
  const Case cases[] = {
      {u"", "", true},
      {u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC", true},
      {u"\U0001F600x", "\xF0\x9F\x98\x80x", true},
      {u"\uFFFF", "\xEF\xBF\xBF", true},
      {u"\xD83Dx", "\xEF\xBF\xBDx", false},
      {u"x\xDE00", "x\xEF\xBF\xBD", false},
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testsupport::ToHex(Utf16ToUtf8(c.text)), testsupport::ToHex(c.utf8)) << Show(c.text);
    if (c.both) {
      EXPECT_EQ(Show(Utf8ToUtf16(c.utf8)), Show(c.text));
    }
  }
  EXPECT_EQ(Show(Utf8ToUtf16("a\xE2\x82")), Show(u"a\u0082"));  // cut short: what it has
}

TEST(PdfStrings, LiteralEscaping) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"(x)\\\n\u0001\u00E9", u"\\(x\\)\\\\\\n\\001\u00E9"},
      {u"\r\t\b\f", u"\\r\\t\\b\\f"},
      {std::u16string(1, u'\0') + u"\u001F\u001B", u"\\000\\037\\033"},
      {u" ~\u007F\u00FF\u20AC\uFFFF", u" ~\u007F\u00FF\u20AC\uFFFF"},  // from 32 up: unchanged
  };
  for (const auto& [text, body] : cases) EXPECT_EQ(Show(EscapePdfLiteral(text)), Show(body)) << Show(text);

  // Bytes above 127 become the unit of the same value, not a negative char widened.
  EXPECT_EQ(Show(EscapePdfLiteralAnsi("Caf\xE9 (\\)\n\x01\xFF")), Show(u"Caf\u00E9 \\(\\\\\\)\\n\\001\u00FF"));
}

TEST(PdfStrings, InterPretStringDecodesTokens) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"<41424>", u"AB@"},                      // odd last digit pairs with ">"
      {u"<4100>", u"A\uFFFF"},
      {u"<4a4B>", u"JK"},
      {u"<zz41>", u"\uFFFFA"},                   // invalid digits count as 0
      {u"<FEFF00410042>", u"AB"},                // byte-order mark read in hex strings too
      {u"<FEFF20AC>", u"\u20AC"},
      {u"(\\376\\377\\000A\\000B)", u"AB"},
      {u"(\\376\\377\\330\\075\\336\\000)", u"\U0001F600"},
      {u"(Hello \\(World\\))", u"Hello (World)"},
      {u"(a\\\\b)", u"a\\b"},
      {u"(caf\u00E9)", u"caf\u00E9"},
      {u"()", u""},
      {u"/Name", u"/Name"},                      // no string delimiters: taken as it is
  };
  for (const auto& [token, text] : cases) EXPECT_EQ(Show(InterPretString(token)), Show(text)) << Show(token);
}

// Text strings both ways. Bytes without a byte-order mark are PDFDocEncoding; its undefined
// codes keep their Latin-1 value and come back as UTF-16, as does every text with a character
// outside the encoding or whose bytes would read as a byte-order mark.
TEST(PdfStrings, TextStringsInPdfDocEncodingAndUnicode) {
  const std::u16string upper =
      u"\u2022\u2020\u2021\u2026\u2014\u2013\u0192\u2044\u2039\u203A\u2212\u2030\u201E\u201C\u201D\u2018"
      u"\u2019\u201A\u2122\uFB01\uFB02\u0141\u0152\u0160\u0178\u017D\u0131\u0142\u0153\u0161\u017E";
  std::string upperBytes;
  for (int b = 0x80; b <= 0x9E; ++b) upperBytes += static_cast<char>(b);
  struct Case {
    std::string bytes;
    std::u16string text;
    std::string encoded;  // EncodePdfTextString(text)
  };
  const std::string same = "=";  // encodes back to the same bytes
  const Case cases[] = {
      {upperBytes, upper, same},
      {"\xA0", u"\u20AC", same},
      {"\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F", u"\u02D8\u02C7\u02C6\u02D9\u02DD\u02DB\u02DA\u02DC", same},
      {"Caf\xE9 \xAB\xBB\xFF", u"Caf\u00E9 \u00AB\u00BB\u00FF", same},
      {"a\tb\r\nc", u"a\tb\r\nc", same},
      {"", u"", same},
      {"\xAD", u"\u00AD", "\xFE\xFF\x00\xAD"s},
      {"\x7F\x9F\x01", u"\u007F\u009F\u0001", "\xFE\xFF\x00\x7F\x00\x9F\x00\x01"s},
      {"\xFE\xFF\x00" "A\x20\xAC"s, u"A\u20AC", "A\xA0"},  // fits PDFDocEncoding: written so
      {"\xFE\xFF\x00" "A\x20"s, u"A", "A"},  // odd length: the last byte is no character
      {"\xFE\xFF", u"", ""},
      {"\xFE\xFF\xD8\x3D\xDE\x00"s, u"\U0001F600", same},
      {"\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F\xE2\x80\x93", u"Gr\u00FC\u00DF\u2013", "Gr\xFC\xDF\x85"},
      // A text that would begin like a byte-order mark is written as UTF-16.
      {"\xFE\xFF\x00\xFE\x00\xFF\x00x"s, u"\u00FE\u00FFx", same},
      {"\xFE\xFF\x00\xEF\x00\xBB\x00\xBF"s, u"\u00EF\u00BB\u00BF", same},
      {"\xFE\xFF\x00\xA0\x00\x85"s, u"\u00A0\u0085", same},  // NBSP and U+0085 have no code
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Show(DecodePdfTextString(c.bytes)), Show(c.text)) << testsupport::ToHex(c.bytes);
    const std::string expected = c.encoded == same ? c.bytes : c.encoded;
    EXPECT_EQ(testsupport::ToHex(EncodePdfTextString(c.text)), testsupport::ToHex(expected)) << Show(c.text);
  }
  // Every byte decodes to a text that encodes and decodes to itself; the defined codes keep
  // their byte.
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::u16string text = DecodePdfTextString(one);
    const std::string encoded = EncodePdfTextString(text);
    EXPECT_EQ(Show(DecodePdfTextString(encoded)), Show(text)) << b;
    const bool defined = b == 9 || b == 10 || b == 13 || (b >= 0x18 && b != 0x7F && b != 0x9F && b != 0xAD);
    EXPECT_EQ(encoded == one, defined) << b;
  }
}

// String tokens read from dictionaries: bytes without a byte-order mark are PDFDocEncoding.
TEST(PdfStrings, InterPretStringReadsPdfDocEncoding) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"(\\205)", u"\u2013"},
      {u"(\u0085 \u0092)", u"\u2013 \u2122"},
      {u"<85A0>", u"\u2013\u20AC"},
      {u"(\\030x\\240)", u"\u02D8x\u20AC"},
      {u"(\u00AD)", u"\u00AD"},
      {u"(\\357\\273\\277a\\342\\200\\223)", u"a\u2013"},  // UTF-8 after its byte-order mark
      {u"<EFBBBF4100>", u"A\uFFFF"},                         // a zero byte stays U+FFFF
      {u"(a\\000b)", u"a\uFFFFb"},
      {u"<FEFF0085>", u"\u0085"},                            // UTF-16 is taken as it is
  };
  for (const auto& [token, text] : cases) EXPECT_EQ(Show(InterPretString(token)), Show(text)) << Show(token);
}

std::u16string RandomText(std::mt19937& rng) {
  std::u16string text;
  const size_t len = rng() % 24;
  while (text.size() < len) {
    switch (rng() % 6) {
      case 0: text += static_cast<char16_t>(u"()\\\r\n\t"[rng() % 6]); break;
      case 1: text += static_cast<char16_t>(0x20 + rng() % 0x5F); break;
      case 2: text += static_cast<char16_t>(0x80 + rng() % 0x180); break;
      case 3: {  // a non-BMP character as a surrogate pair
        const uint32_t c = 0x10000 + rng() % 0x100000;
        text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        break;
      }
      default: text += static_cast<char16_t>(1 + rng() % 0xFFFE); break;  // any unit but 0 and FFFF
    }
  }
  return text;
}

TEST(PdfStrings, EncodedTextsComeBackThroughInterPretString) {
  std::mt19937 rng(1124);
  std::vector<std::u16string> texts = {
      u"", u"A", u"(Parenthesised) text", u"back\\slash \\\\ twice", u"\u00C4rger \u20AC 100",
      u"\U0001F600 smile \U0002A6D6", u"line\r\nbreak", u"((((", u"))))",
  };
  for (int i = 0; i < 2000; ++i) texts.push_back(RandomText(rng));
  // Characters whose UTF-16 bytes contain 5C 0A or 5C 0D (U+5C0A, say) must survive too.
  texts.push_back(u"\u5C0A\u5C0D\u0A5C\u5C5C");
  for (const std::u16string& text : texts) {
    const std::u16string octal = u"(" + EncodePdfUtf16Octal(text) + u")";
    ASSERT_EQ(Show(InterPretString(octal)), Show(text)) << Show(octal);
    const std::u16string escaped = u"(" + EscapePdfLiteral(EncodePdfUtf16Bytes(text)) + u")";
    ASSERT_EQ(Show(InterPretString(escaped)), Show(text)) << Show(escaped);
    const std::u16string token = u"<FEFF" + EncodePdfUtf16Hex(text) + u">";
    ASSERT_EQ(Show(InterPretString(token)), Show(text)) << Show(token);
  }
}

TEST(PdfStrings, LineContinuationsOfLiteralStrings) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"(ab\\\ncd)", u"abcd"},          // backslash LF
      {u"(ab\\\r\ncd)", u"abcd"},       // backslash CR LF
      {u"(ab\\\rcd)", u"abcd"},          // backslash CR
      {u"(ab\\\\\ncd)", u"ab\\\ncd"},  // an escaped backslash before a real line end
      {u"(ab\ncd)", u"ab\ncd"},             // a plain line end stays
  };
  for (const auto& [token, text] : cases) EXPECT_EQ(Show(InterPretString(token)), Show(text)) << Show(token);
}

// A one-page PDF whose /Info /Title is the given string token, with a correct xref table.
std::string PdfWithTitle(const std::string& titleToken) {
  minipdf::Document d = minipdf::Pages(1, "", "0 0 200 200");
  d.Add("<< /Title " + titleToken + " >>");
  d.trailer = "/Info 4 0 R";
  return d.Build();
}

std::string PdfinfoTitle(const std::filesystem::path& file) {
  const auto result = testsupport::Run({"pdfinfo", file.string()});
  EXPECT_EQ(result.status, 0) << file;
  const std::string key = "Title:";
  const size_t pos = result.out.find(key);
  if (pos == std::string::npos) return "<no title>";
  size_t start = result.out.find_first_not_of(' ', pos + key.size());
  return result.out.substr(start, result.out.find('\n', start) - start);
}

TEST(PdfStrings, PdfinfoReadsTitlesWrittenByEachEncoder) {
  if (!testsupport::HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo not installed";
  testsupport::TempDir dir;
  const std::u16string title = u"Gr\u00FC\u00DFe (Entwurf) \\ \u65E5\u672C\u8A9E \U0001F600 \u20AC5";
  const std::u16string latin = u"Caf\u00E9 (draft) \\ na\u00EFve";
  const std::u16string pdfdoc = u"\u201CQuoted\u201D \u2013 \u20AC5 \u0141\u00F3d\u017A \uFB01n \u2122 (x)";
  struct Case {
    const char* name;
    std::string token;
    std::u16string expected;
    bool ownDecoder;  // false where the decoder's escape step eats a decoded 5C byte
  };
  const Case cases[] = {
      {"octal", "(" + WideToByteString(EncodePdfUtf16Octal(title)) + ")", title, true},
      {"hex", "<FEFF" + WideToByteString(EncodePdfUtf16Hex(title)) + ">", title, false},
      {"bytes", "(" + WideToByteString(EscapePdfLiteral(EncodePdfUtf16Bytes(title))) + ")", title, true},
      {"ansi", "(" + WideToByteString(EscapePdfLiteralAnsi(WideToByteString(latin))) + ")", latin, true},
      {"pdfdoc", "(" + WideToByteString(EscapePdfLiteralAnsi(EncodePdfTextString(pdfdoc))) + ")", pdfdoc, true},
      {"text-utf16", "(" + WideToByteString(EscapePdfLiteralAnsi(EncodePdfTextString(title))) + ")", title, true},
  };
  for (const Case& c : cases) {
    const auto file = dir / (std::string(c.name) + ".pdf");
    testsupport::WriteBytes(file, PdfWithTitle(c.token));
    EXPECT_EQ(PdfinfoTitle(file), Utf16ToUtf8(c.expected)) << c.name << ": " << c.token;
    if (!c.ownDecoder) continue;
    // And our own decoder reads the same token back.
    std::u16string token;
    for (unsigned char b : c.token) token += static_cast<char16_t>(b);
    EXPECT_EQ(Show(InterPretString(token)), Show(c.expected)) << c.name;
  }
}

}  // namespace
}  // namespace vellumor
