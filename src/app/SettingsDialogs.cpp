/*
 * Builds the small settings windows on a shared base. The base constructor puts an empty form
 * layout first and creates the buttons, the Add functions fill that form row by row, and
 * FinishLayout places the buttons below it, so a derived constructor calls it last. The controls
 * themselves hold the values, which the caller reads once the dialog has ended. The start folder
 * and grid width forms also write theirs to the form store in done; accept and reject both go
 * through done, so closing with Escape stores them as well.
 */
#include "app/SettingsDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/FontDialog.h"
#include "app/FormStorage.h"
#include "app/ProgramOptions.h"
#include "platform/ModalHook.h"

namespace vellumor {

TValueDialog::TValueDialog(QWidget* parent, const char* name, const QString& caption, bool cancel)
    : QDialog(parent) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  // Must stay the first item of the layout: Form takes item 0 and casts it to a QFormLayout
  // unchecked.
  layout->addLayout(new QFormLayout);
  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setDefault(true);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  if (cancel) {
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  }
}

namespace {
QFormLayout* Form(QDialog* dialog) { return static_cast<QFormLayout*>(dialog->layout()->itemAt(0)->layout()); }
}  // namespace

// An empty label still leaves the edit in the field column, so it lines up with the row above. The
// other Add functions let an unlabelled control span both columns instead.
TRxSpinEdit* TValueDialog::AddSpinRow(const QString& label, const char* name, double min, double max,
                                      double value, int decimals, double step, const QString& unit) {
  TRxSpinEdit* spin = MakeSpinEdit(this, name, min, max, value, decimals, step);
  // Reset for each row, so that after a row without a unit it does not still point to the label of
  // an earlier one.
  lastunit = nullptr;
  if (unit.isEmpty()) {
    Form(this)->addRow(label, spin);
  } else {
    auto* row = new QHBoxLayout;
    row->addWidget(spin);
    lastunit = new QLabel(unit, this);
    row->addWidget(lastunit);
    Form(this)->addRow(label, row);
  }
  return spin;
}

QCheckBox* TValueDialog::AddCheck(const char* name, const QString& caption, bool checked) {
  auto* box = new QCheckBox(caption, this);
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(checked);
  Form(this)->addRow(box);
  return box;
}

QComboBox* TValueDialog::AddCombo(const QString& label, const char* name, const QStringList& items, int index) {
  auto* combo = new QComboBox(this);
  combo->setObjectName(QString::fromLatin1(name));
  combo->addItems(items);
  // An index outside the items leaves the combo box with no selection.
  combo->setCurrentIndex(index);
  if (label.isEmpty())
    Form(this)->addRow(combo);
  else
    Form(this)->addRow(label, combo);
  return combo;
}

QLabel* TValueDialog::AddNote(const QString& text) {
  auto* note = new QLabel(text, this);
  note->setWordWrap(true);
  Form(this)->addRow(note);
  return note;
}

void TValueDialog::AddRow(const QString& label, QWidget* widget) {
  if (label.isEmpty())
    Form(this)->addRow(widget);
  else
    Form(this)->addRow(label, widget);
}

void TValueDialog::AddRow(const QString& label, QLayout* layout) {
  if (label.isEmpty())
    Form(this)->addRow(layout);
  else
    Form(this)->addRow(label, layout);
}

// A result of 0 leaves the click unconnected, so the caller can attach its own handler. Other
// results end the dialog through the virtual done, so an override of it runs too. The button is
// only queued here; FinishLayout places the queue in the order of the calls.
QPushButton* TValueDialog::AddButton(const char* name, const QString& caption, int result) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(QString::fromLatin1(name));
  if (result != 0) connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
  extrabuttons.append(button);
  return button;
}

QRadioButton* TValueDialog::AddRadio(const char* name, const QString& caption, bool checked) {
  auto* radio = new QRadioButton(caption, this);
  radio->setObjectName(QString::fromLatin1(name));
  radio->setChecked(checked);
  Form(this)->addRow(radio);
  return radio;
}

QLineEdit* TValueDialog::AddEdit(const QString& label, const char* name, const QString& text) {
  auto* edit = new QLineEdit(text, this);
  edit->setObjectName(QString::fromLatin1(name));
  if (label.isEmpty())
    Form(this)->addRow(edit);
  else
    Form(this)->addRow(label, edit);
  return edit;
}

// The stretch keeps the extra buttons at the left and pushes OK and Cancel to the right. A button
// queued after this call would not enter the layout.
void TValueDialog::FinishLayout() {
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : extrabuttons) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  if (CancelBtn) buttons->addWidget(CancelBtn);
  static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
}

TDefaultZoomForm::TDefaultZoomForm(QWidget* parent)
    : TValueDialog(parent, "DefaultZoomForm", QStringLiteral("Set default zoom"), false) {
  // With 0 decimals only whole numbers can be entered. There is no Cancel button, yet Escape still
  // ends the dialog as rejected.
  DefZoomEd = AddSpinRow(QStringLiteral("Default zoom:"), "DefZoomEd", 1, 300000, 100, 0, 1);
  FinishLayout();
}

