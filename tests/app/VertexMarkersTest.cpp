// The vertex markers of selected paths, blitted from stamps, against the drawing calls that made
// them before: the same pixels, fourth byte included, wherever a marker falls within its pixels,
// over any background, on shifted surfaces and under clips; and the page view after a rubber
// band over a page of paths shows the markers those calls draw.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "MiniPdf.h"
#include "app/MainForm.h"
#include "app/PageViewTestSupport.h"
#include "render/PixelBlend.h"
#include "render/StampQuads.h"
#include "render/VertexMarkers.h"

using namespace vellumor;

namespace {

// The marker as the path painter drew it with the drawing calls.
void CallsMarker(gdi::TCanvas& canvas, float x, float y, gdi::COLORREF fill) {
  gdi::TGraphics g(canvas);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  gdi::TGdipPen black;
  black.color = gdi::RGB(0, 0, 0);
  gdi::TGraphicsPath sq(gdi::FillMode::Winding);
  sq.AddLine(x, y, x + 6, y);
  sq.AddLine(x + 6, y, x + 6, y + 6);
  sq.AddLine(x + 6, y + 6, x, y + 6);
  sq.CloseFigure();
  g.FillPath(fill, 128, sq);
  g.DrawPath(black, sq);
}

// Every pixel different, the fourth byte too (the surface keeps marks of untouched pixels there);
// premultiplied surfaces keep each colour byte within the alpha.
QImage Background(QImage::Format format) {
  QImage image(48, 40, format);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const uint32_t a = (x * 37 + y * 11) % 256, r = (x * 7) % 256, g = (y * 13) % 256, b = (x * y) % 256;
      row[x] = format == QImage::Format_ARGB32_Premultiplied ? a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | b * a / 255
                                                             : a << 24 | r << 16 | g << 8 | b;
    }
  }
  return image;
}

struct Marker {
  float x, y;
  gdi::COLORREF fill;
};

// Draws the markers both ways on copies of the background; the two images and how many markers
// came from stamps.
struct Drawn {
  QImage calls, stamps;
  uint64_t stamped;
};

Drawn DrawBothWays(QImage::Format format, const QTransform& shift, const QRegion* clip, const std::vector<Marker>& markers) {
  Drawn out{Background(format), Background(format), 0};
  const uint64_t before = VertexMarkersStamped();
  for (QImage* image : {&out.calls, &out.stamps}) {
    gdi::TCanvas canvas(image);
    canvas.SetWorldTransform(shift);
    if (clip) canvas.SelectClipRgn(clip);
    for (const Marker& m : markers) {
      if (image == &out.calls)
        CallsMarker(canvas, m.x, m.y, m.fill);
      else
        DrawVertexMarker(canvas, m.x, m.y, m.fill);
    }
    canvas.ReleasePainter();
  }
  out.stamped = VertexMarkersStamped() - before;
  return out;
}

bool SameBytes(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<size_t>(a.width()) * 4) != 0) return false;
  return true;
}

const gdi::COLORREF kRed = gdi::RGB(255, 0, 0), kGreen = gdi::RGB(128, 255, 128);

TEST(VertexMarkers, StampsGiveThePixelsOfTheDrawingCallsAtEverySubPixelPlace) {
  // Each place is drawn twice, the second time whole pixels away (from the stamp the first made),
  // then a hair beside it: the same stamp where the rasterizers see the same corners.
  const float fractions[] = {0.0f, 0.1f, 0.25f, 1.0f / 3, 0.5f, 0.7f, 0.999f};
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
    for (float fx : fractions)
      for (float fy : fractions)
        for (gdi::COLORREF fill : {kRed, kGreen}) {
          const Drawn d = DrawBothWays(format, QTransform(), nullptr,
                                       {{8 + fx, 7 + fy, fill}, {27 + fx, 21 + fy, fill}, {27.001f + fx, 7.0004f + fy, fill}});
          EXPECT_TRUE(SameBytes(d.calls, d.stamps)) << format << " " << fx << "," << fy << " " << fill;
          EXPECT_EQ(d.stamped, 3u);
        }
  // Places anywhere, as a page's coordinates times a zoom give them, each again a few pixels on.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) % 100000) / 100000.0f;
  };
  for (int round = 0; round < 300; ++round) {
    const float x = 6 + 4 * next(), y = 6 + 4 * next();
    const float zoom = 1 + next();
    const float px = x * zoom, py = y * zoom;
    const Drawn d = DrawBothWays(QImage::Format_RGB32, QTransform(), nullptr,
                                 {{px, py, round % 2 ? kRed : kGreen}, {px + 19, py + 13, round % 2 ? kRed : kGreen}});
    EXPECT_TRUE(SameBytes(d.calls, d.stamps)) << px << "," << py;
  }
}

