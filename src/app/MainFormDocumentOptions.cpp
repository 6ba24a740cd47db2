// What the document asks of the window: its reading options from the check boxes, the folders
// of the colour profile, and the cached page paintings.
#include <QAction>
#include <QCheckBox>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "render/BitmapPart.h"

namespace vellumor {

namespace {

bool IsChecked(const QCheckBox* box) { return box && box->isChecked(); }
bool IsChecked(const QAction* action) { return action && action->isChecked(); }

}  // namespace

bool TMainForm::ReadPicturesOption() const { return IsChecked(ReadPicsCheck); }
bool TMainForm::ReadType3Option() const { return IsChecked(ReadType3Check); }
bool TMainForm::ReadFormFieldsOption() const { return IsChecked(readformfieldscheck); }
bool TMainForm::OnlyHoldOnePageOption() const { return IsChecked(OnlyHoldOneCopyCheck); }
bool TMainForm::ErrorMessagesOption() const { return IsChecked(ShowErrorMessagesCheck); }
bool TMainForm::CheckBoxCrossOption() const {
  const QAction* cross = Act(QStringLiteral("AnnotationsFormsKreuzanstattHakenfrdieAnkreufelderverwenden1"));
  return !cross || cross->isChecked();
}

std::vector<std::filesystem::path> TMainForm::ColorProfileFolders() const {
  return {std::filesystem::path(progpath.toStdU16String()), std::filesystem::path(SettingsFolder().toStdU16String())};
}

std::shared_ptr<TBitmapPart> TMainForm::NewPageBitmap() { return std::make_shared<TBitmapPart>(); }

void TMainForm::UndoAvailable(bool available) { EditUndogobacktothesavedstate1->setEnabled(available); }

}  // namespace vellumor
