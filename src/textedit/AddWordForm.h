// "Add word to word list": the personal spell-check word list in a memo, the words the spell
// check did not recognise, and loading and saving the list as a text file.
#pragma once

#include <QDialog>
#include <QStringList>

class QFileDialog;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace vellumor {

class TAddWordForm : public QDialog {
 public:
  explicit TAddWordForm(QWidget* parent = nullptr);

  QLineEdit* Edit1 = nullptr;        // "New word:"
  QPushButton* BitBtn2 = nullptr;    // "Add word"
  QPlainTextEdit* Memo1 = nullptr;   // one word per line
  QTreeWidget* ListView1 = nullptr;  // "Not recognized words"
  QPushButton* AddWordsBtn = nullptr;
  QPushButton* LoadBtn = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* OkBtn = nullptr;
  QFileDialog* OpenDialog1();
  QFileDialog* SaveDialog1();

  void BitBtn2Click();
  void AddWordsBtnClick();
  void LoadBtnClick();
  void SaveBtnClick();
  // The memo's lines; an empty memo has none.
  QStringList Words() const;
  void SetWords(const QStringList& words);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void AppendLine(const QString& line);
  // The memo shows nothing but holds one empty line (an empty word was added to an empty list).
  bool emptyline = false;
  QFileDialog* opendialog = nullptr;
  QFileDialog* savedialog = nullptr;
};

// The lines as a text file: each ends in CR LF, UTF-8.
QByteArray WordListBytes(const QStringList& words);

}  // namespace vellumor
