// Centring page content: all objects of every page moved together into the middle of the
// visible box, or the first picture of every page moved so that its dark part (the scanned text
// block) lies in the middle. The frame of the objects and the place of the picture are taken
// from a rendering of the page at the view's zoom, so they are what the user sees; the move is
// one translation written around the objects by the content rewriter.
#include <QDoubleSpinBox>
#include <QCheckBox>
#include <QDialog>
#include <cmath>
#include <optional>

#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "images/DepthPromotion.h"
#include "interaction/HitTests.h"
#include "interaction/PointerMove.h"
#include "objectedit/ObjectTransform.h"
#include "pages/PageContentBounds.h"
#include "pages/PageObjectCommands.h"
#include "platform/ModalHook.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/PageGeometry.h"

namespace vellumor {

namespace {

double CentreViewZoom(const TMainForm& form) { return form.zoomed ? form.zoomed->value() : 100.0; }

// View pixels per page unit at the view's zoom.
double CentrePixelsPerUnit(TMainForm& form) { return form.ViewDpi() / 72.0 * CentreViewZoom(form) / 100.0; }

// The first picture object of page p whose picture has decoded pixels; -1 without one.
int64_t CentreFirstPicture(const TMainForm& form, int32_t p) {
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const ttext& o = form.texte[i];
    if (o.page != p || o.objtyp != kObjPicture) continue;
    if (o.bildnr < 0 || static_cast<uint32_t>(o.bildnr) >= form.bilder.Count()) continue;
    const TBild& b = form.bilder[static_cast<uint32_t>(o.bildnr)];
    if (b.isform || !b.di.poi || DibWidth(b.di) <= 0 || DibHeight(b.di) <= 0) continue;
    return i;
  }
  return -1;
}

// Moves the selected objects of page p by (tx, ty) page units.
void CentreMoveSelection(TMainForm& form, int32_t p, double tx, double ty) {
  if (!std::isfinite(tx) || !std::isfinite(ty) || (tx == 0 && ty == 0)) return;
  form.globalrrepage = p;
  DoMatrixTransformation(form, TMatrixx{1, 0, 0, 1, static_cast<float>(tx), static_cast<float>(ty)});
}

}  // namespace

bool RenderPageAtViewZoom(TMainForm& form, int32_t p) {
  if (form.pageed && std::lround(form.pageed->value()) != p) form.pageed->setValue(p);
  const bool painted = form.PaintPageToConvertDib(p, static_cast<float>(CentreViewZoom(form)));
  FreeDib(form.theconvertdib);
  return painted;
}

void CenterAllActionExecute(TMainForm& form) {
  if (form.pages.Count() == 0) return;
  form.RemovePageRotationExecute();
  form.RepaitFileActionExecute();
  form.escapepressed = false;
  const auto count = static_cast<int32_t>(form.pages.Count());
  for (int32_t p = 1; p <= count && !form.escapepressed; ++p) {
    if (!RenderPageAtViewZoom(form, p)) continue;
    if (!SelectAllObjects(form, false)) continue;
    form.inmoveselectedobjects = false;
    // The frame of the selection is gathered while the selected objects are painted.
    form.globalrrepage = p;
    if (!RenderPageAtViewZoom(form, p) || !form.globalselected) continue;
    const TScreenRect r = form.globalrre;
    const double s = CentrePixelsPerUnit(form);
    const TPageBox& v = form.pages[static_cast<uint32_t>(p - 1)].pagebox;
    const TPageShift t = CentringShift(v.x2 - v.x1, v.y2 - v.y1, r.left / s, r.top / s, (r.right - r.left) / s,
                                       (r.bottom - r.top) / s);
    CentreMoveSelection(form, p, t.tx, t.ty);
  }
  EditSelectnothing1Click(form);
  form.RepaintView();
}

void CenterScannedBtnExecute(TMainForm& form) {
  TCenterScannedForm* dialog = form.CenterScannedForm.get();
  if (ShowModal(dialog) != QDialog::Accepted) return;
  form.toblackwhitetreshold = static_cast<int32_t>(std::trunc(dialog->TrennED->value() * 255 / 100));
  const bool ignorethin = dialog->CheckBox1->isChecked(), novertical = dialog->CheckBox2->isChecked();
  const double s = CentrePixelsPerUnit(form);
  form.escapepressed = false;
  const auto count = static_cast<int32_t>(form.pages.Count());
  for (int32_t p = 1; p <= count && !form.escapepressed; ++p) {
    if (!RenderPageAtViewZoom(form, p)) continue;
    const int64_t i = CentreFirstPicture(form, p);
    if (i < 0) continue;
    const ttext& o = form.texte[static_cast<uint32_t>(i)];
    // A copy of the record shares the pixels; raising the depth makes new ones.
    dib copy = form.bilder[static_cast<uint32_t>(o.bildnr)].di;
    DepthUpTo(copy, 24);
    const int32_t w = DibWidth(copy), h = DibHeight(copy);
    const std::optional<TPixelBounds> dark =
        DibBitCount(copy) == 24
            ? DarkBounds(copy.poi, w, h, DibRowBytes(copy), form.toblackwhitetreshold, ignorethin)
            : std::nullopt;
    FreeDib(copy);
    // Nothing dark (or an empty bitmap): no part to centre, the picture stays.
    if (!dark) continue;
    TPageRec& page = form.pages[static_cast<uint32_t>(p - 1)];
    form.apage = &page;
    // The page's size in the rendering above, which leaves the view's record alone.
    int32_t pw = 0, ph = 0;
    PagePixelSize(page.pagebox, form.ViewDpi(), static_cast<float>(CentreViewZoom(form)), pw, ph);
    PictureFrame(form, static_cast<uint32_t>(i), s, ph);
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    calcMinMaxTextMark(x0, y0, x1, y1, form.texte[static_cast<uint32_t>(i)].selectedhhrect);
    const TViewShift shift = ScannedPictureShift(*dark, w, h, x0, y0, x1, y1, pw, ph, novertical);
    for (uint32_t k = 0; k < form.texte.Count(); ++k) form.texte[k].selected = k == static_cast<uint32_t>(i);
    // View pixels run down the page, page units up.
    CentreMoveSelection(form, p, shift.dx / s, -shift.dy / s);
    for (uint32_t k = 0; k < form.texte.Count(); ++k) form.texte[k].selected = false;
  }
  form.RepaintView();
}

}  // namespace vellumor
