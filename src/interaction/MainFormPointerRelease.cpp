// The release on the page view: one chain of gesture flags, the first that is set finishes its
// gesture. Selection drags become one matrix in page units applied to the selected objects, the
// rubber band selects what it catches, a dragged path point is written back, the annotation
// tools make their record.
#include <QAction>
#include <QDoubleSpinBox>
#include <QScrollBar>
#include <cmath>
#include <numbers>

#include "app/MainForm.h"
#include "interaction/AnnotCreate.h"
#include "interaction/AnnotDrag.h"
#include "interaction/HitTests.h"
#include "interaction/PointerCommon.h"
#include "interaction/PointerMove.h"
#include "interaction/PointerRelease.h"
#include "interaction/PressContext.h"
#include "interaction/RubberBand.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/ObjectTransform.h"
#include "render/PaintBox.h"

namespace vellumor {

using namespace pointer;

namespace {

using TPressContext = TMainForm::TPressContext;

void CommitSelectionDrag(TMainForm& f, const TPressContext& pc);
void RubberBandSelect(TMainForm& f, const TPressContext& pc);
void CommitPathPointDrag(TMainForm& f);

// A path's box in page units from the page box's corner, with a margin of 1 on an axis without
// extent; false for a path that draws nothing.
bool PathFrameBox(const ttext& o, float M, float Mb, float& minx, float& miny, float& maxx, float& maxy) {
  if (!PathBox(o.path.get(), M, Mb, minx, miny, maxx, maxy)) return false;
  if (minx == maxx) minx -= 1, maxx += 1;
  if (miny == maxy) miny -= 1, maxy += 1;
  return true;
}

TTextMarkInt PathFrame(float minx, float miny, float maxx, float maxy, double sc, int32_t H) {
  return RectToTextmark(
      TScreenRect{SatRound(minx * sc), H - SatRound(miny * sc), SatRound(maxx * sc), H - SatRound(maxy * sc)});
}

}  // namespace

void PaintBox1MouseUp(TMainForm& f, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
  f.incanmoveselectedobjects = false;
  f.canstartdragcomment = false;
  TPressContext pc;
  pc.button = button;
  pc.shift = shift;
  if (!f.MapPress(pc, x, y)) return;
  auto checked = [&](const char* name) { return IsChecked(f.Act(QString::fromLatin1(name))); };
  const bool right = button == Qt::RightButton;

  if (f.indragLinePoint) {
    f.indragLinePoint = false;
    CommitPathPointDrag(f);
  }
  // The point-collecting tools end with the right button; the left one adds points at the press.
  if (f.inrevisioncloud) {
    if (!right) return;
    f.inrevisioncloud = false;
    if (!f.brushcords.empty()) f.brushcords.push_back(f.brushcords.front());  // the outline closes on itself
    return f.CreatePolyLine(12, true, QString());
  }
  if (f.inpolygon) {
    if (!right) return;
    f.inpolygon = false;
    return f.CreatePolyLine(12, false, QString());
  }
  if (f.VectorPointsRelease(pc)) return;
  for (bool* limit : {&f.inmovemaxflow, &f.inmovemaxflowy, &f.inmovemaxflow2, &f.inmovemaxflowy2}) {
    if (!*limit) continue;
    *limit = false;
    return f.PaintPageNr(f.cursorpage - 1);
  }
  if (f.inpolyline) {
    if (!right) return;
    f.inpolyline = false;
    return f.CreatePolyLine(13, false, QString());
  }
  if (f.inmarker) return MarkerRelease(f, pc);
  if (f.inpencil) {
    f.inpencil = false;
    f.brushcords.emplace_back(pc.X, pc.Y);
    f.setcursor_(-3);
    return f.CreatePolyLine(16, false, QString());
  }
  if (f.inlinestart || f.inarrowstart) return LineArrowRelease(f, pc);
  if (f.infreehighlightstart) return FreeHighlightRelease(f, pc);
  if (f.inmoveselectedobjects) return CommitSelectionDrag(f, pc);
  if (f.ZeigerBtnchecked && (IsChecked(f.Zeiger1Btn) || checked("Selection1")) && f.inzeigerselect)
    return RubberBandSelect(f, pc);
  if (f.textmarking) return TextMarkupRelease(f, pc);
  if (f.ToolDragRelease(pc)) return;
  if (f.TextAddBtnchecked && checked("Splittextobject1") && f.texteditmarking) return f.SplitAtRelease();
  if (f.needtodeactivatetextmarking || (f.TextAddBtnchecked && checked("TextFreetextedit1"))) {
    f.needtodeactivatetextmarking = false;
    f.texteditmarking = false;
    return;
  }
  if (f.ToolMoveRelease(pc)) return;
  if (f.draging == 1) return CommitAnnotDrag(f, pc);
  f.ziehen = false;
  PlaceAnnotationByClick(f, pc);
}

namespace {

void CommitPathPointDrag(TMainForm& f) {
  if (f.LineObj < 0 || static_cast<uint32_t>(f.LineObj) >= f.texte.Count()) return;
  RewritePathObject(f, static_cast<uint32_t>(f.LineObj));
}

void CommitSelectionDrag(TMainForm& f, const TPressContext& pc) {
  f.inmoveselectedobjects = false;
  const TScreenRect& a = f.inmoveselectedglobalrre;
  const TScreenRect& n = f.inmoveselectedglobalrrenew;
  const int32_t code = f.inmoveselecteddragmod2;
  const bool rotatecodes = code >= 10 && code <= 15;
  // A release without change of the frame switches between the scale and the rotate handles.
  if (a.left == n.left && a.top == n.top && a.right == n.right && a.bottom == n.bottom && !rotatecodes) {
    f.inmoveselectedrotate = !f.inmoveselectedrotate;
    if (f.inmoveselectedrotate) {
      f.inmoveselectedRotX = f.globalrre.left + (f.globalrre.right - f.globalrre.left) / 2;
      f.inmoveselectedRotY = f.globalrre.top + (f.globalrre.bottom - f.globalrre.top) / 2;
    }
    if (f.PaintBox1) RepaintPageView(f.PaintBox1);
    return;
  }
  const Qt::KeyboardModifiers keys = KeyState();
  int32_t px = pc.X, py = pc.Y;
  if (keys & Qt::ShiftModifier)
    py = f.moveselectedobjectsstarty;
  else if (keys & Qt::ControlModifier)
    px = f.moveselectedobjectsstartx;
  // The drag vector, page pixels.
  const int32_t dragx = px - f.moveselectedobjectsstartx, dragy = py - f.moveselectedobjectsstarty;
  // The view is repainted once: by the transformation, or here when none follows (a repaint
  // before it would draw the objects where they were, at the cost of a whole page).
  auto repaint = [&] {
    if (f.PaintBox1) RepaintPageView(f.PaintBox1);
  };

  const double k = 72.0 / pc.dpi / (pc.zoom / 100.0);
  const double L = f.apage->pagebox.x1, B = f.apage->pagebox.y1;
  const int32_t H = pc.H;
  auto P = [&](int32_t x, int32_t y) { return std::pair<double, double>{x * k + L, (H - y) * k + B}; };
  TMatrixx M = IdentityMatrix();
  f.globalrre = f.inmoveselectedglobalrrenew;
  const bool alt = keys & Qt::AltModifier;
  // Dropped over another page, after the question, the objects go there.
  if ((code == 0 || code == 9) && pc.page >= 1 && f.globalrrepage >= 1 && pc.page != f.globalrrepage &&
      f.MoveSelectionToPage(pc.page))
    return;
  if (code == 0 || code == 9) {
    // 9: the press selected the object it then dragged, which is a move as well.
    f.globalrre = TScreenRect{a.left + px - f.moveselectedobjectsstartx, a.top + py - f.moveselectedobjectsstarty,
                            a.right + px - f.moveselectedobjectsstartx, a.bottom + py - f.moveselectedobjectsstarty};
    const int32_t l0 = f.globalrre.left, t0 = f.globalrre.top;
    if (!alt) SnapRectToObjects(f, nullptr, f.globalrre);
    const int32_t gx = f.globalrre.left - l0, gy = f.globalrre.top - t0;
    // Dropped over another page the objects stay on theirs, moved, until they can be cut there
    // and pasted on the other.
    M = TMatrixx{1, 0, 0, 1, static_cast<float>((dragx + gx) * k), static_cast<float>(-(dragy + gy) * k)};
  } else if (code >= 1 && code <= 8) {
    const TScreenRect& g = f.globalrre;
    std::pair<int32_t, int32_t> anchor;
    switch (code) {
      case 1: case 5: case 7: anchor = {g.right, g.bottom}; break;
      case 2: case 8: anchor = {g.left, g.bottom}; break;
      case 3: case 6: anchor = {g.right, g.top}; break;
      default: anchor = {g.left, g.top}; break;
    }
    // A frame without width or height at the press cannot be stretched, nor one squeezed to 0.
    if (a.right == a.left || a.bottom == a.top) return repaint();
    const float fx = static_cast<float>(double(g.right - g.left) / double(a.right - a.left));
    const float fy = static_cast<float>(double(g.bottom - g.top) / double(a.bottom - a.top));
    if (fx == 0 || fy == 0) return repaint();
    const auto [ax, ay] = P(anchor.first, anchor.second);
    M = TMatrixx{fx, 0, 0, fy, static_cast<float>(ax - fx * ax), static_cast<float>(ay - fy * ay)};
  } else if (code == 11) {
    if (!alt) SnapWink(f.inmoveselectedRotwink);
    const double theta = 2 * std::numbers::pi - f.inmoveselectedRotwink;
    const auto [cx, cy] = P(f.inmoveselectedRotX, f.inmoveselectedRotY);
    const float co = static_cast<float>(std::cos(theta)), si = static_cast<float>(std::sin(theta));
    M = Then(Then(Translation(-cx, -cy), TMatrixx{co, si, -si, co, 0, 0}), Translation(cx, cy));
  } else if (code >= 12 && code <= 15) {
    M = MakeSkewMatrix(code, f.globalrre, dragx, dragy, static_cast<float>(k), static_cast<float>(L),
                       static_cast<float>(B), false, H);
  }
  f.needtosetrotx = code == 0 || code == 9 || (code >= 12 && code <= 15);
  if (code == 10 || !DoMatrixTransformation(f, M)) repaint();
}

void RubberBandSelect(TMainForm& f, const TPressContext& pc) {
  f.inzeigerselect = false;
  const int32_t px = pc.X, py = pc.Y, sx = f.zeigerselectstartx, sy = f.zeigerselectstarty;
  if (std::abs(px - sx) < 5 && std::abs(py - sy) < 5) return;
  const double sc = pc.s();
  const int32_t H = pc.H;
  const float bx1 = static_cast<float>(px / sc), by1 = static_cast<float>((H - py - 1) / sc);
  const float bx2 = static_cast<float>(sx / sc), by2 = static_cast<float>((H - sy - 1) / sc);
  if (!(KeyState() & (Qt::ShiftModifier | Qt::ControlModifier))) f.DeHighlightAll();
  const bool surround = IsChecked(f.Act(QStringLiteral("SelectiontypeSelectionneedstosurroundobject1")));
  const uint32_t kinds = f.SelectionFilterKinds();
  const float M = f.apage->pagebox.x1, Mb = f.apage->pagebox.y1;
  const TScreenRect band{std::min(px, sx), std::min(py, sy), std::max(px, sx), std::max(py, sy)};
  auto caughtmark = [&](const TTextMarkInt& m) {
    if (!surround) return SchnittRectTextMark(band, m);
    int32_t x1, y1, x2, y2;
    calcMinMaxTextMark(x1, y1, x2, y2, m);
    return RectSelectsRect(px, py, sx, sy, x1, y1, x2, y2, true);
  };
  auto select = [&](ttext& o) {
    o.selected = true;
    f.globalrrepage = pc.page;
    f.inmoveselectedrotate = false;
  };
  for (uint32_t i = f.texte.Count(); i-- > 0;) {
    ttext& o = f.texte[i];
    if (o.page != pc.page) continue;
    if (o.objtyp == kObjText) {
      if (!(kinds & kText) || !o.textobj || o.textobj->text.empty()) continue;
      if (caughtmark(o.selectedhhrect)) select(o);
    } else if (o.objtyp == kObjPicture) {
      if (!(kinds & kPictures)) continue;
      PictureFrame(f, i, sc, H);
      if (caughtmark(o.selectedhhrect)) select(o);
    } else if (o.objtyp == kObjPath) {
      if (!(kinds & kPaths)) continue;
      if (!((o.candeleteasvector && !IsClipEntry(o)) || f.CanSelectClipCheckchecked)) continue;
      if (IsClipEntry(o)) {
        select(o);
        continue;
      }
      float minx, miny, maxx, maxy;
      // A path that draws nothing has no box: it is never caught.
      if (!PathFrameBox(o, M, Mb, minx, miny, maxx, maxy)) continue;
      const bool caught = surround ? RectSelectsRectF(bx1, by1, bx2, by2, minx, miny, maxx, maxy, true)
                                   : RectsOverlapF(bx1, by1, bx2, by2, minx, miny, maxx, maxy);
      if (!caught) continue;
      select(o);
      o.selectedhhrect = PathFrame(minx, miny, maxx, maxy, sc, H);
    }
  }
  if (f.PaintBox1) RepaintPageView(f.PaintBox1);
  f.PruefeObObjekteAusgewaehlt();
}

}  // namespace

void RenderSelectionFrames(TMainForm& f) {
  const int32_t nr = f.PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > f.pages.Count()) return;
  f.apage = &f.pages[static_cast<uint32_t>(nr - 1)];
  const double sc = f.ViewDpi() / 72.0 * (f.zoomed ? f.zoomed->value() : 100.0) / 100.0;
  const int32_t H = f.apage->pixheight;
  const float M = f.apage->pagebox.x1, Mb = f.apage->pagebox.y1;
  for (uint32_t i = f.texte.Count(); i-- > 0;) {
    ttext& o = f.texte[i];
    if (!o.selected || o.page != nr) continue;
    if (o.objtyp == kObjText) {
      // Not known until the painter places the run.
      o.selectedhhrect = RectToTextmark(TScreenRect{99999999, 99999999, -99999999, -99999999});
    } else if (o.objtyp == kObjPicture) {
      PictureFrame(f, i, sc, H);
    } else if (o.objtyp == kObjPath && ((o.candeleteasvector && !IsClipEntry(o)) || f.CanSelectClipCheckchecked)) {
      float minx, miny, maxx, maxy;
      if (PathFrameBox(o, M, Mb, minx, miny, maxx, maxy)) o.selectedhhrect = PathFrame(minx, miny, maxx, maxy, sc, H);
    }
  }
}

