// The release rows of the editing tools: a dragged picture, path, text run or text block moved by
// the distance dragged, the brush stroke and the vector polyline written, an area's paths changed
// through the dialog or moved, an area's text runs moved. The page is interpreted once at the end.
#include <QAction>
#include <QDoubleSpinBox>

#include "app/ChangeGraphicsAnswer.h"
#include "app/MainForm.h"
#include "interaction/PointerCommon.h"
#include "interaction/PressContext.h"
#include "interaction/RubberBand.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/ObjectCommits.h"
#include "objectedit/ObjectTransform.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"
#include "tools/ToolPress.h"

namespace vellumor {

using tools::IsOn;

// Moves one text run by a screen distance: the distance is turned back through the run's own
// matrix1, scaled to page units and added to the translation of matrix0, which is then written.
// The index counts from 0, while run.page counts from 1. False means nothing was written: a bad
// index or page, a matrix without an inverse, a result that isn't finite, or a refused edit.
bool TMainForm::MoveTextRunBy(uint32_t index, int32_t dx, int32_t dy, bool interpret) {
  if (index >= texte.Count()) return false;
  const ttext& run = texte[index];
  const int32_t apag = run.page - 1;
  if (apag < 0 || static_cast<uint32_t>(apag) >= pages.Count()) return false;
  TMatrixx inv = run.matrix1;
  if (!invertmatrix(inv)) return false;
  // Page units per screen pixel. At 96 dpi and 200 % zoom this is 72 / 96 / 2 = 0.375, so a drag
  // of 40 pixels is 15 units.
  const double k = 72.0 / ViewDpi() / ((zoomed ? zoomed->value() : 100) / 100);
  // A distance has no origin, so only a to d of the inverse count; its e and f would add a false
  // offset.
  const double u = dx * double(inv.a) + dy * double(inv.c), v = dx * double(inv.b) + dy * double(inv.d);
  TMatrixx tm = run.matrix0;
  tm.e = static_cast<float>(tm.e + u * k);
  // Subtracted because screen y grows downwards and page y upwards: with an identity inverse and k
  // = 0.375, 20 pixels down lowers f by 7.5.
  tm.f = static_cast<float>(tm.f - v * k);
  if (!std::isfinite(tm.e) || !std::isfinite(tm.f)) return false;
  if (!vellumor::EditTextPosition(*this, apag, run, tm)) return false;
  // A caller moving several runs passes false and interprets the page itself after the last one.
  if (interpret) {
    InterpretPageAgain(apag);
    pages[static_cast<uint32_t>(apag)].repaintneeded = true;
    RepaintView();
  }
  SetStateToModified();
  return true;
}

// Ends a shape that is built point by point (12 or 13). Other buttons are taken without effect
// here, so the shape stays open until the right button is released.
bool TMainForm::VectorPointsRelease(TPressContext& pc) {
  const int32_t shape = DownShapeButton();
  if (!(inaddbrushcords && GrafikBtnchecked && IsOn(*this, "AddVektorBtn") && (shape == 12 || shape == 13)))
    return false;
  if (pc.button != Qt::RightButton) return true;
  inaddbrushcords = false;
  setcursor_(pointer::crCross);
  // A single point makes no line, so nothing is added for it.
  if (brushcords.size() > 1) AddNewGrafik();
  return true;
}

// The first branch whose tool is checked and whose gesture is under way takes the release and
// returns true. In the move branches the start fields hold the press point until here and the
// distance afterwards: pressed at 120 and released at 150 leaves 30.
bool TMainForm::ToolDragRelease(TPressContext& pc) {
  const int32_t px = pc.X, py = pc.Y, H = pc.H, nr = pc.page;
  if (NewPicBtnchecked && IsOn(*this, "Bildverschieben1") && dragpic) {
    dragpicstartx = px - dragpicstartx;
    dragpicstarty = py - dragpicstarty;
    dragpiczoom = 1;
    // dragdibnr counts from 1, so 0 or less means no picture.
    if (dragdibnr >= 1 && static_cast<uint32_t>(dragdibnr) <= texte.Count())
      SetPicBlockDragNow(*this, texte[static_cast<uint32_t>(dragdibnr - 1)].page - 1, tools::DragFieldsOf(*this, nr),
                         true);
    dragpic = false;
    return true;
  }
  if (GrafikBtnchecked && IsOn(*this, "AddVektorBtn") && DownShapeButton() == 8) {
    if (inaddbrushcords) {
      inaddbrushcords = false;
      // Points are kept with y counted from the bottom: with H = 800, row 0 becomes 799 and row
      // 799 becomes 0.
      brushcords.emplace_back(px, H - py - 1);
      setcursor_(pointer::crCross);
      AddNewGrafik();
    }
    return true;
  }
  const bool changearea = GrafikBtnchecked && IsOn(*this, "GraphicsChangearea1") && addpicmode == 2;
  const bool movearea = GrafikBtnchecked && IsOn(*this, "GraphicsMovearea1") && addpicmode == 3;
  if (changearea || movearea) {
    if (changearea) {
      // A change needs the band's two corners, not a distance, both with y from the bottom.
      dragtextendx = px;
      dragtextendy = H - py - 1;
      dragtextstarty = H - pictopY - 1;
      dragtextstartx = picleftX;
    } else {
      dragtextstartx = px - dragtextstartx;
      dragtextstarty = py - dragtextstarty;
    }
    dragpiczoom = 1;
    // The gesture ends before the dialog opens, so a cancelled dialog leaves no band mode behind.
    addpicmode = 0;
    setcursor_(pointer::crArrow);
    RepaintView();
    TGraphicsChange change;
    if (changearea) {
      // Any answer but OK leaves the caught paths highlighted and the page as it was.
      TChangeGraphicsAnswer a;
      if (!AskChangeGraphics(*this, a)) return true;
      change.zoom = a.zoom;
      change.winkel = a.winkel;
      // Width and colours are passed on only if the answer sets them; otherwise the change keeps
      // its initial values.
      if (a.setwidth) change.linewidth = a.width;
      if (a.setline) change.linecolor = a.line;
      if (a.setfill) change.fillcolor = a.fill;
    }
    // From the last path to the first: a rewrite leaves the ranges of earlier paths in place.
    for (uint32_t i = texte.Count(); i-- > 0;) {
      const ttext& o = texte[i];
      if (o.objtyp != kObjPath || o.page != nr || !o.highlighted) continue;
      // The range and the object number, counted from 1, must be in the form before DragFieldsOf
      // collects them for this path.
      dragtextfrompos = o.streamend2;
      dragtextendpos = o.streamend;
      dragtextfromobj = static_cast<int32_t>(i) + 1;
      const TCommitFields c = tools::DragFieldsOf(*this, nr);
      if (changearea)
        SetGraphicsChangeNow(*this, nr - 1, c, change, false);
      else
        SetGraphicsDragNow(*this, nr - 1, c, false);
    }
    // Kept out of the loop, which still works with the indices and stream positions of the last
    // interpretation.
    InterpretPageAgain(nr - 1);
    addpicmode = 0;
    DeHighlightAll();
    pages[static_cast<uint32_t>(nr - 1)].repaintneeded = true;
    RepaintView();
    return true;
  }
  if (TextAddBtnchecked && IsOn(*this, "TextMovearea1") && addpicmode == 3) {
    dragtextstartx = px - dragtextstartx;
    dragtextstarty = py - dragtextstarty;
    addpicmode = 0;
    setcursor_(pointer::crArrow);
    RepaintView();
    const bool surround = IsOn(*this, "SelectiontypeSelectionneedstosurroundobject1");
    for (uint32_t i = 0; i < texte.Count(); ++i) {
      ttext& o = texte[i];
      // deletethis serves as the mark for "caught by the band". It is reset on every object, other
      // pages included, so an old mark can't move a run in the second pass.
      o.deletethis = false;
      if (o.objtyp != kObjText || o.page != nr || !tools::RectIsSet(o.screenrre)) continue;
      const TScreenRect& r = o.screenrre;
      o.deletethis = RectSelectsRect(picrightpixel, picbottompixel, picleftX, pictopY, r.left, r.top, r.right,
                                     r.bottom, surround);
    }
    // Backwards, as with the paths. A run that can't be moved is skipped and the rest still move.
    for (uint32_t i = texte.Count(); i-- > 0;)
      if (texte[i].deletethis) MoveTextRunBy(i, dragtextstartx, dragtextstarty, false);
    InterpretPageAgain(nr - 1);
    pages[static_cast<uint32_t>(nr - 1)].repaintneeded = true;
    RepaintView();
    return true;
  }
  if (TextAddBtnchecked && IsOn(*this, "TextMove1") && dragingtext) {
    dragtextstartx = px - dragtextstartx;
    dragtextstarty = py - dragtextstarty;
    if (dragtextfromobj >= 1) MoveTextRunBy(static_cast<uint32_t>(dragtextfromobj - 1), dragtextstartx, dragtextstarty, true);
    dragingtext = false;
    return true;
  }
  return false;
}

// Finishes the drag of a single path or of a text block, in the same way as ToolDragRelease: true
// when the release was taken.
bool TMainForm::ToolMoveRelease(TPressContext& pc) {
  const int32_t nr = pc.page;
  if (GrafikBtnchecked && IsOn(*this, "GraphicsMove1") && dragingGraphic) {
    dragtextstartx = pc.X - dragtextstartx;
    dragtextstarty = pc.Y - dragtextstarty;
    dragpiczoom = 1;
    // Only one path is written, so true is passed here, where the area loop passes false.
    SetGraphicsDragNow(*this, nr - 1, tools::DragFieldsOf(*this, nr), true);
    dragingGraphic = false;
    return true;
  }
  if (Textblock1checked && IsOn(*this, "TextblockVerschieben1") && dragingtextblock) {
    // A block's distance goes into its own pair of fields, and must be taken before the next line
    // zeroes the start point.
    dragtextmovex = pc.X - dragtextstartx;
    dragtextmovey = pc.Y - dragtextstarty;
    dragtextstartx = dragtextendx = dragtextstarty = dragtextendy = 0;
    dragpiczoom = 1;
    SetTextBlockDragNow(*this, nr - 1, tools::DragFieldsOf(*this, nr));
    dragingtextblock = false;
    return true;
  }
  return false;
}

}  // namespace vellumor
