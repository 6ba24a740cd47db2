// The dialogs that take search texts: the two editors' find boxes (page content and text
// block), the search-and-replace dialogs, the folder-wide dialogs and the search-result window.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "objectedit/PageSourceText.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QSplitter;
class QTreeWidget;

namespace vellumor {

class TDirectoryEdit;
class TSourceMemo;

// Finds text in the lines of an editor box: the first occurrence in line after.line starting
// after column after.col, else the first in a later line; occurrences are taken left to right
// without overlap from each line's start. Only the letters a to z compare regardless of case.
// Returns where it starts, or line -1.
TSourceLines::TPos FindInSourceLines(const TSourceLines& lines, const QString& text, TSourceLines::TPos after);

// The raw page-content editor and the text-block editor: a memo with a help memo beside it and
// a find box.
class TMemoFindForm : public QDialog {
 public:
  QPlainTextEdit* Memo2 = nullptr;
  QLineEdit* SearchTextEd = nullptr;
  QPushButton* FindBtn = nullptr;
  QString FindText;
  void FindBtnClick();
  // Selects the next occurrence of FindText after the selection start of Memo1; message 71 when
  // there is none.
  virtual void FindDialog1Find() = 0;

 protected:
  TMemoFindForm(QWidget* parent, const char* name, const QString& caption, const QString& help);
  // Puts the editor's memo left of the help.
  void PlaceMemo(QWidget* memo);
  // Selects the next occurrence of FindText in memo after its selection start.
  void FindInMemo(TSourceMemo* memo);
  QWidget* buttons = nullptr;

 private:
  QSplitter* splitter_ = nullptr;
};

class TEditContentForm : public TMemoFindForm {
 public:
  explicit TEditContentForm(QWidget* parent = nullptr);
  TSourceMemo* Memo1 = nullptr;
  QPushButton* BreakBtn = nullptr;   // "&Cancel"
  QPushButton* ChangeBtn = nullptr;  // "Change content" (result 4)
  void FindDialog1Find() override;
};

class TEditBlockForm : public TMemoFindForm {
 public:
  explicit TEditBlockForm(QWidget* parent = nullptr);
  TSourceMemo* Memo1 = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* BreakBtn = nullptr;
  void FindDialog1Find() override;
};

class TSearchReplaceForm : public QDialog {
 public:
  explicit TSearchReplaceForm(QWidget* parent = nullptr);
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLabel* Label1 = nullptr;  // "Search text:"
  QLabel* Label2 = nullptr;  // "Replace text:"
  QLabel* Label3 = nullptr;  // the "?" wildcard
  QLabel* Label4 = nullptr;  // the "*" wildcard
  QCheckBox* OnlySelectedObjectsCheck = nullptr;
  QPushButton* ReplaceAllBtn = nullptr;  // result 12

 protected:
  void showEvent(QShowEvent* event) override;
};

class TSearchReplaceSourceForm : public QDialog {
 public:
  explicit TSearchReplaceSourceForm(QWidget* parent = nullptr);
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QPushButton* ReplaceAllBtn = nullptr;  // result 12
  QPlainTextEdit* Memo1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

// "Search and replace within all files in a given folder...".
class TBatchSearchForm : public QDialog {
 public:
  explicit TBatchSearchForm(QWidget* parent = nullptr);
  TDirectoryEdit* DirectoryEdit1 = nullptr;  // "Folder with PDF files:"
  QLineEdit* Edit1 = nullptr;  // search texts Edit1, Edit4, Edit6 with replace texts Edit2, Edit3, Edit5
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QLineEdit* Edit5 = nullptr;
  QLineEdit* Edit6 = nullptr;
  QPushButton* ReplaceAllBtn = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

// "Search in all files of a folder...".
class TSearchAllFilesForm : public QDialog {
 public:
  explicit TSearchAllFilesForm(QWidget* parent = nullptr);
  TDirectoryEdit* DirectoryEdit1 = nullptr;  // "Folder with PDF files:"
  QLineEdit* Edit1 = nullptr;
  QPushButton* SearchBtn = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

// "Search results": a stay-on-top window the folder search fills while it runs.
class TSearchResultForm : public QDialog {
 public:
  explicit TSearchResultForm(QWidget* parent = nullptr);
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QTreeWidget* ListView1 = nullptr;  // "File name", "Findspot"
  QPushButton* BitBtn1 = nullptr;    // "Close"
  QPushButton* BitBtn2 = nullptr;    // "Open selected pdf file..."
  void BitBtn1Click();
  void BitBtn2Click();
};

}  // namespace vellumor
