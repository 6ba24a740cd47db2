// Splitting into part files, double pages and mixing, checked against qpdf's --split-pages and
// --collate with pdftotext per page, qpdf --check on every written file, and the source untouched.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTreeWidget>
#include <filesystem>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;
using R = TDocument::TRebuild;
using SplitTexts = std::vector<std::string>;

namespace {

// Builds a PDF of n pages with one text each at x 72, y 700, counted from 1: Numbered(3, "x")
// gives pages reading "x 1", "x 2" and "x 3". A page's text thus tells which source page it came
// from, whatever its new place.
std::string Numbered(int n, const std::string& prefix) {
  std::vector<std::vector<std::tuple<int, int, std::string>>> texts;
  for (int i = 1; i <= n; ++i) texts.push_back({{72, 700, prefix + " " + std::to_string(i)}});
  return minipdf::PlacedTextPages(texts);
}

// Returns one string per page, in page order. qpdf exits with 0 only when it finds neither errors
// nor warnings, so a file that merely draws a warning fails here too. The check is an EXPECT
// because ASSERT cannot be used in a function that returns a value.
SplitTexts PdfTexts(const fs::path& pdf) {
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", pdf.string()}).status, 0) << pdf;
  SplitTexts texts;
  const int n = testsupport::PdfinfoPages(pdf);
  for (int p = 1; p <= n; ++p) {
    std::string t =
        testsupport::Run({"pdftotext", "-f", std::to_string(p), "-l", std::to_string(p), pdf.string(), "-"}).out;
    // Line breaks and the form feed pdftotext puts after a page are dropped, then trailing spaces,
    // so pages compare by their words. Texts on separate lines are joined without a space.
    std::string clean;
    for (char c : t)
      if (c != '\n' && c != '\f' && c != '\r') clean += c;
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    texts.push_back(clean);
  }
  return texts;
}

SplitTexts SavedTexts(TDocument& doc, const fs::path& out) {
  // Set for this one save only. A failing EXPECT does not leave the function, so the flag goes
  // back to 0 in that case too.
  doc.notrealsave = 1;
  EXPECT_EQ(doc.SavePDFNEW(out), 1);
  doc.notrealsave = 0;
  return PdfTexts(out);
}

// A document whose opening number `failing` loses its last page.
class TShortOpenings : public testsupport::TRecordingDocument {
 public:
  int opens = 0;
  // With 0 no opening is cut: opens is raised before the comparison, so the first opening already
  // counts as 1.
  int failing = 0;
  void FinishOpening(int32_t result, const fs::path& fn) override {
    // The base class runs first, so the cut applies to the page list it leaves behind. An empty
    // list is left alone, as there is no last page to take.
    TRecordingDocument::FinishOpening(result, fn);
    if (++opens == failing && pages.Count() > 0) pages.Truncate(pages.Count() - 1);
  }
};

}  // namespace

// The number goes in front of the last extension only, without padding, and at the very end when
// the name has no extension.
TEST(PageSplit, PartNames) {
  EXPECT_EQ(TDocument::SplitPartName("/d/out.pdf", 2), fs::path("/d/out2.pdf"));
  EXPECT_EQ(TDocument::SplitPartName("/d/out", 12), fs::path("/d/out12"));
  EXPECT_EQ(TDocument::SplitPartName("/d/a.b.pdf", 1), fs::path("/d/a.b1.pdf"));
}