TEST(VertexMarkers, SurfacesClipsAndOverlapsKeepTheDrawingCallsPixels) {
  const QRegion around(QRect(2, 2, 40, 34)), cutting(QRect(12, 0, 30, 40));
  const QRegion twoparts = QRegion(QRect(0, 0, 48, 18)) + QRegion(QRect(0, 18, 30, 22));
  struct Case {
    const char* what;
    QTransform shift;
    const QRegion* clip;
    std::vector<Marker> markers;
    bool stamped;  // false: the drawing calls draw it
  } cases[] = {
      {"a partial surface, shifted by whole pixels", QTransform::fromTranslate(-30, -20), nullptr,
       {{40.4f, 30.6f, kRed}, {50.2f, 41.9f, kGreen}}, true},
      {"a clip holding the markers", QTransform(), &around, {{10.3f, 10.3f, kRed}, {24.8f, 20.1f, kGreen}}, true},
      {"a clip of two rectangles holding them", QTransform(), &twoparts, {{8.6f, 20.2f, kRed}}, true},
      {"a clip cutting through", QTransform(), &cutting, {{10.17f, 10.17f, kRed}}, false},
      {"the same place twice (a subpath's start and its close)", QTransform(), nullptr,
       {{15.41f, 12.77f, kRed}, {15.41f, 12.77f, kRed}}, true},
      {"overlapping neighbours", QTransform(), nullptr,
       {{15.6f, 12.2f, kRed}, {18.6f, 14.2f, kGreen}, {17.1f, 16.9f, kRed}}, true},
      {"half outside the surface", QTransform(), nullptr, {{-2.6f, 10.3f, kRed}, {44.2f, 36.8f, kGreen}}, true},
      {"a shift by part of a pixel", QTransform::fromTranslate(0.5, 0.25), nullptr, {{12.3f, 12.3f, kRed}}, false},
      {"a scaled surface", QTransform::fromScale(2, 2), nullptr, {{6.3f, 6.3f, kRed}}, false},
  };
  for (const Case& c : cases)
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
      const Drawn d = DrawBothWays(format, c.shift, c.clip, c.markers);
      EXPECT_TRUE(SameBytes(d.calls, d.stamps)) << c.what << " " << format;
      EXPECT_EQ(d.stamped, c.stamped ? c.markers.size() : 0u) << c.what << " " << format;
      EXPECT_FALSE(SameBytes(d.calls, Background(format))) << c.what;
    }
}

TEST(VertexMarkers, MarkersWhollyOffTheSurfaceOrOutsideTheClipDrawNothing) {
  // A long path's markers mostly fall outside the view: they leave every pixel as it was, as
  // the calls do, while a neighbour reaching in by a pixel is still drawn.
  const QRegion left(QRect(0, 0, 20, 40));
  const QRegion twoparts = QRegion(QRect(0, 0, 10, 10)) + QRegion(QRect(30, 30, 18, 10));
  struct Case {
    const char* what;
    QTransform shift;
    const QRegion* clip;
    std::vector<Marker> markers;
    bool untouched;
  } cases[] = {
      {"beyond each edge", QTransform(), nullptr,
       {{-20.3f, 10.5f, kRed}, {60.2f, 10.5f, kGreen}, {10.7f, -30.1f, kRed}, {10.7f, 55.4f, kGreen}}, true},
      {"shifted off the surface", QTransform::fromTranslate(-500, 300), nullptr, {{20.4f, 10.6f, kRed}}, true},
      {"right of the clip", QTransform(), &left, {{30.6f, 12.2f, kRed}, {26.2f, 30.3f, kGreen}}, true},
      {"between a clip's two rectangles", QTransform(), &twoparts, {{17.2f, 17.4f, kRed}}, true},
      {"reaching the surface by a pixel", QTransform(), nullptr, {{-5.4f, 10.5f, kRed}}, false},
      {"reaching the clip by a pixel", QTransform(), &left, {{18.6f, 12.2f, kGreen}}, false},
  };
  for (const Case& c : cases)
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
      const Drawn d = DrawBothWays(format, c.shift, c.clip, c.markers);
      EXPECT_TRUE(SameBytes(d.calls, d.stamps)) << c.what << " " << format;
      EXPECT_EQ(SameBytes(d.stamps, Background(format)), c.untouched) << c.what << " " << format;
      // Across the surface's edge the stamp is replayed in part; across a clip the calls draw.
      EXPECT_EQ(d.stamped, c.untouched || c.clip ? 0u : c.markers.size()) << c.what;
    }
}

