// What a regenerated page must keep beyond its drawing: the /ActualText a reader takes for
// glyphs without Unicode (checked with pdftotext), and a save of the page under numbers no other
// object of the file is written under (checked with qpdf).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::PageContent;
using testsupport::TempDir;

namespace {

struct TRegenerated {
  TempDir dir;
  testsupport::TRecordingDocument doc;
  fs::path out = dir / "out.pdf";
  bool OpenAndRegenerate(const std::string& bytes) {
    const fs::path source = testsupport::WriteCheckedPdf(dir, "in.pdf", bytes, false);
    if (!doc.openthePDFnow(source) || doc.pages.Count() == 0) return false;
    return doc.RegenerateAllPages(nullptr) > 0;
  }
  int32_t Save() {
    doc.notrealsave = 1;
    return doc.SaveDocumentTo(out, false);
  }
  std::string Text() const { return testsupport::Run({"pdftotext", out.string(), "-"}).out; }
};

const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

std::string OnePage(const std::string& content) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  d.Add(kFont);
  return d.Build();
}

// Glyphs whose codes say nothing ("K" for a flag) are read as the sequence's /ActualText; a run
// outside any sequence keeps its own text, and a sequence split by a clip's q is opened once.
TEST(RegenerateKeeps, ActualTextAroundTheRunsItStoodFor) {
  const struct {
    const char* what;
    std::string content;
    std::vector<std::string> present, absent;
    size_t opened;  // BDC operators in the regenerated content
  } cases[] = {
      {"one run in a span inside BT",
       "BT /Span << /ActualText <FEFFD83CDDEED83CDDE9> >> BDC /F1 12 Tf 20 100 Td (K) Tj EMC ET "
       "BT /F1 12 Tf 20 50 Td (plain) Tj ET",
       {"\xF0\x9F\x87\xAE\xF0\x9F\x87\xA9", "plain"}, {"K"}, 1},
      {"two runs of one span around a clip",
       "/Span << /ActualText (ligature) >> BDC BT /F1 12 Tf 20 100 Td (AB) Tj ET "
       "q 0 0 300 200 re W n BT /F1 12 Tf 80 100 Td (CD) Tj ET Q EMC",
       {"ligature"}, {"AB"}, 1},
      {"a run inside an outer span after an inner span closed",
       "/Span << /ActualText (outer) >> BDC /Span << /ActualText (inner) >> BDC BT /F1 12 Tf 20 100 Td (A) Tj ET EMC "
       "BT /F1 12 Tf 80 100 Td (B) Tj ET EMC BT /F1 12 Tf 20 50 Td (C) Tj ET",
       {"inner", "outer", "C"}, {"A", "B"}, 2},
      {"a sequence without /ActualText is not written",
       "/P << /MCID 0 >> BDC BT /F1 12 Tf 20 100 Td (Hello) Tj ET EMC", {"Hello"}, {}, 0},
  };
  for (const auto& c : cases) {
    TRegenerated r;
    ASSERT_TRUE(r.OpenAndRegenerate(OnePage(c.content))) << c.what;
    const std::string content = PageContent(r.doc.pages[0]);
    size_t opened = 0;
    for (size_t at = content.find("BDC"); at != std::string::npos; at = content.find("BDC", at + 1)) ++opened;
    EXPECT_EQ(opened, c.opened) << c.what << "\n" << content;
    ASSERT_EQ(r.Save(), 1) << c.what;
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", r.out.string()}).status, 0) << c.what;
    const std::string text = r.Text();
    for (const std::string& s : c.present) EXPECT_NE(text.find(s), std::string::npos) << c.what << ": " << text;
    for (const std::string& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << c.what << ": " << text;
  }
}

// A damaged file whose first page names the second page's object as its content: the new
// content stream takes a number of its own, and the save is written with both pages.
TEST(RegenerateKeeps, NewContentNeverTakesAPageNumber) {
  std::vector<std::string> objects = testsupport::PagesWith({"[4 0 R 5 0 R]", "5 0 R"});
  objects.push_back(minipdf::Stream("", "0 0 1 rg 10 10 50 50 re f"));
  TRegenerated r;
  ASSERT_TRUE(r.OpenAndRegenerate(minipdf::Build(objects)));
  ASSERT_EQ(r.Save(), 1);
  const auto check = testsupport::Run({"qpdf", "--check", r.out.string()});
  EXPECT_NE(check.status, 2) << check.out;
  EXPECT_NE(testsupport::Run({"pdfinfo", r.out.string()}).out.find("Pages:           2"), std::string::npos);
}

}  // namespace