TEST(PageSplit, SelectedPagesBecomeFilesLikeQpdfSplitPages) {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  form.ShowPDFCheck->setChecked(false);
  form.CreateBackupCopyCheck->setChecked(false);
  const fs::path file = dir / "doc.pdf";
  const std::string source = Numbered(5, "page");
  testsupport::WriteBytes(file, source);
  ASSERT_TRUE(form.openthePDFnow(file));
  // Page 3 is marked but not selected, so the checks below can tell whether the split kept the
  // mark on its own page.
  form.pages[2].deleted = true;
  form.ListView1->clearSelection();  // the opening selected page 1
  // Rows count from 0: rows 1 and 4 are pages 2 and 5. The parts carry these page numbers, out2
  // and out5, not a running count.
  for (int row : {1, 4}) form.ListView1->topLevelItem(row)->setSelected(true);
  responder.fileToOpen = QString::fromStdString((dir / "out.pdf").string());
  form.SplitPDFBtnClick();

  ASSERT_EQ(testsupport::Run({"qpdf", "--split-pages", file.string(), (dir / "q-%d.pdf").string()}).status, 0);
  EXPECT_EQ(PdfTexts(dir / "out2.pdf"), PdfTexts(dir / "q-2.pdf"));
  EXPECT_EQ(PdfTexts(dir / "out5.pdf"), SplitTexts({"page 5"}));
  for (int k : {1, 3, 4}) EXPECT_FALSE(fs::exists(dir / ("out" + std::to_string(k) + ".pdf")));
  // The document as it was: its pages, its marks, its name; its file untouched.
  EXPECT_EQ(form.pages.Count(), 5u);
  EXPECT_TRUE(form.pages[2].deleted);
  EXPECT_FALSE(form.pages[1].deleted);
  EXPECT_EQ(form.afilename, file);
  EXPECT_EQ(testsupport::ReadText(file), source);

  // A part named as the document's own file is refused, with a message.
  const fs::path own = dir / "part1.pdf";
  testsupport::WriteBytes(own, source);
  ASSERT_TRUE(form.openthePDFnow(own));
  form.ListView1->clearSelection();
  // Page 1 with the chosen name part.pdf gives part1.pdf, which is the open document itself.
  form.ListView1->topLevelItem(0)->setSelected(true);
  const size_t messages = responder.messages.size();
  responder.fileToOpen = QString::fromStdString((dir / "part.pdf").string());
  form.SplitPDFBtnClick();
  EXPECT_EQ(testsupport::ReadText(own), source);
  EXPECT_EQ(responder.messages.size(), messages + 1);
}

TEST(PageSplit, DoublePagesGiveTheirLeftAndRightHalves) {
  testsupport::TempDir dir;
  TShortOpenings doc;
  // A landscape page with a word on each half, and a page turned by 90 degrees whose shown
  // left half is the lower half of its media box.
  testsupport::WriteBytes(dir / "doc.pdf",
                          minipdf::PlacedTextPages({{{100, 300, "left"}, {500, 300, "right"}}}, "0 0 842 595"));
  ASSERT_TRUE(doc.openthePDFnow(dir / "doc.pdf"));
  // Marked before the split, so that both halves have a mark to inherit.
  doc.pages[0].deleted = true;
  ASSERT_EQ(doc.SplitDoublePages(), R::done);
  ASSERT_EQ(doc.pages.Count(), 2u);
  // The cut is at 842 / 2 = 421, between the words starting at x 100 and x 500.
  EXPECT_EQ(doc.pages[0].mediabox.x1, 0);
  EXPECT_EQ(doc.pages[0].mediabox.x2, 421);
  EXPECT_EQ(doc.pages[1].mediabox.x1, 421);
  EXPECT_EQ(doc.pages[1].mediabox.x2, 842);
  EXPECT_TRUE(doc.pages[0].deleted && doc.pages[1].deleted);  // marks go with both halves
  for (uint32_t i = 0; i < 2; ++i) doc.pages[i].deleted = false;
  EXPECT_EQ(SavedTexts(doc, dir / "halves.pdf"), SplitTexts({"left", "right"}));

  // Turned pages: 90 shows its lower half left, 270 its upper half, 180 its right half.
  struct Case {
    int rotate;
    // The half shown on the left comes first. A 595 by 842 page turned by 90 or 270 is shown 842
    // wide, so the cut runs at y 421; turned by 180 it stays at x 297.5.
    TPageBox first, second;
  } cases[] = {
      {90, {0, 0, 595, 421}, {0, 421, 595, 842}},
      {270, {0, 421, 595, 842}, {0, 0, 595, 421}},
      {180, {297.5f, 0, 595, 842}, {0, 0, 297.5f, 842}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotate);
    TPageRec first, second;
    first.rotate = second.rotate = c.rotate;
    first.mediabox = second.mediabox = first.pagebox = second.pagebox = TPageBox{0, 0, 595, 842};
    TDocument::HalveDoublePage(first, true);
    TDocument::HalveDoublePage(second, false);
    for (auto [got, want] : {std::pair{first.mediabox, c.first}, std::pair{second.mediabox, c.second}}) {
      EXPECT_EQ(got.x1, want.x1);
      EXPECT_EQ(got.y1, want.y1);
      EXPECT_EQ(got.x2, want.x2);
      EXPECT_EQ(got.y2, want.y2);
    }
  }
}

