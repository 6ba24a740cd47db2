// The script window and its dialogs. Scripts change only in memory and reach a file with the
// next save; every change marks the document modified so that the save is asked for.
#include <QDate>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/FormStorage.h"
#include "app/ReplaceFile.h"
#include "app/Texts.h"
#include "pages/EmbeddedForm.h"
#include "pages/ScriptFile.h"
#include "pages/ScriptForms.h"
#include "pages/ScriptTexts.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

// Builds the single button of each small dialog. Closing the window or pressing Esc ends the
// dialog as rejected, and the callers take that as a cancel, so no Cancel button is needed.
QPushButton* OkButton(QDialog* dialog) {
  auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
  ok->setObjectName(QStringLiteral("OKBtn"));
  // As the default button it answers Enter from a line edit. In the multi-line editors Enter goes
  // into the text instead.
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  return ok;
}

// Shared by the message box and the script editor, so both treat text alike: without wrapping, one
// line on screen is one line of the text.
QPlainTextEdit* PlainEditor(QWidget* parent, const char* name) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Tab types a tab character here, which indenting a script needs, instead of moving to the next
  // control.
  edit->setTabChangesFocus(false);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return edit;
}

// Used both for a new row and for a changed one, so the state column shows the same words however
// a row got there.
QString ScriptStateText(bool deleted) { return Text(deleted ? 51 : 30); }

// Text typed or generated in this window passes through here and so gets one encoding. Bytes read
// from a script file do not: AddFile hands them on as they are.
std::vector<uint8_t> Bytes(const std::u16string& text) { return ScriptBytes(text); }

}  // namespace

TJavaNameForm::TJavaNameForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("JavaNameForm"));
  setWindowTitle(QStringLiteral("JavaScript name"));
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(QStringLiteral("JavaScript name:"), this);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  OKBtn = OkButton(this);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  layout->addWidget(OKBtn, 0, Qt::AlignRight);
}

// The dialog object is reused, so the focus would otherwise stay where the last use left it, for
// instance on OK.
void TJavaNameForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Edit1->setFocus();
}

TMessageForm::TMessageForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MessageForm"));
  setWindowTitle(QStringLiteral("Message"));
  resize(420, 260);
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(QStringLiteral("Message:"), this);
  Memo1 = PlainEditor(this, "Memo1");
  OKBtn = OkButton(this);
  layout->addWidget(Label1);
  layout->addWidget(Memo1);
  layout->addWidget(OKBtn, 0, Qt::AlignRight);
}

void TMessageForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Memo1->setFocus();
}

TEditJavaForm::TEditJavaForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EditJavaForm"));
  setWindowTitle(QStringLiteral("Edit JavaScript..."));
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  OKBtn = OkButton(this);
  top->addWidget(OKBtn);
  top->addStretch();
  layout->addLayout(top);
  RichEdit1 = PlainEditor(this, "RichEdit1");
  QPalette palette = RichEdit1->palette();
  // Background and text colour are taken from the same pair of palette roles. Changing just one of
  // them could leave the text unreadable under some colour schemes.
  palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
  palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
  RichEdit1->setPalette(palette);
  layout->addWidget(RichEdit1);
}

// The placement is restored before the base class handles the event; the constructor's 640 by 480
// is the size the form starts from.
void TEditJavaForm::showEvent(QShowEvent* event) {
  RestoreFormPlacement(this);
  QDialog::showEvent(event);
  RichEdit1->setFocus();
}

// Hiding happens on OK and on cancel alike, so the placement is kept whichever way the form is
// left.
void TEditJavaForm::hideEvent(QHideEvent* event) {
  SaveFormPlacement(this);
  QDialog::hideEvent(event);
}

TExpirationForm::TExpirationForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ExpirationForm"));
  setWindowTitle(QStringLiteral("Expiration date"));
  auto* layout = new QVBoxLayout(this);
  DateTimePicker1 = new QDateEdit(this);
  DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
  DateTimePicker1->setCalendarPopup(true);
  DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  OKBtn = OkButton(this);
  layout->addWidget(DateTimePicker1);
  layout->addWidget(OKBtn, 0, Qt::AlignRight);
}

