// Handle drags of annotations and form fields. Every step starts again from what the annotation
// was at the press (ox1..oy2, opointx..), so a move only rewrites the record in memory and the
// release commits the last one. A corner or edge resizes the rectangle, the inside moves every
// selected annotation of the page, a line's end or a vertex moves that one point.
#include "interaction/AnnotDrag.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "annotations/AnnotationWindow.h"
#include "app/MainForm.h"
#include "app/SettingsDialogs.h"
#include "interaction/HitTests.h"
#include "interaction/PointerCommon.h"
#include "render/BitmapPart.h"
#include "render/PaintBox.h"

namespace vellumor {

using namespace pointer;

namespace {

// Set by a move that applied the drag; a release without one is a click and changes nothing.
constexpr const char* kAnnotDragMovedProperty = "annotDragMoved";

bool AnnotDragIsLineEndOrVertex(int32_t code) { return code == 45 || code == 46 || code == 47; }

// The kinds whose look is drawn from their geometry: an appearance made for the old shape would
// show it still (line, square, circle, polygon, polyline, ink).
bool AnnotDragDrawnFromGeometry(int32_t kind) {
  return kind == 9 || kind == 10 || kind == 11 || kind == 12 || kind == 13 || kind == 16;
}

TComment* AnnotDragSelected(TMainForm& f) {
  if (!f.apage || !f.apage->annots) return nullptr;
  const int32_t sel = f.apage->selcomment;
  if (sel < 1 || static_cast<uint32_t>(sel) > f.apage->annots->Count()) return nullptr;
  return &(*f.apage->annots)[static_cast<uint32_t>(sel - 1)];
}

double AnnotDragGrid(TMainForm& f) {
  if (!TMainForm::Checked(f.UseFormGridCheck, false) || !f.GridWidthForm || !f.GridWidthForm->GridInEd) return 0;
  return f.GridWidthForm->GridInEd->value();
}

bool AnnotDragGeometryDiffers(const TComment& c) {
  return c.x1 != c.ox1 || c.y1 != c.oy1 || c.x2 != c.ox2 || c.y2 != c.oy2;
}

}  // namespace

int32_t DragAnnotRect(int32_t code, const TAnnotInchRect& start, TAnnotInchRect& cur, int32_t dx, int32_t dy, double f,
                      float mleft, double grid) {
  if (code < 1 || code > 9) return code;
  const double m = mleft / 72.0;
  // Whole pixels of the start rectangle, saturated: a hostile rectangle stays far off the page.
  double L = SatRound((start.x1 - m) * f), T = SatRound(start.y1 * f);
  double W = SatRound((start.x2 - m) * f) - L, H = SatRound(start.y2 * f) - T;
  bool left = false, top = false, right = false, bottom = false;
  const double gx = dx, gy = dy;
  auto moveleft = [&] { W = W + L - (gx + 10), L = gx + 10, left = true; };
  auto movetop = [&] { H = H + T - (gy + 10), T = gy + 10, top = true; };
  auto moveright = [&] { W = (gx - 10) - L, right = true; };
  auto movebottom = [&] { H = (gy - 10) - T, bottom = true; };
  switch (code) {
    case 1: moveleft(), movetop(); break;
    case 2: moveright(), movetop(); break;
    case 3: moveleft(), movebottom(); break;
    case 4: moveright(), movebottom(); break;
    case 5: movetop(); break;
    case 6: movebottom(); break;
    case 7: moveleft(); break;
    case 8: moveright(); break;
    default:  // 9: moved, size kept
      L += gx, T += gy;
      left = top = right = bottom = true;
      break;
  }
  if (W < 0) {
    static constexpr int32_t kMirrorX[10] = {0, 2, 1, 4, 3, 5, 6, 8, 7, 9};
    code = kMirrorX[code];
    W = -W;
    L -= W;
  }
  if (H < 0) {
    static constexpr int32_t kMirrorY[10] = {0, 3, 4, 1, 2, 6, 5, 7, 8, 9};
    code = kMirrorY[code];
    H = -H;
    T -= H;
  }
  // Nothing leaves past the page's left or top edge; right and down there is no limit.
  if (L + W < 0) L = -W;
  if (T + H < 0) T = -H;
  const float w1 = cur.x2 - cur.x1, h1 = cur.y2 - cur.y1;
  // A grid of width 0 is no grid (it would divide by zero).
  auto snap = [grid](double v) { return static_cast<float>(grid > 0 ? std::nearbyint(v / grid) * grid : v); };
  if (left) cur.x1 = snap(L / f + m);
  if (top) cur.y1 = snap(T / f);
  if (right) cur.x2 = snap((L + W + 1) / f + m);
  if (bottom) cur.y2 = snap((T + H + 1) / f);
  if (code == 9) {
    cur.x2 = cur.x1 + w1;
    cur.y2 = cur.y1 + h1;
  }
  return code;
}

void FitRectToLine(TComment& c) {
  float* l = c.lline;
  // Each axis: from the smaller end, as long as the ends lie apart.
  auto span = [](float a, float b, float origin, float& lo, float& hi) {
    lo = std::min(a, b) + origin;
    hi = lo + std::abs(b - a);
  };
  span(l[0], l[2], c.ox1, c.x1, c.x2);
  span(l[1], l[3], c.oy1, c.y1, c.y2);
  // The ends stay where they were on the page, now relative to the new corner.
  const float sx = c.ox1 - c.x1, sy = c.oy1 - c.y1;
  l[0] += sx, l[2] += sx;
  l[1] += sy, l[3] += sy;
}

void dragit(TMainForm& f, int32_t x, int32_t y) {
  const int32_t nr = f.PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > f.pages.Count() || !f.acom) return;
  f.apage = &f.pages[static_cast<uint32_t>(nr - 1)];
  TComment& c = *f.acom;
  const double s = f.ViewDpi() * (f.zoomed ? f.zoomed->value() : 100.0) / 100.0;
  const int32_t dx = x - f.ausx, dy = y - f.ausy;
  const auto ix = static_cast<float>(dx / s), iy = static_cast<float>(dy / s);
  switch (f.dragmod) {
    case 45:
      c.lline[0] = f.opointx + ix, c.lline[1] = f.opointy + iy, c.lline[2] = f.opointx2, c.lline[3] = f.opointy2;
      return FitRectToLine(c);
    case 46:
      c.lline[0] = f.opointx, c.lline[1] = f.opointy, c.lline[2] = f.opointx2 + ix, c.lline[3] = f.opointy2 + iy;
      return FitRectToLine(c);
    case 47:
      if (c.ink && f.inknrtodrag >= 0 && static_cast<uint32_t>(f.inknrtodrag) < c.ink->Count()) {
        TInkPoint& p = (*c.ink)[static_cast<uint32_t>(f.inknrtodrag)];
        p.x = f.opointx + ix, p.y = f.opointy + iy;
      }
      return;
    default: {
      TAnnotInchRect cur{c.x1, c.y1, c.x2, c.y2};
      f.dragmod = DragAnnotRect(f.dragmod, TAnnotInchRect{c.ox1, c.oy1, c.ox2, c.oy2}, cur, dx, dy, s,
                                f.apage->pagebox.x1, AnnotDragGrid(f));
      c.x1 = cur.x1, c.y1 = cur.y1, c.x2 = cur.x2, c.y2 = cur.y2;
    }
  }
}

