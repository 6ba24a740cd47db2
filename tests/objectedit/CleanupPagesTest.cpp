// The document clean-up commands without a window: all text or all graphics removed (checked in
// the saved file by pdftotext, pdfimages and qpdf), and duplicate pages found by their content
// together with what their resource names stand for, their boxes and their annotations.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
using testsupport::TempDir;

namespace {

// Runs the document's clean-up calls on small PDFs built in memory: TOpened writes and opens the
// bytes, a test calls one command, and outside tools read the saved copy. Removing duplicates
// takes two steps in order: MarkDuplicatePagesByContent flags the repeats, then RemoveMarkedPages
// drops the flagged pages. The sources name their objects by number, and numbers follow the order
// of the Add calls, so that order has to stay.
struct TOpened {
  TempDir dir;
  testsupport::TRecordingDocument doc;
  bool Open(const std::string& bytes) {
    const fs::path source = testsupport::WriteCheckedPdf(dir, "in.pdf", bytes);
    return doc.openthePDFnow(source) && doc.pages.Count() > 0;
  }
  fs::path Save() { return testsupport::SaveCheckedCopy(doc, dir / "out.pdf"); }
};

// Two pages, each with text, a picture, a filled path inside a clip and a balanced q/Q.
std::string MixedPages() {
  // Both pages show this one stream, object 5. Text stands before and after the graphics, and
  // three q match three Q. The only fill is the f inside the clip, so the test can look for it by
  // plain text.
  const std::string content =
      "q BT /F1 12 Tf 20 150 Td (Keepme) Tj ET Q q 50 0 0 50 20 20 cm /Im0 Do Q "
      "q 0 0 150 150 re W n 0 0 1 rg 100 100 40 40 re f Q BT /F1 12 Tf 20 180 Td (Second) Tj ET";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  const std::string res = "/Resources << /Font << /F1 6 0 R >> /XObject << /Im0 7 0 R >> >>";
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + res + " /Contents 5 0 R >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + res + " /Contents 5 0 R >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                        std::string(1, '\x80')));
  return d.Build();
}

std::string Text(const fs::path& pdf) { return testsupport::Run({"pdftotext", pdf.string(), "-"}).out; }
// pdfimages -list prints two heading lines and then one line per picture, so the newlines less 2
// are the count: one picture on each of two pages gives 4 - 2 = 2.
int Pictures(const fs::path& pdf) {
  const std::string list = testsupport::Run({"pdfimages", "-list", pdf.string()}).out;
  return static_cast<int>(std::count(list.begin(), list.end(), '\n')) - 2;
}

TEST(CleanupPages, RemovingOneKindLeavesTheOther) {
  {
    TOpened o;
    ASSERT_TRUE(o.Open(MixedPages()));
    // true removes the text and keeps the pictures; false, in the second block, does the reverse.
    ASSERT_TRUE(o.doc.RemoveObjectsOfKind(true, nullptr));
    const fs::path out = o.Save();
    EXPECT_EQ(Text(out).find("Keepme"), std::string::npos);
    EXPECT_EQ(Text(out).find("Second"), std::string::npos);
    EXPECT_EQ(Pictures(out), 2);
    EXPECT_EQ(o.doc.texte.Count(), 0u) << "pages interpreted for the command are released";
  }
  {
    TOpened o;
    ASSERT_TRUE(o.Open(MixedPages()));
    ASSERT_TRUE(o.doc.RemoveObjectsOfKind(false, nullptr));
    const fs::path out = o.Save();
    EXPECT_NE(Text(out).find("Keepme"), std::string::npos);
    EXPECT_NE(Text(out).find("Second"), std::string::npos);
    EXPECT_EQ(Pictures(out), 0);
    // The fill is gone; the clip and the saves stay balanced.
    const std::string content = testsupport::PageContent(o.doc.pages[1]);
    EXPECT_EQ(content.find(" f Q"), std::string::npos) << content;
    EXPECT_NE(content.find("W n"), std::string::npos) << content;
    // Counting bare letters works because no string or name in this content holds a q of either
    // case.
    EXPECT_EQ(std::count(content.begin(), content.end(), 'q'), std::count(content.begin(), content.end(), 'Q'));
  }
}

