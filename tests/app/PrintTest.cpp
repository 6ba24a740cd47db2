// Printing: where each page lands on the paper (a table of cases, including the ones that used
// to divide by zero), the page setup preview, and real print jobs into PDF files checked with
// pdfinfo and pdftoppm.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTimer>

#include "AppTestSupport.h"
#include "MiniPdf.h"
#include "app/MainForm.h"
#include "app/PageSetupForm.h"
#include "app/PrintGeometry.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

TEST(PrintGeometryTest, PlacementByModeMarginsAndLimits) {
  struct Case {
    const char* what;
    TPrintSettings s;
    int printerdpi, viewdpi, paperw, paperh;
    double boxw, boxh;
    int rotate;
    bool blank;
    int zoom;
    float ratio;
    int clipleft;
  };
  TPrintSettings plain;
  TPrintSettings fit = plain;
  fit.scalemode = 1;
  TPrintSettings large = plain;
  large.scalemode = 2;
  TPrintSettings margins = fit;
  margins.marginx = margins.marginy = 10;
  TPrintSettings wide = plain;
  wide.marginx = 200;
  TPrintSettings nodpi = plain;
  nodpi.dpi = 0;
  TPrintSettings physical = plain;
  physical.physicalres = true;
  // A4 paper at 300 dpi: 2480 x 3508 pixels.
  const Case cases[] = {
      {"100 % at 150 dpi on a 300 dpi printer", plain, 300, 96, 2480, 3508, 595, 842, 0, false, 156, 2.0f, 0},
      {"physical resolution", physical, 300, 96, 2480, 3508, 595, 842, 0, false, 312, 1.0f, 0},
      {"a reference of 0 falls back to the printer's", nodpi, 300, 96, 2480, 3508, 595, 842, 0, false, 312, 1.0f, 0},
      {"A3 on A4, large pages fitted", large, 300, 96, 2480, 3508, 842, 1191, 0, false, 110, 2.0f, 0},
      {"A5 on A4 keeps its size", large, 300, 96, 2480, 3508, 420, 595, 0, false, 156, 2.0f, 0},
      {"fit enlarges a small page", fit, 300, 96, 2480, 3508, 420, 595, 0, false, 221, 2.0f, 0},
      {"/Rotate 90 is fitted turned", fit, 300, 96, 2480, 3508, 842, 595, 90, false, 156, 2.0f, 0},
      {"10 mm margins at 600 dpi", margins, 600, 96, 4961, 7016, 595, 842, 0, false, 141, 4.0f, 236},
      {"printer resolution 0", plain, 0, 96, 2480, 3508, 595, 842, 0, true, 0, 1.0f, 0},
      {"view resolution 0", plain, 300, 0, 2480, 3508, 595, 842, 0, true, 0, 1.0f, 0},
      {"an empty page box", fit, 300, 96, 2480, 3508, 0, 842, 0, true, 0, 1.0f, 0},
      {"margins wider than the paper", wide, 300, 96, 2480, 3508, 595, 842, 0, true, 0, 1.0f, 2362},
      {"a printer page of size 0", fit, 300, 96, 0, 0, 595, 842, 0, true, 0, 1.0f, 0},
  };
  for (const Case& c : cases) {
    const TPrintPlacement p =
        PlacePrintedPage(c.s, c.printerdpi, c.viewdpi, c.paperw, c.paperh, c.boxw, c.boxh, c.rotate);
    EXPECT_EQ(p.blank, c.blank) << c.what;
    if (c.blank) continue;
    EXPECT_EQ(p.zoom, c.zoom) << c.what;
    EXPECT_FLOAT_EQ(p.ratio, c.ratio) << c.what;
    EXPECT_EQ(p.clipleft, c.clipleft) << c.what;
    EXPECT_EQ(p.paintx, c.clipleft) << c.what;
  }
  // A page that would render 5000 units or wider is rendered smaller and stretched more: the
  // printed size stays.
  TPrintSettings big = plain;
  big.zoom = 400;
  const TPrintPlacement p = PlacePrintedPage(big, 300, 96, 20000, 20000, 2000, 2000, 0);
  EXPECT_EQ(p.zoom, 250);
  EXPECT_NEAR(p.zoom * p.ratio, 625 * 2.0, 1);
}

