/*
 * Provides two dialogs for user-defined 5 x 5 filters: one edits a single filter, the other
 * manages the list and picks one. The list is read from its file once, changed in memory by New,
 * Edit and Delete, and written back on closing if needed. A row of the list box is also the index
 * into filters, so those three refill the box after their change. Closing copies the selected
 * filter to choosedf before the list is emptied, and the caller finds it there.
 */
#include "bitmapeditor/window/UserFilterDialogs.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "app/Texts.h"
#include "bitmapeditor/UserFilterFile.h"
#include "platform/ModalHook.h"

namespace vellumor {

TFilterEditForm::TFilterEditForm(QWidget* parent)
    : TValueDialog(parent, "FilterEditForm", QStringLiteral("User-defined filter"), true) {
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  // Drops whatever the base class connected to the button, so that a click can close the dialog
  // only through the checks in OkBtnClick.
  OkBtn->disconnect();
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  NameEdit = AddEdit(QStringLiteral("Name of the filter:"), "NameEdit", QString());
  DivEdit = AddSpinRow(QStringLiteral("Divisor:"), "DivEdit", 1, 255, 1, 0, 1);
  BiasEdit = AddSpinRow(QStringLiteral("Shifting:"), "BiasEdit", 0, 0, 0, 0, 1);
  auto* grid = new QGridLayout;
  for (int k = 0; k < 25; ++k) {
    const QByteArray name = "RxSpinEdit" + QByteArray::number(k);
    RxSpinEdit[static_cast<size_t>(k)] = MakeSpinEdit(this, name.constData(), 0, 0, 0, 0, 1);
    // Edit k weighs window column k div 5 and row k mod 5.
    grid->addWidget(RxSpinEdit[static_cast<size_t>(k)], k % 5, k / 5);
  }
  AddRow(QStringLiteral("Filter matrix:"), grid);
  FinishLayout();
}

void TFilterEditForm::SetFilter(const filtertype& f) {
  NameEdit->setText(QString::fromStdU16String(f.name));
  DivEdit->SetValue(f.fxdiv);
  BiasEdit->SetValue(f.fxbias);
  for (size_t k = 0; k < 25; ++k) RxSpinEdit[k]->SetValue(f.fxmatrix[k]);
}

// Fractions are cut towards zero, so -2.7 becomes -2. The caller's filter is overwritten in place,
// which is why it is called only after the dialog was accepted.
void TFilterEditForm::ReadFilter(filtertype& f) const {
  f.name = NameEdit->text().toStdU16String();
  f.fxdiv = static_cast<int32_t>(std::trunc(DivEdit->Value()));
  f.fxbias = static_cast<int32_t>(std::trunc(BiasEdit->Value()));
  for (size_t k = 0; k < 25; ++k) f.fxmatrix[k] = static_cast<int32_t>(std::trunc(RxSpinEdit[k]->Value()));
}

void TFilterEditForm::OkBtnClick() {
  // Tests the divisor as ReadFilter will store it, so 0.5 counts as 0. Both conditions are checked
  // separately, and both messages can appear in turn while the input stays.
  const bool named = !NameEdit->text().isEmpty(), divisor = std::trunc(DivEdit->Value()) != 0;
  if (named && divisor) {
    accept();
    return;
  }
  if (!named) ShowErrorMessage(QStringLiteral("You must input a name!"));
  if (!divisor) ShowErrorMessage(QStringLiteral("The division by 0 is not defined!"));
}

TUserFilterForm::TUserFilterForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("UserFilterForm"));
  setWindowTitle(QStringLiteral("User-defined filters"));
  auto* layout = new QHBoxLayout(this);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  layout->addWidget(ListBox1, 1);
  auto* buttons = new QVBoxLayout;
  auto button = [&](QPushButton*& field, const char* name, const QString& text) {
    field = new QPushButton(text, this);
    field->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(field);
  };
  button(ApplyBtn, "ApplyBtn", QStringLiteral("Apply"));
  button(CancelBtn, "CancelBtn", QStringLiteral("&Cancel"));
  button(NewBtn, "NewBtn", QStringLiteral("New..."));
  button(EditBtn, "EditBtn", QStringLiteral("Edit..."));
  button(DelBtn, "DelBtn", QStringLiteral("Delete"));
  buttons->addStretch();
  layout->addLayout(buttons);
  ApplyBtn->setDefault(true);
  connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(NewBtn, &QPushButton::clicked, this, [this] { NewBtnClick(); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
  connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
}

void TUserFilterForm::FormShow() {
  // Loading twice would throw away changes not yet written; showEvent and FormClose both call
  // this.
  if (loaded) return;
  loaded = true;
  filters.clear();
  // The file at SaveName wins once it exists; until then the list comes from FileName.
  const QString source = !SaveName.isEmpty() && QFile::exists(SaveName) ? SaveName : FileName;
  // Records that the file exists, not that it could be read. FormClose uses this to tell a missing
  // file from an unreadable one, which also leaves the list empty.
  fileFound = QFile::exists(source);
  if (auto read = ReadUserFilterFile(source.toStdU16String())) filters = std::move(*read);
  filtanz = static_cast<int32_t>(filters.size());
  FillList();
  if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
}

void TUserFilterForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TUserFilterForm::FillList() {
  ListBox1->clear();
  for (const filtertype& f : filters) ListBox1->addItem(QString::fromStdU16String(f.name));
  // Nothing is selected after a refill, so the user has to pick a row again before Edit, Delete or
  // Apply will act.
  ListBox1->setCurrentRow(-1);
}

void TUserFilterForm::NewBtnClick() {
  TFilterEditForm edit(this);
  if (ShowModal(&edit) != QDialog::Accepted) return;
  filtertype f;
  edit.ReadFilter(f);
  filters.push_back(std::move(f));
  filtanz = static_cast<int32_t>(filters.size());
  listChanged = true;
  FillList();
}

void TUserFilterForm::EditBtnClick() {
  const int row = ListBox1->currentRow();
  if (row < 0 || filters.empty()) return;
  TFilterEditForm edit(this);
  edit.SetFilter(filters[static_cast<size_t>(row)]);
  if (ShowModal(&edit) != QDialog::Accepted) return;
  // The entry is touched only now, so a cancelled edit leaves it as it was.
  edit.ReadFilter(filters[static_cast<size_t>(row)]);
  listChanged = true;
  FillList();
}

void TUserFilterForm::DelBtnClick() {
  const int row = ListBox1->currentRow();
  if (row < 0 || filters.empty()) return;
  if (ShowMessage(Text(107), Text(108), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  filters.erase(filters.begin() + row);
  filtanz = static_cast<int32_t>(filters.size());
  listChanged = true;
  FillList();
}

void TUserFilterForm::ApplyBtnClick() {
  const int row = ListBox1->currentRow();
  if (row < 0 || filters.empty()) {
    ShowErrorMessage(Text(109));
    return;
  }
  // A divisor of 0 from the file would divide by zero: refused here, the dialog stays.
  if (filters[static_cast<size_t>(row)].fxdiv == 0) {
    ShowErrorMessage(QStringLiteral("The division by 0 is not defined!"));
    return;
  }
  accept();
}

void TUserFilterForm::done(int result) {
  // Runs for Cancel too: additions, edits and deletions are kept however the dialog is closed.
  FormClose();
  QDialog::done(result);
}

void TUserFilterForm::FormClose() {
  // A second run would find the list already emptied and, with listChanged still set, write that
  // empty list over the file.
  if (closed) return;
  closed = true;
  // Loads the list if the dialog is closed without having been shown; otherwise it returns at
  // once.
  FormShow();
  const int row = ListBox1->currentRow();
  // With no row selected, choosedf keeps its earlier content.
  if (row >= 0 && !filters.empty()) choosedf = filters[static_cast<size_t>(row)];
  // Kept only when something changed, or to create the file the first time; an unreadable file is
  // not replaced by an empty list on Cancel.
  if ((listChanged || !fileFound) && !SaveName.isEmpty()) {
    std::string error;
    // A failed write is reported but does not stop the dialog from closing.
    if (!WriteUserFilterFile(SaveName.toStdU16String(), filters, &error))
      ShowErrorMessage(QStringLiteral("%1\n%2").arg(SaveName, QString::fromStdString(error)));
  }
  filters.clear();
  filtanz = 0;
}

}  // namespace vellumor
