// The window's picture commands that act on the whole document: shrinking and removing the
// pictures that cannot be shown; and the choices the picture writers read from the window.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>

#include <cmath>
#include <cstdio>

#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "app/SettingsDialogs.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

// Gives the picture writers their JPEG choices from the window's controls and runs two
// whole-document jobs, shrinking the pictures and dropping invalid ones. The shrink dialog's
// fields are gathered into one request, which ShrinkPictures carries out, leaving its saving in
// shrinkgain. With inparamshrink set, no dialog opens and the outcome goes to standard output.
// BindPictureCommands connects action names to these handlers.
bool TMainForm::CompressNewPicturesAsJpeg() const { return CompressAsJPEGCheck && CompressAsJPEGCheck->isChecked(); }

// The form holds the compression, the opposite of quality, so a value of 25 gives quality 75.
// Without the form, the setting of TDocument applies.
int32_t TMainForm::NormalJpegQuality() const {
  if (!SetJPEGQualForm) return TDocument::NormalJpegQuality();
  return static_cast<int32_t>(100 - SetJPEGQualForm->CompressEd->value());
}

void TMainForm::ShrinkPDFExecute() {
  TShrinkPDFForm* form = ShrinkPDFForm;
  // The three lists go back to their first entry on each run. With inparamshrink set, nobody can
  // change them afterwards, so the request carries index 0 for all three.
  form->BWList->setCurrentIndex(0);
  form->PalettePics->setCurrentIndex(0);
  form->TrueColorPics->setCurrentIndex(0);
  if (!inparamshrink && ShowModal(form) != QDialog::Accepted) return;
  if (pages.Count() == 0) return;
  TShrinkRequest r;
  r.bwlist = form->BWList->currentIndex();
  r.palettepics = form->PalettePics->currentIndex();
  r.truecolorpics = form->TrueColorPics->currentIndex();
  r.jpeg2000 = static_cast<int32_t>(std::trunc(form->Jpeg2000ED->Value()));
  r.jpeg = static_cast<int32_t>(std::trunc(form->JpegEd->Value()));
  r.reducerate = static_cast<int32_t>(std::trunc(form->ReduceResEd->Value()));
  r.limit = form->LimitCheck->isChecked();
  r.maxpixels = static_cast<int32_t>(std::trunc(form->MaxPixEd->Value()));
  // The message needs both a result of 1 and no gain; any other result passes without a word here.
  if (ShrinkPictures(r) == 1 && shrinkgain <= 0) {
    const QString nothing = QStringLiteral("The pictures could not be coded in fewer bytes: the file does not get smaller.");
    if (inparamshrink)
      std::fputs((nothing + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    else
      ShowMessage(nothing, Text(179), QMessageBox::Information);
  }
  RepaintView();
}

// The count is shown even when it is 0, so the user sees that the command ran.
void TMainForm::Action13Execute() {
  if (pages.Count() == 0) return;
  const int32_t removed = RemoveInvalidPictures();
  ShowMessage(Text(178) + QStringLiteral(" ") + QString::number(removed), Text(179), QMessageBox::Information);
}

void TMainForm::BindPictureCommands(QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("ShrinkPDF", [this] { ShrinkPDFExecute(); });
  bind("Action13", [this] { Action13Execute(); });
  bind("SaveasImagePDFAction", [this] { SaveasImagePDFActionExecute(); });
  bind("Action17", [this] { Action17Execute(); });
  bind("SaveasPDFa", [this] { SaveasPDFaExecute(); });
}

}  // namespace vellumor
