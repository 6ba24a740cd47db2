// Runs moved out of the way of typed text, and runs split in two: the runs' positions change in
// the object list at once and in the page content through a text matrix around each run.
#include <QAction>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "app/MainForm.h"
#include "interaction/HitTests.h"
#include "objectedit/MatrixMath.h"
#include "render/PaintBox.h"
#include "textedit/TextOperand.h"

namespace vellumor {

namespace {

// Runs without codes stay where they are, and so do objects that are not text.
bool Moves(const ttext& o, int32_t page) {
  return o.page == page && o.objtyp == kObjText && o.textobj && !o.textobj->ntext.empty();
}

// O has to reach the middle third of s, measured on the height of s and not of O, so swapping the
// two can change the answer. For s from 100 to 130, O must end at 110 or below and start at 120 or
// above.
bool SameLine(const TScreenRect& O, const TScreenRect& s) {
  return O.bottom >= s.top + (s.bottom - s.top) / 3 && O.top <= s.top + 2 * (s.bottom - s.top) / 3;
}

bool SameColumn(const TScreenRect& O, const TScreenRect& s) {
  return O.right >= s.left + (s.right - s.left) / 3 && O.left <= s.left + 2 * (s.right - s.left) / 3;
}

// The clamp comes before the cast, since converting a double outside the range of int32_t is
// undefined; 2e9 still fits.
int32_t ShiftPx(double v) { return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2e9, 2e9)); }

}  // namespace

void TMainForm::EditTextPositionWithoutInterpret(int32_t obj, const TMatrixx& matrixnew, const TMatrixx& matrixold,
                                                 bool setcharspace, float charspace, bool editcursorpage) {
  EditTextPositionWithoutInterpretOnPage(editcursorpage ? cursorpage : PageEdValue(), obj, matrixnew, matrixold,
                                         setcharspace, charspace);
}

// Shifts the caret page's runs that side picks, by deltas in screen pixels. side answers -1 to
// leave a run, 1 to move it by both deltas, and 0 to move it along axis alone (0 is x, 1 is y).
// The object list is updated in a first loop and the content in a second, so each run is judged
// before the content is touched.
void TMainForm::ShiftRuns(int32_t, float deltax, float deltay,
                          const std::function<int32_t(uint32_t, const ttext&)>& side, int32_t axis, bool) {
  if (cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count()) return;
  // Pixels per page unit, and c the reverse: at 96 dpi and 150 % k is 2, so a shift of 10 pixels
  // is 5 units.
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const double c = 1 / k;
  struct TMove {
    uint32_t index;
    TMatrixx old;
    double dx, dy;  // page units, in the space the text matrix is given in
  };
  std::vector<TMove> moves;
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    ttext& o = texte[i];
    if (!Moves(o, cursorpage)) continue;
    const int32_t mode = side(i, o);
    if (mode < 0) continue;
    // With deltas 8 and 20 and axis 1, mode 1 gives (8, 20) and mode 0 gives (0, 20).
    const double mx = mode == 1 || axis == 0 ? deltax : 0, my = mode == 1 || axis == 1 ? deltay : 0;
    TMatrixx inv = o.matrix1;
    // A run whose matrix cannot be inverted is skipped before any of its fields change, so list
    // and content stay in step.
    if (!invertmatrix(inv)) continue;
    // matrix0 is moved in the space before matrix1, so the shift goes through the inverse, without
    // its e and f because a shift has no origin. If matrix1 doubles x, 5 page units become 2.5
    // here, while matrix2 and xp below take the full 5.
    const double dx = (inv.a * mx + inv.c * my) * c, dy = (inv.b * mx + inv.d * my) * c;
    // The matrix is kept as it was before the shift, since the content edit below needs both the
    // old and the new one.
    moves.push_back(TMove{i, o.matrix0, dx, dy});
    o.matrix0.e = static_cast<float>(o.matrix0.e + dx);
    o.matrix0.f = static_cast<float>(o.matrix0.f + dy);
    o.matrix2.e = static_cast<float>(o.matrix2.e + mx * c);
    o.matrix2.f = static_cast<float>(o.matrix2.f + my * c);
    o.xp = static_cast<float>(o.xp + mx * c);
    o.yp = static_cast<float>(o.yp + my * c);
    // The rectangle moves by whole pixels, the matrices above by the exact amount.
    UpdateIndrawOnlyVisible(o.screenrre, ShiftPx(mx), ShiftPx(my), false);
  }
  // From the last run to the first: the content is spliced from the back.
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    // Repeats the sum made for the list from the same old values, so the content gets the very
    // position the list already holds.
    TMatrixx now = it->old;
    now.e = static_cast<float>(now.e + it->dx);
    now.f = static_cast<float>(now.f + it->dy);
    EditTextPositionWithoutInterpret(static_cast<int32_t>(it->index), now, it->old, false, 0, true);
  }
}

