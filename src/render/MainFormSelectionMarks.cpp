// Selection feedback drawn over a rendered page: the frame round selected objects with its
// handles and grip bands, and the translucent quadrilateral of a marked object. Overlays keep no
// state; the next rendering of the page removes them.
#include <algorithm>
#include <array>
#include <QPainter>
#include <QRegion>
#include <cmath>

#include "app/MainForm.h"
#include "interaction/HitTests.h"
#include "render/AnnotationGeometry.h"
#include "render/PixelBlend.h"
#include "render/VertexMarkers.h"

namespace vellumor {

// Bounds and the diagonal between the two triangles count as inside.
bool TMainForm::clickontextmark(int32_t x, int32_t y, const TTextMarkInt& m) { return PointInTextMark(x, y, m); }

namespace {

// Halves go to the even neighbour under the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
// The clamp comes before the cast because converting a double outside the int32_t range is
// undefined.
int32_t Rnd(double v) { return static_cast<int32_t>(std::clamp(std::nearbyint(v), -1e9, 1e9)); }

// The object's unit square on screen, corners (e, f), (a + e, b + f), (a + c + e, b + d + f), (c + e, d + f).
QPolygon ScreenQuad(const TMatrixx& m, float zoom1, float apagefx, float apagefy, int32_t height) {
  QPolygon q;
  // The corners run round the perimeter, so each point and the next form a side. The fill, the
  // outline and the hit test all rely on that order.
  for (const auto& [u, v] : std::initializer_list<std::pair<float, float>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
    const float px = u * m.a + v * m.c + m.e, py = u * m.b + v * m.d + m.f;
    // Page y grows upwards and screen y downwards, hence the subtraction from height: with height
    // 800, zoom1 2 and apagefy 0, a py of 100 lands on row 600.
    q << QPoint(Rnd((px - apagefx) * zoom1), height - Rnd((py - apagefy) * zoom1));
  }
  return q;
}

}  // namespace

// On return x1, y1 hold the top-left corner of the upright bounding box in pixels, but x2, y2 hold
// its width and height, not the opposite corner.
void TMainForm::RenderBorders(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, const TMatrixx& m, float zoom1,
                              float apagefx, float apagefy, int32_t height) {
  // The extremes are taken over all four corners, so turned and mirrored matrices still give a box
  // with no negative size. With a = 0 and c = -20, minx is -20 and maxx is 0, a width of 20.
  const float minx = std::min({0.0f, m.a, m.c, m.a + m.c}), maxx = std::max({0.0f, m.a, m.c, m.a + m.c});
  const float miny = std::min({0.0f, m.b, m.d, m.b + m.d}), maxy = std::max({0.0f, m.b, m.d, m.b + m.d});
  const float left = minx + m.e, right = maxx + m.e, top = maxy + m.f, bottom = miny + m.f;
  x1 = Rnd((left - apagefx) * zoom1);
  y1 = height - Rnd((top - apagefy) * zoom1);
  // The size is rounded by itself, so x1 + x2 can miss the rounded right edge by a pixel: at zoom1
  // 1, edges 0.4 and 1.6 give x1 = 0 and x2 = 1, while 1.6 alone rounds to 2.
  x2 = Rnd((right - left) * zoom1);
  y2 = Rnd((top - bottom) * zoom1);
}

void TMainForm::RenderBordersTextMarkAuchUnten(TTextMarkInt& mark, const TMatrixx& m, float zoom1, float apagefx,
                                               float apagefy, int32_t height, float wid, float hei, float tx,
                                               float xp, float yp) {
  // This call has to come first: corners 1 and 4 are written after it, so the values placed below
  // are the ones that remain.
  RenderBordersTextMark(mark, m, zoom1, apagefx, apagefy, height, wid, hei, tx, xp, yp);
  auto place = [&](float u, float v, int32_t& x, int32_t& y) {
    // Only the linear part of the matrix is used; xp, yp stand in for its shift m.e, m.f.
    const float px = u * m.a + v * m.c + xp, py = u * m.b + v * m.d + yp;
    x = Rnd((px - apagefx) * zoom1);
    y = height - Rnd((py - apagefy) * zoom1);
  };
  // A negative v puts both corners below the line v = 0 of the object's own space; a hei of 12
  // gives v = -3.
  place(tx + wid, -hei / 4, mark.x1, mark.y1);
  place(tx, -hei / 4, mark.x4, mark.y4);
}

bool TMainForm::ClickOnBorders(int32_t x, int32_t y, const TMatrixx& m, float zoom1, float apagefx, float apagefy,
                               int32_t height) {
  // The test uses the turned quadrilateral and not its bounding box, so a click in an empty corner
  // of a rotated object's box misses. HilightBorders draws the same polygon, which keeps the hit
  // area and the highlight together.
  return ScreenQuad(m, zoom1, apagefx, apagefy, height).containsPoint(QPoint(x, y), Qt::OddEvenFill);
}

void TMainForm::HilightBorders(gdi::TCanvas& canvas, const TMatrixx& m, float zoom1, float apagefx, float apagefy,
                               int32_t height) {
  try {
    const QPolygon q = ScreenQuad(m, zoom1, apagefx, apagefy, height);
    gdi::TGraphics g(canvas);
    g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
    gdi::TGraphicsPath path;
    // The modulo leads the fourth side back to corner 0.
    for (int i = 0; i < 4; ++i)
      path.AddLine(static_cast<float>(q[i].x()), static_cast<float>(q[i].y()), static_cast<float>(q[(i + 1) % 4].x()),
                   static_cast<float>(q[(i + 1) % 4].y()));
    path.CloseFigure();
    g.FillPath(gdi::RGB(255, 255, 0), 128, path);
    gdi::TGdipPen pen;
    pen.dashpattern = {3, 1, 1, 1};
    g.DrawPath(pen, path);
  } catch (const std::exception&) {
    // the highlight is missing
  }
}

void TMainForm::markrechilightSurround(gdi::TCanvas& canvas, const TScreenRect& rre) {
  // Colours are packed as 0x00BBGGRR here, so 0xFF0000 is blue. The tint goes down before the
  // frame and its handles, which would otherwise be tinted as well. Both use the rectangle grown
  // by 10 pixels: 100, 50, 200, 80 becomes 90, 40, 210, 90.
  markrechilight(canvas, TScreenRect{rre.left - 10, rre.top - 10, rre.right + 10, rre.bottom + 10}, 0xFF0000);
  markrecSurround(canvas, rre);
}

void TMainForm::markrecSurround(gdi::TCanvas& canvas, const TScreenRect& rre) {
  markrec(canvas, TScreenRect{rre.left - 10, rre.top - 10, rre.right + 10, rre.bottom + 10});
}

void TMainForm::markrecdepended(gdi::TCanvas& canvas, const TScreenRect& rre) {
  canvas.SetPen(gdi::RGB(0, 0, 0), 1);
  canvas.SetPenStyle(gdi::PenStyle::Dot);
  canvas.SetBrushClear();
  canvas.Rectangle(rre.left, rre.top, rre.right, rre.bottom);
  // The pen belongs to the canvas and outlives this call, and markrec sets a colour and a width
  // but no style. The black pen, its width of 1 and the clear brush do stay behind.
  canvas.SetPenStyle(gdi::PenStyle::Solid);
}

void TMainForm::markrechilight(gdi::TCanvas& canvas, const TScreenRect& rre, uint32_t col) {
  gdi::TGraphics g(canvas);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  gdi::TGraphicsPath path;
  const float l = static_cast<float>(rre.left), t = static_cast<float>(rre.top), r = static_cast<float>(rre.right),
              b = static_cast<float>(rre.bottom);
  path.AddLine(l, t, r, t);
  path.AddLine(r, t, r, b);
  path.AddLine(r, b, l, b);
  // Closing the figure supplies the left side, which has no line of its own.
  path.CloseFigure();
  gdi::TGdipPen pen;
  pen.alpha = 64;
  pen.dashpattern = {3, 1, 1, 1};
  // The outline is drawn first, so the translucent fill tints the part of it that lies inside the
  // rectangle.
  g.DrawPath(pen, path);
  g.FillPath(col, 64, path);
}

void TMainForm::connectrecs(gdi::TCanvas& canvas, const TScreenRect& r1, const TScreenRect& r2) {
  try {
    const int32_t cx1 = r1.left + (r1.right - r1.left) / 2, cy1 = r1.top + (r1.bottom - r1.top) / 2;
    const int32_t cx2 = r2.left + (r2.right - r2.left) / 2, cy2 = r2.top + (r2.bottom - r2.top) / 2;
    int32_t sx, sy, a1x, a1y, a2x, a2y;
    // The connector ends on the middle third of a side of r2. The integer division truncates: a
    // width of 100 gives offsets 33 and 66.
    const int32_t w3 = (r2.right - r2.left) / 3, w23 = 2 * (r2.right - r2.left) / 3;
    const int32_t h3 = (r2.bottom - r2.top) / 3, h23 = 2 * (r2.bottom - r2.top) / 3;
    // The case names the side of r1 where the tip sits; the base lies on the facing side of r2, so
    // a tip at r1.bottom goes with a base on r2.top. The default takes every other value, so the
    // coordinates are set on each path.
    switch (ConnectorSide(cx1, cy1, cx2, cy2)) {
      case 1:  // below
        sx = cx1, sy = r1.bottom, a1x = r2.left + w3, a1y = r2.top, a2x = r2.left + w23, a2y = r2.top;
        break;
      case 2:  // left
        sx = r1.left, sy = cy1, a1x = r2.right, a1y = r2.top + h3, a2x = r2.right, a2y = r2.top + h23;
        break;
      case 3:  // above
        sx = cx1, sy = r1.top, a1x = r2.left + w3, a1y = r2.bottom, a2x = r2.left + w23, a2y = r2.bottom;
        break;
      default:  // right
        sx = r1.right, sy = cy1, a1x = r2.left, a1y = r2.top + h3, a2x = r2.left, a2y = r2.top + h23;
    }
    gdi::TGraphics g(canvas);
    g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
    gdi::TGraphicsPath path;
    auto f = [](int32_t v) { return static_cast<float>(v); };
    // The control points lie at one and two thirds of the straight way, so the curve is a straight
    // line apart from integer truncation: from 0 to 90 they are 30 and 60. Moving them is what
    // would bend the connector.
    path.AddBezier(f(sx), f(sy), f(sx + (a1x - sx) / 3), f(sy + (a1y - sy) / 3), f(sx + 2 * (a1x - sx) / 3),
                   f(sy + 2 * (a1y - sy) / 3), f(a1x), f(a1y));
    path.AddLine(f(a1x), f(a1y), f(a2x), f(a2y));
    // The way back runs from the base to the tip, so the control point nearer the base comes
    // first.
    path.AddBezier(f(a2x), f(a2y), f(sx + 2 * (a2x - sx) / 3), f(sy + 2 * (a2y - sy) / 3), f(sx + (a2x - sx) / 3),
                   f(sy + (a2y - sy) / 3), f(sx), f(sy));
    path.CloseFigure();
    g.FillPath(gdi::RGB(255, 255, 0), 64, path);
    gdi::TGdipPen pen;
    pen.alpha = 64;
    g.DrawPath(pen, path);
  } catch (const std::exception&) {
    // the connector is missing
  }
}

void TMainForm::markrec(gdi::TCanvas& canvas, const TScreenRect& rre) {
  // Only the colour changes; the frame keeps the pen width already set on the canvas.
  canvas.SetPen(gdi::RGB(0, 0, 0), canvas.PenWidth());
  canvas.SetBrushClear();
  canvas.Rectangle(rre.left, rre.top, rre.right, rre.bottom);
  // This brush fills the handles. It is set after the frame, which must stay hollow, and remains
  // on the canvas after the return, even when no handles are drawn.
  canvas.SetBrushColor(gdi::RGB(0, 0, 0));
  if (!ZeigerBtnchecked) return;
  const int32_t mx = rre.left + (rre.right - rre.left) / 2, my = rre.top + (rre.bottom - rre.top) / 2;
  const int32_t handles[8][2] = {{rre.left, rre.top},    {rre.right, rre.top}, {rre.left, rre.bottom},
                                 {rre.right, rre.bottom}, {mx, rre.top},        {mx, rre.bottom},
                                 {rre.left, my},          {rre.right, my}};
  for (const auto& p : handles) canvas.Rectangle(p[0] - 3, p[1] - 3, p[0] + 3, p[1] + 3);
}

namespace {

// The handles of the rotate frame, 16 pixels square: 0 to 3 the corners (top-left, top-right,
// bottom-left, bottom-right) turn, 4 the left and right middles and 5 the top and bottom middles
// skew.
const QImage& RotateHandle(int index) {
  // The images are drawn once, on the first call, and live until the program ends, so the returned
  // reference stays valid.
  static const std::array<QImage, 6> images = [] {
    std::array<QImage, 6> out;
    for (int i = 0; i < 6; ++i) {
      QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
      img.fill(Qt::transparent);
      QPainter p(&img);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(Qt::black, 1.5));
      if (i < 4) {
        // A quarter arc round the corner with an arrow head at its end.
        const bool right = i == 1 || i == 3, bottom = i == 2 || i == 3;
        const QPointF c(right ? 3 : 13, bottom ? 3 : 13);
        const QRectF box(c.x() - 10, c.y() - 10, 20, 20);
        const int start = right ? (bottom ? 180 : 90) : (bottom ? 270 : 0);
        p.drawArc(box, (start + 90) * 16, 90 * 16);
        const QPointF tip(right ? 13 : 3, c.y());
        p.drawLine(tip, tip + QPointF(-2.5, bottom ? 3 : -3));
        p.drawLine(tip, tip + QPointF(2.5, bottom ? 3 : -3));
      } else if (i == 4) {
        p.drawLine(QPointF(8, 2), QPointF(8, 14));
        p.drawLine(QPointF(8, 2), QPointF(5, 5)), p.drawLine(QPointF(8, 2), QPointF(11, 5));
        p.drawLine(QPointF(8, 14), QPointF(5, 11)), p.drawLine(QPointF(8, 14), QPointF(11, 11));
      } else {
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
        p.drawLine(QPointF(2, 8), QPointF(5, 5)), p.drawLine(QPointF(2, 8), QPointF(5, 11));
        p.drawLine(QPointF(14, 8), QPointF(11, 5)), p.drawLine(QPointF(14, 8), QPointF(11, 11));
      }
      out[static_cast<size_t>(i)] = img;
    }
    return out;
  }();
  // An index out of range gets the nearest handle instead of reading past the array; 9 gives image
  // 5.
  return images[static_cast<size_t>(std::clamp(index, 0, 5))];
}

}  // namespace

