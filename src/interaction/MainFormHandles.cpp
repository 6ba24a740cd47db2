// Which handle of the selection lies under the pointer: of the selected annotation (dragmod),
// of the frame round the selected page objects (dragmod2), or of that frame in rotate mode. The
// codes are what press, move and release share; the cursor follows them.
#include <QAction>
#include <QDoubleSpinBox>
#include <cmath>

#include "app/MainForm.h"
#include "interaction/HitTests.h"
#include "interaction/PointerCommon.h"
#include "render/PaintBox.h"

namespace vellumor {

using namespace pointer;

namespace {


// Each hit test turns a pointer position in page view pixels into a code, grab values and a cursor
// number. setdragmod works on the annotation and fills dragmod; setdragmod2 and setdragmod3 work
// on the frame in globalrre and fill dragmod2. They share ausx and ausy, so the test that ran last
// decides what those hold. The tests also move apage to the page number shown in pageed, and
// setdragmod moves acom to the selected annotation. A code of 0 means that nothing was hit.
bool HandleChecked(const QAction* a) { return a && a->isChecked(); }

// The cursor of handle code 1..9 in a view state: quarter turns swap the diagonals and the
// vertical and horizontal edges.
int32_t HandleCursor(int32_t code, int32_t state) {
  if (state != 1 && state != 2) return code;
  // In state 1 or 2 the top left handle (code 1) shows cursor 2, and the top middle one (code 5)
  // shows cursor 7. Codes 0 and 9 map to themselves.
  static constexpr int32_t kSwapped[10] = {0, 2, 1, 4, 3, 7, 8, 5, 6, 9};
  return code >= 0 && code <= 9 ? kSwapped[code] : code;
}

// The eight resize squares of a rectangle in the order of their codes 1..8.
struct THandles {
  int32_t x[8], y[8];
  THandles(int32_t l, int32_t t, int32_t r, int32_t b) {
    const int32_t mx = l + (r - l) / 2, my = t + (b - t) / 2;
    const int32_t xs[8] = {l, r, l, r, mx, mx, l, r}, ys[8] = {t, t, b, b, t, b, my, my};
    for (int i = 0; i < 8; ++i) x[i] = xs[i], y[i] = ys[i];
  }
};

// Grab offsets of resize code 1..8: edge middles keep only the coordinate they move.
void ResizeOffsets(int32_t code, int32_t x, int32_t y, int32_t hx, int32_t hy, int32_t& ausx, int32_t& ausy) {
  // For code 5 at (100, 50) and a pointer at (103, 52), ausx is 0 and ausy is 2.
  ausx = code == 5 || code == 6 ? 0 : x - hx;
  ausy = code == 7 || code == 8 ? 0 : y - hy;
}

// Both handle tests of the selection rectangle start alike: no drag yet; -1 when no pointer tool
// holds a selection, else the turn the shown page is painted in (that page becomes apage).
int32_t SelectionHandleState(TMainForm& f) {
  // Cleared before the early return, so a caller that gets -1 is not left with an older hit.
  f.dragmod2 = 0;
  f.ausx = f.ausy = 0;
  if (!((HandleChecked(f.Zeiger1Btn) || HandleChecked(f.Act(QStringLiteral("Selection1")))) && f.globalselected)) return -1;
  int32_t state = f.viewrotation;
  const double nr = f.pageed ? std::nearbyint(f.pageed->value()) : 0;
  // The page number is one-based. When it is out of range, apage stays as it was and the turn is
  // viewrotation.
  if (nr >= 1 && nr <= static_cast<double>(f.pages.Count())) {
    f.apage = &f.pages[static_cast<uint32_t>(nr) - 1];
    state = f.PaintingState(*f.apage);
  }
  return state;
}

}  // namespace

void TMainForm::setcursor_(int32_t cur) {
  // Hovering asks for a cursor on every move, so an unchanged number stops here. Setting the
  // widget's cursor elsewhere would leave pageviewcursor out of step.
  if (cur == pageviewcursor) return;
  pageviewcursor = cur;
  if (PaintBox1) PaintBox1->setCursor(CursorNumber(cur));
}

// The first hit returns, so the order of the tests is their precedence: ink points, line ends,
// close box, resize squares, then the inside. HoverSelection puts the grab values back afterwards,
// but dragmod, apage and acom keep what is set here.
void TMainForm::setdragmod(int32_t x, int32_t y) {
  dragmod = 0;
  ausx = ausy = 0;
  ischeckedpointer = TCheckedRef{};
  const bool selection = HandleChecked(Act(QStringLiteral("Selection1")));
  // Without a pointer tool only the cursor is chosen; apage and acom are not touched. The first
  // checked action in the chain wins.
  if (!(ZeigerBtnchecked && (HandleChecked(Zeiger1Btn) || selection))) {
    auto checked = [&](const char* name) { return HandleChecked(Act(QString::fromLatin1(name))); };
    int32_t cur = 12;
    if (checked("LupeBtn"))
      cur = 11;
    else if (checked("Notiz1"))
      cur = 14;
    else if (checked("Revisioncloud") || checked("PolygonAction") || checked("PolyLineAction") ||
             checked("AnnotationsFormsRectangle1") || checked("AnnotationsFormsEllipse1") ||
             checked("AnnotationsFormsLine1") || checked("AnnotationsFormsFreehighlight1") ||
             checked("RectFreeHiLight"))
      cur = crCross;
    else if (checked("MarkerHilightAction") || checked("AnnotationsFormsPencil1"))
      cur = 13;
    else if (checked("HandBtn"))
      cur = 9;
    else if (TextAddBtnchecked && (checked("Hervorheben1") || checked("Durchstreichen1") ||
                                   checked("Unterstreichen1") || checked("TextFreetextedit1") ||
                                   checked("Splittextobject1")))
      cur = crIBeam;
    return setcursor_(cur);
  }
  const int32_t nocursor = selection ? crCross : crArrow;
  const double nr = pageed ? std::nearbyint(pageed->value()) : 0;
  if (nr < 1 || nr > static_cast<double>(pages.Count())) return setcursor_(nocursor);
  const int32_t pagenr = static_cast<int32_t>(nr);
  apage = &pages[static_cast<uint32_t>(pagenr - 1)];
  const int32_t state = PaintingState(*apage);
  const int32_t sel = apage->selcomment;
  // selcomment is one-based, so 3 means element 2, and values below 1 mean no selection.
  if (!apage->annots || sel < 1 || static_cast<uint32_t>(sel) > apage->annots->Count())
    return setcursor_(nocursor);
  TComment& c = (*apage->annots)[static_cast<uint32_t>(sel - 1)];
  // Kinds 4 to 6 get no handles; hovering tests them by their quads.
  if (c.kind < 1 || (c.kind >= 4 && c.kind <= 6)) return setcursor_(nocursor);
  acom = &c;
  // Pixels per inch at the current zoom: 96 dpi at 150 percent gives 144.
  const double f = ViewDpi() * (zoomed ? zoomed->value() : 100.0) / 100.0;
  const float mleft = apage->pagebox.x1;
  auto px = [&](double a) { return InchToPixelX(a, mleft, f); };
  auto py = [&](double b) { return InchToPixelY(b, f); };

  if ((c.kind == 12 || c.kind == 13 || c.kind == 16) && c.ink) {
    for (uint32_t i = 0; i < c.ink->Count(); ++i) {
      const TInkPoint& p = (*c.ink)[i];
      // Ink points are stored relative to the annotation's x1 and y1, so these are added before
      // the conversion. opointx and opointy keep the relative values.
      if (PointNearHandle(px(static_cast<double>(p.x) + c.x1), py(static_cast<double>(p.y) + c.y1), x, y)) {
        dragmod = 47;
        ausx = x, ausy = y;
        opointx = p.x, opointy = p.y;
        inknrtodrag = static_cast<int32_t>(i);
        return setcursor_(crCross);
      }
    }
  }
  if (c.kind == 9) {
    for (int end = 0; end < 2; ++end) {
      const float lx = c.lline[2 * end], ly = c.lline[2 * end + 1];
      if (PointNearHandle(px(static_cast<double>(lx) + c.x1), py(static_cast<double>(ly) + c.y1), x, y)) {
        dragmod = 45 + end;
        ausx = x, ausy = y;
        // Both ends are kept whichever one was hit; dragmod 45 is the first end, 46 the second.
        opointx = c.lline[0], opointy = c.lline[1], opointx2 = c.lline[2], opointy2 = c.lline[3];
        return setcursor_(crCross);
      }
    }
  }
  const TScreenRect own = AnnotationPixelRect(c, f, mleft);
  // The squares sit on a frame ten pixels outside the annotation.
  const int32_t L = own.left - 10, T = own.top - 10, Rt = own.right + 10, B = own.bottom + 10;
  // With the margin taken off, this is right - 15 to right - 4 and top + 4 to top + 15, the box
  // SelectComment toggles. Change both together.
  if (c.kind == 17 && PointBetweenCorners(x, y, Rt - 25, T + 14, Rt - 14, T + 25)) {
    dragmod = 9;
    ausx = x, ausy = y;
    return setcursor_(crArrow);
  }
  const THandles h(L, T, Rt, B);
  const bool noteicon = c.kind == 1 && c.name < 7;
  // A note icon starts at code 8, so only its right middle square can be hit.
  for (int32_t code = noteicon ? 8 : 1; code <= 8; ++code) {
    if (PointNearHandle(h.x[code - 1], h.y[code - 1], x, y)) {
      dragmod = code;
      ResizeOffsets(code, x, y, h.x[code - 1], h.y[code - 1], ausx, ausy);
      return setcursor_(HandleCursor(code, state));
    }
  }
  if (PointBetweenCorners(x, y, L, T, Rt, B)) {
    dragmod = 9;
    ausx = x, ausy = y;
    // In PDF, flag 0x10000 marks a push button, which is excluded here. The reference pairs a
    // one-based page with a zero-based annotation index.
    if (c.kind == 7 && c.formtype == u"/Btn" && (c.ffflags & 0x30000) == 0)
      ischeckedpointer = TCheckedRef{pagenr, sel - 1};
    return setcursor_(9);
  }
  setcursor_(state == 1 || state == 2 ? 10 : nocursor);
}

void TMainForm::setdragmod2(int32_t x, int32_t y) {
  const int32_t state = SelectionHandleState(*this);
  if (state < 0) return;
  const THandles h(globalrre.left, globalrre.top, globalrre.right, globalrre.bottom);
  for (int32_t code = 1; code <= 8; ++code) {
    if (PointNearHandle(h.x[code - 1], h.y[code - 1], x, y)) {
      dragmod2 = code;
      ResizeOffsets(code, x, y, h.x[code - 1], h.y[code - 1], ausx, ausy);
      return setcursor_(HandleCursor(code, state));
    }
  }
  // In an upright view a miss leaves the cursor alone, so the one setdragmod chose just before
  // stays.
  if (state == 1 || state == 2) setcursor_(10);
}

void TMainForm::setdragmod3(int32_t x, int32_t y) {
  const int32_t state = SelectionHandleState(*this);
  if (state < 0) return;
  const bool sideways = state == 1 || state == 2;
  const int32_t L = globalrre.left, T = globalrre.top, Rt = globalrre.right, B = globalrre.bottom;
  const int32_t mx = L + (Rt - L) / 2, my = T + (B - T) / 2;
  struct TBox {
    int32_t code, x1, y1, x2, y2, cursor;
  };
  // The movable point comes first and wins where it overlaps another box. Edge boxes reach 3
  // pixels outside the frame and 13 inside: with T at 100, the top one spans 97 to 113.
  const TBox boxes[] = {
      {10, inmoveselectedRotX - 5, inmoveselectedRotY - 5, inmoveselectedRotX + 5, inmoveselectedRotY + 5, crCross},
      {12, mx - 8, T - 3, mx + 8, T + 13, sideways ? crSizeNS : crSizeWE},
      {13, mx - 8, B - 13, mx + 8, B + 3, sideways ? crSizeNS : crSizeWE},
      {14, L - 3, my - 8, L + 13, my + 8, sideways ? crSizeWE : crSizeNS},
      {15, Rt - 13, my - 8, Rt + 3, my + 8, sideways ? crSizeWE : crSizeNS},
  };
  for (const TBox& b : boxes) {
    if (PointBetweenCorners(x, y, b.x1, b.y1, b.x2, b.y2)) {
      dragmod2 = b.code;
      // Unlike the corners below, these codes measure from the frame's top left, whichever box was
      // hit.
      ausx = x - L, ausy = y - T;
      return setcursor_(b.cursor);
    }
  }
  // Corners: rotate about the centre; the offsets are from the hit corner's edges.
  const int32_t corners[4][6] = {{L - 3, T - 3, L + 13, T + 13, L, T},
                                 {Rt - 13, T - 3, Rt + 3, T + 13, Rt, T},
                                 {L - 3, B - 13, L + 13, B + 3, L, B},
                                 {Rt - 13, B - 13, Rt + 3, B + 3, Rt, B}};
  for (const auto& c : corners) {
    if (PointBetweenCorners(x, y, c[0], c[1], c[2], c[3])) {
      dragmod2 = 11;
      // All corners share code 11. With Rt at 300, a hit at x 295 on a right corner gives ausx -5.
      ausx = x - c[4], ausy = y - c[5];
      return setcursor_(1110);
    }
  }
}

}  // namespace vellumor