bool AnnotDragMove(TMainForm& f, const TMainForm::TPressContext& pc) {
  if (!f.canstartdragcomment && f.draging != 1) return false;
  if (f.canstartdragcomment) {
    if (std::abs(f.canstartdragcommentx - pc.X) <= 5 && std::abs(f.canstartdragcommenty - pc.Y) <= 5) return true;
    f.canstartdragcomment = false;
    f.dragmod = 9;
    TComment* sel = AnnotDragSelected(f);
    // A fixed form field is never dragged.
    if (sel && sel->kind == 7 && TMainForm::Checked(f.Act(QStringLiteral("FixFormFieldPosition")), false)) return true;
    f.draging = 1;
    if (f.apage && f.apage->annots)
      for (uint32_t i = f.apage->annots->Count(); i-- > 0;) {
        TComment& c = (*f.apage->annots)[i];
        c.ox1 = c.x1, c.oy1 = c.y1, c.ox2 = c.x2, c.oy2 = c.y2;
      }
    f.ausx = f.canstartdragcommentx, f.ausy = f.canstartdragcommenty;
    if (sel) {
      f.acom = sel;
      dragit(f, pc.X, pc.Y);
      f.setProperty(kAnnotDragMovedProperty, true);
    }
    return true;
  }
  std::unique_ptr<TBitmapPart> tbit;
  f.PrepareTBit(tbit);
  if (TComment* sel = AnnotDragSelected(f); sel && tbit) {
    f.acom = sel;
    dragit(f, pc.X, pc.Y);
    f.setProperty(kAnnotDragMovedProperty, true);
    const TComment& c = *sel;
    const double s = pc.f();
    const float M = f.apage->pagebox.x1;
    gdi::TCanvas& canvas = tbit->Canvas();
    const int32_t code = f.dragmod;
    if (c.kind == 9 && (code == 9 || code == 45 || code == 46)) {
      auto px = [&](float u) { return static_cast<float>(InchToPixelX(static_cast<double>(u) + c.x1, M, s)); };
      auto py = [&](float v) { return static_cast<float>(InchToPixelY(static_cast<double>(v) + c.y1, s)); };
      f.DrawBlinkLine(canvas, px(c.lline[0]), py(c.lline[1]), px(c.lline[2]), py(c.lline[3]), true);
    } else if ((c.kind == 16 || c.kind == 12 || c.kind == 13) && (code == 9 || code == 47)) {
      f.DrawBlinkInk(canvas);
    }
    if (!AnnotDragIsLineEndOrVertex(code)) f.markrechilightSurround(canvas, AnnotationPixelRect(c, s, M));
  }
  f.ReleaseTBit(tbit);
  return true;
}

