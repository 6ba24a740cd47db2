/*
 * Runs the dialog in which the personal word list is edited, extended, loaded and saved. The memo
 * itself is the list's only store: Words reads it line by line, SetWords replaces it, and
 * AppendLine adds to its end for both the typed word and the words picked from ListView1. A text
 * document has one block even when empty, so the emptyline flag tells a list of one empty word
 * from a list without words. The form only takes rows out of ListView1 and does not fill it.
 */
#include "textedit/AddWordForm.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextStream>
#include <QTreeWidget>

#include "app/ReplaceFile.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"

namespace vellumor {

// The last word gets its line end too, so no words give no bytes while one empty word gives a bare
// CR LF. LoadBtnClick reads both back as they were.
QByteArray WordListBytes(const QStringList& words) {
  QByteArray out;
  for (const QString& w : words) out += w.toUtf8() + "\r\n";
  return out;
}

TAddWordForm::TAddWordForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AddWordForm"));
  setWindowTitle(QStringLiteral("Add word to word list"));
  resize(560, 420);
  auto* grid = new QGridLayout(this);
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default unless told otherwise and would take the Enter
    // key when focused. Switching it off leaves Enter to OkBtn, the default button.
    b->setAutoDefault(false);
    return b;
  };
  grid->addWidget(new QLabel(QStringLiteral("New word:"), this), 0, 0);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  grid->addWidget(Edit1, 0, 1);
  BitBtn2 = button("BitBtn2", "Add word");
  grid->addWidget(BitBtn2, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Your personal word list:"), this), 1, 0);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid->addWidget(Memo1, 2, 0, 1, 2);
  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setRootIsDecorated(false);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1->setHeaderLabels({QStringLiteral("Not recognized words")});
  grid->addWidget(ListView1, 2, 2);
  AddWordsBtn = button("AddWordsBtn", "Add selected words to the word list");
  grid->addWidget(AddWordsBtn, 3, 2);
  LoadBtn = button("LoadBtn", "Load word list from text file...");
  SaveBtn = button("SaveBtn", "Save word list to text file...");
  OkBtn = button("OkBtn", "OK");
  OkBtn->setDefault(true);
  grid->addWidget(LoadBtn, 3, 0);
  grid->addWidget(SaveBtn, 3, 1);
  grid->addWidget(OkBtn, 4, 2);
  // Passing the form as context ends each connection with the form, so no lambda runs on a deleted
  // one.
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(AddWordsBtn, &QPushButton::clicked, this, [this] { AddWordsBtnClick(); });
  connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
}

// Made on the first call and returned again afterwards, so anything set on it lasts as long as the
// form, which owns it as its parent. SaveDialog1 works the same way.
QFileDialog* TAddWordForm::OpenDialog1() {
  if (!opendialog) {
    opendialog = new QFileDialog(this);
    opendialog->setObjectName(QStringLiteral("OpenDialog1"));
    opendialog->setFileMode(QFileDialog::ExistingFile);
    opendialog->setDefaultSuffix(QStringLiteral("txt"));
    opendialog->setOption(QFileDialog::DontUseNativeDialog);
  }
  return opendialog;
}

QFileDialog* TAddWordForm::SaveDialog1() {
  if (!savedialog) {
    savedialog = new QFileDialog(this);
    savedialog->setObjectName(QStringLiteral("SaveDialog1"));
    savedialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "words" becomes "words.txt".
    savedialog->setDefaultSuffix(QStringLiteral("txt"));
    savedialog->setOption(QFileDialog::DontUseNativeDialog);
  }
  return savedialog;
}

void TAddWordForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Edit1->setFocus();
}

QStringList TAddWordForm::Words() const {
  QStringList lines;
  // Walking the blocks of an empty document would give one empty line, so this case is decided by
  // the flag instead.
  if (Memo1->document()->isEmpty()) {
    if (emptyline) lines << QString();
    return lines;
  }
  for (QTextBlock b = Memo1->document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  return lines;
}

// An empty list and a list of one empty word both join to an empty text, so the difference is kept
// in the flag. Two empty words need no flag, as their line break gives the document two blocks.
void TAddWordForm::SetWords(const QStringList& words) {
  Memo1->setPlainText(words.join(QLatin1Char('\n')));
  emptyline = words.size() == 1 && words[0].isEmpty();
}

void TAddWordForm::AppendLine(const QString& line) {
  QStringList lines = Words();
  // Inserting a line break into an empty memo would leave an empty first line, so the first word
  // is set as the whole text.
  if (lines.isEmpty()) {
    SetWords({line});
    return;
  }
  // A separate cursor finds the end wherever the user's caret stands.
  QTextCursor c(Memo1->document());
  c.movePosition(QTextCursor::End);
  c.insertText(QStringLiteral("\n") + line);
  // The document now holds a line break and is no longer empty, so its blocks alone give the right
  // lines.
  emptyline = false;
}

void TAddWordForm::BitBtn2Click() { AppendLine(Edit1->text()); }

void TAddWordForm::AddWordsBtnClick() {
  // Goes from the last row to the first because deleting a row moves the later ones up. The words
  // are therefore appended in reverse: with rows 1 and 3 selected, row 3's word comes first.
  for (int i = ListView1->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    if (!item->isSelected()) continue;
    AppendLine(item->text(0));
    // Deleting a tree item also takes it out of its tree.
    delete item;
  }
}

// The file's lines replace the list and are not added to it. Cancelling, or a file that cannot be
// opened, leaves the memo as it was.
void TAddWordForm::LoadBtnClick() {
  QFileDialog* dialog = OpenDialog1();
  if (ShowModal(dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
  QFile file(dialog->selectedFiles().constFirst());
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    ShowErrorMessage(Text(27) + file.fileName());
    return;
  }
  QStringList lines;
  QTextStream in(&file);
  while (!in.atEnd()) lines << in.readLine();
  SetWords(lines);
}

void TAddWordForm::SaveBtnClick() {
  QFileDialog* dialog = SaveDialog1();
  if (ShowModal(dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
  const QString path = dialog->selectedFiles().constFirst();
  const QByteArray bytes = WordListBytes(Words());
  if (!WriteFileReplacing(path, reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())))
    ShowErrorMessage(Text(27) + path);
}

}  // namespace vellumor
