// Live previews of gestures under way, drawn on the overlay (a copy of the page's cached picture)
// so each move starts from the clean page: the annotation tools' shapes in the line and fill
// colours and line width they will be made with, and the selection frame moved, resized, turned
// or skewed as the release would commit it.
#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "interaction/HitTests.h"
#include "interaction/PointerCommon.h"
#include "interaction/PointerMove.h"
#include "interaction/PointerRelease.h"
#include "interaction/PressContext.h"
#include "objectedit/MatrixMath.h"
#include "render/BitmapPart.h"

namespace vellumor {

using namespace pointer;

namespace {

gdi::COLORREF PreviewColorRef(const TColorShape* shape, QColor fallback) {
  const QColor c = shape ? shape->Brush().Color.toRgb() : fallback;
  return gdi::RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}

// The pen a new annotation will be drawn with: line colour, the line width in page pixels.
gdi::TGdipPen PreviewToolPen(TMainForm& form) {
  gdi::TGdipPen pen;
  pen.color = PreviewColorRef(form.Shape1, Qt::black);
  const double s = form.ViewDpi() / 72.0 * (form.zoomed ? form.zoomed->value() : 100.0) / 100.0;
  const double w = form.LinieEd ? form.LinieEd->value() : 1.0;
  // Bounded: a width far past the page would only make the painter slow.
  pen.width = static_cast<float>(std::clamp(w * s, 0.0, 1e4));
  return pen;
}

// An ellipse inscribed in (l, t)-(r, b) as four Bezier quarters.
void AddPreviewEllipse(gdi::TGraphicsPath& path, float l, float t, float r, float b) {
  constexpr float k = 0.5522848f;
  const float cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  path.AddBezier(cx + rx, cy, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
  path.AddBezier(cx, cy + ry, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
  path.AddBezier(cx - rx, cy, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
  path.AddBezier(cx, cy - ry, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
  path.CloseFigure();
}

// The turn from the press vector a to the pointer vector b about the centre, 0 to 2 pi; none
// while the press or the pointer lies on the centre (no direction there).
std::optional<float> PreviewDragAngle(double ax, double ay, double bx, double by, bool snap) {
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  if (la == 0 || lb == 0) return std::nullopt;
  double a0 = std::acos(std::clamp(-ay / la, -1.0, 1.0));
  if (ax > 0) a0 = 2 * std::numbers::pi - a0;
  // Clamped: rounding can put the cosine of parallel vectors just past 1, and acos gives NaN.
  float theta = static_cast<float>(std::acos(std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0)));
  if (snap) SnapWink(theta);
  if (bx * std::cos(a0) - by * std::sin(a0) < 0) theta = static_cast<float>(2 * std::numbers::pi - theta);
  return theta;
}

void TransformMark(TTextMarkInt& m, const TMatrixx& t) {
  TransFormPointInt(m.x1, m.y1, t);
  TransFormPointInt(m.x2, m.y2, t);
  TransFormPointInt(m.x3, m.y3, t);
  TransFormPointInt(m.x4, m.y4, t);
}

}  // namespace

void PreviewAnnotPointList(TMainForm& form, gdi::TCanvas& canvas, int32_t x, int32_t y) {
  gdi::TGraphics g(canvas);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  gdi::TGraphicsPath path(gdi::FillMode::Alternate);
  QPoint prev(x, y);
  for (size_t i = 0; i < form.brushcords.size(); ++i) {
    const QPoint p = form.brushcords[i];
    if (i > 0) path.AddLine(prev.x(), prev.y(), p.x(), p.y());
    prev = p;
  }
  path.AddLine(prev.x(), prev.y(), x, y);
  if (form.inpolygon) {
    path.CloseFigure();
    g.FillPath(PreviewColorRef(form.Shape2, Qt::white), 255, path);
  }
  g.DrawPath(PreviewToolPen(form), path);
}

void PreviewAnnotBox(TMainForm& form, gdi::TCanvas& canvas, bool rectangle, int32_t x, int32_t y) {
  gdi::TGraphics g(canvas);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  const float l = static_cast<float>(std::min(form.linestartx, x)), r = static_cast<float>(std::max(form.linestartx, x));
  const float t = static_cast<float>(std::min(form.linestarty, y)), b = static_cast<float>(std::max(form.linestarty, y));
  gdi::TGraphicsPath path(gdi::FillMode::Alternate);
  if (rectangle) {
    path.AddLine(l, t, r, t);
    path.AddLine(r, t, r, b);
    path.AddLine(r, b, l, b);
    path.CloseFigure();
  } else {
    AddPreviewEllipse(path, l, t, r, b);
  }
  // The fill goes on last and covers the inner half of the outline.
  g.DrawPath(PreviewToolPen(form), path);
  g.FillPath(PreviewColorRef(form.Shape2, Qt::white), 255, path);
}

void PreviewAnnotLine(TMainForm& form, gdi::TCanvas& canvas, int32_t x, int32_t y) {
  gdi::TGraphics g(canvas);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  gdi::TGraphicsPath path;
  path.AddLine(static_cast<float>(form.linestartx), static_cast<float>(form.linestarty), static_cast<float>(x),
               static_cast<float>(y));
  g.DrawPath(PreviewToolPen(form), path);
}

void PreviewSelectionTransform(TMainForm& f, TMainForm::TPressContext& pc) {
  std::unique_ptr<TBitmapPart> tbit;
  f.PrepareTBit(tbit);
  gdi::TCanvas* canvas = tbit ? &tbit->Canvas() : nullptr;
  const Qt::KeyboardModifiers keys = KeyState();
  if (keys & Qt::ShiftModifier)
    pc.Y = f.moveselectedobjectsstarty;
  else if (keys & Qt::ControlModifier)
    pc.X = f.moveselectedobjectsstartx;
  const bool alt = keys & Qt::AltModifier;
  QString readout;
  const int32_t dx = pc.X - f.moveselectedobjectsstartx, dy = pc.Y - f.moveselectedobjectsstarty;
  const TScreenRect s = f.inmoveselectedglobalrre;
  const int32_t code = f.inmoveselecteddragmod2;

  // The selected runs and pictures of the page as their frames under t.
  auto drawmarks = [&](const TMatrixx& t) {
    if (!canvas) return;
    for (uint32_t i = 0; i < f.texte.Count(); ++i) {
      const ttext& o = f.texte[i];
      if (!o.selected || o.page != pc.page || (o.objtyp != kObjText && o.objtyp != kObjPicture)) continue;
      TTextMarkInt m = o.selectedhhrect;
      TransformMark(m, t);
      f.DrawTextMark(*canvas, m, 0);
    }
  };
  // The frame under t, inverted against the page so it shows on any colour.
  auto drawframe = [&](const TMatrixx& t) {
    if (!canvas) return;
    int32_t xs[4] = {f.globalrre.left, f.globalrre.right, f.globalrre.right, f.globalrre.left};
    int32_t ys[4] = {f.globalrre.top, f.globalrre.top, f.globalrre.bottom, f.globalrre.bottom};
    for (int k = 0; k < 4; ++k) TransFormPointInt(xs[k], ys[k], t);
    if (QPainter* p = canvas->Painter()) {
      p->setTransform(canvas->WorldTransform());
      p->setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
      p->setPen(QPen(Qt::black, 1));
      const QPoint poly[5] = {{xs[0], ys[0]}, {xs[1], ys[1]}, {xs[2], ys[2]}, {xs[3], ys[3]}, {xs[0], ys[0]}};
      p->drawPolyline(poly, 5);
      p->setCompositionMode(QPainter::CompositionMode_SourceOver);
      canvas->ReleasePainter();
    }
    canvas->SetBrushColor(gdi::RGB(0, 0, 0));
  };

  if (code == 0 || code == 9) {
    f.globalrre = TScreenRect{s.left + dx, s.top + dy, s.right + dx, s.bottom + dy};
    const int32_t l0 = f.globalrre.left, t0 = f.globalrre.top;
    if (!alt) SnapRectToObjects(f, canvas, f.globalrre);
    drawmarks(Translation(dx + f.globalrre.left - l0, dy + f.globalrre.top - t0));
    // Path points follow the pointer itself, not the snapped frame.
    if (canvas && f.apage) {
      const float M = f.apage->pagebox.x1, Mb = f.apage->pagebox.y1;
      ttext* const kept = f.atext;
      for (uint32_t i = 0; i < f.texte.Count(); ++i) {
        ttext& o = f.texte[i];
        if (!o.selected || o.page != pc.page || o.objtyp != kObjPath || o.saveclippath || o.restoreclippath) continue;
        f.atext = &o;
        f.drawvectorpoints(*canvas, static_cast<float>(pc.s()), M, Mb, pc.H, dx, dy, M, Mb, 0, 0);
      }
      f.atext = kept;
    }
  } else if (code >= 1 && code <= 8) {
    TScreenRect g = s;
    if (code == 1 || code == 3 || code == 7) g.left += dx;
    if (code == 2 || code == 4 || code == 8) g.right += dx;
    if (code == 1 || code == 2 || code == 5) g.top += dy;
    if (code == 3 || code == 4 || code == 6) g.bottom += dy;
    const double w0 = s.right - s.left + 1, h0 = s.bottom - s.top + 1;
    // Corners keep the start frame's proportions (the larger factor wins); a start frame
    // without a positive size has none to keep.
    if (code <= 4 && !alt && w0 > 0 && h0 > 0) {
      int32_t w = g.right - g.left + 1;
      const int32_t dh = g.bottom - g.top + 1;
      int32_t h = SatRound(w * h0 / w0);
      if (h < dh) {
        h = dh;
        w = SatRound(h * w0 / h0);
      }
      switch (code) {
        case 1: g = TScreenRect{s.right - w, s.bottom - h, s.right, s.bottom}; break;
        case 2: g = TScreenRect{s.left, s.bottom - h, s.left + w, s.bottom}; break;
        case 3: g = TScreenRect{s.right - w, s.top, s.right, s.top + h}; break;
        default: g = TScreenRect{s.left, s.top, s.left + w, s.top + h}; break;
      }
    }
    f.globalrre = g;
  } else if (code == 10) {
    f.inmoveselectedRotX = f.inmoveselectedRotXstart + dx;
    f.inmoveselectedRotY = f.inmoveselectedRotYstart + dy;
  } else if (code == 11) {
    const double cx = f.inmoveselectedRotX, cy = f.inmoveselectedRotY;
    // On the centre the angle has no direction: the last one stays.
    if (const auto theta = PreviewDragAngle(f.moveselectedobjectsstartx - cx, f.moveselectedobjectsstarty - cy,
                                            pc.X - cx, pc.Y - cy, !alt))
      f.inmoveselectedRotwink = *theta;
    const double d = f.inmoveselectedRotwink * 180 / std::numbers::pi;
    readout = QLocale().toString(d > 180 ? -(360 - d) : d, 'f', 2) + QChar(0x00B0);
    const TMatrixx t = MakeRotMatrix(-f.inmoveselectedRotwink, f.inmoveselectedRotX, f.inmoveselectedRotY, 1, 0, 0);
    drawmarks(t);
    drawframe(t);
  } else if (code >= 12 && code <= 15) {
    const TMatrixx t = MakeSkewMatrix(code, f.globalrre, f.moveselectedobjectsstartx - pc.X,
                                      f.moveselectedobjectsstarty - pc.Y, 1, 0, 0, true, pc.H);
    drawmarks(t);
    drawframe(t);
  }
  f.inmoveselectedglobalrrenew = f.globalrre;
  if (canvas) {
    if (f.inmoveselectedrotate)
      f.markrecrotate(*canvas, f.globalrre);
    else
      f.markrec(*canvas, f.globalrre);
  }
  f.ReleaseTBit(tbit);
  if (f.StatusPanel0) f.StatusPanel0->setText(readout);
}

}  // namespace vellumor