void TMainForm::markrecrotate(gdi::TCanvas& canvas, const TScreenRect& rre) {
  QPainter* p = canvas.Painter();
  // Leaving here keeps needtosetrotx set, so the centre is still worked out by the next paint that
  // has a painter.
  if (!p) return;
  p->setTransform(canvas.WorldTransform());
  // During a drag the frame is inverted against the page, so it shows on black and white alike.
  if (draging == 1) p->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  p->setPen(QPen(Qt::black, 1));
  p->setBrush(Qt::NoBrush);
  const int32_t L = rre.left, T = rre.top, R = rre.right, B = rre.bottom;
  // A QRect made from two points includes both, so this one is R - L wide; the one-pixel outline
  // reaches one further, to column R and row B.
  p->drawRect(QRect(QPoint(L, T), QPoint(R - 1, B - 1)));
  // The inverting mode must end here, or the centre mark would be combined with the page as well.
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The centre is taken once per request and from globalrre, not from rre. Later paints reuse the
  // stored point, so it does not follow the frame by itself.
  if (needtosetrotx) {
    needtosetrotx = false;
    inmoveselectedRotX = globalrre.left + (globalrre.right - globalrre.left) / 2;
    inmoveselectedRotY = globalrre.top + (globalrre.bottom - globalrre.top) / 2;
  }
  const int32_t cx = inmoveselectedRotX, cy = inmoveselectedRotY;
  // The centre: a dot and a ring round it.
  p->setBrush(Qt::black);
  p->drawEllipse(QRect(QPoint(cx - 2, cy - 2), QPoint(cx + 1, cy + 1)));
  p->setBrush(Qt::NoBrush);
  p->drawEllipse(QRect(QPoint(cx - 5, cy - 5), QPoint(cx + 4, cy + 4)));
  // The handles appear only at rest; during a drag the frame and the centre mark are all that is
  // drawn.
  if (draging == 0) {
    // Half of the 16-pixel handle is taken off to centre it: L = 100 and R = 300 give mx = 192, so
    // the image spans 192 to 207.
    const int32_t mx = L + (R - L) / 2 - 8, my = T + (B - T) / 2 - 8;
    // Offsets -3 and -13 make the 16-pixel images stand 3 pixels outside the frame on every side,
    // since R - 13 + 16 is R + 3.
    const std::pair<int, QPoint> at[] = {{0, {L - 3, T - 3}},  {1, {R - 13, T - 3}}, {2, {L - 3, B - 13}},
                                         {3, {R - 13, B - 13}}, {5, {mx, T - 3}},     {5, {mx, B - 13}},
                                         {4, {L - 3, my}},      {4, {R - 13, my}}};
    for (const auto& [image, point] : at) p->drawImage(point, RotateHandle(image));
  }
  canvas.ReleasePainter();
}