TEST(VertexMarkers, RunsOfFourBlendAsPixelByPixel) {
  // Layers of stamps of assorted widths: pixels anywhere in a row (its first and last columns,
  // lone ones, gaps of one to three inside a run of four, so runs cross the row's end), each
  // transparent, translucent or opaque, replayed both ways over a background of every byte value.
  uint32_t seed = 977;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (const int side : {4, 5, 7, 9, 16, 23}) {
    for (int round = 0; round < 40; ++round) {
      std::vector<std::pair<uint32_t, uint32_t>> layer;
      const int rows = 1 + static_cast<int>(next() % 6);
      for (int at = 0; at < side * rows; ++at) {
        if (next() % 3 == 0) continue;
        const uint32_t kind = next() % 4, a = kind == 0 ? 0 : kind == 1 ? 255 : 1 + next() % 254;
        const uint32_t r = a ? next() % (a + 1) : 0, g = a ? next() % (a + 1) : 0, b = a ? next() % (a + 1) : 0;
        layer.emplace_back(static_cast<uint32_t>(at), a << 24 | r << 16 | g << 8 | b);
      }
      const int stride = side + 3;
      std::vector<uint32_t> bypixel(static_cast<size_t>(stride * rows)), byquad;
      for (uint32_t& p : bypixel) p = next() << 8 | next() % 256;
      byquad = bypixel;
      for (const auto& [at, v] : layer) {
        uint32_t& d = bypixel[at / static_cast<uint32_t>(side) * static_cast<uint32_t>(stride) + at % static_cast<uint32_t>(side)];
        d = v >= 0xff000000u ? v : v + PixelByteMul(d, 255 - (v >> 24));
      }
      const TStampQuads quads = StampQuadsOf(layer, side);
      for (const TStampQuad& q : quads) {
        EXPECT_GE(q.col, 0);
        EXPECT_LE(q.col + 4, side) << "a run reaches past its row";
      }
      ReplayStampQuads(reinterpret_cast<uchar*>(byquad.data()), stride * 4, quads);
      EXPECT_EQ(byquad, bypixel) << "side " << side << ", round " << round;
    }
  }
}

// Paths at assorted places within their pixels: squares, a square smaller than its markers, a
// curve (control points and their lines), two subpaths (the move's line), a stroked line; a run
// of text at two far corners spans the selection frame, whose bands stay clear of the markers.
std::string MarkerPage() {
  const std::string content =
      "BT /F1 12 Tf 40 740 Td (Top) Tj ET\n"
      "0.2 0.4 0.8 rg 120.3 600.7 20 12 re f\n"
      "0.9 0.3 0.1 rg 180.55 597.2 33.3 21.1 re f\n"
      "0 0.6 0 rg 260.1 603.3 1.5 1.5 re f\n"
      "0 0 0 RG 2 w 320.2 590.4 m 340.6 650.1 380.9 560.3 410.7 620.2 c S\n"
      "0.5 0.5 0.5 rg 130.4 480.6 m 170.2 480.6 l 150.8 520.9 l h 200.3 470.1 m 240.6 470.1 l 220.2 505.5 l h f\n"
      "1 w 300.5 500.5 m 390.25 470.75 l S\n"
      "BT /F1 12 Tf 520 300 Td (Bottom) Tj ET\n";
  return minipdf::HelveticaPage(content);
}