TEST(PrintGeometryTest, PreviewGeometry) {
  struct Case {
    const char* what;
    int W, H, pW, pH, P;
    double pw, ph, zoom;
    int mode;
    double mx, my, movex, movey;
    TPreviewGeometry want;
  };
  auto g = [](int f, int gg, int e, int c, int m, int o, int px, int py, int v, int u) {
    TPreviewGeometry r;
    r.empty = false;
    r.paperleft = f;
    r.papertop = gg;
    r.paperw = e;
    r.paperh = c;
    r.marginx = m;
    r.marginy = o;
    r.picx = px;
    r.picy = py;
    r.picw = v;
    r.pich = u;
    return r;
  };
  const Case cases[] = {
      // A4 paper at 300 dpi in a 240 x 300 box: the height limits the paper.
      {"percent mode, A4 page", 240, 300, 2480, 3508, 300, 8.2639, 11.6944, 100, 0, 0, 0, 0, 0,
       g(14, 4, 212, 292, 0, 0, 14, 4, 212, 292)},
      {"half scale", 240, 300, 2480, 3508, 300, 8.2639, 11.6944, 50, 0, 0, 0, 0, 0, g(14, 4, 212, 292, 0, 0, 14, 4, 106, 146)},
      {"fit with margins", 240, 300, 2480, 3508, 300, 4.1319, 5.8472, 100, 1, 10, 10, 0, 0,
       g(14, 4, 212, 292, 10, 10, 24, 14, 192, 264)},
      {"moved", 240, 300, 2480, 3508, 300, 4.1319, 5.8472, 100, 0, 0, 0, 25.4, 0, g(14, 4, 212, 292, 0, 0, 40, 4, 106, 146)},
  };
  for (const Case& c : cases) {
    const TPreviewGeometry r = PreviewGeometry(c.W, c.H, c.pW, c.pH, c.P, c.pw, c.ph, c.zoom, c.mode, c.mx, c.my,
                                               c.movex, c.movey);
    EXPECT_FALSE(r.empty) << c.what;
    EXPECT_EQ(r.paperleft, c.want.paperleft) << c.what;
    EXPECT_EQ(r.papertop, c.want.papertop) << c.what;
    EXPECT_EQ(r.paperw, c.want.paperw) << c.what;
    EXPECT_EQ(r.paperh, c.want.paperh) << c.what;
    EXPECT_EQ(r.marginx, c.want.marginx) << c.what;
    EXPECT_EQ(r.picx, c.want.picx) << c.what;
    EXPECT_EQ(r.picy, c.want.picy) << c.what;
    EXPECT_NEAR(r.picw, c.want.picw, 1) << c.what;
    EXPECT_NEAR(r.pich, c.want.pich, 1) << c.what;
  }
  // Nothing to divide by: no paper, no resolution, an empty picture, a box too small.
  EXPECT_TRUE(PreviewGeometry(240, 300, 0, 3508, 300, 8, 11, 100, 0, 0, 0, 0, 0).empty);
  EXPECT_TRUE(PreviewGeometry(240, 300, 2480, 3508, 0, 8, 11, 100, 0, 0, 0, 0, 0).empty);
  EXPECT_TRUE(PreviewGeometry(4, 4, 2480, 3508, 300, 8, 11, 100, 0, 0, 0, 0, 0).empty);
  const TPreviewGeometry none = PreviewGeometry(240, 300, 2480, 3508, 300, 0, 0, 100, 1, 0, 0, 0, 0);
  EXPECT_FALSE(none.empty);
  EXPECT_EQ(none.picw, 0);
}

namespace {

std::string PagesPdf(const std::vector<std::pair<std::string, std::string>>& pages) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    d.Add("<< /Type /Page /Parent 2 0 R " + pages[i].first + " /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    d.Add(minipdf::Stream("", pages[i].second));
  }
  return d.Build();
}

struct Printing {
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  Printing() { gdi::SetScreenLogPixels(96); }
  bool Open(const std::string& bytes) {
    const auto p = dir / "doc.pdf";
    testsupport::WriteBytes(p, bytes);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", p.string()}).status, 0);
    return form.openthePDFnow(p);
  }
  // The main window's printer as a PDF file on paper of w x h points.
  std::filesystem::path PrintToFile(int dpi, double w, double h, const std::string& name = "out.pdf") {
    QPrinter& printer = form.ThePrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const auto out = dir / name;
    printer.setOutputFileName(QString::fromStdString(out.string()));
    printer.setResolution(dpi);
    printer.setPageLayout(
        QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                    QMarginsF()));
    form.autoprintmode = true;
    form.FilePrint1Click();
    return out;
  }
  // A page of a PDF file rendered by Poppler, in grey.
  QImage Sheet(const std::filesystem::path& pdf, int page, int dpi) {
    const auto stem = dir / ("ink" + std::to_string(page));
    EXPECT_EQ(testsupport::Run({"pdftoppm", "-r", std::to_string(dpi), "-f", std::to_string(page), "-l",
                                std::to_string(page), "-gray", "-png", "-singlefile", pdf.string(), stem.string()})
                  .status,
              0);
    return QImage(QString::fromStdString(stem.string() + ".png")).convertToFormat(QImage::Format_Grayscale8);
  }
  // The ink of a page rendered by Poppler: bounding box of pixels darker than mid-grey.
  QRect Ink(const std::filesystem::path& pdf, int page, int dpi) {
    const QImage img = Sheet(pdf, page, dpi);
    paper = img.size();
    QRect ink;
    for (int y = 0; y < img.height(); ++y) {
      const uchar* row = img.constScanLine(y);
      for (int x = 0; x < img.width(); ++x)
        if (row[x] < 128) ink |= QRect(x, y, 1, 1);
    }
    return ink;
  }
  QSize paper;
};

}  // namespace

