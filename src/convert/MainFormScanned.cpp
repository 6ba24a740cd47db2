// The main window's side of the scanned-page editor (handing a page picture to it and taking the
// composed page back) and the difference view of a scanned page's text layer against its
// picture layer, which renders the page twice into surfaces of its own.
#include <QAction>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QScreen>
#include <cmath>

#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "app/PictureWindows.h"
#include "app/Texts.h"
#include "convert/ScannedForm.h"
#include "images/BitmapUtilities.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

namespace {

// The bitmap of picture object o (inline or of its record), decoded when needed; empty when the
// editor cannot take it: a form, or a record neither from the file nor to be included.
dib ScannedSourcePicture(TMainForm& f, const ttext& o) {
  if (o.bildnr == -1) return o.bilddi ? *o.bilddi : dib{};
  if (o.bildnr < 0 || static_cast<uint32_t>(o.bildnr) >= f.bilder.Count()) return dib{};
  const TBild& b = f.bilder[static_cast<uint32_t>(o.bildnr)];
  if (b.isform || !(b.obj > 0 || b.toinclude)) return dib{};
  f.DecodePictureOnDemand(static_cast<uint32_t>(o.bildnr));
  return f.bilder[static_cast<uint32_t>(o.bildnr)].di;
}

}  // namespace

void TMainForm::BindScannedCommands(QSet<QString>& bound) {
  MakeOnFirstUse<TScannedForm>(ScannedForm, [this](TScannedForm& w) {
    w.progpath = std::filesystem::path(progpath.toStdU16String());
    w.settingspath = std::filesystem::path(GetProgramDir(false).toStdU16String());
    w.LoadOptions();
  });
  BindAction(bound, "ShowDifferenceBtn", [this] { ShowDifferenceBtnExecute(); });
}

bool TMainForm::EditPictureAsScannedPage(int32_t objnr, bool fitwidth) {
  if (objnr < 0 || static_cast<uint32_t>(objnr) >= texte.Count()) return false;
  ttext& o = texte[static_cast<uint32_t>(objnr)];
  if (o.bildnr < -1) {
    ShowMessage(Text(84), Text(83), QMessageBox::Critical);
    return false;
  }
  const dib source = ScannedSourcePicture(*this, o);
  if (!source.poi) return false;
  dib copy = MakeDIBCopy(source);
  if (!copy.poi) {
    ShowMessage(Text(132), QString(), QMessageBox::Critical);
    return true;
  }
  TScannedForm* editor = ScannedForm;
  const int32_t width = DibWidth(copy);
  editor->OpenFromdib(std::move(copy));
  editor->PageControl1->setCurrentIndex(1);
  if (fitwidth && width > 0) editor->ZoomEd->setValue(100.0 / (double(width) / editor->width()));
  if (ShowModal(editor) == QDialog::Accepted) StoreEditedPicture(objnr, editor->GetResultAsDIB());
  if (static_cast<uint32_t>(objnr) < texte.Count()) texte[static_cast<uint32_t>(objnr)].highlighted = false;
  RepaintView();
  return true;
}

void TMainForm::EditPicInScannedEditor() {
  if (!PopupObject()) return;
  EditPictureAsScannedPage(popupobjnr, false);
}

dib TMainForm::RenderPageLayer(int32_t page, float zoom, bool pictures) {
  const bool showpictures = ViewShowpictures1->isChecked(), showinvisible = ShowInvisibleTextCheck->isChecked();
  ViewShowpictures1->setChecked(pictures);
  ShowInvisibleTextCheck->setChecked(!pictures);
  FreeDib(theconvertdib);
  gdi::TCanvas nowhere;
  bool again = true;
  for (int pass = 0; again && pass < 8; ++pass) PaintPage(nowhere, page, zoom, false, 1, 0, 0, again, nullptr, false, true);
  dib out = surfacetoolarge ? dib{} : MakeDIBCopy(theconvertdib);
  FreeDib(theconvertdib);
  ViewShowpictures1->setChecked(showpictures);
  ShowInvisibleTextCheck->setChecked(showinvisible);
  return out;
}

void TMainForm::ShowDifferenceBtnExecute() {
  TDifferenceModeForm* dialog = DifferenceModeForm;
  if (ShowModal(dialog) != QDialog::Accepted) return;
  const int32_t mode = dialog->RadioButton3->isChecked() ? 2 : dialog->RadioButton1->isChecked() ? 1 : 0;
  const int32_t dx = mode == 1 ? 0 : static_cast<int32_t>(std::trunc(dialog->DisplaceXEd->value()));
  const int32_t dy = mode == 1 ? 0 : static_cast<int32_t>(std::trunc(dialog->DisplaceYEd->value()));
  if (!pageed || !zoomed) return;
  const auto page = static_cast<int32_t>(std::trunc(pageed->value()));
  if (page < 1 || static_cast<uint32_t>(page) > pages.Count()) return;
  const auto zoom = static_cast<float>(zoomed->value());
  dib text = RenderPageLayer(page, zoom, false);
  const dib picture = RenderPageLayer(page, zoom, true);
  // The page's cached bitmaps were painted with the view's own options.
  DelAllPageBits();
  if (!text.poi || !picture.poi) return;
  CombineDifference(text, picture, mode, dx, dy);
  TViewPicForm* viewer = ViewPicForm;
  if (viewer->isVisible()) viewer->close();
  viewer->SetPicture(std::move(text));
  viewer->show();
}

}  // namespace vellumor