TJavaScriptForm::TJavaScriptForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("JavaScriptForm"));
  setWindowTitle(QStringLiteral("JavaScript..."));
  resize(640, 360);
  auto* layout = new QVBoxLayout(this);
  ListView1 = MakeReportList(this);
  // Columns: 0 is the name, 1 the length in bytes, 2 the state. AddEntry, SetDeleted and
  // BitBtn7Click write to them by these numbers.
  ListView1->setColumnWidth(0, 200);
  ListView1->setColumnWidth(1, 150);
  ListView1->setColumnWidth(2, 200);
  layout->addWidget(ListView1);
  auto* rows = new QVBoxLayout;
  auto* first = new QHBoxLayout;
  auto* second = new QHBoxLayout;
  auto button = [&](QHBoxLayout* row, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    // A push button in a dialog is auto-default unless told otherwise and would take Enter when
    // focused. Turned off, Enter stays with BitBtn1, made the default below.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
  };
  BitBtn6 = button(first, "BitBtn6", "Add new JavaScript...");
  BitBtn4 = button(first, "BitBtn4", "Add JavaScript file...");
  BitBtn7 = button(first, "BitBtn7", "Edit JavaScript...");
  BitBtn2 = button(first, "BitBtn2", "Save file...");
  BitBtn3 = button(first, "BitBtn3", "Delete JavaScript");
  BitBtn5 = button(first, "BitBtn5", "Undelete JavaScript");
  BitBtn8 = button(second, "BitBtn8", "Display message when opening the pdf file...");
  BitBtn9 = button(second, "BitBtn9", "Set expiration date for the pdf file...");
  second->addStretch();
  BitBtn1 = button(second, "BitBtn1", "Back...");
  BitBtn1->setDefault(true);
  rows->addLayout(first);
  rows->addLayout(second);
  layout->addLayout(rows);
  // The four dialogs are made once, owned by this window, and shown again for each use. Whoever
  // shows one must first set its contents, or the previous input reappears.
  JavaNameForm = new TJavaNameForm(this);
  MessageForm = new TMessageForm(this);
  EditJavaForm = new TEditJavaForm(this);
  ExpirationForm = new TExpirationForm(this);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
  connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
  connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
  connect(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });
  connect(BitBtn9, &QPushButton::clicked, this, [this] { BitBtn9Click(); });
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
}

QFileDialog* TJavaScriptForm::SaveDialog1() { return ListSaveDialog(this, savedialog); }

QFileDialog* TJavaScriptForm::OpenDialog1() { return ListOpenDialog(this, opendialog); }

// Keeps the caller's pointer without taking ownership, so the list must outlive its use here. It
// must not be null, as it is read at once. Until this call entries may be null, which AddEntry and
// AddFile check.
void TJavaScriptForm::Fill(TDynaArray<TNamedStream>* list) {
  entries = list;
  rowentry = FillNamedStreamRows(ListView1, *list);
}

TNamedStream* TJavaScriptForm::SelectedEntry() { return SelectedNamedStream(ListView1, rowentry, entries); }

void TJavaScriptForm::Changed() {
  // The callback may be unset; the change then stays in the list and nobody is told.
  if (modified) modified();
}

