// Small translucent fills and strokes are composed in a scratch image and blended in one call.
// The pixels must be those Qt's own painting gives, fourth byte included (the page's alpha marker
// lives there), on page surfaces and on premultiplied layers, with and without a clip; shapes too
// large for the scratch image, or reaching past the image's edge, must come out the same.
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/Canvas.h"

using namespace vellumor;

namespace {

constexpr int kSide = 420;

// Every fourth pixel holds paper (fourth byte 128), the rest coloured opaque pixels.
QImage Backdrop(QImage::Format format) {
  QImage image(kSide, kSide, format);
  for (int y = 0; y < kSide; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < kSide; ++x) row[x] = (x + 2 * y) % 4 == 0 ? 0x80FFFFFFu : 0xFFC0A080u;
  }
  return image;
}

struct Shape {
  std::string what;
  std::vector<QPointF> points;  // a closed polygon, the last edge a curve
  bool stroke;
  std::vector<float> dashes;
};

gdi::TGraphicsPath PathOf(const Shape& s) {
  gdi::TGraphicsPath path(gdi::FillMode::Winding);
  const auto& p = s.points;
  for (size_t i = 0; i + 1 < p.size(); ++i) path.AddLine(p[i].x(), p[i].y(), p[i + 1].x(), p[i + 1].y());
  const QPointF a = p.back(), b = p.front();
  path.AddBezier(a.x(), a.y(), a.x() + 9, a.y() - 14, b.x() - 7, b.y() + 11, b.x(), b.y());
  path.CloseFigure();
  return path;
}

// Largest difference of any byte, and the count of differing bytes.
std::pair<int, int> Compare(const QImage& a, const QImage& b) {
  int largest = 0, count = 0;
  for (int y = 0; y < kSide; ++y) {
    const uchar* ra = a.constScanLine(y);
    const uchar* rb = b.constScanLine(y);
    for (int x = 0; x < kSide * 4; ++x) {
      const int d = std::abs(ra[x] - rb[x]);
      largest = std::max(largest, d);
      count += d != 0;
    }
  }
  return {largest, count};
}

}  // namespace

TEST(TranslucentPaint, PixelsEqualQtsOwnPainting) {
  const std::vector<Shape> shapes = {
      {"small fill", {{20.3, 30.7}, {70.2, 33.1}, {66.5, 58.4}, {22.1, 55.9}}, false, {}},
      {"small stroke", {{120.3, 30.7}, {170.2, 33.1}, {166.5, 58.4}, {122.1, 55.9}}, true, {}},
      {"dashed stroke", {{220.3, 30.7}, {290.2, 33.1}, {286.5, 78.4}, {222.1, 75.9}}, true, {3, 2}},
      {"fill past the image's corner", {{400.5, 390.5}, {440.5, 392.5}, {436.5, 430.5}, {402.5, 428.5}}, false, {}},
      {"stroke reaching past the top", {{300.5, -10.5}, {330.5, -8.5}, {326.5, 12.5}, {302.5, 10.5}}, true, {}},
      {"fill too large to compose apart", {{10.5, 100.5}, {400.5, 104.5}, {396.5, 400.5}, {12.5, 398.5}}, false, {}},
  };
  QPainterPath clip;
  clip.addEllipse(QRectF(15, 15, 390, 390));
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
    for (const bool clipped : {false, true}) {
      for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.what + (clipped ? ", clipped" : "") +
                     (format == QImage::Format_RGB32 ? ", page surface" : ", layer"));
        const gdi::TGraphicsPath path = PathOf(shape);
        gdi::TGdipPen pen;
        pen.color = gdi::RGB(20, 40, 200);
        pen.alpha = 150;
        pen.width = 2.93f;
        pen.dashpattern = shape.dashes;

        QImage ours = Backdrop(format);
        {
          gdi::TCanvas canvas(&ours);
          gdi::TGraphics graphics(canvas);
          graphics.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
          if (clipped) graphics.SetClip(clip);
          if (shape.stroke)
            graphics.DrawPath(pen, path);
          else
            graphics.FillPath(gdi::RGB(200, 100, 50), 191, path);
          canvas.ReleasePainter();
        }

        // Qt straight: the graphics object puts pixel centres on whole coordinates.
        QImage qt = Backdrop(format);
        {
          QPainter p(&qt);
          p.setRenderHint(QPainter::Antialiasing);
          if (clipped) p.setClipPath(clip);
          p.setTransform(QTransform::fromTranslate(0.5, 0.5));
          QPainterPath q = path.Path();
          if (shape.stroke) {
            QPen qpen(QColor(20, 40, 200, 150), pen.width);
            qpen.setCapStyle(Qt::FlatCap);
            qpen.setJoinStyle(Qt::SvgMiterJoin);
            if (!shape.dashes.empty()) qpen.setDashPattern({3, 2});
            p.strokePath(q, qpen);
          } else {
            p.fillPath(q, QColor(200, 100, 50, 191));
          }
        }
        const auto [largest, count] = Compare(ours, qt);
        // A clip's coverage meets the shape's in another order: at most one step of rounding.
        EXPECT_LE(largest, clipped ? 2 : 0) << count << " bytes differ";
        EXPECT_LE(count, clipped ? 400 : 0);
      }
    }
  }
}