TEST(PageSplit, DoublePagesHalveNothingWhenTheRebuildCameShort) {
  testsupport::TempDir dir;
  TShortOpenings doc;
  testsupport::WriteBytes(dir / "doc.pdf", Numbered(3, "page"));
  ASSERT_TRUE(doc.openthePDFnow(dir / "doc.pdf"));
  doc.pages[1].deleted = true;
  // The document's own opening was number 1, so number 2 is cut. The opening after that is number
  // 3 and comes whole, which lets the document recover all its pages.
  doc.failing = doc.opens + 1;  // the combined file opens one page short
  EXPECT_EQ(doc.SplitDoublePages(), R::notopened);
  // Opened again from its copy: three whole pages, not halved, marks kept.
  ASSERT_EQ(doc.pages.Count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(doc.pages[i].mediabox.x1, 0) << i;
    // A halved page would end or begin at x 297.5 instead of spanning 0 to 595.
    EXPECT_EQ(doc.pages[i].mediabox.x2, 595) << i;
  }
  EXPECT_TRUE(doc.pages[1].deleted);
  EXPECT_EQ(doc.afilename, dir / "doc.pdf");
}

TEST(PageSplit, MixAlternatesLikeQpdfCollate) {
  struct Case {
    // Page counts of the open document and the other file: the second longer, the first longer,
    // and both equal.
    int a, b;
  } cases[] = {{3, 5}, {3, 1}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + "x" + std::to_string(c.b));
    testsupport::TempDir dir;
    const fs::path mine = dir / "doc.pdf", other = dir / "other.pdf";
    testsupport::WriteBytes(mine, Numbered(c.a, "page"));
    testsupport::WriteBytes(other, Numbered(c.b, "x"));
    testsupport::TRecordingDocument doc;
    ASSERT_TRUE(doc.openthePDFnow(mine));
    ASSERT_EQ(doc.MixPagesWith(other), R::done);
    EXPECT_EQ(doc.afilename, mine);
    const fs::path collated = dir / "collated.pdf";
    // The --empty option gives qpdf a main input without pages, so the result holds only the pages
    // listed, one from each file in turn.
    ASSERT_EQ(testsupport::Run({"qpdf", "--collate", "--empty", "--pages", mine.string(), other.string(), "--",
                                collated.string()})
                  .status,
              0);
    EXPECT_EQ(SavedTexts(doc, dir / "mixed.pdf"), PdfTexts(collated));
  }
  // The other file's pages are numbered on from the document's own: 0 to 2 are its pages, 3 to 7
  // the other's. After three pairs the longer side's rest, 6 and 7, follows in order.
  EXPECT_EQ(TDocument::MixedOrder(3, 5), (std::vector<int32_t>{0, 3, 1, 4, 2, 5, 6, 7}));
  EXPECT_EQ(TDocument::MixedOrder(3, 1), (std::vector<int32_t>{0, 3, 1, 2}));
}
