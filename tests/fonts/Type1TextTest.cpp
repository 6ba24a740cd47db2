// The text a Type 1 font's codes read as: its /Differences glyphs, and where it names no base
// encoding, the glyphs of its program's built-in encoding (TeX's ligatures and math symbols sit at
// codes that are control characters in any standard encoding). pdftotext is the oracle.
#include <gtest/gtest.h>

#include <string>

#include "app/MiniPdf.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "fonts/FontTextEncoding.h"
#include "support/FontFiles.h"
#include "support/FontPdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// One page showing the hex `codes` in /F1: a Type 1 font with `encoding` (none when empty),
// its program embedded when `program` names a file.
std::string Type1Pdf(const std::string& encoding, const std::filesystem::path& program, const std::string& codes) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 10 50 Td <" + codes + "> Tj ET"));
  const std::string enc = encoding.empty() ? "" : " /Encoding " + encoding;
  if (program.empty()) {
    d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman" + enc + " >>");
    return d.Build();
  }
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Test" + enc + " /FontDescriptor 6 0 R >>");
  d.Add("<< /Type /FontDescriptor /FontName /ABCDEF+Test /Flags 32 /FontBBox [0 -300 1000 1000] /ItalicAngle 0 "
        "/Ascent 900 /Descent -212 /CapHeight 700 /StemV 80 /FontFile 7 0 R >>");
  const std::string t1 = testsupport::ReadText(program);
  d.Add(minipdf::Stream("/Length1 " + std::to_string(t1.size()) + " /Length2 0 /Length3 0", t1));
  return d.Build();
}

std::u16string CodesOf(const std::string& hex) {
  std::u16string codes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const auto c = static_cast<char16_t>(std::stoi(hex.substr(i, 2), nullptr, 16));
    codes += c == 0 ? char16_t{0xFFFF} : c;
  }
  return codes;
}

std::u16string SpelledOut(const std::u16string& s) {
  std::u16string out;
  for (char16_t c : s) {
    if (c == 0xFB01)
      out += u"fi";
    else if (c == 0xFB02)
      out += u"fl";
    else
      out += c;
  }
  return out;
}

}  // namespace

TEST(Type1Text, CodesReadAsTheGlyphsTheyShow) {
  struct Case {
    const char* name;
    std::string encoding;
    std::filesystem::path program;
    std::string codes;
    std::u16string shown;
  } cases[] = {
      // StandardEncoding is Nimbus Sans' own: fi and fl at 0xAE, 0xAF, quoteright at 0x27.
      {"built-in encoding", "", testsupport::kNimbusSansType1, "41AEAF27", u"A\uFB01\uFB02\u2019"},
      // /Differences alone keep the built-in encoding for the codes they leave out.
      {"Differences over the built-in encoding", "<< /Differences [28 /fi /fl 65 /Z] >>", testsupport::kNimbusSansType1,
       "1C1D41AE", u"\uFB01\uFB02Z\uFB01"},
      {"symbol program", "", testsupport::kStandardSymbolsType1, "6162", u"\u03B1\u03B2"},
      // Not embedded: its /Differences still name the glyphs.
      {"Differences of a font not embedded", "<< /BaseEncoding /WinAnsiEncoding /Differences [1 /fi 2 /germandbls] >>",
       {}, "010241", u"\uFB01\u00DFA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    TDocument form;
    const std::string pdf = Type1Pdf(c.encoding, c.program, c.codes);
    testsupport::Open(form, dir, pdf);
    const TFontRec* font = testsupport::Font(form, u"/F1");
    ASSERT_TRUE(font);
    ASSERT_EQ(font->fonttype, 1);
    const std::u16string codes = CodesOf(c.codes);
    const std::u16string shown = MakeUpStr2tt2W(codes, font);
    EXPECT_EQ(testsupport::ShowUtf16(shown), testsupport::ShowUtf16(c.shown));
    // Typing what is shown gives codes that show it (the lowest of two codes with one glyph).
    EXPECT_EQ(testsupport::ShowUtf16(MakeUpStr2tt2W(DeMakeUpStrtt2tt2(shown, font, false), font)),
              testsupport::ShowUtf16(shown));
    if (testsupport::HaveTool("pdftotext")) {
      const testsupport::CommandResult r =
          testsupport::Run({"pdftotext", "-raw", "-enc", "UTF-8", (dir / "fonts.pdf").string(), "-"});
      std::u16string poppler = Utf8ToUtf16(r.out);
      while (!poppler.empty() && (poppler.back() == u'\n' || poppler.back() == u'\f')) poppler.pop_back();
      EXPECT_EQ(testsupport::ShowUtf16(poppler), testsupport::ShowUtf16(SpelledOut(c.shown)));
    }
  }
}
