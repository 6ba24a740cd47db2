// Page painting and its outputs: the picture destination in every painting state, preview boxes,
// the page frame, re-blitting a cached page, marking bitmaps, the surface budget and printing
// to a PDF file that Poppler shows like the screen render.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QTabWidget>
#include <QFile>
#include <QImage>
#include <QWidget>
#include <cmath>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "platform/gdi/GdiFonts.h"
#include "render/BitmapPart.h"
#include "render/DibImage.h"
#include "render/PaintBox.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// A one-page document: the page dictionary's extra entries and its content.
std::string PaintOnePage(const std::string& entries, const std::string& content) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R " + entries + " /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  return d.Build();
}

struct Painter {
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  Painter() { gdi::SetScreenLogPixels(96); }

  bool Open(const std::string& bytes, const std::string& name = "doc.pdf") {
    const auto p = dir / name;
    testsupport::WriteBytes(p, bytes);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", p.string()}).status, 0);
    return form.openthePDFnow(p);
  }
  // The page as the picture destination leaves it, at 72 dpi.
  QImage Picture(int page, int viewrotation = 0) {
    form.viewrotation = viewrotation;
    gdi::TCanvas nowhere;
    bool again = true;
    for (int pass = 0; again && pass < 3; ++pass)
      form.PaintPage(nowhere, page, 75, false, 1, 0, 0, again, nullptr, false, true);
    return DibImage(form.theconvertdib).convertToFormat(QImage::Format_RGB32);
  }
};

bool Red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool White(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

}  // namespace

// A page 200 x 100 with a red band along its top edge: the band shows where the top edge ends
// in each painting state.
TEST(PaintPage, PictureDestinationTurnsThePageIntoItsState) {
  Painter t;
  ASSERT_TRUE(t.Open(PaintOnePage("/MediaBox [0 0 200 100]", "1 0 0 rg 0 90 200 10 re f")));
  struct Case {
    int viewrotation;
    int w, h;
    QPoint red, white;  // a pixel inside the band, and one at the opposite edge
  } cases[] = {
      {0, 200, 100, {100, 3}, {100, 96}},
      {1, 100, 200, {3, 100}, {96, 100}},   // a quarter to the left: the top edge on the left
      {2, 100, 200, {96, 100}, {3, 100}},   // a quarter to the right: on the right
      {3, 200, 100, {100, 96}, {100, 3}},   // upside down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewrotation);
    const QImage image = t.Picture(1, c.viewrotation);
    ASSERT_EQ(image.width(), c.w);
    ASSERT_EQ(image.height(), c.h);
    EXPECT_EQ(t.form.GlRotateBoxItemIndex, c.viewrotation);
    EXPECT_TRUE(Red(image.pixel(c.red))) << std::hex << image.pixel(c.red);
    EXPECT_TRUE(White(image.pixel(c.white)));
  }
}

// The 24-bit picture of a surface: every pixel's blue, green and red, rows bottom-up, at widths
// around the eight pixels the conversion takes at a time; a second surface of the same size,
// which may be written into the first one's block, leaves nothing of the first.
TEST(PaintPage, PictureOfTheSurfaceKeepsEveryPixel) {
  testsupport::Responder responder;
  TMainForm form;
  for (const int w : {1, 7, 8, 9, 16, 23}) {
    for (const uint32_t seed : {1u, 2u}) {
      TBitmapPart surface;
      surface.SetWidth(w);
      surface.SetHeight(3);
      ASSERT_FALSE(surface.image.isNull());
      uint32_t v = seed * 2654435761u;
      for (int y = 0; y < 3; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(surface.image.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = v = v * 1664525u + 1013904223u;
      }
      form.Bitmap2DIB(surface);
      const QImage picture = DibImage(form.theconvertdib).convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(picture.size(), surface.image.size()) << w;
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w; ++x)
          EXPECT_EQ(picture.pixel(x, y) & 0xFFFFFF, surface.image.pixel(x, y) & 0xFFFFFF)
              << "width " << w << " seed " << seed << " at " << x << ", " << y;
    }
  }
}

TEST(PaintPage, RotateAndViewRotationCombine) {
  Painter t;
  ASSERT_TRUE(t.Open(PaintOnePage("/MediaBox [0 0 200 100] /Rotate 90", "1 0 0 rg 0 90 200 10 re f")));
  // /Rotate 90 with the view turned a quarter to the left paints upright.
  QImage image = t.Picture(1, 1);
  EXPECT_EQ(t.form.GlRotateBoxItemIndex, 0);
  EXPECT_EQ(image.width(), 200);
  // /Rotate 90 alone: a quarter to the right, the top edge on the right.
  image = t.Picture(1, 0);
  EXPECT_EQ(t.form.GlRotateBoxItemIndex, 2);
  ASSERT_EQ(image.width(), 100);
  EXPECT_TRUE(Red(image.pixel(96, 100)));
}

