// Text on the pages after the first, as a reader meets it: a blank first page, then pages in a
// Type 1C subset with /Differences, a CID Type 1C and a CID TrueType font (directly, inside a form
// with resources of its own, under other names). Paging forward and back in the shown window,
// zooming and printing must paint each page as Poppler does (rendercompare's rule).
#include <gtest/gtest.h>

#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QImage>
#include <cmath>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "platform/gdi/GdiFonts.h"
#include "render/DibImage.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

const std::string kRenderCompare = std::string(VELLUMOR_BINARY_DIR) + "/tests/rendercompare";

struct Reader {
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  std::filesystem::path file = testsupport::Fixture("fonts/later-pages.pdf");

  Reader() {
    gdi::SetScreenLogPixels(96);
    form.resize(900, 700);
    form.show();
    form.PageControl2->setCurrentIndex(1);  // the page view's tab
    QApplication::processEvents();
  }
  int Page() const { return static_cast<int>(std::lround(form.pageed->value())); }
  void Trigger(const char* action) {
    QAction* a = form.Act(QString::fromLatin1(action));
    ASSERT_TRUE(a) << action;
    a->trigger();
    QApplication::processEvents();
  }
  // Page `page` through PaintPage's picture destination at `dpi`, written as a PNG file.
  std::filesystem::path Ours(int page, int dpi) {
    gdi::TCanvas nowhere;
    bool again = true;
    for (int pass = 0; again && pass < 3; ++pass)
      form.PaintPage(nowhere, page, dpi / 96.0f * 100, false, 1, 0, 0, again, nullptr, false, true);
    const auto out = dir / ("ours-" + std::to_string(page) + "-" + std::to_string(dpi) + ".png");
    DibImage(form.theconvertdib).convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(out.string()));
    return out;
  }
  std::filesystem::path Poppler(const std::filesystem::path& pdf, int page, int dpi, const std::string& stem) {
    const auto out = dir / stem;
    testsupport::Run({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l", std::to_string(page),
                      "-png", "-singlefile", pdf.string(), out.string()});
    return out.string() + ".png";
  }
  // rendercompare's verdict and share of close pixels.
  testsupport::CommandResult Compare(const std::filesystem::path& ours, const std::filesystem::path& reference) {
    return testsupport::Run({kRenderCompare, ours.string(), reference.string()});
  }
  // Glyphs drawn as boxes or by another font leave far fewer close pixels than the glyph edges
  // of two rasterisers do when a page is enlarged or printed through a raster (about 97 %).
  static constexpr double kEdgeShare = 0.95;
  static double Share(const testsupport::CommandResult& r) { return r.out.empty() ? 0 : std::atof(r.out.c_str()); }
  void ExpectLikePoppler(int page, int dpi, const char* when) {
    const auto ref = Poppler(file, page, dpi, "pop-" + std::to_string(page) + "-" + std::to_string(dpi));
    const testsupport::CommandResult r = Compare(Ours(page, dpi), ref);
    if (dpi == 72)
      EXPECT_EQ(r.status, 0) << when << ", page " << page << " at " << dpi << " dpi: " << r.out;
    else
      EXPECT_GE(Share(r), kEdgeShare) << when << ", page " << page << " at " << dpi << " dpi: " << r.out;
  }
};

}  // namespace

TEST(LaterPageFonts, PagingZoomingAndPrintingPaintEveryPageLikePoppler) {
  if (!testsupport::HaveTool("pdftoppm") || !std::filesystem::exists(kRenderCompare))
    GTEST_SKIP() << "pdftoppm or rendercompare missing";
  Reader r;
  ASSERT_TRUE(r.form.openthePDFnow(r.file));
  r.form.PageControl2->setCurrentIndex(1);
  QApplication::processEvents();
  ASSERT_EQ(r.form.pages.Count(), 4u);
  r.ExpectLikePoppler(1, 72, "opened");
  for (int page = 2; page <= 4; ++page) {
    r.Trigger("NextPageAction");
    ASSERT_EQ(r.Page(), page);
    r.ExpectLikePoppler(page, 72, "paged forward");
  }
  r.Trigger("PreviousPageAction");
  r.Trigger("PreviousPageAction");
  ASSERT_EQ(r.Page(), 2);
  r.ExpectLikePoppler(2, 72, "paged back");
  r.form.zoomed->setValue(200);
  QApplication::processEvents();
  r.ExpectLikePoppler(3, 192, "zoomed");

  // The print of every page, as a PDF file, against Poppler's render of the source.
  r.form.printDPI = 72;
  const auto printed = r.dir / "printed.pdf";
  ASSERT_TRUE(r.form.PrintPagesToPdf(printed, 1, 4));
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", printed.string()}).status, 0);
  for (int page = 1; page <= 4; ++page) {
    const auto sheet = r.Poppler(printed, page, 72, "printed-" + std::to_string(page));
    const auto source = r.Poppler(r.file, page, 72, "source-" + std::to_string(page));
    const testsupport::CommandResult c = r.Compare(sheet, source);
    EXPECT_GE(Reader::Share(c), Reader::kEdgeShare) << "printed page " << page << ": " << c.out;
  }
}
