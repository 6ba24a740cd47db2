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
  // Made at their first use: no start-up step reads them.
  MakeOnFirstUse(RotateForm);
  MakeOnFirstUse(SkewForm);
  MakeOnFirstUse(ScaleForm);
  MakeOnFirstUse(MoveForm);
  MakeOnFirstUse(PositionForm);
  MakeOnFirstUse(FormFieldPositionForm);
  MakeOnFirstUse(DuplicateForm);
  MakeOnFirstUse(OpaCityForm);
  MakeOnFirstUse(AddPicToBackForm);
  MakeOnFirstUse(PreDefFormSizeForm);
  MakeOnFirstUse(CreateTableForm);
  MakeOnFirstUse(AddVectorTextForm);
  MakeOnFirstUse(HilightContentForm);
  MakeOnFirstUse(AccountingRecordForm);
  // The picker reads SelectLocationForm each time it is called, not when the dialog is made, so
  // the link dialog gets whatever that member holds at that moment.
  MakeOnFirstUse<TAddLinkForm>(AddLinkForm, [this](TAddLinkForm& w) {
    w.LocationPicker = [this]() -> TSelectLocationForm* { return SelectLocationForm; };
  });
  MakeOnFirstUse(EnterURLForm);
  MakeOnFirstUse(ReplacePricesForm);
  MakeOnFirstUse(CropForm);
  MakeOnFirstUse(NumberofPagesForm);
  MakeOnFirstUse(MovePageXTimesForm);
  MakeOnFirstUse(BookLevelForm);
  MakeOnFirstUse(ExtractToWordForm);
  MakeOnFirstUse(BitmapResolution);
  MakeOnFirstUse(OutputResForm);
  MakeOnFirstUse(ShrinkPDFForm);
  MakeOnFirstUse(DXFExportForm);
  MakeOnFirstUse(RegLinesForm);
  MakeOnFirstUse(CenterScannedForm);
  MakeOnFirstUse(DifferenceModeForm);
  MakeOnFirstUse(SelectFolderForm);
  MakeOnFirstUse(BatchReplacePicturesForm);
  // ShowPage goes through the main window's page editor: setting its value is the only thing done
  // here. The editor is tested at each call, so the callback does nothing while there is none.
  MakeOnFirstUse<TAddOnlySomeForm>(AddOnlySomeForm, [this](TAddOnlySomeForm& w) {
    w.ShowPage = [this](int32_t page) {
      if (pageed) pageed->setValue(page);
    };
  });
  MakeOnFirstUse<TEditTextsForm>(EditTextsForm, [this](TEditTextsForm& w) {
    w.ShowMissing = [this] {
      if (MissingForm) ShowModal(MissingForm);
    };
  });
  // This connection is made at once, not at first use, so FontListForm has to exist before this
  // method runs; otherwise its save button stays without effect.
  if (FontListForm) connect(FontListForm->SaveFont, &QPushButton::clicked, this, [this] { SaveFontClick(); });
}

// Fills the dialog from twelve members and writes them back only when it is accepted; a cancelled
// dialog changes none of them.
void TMainForm::PreDefinedSizeBtnExecute() {
  // Width and height alternate, one pair per field kind. The position in this array is also the
  // index into the dialog's Units and Edits, so the orders must stay the same.
  float* fields[12] = {&predefwidthform,  &predefheightform, &predefwidthcheck, &predefheightcheck,
                       &predefwidthcombo, &predefheightcombo, &predefwidthlist, &predefheightlist,
                       &predefwidthstamp, &predefheightstamp, &predefwidthother, &predefheightother};
  // Read once, so that the values are converted back with the same unit they were shown in.
  const bool inch = InchUnits();
  for (int i = 0; i < 12; ++i) {
    PreDefFormSizeForm->Units[i]->setText(inch ? QStringLiteral("inch") : Text(47));
    // A stored 0.5 inch shows as 0.5 or, in millimetres, as 0.5 * 25.4 = 12.7; on acceptance 12.7
    // / 25.4 gives 0.5 again.
    PreDefFormSizeForm->Edits[i]->SetValue(inch ? *fields[i] : *fields[i] * kMmPerInch);
  }
  if (ShowModal(PreDefFormSizeForm) != QDialog::Accepted) return;
  for (int i = 0; i < 12; ++i) {
    const double v = PreDefFormSizeForm->Edits[i]->Value();
    *fields[i] = static_cast<float>(inch ? v : v / kMmPerInch);
  }
}

// Maps the selected row to a font by position: top-level row 3 is fonts[3], so the list must keep
// the order of the fonts table.
void TMainForm::SaveFontClick() {
  QTreeWidget* list = FontListForm->ListView1;
  QTreeWidgetItem* row = list->currentItem();
  // A tree can keep a current item that is no longer selected, and such a row does not count as a
  // choice.
  if (!row || !row->isSelected()) return;
  const int index = list->indexOfTopLevelItem(row);
  // The index is -1 for a row that is not top-level; it is tested before the cast, which would
  // turn it into a huge unsigned number.
  if (index < 0 || static_cast<uint32_t>(index) >= fonts.Count()) return;
  TFontRec& font = fonts[static_cast<uint32_t>(index)];
  // The shared pointer keeps the bytes alive while the file dialog runs its own event loop.
  const std::shared_ptr<std::vector<uint8_t>> program = FontProgram(font);
  if (font.programlen <= 0 || !program || program->empty()) return;
  QFileDialog* dialog = FontListForm->SaveDialog1();
  const QStringList filters = dialog->nameFilters();
  // The Type 1 family (Type1, Type1C, MMType1) as a CFF file, every other font as OpenType.
  const int filter = font.fonttype == 1 ? 2 : 0;
  // Index 2 is the third filter. With a shorter filter list the dialog keeps its present filter.
  if (filter < filters.size()) dialog->selectNameFilter(filters[filter]);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
  if (ShowModal(dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
  const QString name = dialog->selectedFiles().first();
  // A new file renamed into place: a failed write leaves an existing file as it was.
  QSaveFile file(name);
  bool ok = file.open(QIODevice::WriteOnly);
  if (ok) {
    const auto* bytes = reinterpret_cast<const char*>(program->data());
    // A short write or an error (-1) differs from the size, so commit is skipped and QSaveFile
    // drops its temporary file when it goes out of scope.
    ok = file.write(bytes, static_cast<qint64>(program->size())) == static_cast<qint64>(program->size());
    ok = ok && file.commit();
  }
  if (!ok) ShowErrorMessage(Text(27) + name);
}

}  // namespace vellumor
