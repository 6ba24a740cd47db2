// The point menu's "Point position..." and the rubber band's path tests.
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "interaction/HitTests.h"
#include "objectedit/PathWriteBack.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

namespace {

// The picked point of a path: end point of a move or line, control or end point of a curve.
bool PickedPoint(const TPathList& path, int32_t point, float& x, float& y) {
  // SegmentOfPoint fills this in along with the segment's index: 0 is a curve's first control
  // point, 1 its second and 2 its end point.
  int32_t which = 0;
  const int32_t k = SegmentOfPoint(path, point, which);
  // A point number that belongs to no segment ends here with x and y untouched, so the caller must
  // test the result before using them.
  if (k < 0) return false;
  const TPathPoint& p = path[static_cast<uint32_t>(k)];
  // A move or line has just its end point, so which counts for curves alone. On a curve, 0 gives
  // cx1, 1 gives cx2 and 2 gives x2.
  x = !p.iscurve || which == 2 ? p.x2 : which == 0 ? p.cx1 : p.cx2;
  y = !p.iscurve || which == 2 ? p.y2 : which == 0 ? p.cy1 : p.cy2;
  return true;
}

}  // namespace

// Moves one picked point to typed coordinates. The path comes from LineObj and must be selected
// and lie on the page in the page box; otherwise the dialog does not open.
void TMainForm::Pointposition1Click() {
  bool any = false;
  for (uint32_t i = 0; i < texte.Count() && !any; ++i) any = texte[i].selected;
  const int32_t nr = PageEdValue();
  if (!any || nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return;
  if (LineObj < 0 || static_cast<uint32_t>(LineObj) >= texte.Count()) return;
  const ttext& o = texte[static_cast<uint32_t>(LineObj)];
  if (o.objtyp != kObjPath || !o.selected || o.page != nr || !o.path) return;
  float x = 0, y = 0;
  if (!PickedPoint(*o.path, o.linenr, x, y)) return;
  const float top = pages[static_cast<uint32_t>(nr - 1)].pagebox.y2;
  TPositionForm* form = PositionForm.get();
  form->inch = InchUnits();
  form->PosXEd->setValue(x / 72.0);
  // The page counts y upwards in 1/72 inch, the dialog downwards from the page box's top edge in
  // inches. With top 792, a point at y 720 shows as 1.0; the way back gives 792 - 72 = 720.
  form->PosYEd->setValue((top - y) / 72.0);
  form->ZoomEd->setValue(100);
  form->ShowZoomRow(false);
  const bool ok = ShowModal(form) == QDialog::Accepted;
  // The row comes back before the answer is looked at, so a cancelled dialog restores it too.
  form->ShowZoomRow(true);
  // Cancelled, the path keeps its bytes and the document its state.
  if (!ok) return;
  // LineObj is read and checked again because the dialog ran in between. A value of -1 becomes
  // 4294967295 in the cast and fails the range check below.
  const auto index = static_cast<uint32_t>(LineObj);
  if (index >= texte.Count()) return;
  const auto nx = static_cast<float>(form->PosXEd->value() * 72);
  const auto ny = static_cast<float>(top - form->PosYEd->value() * 72);
  if (PathPointCommand(index, texte[index].linenr, TPointCommand::position, nx, ny)) RepaintView();
}

bool TMainForm::SelectedBorderLines(const ttext& atext, float clickx, float clicky, float clickx2,
                                    float clicky2) const {
  // apage goes first; the object's own page number is used when apage is null.
  const TPageRec* page = apage;
  if (!page && atext.page >= 1 && static_cast<uint32_t>(atext.page) <= pages.Count())
    page = &pages[static_cast<uint32_t>(atext.page - 1)];
  // The click coordinates count from the page box's corner, the path's from the page's origin.
  // With a box starting at x1 = 20, a click at 100 is tested at 120. Without a page nothing is
  // added.
  const float mx = page ? page->pagebox.x1 : 0, my = page ? page->pagebox.y1 : 0;
  return PathCrossesRect(atext.path.get(), clickx + mx, clicky + my, clickx2 + mx, clicky2 + my);
}

bool TMainForm::clickRectInFilledVektorObject(const ttext& atext, const TScreenRect& rre, float zoom1, float apagefx,
                                              float apagefy, int32_t glpaintbox1height) const {
  return RectCornerInFilledPath(atext.path.get(), atext.fill, rre, zoom1, apagefx, apagefy, glpaintbox1height);
}

}  // namespace vellumor
