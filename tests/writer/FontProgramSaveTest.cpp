// Font programs in a save: embedded into the fonts read without one (for "embed all fonts" and
// PDF/A) only where a program found by name fits, and cut out of every font by the command
// that removes embedded fonts. pdffonts says what is embedded; qpdf --check judges every file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/FontFiles.h"
#include "support/TestSupport.h"
#include "writer/FontProgramPlan.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// objects: 1 catalog, 2 page tree, 3 page, 4 content, 5 font, 6 descriptor, then `extra` from 7.
std::string FontPage(const std::string& font, const std::string& descriptorextra, const std::string& text,
                     const std::vector<std::string>& extra = {}) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "BT /F1 24 Tf 20 40 Td " + text + " Tj ET"));
  d.Add(font);
  d.Add("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 "
        "/Ascent 928 /Descent -236 /CapHeight 700 /StemV 80 " + descriptorextra + " >>");
  for (const std::string& o : extra) d.Add(o);
  return d.Build();
}

const std::string kSimpleTrueType =
    "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>";

const std::string kType0 =
    "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts [7 0 R] >>";
std::string Descendant(const char* cidsubtype) {
  return std::string("<< /Type /Font /Subtype ") + cidsubtype +
         " /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
         "/FontDescriptor 6 0 R /CIDToGIDMap /Identity >>";
}

// pdffonts' "emb" column of the file's only font.
std::string Embedded(const fs::path& file) {
  const std::string out = testsupport::Run({"pdffonts", file.string()}).out;
  const size_t row = out.find("DejaVuSans");
  if (row == std::string::npos) return "missing: " + out;
  const std::string line = out.substr(row, out.find('\n', row) - row);
  return line.find(" yes ") != std::string::npos && line.find(" yes ") < line.find(" no ") ? "yes" : "no";
}

struct TSaved {
  TempDir dir;
  testsupport::TRecordingDocument doc;
  fs::path source = dir / "in.pdf", out = dir / "out.pdf";
  bool Open(const std::string& bytes) {
    WriteBytes(source, bytes);
    return doc.openthePDFnow(source) && doc.pages.Count() == 1;
  }
  TFontRec* Font() {
    for (uint32_t i = 0; i < doc.fonts.Count(); ++i)
      if (std::u16string(doc.fonts[i].basefont).find(u"DejaVuSans") != std::u16string::npos && !doc.fonts[i].allpages)
        return doc.fonts.GetObject(i);
    return nullptr;
  }
};

TEST(FontProgramSave, EmbedAllFontsTakesTrueTypeProgramsOnlyIntoSimpleTrueTypeFonts) {
  if (!testsupport::HaveTool("pdffonts") || !fs::exists(testsupport::kDejaVuSans)) GTEST_SKIP() << "pdffonts or DejaVu missing";
  const std::string ttf = ReadText(testsupport::kDejaVuSans);
  const std::string otf = fs::exists(testsupport::kNimbusSansOpenType) ? ReadText(testsupport::kNimbusSansOpenType) : "";
  const struct {
    const char* what;
    std::string bytes;
    const std::string* program;
    const char* embedded;
  } cases[] = {
      {"simple TrueType font", FontPage(kSimpleTrueType, "", "(Hello)"), &ttf, "yes"},
      // Its glyph numbers are the original font's: another build of it would draw other glyphs.
      {"Type0 font over a CIDFontType2", FontPage(kType0, "", "<002B00480044>",
                                                  {Descendant("/CIDFontType2")}), &ttf, "no"},
      {"Type0 font over a CIDFontType0 (CFF outlines)", FontPage(kType0, "", "<002B00480044>",
                                                                 {Descendant("/CIDFontType0")}), &ttf, "no"},
      {"Type1 font", FontPage("<< /Type /Font /Subtype /Type1 /BaseFont /DejaVuSans /FontDescriptor 6 0 R >>", "",
                              "(Hello)"), &ttf, "no"},
      {"CFF program for a TrueType font", FontPage(kSimpleTrueType, "", "(Hello)"), &otf, "no"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.program->empty()) continue;
    TSaved s;
    ASSERT_TRUE(s.Open(c.bytes));
    TFontRec* font = s.Font();
    ASSERT_NE(font, nullptr);
    ASSERT_FALSE(font->embedded);
    // What the installed-font lookup loads for a font the file does not carry.
    if (!font->hasface) font->program = std::make_shared<std::vector<uint8_t>>(c.program->begin(), c.program->end());
    s.doc.embedallfonts = true;
    s.doc.notrealsave = 1;
    ASSERT_EQ(s.doc.SavePDFNEW(s.out), 1);
    EXPECT_FALSE(s.doc.embedallfonts);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", s.out.string()}).status, 0);
    EXPECT_EQ(Embedded(s.out), c.embedded);
  }
}

// The command writes a copy without font programs, reads it back and saves it without the
// objects nothing names any more: the programs are gone from the file, the text stays.
TEST(FontProgramSave, RemovingEmbeddedFontsLeavesNoProgramBehind) {
  if (!testsupport::HaveTool("pdffonts") || !fs::exists(testsupport::kDejaVuSans)) GTEST_SKIP() << "pdffonts or DejaVu missing";
  const std::string ttf = ReadText(testsupport::kDejaVuSans);
  TSaved s;
  ASSERT_TRUE(s.Open(FontPage(kSimpleTrueType, "/FontFile2 7 0 R", "(Hello)",
                              {minipdf::Stream("/Length1 " + std::to_string(ttf.size()), ttf)})));
  ASSERT_EQ(Embedded(s.source), "yes");
  ASSERT_EQ(RemoveEmbeddedFontsTo(s.doc, s.out), 1);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", s.out.string()}).status, 0);
  EXPECT_EQ(Embedded(s.out), "no");
  EXPECT_LT(fs::file_size(s.out), ttf.size() / 4);
  EXPECT_NE(testsupport::Run({"pdftotext", s.out.string(), "-"}).out.find("Hello"), std::string::npos);
  // The switch held for that one save: the next keeps programs again.
  EXPECT_FALSE(FontProgramsLeftOut(s.doc));
}

}  // namespace
