// Selection feedback drawn over a rendered page: the frame round selected objects with its
// handles and grip bands, and the translucent quadrilateral of a marked object. Overlays keep no
// state; the next rendering of the page removes them.
#include "app/MainForm.h"

namespace vellumor {

namespace {

QPainterPath Quad(const TTextMarkInt& m) {
  QPainterPath path;
  path.moveTo(m.x4, m.y4);
  path.lineTo(m.x1, m.y1);
  path.lineTo(m.x3, m.y3);
  path.lineTo(m.x2, m.y2);
  path.closeSubpath();
  return path;
}

}  // namespace

void TMainForm::markrec(gdi::TCanvas& canvas, const TScreenRect& rre) {
  canvas.SetPen(gdi::RGB(0, 0, 0), canvas.PenWidth());
  canvas.SetBrushClear();
  canvas.Rectangle(rre.left, rre.top, rre.right, rre.bottom);
  canvas.SetBrushColor(gdi::RGB(0, 0, 0));
  if (!ZeigerBtnchecked) return;
  const int32_t mx = rre.left + (rre.right - rre.left) / 2, my = rre.top + (rre.bottom - rre.top) / 2;
  const int32_t handles[8][2] = {{rre.left, rre.top},    {rre.right, rre.top}, {rre.left, rre.bottom},
                                 {rre.right, rre.bottom}, {mx, rre.top},        {mx, rre.bottom},
                                 {rre.left, my},          {rre.right, my}};
  for (const auto& p : handles) canvas.Rectangle(p[0] - 3, p[1] - 3, p[0] + 3, p[1] + 3);
}

void TMainForm::markrecrotate(gdi::TCanvas& canvas, const TScreenRect& rre) {
  // While rotating, the frame alone, dotted.
  canvas.SetPen(gdi::RGB(0, 0, 0), 1);
  canvas.SetPenStyle(gdi::PenStyle::Dot);
  canvas.SetBrushClear();
  canvas.Rectangle(rre.left, rre.top, rre.right, rre.bottom);
  canvas.SetPenStyle(gdi::PenStyle::Solid);
}

void TMainForm::GlobalTouch(gdi::TCanvas& canvas, const TScreenRect& rre) {
  gdi::TGraphics g(canvas);
  const int32_t l = std::min(rre.left, rre.right), r = std::max(rre.left, rre.right);
  const int32_t t = std::min(rre.top, rre.bottom), b = std::max(rre.top, rre.bottom);
  // Four bands 11 pixels wide along the inside of the edges, each pixel covered once.
  QPainterPath bands;
  bands.setFillRule(Qt::WindingFill);
  bands.addRect(QRectF(l, t, r - l, b - t));
  QPainterPath inner;
  if (r - l > 22 && b - t > 22) inner.addRect(QRectF(l + 11, t + 11, r - l - 22, b - t - 22));
  gdi::TGraphicsPath path;
  const QPainterPath area = bands.subtracted(inner).translated(-0.5, -0.5);
  for (const QPolygonF& poly : area.toFillPolygons()) {
    for (int i = 1; i < poly.size(); ++i)
      path.AddLine(static_cast<float>(poly[i - 1].x()), static_cast<float>(poly[i - 1].y()),
                   static_cast<float>(poly[i].x()), static_cast<float>(poly[i].y()));
    path.CloseFigure();
  }
  g.FillPath(gdi::RGB(255, 0, 0), 128, path);
}

void TMainForm::DrawTextMark(gdi::TCanvas& canvas, const TTextMarkInt& mark, int32_t mode) {
  gdi::TGraphics g(canvas);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  gdi::TGraphicsPath path;
  const QPainterPath quad = Quad(mark);
  for (int i = 1; i < quad.elementCount(); ++i) {
    const auto a = quad.elementAt(i - 1), b = quad.elementAt(i);
    path.AddLine(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y));
  }
  path.CloseFigure();
  gdi::TGdipPen pen;
  pen.width = 1;
  pen.dashpattern = {3, 1, 1, 1};  // dash-dot
  if (mode == 1) {
    g.FillPath(gdi::RGB(255, 255, 0), 64, path);
    pen.alpha = 64;
  } else {
    g.FillPath(gdi::RGB(255, 255, 0), 128, path);
  }
  g.DrawPath(pen, path);
}

}  // namespace vellumor
