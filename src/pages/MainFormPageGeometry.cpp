// The Page and Advanced menus' commands on boxes and on the placing of page content: the crop
// box by margins, its removal, the size dialog for the current page, a margin around all pages,
// the crop box around the page's non-white content, scaling and moving the content. The document
// side (DocumentPageGeometry.cpp) changes the records; here are the dialogs, the picture of the
// page and the repaints.
#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>
#include <cmath>

#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/PageValueDialogs.h"
#include "core/Limits.h"
#include "pages/PageContentBounds.h"
#include "platform/ModalHook.h"
#include "platform/gdi/Canvas.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/PageGeometry.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

bool NamesPage(const TMainForm& form, int32_t p) { return p >= 1 && static_cast<uint32_t>(p) <= form.pages.Count(); }

// Unit captions and start values of the move dialog.
void PrepareMoveForm(TMoveForm& form, bool inch, double start) {
  const QString unit = inch ? QStringLiteral("inch") : QStringLiteral("mm");
  form.Label1->setText(unit);
  form.Label3->setText(unit);
  form.MoveXEd->setValue(start);
  form.MoveYEd->setValue(start);
}

// Bounds in a picture turned to painting state (1 a quarter left, 2 a quarter right, 3 half a
// turn) of w x h pixels, as bounds in the upright picture; uw, uh get the upright size.
TPixelBounds UprightBounds(const TPixelBounds& b, int32_t state, int32_t w, int32_t h, int32_t& uw, int32_t& uh) {
  const bool quarter = state == 1 || state == 2;
  uw = quarter ? h : w;
  uh = quarter ? w : h;
  TPixelBounds u = b;
  switch (state) {
    case 1:  // upright left edge at the bottom, its bottom on the right
      u = {b.miny, b.maxy, uh - 1 - b.maxx, uh - 1 - b.minx};
      break;
    case 2:  // upright bottom on the left, its left edge at the top
      u = {uw - 1 - b.maxy, uw - 1 - b.miny, b.minx, b.maxx};
      break;
    case 3: u = {w - 1 - b.maxx, w - 1 - b.minx, h - 1 - b.maxy, h - 1 - b.miny}; break;
    default: break;
  }
  return u;
}

// A length of the dialogs in page units.
double DialogUnits(double v, bool inch) { return inch ? v * 72 : v / 25.4 * 72; }

}  // namespace

void TMainForm::BindPageGeometryCommands(QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("EditCropBox", [this] { EditCropBoxExecute(); });
  bind("PageRemovecropbox1", [this] { PageRemovecropbox1Click(); });
  bind("PageChangeSizebtn", [this] { PageChangeSizebtnExecute(); });
  bind("AddCropMarginAction", [this] { AddCropMarginActionExecute(); });
  bind("RemoveWhiteMarginsAction", [this] { RemoveWhiteMarginsActionExecute(); });
  bind("PageScale1", [this] { PageScale1Click(); });
  bind("PageMove1", [this] { PageMove1Click(); });
}

void TMainForm::EditCropBoxExecute() {
  const int32_t p = PageEdValue();
  if (!NamesPage(*this, p)) return;
  TCropForm* form = CropForm.get();
  const TCropMargins now = CropMarginsOf(pages[static_cast<uint32_t>(p - 1)]);
  form->LeftInch->setValue(now.left);
  form->Topinch->setValue(now.top);
  form->Rightinch->setValue(now.right);
  form->Bottominch->setValue(now.bottom);
  if (ShowModal(form) != QDialog::Accepted) return;
  TCropMargins m;
  m.left = form->LeftInch->value();
  m.top = form->Topinch->value();
  m.right = form->Rightinch->value();
  m.bottom = form->Bottominch->value();
  bool any = false;
  if (form->Allpages->isChecked()) {
    for (uint32_t i = 1; i <= pages.Count(); ++i) any = SetCropMargins(static_cast<int32_t>(i), m) || any;
  } else {
    any = SetCropMargins(p, m);
  }
  RepaintAfterTurn();
  if (any) SetStateToModified();
}