void TJavaScriptForm::BitBtn2Click() {
  TNamedStream* entry = SelectedEntry();
  if (!entry) return;
  // The script's name proposes the file's base name: a name in a document must not choose the
  // folder.
  QFileDialog* dialog = SaveDialog1();
  // A name typed without an extension gets one: "start" is saved as "start.js".
  dialog->setDefaultSuffix(QStringLiteral("js"));
  dialog->setNameFilter(QStringLiteral("*.js (*.js)"));
  dialog->selectFile(EmbeddedSaveName(entry->name));
  if (ShowModal(dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
  const QString path = dialog->selectedFiles().constFirst();
  // The stored bytes are written without converting line ends or encoding. A script marked deleted
  // can be saved too, since its data is still held.
  if (!WriteFileReplacing(path, entry->data.data(), entry->data.size())) ShowErrorMessage(Text(5) + path);
}

void TJavaScriptForm::SetDeleted(bool deleted) {
  TNamedStream* entry = SelectedEntry();
  if (!entry) return;
  // Compared before the flag is overwritten. Deleting a script that is already deleted therefore
  // does not mark the document modified.
  const bool changed = entry->deleted != deleted;
  entry->deleted = deleted;
  ListView1->currentItem()->setText(2, ScriptStateText(deleted));
  if (changed) Changed();
}

void TJavaScriptForm::BitBtn3Click() { SetDeleted(true); }

void TJavaScriptForm::BitBtn5Click() { SetDeleted(false); }

// Returns an empty string both on cancel and when OK is pressed with no name; just the second
// shows a message. Callers need one test, for empty, and must then add nothing.
QString TJavaScriptForm::AskName(const QString& preset) {
  JavaNameForm->Edit1->setText(preset);
  if (ShowModal(JavaNameForm) != QDialog::Accepted) return {};
  const QString name = JavaNameForm->Edit1->text();
  if (name.isEmpty()) ShowMessage(Text(188), Text(189), QMessageBox::Critical);
  return name;
}

// The result is separate from the text because an empty message is a valid answer. On cancel the
// caller's string is left untouched.
bool TJavaScriptForm::AskMessage(QString& message) {
  MessageForm->Memo1->clear();
  if (ShowModal(MessageForm) != QDialog::Accepted) return false;
  message = MessageForm->Memo1->toPlainText();
  return true;
}

void TJavaScriptForm::AddEntry(const QString& name, std::vector<uint8_t> bytes) {
  if (!entries) return;
  TNamedStream* entry = entries->Add();
  if (!entry) return;
  entry->name = name.toStdU16String();
  entry->added = true;
  // The size must be taken before the move below, which empties the vector. A file of 120 bytes
  // gives 120 in length, in datalen and in column 1.
  entry->length = static_cast<int32_t>(bytes.size());
  entry->datalen = entry->length;
  entry->data = std::move(bytes);
  // Set even for a script without bytes, because BitBtn7Click refuses an entry whose data is not
  // present; a new empty script could otherwise not be edited.
  entry->datapresent = true;
  auto* row = new QTreeWidgetItem(ListView1);
  row->setText(0, name);
  row->setText(1, QString::number(entry->datalen));
  row->setText(2, ScriptStateText(false));
  // rowentry links list rows to entries by position. The row was appended at the end, so its index
  // goes at the end too: with five entries after the Add, the value is 4.
  rowentry.push_back(entries->Count() - 1);
  Changed();
}

void TJavaScriptForm::BitBtn4Click() {
  QFileDialog* dialog = OpenDialog1();
  if (ShowModal(dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
  AddFile(dialog->selectedFiles().constFirst());
}

bool TJavaScriptForm::AddFile(const QString& path) {
  if (!entries) return false;
  std::vector<uint8_t> bytes;
  // The file is read before a name is asked for, so a file that fails costs the user no typing.
  switch (ReadScriptFile(path.toStdString(), bytes)) {
    case TScriptFileRead::read: break;
    case TScriptFileRead::toolarge:
      ShowErrorMessage(Translate(QStringLiteral("This script file is too large to be added: ")) + path);
      return false;
    case TScriptFileRead::notopened: ShowErrorMessage(Text(27) + path); return false;
  }
  // The proposal is the file name with its extension but without its folder, such as "init.js".
  const QString name = AskName(QFileInfo(path).fileName());
  if (name.isEmpty()) return false;
  AddEntry(name, std::move(bytes));
  return true;
}

void TJavaScriptForm::BitBtn6Click() {
  const QString name = AskName(QString());
  // Starts with zero bytes; the text is entered afterwards through BitBtn7Click.
  if (!name.isEmpty()) AddEntry(name, {});
}

void TJavaScriptForm::BitBtn7Click() {
  TNamedStream* entry = SelectedEntry();
  if (!entry || !entry->datapresent) return;
  EditJavaForm->RichEdit1->clear();
  EditJavaForm->RichEdit1->setPlainText(QString::fromStdU16String(ScriptEditText(*entry)));
  // Read back from the editor instead of using the text put in, since the editor turns CR LF into
  // LF. Compared with the original, a script holding "a CR LF b" would look edited without a
  // keystroke.
  const QString shown = EditJavaForm->RichEdit1->toPlainText();
  if (ShowModal(EditJavaForm) != QDialog::Accepted) return;
  QString text = EditJavaForm->RichEdit1->toPlainText();
  // Confirmed unchanged: the script stays as stored, line ends and all.
  if (text == shown) return;
  // The editor joins lines with LF; a script keeps CR LF between lines.
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  entry->data = Bytes(text.toStdU16String());
  // Counted after encoding, so this is a number of bytes, which can differ from the number of
  // characters typed. The deleted flag is not touched: editing does not bring a deleted script
  // back.
  entry->datalen = static_cast<int32_t>(entry->data.size());
  entry->length = entry->datalen;
  // Written anew at the next save, under the same name, in place of the one read.
  entry->added = true;
  ListView1->currentItem()->setText(1, QString::number(entry->datalen));
  Changed();
}

void TJavaScriptForm::BitBtn8Click() {
  const QString name = AskName(QString());
  if (name.isEmpty()) return;
  QString message;
  if (!AskMessage(message)) return;
  AddEntry(name, Bytes(MessageScript(message.toStdU16String())));
}

// Asks for name, message and date in turn. The entry is added after the last answer, so a cancel
// at any step leaves the list as it was.
void TJavaScriptForm::BitBtn9Click() {
  const QString name = AskName(QString());
  if (name.isEmpty()) return;
  QString message;
  if (!AskMessage(message)) return;
  // Set on each use, so the picker opens on today and not on the date chosen last time.
  ExpirationForm->DateTimePicker1->setDate(QDate::currentDate());
  if (ShowModal(ExpirationForm) != QDialog::Accepted) return;
  const QDate date = ExpirationForm->DateTimePicker1->date();
  AddEntry(name, Bytes(ExpirationScript(message.toStdU16String(), date.year(), date.month(), date.day())));
}

}  // namespace vellumor