// Moves the runs of O's line that start after its left edge and end inside the frame. A run
// starting exactly at O.left stays, which keeps the run O was taken from in place. side answers 1
// or -1 here, so the axis passed has no effect.
void TMainForm::CorrectObjsOnTheRight(int32_t obj, float deltax, float deltay, const TScreenRect& O) {
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const int32_t Xr = ShiftPx(maxflowx * k);
  ShiftRuns(obj, deltax, deltay, [&](uint32_t, const ttext& o) {
    const TScreenRect& s = o.screenrre;
    return SameLine(O, s) && s.left > O.left && s.right <= Xr ? 1 : -1;
  }, 0, false);
}

void TMainForm::CorrectObjsOnTheLeft(int32_t obj, float deltax, float deltay, const TScreenRect& O) {
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const int32_t Xl = ShiftPx(maxflowx2 * k);
  ShiftRuns(obj, deltax, deltay, [&](uint32_t, const ttext& o) {
    const TScreenRect& s = o.screenrre;
    return SameLine(O, s) && s.right < O.right && s.left >= Xl ? 1 : -1;
  }, 0, true);
}

// The same in a column: runs that start below O's top edge and end within the frame's lower bound
// move by both deltas.
void TMainForm::CorrectObjsOnTheBottom(int32_t obj, float deltax, float deltay, const TScreenRect& O) {
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const int32_t Yb = ShiftPx(maxflowy * k);
  ShiftRuns(obj, deltax, deltay, [&](uint32_t, const ttext& o) {
    const TScreenRect& s = o.screenrre;
    return SameColumn(O, s) && s.top > O.top && s.bottom <= Yb ? 1 : -1;
  }, 1, true);
}

void TMainForm::CorrectObjsOnTheTop(int32_t obj, float deltax, float deltay, const TScreenRect& O) {
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const int32_t Yt = ShiftPx(maxflowy2 * k);
  ShiftRuns(obj, deltax, deltay, [&](uint32_t, const ttext& o) {
    const TScreenRect& s = o.screenrre;
    return SameColumn(O, s) && s.bottom < O.bottom && s.top >= Yt ? 1 : -1;
  }, 1, true);
}

namespace {
// Whether a run of the page takes part in a two-direction shift at all.
bool Considered(TMainForm& f, uint32_t i, int32_t theobj, bool moveself) {
  // Unless the option is checked, no neighbour moves and moveself alone decides whether theobj
  // does. A missing action counts as unchecked.
  const bool reflow = f.FreeTextEditOneObject && f.FreeTextEditOneObject->isChecked();
  return reflow || (moveself && static_cast<int32_t>(i) == theobj);
}
}  // namespace

void TMainForm::CorrectObjsOnTheBottomAndOnTheRight(int32_t theobj, float deltax, float deltay, const TScreenRect& O,
                                                    bool moveself) {
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const int32_t Xr = ShiftPx(maxflowx * k), Xl = ShiftPx(maxflowx2 * k), Yb = ShiftPx(maxflowy * k);
  ShiftRuns(theobj, deltax, deltay, [&](uint32_t i, const ttext& o) {
    if (!Considered(*this, i, theobj, moveself)) return -1;
    // Asked before the geometry, because the run itself would fail the strict comparison with its
    // own left edge.
    if (moveself && static_cast<int32_t>(i) == theobj) return 1;
    const TScreenRect& s = o.screenrre;
    const int32_t t = (s.bottom - s.top) / 3;
    // The rest of the line takes both deltas, while the lines below follow with deltay alone. The
    // two tests exclude each other: a run from 200 to 230 is on the line if O ends at 210 or
    // further down, and below it otherwise.
    if (SameLine(O, s) && s.left > O.left && s.left <= Xr) return 1;
    if (O.bottom < s.top + t && s.right <= Xr && s.bottom <= Yb && s.left > Xl) return 0;
    return -1;
  }, 1, true);
}

