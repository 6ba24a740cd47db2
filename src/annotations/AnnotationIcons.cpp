// Icons of text annotations and the edit handles of lines and point chains. The icons are small
// figures in integer pixel arithmetic (divisions round towards zero), stroked with the canvas's
// pen and filled with its brush, anti-aliased.
#include "annotations/AnnotationIcons.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace vellumor {

namespace {

// Paints annotation icons and edit handles with the QPainter that a canvas hands out. Each drawing
// function gets its painter from Open, which sets clip, world transform and anti-aliasing, and
// draws nothing when there is no painter. The painter keeps its own copy of pen and brush, so icon
// code that changes them on the canvas must pass the change on with TakeCanvasTools before the
// next stroke. Handles and chains use fixed reds and leave the canvas's tools alone.
QColor ColorOf(gdi::COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

const QColor kHandleFill(255, 0, 0, 128);

QPainter* Open(gdi::TCanvas& canvas) {
  QPainter* p = canvas.Painter();
  if (!p) return nullptr;
  QRegion clip;
  if (canvas.GetClipRgn(clip)) p->setClipRegion(clip);
  p->setTransform(canvas.WorldTransform());
  p->setRenderHint(QPainter::Antialiasing, true);
  p->setRenderHint(QPainter::TextAntialiasing, true);
  return p;
}

// The canvas's pen and brush on the painter.
void TakeCanvasTools(gdi::TCanvas& canvas, QPainter& p) {
  // Qt draws a pen of width 0 one pixel wide whatever the transform; a width of at least 1 keeps
  // the stroke scaling with the world transform.
  p.setPen(QPen(ColorOf(canvas.PenColor()), std::max(1, canvas.PenWidth())));
  if (canvas.BrushClear())
    p.setBrush(Qt::NoBrush);
  else
    p.setBrush(ColorOf(canvas.BrushColor()));
}

// Sets the pen width H ÷ 15 (at least 1) on the canvas and the painter; returns it.
int32_t ThinPen(gdi::TCanvas& canvas, QPainter& p, int32_t h) {
  // H 44 gives 2; H 14 divides to 0 and is raised to 1.
  const int32_t w = h / 15 == 0 ? 1 : h / 15;
  canvas.SetPen(canvas.PenColor(), w);
  TakeCanvasTools(canvas, p);
  return w;
}

QFont IconFont(int32_t height) {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(std::max(1, height));
  return f;
}

// A 6 by 6 square centred on the point. The fill goes on after the outline and is half
// transparent, so the outline shows through it.
void Handle(QPainter& p, const QColor& pen, double x, double y) {
  const QRectF r(x - 3, y - 3, 6, 6);
  p.setPen(QPen(pen, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(r);
  p.fillRect(r, kHandleFill);
}

}  // namespace

void DrawAnnotationIcon(gdi::TCanvas& canvas, const TScreenRect& rre, int32_t kind) {
  if (kind < 0 || kind > 6) return;
  QPainter* p = Open(canvas);
  if (!p) return;
  const int32_t L = rre.left, T = rre.top, R = rre.right, B = rre.bottom, H = B - T;
  TakeCanvasTools(canvas, *p);
  // Strokes and fills a closed polygon; pts must not be empty, since the path starts at its front.
  auto figure = [&](const std::vector<QPoint>& pts) {
    QPainterPath path;
    path.moveTo(pts.front());
    for (size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
    path.closeSubpath();
    p->drawPath(path);
  };
  switch (kind) {
    case 0: {
      p->drawRoundedRect(QRectF(L, T, R - L, B - T), 5, 5);
      // The frame above still has the canvas's own pen width; only the text lines get the thin
      // one. Multiplying before dividing spreads them evenly: H 40 puts them 10, 20 and 30 below
      // T.
      const int32_t w = ThinPen(canvas, *p, H);
      for (int32_t i = 1; i <= 3; ++i) p->drawLine(L + w + 5, T + i * H / 4, R - w - 5, T + i * H / 4);
      break;
    }
    case 1: figure({{L, B}, {L + (R - L) / 2, T}, {R, B}}); break;
    case 2: {
      // A sheet whose lower right corner is cut off by 10 pixels; the polyline then draws the
      // fold. The text lines divide H - 10, so they stay above it.
      figure({{L, B}, {L, T}, {R, T}, {R, B - 10}, {R - 10, B}});
      p->drawPolyline(QPolygon({{R, B - 10}, {R - 10, B - 10}, {R - 10, B}}));
      const int32_t w = ThinPen(canvas, *p, H);
      for (int32_t i = 1; i <= 3; ++i)
        p->drawLine(L + w + 5, T + i * (H - 10) / 4, R - w - 5, T + i * (H - 10) / 4);
      break;
    }
    case 3: {
      // The path runs down the right stem and up the left one, each s wide with a gap of s. For h
      // 40 the edges lie at R, R - 4, R - 8 and R - 12, and the bowl has radius 12 around R - 12.
      const int32_t h = H + 1, s = h / 10;
      QPainterPath path;
      path.moveTo(R, T);
      for (const QPoint& q : {QPoint(R, B), QPoint(R - s, B), QPoint(R - s, T + h / 5), QPoint(R - 2 * s, T + h / 5),
                              QPoint(R - 2 * s, B), QPoint(R - 3 * s, B), QPoint(R - 3 * s, B - 5 * h / 10)})
        path.lineTo(q);
      const int32_t c = R - 3 * h / 10, r = h - 7 * h / 10;
      // From the bowl's bottom round its left side to its top: clockwise on the screen.
      path.arcTo(QRectF(c - r, T, 2 * r, B - 5 * h / 10 - T), 270, -180);
      path.lineTo(R, T);
      p->drawPath(path);
      break;
    }
    case 4: {
      const int32_t g = H / 2, cx = L + (R - L) / 2;
      figure({{cx - g / 2, T + g}, {cx, T}, {cx + g / 2, T + g}});
      const QFont f = IconFont(g);
      const QFontMetrics fm(f);
      const QString np = QStringLiteral("NP");
      p->setFont(f);
      p->setPen(ColorOf(canvas.BrushColor()));
      // drawText takes the baseline, so adding the ascent puts the top of the text at T + g, just
      // under the triangle.
      p->drawText(cx - fm.horizontalAdvance(np) / 2, T + g + fm.ascent(), np);
      break;
    }
    case 5: {
      // The key is measured from H alone and ignores R. For H 40, g is 20, d 4, t2 8, t3 12 and k
      // is L + 32.
      const int32_t g = H / 2, d = H / 10, t2 = 2 * H / 10, t3 = 3 * H / 10, k = L + 2 * g - t2;
      figure({{L + d, T},
              {L + g - d, T},
              {L + g, T + d},
              {L + g, T + t3},
              {L + 2 * g, T + t3 + g},
              {L + 2 * g, T + t3 + g + d},
              {k, T + t3 + g + d},
              {k, T + t3 + g},
              {k - d, T + t3 + g},
              {k - d, T + t3 + g - d},
              {k - 2 * d, T + t3 + g - d},
              {k - 2 * d, T + t3 + g - 2 * d},
              {k - 3 * d, T + t3 + g - 2 * d},
              {k - 4 * d, T + t3 + g - 3 * d},
              {L + d, T + t3 + g - d - H / 5},
              {L, T + t3 + g - 2 * d - H / 5},
              {L, T + d}});
      canvas.SetBrushColor(gdi::RGB(0, 0, 0));
      TakeCanvasTools(canvas, *p);
      p->drawEllipse(QRectF(L + d, T + d, t2 - d, t2 - d));
      break;
    }
    case 6: {
      p->drawEllipse(QRectF(L, T, R - L, B - T));
      const QFont f = IconFont(H);
      const QFontMetrics fm(f);
      const QString q = QStringLiteral("?");
      const int32_t cx = L + (R - L) / 2;
      canvas.SetBrushColor(gdi::RGB(255, 255, 255));
      TakeCanvasTools(canvas, *p);
      // The glyph as a path: outlined with the pen, filled white.
      QPainterPath path;
      path.addText(cx - fm.horizontalAdvance(q) / 2, T + H / 2 - fm.height() / 2 + fm.ascent(), f, q);
      p->drawPath(path);
      break;
    }
    default: break;
  }
}

void DrawLineHandles(gdi::TCanvas& canvas, float x1, float y1, float x2, float y2, bool withline) {
  QPainter* p = Open(canvas);
  if (!p) return;
  const QColor red(255, 0, 0);
  if (withline) {
    p->setPen(QPen(red, 1));
    p->drawLine(QPointF(x1, y1), QPointF(x2, y2));
  }
  Handle(*p, red, x1, y1);
  Handle(*p, red, x2, y2);
}

void DrawPointChain(gdi::TCanvas& canvas, const std::vector<QPoint>& points, bool polygon) {
  // A polygon begins at point 0 to include the closing segment from the last point; an open chain
  // begins at 1 and so needs two points to draw anything.
  const size_t start = polygon ? 0 : 1;
  if (points.size() <= start) return;
  QPainter* p = Open(canvas);
  if (!p) return;
  for (size_t i = start; i < points.size(); ++i) {
    const QPoint& from = i == 0 ? points.back() : points[i - 1];
    p->setPen(QPen(kHandleFill, 1));
    p->drawLine(from, points[i]);
    if (i == 1) Handle(*p, kHandleFill, points[0].x(), points[0].y());
    Handle(*p, kHandleFill, points[i].x(), points[i].y());
  }
}

}  // namespace vellumor
