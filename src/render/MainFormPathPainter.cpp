// The antialiasing painters of one object: a path (fill, stroke, clip) and a picture drawn
// through its whole matrix. Both draw through the run's graphics object, so its smoothing and
// clip apply.
//
// Pen: the first drawn segment gives the line style. Dashes keep their PDF lengths (ISO
// 32000-1, 8.4.3.6): the array is in user space, so it is scaled by the CTM, and every dash
// carries the line cap at both ends as QPainter draws it; the pattern is handed over in units of
// max(pen width, 1 pixel), the unit QPainter's dasher measures in.
#include <QAction>
#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

#include "app/MainForm.h"
#include "render/DibImage.h"
#include "render/PaintRun.h"
#include "render/ShapeStamps.h"

namespace vellumor {

namespace {

gdi::LineCap CapOf(uint8_t cap) {
  return cap == 1 ? gdi::LineCap::Round : cap == 2 ? gdi::LineCap::Square : gdi::LineCap::Flat;
}

gdi::LineJoin JoinOf(uint8_t join) {
  return join == 0 ? gdi::LineJoin::Miter : join == 2 ? gdi::LineJoin::Bevel : gdi::LineJoin::Round;
}

// Pixel value of a colour-table entry.
gdi::COLORREF TableColour(const dib& d, int i) {
  const RGBQUAD& q = d.pmi->bmiColors[i];
  return gdi::RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

void SetTableColour(dib& d, int i, gdi::COLORREF c) {
  SetDibColor(d, i, gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c));
}

}  // namespace

void TPaintRun::PaintPathGdip(const ttext& o, bool allowstroke, bool allowfill, uint8_t fillalpha,
                              uint8_t strokealpha) {
  if (o.issh && !o.highlighted) {
    if (allowfill) PaintShading(o, fillalpha);
    return;
  }
  const bool dostroke = o.stroke && allowstroke;
  const bool dofill = o.fill > 0 && allowfill;
  const double z = f;
  // The graphics object puts pixel centres on whole coordinates. Half a pixel further left and
  // down than (x z, (height - 1) - y z), the page's edges fall on the surface's edges and a
  // one-pixel line on a pixel boundary covers one pixel, not two half-covered ones.
  auto X = [&](float x) { return static_cast<float>((x - opfx) * z - pixfx - 0.5); };
  auto Y = [&](float y) { return static_cast<float>((height - 0.5) - (y - opfy) * z + pixfy); };

  gdi::TGdipPen pen;
  // A fill pass of a stroked path (transparency composites fill and stroke apart) draws only the
  // fill.
  const bool fillonly = dofill && !dostroke;
  pen.color = fillonly ? o.col2 : o.col1;
  pen.alpha = fillonly ? fillalpha : strokealpha;
  pen.width = 1;
  if (o.highlighted) {
    pen.color = gdi::RGB(255, 0, 0);
    pen.alpha = 255;
  }
  gdi::TGraphicsPath path(o.fill == 1 ? gdi::FillMode::Winding : gdi::FillMode::Alternate);
  bool pensetup = o.highlighted;
  const TPathPoint* style = nullptr;  // the segment that gives the line style
  const uint32_t count = o.path ? o.path->Count() : 0;
  // Dash lengths are user-space lengths: the CTM's scale brings them to page units.
  const TMatrixx& m = o.matrix0;
  const double ctmscale = std::sqrt(std::fabs(static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c));
  for (uint32_t i = 0; i < count; ++i) {
    const TPathPoint& s = (*o.path)[i];
    if (s.closep) {
      path.CloseFigure();
    } else if (!s.drawn) {
      path.StartFigure();
    } else if (s.iscurve) {
      path.AddBezier(X(s.x1), Y(s.y1), X(s.cx1), Y(s.cy1), X(s.cx2), Y(s.cy2), X(s.x2), Y(s.y2));
    } else {
      path.AddLine(X(s.x1), Y(s.y1), X(s.x2), Y(s.y2));
    }
    if (!s.drawn || pensetup) continue;
    pensetup = true;
    style = &s;
    if (!dofill || dostroke) {
      const double w = s.slw * z;
      pen.width = static_cast<float>(s.dash.empty() ? w : std::max(w, 1.0));
      pen.startcap = pen.endcap = CapOf(s.cap);
      pen.dashcap = CapOf(s.cap);
      pen.join = JoinOf(s.join);
      if (!s.dash.empty() && std::isfinite(ctmscale) && ctmscale > 0) {
        const double unit = std::max<double>(pen.width, 1.0);
        const double topx = ctmscale * z / unit;
        bool any = false;
        const size_t n = s.dash.size();
        // Written twice, so that an odd count still alternates dashes and gaps.
        for (size_t k = 0; k < 2 * n; ++k) {
          const double v = std::max(0.0f, s.dash[k % n]) * topx;
          if (v > 0) any = true;
          pen.dashpattern.push_back(static_cast<float>(k % 2 == 0 && v == 0 ? 1e-5 : v));
        }
        pen.dashoffset = static_cast<float>(s.dashphase * topx);
        if (!any) pen.dashpattern.clear();  // all zero: solid (ISO 32000-1, 8.4.3.6)
      }
    } else {
      pen.width = 1;
      pen.startcap = pen.endcap = pen.dashcap = gdi::LineCap::Flat;
    }
  }

  if (o.highlighted) {
    graphics.DrawPath(pen, path);
  } else if (dofill) {
    // A fill covers its area and nothing beyond: an outline around it would darken the pixels
    // its edges cross and make small fills (text turned into outlines) heavier than others paint
    // them.
    // The many small squares and triangles of a page come from stamps of their shapes.
    if (fillalpha != 255 || !FillSmallPathStamped(graphics, canvas, o.col2, path))
      graphics.FillPath(o.col2, fillalpha, path);
    if (dostroke && !StrokeThroughCtm(o, style, pen, path)) graphics.DrawPath(pen, path);
  } else if (dostroke) {
    if (!StrokeThroughCtm(o, style, pen, path)) graphics.DrawPath(pen, path);
  }
  if (o.setclip != 0) {
    path.SetFillMode(o.setclip == 1 ? gdi::FillMode::Winding : gdi::FillMode::Alternate);
    graphics.IntersectClip(path);
  }
}

bool TPaintRun::StrokeThroughCtm(const ttext& o, const TPathPoint* style, const gdi::TGdipPen& pen,
                                 const gdi::TGraphicsPath& path) {
  // Under a CTM that scales unevenly or skews, the pen is no circle on the page (ISO 32000-1,
  // 8.4.3.2): the stroke is outlined in user space with the user-space width, caps, joins and
  // dashes, mapped through the CTM and filled. Other CTMs keep the plain pen.
  if (!style || !(style->lw > 0)) return false;
  const TMatrixx& m = o.matrix0;
  const double a = m.a, b = m.b, c = m.c, d = m.d;
  const double n1 = a * a + b * b, n2 = c * c + d * d, dot = a * c + b * d;
  const double tolerance = 1e-3 * std::max(n1, n2);
  if (!std::isfinite(tolerance) || (std::fabs(n1 - n2) <= tolerance && std::fabs(dot) <= tolerance)) return false;
  // User space to page units (the CTM), then page units to device pixels as the path's points.
  const QTransform ctm(a, b, c, d, m.e, m.f);
  const QTransform device(f, 0, 0, -f, -opfx * f - pixfx - 0.5, (height - 0.5) + opfy * f + pixfy);
  const QTransform whole = ctm * device;
  if (!whole.isInvertible()) return false;
  QPainterPathStroker stroker;
  stroker.setWidth(style->lw);
  stroker.setCapStyle(style->cap == 1 ? Qt::RoundCap : style->cap == 2 ? Qt::SquareCap : Qt::FlatCap);
  stroker.setJoinStyle(style->join == 1 ? Qt::RoundJoin : style->join == 2 ? Qt::BevelJoin : Qt::MiterJoin);
  stroker.setMiterLimit(10);
  if (!style->dash.empty()) {
    // Dash lengths in units of the width, written twice so an odd count alternates.
    QList<qreal> pattern;
    bool any = false;
    const size_t n = style->dash.size();
    for (size_t k = 0; k < 2 * n; ++k) {
      const double v = std::max(0.0f, style->dash[k % n]) / style->lw;
      any = any || v > 0;
      pattern.push_back(k % 2 == 0 && v == 0 ? 1e-5 : v);
    }
    if (any) {
      stroker.setDashPattern(pattern);
      stroker.setDashOffset(style->dashphase / style->lw);
    }
  }
  const QPainterPath outline = whole.map(stroker.createStroke(whole.inverted().map(path.Path())));
  gdi::TGraphicsPath filled(gdi::FillMode::Winding);
  QPointF last;
  for (int i = 0; i < outline.elementCount(); ++i) {
    const QPainterPath::Element e = outline.elementAt(i);
    if (e.isMoveTo()) {
      filled.StartFigure();
      last = e;
    } else if (e.isLineTo()) {
      filled.AddLine(static_cast<float>(last.x()), static_cast<float>(last.y()), static_cast<float>(e.x),
                     static_cast<float>(e.y));
      last = e;
    } else if (e.isCurveTo() && i + 2 < outline.elementCount()) {
      const QPointF c1 = e, c2 = outline.elementAt(i + 1), end = outline.elementAt(i + 2);
      filled.AddBezier(static_cast<float>(last.x()), static_cast<float>(last.y()), static_cast<float>(c1.x()),
                       static_cast<float>(c1.y()), static_cast<float>(c2.x()), static_cast<float>(c2.y()),
                       static_cast<float>(end.x()), static_cast<float>(end.y()));
      last = end;
      i += 2;
    }
  }
  return graphics.FillPath(pen.color, pen.alpha, filled);
}

void TPaintRun::DrawImageGdip(const ttext& o, TBild* pic, dib& d) {
  const double z = f;
  if (!(z > 0)) return;
  const TMatrixx& m = o.matrix0;
  // Page edges on the surface's edges, as for paths.
  const QTransform view(z, 0, 0, -z, -0.5, height - 0.5);
  const QTransform image(m.a, m.b, m.c, m.d, m.e - opfx - pixfx / z, m.f - opfy - pixfy / z);
  const QTransform world = image * view;
  if (!world.isInvertible()) return;
  graphics.SetTransform(world);
  // The unit square and no more: a sample covers the pixels its square covers, as a fill does.
  const QRectF dest(0, 1, 1, -1);

  gdi::TImageAttributes attributes;
  bool withattributes = false;
  if (o.imask) {
    const gdi::COLORREF fill = o.col2 & 0xFFFFFF;
    const gdi::COLORREF inverse_fill = gdi::RGB(static_cast<uint8_t>(255 - gdi::GetRValue(fill)),
                                                static_cast<uint8_t>(255 - gdi::GetGValue(fill)),
                                                static_cast<uint8_t>(255 - gdi::GetBValue(fill)));
    if (DibColorCount(d) >= 2 && d.pmi) {
      SetTableColour(d, 0, o.inverted ? inverse_fill : fill);
      SetTableColour(d, 1, o.inverted ? fill : inverse_fill);
    }
    attributes.colorkey = true;
    attributes.low = attributes.high = inverse_fill;
    withattributes = true;
  } else if (pic && pic->istransparent) {
    const int32_t* t = pic->transmask;
    switch (pic->transmaskvalues) {
      case 2:
        if (d.pmi && t[0] >= 0 && t[1] >= 0 && t[0] < DibColorCount(d) && t[1] < DibColorCount(d) &&
            DibColorCount(d) <= 256) {
          attributes.colorkey = true;
          attributes.low = TableColour(d, t[0]);
          attributes.high = TableColour(d, t[1]);
        }
        break;
      case 6: {
        auto c = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
        attributes.colorkey = true;
        attributes.low = gdi::RGB(c(t[0]), c(t[2]), c(t[4]));
        attributes.high = gdi::RGB(c(t[1]), c(t[3]), c(t[5]));
        break;
      }
      case 8: {
        auto c = [](int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
        // More ink is less light: the range's ends swap in RGB, so each channel takes the
        // smaller and the larger of the two.
        uint8_t r1, g1, b1, r2, g2, b2;
        form.CMYKTORGB(c(t[0]), c(t[2]), c(t[4]), c(t[6]), r1, g1, b1);
        form.CMYKTORGB(c(t[1]), c(t[3]), c(t[5]), c(t[7]), r2, g2, b2);
        attributes.low = gdi::RGB(std::min(r1, r2), std::min(g1, g2), std::min(b1, b2));
        attributes.high = gdi::RGB(std::max(r1, r2), std::max(g1, g2), std::max(b1, b2));
        attributes.colorkey = true;
        break;
      }
      default: break;
    }
    withattributes = attributes.colorkey;
  } else if (o.inverted || o.highlighted) {
    attributes.negative = true;
    withattributes = true;
  }
  const QImage img = DibImage(d);
  graphics.SetInterpolationMode(gdi::InterpolationMode::Bicubic);
  if (!graphics.DrawImage(img, dest, QRectF(img.rect()), withattributes ? &attributes : nullptr)) {
    graphics.SetInterpolationMode(gdi::InterpolationMode::NearestNeighbor);
    graphics.DrawImage(img, dest, QRectF(img.rect()), withattributes ? &attributes : nullptr);
  }
  graphics.ResetTransform();
}

}  // namespace vellumor
