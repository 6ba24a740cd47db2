// The value dialogs the main window makes at start-up, the predefined sizes of new form fields
// (kept in inches, shown in the dialog's unit), and saving a font's embedded program.
#include <QAction>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>

#include "app/FontListForm.h"
#include "app/MainForm.h"
#include "app/MissingForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/PageValueDialogs.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

void TMainForm::CreateValueDialogs() {
  RotateForm = new TRotateForm(this);
  SkewForm = new TSkewForm(this);
  ScaleForm = new TScaleForm(this);
  MoveForm = new TMoveForm(this);
  PositionForm = new TPositionForm(this);
  FormFieldPositionForm = new TFormFieldPositionForm(this);
  DuplicateForm = new TDuplicateForm(this);
  OpaCityForm = new TOpaCityForm(this);
  AddPicToBackForm = new TAddPicToBackForm(this);
  PreDefFormSizeForm = new TPreDefFormSizeForm(this);
  CreateTableForm = new TCreateTableForm(this);
  AddVectorTextForm = new TAddVectorTextForm(this);
  HilightContentForm = new THilightContentForm(this);
  AccountingRecordForm = new TAccountingRecordForm(this);
  AddLinkForm = new TAddLinkForm(this);
  EnterURLForm = new TEnterURLForm(this);
  ReplacePricesForm = new TReplacePricesForm(this);
  CropForm = new TCropForm(this);
  NumberofPagesForm = new TNumberofPagesForm(this);
  MovePageXTimesForm = new TMovePageXTimesForm(this);
  BookLevelForm = new TBookLevelForm(this);
  ExtractToWordForm = new TExtractToWordForm(this);
  BitmapResolution = new TBitmapResolution(this);
  OutputResForm = new TOutputResForm(this);
  ShrinkPDFForm = new TShrinkPDFForm(this);
  DXFExportForm = new TDXFExportForm(this);
  RegLinesForm = new TRegLinesForm(this);
  CenterScannedForm = new TCenterScannedForm(this);
  DifferenceModeForm = new TDifferenceModeForm(this);
  SelectFolderForm = new TSelectFolderForm(this);
  BatchReplacePicturesForm = new TBatchReplacePicturesForm(this);
  AddOnlySomeForm = new TAddOnlySomeForm(this);
  AddOnlySomeForm->ShowPage = [this](int32_t page) {
    if (pageed) pageed->setValue(page);
  };
  EditTextsForm = new TEditTextsForm(this);
  EditTextsForm->ShowMissing = [this] {
    if (MissingForm) ShowModal(MissingForm);
  };
  createdforms << RotateForm << SkewForm << ScaleForm << MoveForm << PositionForm << FormFieldPositionForm
               << DuplicateForm << OpaCityForm << AddPicToBackForm << PreDefFormSizeForm << CreateTableForm
               << AddVectorTextForm << HilightContentForm << AccountingRecordForm << AddLinkForm << EnterURLForm
               << ReplacePricesForm << CropForm << NumberofPagesForm << MovePageXTimesForm << BookLevelForm
               << ExtractToWordForm << BitmapResolution << OutputResForm << ShrinkPDFForm << DXFExportForm
               << RegLinesForm << CenterScannedForm << DifferenceModeForm << SelectFolderForm
               << BatchReplacePicturesForm << AddOnlySomeForm << EditTextsForm;
  if (FontListForm) connect(FontListForm->SaveFont, &QPushButton::clicked, this, [this] { SaveFontClick(); });
  if (QAction* a = Act(QStringLiteral("PreDefinedSizeBtn"))) {
    connect(a, &QAction::triggered, this, [this] { PreDefinedSizeBtnExecute(); });
    a->setEnabled(true);
  }
}

void TMainForm::PreDefinedSizeBtnExecute() {
  float* fields[12] = {&predefwidthform,  &predefheightform, &predefwidthcheck, &predefheightcheck,
                       &predefwidthcombo, &predefheightcombo, &predefwidthlist, &predefheightlist,
                       &predefwidthstamp, &predefheightstamp, &predefwidthother, &predefheightother};
  const bool inch = InchUnits();
  for (int i = 0; i < 12; ++i) {
    PreDefFormSizeForm->Units[i]->setText(inch ? QStringLiteral("inch") : Text(47));
    PreDefFormSizeForm->Edits[i]->SetValue(inch ? *fields[i] : *fields[i] * kMmPerInch);
  }
  if (ShowModal(PreDefFormSizeForm) != QDialog::Accepted) return;
  for (int i = 0; i < 12; ++i) {
    const double v = PreDefFormSizeForm->Edits[i]->Value();
    *fields[i] = static_cast<float>(inch ? v : v / kMmPerInch);
  }
}

void TMainForm::SaveFontClick() {
  QTreeWidget* list = FontListForm->ListView1;
  QTreeWidgetItem* row = list->currentItem();
  if (!row || !row->isSelected()) return;
  const int index = list->indexOfTopLevelItem(row);
  if (index < 0 || static_cast<uint32_t>(index) >= fonts.Count()) return;
  const TFontRec& font = fonts[static_cast<uint32_t>(index)];
  const std::shared_ptr<std::vector<uint8_t>> program = font.program;
  if (font.programlen <= 0 || !program || program->empty()) return;
  QFileDialog* dialog = FontListForm->SaveDialog1();
  const QStringList filters = dialog->nameFilters();
  // The Type 1 family (Type1, Type1C, MMType1) as a CFF file, every other font as OpenType.
  const int filter = font.fonttype == 1 ? 2 : 0;
  if (filter < filters.size()) dialog->selectNameFilter(filters[filter]);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
  if (ShowModal(dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
  const QString name = dialog->selectedFiles().first();
  // A new file renamed into place: a failed write leaves an existing file as it was.
  QSaveFile file(name);
  bool ok = file.open(QIODevice::WriteOnly);
  if (ok) {
    const auto* bytes = reinterpret_cast<const char*>(program->data());
    ok = file.write(bytes, static_cast<qint64>(program->size())) == static_cast<qint64>(program->size());
    ok = ok && file.commit();
  }
  if (!ok) ShowErrorMessage(Text(27) + name);
}

}  // namespace vellumor
