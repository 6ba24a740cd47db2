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
#include "interaction/PointerMove.h"
#include "interaction/PointerRelease.h"
#include "interaction/PressContext.h"
#include "objectedit/MatrixMath.h"
#include "render/PaintBox.h"

namespace vellumor {

using namespace pointer;

namespace {

using TPressContext = TMainForm::TPressContext;
void PreviewVertexDrag(TMainForm& f, TPressContext& pc);

}  // namespace

// The first raised flag takes the move, shows its feedback and returns true; false means that no
// page could be mapped or no gesture tested here is running.
bool DragGestureMove(TMainForm& f, Qt::KeyboardModifiers, int32_t x, int32_t y) {
  TPressContext pc;
  if (!f.MapPress(pc, x, y)) return false;
  // PrepareTBit may leave tbit null; then nothing is drawn, but ReleaseTBit is still called, so
  // each prepare has its release.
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
    // A drag starts at more than 5 pixels on either axis: 5 still counts as a click, 6 starts it.
    // Both frames begin as globalrre, because CommitSelectionDrag takes equal frames for a click
    // that switches the handles.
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
    // The pencil gathers a point at each move; the other three gain points only at the press.
    if (f.inpencil) f.brushcords.emplace_back(pc.X, pc.Y);
    overlay([&](gdi::TCanvas& c) { PreviewAnnotPointList(f, c, pc.X, pc.Y); });
    return true;
  }
  if (f.inmarker) {
    f.brushcords.emplace_back(pc.X, pc.Y);
    f.setcursor_(-3);
    pointlist();
    return true;
  }
  if (f.inrectstart || f.inellstart) {
    overlay([&](gdi::TCanvas& c) { PreviewAnnotBox(f, c, f.inrectstart, pc.X, pc.Y); });
    return true;
  }
  if (f.infreehighlightstart) {
    outline(f.freehighlightstartx, f.freehighlightstarty, pc.X, pc.Y);
    return true;
  }
  if (f.inlinestart || f.inarrowstart) {
    overlay([&](gdi::TCanvas& c) { PreviewAnnotLine(f, c, pc.X, pc.Y); });
    return true;
  }
  // The three page tools differ only in their feedback: a cross at the pointer until the start
  // flag is up, then a line for inpagefinerot and a rectangle for the other two.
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
    // The same limit as in RubberBandSelect, which drops a band under 5 pixels on both axes: 4 by
    // 4 is neither drawn nor evaluated, 5 by 0 is both.
    if (std::abs(pc.X - f.zeigerselectstartx) >= 5 || std::abs(f.zeigerselectstarty - pc.Y) >= 5)
      outline(f.zeigerselectstartx, f.zeigerselectstarty, pc.X, pc.Y);
    return true;
  }
  if (f.texteditmarking) {
    // This marking moves the first pair of coordinates; the markup tools below move the second
    // pair and leave the first at the press.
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
    // With ziehvert = 200 and ziehy = 300, a pointer at y = 250 gives 200 + 300 - 250 = 250:
    // dragging up scrolls down.
    if (f.VertScrollbar) f.VertScrollbar->setValue(f.ziehvert + f.ziehy - y);
    return true;
  }
  return false;
}

namespace {

// The drag changes the points of the object's own path, not a copy, so CommitPathPointDrag only
// has to rewrite the object at the release.
void PreviewVertexDrag(TMainForm& f, TPressContext& pc) {
  const Qt::KeyboardModifiers keys = KeyState();
  // Control holds the point's column, Shift its row; with both the point stays at its start.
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
      // Counted from the kept start values, not from the last move, so rounding does not pile up.
      // At s = 2 a drag of 30 pixels right and 10 down gives +15 and -5 units, as page y grows
      // upward.
      const float nx = static_cast<float>(f.LineOldDoubleX + (pc.X - f.LineDragStartx) / s);
      const float ny = static_cast<float>(f.LineOldDoubleY - (pc.Y - f.LineDragStarty) / s);
      // n numbers the points along the path, and linenr must follow the same count: a close takes
      // none, a move or line one, a drawn curve three. For move, curve, line the numbers are 0,
      // then 1 to 3, then 4.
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
        // The next segment must start where this one ends, or the path would tear at the dragged
        // point.
        if (k + 1 < o.path->Count()) {
          TPathPoint& next = (*o.path)[k + 1];
          next.x1 = p.x2, next.y1 = p.y2;
          if (!next.iscurve) next.cx1 = p.x2, next.cy1 = p.y2;
        }
        // Tested only after the points are written, so the path follows the drag even without a
        // canvas.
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
    // The handle sits at its old centre plus the drag, so grabbing it off centre does not make it
    // jump to the pointer.
    const int32_t cx = pc.X + f.Lineoldx - f.LineDragStartx, cy = pc.Y + f.Lineoldy - f.LineDragStarty;
    canvas->SetPen(gdi::RGB(0, 0, 0), 1);
    canvas->SetBrushColor(gdi::RGB(0, 0, 255));
    canvas->Rectangle(cx - 5, cy - 5, cx + 5, cy + 5);
  }
  f.ReleaseTBit(tbit);
}

}  // namespace

}  // namespace vellumor
