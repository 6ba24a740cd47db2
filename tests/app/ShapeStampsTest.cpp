// Shapes drawn from stamps against the same drawing calls on the canvas: the same bytes, fourth
// byte included, for squares and circles of assorted borders, interiors and opacities, at whole-
// pixel places on shifted surfaces; where the canvas does not show the shape whole (an edge, a
// clip cutting it, a shift by part of a pixel) nothing is drawn and the caller's calls draw.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/gdi/Canvas.h"
#include "render/ShapeStamps.h"

using namespace vellumor;

namespace {

struct TestShape {
  bool circle;
  double pen;
  QColor border;
  bool interior;
  QColor fill;
};

// The drawing of an annotation's square or circle at (x, y) of w x h pixels, in two layers.
void DrawTestShape(QPainter& p, int layer, const TestShape& s, int x, int y, int w, int h) {
  const QRectF box = QRectF(x, y, w, h).adjusted(s.pen / 2, s.pen / 2, -s.pen / 2, -s.pen / 2);
  auto shape = [&](const QRectF& b) { s.circle ? p.drawEllipse(b) : p.drawRect(b); };
  if (layer == 0 && s.interior) {
    p.setPen(Qt::NoPen);
    p.setBrush(s.fill);
    shape(box.adjusted(s.pen / 2, s.pen / 2, -s.pen / 2, -s.pen / 2));
  } else if (layer == 1 && s.pen > 0) {
    p.setPen(QPen(s.border, s.pen));
    p.setBrush(Qt::NoBrush);
    shape(box);
  }
}

QImage ShapeBackground(QImage::Format format) {
  QImage image(120, 90, format);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const uint32_t a = (x * 13 + y * 31) % 256, r = (x * 3 + y * 5) % 256, g = (y * 7) % 256, b = (x * y + 1) % 256;
      row[x] = format == QImage::Format_ARGB32_Premultiplied ? a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | b * a / 255
                                                             : a << 24 | r << 16 | g << 8 | b;
    }
  }
  return image;
}

bool SameShapeBytes(const QImage& a, const QImage& b) {
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<size_t>(a.width()) * 4) != 0) return false;
  return true;
}

TShapeStampKey KeyOf(const TestShape& s, int w, int h) {
  uint64_t pen = 0;
  std::memcpy(&pen, &s.pen, sizeof pen);
  return {s.circle, static_cast<uint64_t>(w), static_cast<uint64_t>(h), pen, s.interior ? s.fill.rgba() : 0u,
          s.border.rgba(), 0, 0xabcdef};
}

TEST(ShapeStamps, StampedShapesAreThePixelsOfTheirDrawingCalls) {
  const TestShape shapes[] = {
      {false, 4.0 / 3, QColor(255, 0, 0), false, {}},
      {false, 0, QColor(0, 0, 0), true, QColor(0, 0, 255)},
      {false, 2.5, QColor(10, 200, 30, 128), true, QColor(255, 255, 0, 128)},
      {true, 4.0 / 3, QColor(0, 0, 0), false, {}},
      {true, 3, QColor(40, 50, 60, 77), true, QColor(200, 100, 0)},
  };
  // Each shape twice at other whole-pixel places (the second from the stamp the first made), on
  // whole surfaces and on a window shifted into a larger one.
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
    for (const QTransform& shift : {QTransform(), QTransform::fromTranslate(-40, -25)})
      for (const TestShape& s : shapes) {
        QImage calls = ShapeBackground(format), stamps = calls;
        const uint64_t before = ShapesStamped();
        const int w = 27, h = 9;
        for (const QPoint& at : {QPoint(50, 35), QPoint(53, 61), QPoint(70, 20)}) {
          const QPoint world = at - QPoint(static_cast<int>(shift.dx()), static_cast<int>(shift.dy()));
          {
            QPainter p(&calls);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setTransform(shift);
            for (int layer = 0; layer < 2; ++layer) DrawTestShape(p, layer, s, world.x(), world.y(), w, h);
          }
          gdi::TCanvas canvas(&stamps);
          canvas.SetWorldTransform(shift);
          const QRect reach(world - QPoint(6, 6), QSize(w + 12, h + 12));
          auto draw = [&](QPainter& p, int layer) { DrawTestShape(p, layer, s, world.x(), world.y(), w, h); };
          // Seen for the first time, the shape is left to the caller's calls.
          if (!PaintShapeStamped(canvas, reach, KeyOf(s, w, h), 2, draw)) {
            QPainter p(&stamps);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setTransform(shift);
            for (int layer = 0; layer < 2; ++layer) draw(p, layer);
          }
        }
        EXPECT_TRUE(SameShapeBytes(calls, stamps)) << "format " << format << ", shift " << shift.dx() << ", pen " << s.pen;
        // The first sighting of each shape on each format draws by the calls.
        EXPECT_GE(ShapesStamped() - before, 2u);
      }
}

