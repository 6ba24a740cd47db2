// "Change size...": new MediaBox and CropBox for the selected pages, optionally with their
// content scaled. Only what the user edited is applied: a value left as the dialog filled it in
// from the first selected page would otherwise overwrite every other page's own box with a
// rounded or clamped copy of the first one's. Cancelling changes nothing at all.
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>

#include "app/MainForm.h"
#include "app/PageSizeForm.h"
#include "app/Texts.h"
#include "app/TranslateComponents.h"
#include "core/Helpers.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/BitmapPart.h"

namespace vellumor {

std::string TMainForm::ScalingText(double zoompercent) {
  const std::string z = CommaToPoint(FloatToPlainText(static_cast<float>(zoompercent / 100)));
  return z + " 0 0 " + z + " 0 0 cm\r\n";
}

void TMainForm::ChangeSizeBtnClick() {
  TPageSizeForm form(this);
  TranslateComponents(&form);
  const int count = ListView1->topLevelItemCount();
  int first = -1;
  for (int i = 0; i < count && first < 0; ++i)
    if (ListView1->topLevelItem(i)->isSelected()) first = i;
  if (first < 0 || static_cast<uint32_t>(first) >= pages.Count()) return;

  const bool inch = InchUnits();
  form.inchunits = inch;
  // PDF units to what the dialog shows.
  const double f = inch ? 1.0 / 72 : static_cast<double>(kMmPerInch) / 72;
  TRxSpinEdit* edits[8] = {form.BreitEd, form.HochEd, form.LeftEd, form.BottomEd,
                           form.cbreited, form.choched, form.clefted, form.cbottomed};
  if (inch) {
    for (QLabel* label : {form.Label5, form.Label6, form.Label7, form.Label8, form.Label13, form.Label14,
                          form.Label15, form.Label16})
      label->setText(QStringLiteral("inch"));
    for (TRxSpinEdit* e : {form.BreitEd, form.HochEd, form.cbreited, form.choched}) e->SetMinValue(1);
    for (TRxSpinEdit* e : edits) e->SetIncrement(0.1);
  }
  const TPageRec& firstpage = pages[static_cast<uint32_t>(first)];
  const TPageBox& mb = firstpage.mediabox;
  const TPageBox& cb = firstpage.hascropbox ? firstpage.cropbox : firstpage.mediabox;
  const double values[8] = {(mb.x2 - mb.x1) * f, (mb.y2 - mb.y1) * f, mb.x1 * f, mb.y1 * f,
                            (cb.x2 - cb.x1) * f, (cb.y2 - cb.y1) * f, cb.x1 * f, cb.y1 * f};
  // What each edit shows once filled (rounded to its digits, held within its limits).
  double filled[8];
  for (int k = 0; k < 8; ++k) {
    edits[k]->SetValue(values[k]);
    filled[k] = edits[k]->Value();
  }
  form.usecropcheck->setChecked(firstpage.hascropbox);
  const double referencewidth = form.cbreited->Value();
  form.zoomed->SetValue(100);
  if (ShowModal(&form) != 1) return;

  bool edited[8];
  bool anyedit = false;
  for (int k = 0; k < 8; ++k) {
    edited[k] = edits[k]->Value() != filled[k];
    anyedit = anyedit || edited[k];
  }
  const bool cropchanged = form.usecropcheck->isChecked() != firstpage.hascropbox;
  const bool usecrop = form.usecropcheck->isChecked();
  double zoom = form.zoomed->Value();
  if (form.ZoomProportionalCheck->isChecked()) {
    const double newwidth = usecrop ? form.cbreited->Value() : form.BreitEd->Value();
    if (referencewidth != 0) {
      zoom = newwidth * 100 / referencewidth;
      form.zoomed->SetValue(zoom);
    }
  }
  // OK with nothing edited changes no page.
  if (!anyedit && !cropchanged && zoom == 100) return;

  const double g = 1 / f;  // shown units to PDF units
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    QTreeWidgetItem* item = PageItem(static_cast<int32_t>(i));
    if (!item || !item->isSelected()) continue;
    // Undo levels are snapshots, each change adding the page as it is afterwards: a page not
    // recorded yet gets its unchanged state first, so that undo can return to it.
    if (pages[i].undolevels == 0) SaveForUndo(static_cast<int32_t>(i) + 1);
    TPageRec& page = pages[i];
    const TPageBox oldmb = page.mediabox;
    const TPageBox oldcb = page.hascropbox ? page.cropbox : page.mediabox;
    auto pick = [&](int k, double own) { return edited[k] ? edits[k]->Value() * g : own; };
    const double mleft = pick(2, oldmb.x1), mbottom = pick(3, oldmb.y1);
    const double mwidth = pick(0, static_cast<double>(oldmb.x2) - oldmb.x1);
    const double mheight = pick(1, static_cast<double>(oldmb.y2) - oldmb.y1);
    page.mediabox = TPageBox{static_cast<float>(mleft), static_cast<float>(mbottom),
                             static_cast<float>(mleft + mwidth), static_cast<float>(mbottom + mheight)};
    const double cleft = pick(6, oldcb.x1), cbottom = pick(7, oldcb.y1);
    const double cwidth = pick(4, static_cast<double>(oldcb.x2) - oldcb.x1);
    const double cheight = pick(5, static_cast<double>(oldcb.y2) - oldcb.y1);
    page.cropbox = TPageBox{static_cast<float>(cleft), static_cast<float>(cbottom),
                            static_cast<float>(cleft + cwidth), static_cast<float>(cbottom + cheight)};
    if (cropchanged) page.hascropbox = usecrop;
    if (page.cachebit) page.cachebit->SetWidth(0);
    if (zoom == 100) {
      SaveForUndo(static_cast<int32_t>(i) + 1);
      continue;
    }
    if (!page.contentdecoded) {
      SaveForUndo(static_cast<int32_t>(i) + 1);
      ShowMessage(Text(53), QApplication::applicationName(), QMessageBox::Critical);
      continue;
    }
    const std::string text = ScalingText(zoom);
    std::vector<uint8_t> buffer(text.begin(), text.end());
    const std::vector<uint8_t>& old = page.content.Bytes();
    const size_t oldlen = std::min(old.size(), static_cast<size_t>(std::max(page.contentlen, 0)));
    buffer.insert(buffer.end(), old.begin(), old.begin() + static_cast<std::ptrdiff_t>(oldlen));
    page.content = std::move(buffer);
    page.contentlen = static_cast<int32_t>(oldlen + text.size());
    page.changed = true;
    // The interpretation records the changed page as the newest undo level.
    int32_t len = page.contentlen;
    InterPretPage(page.content, len, static_cast<int32_t>(i) + 1, false, false, nullptr, texte, Ltexte, false, false,
                  0, 0);
    pages[i].interpreted = true;
  }
  // The preview's painting must not record the page as yet another undo level.
  const bool keptundo = donotsaveundointerpret;
  donotsaveundointerpret = true;
  PaintBox2Paint();
  donotsaveundointerpret = keptundo;
  SetStateToModified();
}

}  // namespace vellumor