// The markers of a selected path as the path painter drew them before the stamps; `view` gives
// the pixel of a page point.
template <typename ViewPoint>
void CallsVertexPoints(gdi::TCanvas& canvas, const ttext& o, ViewPoint view) {
  gdi::TGraphics g(canvas);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  gdi::TGdipPen black;
  black.color = gdi::RGB(0, 0, 0);
  gdi::TGdipPen grey;
  grey.color = gdi::RGB(128, 128, 128);
  grey.dashpattern = {3, 1};
  auto marker = [&](const QPointF& p, gdi::COLORREF brush) {
    CallsMarker(canvas, static_cast<float>(p.x()) - 3, static_cast<float>(p.y()) - 3, brush);
  };
  auto line = [&](const gdi::TGdipPen& pen, const QPointF& a, const QPointF& b) {
    gdi::TGraphicsPath l;
    l.AddLine(static_cast<float>(a.x()), static_cast<float>(a.y()), static_cast<float>(b.x()),
              static_cast<float>(b.y()));
    g.DrawPath(pen, l);
  };
  QPointF q;
  for (uint32_t i = 0; i < o.path->Count(); ++i) {
    const TPathPoint& s = (*o.path)[i];
    const QPointF end = view(s.x2, s.y2);
    if (!s.drawn) {
      marker(end, kRed);
      if (i > 0) line(grey, q, end);
    } else if (s.iscurve) {
      const QPointF c1 = view(s.cx1, s.cy1), c2 = view(s.cx2, s.cy2);
      line(black, q, c1);
      line(black, c2, end);
      marker(c1, kGreen);
      marker(c2, kGreen);
      marker(end, kRed);
    } else {
      marker(end, kRed);
    }
    q = end;
  }
}

struct MarkerView : testsupport::PageViewWindow {
  QPoint At(double x, double y) const {
    const TPageRec& p = form.pages[0];
    const QPoint pixel(static_cast<int>(x * S()) + p.paintposx, p.pixheight - static_cast<int>(y * S()) + p.paintposy);
    return form.windowHandle()->mapFromGlobal(form.PaintBox1->mapToGlobal(pixel));
  }
  QImage Grab() { return form.PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TEST(VertexMarkers, BandReleaseShowsTheMarkersOfTheDrawingCalls) {
  MarkerView v;
  ASSERT_TRUE(v.OpenChecked(MarkerPage(), "markers.pdf"));
  v.form.Act(QStringLiteral("selectallcheck"))->trigger();
  QWindow* window = v.form.windowHandle();
  QTest::mousePress(window, Qt::LeftButton, {}, v.At(20, 780));
  for (const QPoint& at : {v.At(300, 500), v.At(600, 250)}) QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, {}, at);
  QTest::mouseRelease(window, Qt::LeftButton, {}, v.At(600, 250));
  QApplication::processEvents();
  std::vector<const ttext*> paths;
  for (uint32_t i = 0; i < v.form.texte.Count(); ++i) {
    const ttext& o = v.form.texte[i];
    if (o.objtyp == kObjPath && o.selected && o.path && o.path->Count() > 0) paths.push_back(&o);
  }
  ASSERT_EQ(paths.size(), 6u);
  // Every marker from a stamp: one per point, three per curve segment.
  uint64_t markers = 0;
  for (const ttext* o : paths)
    for (uint32_t i = 0; i < o->path->Count(); ++i) markers += (*o->path)[i].drawn && (*o->path)[i].iscurve ? 3 : 1;
  const uint64_t before = VertexMarkersStamped();
  const QImage shown = v.Grab();
  EXPECT_EQ(VertexMarkersStamped() - before, markers);

  // The same view without markers, and the markers drawn on it by the calls: nothing painted
  // after a path covers its markers on this page, so the order does not matter.
  QAction* vertices = v.form.Act(QStringLiteral("ShowVertexesCheck"));
  vertices->trigger();
  ASSERT_FALSE(vertices->isChecked());
  const QImage bare = v.Grab();
  vertices->trigger();
  EXPECT_NE(shown, bare);
  QImage want = bare;
  {
    const TPageRec& page = v.form.pages[0];
    const float f = static_cast<float>(v.S());
    const float fx = page.pagebox.x1, fy = page.pagebox.y1;
    // Surface pixels, as the path painter computes them; the surface lies at the page's place.
    auto view = [&](float x, float y) { return QPointF((x - fx) * f, page.pixheight - 1 - (y - fy) * f); };
    gdi::TCanvas canvas(&want);
    canvas.SetWorldTransform(QTransform::fromTranslate(page.paintposx, page.paintposy));
    const QRegion onpage(QRect(page.paintposx, page.paintposy, page.pixwidth, page.pixheight));
    canvas.SelectClipRgn(&onpage);
    for (const ttext* o : paths) CallsVertexPoints(canvas, *o, view);
    canvas.ReleasePainter();
  }
  int differ = 0;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) differ += (shown.pixel(x, y) & 0xffffff) != (want.pixel(x, y) & 0xffffff);
  EXPECT_EQ(differ, 0);
}

}  // namespace
