// Codes whose ToUnicode destination holds several characters, read by the font loader and
// turned into text, against pdftotext on the same files: a file written here with ligatures and
// decomposed accents in bfchar, bfrange and array entries, and the Arabic files of the corpus,
// whose first code stands for seven Arabic letters and a blank followed by "h".
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "fonts/FontTextEncoding.h"
#include "fonts/ToUnicode.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
using testsupport::ShowUtf16;
using testsupport::TempDir;

namespace {

const TFontRec* FontNamed(const TDocument& form, const std::u16string& resname) {
  for (uint32_t i = 0; i < form.fonts.Count(); ++i)
    if (form.fonts[i].resname == resname) return &form.fonts[i];
  return nullptr;
}

std::vector<std::u16string> PdftotextLines(const std::filesystem::path& file, int page = 0) {
  std::vector<std::string> argv = {"pdftotext", "-raw", "-enc", "UTF-8"};
  if (page > 0) argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  argv.insert(argv.end(), {file.string(), "-"});
  const testsupport::CommandResult text = testsupport::Run(argv);
  EXPECT_EQ(text.status, 0) << file;
  std::vector<std::u16string> lines;
  std::istringstream in(text.out);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\f') line.pop_back();
    if (!line.empty()) lines.push_back(Utf8ToUtf16(line));
  }
  return lines;
}

TEST(ToUnicodeLigaturesOracle, EveryCharacterOfALongDestinationAgreesWithPdftotext) {
  if (!testsupport::HaveTool("pdftotext") || !testsupport::HaveTool("qpdf")) GTEST_SKIP() << "poppler or qpdf missing";
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "4 beginbfchar\n<01> <006600660069>\n<02> <006F03080301>\n<03> <>\n<04> <D835DC00D835DC01>\nendbfchar\n"
      "3 beginbfrange\n<10> <12> <004100420043>\n<20> <22> [<0041> <006600660069> <0043>]\n"
      "<41> <5A> <0061>\nendbfrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n";
  // One line each: ligature then plain codes, decomposed accents, a stepping bfrange, an array
  // with a ligature element, two surrogate pairs, an empty destination between letters.
  const std::vector<std::string> lines = {"01 41 42", "02", "10 11 12", "20 21 22", "04", "41 03 42"};
  std::string content = "BT /F1 12 Tf 72 700 Td 14 TL\n";
  for (const std::string& codes : lines) content += "<" + codes + "> Tj T*\n";
  content += "ET";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>");
  d.Add(minipdf::Stream("", cmap));

  TempDir dir;
  const auto file = dir / "ligatures.pdf";
  testsupport::WriteBytes(file, d.Build());
  const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", file.string()});
  ASSERT_EQ(check.status, 0) << check.out;
  TDocument form;
  ASSERT_TRUE(form.openthePDFnow(file));
  const TFontRec* font = FontNamed(form, u"/F1");
  ASSERT_TRUE(font && HasToUnicodeRanges(*font));

  const std::vector<std::u16string> expected = PdftotextLines(file);
  ASSERT_EQ(expected.size(), lines.size());
  for (size_t k = 0; k < lines.size(); ++k) {
    std::u16string codes;
    for (size_t i = 0; i + 1 < lines[k].size(); i += 3)
      codes += static_cast<char16_t>(std::stoi(lines[k].substr(i, 2), nullptr, 16));
    EXPECT_EQ(ShowUtf16(MakeUpStr2tt2W(codes, font)), ShowUtf16(expected[k])) << "line " << k + 1;
  }
  // The main window's conversion through the current font gives the same.
  form.afont = const_cast<TFontRec*>(font);
  EXPECT_EQ(ShowUtf16(form.ProcessToUnicode(u"\x20\x21\x22")), ShowUtf16(expected[3]));
}

// pdftotext shows right-to-left text in display order inside U+202B ... U+202C; put those
// stretches back in reading order and drop blanks and line ends, which it places by layout.
std::u16string ReadingOrderWithoutBlanks(const std::vector<std::u16string>& lines) {
  std::u16string out;
  for (const std::u16string& line : lines) {
    std::u16string rtl;
    bool inside = false;
    for (char16_t u : line) {
      if (u == u'\u202B') {
        inside = true;
      } else if (u == u'\u202C') {
        out.append(rtl.rbegin(), rtl.rend());
        rtl.clear();
        inside = false;
      } else if (u != u' ') {
        (inside ? rtl : out) += u;
      }
    }
    out.append(rtl.rbegin(), rtl.rend());
  }
  return out;
}

// The corpus files show text in two Identity-H fonts; every code of a shown string has two bytes.
TEST(ToUnicodeLigaturesCorpus, ArabicFilesGiveEveryLetterOfTheirLongDestinations) {
  if (!testsupport::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  int pagescompared = 0;
  for (const char* name : {"py-pdf/015-arabic_habibi.pdf", "py-pdf/015-arabic_habibi-oneline-cmap.pdf",
                           "py-pdf/015-arabic_habibi-rotated.pdf"}) {
    const auto file = testsupport::Corpus(name);
    if (!std::filesystem::exists(file)) continue;
    TDocument form;
    ASSERT_TRUE(form.openthePDFnow(file)) << name;
    for (uint32_t p = 0; p < form.pages.Count(); ++p) {
      const TPageRec& page = form.pages[p];
      ASSERT_TRUE(page.contentdecoded) << name;
      const std::string content = testsupport::PageContent(page);
      static const testsupport::TextPattern shown(R"((/[A-Za-z0-9+]+)\s+[0-9.]+\s+Tf|<([0-9A-Fa-f]*)>)");
      const TFontRec* font = nullptr;
      std::u16string text;
      for (const auto& m : shown.All(content)) {
        if (m.matched(1)) {
          font = FontNamed(form, Utf8ToUtf16(m[1]));
          ASSERT_TRUE(font && HasToUnicodeRanges(*font)) << name << " " << m[1];
          continue;
        }
        ASSERT_TRUE(font) << name;
        const std::string& hex = m[2];
        std::u16string codes;
        for (size_t i = 0; i + 3 < hex.size(); i += 4)
          codes += static_cast<char16_t>(std::stoi(hex.substr(i, 4), nullptr, 16));
        text += MakeUpStr2tt2W(codes, font);
      }
      std::erase(text, u' ');
      const std::u16string expected = ReadingOrderWithoutBlanks(PdftotextLines(file, static_cast<int>(p) + 1));
      EXPECT_EQ(ShowUtf16(text), ShowUtf16(expected)) << name << " page " << p + 1;
      ++pagescompared;
    }
  }
  if (pagescompared == 0) GTEST_SKIP() << "the Arabic corpus files are missing";
}

}  // namespace