void TMainForm::CorrectObjsOnTheTopAndOnTheLeft(int32_t theobj, float deltax, float deltay, const TScreenRect& O,
                                                bool moveself) {
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const int32_t Xr = ShiftPx(maxflowx * k), Xl = ShiftPx(maxflowx2 * k), Yt = ShiftPx(maxflowy2 * k);
  ShiftRuns(theobj, deltax, deltay, [&](uint32_t i, const ttext& o) {
    if (!Considered(*this, i, theobj, moveself)) return -1;
    if (moveself && static_cast<int32_t>(i) == theobj) return 1;
    const TScreenRect& s = o.screenrre;
    const int32_t t = (s.bottom - s.top) / 3;
    if (SameLine(O, s) && s.right < O.right && s.right >= Xl) return 1;
    // Lines above O, inside the frame on all four sides, move vertically and keep their horizontal
    // place.
    if (s.bottom - t < O.top && s.right <= Xr && s.top >= Yt && s.left > Xl) return 0;
    return -1;
  }, 1, true);
}

// Works on columns: the runs further down O's column take both deltas, the columns to its left
// follow with deltax alone, as axis is 0.
void TMainForm::CorrectObjsOnTheLeftAndOnTheBottom(int32_t theobj, float deltax, float deltay, const TScreenRect& O,
                                                   bool moveself) {
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const int32_t Xl = ShiftPx(maxflowx2 * k), Yb = ShiftPx(maxflowy * k), Yt = ShiftPx(maxflowy2 * k);
  ShiftRuns(theobj, deltax, deltay, [&](uint32_t i, const ttext& o) {
    if (!Considered(*this, i, theobj, moveself)) return -1;
    if (moveself && static_cast<int32_t>(i) == theobj) return 1;
    const TScreenRect& s = o.screenrre;
    const int32_t u = (s.right - s.left) / 3;
    // The column and the lines after it stay inside the frame on the side they face.
    if (SameColumn(O, s) && s.top > O.top && s.bottom <= Yb) return 1;
    if (O.left > s.right - u && s.bottom <= Yb && s.top > Yt && s.left >= Xl) return 0;
    return -1;
  }, 0, true);
}

void TMainForm::CorrectObjsOnTheRightAndOnTheTop(int32_t theobj, float deltax, float deltay, const TScreenRect& O,
                                                 bool moveself) {
  const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
  const int32_t Xr = ShiftPx(maxflowx * k), Yb = ShiftPx(maxflowy * k), Yt = ShiftPx(maxflowy2 * k);
  ShiftRuns(theobj, deltax, deltay, [&](uint32_t i, const ttext& o) {
    if (!Considered(*this, i, theobj, moveself)) return -1;
    if (moveself && static_cast<int32_t>(i) == theobj) return 1;
    const TScreenRect& s = o.screenrre;
    const int32_t u = (s.right - s.left) / 3;
    if (SameColumn(O, s) && s.bottom < O.bottom && s.top >= Yt) return 1;
    // A column counts as right of O once O ends before its first third: for s from 300 to 360,
    // O.right must be below 320.
    if (O.right < s.left + u && s.top >= Yt && s.right <= Xr && s.bottom < Yb) return 0;
    return -1;
  }, 0, true);
}