// Mode 2 on A4 paper at 300 dpi: an A3 page shrinks to fit, an A5 page keeps its size, a
// landscape page turned by /Rotate 90 fits turned.
TEST(PrintTest, ScaleModesOnA4Paper) {
  Printing t;
  ASSERT_TRUE(t.Open(PagesPdf({{"/MediaBox [0 0 842 1191]", "0 g 0 0 842 1191 re f"},
                               {"/MediaBox [0 0 420 595]", "0 g 0 0 420 595 re f"},
                               {"/MediaBox [0 0 842 595] /Rotate 90", "0 g 0 0 842 595 re f"}})));
  t.form.printscaletopage = 2;
  const auto out = t.PrintToFile(300, 595, 842);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  ASSERT_EQ(testsupport::PdfinfoPages(out), 3);
  EXPECT_NE(testsupport::Run({"pdfinfo", out.string()}).out.find("595 x 842 pts"), std::string::npos);
  const QRect a3 = t.Ink(out, 1, 100);
  EXPECT_NEAR(a3.width(), 827, 6);  // the whole paper across
  EXPECT_NEAR(a3.height(), 1169, 6);
  const QRect a5 = t.Ink(out, 2, 100);
  EXPECT_NEAR(a5.width(), 583, 6);  // 420 points at 100 dpi
  EXPECT_NEAR(a5.height(), 826, 6);
  EXPECT_LE(a5.left(), 1);
  EXPECT_LE(a5.top(), 1);
  const QRect turned = t.Ink(out, 3, 100);
  EXPECT_NEAR(turned.width(), 826, 6);
  EXPECT_NEAR(turned.height(), 1169, 6);
}

// 10 mm margins on both sides at 600 dpi keep 236 printer pixels of paper clear on every side.
TEST(PrintTest, MarginsLeaveTheirBorder) {
  Printing t;
  ASSERT_TRUE(t.Open(PagesPdf({{"/MediaBox [0 0 144 144]", "0 g 0 0 144 144 re f"}})));
  t.form.printscaletopage = 1;
  t.form.printmarginx = t.form.printmarginy = 10;
  const auto out = t.PrintToFile(600, 144, 144);
  const QRect ink = t.Ink(out, 1, 600);
  ASSERT_EQ(t.paper, QSize(1200, 1200));
  EXPECT_NEAR(ink.left(), 236, 2);
  EXPECT_NEAR(ink.top(), 236, 2);
  EXPECT_NEAR(1200 - 1 - ink.right(), 236, 2);
  EXPECT_NEAR(1200 - 1 - ink.bottom(), 236, 2);

  // Margins wider than the paper: the page prints blank, nothing divides by zero.
  t.form.printmarginx = 100;
  const auto blank = t.PrintToFile(600, 144, 144, "blank.pdf");
  EXPECT_EQ(testsupport::PdfinfoPages(blank), 1);
  EXPECT_TRUE(t.Ink(blank, 1, 72).isEmpty());
}

TEST(PrintTest, EscapeAfterTheFirstPageEndsTheJob) {
  Printing t;
  ASSERT_TRUE(t.Open(PagesPdf({{"/MediaBox [0 0 100 100]", ""}, {"/MediaBox [0 0 100 100]", ""},
                               {"/MediaBox [0 0 100 100]", ""}})));
  QTimer::singleShot(0, [&] { t.form.escapepressed = true; });
  const auto out = t.PrintToFile(150, 100, 100);
  EXPECT_EQ(testsupport::PdfinfoPages(out), 1);
  // The page number returns to the one shown before.
  EXPECT_EQ(t.form.pageed->value(), 1);
}