namespace {

// The grip bands' colour as the painter blends it: red at half opacity, premultiplied.
uint32_t GripBandPixel() { return QColor(255, 0, 0, 128).rgba64().premultiplied().toArgb32(); }

// The grip bands of the frame l, t, r, b (right and bottom edges outside) blended straight into
// the surface: the painter would split the band's rows over threads for as long as the blends
// take. False where the surface is not a plain 32-bit image under a whole-pixel shift.
bool BlendGripBands(gdi::TCanvas& canvas, int32_t l, int32_t t, int32_t r, int32_t b) {
  QImage* image = canvas.Image();
  if (!image || image->isNull() ||
      (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied))
    return false;
  const QTransform& w = canvas.WorldTransform();
  // A scaled, turned or fractional transform has no one-to-one pixel mapping and is left to the
  // painter. The 1e9 limit keeps the casts below in range.
  if (w.type() > QTransform::TxTranslate || w.dx() != std::trunc(w.dx()) || w.dy() != std::trunc(w.dy()) ||
      std::fabs(w.dx()) > 1e9 || std::fabs(w.dy()) > 1e9)
    return false;
  // Edges off the surface are brought near it: what lies on the surface stays as it was.
  const int64_t dx = static_cast<int64_t>(w.dx()), dy = static_cast<int64_t>(w.dy());
  // The sum is made in 64 bits because an edge plus the shift can exceed int32_t: 2000000000 +
  // 500000000 simply ends at width + 16.
  auto clampx = [&](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v + dx, -16, image->width() + 16)); };
  auto clampy = [&](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v + dy, -16, image->height() + 16)); };
  QRegion area(QRect(QPoint(clampx(l), clampy(t)), QPoint(clampx(r) - 1, clampy(b) - 1)));
  // Two bands of 11 need more than 22 pixels both ways to leave a hole; a smaller frame is filled
  // whole. A width of 30 leaves 8 pixels open.
  if (static_cast<int64_t>(r) - l > 22 && static_cast<int64_t>(b) - t > 22)
    area -= QRect(QPoint(clampx(int64_t{l} + 11), clampy(int64_t{t} + 11)),
                  QPoint(clampx(int64_t{r} - 11) - 1, clampy(int64_t{b} - 11) - 1));
  // The loop below writes through raw pointers, so neither the image bounds nor the clip is
  // enforced unless the region is cut to them here.
  area &= image->rect();
  if (const QRegion* clip = canvas.ClipRegion()) area &= *clip;
  // True means finished, even with nothing visible; false would send GlobalTouch on to paint the
  // bands itself.
  if (area.isEmpty()) return true;
  // The painter is let go before the pixels are accessed directly, and only after the last check
  // that can return false.
  canvas.ReleasePainter();
  const uint32_t v = GripBandPixel();
  // bits() detaches an image that shares its data, so the pointer is fetched once, before any row
  // address is built from it.
  uchar* bits = image->bits();
  const qsizetype stride = image->bytesPerLine();
  // The rectangles of a QRegion do not overlap, so each pixel is blended once; a second blend
  // would make the corners a stronger red.
  for (const QRect& rect : area)
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(bits + y * stride);
      for (int x = rect.left(); x <= rect.right(); ++x) row[x] = PixelOver(v, row[x]);
    }
  return true;
}

}  // namespace