// The page's edges lie on the picture's edges: a one-point rule centred on a pixel boundary plus
// half covers one pixel row or column fully, as other renderers draw it, not two half-covered.
// A hairline thinner than a pixel is drawn one pixel wide and solid.
TEST(PaintPage, PageEdgesFallOnPixelEdges) {
  Painter t;
  ASSERT_TRUE(t.Open(PaintOnePage("/MediaBox [0 0 200 100]", "0 0 1 rg 0 0 200 100 re f 0 G 1 w 0 50.5 m 200 50.5 l S "
                                                        "100.5 0 m 100.5 100 l S 0.3 w 0 20.5 m 90 20.5 l S")));
  const QImage image = t.Picture(1);
  ASSERT_EQ(image.size(), QSize(200, 100));
  auto black = [](QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40; };
  auto blue = [](QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) > 215; };
  struct Probe {
    QPoint at;
    bool isblack;
  } probes[] = {
      {{10, 49}, true},  {{10, 48}, false}, {{10, 50}, false},   // the horizontal rule: row 49 only
      {{100, 20}, true}, {{99, 20}, false}, {{101, 20}, false},  // the vertical rule: column 100 only
      {{10, 79}, true},  {{10, 78}, false}, {{10, 80}, false},   // the hairline: row 79, solid
      {{0, 0}, false},   {{199, 99}, false},                     // the fill reaches the corners
  };
  for (const Probe& p : probes) {
    const QRgb c = image.pixel(p.at);
    EXPECT_EQ(black(c), p.isblack) << p.at.x() << "," << p.at.y() << " " << std::hex << c;
    if (!p.isblack) {
      EXPECT_TRUE(blue(c)) << p.at.x() << "," << p.at.y() << " " << std::hex << c;
    }
  }
}

TEST(PaintPage, PageOutsideTheDocumentIsWhiteA4) {
  Painter t;
  ASSERT_TRUE(t.Open(PaintOnePage("/MediaBox [0 0 200 100]", "0 0 0 rg 0 0 200 100 re f")));
  const QImage image = t.Picture(5);
  ASSERT_EQ(image.width(), 595);
  ASSERT_EQ(image.height(), 841);
  EXPECT_TRUE(White(image.pixel(300, 400)));
}

TEST(PaintPage, CropBoxStickingOutIsCutToTheMediaBox) {
  Painter t;
  ASSERT_TRUE(t.Open(PaintOnePage("/MediaBox [0 0 200 100] /CropBox [-50 -50 150 300]", "")));
  const QImage image = t.Picture(1);
  EXPECT_EQ(image.width(), 150);
  EXPECT_EQ(image.height(), 100);
}

TEST(PaintPage, PreviewBoxIsResizedFirstAndPaintedOnTheNextCall) {
  Painter t;
  ASSERT_TRUE(t.Open(PaintOnePage("/MediaBox [0 0 200 100]", "")));
  t.form.viewrotation = 0;
  QWidget box;
  box.resize(10, 10);
  TBitmapPart target;
  target.SetWidth(300);
  target.SetHeight(200);
  target.image.fill(Qt::black);
  bool again = false;
  t.form.PaintPage(target.Canvas(), 1, 75, false, 1, 5, 5, again, &box, true, false);
  EXPECT_EQ(box.width(), 210);
  EXPECT_EQ(box.height(), 110);
  target.Canvas().ReleasePainter();
  EXPECT_EQ(target.image.pixel(50, 50) & 0xFFFFFF, 0u);  // nothing painted yet
  t.form.PaintPage(target.Canvas(), 1, 75, false, 1, 5, 5, again, &box, true, false);
  target.Canvas().ReleasePainter();
  EXPECT_TRUE(White(target.image.pixel(50, 50)));
}

TEST(PaintPage, FrameShadowAndMargin) {
  Painter t;
  TBitmapPart target;
  target.SetWidth(130);
  target.SetHeight(230);
  target.image.fill(Qt::white);
  target.Canvas().SetPen(gdi::RGB(0, 0, 0), 1);
  t.form.DrawPageFrame(target.Canvas(), 5, 5, 100, 200);
  target.Canvas().ReleasePainter();
  const QImage& im = target.image;
  auto black = [&](int x, int y) { return (im.pixel(x, y) & 0xFFFFFF) == 0; };
  // The frame runs one pixel outside the page: through (4, 4) and (105, 205).
  EXPECT_TRUE(black(4, 4));
  EXPECT_TRUE(black(105, 205));
  EXPECT_TRUE(black(50, 4));
  EXPECT_TRUE(black(4, 100));
  EXPECT_FALSE(black(5, 5));
  // Shadow columns 106 and 107, rows 206 and 207.
  EXPECT_TRUE(black(106, 100));
  EXPECT_TRUE(black(107, 100));
  EXPECT_TRUE(black(50, 206));
  EXPECT_TRUE(black(50, 207));
  EXPECT_FALSE(black(108, 100));
  // The shadow starts one pixel in from the corner.
  EXPECT_FALSE(black(106, 5));
  // The margin above and left of the frame shows the background colour, not white.
  EXPECT_FALSE(White(im.pixel(50, 1)));
  EXPECT_FALSE(White(im.pixel(1, 50)));
}