void TMainForm::PageRemovecropbox1Click() {
  const int32_t p = PageEdValue();
  if (!NamesPage(*this, p)) return;
  const bool had = pages[static_cast<uint32_t>(p - 1)].hascropbox;
  RemoveCropBox(p);
  RepaintAfterTurn();
  if (had) SetStateToModified();
}

void TMainForm::PageChangeSizebtnExecute() {
  if (ListView1->topLevelItemCount() == 0) return;
  ListView1->clearSelection();
  if (QTreeWidgetItem* item = PageItem(PageEdValue() - 1)) {
    ListView1->setCurrentItem(item);
    item->setSelected(true);
  }
  ChangeSizeBtnClick();
  RepaintAfterTurn();
}

void TMainForm::AddCropMarginActionExecute() {
  if (!NamesPage(*this, PageEdValue())) return;
  const bool inch = InchUnits();
  TMoveForm* form = MoveForm.get();
  PrepareMoveForm(*form, inch, inch ? 0.1 : 2);
  if (ShowModal(form) != QDialog::Accepted) return;
  const double mx = DialogUnits(form->MoveXEd->value(), inch), my = DialogUnits(form->MoveYEd->value(), inch);
  deinterpretall();
  const int32_t kept = AddCropMargin(mx, my);
  RepaintAfterTurn();
  if (kept < static_cast<int32_t>(pages.Count())) SetStateToModified();
}

void TMainForm::RemoveWhiteMarginsActionExecute() {
  const int32_t p = PageEdValue();
  if (!NamesPage(*this, p)) return;
  // The picture comes turned by /Rotate and the view's turn; its bounds are turned back onto the
  // upright page before they become the crop box.
  const int32_t state =
      TurnedState(viewrotation >= 0 && viewrotation <= 3 ? viewrotation : 0, pages[static_cast<uint32_t>(p - 1)].rotate);
  const int32_t dpi = std::max(1, ViewDpi());
  // One pixel per page unit, fewer for a page too large for the budget: the crop box is mapped
  // from the picture's own size.
  const TPageBox vb = ShownBox(pages[static_cast<uint32_t>(p - 1)]);
  const double units = std::max(1.0, static_cast<double>(vb.x2 - vb.x1)) * std::max(1.0, static_cast<double>(vb.y2 - vb.y1));
  const double scale = std::min(1.0, std::sqrt(static_cast<double>(limits::kMaxMarginScanPixels) / units));
  const auto zoom = static_cast<float>(7200.0 / dpi * scale);
  if (!PaintPageToConvertDib(p, zoom)) return;
  const int32_t w = DibWidth(theconvertdib), h = DibHeight(theconvertdib);
  const std::optional<TPixelBounds> b = NonWhiteBounds(theconvertdib.poi, w, h, DibRowBytes(theconvertdib));
  FreeDib(theconvertdib);
  if (!b) return;
  int32_t uw = w, uh = h;
  const TPixelBounds u = UprightBounds(*b, state, w, h, uw, uh);
  if (u.maxy <= u.miny) return;
  if (!CropToPixels(p, uw, uh, u.minx, u.maxx, u.miny, u.maxy)) return;
  RepaintAfterTurn();
  SetStateToModified();
}

void TMainForm::PageScale1Click() {
  const int32_t p = PageEdValue();
  if (!NamesPage(*this, p)) return;
  TScaleForm* form = ScaleForm.get();
  form->ShowSelectionRows(false);
  form->ScaleEd->setValue(100);
  if (ShowModal(form) != QDialog::Accepted) return;
  if (!ScalePageContent(p, form->ScaleEd->value() / 100)) return;
  RepaintAfterTurn();
  SetStateToModified();
}

void TMainForm::PageMove1Click() {
  const int32_t p = PageEdValue();
  if (!NamesPage(*this, p)) return;
  const bool inch = InchUnits();
  TMoveForm* form = MoveForm.get();
  PrepareMoveForm(*form, inch, 0);
  if (ShowModal(form) != QDialog::Accepted) return;
  // A positive Y moves the content down.
  if (!MovePageContent(p, DialogUnits(form->MoveXEd->value(), inch), -DialogUnits(form->MoveYEd->value(), inch)))
    return;
  RepaintAfterTurn();
  SetStateToModified();
}

}  // namespace vellumor