void SnapRectToObjects(TMainForm& f, gdi::TCanvas* canvas, TScreenRect& rre) {
  const int32_t nr = f.PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > f.pages.Count()) return;
  struct Line {
    bool set = false;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  } lines[4];  // left, right, top, bottom
  for (uint32_t i = 0; i < f.texte.Count(); ++i) {
    const ttext& o = f.texte[i];
    if (o.page != nr || o.objtyp != kObjText || !o.textobj || o.textobj->text.empty()) continue;
    const TScreenRect& O = o.screenrre;
    auto vertical = [&](int edge, int32_t v) {
      lines[edge] = rre.top > O.top ? Line{true, v, O.top, v, rre.bottom - 10} : Line{true, v, O.bottom, v, rre.top + 10};
    };
    auto horizontal = [&](int edge, int32_t v) {
      lines[edge] = rre.left > O.left ? Line{true, O.left, v, rre.right - 10, v} : Line{true, O.right, v, rre.left + 10, v};
    };
    // Each edge against the two of the run on its axis: the frame's edge lies 10 pixels inside.
    auto snap = [&](int edge, int32_t inset, int32_t a, int32_t b, bool vert) {
      for (int32_t v : {a, b}) {
        const int32_t cur = edge == 0 ? rre.left : edge == 1 ? rre.right : edge == 2 ? rre.top : rre.bottom;
        if (std::abs(cur + inset - v) > 2) continue;
        const int32_t d = v - inset - cur;
        if (vert)
          rre.left += d, rre.right += d, vertical(edge, v);
        else
          rre.top += d, rre.bottom += d, horizontal(edge, v);
      }
    };
    snap(0, 10, O.left, O.right, true);
    snap(1, -10, O.left, O.right, true);
    snap(2, 10, O.top, O.bottom, false);
    snap(3, -10, O.top, O.bottom, false);
  }
  if (!canvas) return;
  canvas->SetPen(gdi::RGB(255, 0, 0), canvas->PenWidth());
  for (const Line& l : lines) {
    if (!l.set) continue;
    canvas->MoveTo(l.x1, l.y1);
    canvas->LineTo(l.x2, l.y2);
  }
}

}  // namespace vellumor
