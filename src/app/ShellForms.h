// Windows of the shell that are more than a few values: the splash window of the first show,
// the error-message window, the about window and the add-pages window.
#pragma once

#include <QDialog>
#include <QWidget>

class QFileSystemModel;
class QLabel;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTimer;
class QTreeView;

namespace vellumor {

// The splash window: a borderless picture centred on the screen with a progress bar near its
// lower right edge. Its timer lets the application handle pending events while start-up is busy.
class TStartUpForm : public QWidget {
 public:
  explicit TStartUpForm(QWidget* parent = nullptr);
  QLabel* Image1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QTimer* Timer1 = nullptr;
  void Timer1Timer();
};

// "Info": the program's name, version and maker, made for each showing.
class TAboutBox : public QDialog {
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  QLabel* ProgramIcon = nullptr;
  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  QLabel* Copyright = nullptr;
  QLabel* Comments = nullptr;
  QPushButton* OKButton = nullptr;
};

// "Add pages...": a folder tree, the PDF files of the chosen folder and the favourite folders.
class TAddPagesForm : public QDialog {
 public:
  explicit TAddPagesForm(QWidget* parent = nullptr);
  QSplitter* Splitter1 = nullptr;  // tree beside the list
  QSplitter* Splitter2 = nullptr;  // favourites above the tree
  QTreeView* JamShellTree1 = nullptr;
  QListView* JamShellList1 = nullptr;
  QListWidget* PrefListBox = nullptr;
  QFileSystemModel* treemodel = nullptr;
  QFileSystemModel* listmodel = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  // A folder opens in the list; a file closes the dialog with OK.
  void JamShellList1DblClick();
  // The tree shows the chosen favourite folder.
  void PrefListBoxDblClick();
  void SelectFolder(const QString& folder);
};

}  // namespace vellumor