TEST(ShapeStamps, ShapesTheCanvasDoesNotShowWholeAreLeftToTheCalls) {
  const TestShape s{false, 4.0 / 3, QColor(255, 0, 0), true, QColor(0, 0, 255, 100)};
  const QRegion cutting(QRect(0, 0, 60, 90)), holding = QRegion(QRect(0, 0, 120, 40)) + QRegion(QRect(30, 40, 90, 50));
  struct Case {
    const char* what;
    QPoint at;
    QTransform shift;
    const QRegion* clip;
    bool stamped;
  } cases[] = {
      {"over the surface's right edge", {105, 30}, QTransform(), nullptr, false},
      {"over the top edge", {30, -3}, QTransform(), nullptr, false},
      {"a clip cutting through", {50, 30}, QTransform(), &cutting, false},
      {"a clip of two rectangles holding it", {50, 30}, QTransform(), &holding, true},
      {"a shift by part of a pixel", {50, 30}, QTransform::fromTranslate(0.5, 0), nullptr, false},
      {"a scaled surface", {20, 20}, QTransform::fromScale(2, 2), nullptr, false},
  };
  for (const Case& c : cases) {
    QImage image = ShapeBackground(QImage::Format_RGB32);
    const QImage before = image.copy();
    gdi::TCanvas canvas(&image);
    canvas.SetWorldTransform(c.shift);
    if (c.clip) canvas.SelectClipRgn(c.clip);
    const QRect reach(c.at - QPoint(6, 6), QSize(27 + 12, 9 + 12));
    auto draw = [&](QPainter& p, int layer) { DrawTestShape(p, layer, s, c.at.x(), c.at.y(), 27, 9); };
    // The shape seen before (on a plain surface), so only the canvas decides.
    {
      QImage plain = ShapeBackground(QImage::Format_RGB32);
      gdi::TCanvas seen(&plain);
      PaintShapeStamped(seen, reach, KeyOf(s, 27, 9), 2, draw);
    }
    const bool stamped = PaintShapeStamped(canvas, reach, KeyOf(s, 27, 9), 2, draw);
    canvas.ReleasePainter();
    EXPECT_EQ(stamped, c.stamped) << c.what;
    EXPECT_EQ(SameShapeBytes(image, before), !c.stamped) << c.what;
  }
}