TStartupFolderForm::TStartupFolderForm(QWidget* parent)
    : TValueDialog(parent, "StartupFolderForm", QStringLiteral("Setup start folder"), false) {
  RadioButton1 = AddRadio("RadioButton1", QStringLiteral("Use first favorite folder"), true);
  RadioButton2 = AddRadio("RadioButton2", QStringLiteral("Use the following folder:"), false);
  DirectoryEdit1 = new QLineEdit(this);
  DirectoryEdit1->setObjectName(QStringLiteral("DirectoryEdit1"));
  BrowseBtn = new QPushButton(QStringLiteral("..."), this);
  BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
  auto* row = new QHBoxLayout;
  row->addWidget(DirectoryEdit1, 1);
  row->addWidget(BrowseBtn);
  Form(this)->addRow(row);
  connect(BrowseBtn, &QPushButton::clicked, this, [this] {
    // Starts from the folder typed so far, and the edit keeps its text unless a folder is
    // accepted. ShowDirsOnly takes effect only in Directory mode.
    QFileDialog dialog(this, windowTitle(), DirectoryEdit1->text());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (ShowModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      DirectoryEdit1->setText(dialog.selectedFiles().first());
  });
  FinishLayout();
}

// The constructor leaves the defaults in place, so this has to run before the dialog is shown;
// otherwise done would overwrite the stored choice with those defaults.
void TStartupFolderForm::RestoreValues() {
  QSettings store = FormStore();
  // One flag is enough, because radio buttons with the same parent exclude each other. With
  // nothing stored it is false, which selects the first favourite folder.
  const bool fixed = store.value(QStringLiteral("StartupFolderForm/RadioButton2.Checked"), false).toBool();
  (fixed ? RadioButton2 : RadioButton1)->setChecked(true);
  DirectoryEdit1->setText(store.value(QStringLiteral("StartupFolderForm/DirectoryEdit1.Text")).toString());
}

void TStartupFolderForm::StoreValues() {
  QSettings store = FormStore();
  store.setValue(QStringLiteral("StartupFolderForm/RadioButton2.Checked"), RadioButton2->isChecked());
  store.setValue(QStringLiteral("StartupFolderForm/DirectoryEdit1.Text"), DirectoryEdit1->text());
}

void TStartupFolderForm::done(int result) {
  StoreValues();
  TValueDialog::done(result);
}

TGridWidthForm::TGridWidthForm(QWidget* parent)
    : TValueDialog(parent, "GridWidthForm", QStringLiteral("Setup grid width for form fields..."), false) {
  // Both edits start at the same length: 0.1 inch is 2.54 mm.
  GridEd = AddSpinRow(QStringLiteral("Grid width:"), "GridEd", 0, 100000, 0.1 * kMmPerInch, 2, 1,
                      QStringLiteral(" mm"));
  GridInEd = AddSpinRow(QString(), "GridInEd", 0, 100000, 0.1, 4, 0.05, QStringLiteral(" inch"));
  // Set before the signals are connected, so the millimetre edit does not follow yet; showEvent
  // brings it into step.
  GridInEd->setValue(FormStore().value(QStringLiteral("GridWidthForm/GridInEd.Value"), 0.1).toDouble());
  connect(GridEd, &QDoubleSpinBox::valueChanged, this, [this] { GridEdChange(); });
  connect(GridInEd, &QDoubleSpinBox::valueChanged, this, [this] { GridInEdChange(); });
  FinishLayout();
}

void TGridWidthForm::GridEdChange() {
  if (inch) return;
  inch = true;
  GridInEd->setValue(GridEd->value() / kMmPerInch);
  inch = false;
}

void TGridWidthForm::GridInEdChange() {
  if (inch) return;
  // setValue emits valueChanged at once, which would call the twin handler and write a rounded
  // value back. Typing 0.0333 inch gives 0.85 mm at two decimals, and converting that back would
  // turn the typed value into 0.0335.
  inch = true;
  GridEd->setValue(GridInEd->value() * kMmPerInch);
  inch = false;
}

// The inches are the stored value, so the millimetres are derived from them at each showing. 1 mm
// is kept as 0.0394 inch, which converts to 1.00076 and shows as 1.00 again.
void TGridWidthForm::showEvent(QShowEvent* event) {
  TValueDialog::showEvent(event);
  GridInEdChange();
}

void TGridWidthForm::done(int result) {
  FormStore().setValue(QStringLiteral("GridWidthForm/GridInEd.Value"), GridInEd->value());
  // Saved before the base call, which hides the window.
  SaveFormPlacement(this);
  TValueDialog::done(result);
}

TPDFSubjectLineForm::TPDFSubjectLineForm(QWidget* parent)
    : TValueDialog(parent, "PDFSubjectLineForm", QStringLiteral("Setup default email subject line"), false) {
  // Both edits stay enabled whichever button is checked, so the text of Edit1 counts only together
  // with RadioButton2.
  RadioButton1 = AddRadio("RadioButton1", QStringLiteral("Use subject: PDF file"), true);
  RadioButton2 = AddRadio("RadioButton2", QStringLiteral("Use other subject line:"), false);
  Edit1 = AddEdit(QString(), "Edit1", QStringLiteral("PDF file"));
  Edit2 = AddEdit(QStringLiteral("Message text:"), "Edit2", QStringLiteral("I send you this pdf file"));
  FinishLayout();
}

TBlackWhiteTresholdForm::TBlackWhiteTresholdForm(QWidget* parent)
    : TValueDialog(parent, "BlackWhiteTresholdForm", QStringLiteral("Convert to black/white"), false) {
  TrennED = AddSpinRow(QStringLiteral("Treshold for black/white separation in %:"), "TrennED", 1, 99, 50, 0, 1);
  FinishLayout();
}

TSetJPEGQualForm::TSetJPEGQualForm(QWidget* parent)
    : TValueDialog(parent, "SetJPEGQualForm", QStringLiteral("Set JPEG compression quality..."), true) {
  // Here a higher number means more compression, the reverse of a JPEG quality number, where 100
  // is best.
  CompressEd = AddSpinRow(QStringLiteral("Image compression:"), "CompressEd", 0, 100, 15, 0, 5,
                          QStringLiteral("(0 = best Quality; 100 = smallest file)"));
  FinishLayout();
}

}  // namespace vellumor
