// Clip regions of paths taken at pixel centres: the pixels must be those Qt's aliased filler
// paints for the same path (it samples pixel centres), for both fill rules, with fractional
// vertices, curves and nested subpaths such as glyph outlines have.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "render/PathRegion.h"

using namespace vellumor;

namespace {

QPainterPath Ring(bool sameDirection) {
  QPainterPath p;
  p.addRect(QRectF(3.3, 2.6, 20.4, 18.5));
  QPainterPath inner;
  inner.moveTo(8.7, 7.2);
  if (sameDirection) {
    inner.lineTo(17.4, 7.2);
    inner.lineTo(17.4, 15.6);
    inner.lineTo(8.7, 15.6);
  } else {
    inner.lineTo(8.7, 15.6);
    inner.lineTo(17.4, 15.6);
    inner.lineTo(17.4, 7.2);
  }
  inner.closeSubpath();
  p.addPath(inner);
  return p;
}

QPainterPath Curved() {
  QPainterPath p;
  p.moveTo(2.25, 20.75);
  p.cubicTo(4.1, 1.3, 20.6, 0.4, 27.5, 18.2);
  p.lineTo(14.49, 12.51);
  p.closeSubpath();
  return p;
}

QPainterPath Triangle() {
  QPainterPath p;
  p.moveTo(1.5, 1.5);
  p.lineTo(28.2, 9.7);
  p.lineTo(6.1, 26.9);
  p.closeSubpath();
  return p;
}

}  // namespace

TEST(PathRegion, PixelsAreThoseTheAliasedFillerPaints) {
  struct Case {
    const char* what;
    QPainterPath path;
    Qt::FillRule rule;
    int tolerance;  // pixels whose centre lies on an edge, or near a curve flattened otherwise
  };
  const Case cases[] = {
      {"ring, winding, inner same way", Ring(true), Qt::WindingFill, 2},
      {"ring, winding, inner reversed", Ring(false), Qt::WindingFill, 2},
      {"ring, even-odd", Ring(true), Qt::OddEvenFill, 2},
      {"curve", Curved(), Qt::WindingFill, 6},
      {"triangle", Triangle(), Qt::OddEvenFill, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QPainterPath path = c.path;
    path.setFillRule(c.rule);
    QImage painted(32, 32, QImage::Format_RGB32);
    painted.fill(Qt::white);
    {
      QPainter p(&painted);
      p.setRenderHint(QPainter::Antialiasing, false);
      p.fillPath(path, Qt::black);
    }
    const QRegion region = PathRegionAtPixelCentres(c.path, c.rule);
    int differ = 0, inside = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const bool filled = qRed(painted.pixel(x, y)) < 128;
        inside += filled;
        differ += filled != region.contains(QPoint(x, y));
      }
    EXPECT_GT(inside, 20);
    EXPECT_LE(differ, c.tolerance);
  }
}

TEST(PathRegion, EmptyAndDegeneratePaths) {
  EXPECT_TRUE(PathRegionAtPixelCentres(QPainterPath(), Qt::WindingFill).isEmpty());
  QPainterPath line;
  line.moveTo(1, 1);
  line.lineTo(20, 20);
  EXPECT_TRUE(PathRegionAtPixelCentres(line, Qt::WindingFill).isEmpty());
  // A rectangle on pixel edges covers exactly its pixels.
  QPainterPath rect;
  rect.addRect(QRectF(2, 3, 5, 4));
  EXPECT_TRUE((PathRegionAtPixelCentres(rect, Qt::WindingFill) ^ QRegion(2, 3, 5, 4)).isEmpty());
}