// Cuts a run behind the character at cursorpos_: the run is rewritten with the first part and the
// rest is inserted after it as a text operator of its own. On success themove and themovey hold
// the offset from the run's start to the cut; on failure they are left untouched and secondhalf is
// -1.
bool TMainForm::SplitTextObject(int32_t apag, int32_t cursorobj_, int32_t cursorpos_, bool selectsecondhalf,
                                float& themove, float& themovey, int32_t* secondhalf, bool repaint) {
  if (secondhalf) *secondhalf = -1;
  if (apag < 1 || static_cast<uint32_t>(apag) > pages.Count()) return false;
  // The run is found again by where it stands in the content once the page is read anew.
  const int32_t at = cursorobj_ >= 0 && static_cast<uint32_t>(cursorobj_) < texte.Count()
                         ? texte[static_cast<uint32_t>(cursorobj_)].streampos
                         : -1;
  InterpretPageAgain(apag - 1);
  const int32_t obj = at >= 0 ? RunAtOffset(apag, at) : -1;
  if (obj < 0) return false;
  const ttext& o = texte[static_cast<uint32_t>(obj)];
  // A cut before the first character (-1) is refused, and text and codes must match one to one for
  // a single position to cut both.
  if (o.objtyp != kObjText || !o.textobj || cursorpos_ < 0 ||
      static_cast<size_t>(cursorpos_) >= o.textobj->ntext.size() || o.textobj->text.size() != o.textobj->ntext.size())
    return false;
  const TFontRec* font =
      o.fontnr >= 0 && static_cast<uint32_t>(o.fontnr) < fonts.Count() ? &fonts[static_cast<uint32_t>(o.fontnr)] : nullptr;
  const std::u16string codes = o.textobj->ntext;
  // Position 2 in a run of five codes gives cut 3: three codes stay and two move on.
  const size_t cut = static_cast<size_t>(cursorpos_) + 1;
  // Padded with zeros or shortened to the number of codes, so that the two ranges taken below
  // exist even if the run has fewer values.
  std::vector<float> gw = o.gwids;
  gw.resize(codes.size(), 0.0f);
  double advance = 0;
  for (size_t i = 0; i < cut; ++i)
    advance += (i < o.wids.size() ? o.wids[i] : 0.0f) + (i < o.adds.size() ? o.adds[i] : 0.0f);
  advance *= o.textobj->hscale / 100.0;
  const std::vector<float> firstw(gw.begin(), gw.begin() + static_cast<std::ptrdiff_t>(cut));
  const std::vector<float> restw(gw.begin() + static_cast<std::ptrdiff_t>(cut), gw.end());
  const std::u16string restcodes = codes.substr(cut);
  TOperandText rest;
  rest.codes = restcodes;
  rest.adjust = &restw;
  rest.smode = o.smode >= 1 && o.smode <= 4 ? o.smode : StringModeOfFont(font);
  if (rest.smode == 3 || rest.smode == 4) SetCodeBytes(rest, restcodes, font);
  std::string restop;
  // The operand is built before the run is rewritten, so a failure here cannot leave the page with
  // its second half lost.
  if (!TextArrayOperand(rest, restop)) return false;
  // Copied now because o refers into the list, and the offset is to come from the run as it was
  // before the rewrite.
  const TMatrixx m2 = o.matrix2;
  if (!SetNewTextOnPage(apag, obj, codes.substr(0, cut), firstw, false, 0)) return false;
  // The second half goes in place right behind the first, in the same state, clip and order:
  // it starts where the first half leaves the text position.
  const ttext& first = texte[static_cast<uint32_t>(obj)];
  TPageRec& rec = *pages.GetObject(static_cast<uint32_t>(apag - 1));
  std::vector<uint8_t> bytes = rec.content.Bytes();
  // The end is read after the rewrite, as the shorter first half ends elsewhere, and clamped so
  // that the insertion point lies within the bytes.
  const size_t pos = static_cast<size_t>(std::clamp<int64_t>(first.streamend2, 0, static_cast<int64_t>(bytes.size())));
  const std::string insert = " " + restop + " TJ\r";
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(pos), insert.begin(), insert.end());
  // Taken before the move on the next line, which gives the bytes away.
  rec.contentlen = static_cast<int32_t>(bytes.size());
  rec.content = std::move(bytes);
  rec.changed = true;
  InterpretPageAgain(apag - 1);
  // The new operand begins one byte after pos, behind the space that parts it from the preceding
  // operator.
  const int32_t second = RunAtOffset(apag, static_cast<int32_t>(pos + 1));
  if (secondhalf) *secondhalf = second;
  // The advance runs along the text's own direction: 10 with a = 2 and b = 0 gives (20, 0), and
  // with a = 0 and b = 2 it gives (0, 20).
  themove = static_cast<float>(advance * m2.a);
  themovey = static_cast<float>(advance * m2.b);
  SetStateToModified();
  DeHighlightAll();
  // Without repaint the content is already changed and marked as modified, but selecting the
  // second half and drawing are skipped.
  if (!repaint) return true;
  rec.repaintneeded = true;
  if (PaintBox1) RepaintPageView(PaintBox1);
  // The second half may not have been found although the split succeeded, so it is checked before
  // it is selected; the repaint at the end shows the selection.
  if (selectsecondhalf && second >= 0) {
    ttext& s = *texte.GetObject(static_cast<uint32_t>(second));
    s.selected = true;
    globalrrepage = apag;
    s.selectedhhrect = RectToTextmark(s.screenrre);
    UnCheckAllTools(Zeiger1Btn);
    if (Zeiger1Btn) Zeiger1Btn->setChecked(true);
    ZeigerBtnchecked = true;
    if (PaintBox1) RepaintPageView(PaintBox1);
  }
  return true;
}

}  // namespace vellumor