// Pages given as (content, resources, page extra); which are marked as repeats of an earlier one.
TEST(CleanupPages, DuplicatesByContent) {
  // Both resource sets use the name /Im0, but for object 20 in one and 21 in the other, so equal
  // content bytes can stand for different pictures.
  const std::string im0 = "/XObject << /Im0 20 0 R >>", im1 = "/XObject << /Im0 21 0 R >>";
  const struct {
    const char* what;
    std::vector<std::array<std::string, 3>> pages;
    std::vector<bool> marked;
  } cases[] = {
      {"scans all reading /Im0 Do, each its own picture",
       {{"q 200 0 0 200 0 0 cm /Im0 Do Q", im0, ""}, {"q 200 0 0 200 0 0 cm /Im0 Do Q", im1, ""}},
       {false, false}},
      {"equal pages, the repeat not next to the first",
       {{"0 0 10 10 re f", "", ""}, {"1 0 0 rg 0 0 10 10 re f", "", ""}, {"0 0 10 10 re f", "", ""}},
       {false, false, true}},
      {"empty contents, one with another media box",
       {{"", "", ""}, {"", "", ""}, {"", "", "/MediaBox [0 0 300 300]"}},
       {false, true, false}},
      {"equal contents, one turned", {{"0 0 10 10 re f", "", ""}, {"0 0 10 10 re f", "", "/Rotate 90"}}, {false, false}},
      {"equal contents, one with an annotation",
       {{"0 0 10 10 re f", "", ""}, {"0 0 10 10 re f", "", "/Annots [22 0 R]"}},
       {false, false}},
      {"same picture through the same object", {{"/Im0 Do", im0, ""}, {"/Im0 Do", im0, ""}}, {false, true}},
  };
  for (const auto& c : cases) {
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    // Page i is object 3 + 2i and its content 4 + 2i: three pages take 3, 5 and 7, their contents
    // 4, 6 and 8. The Add calls below must follow the same sums.
    for (size_t i = 0; i < c.pages.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(c.pages.size()) + " >>");
    for (size_t i = 0; i < c.pages.size(); ++i) {
      const auto& [content, res, extra] = c.pages[i];
      // A page's own /MediaBox takes the place of the default; with both, the dictionary would
      // hold the key twice.
      const std::string box = extra.find("/MediaBox") == std::string::npos ? "/MediaBox [0 0 200 200] " : "";
      d.Add("<< /Type /Page /Parent 2 0 R " + box + extra + " /Resources << " + res + " >> /Contents " +
            std::to_string(4 + 2 * i) + " 0 R >>");
      d.Add(minipdf::Stream("", content));
    }
    while (d.objects.size() < 19) d.Add("null");
    // The padding ends at object 19, so this picture is 20, the next one 21 and the annotation 22,
    // however many pages a case has. That holds up to eight pages, whose last content is object
    // 18.
    d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                          std::string(1, '\x10')));
    d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                          std::string(1, '\xF0')));
    d.Add("<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>");
    TOpened o;
    ASSERT_TRUE(o.Open(d.Build())) << c.what;
    ASSERT_EQ(o.doc.pages.Count(), c.pages.size()) << c.what;
    int expected = 0;
    for (bool m : c.marked) expected += m;
    EXPECT_EQ(o.doc.MarkDuplicatePagesByContent(), expected) << c.what;
    // Marking only sets a flag: the page stays in the list at its index, and the first of several
    // equal pages stays unmarked.
    for (size_t i = 0; i < c.pages.size(); ++i) EXPECT_EQ(o.doc.pages[i].deleted, c.marked[i]) << c.what << " page " << i + 1;
  }
}

// The marked pages go when the document is rebuilt without them; what is left reads as before.
TEST(CleanupPages, DuplicatePagesRemoved) {
  const std::string bytes = minipdf::PlacedTextPages({{{20, 100, "One"}}, {{20, 100, "Two"}}, {{20, 100, "One"}}});
  TOpened o;
  ASSERT_TRUE(o.Open(bytes));
  ASSERT_EQ(o.doc.MarkDuplicatePagesByContent(), 1);
  // Works on the flags set just before: page 3 repeats page 1, so three pages become two, in the
  // open document and in the saved file.
  ASSERT_EQ(o.doc.RemoveMarkedPages(), TDocument::TRebuild::done);
  EXPECT_EQ(o.doc.pages.Count(), 2u);
  const fs::path out = o.Save();
  EXPECT_EQ(testsupport::PdfinfoPages(out), 2);
  const std::string text = Text(out);
  EXPECT_NE(text.find("One"), std::string::npos);
  EXPECT_NE(text.find("Two"), std::string::npos);
}

}  // namespace