// A cached page re-blitted lies where the fresh rendering lies in every turn (it was a pixel off
// in states 1 and 3).
TEST(PaintPage, CachedReblitLandsOnTheFreshRendering) {
  Painter t;
  ASSERT_TRUE(t.Open(PaintOnePage("/MediaBox [0 0 40 30]", "1 0 0 rg 5 5 3 3 re f")));
  struct Case {
    int state;
    QPoint shift;  // re-blit minus fresh
  } cases[] = {{0, {0, 0}}, {1, {0, 0}}, {2, {0, 0}}, {3, {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    t.form.viewrotation = c.state;
    auto find = [](const QImage& im) {
      for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
          if (Red(im.pixel(x, y))) return QPoint(x, y);
      return QPoint(-1, -1);
    };
    TBitmapPart fresh;
    fresh.SetWidth(100);
    fresh.SetHeight(100);
    fresh.image.fill(Qt::white);
    bool again = false;
    t.form.PaintPage(fresh.Canvas(), 1, 75, false, 1, 20, 20, again, nullptr, false, false);
    fresh.Canvas().ReleasePainter();
    TBitmapPart again_;
    again_.SetWidth(100);
    again_.SetHeight(100);
    again_.image.fill(Qt::white);
    t.form.RePaintUnChangedPageOriginal(again_.Canvas(), *t.form.bit, 20, 20, c.state);
    again_.Canvas().ReleasePainter();
    const QPoint a = find(fresh.image), b = find(again_.image);
    ASSERT_NE(a.x(), -1);
    EXPECT_EQ(b - a, c.shift) << a.x() << "," << a.y() << " -> " << b.x() << "," << b.y();
  }
}

TEST(PaintPage, SurfaceBudgetStopsPicturesButNotTheView) {
  Painter t;
  // 14400 x 14400 units at 2000 % is far beyond any surface.
  ASSERT_TRUE(t.Open(PaintOnePage("/MediaBox [0 0 14400 14400]", "0 0 1 rg 0 0 14400 14400 re f")));
  gdi::TCanvas nowhere;
  bool again = false;
  t.form.PaintPage(nowhere, 1, 2000, false, 1, 0, 0, again, nullptr, false, true);
  EXPECT_TRUE(t.form.surfacetoolarge);
  // The view paints the window it shows.
  t.form.resize(800, 600);
  t.form.PaintBox1->resize(400, 400);
  TBitmapPart view;
  view.SetWidth(300);
  view.SetHeight(300);
  view.image.fill(Qt::white);
  t.form.PaintPage(view.Canvas(), 1, 2000, false, 1, -1000, -1000, again, nullptr, false, false);
  EXPECT_FALSE(t.form.surfacetoolarge);
  EXPECT_LE(static_cast<int64_t>(t.form.bit->PhysicalWidth()) * t.form.bit->PhysicalHeight(),
            int64_t{4000} * 4000);
  view.Canvas().ReleasePainter();
  EXPECT_EQ(view.image.pixel(100, 100) & 0xFFFFFF, 0x0000FFu);
}

TEST(PaintPage, MarkingBitmapCoversTheVisibleTurnedBackPart) {
  Painter t;
  ASSERT_TRUE(t.Open(PaintOnePage("/MediaBox [0 0 300 200]", "")));
  t.form.resize(900, 700);
  t.form.show();
  t.form.PageControl2->setCurrentIndex(1);  // the page view's tab
  QApplication::processEvents();
  TPageRec& page = *t.form.pages.GetObject(0);
  t.form.apage = &page;
  page.cachebit = std::make_unique<TBitmapPart>();
  page.cachebit->SetWidth(300);
  page.cachebit->SetHeight(200);
  page.cachebit->image.fill(Qt::white);
  page.paintrotindex = 1;  // shown 200 wide and 300 high
  const int vw = t.form.PaintBox1->width(), vh = t.form.PaintBox1->height();
  ASSERT_GE(vw, 100);
  ASSERT_GE(vh, 150);
  // Only the top-left quarter of the turned page is in view.
  page.paintposx = vw - 100;
  page.paintposy = vh - 150;
  std::unique_ptr<TBitmapPart> tbit;
  t.form.PrepareTBit(tbit);
  ASSERT_TRUE(t.form.intersectionfound);
  // Turned back: the top-left quarter of a page turned a quarter left is the right half of the
  // unturned page's top half.
  EXPECT_EQ(t.form.theusedintersection.left, 150);
  EXPECT_EQ(t.form.theusedintersection.right, 299);
  EXPECT_EQ(t.form.theusedintersection.top, 0);
  EXPECT_EQ(t.form.theusedintersection.bottom, 99);
  EXPECT_EQ(tbit->PhysicalWidth(), 150);
  EXPECT_EQ(tbit->PhysicalHeight(), 100);
  t.form.ReleaseTBit(tbit);
  EXPECT_FALSE(tbit);

  // Scrolled out of view: nothing to copy, the marking bitmap stays empty.
  page.paintposx = vw + 50;
  t.form.PrepareTBit(tbit);
  EXPECT_FALSE(t.form.intersectionfound);
  EXPECT_EQ(tbit->PhysicalWidth(), 0);
  t.form.ReleaseTBit(tbit);
}

// Printing through QPrinter into a PDF file: a valid file whose page Poppler shows like the
// screen render.
TEST(PaintPage, PrintedPdfShowsLikeTheScreen) {
  Painter t;
  const std::string content =
      "0 0 1 rg 20 20 100 60 re f 1 0 0 RG 4 w 10 150 m 190 110 l S 0 1 0 rg 150 20 m 190 20 l 170 80 l f";
  ASSERT_TRUE(t.Open(PaintOnePage("/MediaBox [0 0 200 200] /Rotate 90", content)));
  const auto printed = t.dir / "printed.pdf";
  ASSERT_TRUE(t.form.PrintPagesToPdf(printed, 1, 1));
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", printed.string()}).status, 0);
  ASSERT_EQ(testsupport::Run({"pdftoppm", "-r", "72", "-png", "-singlefile", printed.string(),
                              (t.dir / "printed").string()})
                .status,
            0);
  const QImage paper = QImage(QString::fromStdString((t.dir / "printed.png").string())).convertToFormat(QImage::Format_RGB32);
  const QImage screen = t.Picture(1);  // state 2 from /Rotate 90
  ASSERT_FALSE(paper.isNull());
  ASSERT_LE(std::abs(paper.width() - screen.width()), 1);
  ASSERT_LE(std::abs(paper.height() - screen.height()), 1);
  // The paper went through a 150-dpi picture that Poppler scales down, which may move edges by
  // up to a pixel and blend an edge pixel of the screen with its neighbour: a printed pixel
  // matches when each channel lies within the range the screen pixels next to its place span.
  int close = 0, total = 0;
  for (int y = 1; y + 1 < std::min(paper.height(), screen.height()); ++y)
    for (int x = 1; x + 1 < std::min(paper.width(), screen.width()); ++x) {
      const QRgb a = paper.pixel(x, y);
      ++total;
      int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const QRgb b = screen.pixel(x + dx, y + dy);
          const int v[3] = {qRed(b), qGreen(b), qBlue(b)};
          for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
        }
      const int c[3] = {qRed(a), qGreen(a), qBlue(a)};
      bool within = true;
      for (int k = 0; k < 3; ++k) within = within && c[k] >= lo[k] - 48 && c[k] <= hi[k] + 48;
      if (within) ++close;
    }
  EXPECT_GE(static_cast<double>(close) / total, 0.99);
}

// The strip view renders each visible page: its content shows in the window, framed, and a
// second repaint re-blits the cached rendering in the same place.
TEST(PaintPage, StripViewShowsPageContent) {
  Painter t;
  ASSERT_TRUE(t.Open(PaintOnePage("/MediaBox [0 0 300 200]", "1 0 0 rg 0 0 150 200 re f")));
  t.form.resize(900, 700);
  t.form.show();
  t.form.PageControl2->setCurrentIndex(1);  // the page view's tab
  QApplication::processEvents();
  const QImage first = t.form.PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const TPageRec& page = t.form.pages[0];
  const int x = page.paintposx, y = page.paintposy;
  // 300 x 200 units at 96 dpi: 400 x 267 pixels; the left half is red.
  EXPECT_TRUE(Red(first.pixel(x + 100, y + 100)));
  EXPECT_TRUE(White(first.pixel(x + 300, y + 100)));
  EXPECT_EQ(first.pixel(x - 1, y + 100) & 0xFFFFFF, 0u);  // the frame
  ASSERT_TRUE(page.cachebit);
  EXPECT_EQ(page.cachebit->LogicalWidth(), 400);
  t.form.PaintBox1->repaint();
  const QImage second = t.form.PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(first, second);
}
