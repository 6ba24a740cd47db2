// The tools' page and the text-block tool: a press finds the text block drawn last under it (the
// box of its painted runs) and scales, places, turns, shears, mirrors or starts moving it.
#include <QAction>
#include <QDoubleSpinBox>
#include <cmath>

#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "interaction/HitTests.h"
#include "interaction/PointerCommon.h"
#include "objectedit/ObjectCommits.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "tools/ToolPress.h"

namespace vellumor {

using tools::IsOn;

// Puts the page number from the box into pc and the page into apage, which the tools then work on.
// On false apage still points to whatever page it had before, so callers must stop.
bool TMainForm::ToolPageFromBox(TPressContext& pc) {
  pc.pagenr = PageEdValue();
  if (pc.pagenr < 1 || static_cast<uint32_t>(pc.pagenr) > pages.Count()) return false;
  apage = pages.GetObject(static_cast<uint32_t>(pc.pagenr - 1));
  return true;
}

void TMainForm::TextBlockToolClick(TPressContext& pc) {
  setcursor_(pointer::crArrow);
  pc.dpi = ViewDpi();
  if (!ToolPageFromBox(pc)) return;
  // Clears the marks on every page, not just on the pressed one.
  for (uint32_t i = 0; i < texte.Count(); ++i) texte[i].highlighted = false;
  const auto reset = [&pc] {
    // The box starts inside out. As long as minx is greater than maxx, no painted run has been
    // added to it.
    pc.minx = pc.miny = 999999999;
    pc.maxx = pc.maxy = -999999999;
  };
  reset();
  int32_t begin = -1, end = -1;
  // Going backwards, the end of a block is met before its runs and its start last, so the box is
  // complete when the start is reached.
  for (uint32_t i = texte.Count(); i-- > 0;) {
    ttext& o = texte[i];
    if (o.page != pc.pagenr) continue;
    if (o.objtyp == kObjText && tools::RectIsSet(o.screenrre)) {
      const TScreenRect& r = o.screenrre;
      // Both edges go into both the minimum and the maximum, so a rectangle whose left is greater
      // than its right still widens the box correctly.
      pc.minx = std::min({pc.minx, float(r.left), float(r.right)});
      pc.maxx = std::max({pc.maxx, float(r.left), float(r.right)});
      pc.miny = std::min({pc.miny, float(r.top), float(r.bottom)});
      pc.maxy = std::max({pc.maxy, float(r.top), float(r.bottom)});
    } else if (o.objtyp == kObjET) {
      // In this direction an end entry opens a new block, so the box of the block drawn after it
      // is dropped.
      reset();
      end = static_cast<int32_t>(i);
    } else if (o.objtyp == kObjBT) {
      o.highlighted = false;
      // A block without painted runs, or a start with no end behind it, cannot be hit.
      if (pc.minx > pc.maxx || end < 0) continue;
      if (PointBetweenCorners(pc.X, pc.Y, SatRound(pc.minx), SatRound(pc.miny), SatRound(pc.maxx),
                              SatRound(pc.maxy))) {
        begin = static_cast<int32_t>(i);
        break;
      }
    }
  }
  if (begin < 0) return;
  const ttext& B = texte[static_cast<uint32_t>(begin)];
  // The byte range runs from the start entry to the end of the end entry, and the object numbers
  // kept with it count from 1.
  dragtextfrompos = B.streampos;
  dragtextendpos = texte[static_cast<uint32_t>(end)].streamend;
  dragtextfromobj = begin + 1;
  dragtextendobj = end + 1;
  dragtextrre = TScreenRect{SatRound(pc.minx), SatRound(pc.miny), SatRound(pc.maxx), SatRound(pc.maxy)};
  const int32_t H = pc.H;
  const auto edges = [&] {
    // The vertical edges are turned from counting down to counting up: with H = 800 a miny of 100
    // becomes 699. The fields are on the form, so this must run before DragFieldsOf collects them.
    dragtextstartx = static_cast<int32_t>(std::trunc(pc.minx));
    dragtextendx = static_cast<int32_t>(std::trunc(pc.maxx));
    dragtextstarty = H - static_cast<int32_t>(std::trunc(pc.miny)) - 1;
    dragtextendy = H - static_cast<int32_t>(std::trunc(pc.maxy)) - 1;
  };
  const int32_t apag = pc.pagenr - 1;
  if (IsOn(*this, "Textblocklschen1")) {
    // Every string of the block's runs emptied; the rewriter interprets the page again.
    EditTextFromTo(dragtextfrompos, dragtextendpos, apage->contentlen - 1, 0, 0, true, false, true, false, false, false);
  } else if (IsOn(*this, "Textblockzoomen1")) {
    edges();
    ZoomTextBlock(*this, apag, tools::DragFieldsOf(*this, pc.pagenr),
                  pc.button == Qt::LeftButton ? 1.1f : 0.9090909f);
  } else if (IsOn(*this, "TextblockPositionandsize1")) {
    dragtextstartx = pc.X;
    dragtextstarty = pc.Y;
    const float top = apage->pagebox.y2;
    TPositionForm* form = PositionForm.get();
    form->inch = InchUnits();
    form->PosXEd->setValue(B.matrix0.e / 72.0);
    form->PosYEd->setValue((top - B.matrix0.f) / 72.0);
    form->ZoomEd->setValue(100);
    form->ShowZoomRow(true);
    if (ShowModal(form) != QDialog::Accepted) return;
    // A zoom of 0 would collapse the block past any later transform.
    if (!(form->ZoomEd->value() > 0)) return;
    const double s = pc.s();
    // The move is wanted in whole view pixels, not page units. From 1 inch to 2 inches at s = 1.5
    // gives -((72 - 144) * 1.5) = 108 to the right. The next line does the same from the top edge,
    // where a positive result means down.
    dragtextmovex = -static_cast<int32_t>(std::trunc((B.matrix0.e - form->PosXEd->value() * 72) * s));
    dragtextmovey = -static_cast<int32_t>(std::trunc((top - B.matrix0.f - form->PosYEd->value() * 72) * s));
    dragpiczoom = static_cast<float>(form->ZoomEd->value() / 100);
    edges();
    SetTextBlockDragNow(*this, apag, tools::DragFieldsOf(*this, pc.pagenr));
  } else if (IsOn(*this, "TextblockRotate1")) {
    TRotateForm* form = RotateForm.get();
    form->WinkelEd->setValue(0);
    if (ShowModal(form) != QDialog::Accepted) return;
    SetTextBlockRotation(*this, apag, tools::DragFieldsOf(*this, pc.pagenr), static_cast<float>(form->WinkelEd->value()));
  } else if (IsOn(*this, "TextBlockSkew1")) {
    TSkewForm* form = SkewForm.get();
    form->WinkelEd->setValue(0);
    form->Winkel2Ed->setValue(0);
    if (ShowModal(form) != QDialog::Accepted) return;
    SetTextBlockSkew(*this, apag, tools::DragFieldsOf(*this, pc.pagenr), static_cast<float>(form->WinkelEd->value()),
                     static_cast<float>(form->Winkel2Ed->value()));
  } else if (IsOn(*this, "TextBlockMirror1") || IsOn(*this, "Textblockflip1")) {
    SetTextBlockMirror(*this, apag, tools::DragFieldsOf(*this, pc.pagenr), IsOn(*this, "TextBlockMirror1") ? 0 : 1);
  } else if (IsOn(*this, "TextblockVerschieben1")) {
    // Only the drag is started here; the block's bytes stay as they are until it is moved.
    dragingtextblock = true;
    dragtextstartx = pc.X;
    dragtextstarty = pc.Y;
  }
}

}  // namespace vellumor