TEST(ShapeStamps, SmallFillsAreThePixelsOfTheFillCallAtEveryPlace) {
  // Squares and triangles as a page's paths give them (float coordinates half a pixel left and
  // up of the page's), at random places and zooms, twice each a whole number of pixels apart (the
  // second from the first's stamp where the floats keep their fractions) and once a hair beside:
  // drawn by the fill call on one image and through the stamps on another.
  uint32_t seed = 4242;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) % 100000) / 100000.0;
  };
  uint64_t stamped = 0;
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
    for (const QTransform& shift : {QTransform(), QTransform::fromTranslate(-30, -20)}) {
      QImage calls = ShapeBackground(format), stamps = calls;
      gdi::TCanvas callcanvas(&calls), stampcanvas(&stamps);
      callcanvas.SetWorldTransform(shift);
      stampcanvas.SetWorldTransform(shift);
      gdi::TGraphics callg(callcanvas), stampg(stampcanvas);
      callg.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
      stampg.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
      for (int round = 0; round < 120; ++round) {
        const double zoom = 0.5 + 1.5 * next(), x = 5 + 20 * next(), y = 5 + 15 * next();
        const double w = 2 + 8 * next(), h = 2 + 6 * next();
        const bool triangle = round % 3 == 0;
        const gdi::COLORREF colour = round % 2 ? gdi::RGB(20, 90, 200) : gdi::RGB(230, 230, 40);
        for (const auto& [mx, my] : std::initializer_list<std::pair<double, double>>{{0, 0}, {37, 29}, {37.0001, 0}}) {
          // Every other round on 1/1024 steps, which floats keep exactly at any place here.
          auto step = [&](double v) { return round % 2 ? v : std::round(v * 1024) / 1024; };
          auto X = [&](double v) { return static_cast<float>(step(v * zoom) + mx - 0.5 - shift.dx()); };
          auto Y = [&](double v) { return static_cast<float>(step(v * zoom) + my - 0.5 - shift.dy()); };
          gdi::TGraphicsPath path(round % 4 == 1 ? gdi::FillMode::Winding : gdi::FillMode::Alternate);
          if (triangle) {
            path.AddLine(X(x), Y(y), X(x + w), Y(y));
            path.AddLine(X(x + w), Y(y), X(x + w / 2), Y(y + h));
          } else {
            path.AddLine(X(x), Y(y), X(x + w), Y(y));
            path.AddLine(X(x + w), Y(y), X(x + w), Y(y + h));
            path.AddLine(X(x + w), Y(y + h), X(x), Y(y + h));
          }
          path.CloseFigure();
          callg.FillPath(colour, 255, path);
          if (FillSmallPathStamped(stampg, stampcanvas, colour, path))
            ++stamped;
          else
            stampg.FillPath(colour, 255, path);
        }
      }
      callcanvas.ReleasePainter();
      stampcanvas.ReleasePainter();
      EXPECT_TRUE(SameShapeBytes(calls, stamps)) << "format " << format << ", shift " << shift.dx();
    }
  // Shapes seen again come from stamps (the first sightings and those over the surface's edge
  // from the call).
  EXPECT_GT(stamped, 150u);
}

TEST(ShapeStamps, FillsStampsCannotStandForAreLeftToTheCall) {
  QImage image = ShapeBackground(QImage::Format_RGB32);
  const QImage before = image.copy();
  gdi::TCanvas canvas(&image);
  gdi::TGraphics g(canvas);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  gdi::TGraphicsPath square;
  square.AddLine(20.3f, 20.6f, 30.1f, 20.6f);
  square.AddLine(30.1f, 20.6f, 30.1f, 27.2f);
  square.AddLine(30.1f, 27.2f, 20.3f, 27.2f);
  square.CloseFigure();
  gdi::TGraphicsPath curve;
  curve.AddBezier(20.3f, 20.6f, 25, 30, 28, 10, 30.1f, 27.2f);
  curve.CloseFigure();
  gdi::TGraphicsPath twosquares = square;
  twosquares.AddLine(40.3f, 20.6f, 50.1f, 20.6f);
  twosquares.AddLine(50.1f, 20.6f, 50.1f, 27.2f);
  twosquares.CloseFigure();
  EXPECT_FALSE(FillSmallPathStamped(g, canvas, gdi::RGB(1, 2, 3), curve)) << "a curve";
  EXPECT_FALSE(FillSmallPathStamped(g, canvas, gdi::RGB(1, 2, 3), twosquares)) << "more than six elements";
  g.SetSmoothingMode(gdi::SmoothingMode::HighSpeed);
  EXPECT_FALSE(FillSmallPathStamped(g, canvas, gdi::RGB(1, 2, 3), square)) << "no antialiasing";
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  g.SetTransform(QTransform::fromScale(2, 2));
  EXPECT_FALSE(FillSmallPathStamped(g, canvas, gdi::RGB(1, 2, 3), square)) << "a transform";
  g.ResetTransform();
  g.SetClip(QPainterPath(QPointF(0, 0)));
  EXPECT_FALSE(FillSmallPathStamped(g, canvas, gdi::RGB(1, 2, 3), square)) << "a clip path";
  canvas.ReleasePainter();
  EXPECT_TRUE(SameShapeBytes(image, before));
}

}  // namespace
