// The mouse move's steps for the gestures the release commits: arming a selection move, the
// dragged selection frame (moved, resized, turned, skewed), the dragged path point, the rubber
// band, the tools' plain outlines and the hand. Feedback is drawn on the overlay in the
// selection pen; the values kept here are what the release commits.
#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QScrollBar>
#include <cmath>
#include <numbers>

#include "app/MainForm.h"
#include "interaction/HitTests.h"
#include "interaction/PointerCommon.h"
#include "interaction/PointerRelease.h"
#include "interaction/PressContext.h"
#include "objectedit/MatrixMath.h"
#include "render/PaintBox.h"

namespace vellumor {

using namespace pointer;

namespace {

// The angle of the turn from the press vector a to the pointer vector b about the centre, as
// the selection frame shows it; a zero vector (a press or pointer on the centre) gives 0, not NaN.
float DragAngle(double ax, double ay, double bx, double by, bool snap, double px, double py) {
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  if (la == 0 || lb == 0) return 0;
  double a0 = std::acos(std::clamp(-ay / la, -1.0, 1.0));
  if (ax > 0) a0 = 2 * std::numbers::pi - a0;
  float theta = static_cast<float>(std::acos(std::clamp((ax * bx + ay * by) / (la * lb), -1.0, 1.0)));
  if (snap) SnapWink(theta);
  if (px * std::cos(a0) - py * std::sin(a0) < 0) theta = static_cast<float>(2 * std::numbers::pi - theta);
  return theta;
}

using TPressContext = TMainForm::TPressContext;
void PreviewSelectionTransform(TMainForm& f, TPressContext& pc);
void PreviewVertexDrag(TMainForm& f, TPressContext& pc);

}  // namespace

bool DragGestureMove(TMainForm& f, Qt::KeyboardModifiers, int32_t x, int32_t y) {
  TPressContext pc;
  if (!f.MapPress(pc, x, y)) return false;
  auto overlay = [&](auto draw) {
    std::unique_ptr<TBitmapPart> tbit;
    f.PrepareTBit(tbit);
    if (tbit) draw(tbit->Canvas());
    f.ReleaseTBit(tbit);
  };
  auto outline = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    overlay([&](gdi::TCanvas& c) {
      f.SelectSelectionPen(c);
      f.DrawRectOutline(c, TScreenRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
    });
  };
  auto pointlist = [&] {
    overlay([&](gdi::TCanvas& c) {
      f.SelectSelectionPen(c);
      for (size_t i = 0; i < f.brushcords.size(); ++i) {
        if (i == 0)
          c.MoveTo(f.brushcords[i].x(), f.brushcords[i].y());
        else
          c.LineTo(f.brushcords[i].x(), f.brushcords[i].y());
      }
      if (!f.brushcords.empty()) c.LineTo(pc.X, pc.Y);
    });
  };
  auto checked = [&](const char* name) { return IsChecked(f.Act(QString::fromLatin1(name))); };

  if (f.incanmoveselectedobjects) {
    if (std::abs(f.moveselectedobjectsstartx - pc.X) > 5 || std::abs(f.moveselectedobjectsstarty - pc.Y) > 5) {
      f.incanmoveselectedobjects = false;
      f.inmoveselectedobjects = true;
      f.inmoveselectedglobalrre = f.inmoveselectedglobalrrenew = f.globalrre;
    }
    return true;
  }
  if (f.indragLinePoint) {
    PreviewVertexDrag(f, pc);
    return true;
  }
  if (f.inpencil || f.inpolyline || f.inpolygon || f.inrevisioncloud) {
    f.setcursor_(-3);
    if (f.inpencil) f.brushcords.emplace_back(pc.X, pc.Y);
    pointlist();
    return true;
  }
  if (f.inmarker) {
    f.brushcords.emplace_back(pc.X, pc.Y);
    f.setcursor_(-3);
    pointlist();
    return true;
  }
  if (f.inrectstart || f.inellstart || f.infreehighlightstart) {
    const bool free = f.infreehighlightstart && !f.inrectstart && !f.inellstart;
    outline(free ? f.freehighlightstartx : f.linestartx, free ? f.freehighlightstarty : f.linestarty, pc.X, pc.Y);
    return true;
  }
  if (f.inlinestart || f.inarrowstart) {
    overlay([&](gdi::TCanvas& c) {
      f.SelectSelectionPen(c);
      c.MoveTo(f.linestartx, f.linestarty);
      c.LineTo(pc.X, pc.Y);
    });
    return true;
  }
  for (const auto& [tool, started, line] : {std::tuple{f.inpagecrop, f.inpagecropstart, false},
                                            std::tuple{f.inpagefinerot, f.inpagefinerotstart, true},
                                            std::tuple{f.inpagecopy, f.inpagecopystart, false}}) {
    if (!tool) continue;
    overlay([&](gdi::TCanvas& c) {
      f.SelectSelectionPen(c);
      if (!started) {
        c.MoveTo(pc.X - 5, pc.Y - 5), c.LineTo(pc.X + 5, pc.Y + 5);
        c.MoveTo(pc.X + 5, pc.Y - 5), c.LineTo(pc.X - 5, pc.Y + 5);
      } else if (line) {
        c.MoveTo(pc.X, pc.Y), c.LineTo(f.pagecropstartx, f.pagecropstarty);
      } else {
        f.DrawRectOutline(c, TScreenRect{std::min(pc.X, f.pagecropstartx), std::min(pc.Y, f.pagecropstarty),
                                       std::max(pc.X, f.pagecropstartx), std::max(pc.Y, f.pagecropstarty)});
      }
    });
    return true;
  }
  if (f.inmoveselectedobjects) {
    PreviewSelectionTransform(f, pc);
    return true;
  }
  if (f.ZeigerBtnchecked && (IsChecked(f.Zeiger1Btn) || checked("Selection1")) && f.inzeigerselect) {
    if (std::abs(pc.X - f.zeigerselectstartx) >= 5 || std::abs(f.zeigerselectstarty - pc.Y) >= 5)
      outline(f.zeigerselectstartx, f.zeigerselectstarty, pc.X, pc.Y);
    return true;
  }
  if (f.texteditmarking) {
    f.textmarkingsx = pc.X, f.textmarkingsy = pc.Y;
    if (f.PaintBox1) RepaintPageView(f.PaintBox1);
    return true;
  }
  if (f.textmarking) {
    f.textmarkingsx2 = pc.X, f.textmarkingsy2 = pc.Y;
    if (f.PaintBox1) RepaintPageView(f.PaintBox1);
    return true;
  }
  if (f.ziehen) {
    // The raw pointer: the page moves under it while the view scrolls.
    if (f.HorzScrollBar) f.HorzScrollBar->setValue(f.ziehhorz + f.ziehx - x);
    if (f.VertScrollbar) f.VertScrollbar->setValue(f.ziehvert + f.ziehy - y);
    return true;
  }
  return false;
}

namespace {

void PreviewSelectionTransform(TMainForm& f, TPressContext& pc) {
  {
    const Qt::KeyboardModifiers keys = KeyState();
    if (keys & Qt::ShiftModifier)
      pc.Y = f.moveselectedobjectsstarty;
    else if (keys & Qt::ControlModifier)
      pc.X = f.moveselectedobjectsstartx;
  }
  const bool alt = KeyState() & Qt::AltModifier;
  QString readout;
  const int32_t dx = pc.X - f.moveselectedobjectsstartx, dy = pc.Y - f.moveselectedobjectsstarty;
  const TScreenRect s = f.inmoveselectedglobalrre;
  const int32_t code = f.inmoveselecteddragmod2;
  std::unique_ptr<TBitmapPart> tbit;
  f.PrepareTBit(tbit);
  gdi::TCanvas* canvas = tbit ? &tbit->Canvas() : nullptr;
  // The outline of the selected runs and pictures under a transform, in the selection pen.
  auto drawmarks = [&](const TMatrixx& m) {
    if (!canvas) return;
    f.SelectSelectionPen(*canvas);
    for (uint32_t i = 0; i < f.texte.Count(); ++i) {
      const ttext& o = f.texte[i];
      if (!o.selected || o.page != pc.page || (o.objtyp != kObjText && o.objtyp != kObjPicture)) continue;
      int32_t xs[4] = {o.selectedhhrect.x1, o.selectedhhrect.x3, o.selectedhhrect.x2, o.selectedhhrect.x4};
      int32_t ys[4] = {o.selectedhhrect.y1, o.selectedhhrect.y3, o.selectedhhrect.y2, o.selectedhhrect.y4};
      for (int k = 0; k < 4; ++k) TransFormPointInt(xs[k], ys[k], m);
      canvas->MoveTo(xs[3], ys[3]);
      for (int k = 0; k < 4; ++k) canvas->LineTo(xs[k], ys[k]);
    }
  };
  auto drawframe = [&](const TMatrixx& m) {
    if (!canvas) return;
    int32_t xs[4] = {f.globalrre.left, f.globalrre.right, f.globalrre.right, f.globalrre.left};
    int32_t ys[4] = {f.globalrre.top, f.globalrre.top, f.globalrre.bottom, f.globalrre.bottom};
    for (int k = 0; k < 4; ++k) TransFormPointInt(xs[k], ys[k], m);
    canvas->SetPen(gdi::RGB(0, 0, 0), 1);
    canvas->MoveTo(xs[3], ys[3]);
    for (int k = 0; k < 4; ++k) canvas->LineTo(xs[k], ys[k]);
  };
  if (code == 0 || code == 9) {
    f.globalrre = TScreenRect{s.left + dx, s.top + dy, s.right + dx, s.bottom + dy};
    const int32_t l0 = f.globalrre.left, t0 = f.globalrre.top;
    if (!alt) SnapRectToObjects(f, canvas, f.globalrre);
    drawmarks(Translation(dx + f.globalrre.left - l0, dy + f.globalrre.top - t0));
  } else if (code >= 1 && code <= 8) {
    TScreenRect g = s;
    if (code == 1 || code == 3 || code == 7) g.left += dx;
    if (code == 2 || code == 4 || code == 8) g.right += dx;
    if (code == 1 || code == 2 || code == 5) g.top += dy;
    if (code == 3 || code == 4 || code == 6) g.bottom += dy;
    if (code <= 4 && !alt) {
      // Corners keep the start frame's proportions; the larger factor wins.
      const double w0 = s.right - s.left + 1, h0 = s.bottom - s.top + 1;
      int32_t w = g.right - g.left + 1;
      const int32_t dh = g.bottom - g.top + 1;
      int32_t h = w0 != 0 ? SatRound(w * h0 / w0) : dh;
      if (h < dh) {
        h = dh;
        w = h0 != 0 ? SatRound(h * w0 / h0) : w;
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
    const float theta = DragAngle(f.moveselectedobjectsstartx - cx, f.moveselectedobjectsstarty - cy, pc.X - cx, pc.Y - cy,
                                  !alt, pc.X - cx, pc.Y - cy);
    f.inmoveselectedRotwink = theta;
    const double d = theta * 180 / std::numbers::pi;
    readout = QString::number(d > 180 ? -(360 - d) : d, 'f', 2) + QChar(0x00B0);
    const TMatrixx m = MakeRotMatrix(-theta, f.inmoveselectedRotX, f.inmoveselectedRotY, 1, 0, 0);
    drawmarks(m);
    drawframe(m);
  } else if (code >= 12 && code <= 15) {
    const TMatrixx m = MakeSkewMatrix(code, f.globalrre, f.moveselectedobjectsstartx - pc.X,
                                      f.moveselectedobjectsstarty - pc.Y, 1, 0, 0, true, pc.H);
    drawmarks(m);
    drawframe(m);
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

void PreviewVertexDrag(TMainForm& f, TPressContext& pc) {
  const Qt::KeyboardModifiers keys = KeyState();
  if (keys & Qt::ControlModifier) pc.X = f.LineDragStartx;
  if (keys & Qt::ShiftModifier) pc.Y = f.LineDragStarty;
  f.setcursor_(-3);
  std::unique_ptr<TBitmapPart> tbit;
  f.PrepareTBit(tbit);
  gdi::TCanvas* canvas = tbit ? &tbit->Canvas() : nullptr;
  const double s = pc.s();
  const float mx = f.apage->pagebox.x1, my = f.apage->pagebox.y1;
  auto pix = [&](float u, float v) {
    return std::pair<int32_t, int32_t>{SatRound((u - mx) * s), pc.H - SatRound((v - my) * s)};
  };
  if (f.LineObj >= 0 && static_cast<uint32_t>(f.LineObj) < f.texte.Count()) {
    ttext& o = f.texte[static_cast<uint32_t>(f.LineObj)];
    if (o.objtyp == kObjPath && o.selected && o.page == pc.page && o.path) {
      const float nx = static_cast<float>(f.LineOldDoubleX + (pc.X - f.LineDragStartx) / s);
      const float ny = static_cast<float>(f.LineOldDoubleY - (pc.Y - f.LineDragStarty) / s);
      int32_t n = 0;
      if (canvas) canvas->SetPen(gdi::RGB(255, 0, 0), 1);
      for (uint32_t k = 0; k < o.path->Count(); ++k) {
        TPathPoint& p = (*o.path)[k];
        if (p.closep) continue;
        float* pts[3][2] = {{&p.x2, &p.y2}, {nullptr, nullptr}, {nullptr, nullptr}};
        int count = 1;
        if (p.drawn && p.iscurve) {
          pts[0][0] = &p.cx1, pts[0][1] = &p.cy1, pts[1][0] = &p.cx2, pts[1][1] = &p.cy2, pts[2][0] = &p.x2,
          pts[2][1] = &p.y2;
          count = 3;
        }
        for (int j = 0; j < count; ++j, ++n)
          if (n == o.linenr) *pts[j][0] = nx, *pts[j][1] = ny;
        // A straight segment keeps its control points on its ends; the next one starts here.
        if (!p.iscurve) p.cx1 = p.x1, p.cy1 = p.y1, p.cx2 = p.x2, p.cy2 = p.y2;
        if (k + 1 < o.path->Count()) {
          TPathPoint& next = (*o.path)[k + 1];
          next.x1 = p.x2, next.y1 = p.y2;
          if (!next.iscurve) next.cx1 = p.x2, next.cy1 = p.y2;
        }
        if (!canvas) continue;
        const auto [ex, ey] = pix(p.x2, p.y2);
        if (p.drawn) {
          const auto [sx, sy] = pix(p.x1, p.y1);
          canvas->MoveTo(sx, sy);
          canvas->LineTo(ex, ey);
        }
      }
    }
  }
  if (canvas) {
    const int32_t cx = pc.X + f.Lineoldx - f.LineDragStartx, cy = pc.Y + f.Lineoldy - f.LineDragStarty;
    canvas->SetPen(gdi::RGB(0, 0, 0), 1);
    canvas->SetBrushColor(gdi::RGB(0, 0, 255));
    canvas->Rectangle(cx - 5, cy - 5, cx + 5, cy + 5);
  }
  f.ReleaseTBit(tbit);
}

}  // namespace

}  // namespace vellumor