// A print job holds one page's objects at a time: a page it interpreted is dropped after it is
// printed (sampled between pages), a page interpreted before keeps its objects, and every page
// still prints its content.
TEST(PrintTest, JobHoldsOnePageOfObjectsAtATime) {
  Printing t;
  std::vector<std::pair<std::string, std::string>> pages;
  for (int i = 0; i < 4; ++i) pages.push_back({"/MediaBox [0 0 100 100]", "0 g 20 20 60 60 re f"});
  ASSERT_TRUE(t.Open(PagesPdf(pages)));
  auto objectsPerPage = [&] {
    std::vector<int> out(t.form.pages.Count(), 0);
    for (uint32_t k = 0; k < t.form.texte.Count(); ++k) {
      const int p = t.form.texte[k].page;
      if (p >= 1 && p <= static_cast<int>(out.size())) ++out[static_cast<size_t>(p - 1)];
    }
    return out;
  };
  t.form.InterpretPageAgain(2);  // page 3, as if the view had shown it
  t.form.pages[2].interpreted = true;
  const std::vector<int> before = objectsPerPage();
  ASSERT_GT(before[2], 0);
  int most = 0;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    int held = 0;
    for (int n : objectsPerPage()) held += n > 0;
    most = std::max(most, held);
  });
  sampler.start(0);
  const auto out = t.PrintToFile(72, 100, 100);
  sampler.stop();
  EXPECT_LE(most, 2);
  EXPECT_EQ(objectsPerPage(), before);
  ASSERT_EQ(testsupport::PdfinfoPages(out), 4);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  for (int page = 1; page <= 4; ++page) {
    const QRect ink = t.Ink(out, page, 72);
    EXPECT_NEAR(ink.width(), 60, 2) << "page " << page;
    EXPECT_NEAR(ink.left(), 20, 2) << "page " << page;
  }
}

// Viewing a page and opening the page setup dialog (which drops every page's objects and decoded
// pictures) leave nothing behind that changes a later print: the picture is decoded again.
TEST(PrintTest, PrintAfterViewingAndPageSetupIsThePrintAlone) {
  Printing t;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
        "/Resources << /XObject << /Im0 5 0 R >> >> >>");
  d.Add(minipdf::Stream("", "q 60 0 0 60 20 20 cm /Im0 Do Q"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                        std::string(4, '\0')));
  ASSERT_TRUE(t.Open(d.Build()));
  t.form.printDPI = 72;
  const auto alone = t.dir / "alone.pdf";
  ASSERT_TRUE(t.form.PrintPagesToPdf(alone, 1, 1));
  const QImage first = t.Sheet(alone, 1, 72);
  const QRect ink = t.Ink(alone, 1, 72);
  EXPECT_NEAR(ink.width(), 60, 2);
  EXPECT_NEAR(ink.height(), 60, 2);

  gdi::TCanvas nowhere;
  bool again = true;
  for (int pass = 0; again && pass < 3; ++pass)
    t.form.PaintPage(nowhere, 1, 75, false, 1, 0, 0, again, nullptr, false, true);
  t.form.FilePagesetup2Click();  // cancelled
  const auto after = t.dir / "after.pdf";
  ASSERT_TRUE(t.form.PrintPagesToPdf(after, 1, 1));
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", after.string()}).status, 0);
  EXPECT_EQ(t.Sheet(after, 1, 72), first);
}

// The page setup dialog offers the settings and returns them on OK only; "Default settings"
// chooses fitting while a fresh start uses percent.
TEST(PrintTest, PageSetupOffersAndReturnsTheSettings) {
  Printing t;
  ASSERT_TRUE(t.Open(PagesPdf({{"/MediaBox [0 0 144 72] /Rotate 90", "0 g 0 0 72 72 re f"}})));
  EXPECT_EQ(t.form.printscaletopage, 0);
  t.form.printDPI = 200;
  t.form.printmarginx = 5;
  int shown = 0;
  double pw = 0, ph = 0;
  bool picture = false;
  int answer = 2;
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* setup = dynamic_cast<TPageSetupForm*>(r.dialog);
    if (!setup) return QDialog::Rejected;
    ++shown;
    pw = setup->pw;
    ph = setup->ph;
    picture = !setup->di.isNull();
    EXPECT_DOUBLE_EQ(setup->DPIEd->Value(), 200);
    EXPECT_DOUBLE_EQ(setup->MarginXEd->Value(), 5);
    setup->DefaultBtnClick();
    EXPECT_EQ(setup->ScaleMode->currentIndex(), 1);
    setup->MoveYEd->SetValue(-3.5);
    return answer;
  });
  t.form.FilePagesetup2Click();
  EXPECT_EQ(shown, 1);
  EXPECT_DOUBLE_EQ(pw, 1.0);  // turned: 72 x 144 units
  EXPECT_DOUBLE_EQ(ph, 2.0);
  EXPECT_TRUE(picture);
  EXPECT_EQ(t.form.printDPI, 200);  // cancelled
  answer = 1;
  t.form.FilePagesetup2Click();
  EXPECT_EQ(t.form.printDPI, 150);
  EXPECT_EQ(t.form.printscaletopage, 1);
  EXPECT_EQ(t.form.printmarginx, 0);
  EXPECT_FLOAT_EQ(t.form.printmovey, -3.5f);
  SetModalResponder({});
}