void CommitAnnotDrag(TMainForm& f, const TMainForm::TPressContext& pc) {
  f.draging = 0;
  const bool moved = f.property(kAnnotDragMovedProperty).toBool();
  f.setProperty(kAnnotDragMovedProperty, false);
  // A press on a handle and a release without a move in between is a click: nothing moves.
  if (!moved || !f.apage || !f.apage->annots) return;
  TDynaArray<TComment>& coms = *f.apage->annots;
  bool changed = false;
  if (f.dragmod == 9) {
    for (uint32_t i = coms.Count(); i-- > 0;) {
      if (!coms[i].selected) continue;
      f.acom = &coms[i];
      dragit(f, pc.X, pc.Y);
    }
    // A pop-up follows the annotation it belongs to, unless it was moved itself.
    for (uint32_t i = 0; i < coms.Count(); ++i) {
      const TComment& owner = coms[i];
      if (!owner.selected || owner.kind == 17 || !owner.popupsetted) continue;
      f.acom = &coms[i];
      if (!f.FindPopup() || f.anr < 0 || static_cast<uint32_t>(f.anr) >= coms.Count()) continue;
      TComment& pop = coms[static_cast<uint32_t>(f.anr)];
      if (pop.selected) continue;
      const float mx = owner.x1 - owner.ox1, my = owner.y1 - owner.oy1;
      pop.x1 = pop.ox1 + mx, pop.x2 = pop.ox2 + mx;
      pop.y1 = pop.oy1 + my, pop.y2 = pop.oy2 + my;
    }
    for (uint32_t i = 0; i < coms.Count(); ++i) changed = changed || AnnotDragGeometryDiffers(coms[i]);
  } else if (TComment* sel = AnnotDragSelected(f)) {
    TComment& c = *sel;
    f.acom = sel;
    const float w0 = c.ox2 - c.ox1, h0 = c.oy2 - c.oy1;
    const float oldline[4] = {c.lline[0], c.lline[1], c.lline[2], c.lline[3]};
    std::vector<TInkPoint> oldink;
    for (uint32_t k = 0; c.ink && k < c.ink->Count(); ++k) oldink.push_back((*c.ink)[k]);
    dragit(f, pc.X, pc.Y);
    // An edge dragged past the opposite one and back leaves the rectangle inside out, which no
    // hit test would find again: it is kept in order.
    if (c.x1 > c.x2) std::swap(c.x1, c.x2);
    if (c.y1 > c.y2) std::swap(c.y1, c.y2);
    if (f.dragmod == 47) f.RenderRectforInk();
    if (!AnnotDragIsLineEndOrVertex(f.dragmod)) {
      // An axis without size at the start has no factor: its points keep their places.
      const float nan = std::numeric_limits<float>::quiet_NaN();
      f.acom = sel;
      f.StreckeInk(w0 != 0 ? (c.x2 - c.x1) / w0 : nan, h0 != 0 ? (c.y2 - c.y1) / h0 : nan);
    }
    bool reshaped = AnnotDragGeometryDiffers(c) || !std::equal(oldline, oldline + 4, c.lline);
    for (uint32_t k = 0; !reshaped && c.ink && k < c.ink->Count(); ++k)
      reshaped = k >= oldink.size() || oldink[k].x != (*c.ink)[k].x || oldink[k].y != (*c.ink)[k].y;
    changed = reshaped;
    if (reshaped) {
      // Its appearance was made for the old shape: a field's is made anew at the save; the
      // kinds drawn from their geometry lose theirs, and readers draw them from /Rect, /L,
      // /Vertices and /InkList.
      c.comchanged = true;
      if (AnnotDragDrawnFromGeometry(c.kind)) {
        c.appear.clear();
        if (c.apps) c.apps->Clear();
      }
    }
    // Pending edits of the annotation window go into the record, within this one undo level.
    const bool keep = f.nosaveundo;
    f.nosaveundo = true;
    if (f.Timer1) f.Timer1->stop();
    Timer1Timer(f);
    f.nosaveundo = keep;
  }
  if (!changed) return;
  f.apage = &f.pages[static_cast<uint32_t>(pc.page - 1)];
  f.SaveForUndo(pc.page);
  // Closing would otherwise lose the drag without a question.
  f.SetStateToModified();
  f.apage->repaintneeded = true;
  if (f.PaintBox1) RepaintPageView(f.PaintBox1);
}

}  // namespace vellumor