void TMainForm::GlobalTouch(gdi::TCanvas& canvas, const TScreenRect& rre) {
  // The edges may arrive swapped; both ways of painting below need l <= r and t <= b.
  const int32_t l = std::min(rre.left, rre.right), r = std::max(rre.left, rre.right);
  const int32_t t = std::min(rre.top, rre.bottom), b = std::max(rre.top, rre.bottom);
  if (BlendGripBands(canvas, l, t, r, b)) return;
  gdi::TGraphics g(canvas);
  // Four bands 11 pixels wide along the inside of the edges, each pixel covered once.
  QPainterPath bands;
  bands.setFillRule(Qt::WindingFill);
  bands.addRect(QRectF(l, t, r - l, b - t));
  QPainterPath inner;
  // The same limit of 22 as in BlendGripBands, so both ways leave the same hole.
  if (r - l > 22 && b - t > 22) inner.addRect(QRectF(l + 11, t + 11, r - l - 22, b - t - 22));
  gdi::TGraphicsPath path;
  const QPainterPath area = bands.subtracted(inner).translated(-0.5, -0.5);
  // toFillPolygons puts subpaths with overlapping bounds into one polygon, so the outer edge and
  // the hole arrive together. Closing the figure after each polygon keeps the next one from being
  // joined to it.
  for (const QPolygonF& poly : area.toFillPolygons()) {
    for (int i = 1; i < poly.size(); ++i)
      path.AddLine(static_cast<float>(poly[i - 1].x()), static_cast<float>(poly[i - 1].y()),
                   static_cast<float>(poly[i].x()), static_cast<float>(poly[i].y()));
    path.CloseFigure();
  }
  g.FillPath(gdi::RGB(255, 0, 0), 128, path);
}

// The corner numbers do not run round the shape: 1 and 2 lie opposite each other, as do 3 and 4.
// Passing them in numerical order would give an outline that crosses itself.
void TMainForm::DrawTextMark(gdi::TCanvas& canvas, const TTextMarkInt& mark, int32_t mode) {
  // Outline 4, 1, 3, 2, as the quadrilateral's corners are stored.
  DrawTextMarkQuad(canvas, {QPoint(mark.x4, mark.y4), QPoint(mark.x1, mark.y1), QPoint(mark.x3, mark.y3),
                            QPoint(mark.x2, mark.y2)},
                   mode);
}

}  // namespace vellumor
