// The document import window: a Word 97-2003 file is picked in a folder tree and file list
// (helped by favourite folders), read into the window's model, laid out and shown page by page
// on the second tab, and written as a PDF file by "Convert". One window per import; the main
// window opens the written file when it closes with the OK result.
//
// The page column is a scroll area with a virtual extent: only the pages meeting the visible
// band are composed (one page's bitmap at a time), so a long document never needs a widget
// taller than the platform allows.
#pragma once

#include <QAbstractScrollArea>
#include <QDialog>
#include <QListView>
#include <QImage>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <string>

#include "convert/WordLayout.h"

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeView;

namespace vellumor {

class TWordToPDFForm;

// ScrollBox1 with PaintBox1 as its viewport.
class TImportPageView : public QAbstractScrollArea {
 public:
  explicit TImportPageView(TWordToPDFForm& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TWordToPDFForm& form_;
};

// The file list; it tells whether an item's name is being edited.
class TShellFileList : public QListView {
 public:
  using QListView::QListView;
  bool Editing() const { return state() == QAbstractItemView::EditingState; }
};

// The status bar's one panel, painted as a progress bar.
class TImportStatusPanel : public QWidget {
 public:
  explicit TImportStatusPanel(TWordToPDFForm& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TWordToPDFForm& form_;
};

class TWordToPDFForm : public QDialog, public TWordLayout {
 public:
  // `settingsfolder`: where "folders.dat" lies; `programfolder`: the tree's folder when no
  // favourite is left.
  TWordToPDFForm(QWidget* owner, const QString& settingsfolder, const QString& programfolder);
  ~TWordToPDFForm() override;

  // Controls.
  QWidget* StatusBar1 = nullptr;
  TImportStatusPanel* StatusPanel = nullptr;
  QTabWidget* PageControl2 = nullptr;
  QWidget* TabSheet2 = nullptr;
  QWidget* TabSheet3 = nullptr;
  QLabel* RxLabel1 = nullptr;
  QTreeView* JamShellTree1 = nullptr;
  QSplitter* Splitter1 = nullptr;
  TShellFileList* JamShellList1 = nullptr;
  QLabel* RxLabel3 = nullptr;
  QListWidget* PrefListBox = nullptr;
  QLabel* RxLabel2 = nullptr;
  TImportPageView* ScrollBox1 = nullptr;
  QWidget* PaintBox1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* FilenameEdit2 = nullptr;
  QToolButton* FilenameButton = nullptr;
  QPushButton* GoBtn = nullptr;
  QTimer* Timer2 = nullptr;
  QFileSystemModel* ShellBrowser1 = nullptr;  // folders for the tree
  QFileSystemModel* FileSystem2 = nullptr;    // folders and "*.doc" files for the list

  QString progpath;
  QString settingspath;
  QString filename;
  int32_t zoom = 100;
  int32_t carethoch = 14;
  int32_t StatusPosition = 0;
  QImage bit;
  bool ziehen = false;
  int32_t ziehx = 0, ziehy = 0, nx = 0, ny = 0;
  // True while "Convert" or a reading runs: Escape stops it instead of closing the window.
  bool busy = false;

  void FormShow();
  void OpenFavoriteFolders();
  void AddToPrefFolders(const QString& s);
  void PrefListBoxDblClick();
  void JamShellList1DblClick();
  // Reads a Word file into the window and shows it on the second tab.
  void openfilenow(const QString& fname);
  void GoBtnClick();
  void Timer2Timer();
  // Paints the visible pages onto the page view.
  void PaintBox1Paint();
  void DrawPages(QPainter& out);
  // Selects a folder in the tree (and the list follows).
  void SelectFolder(const QString& folder);
  // The geometry of the page column at the view's size: L, T, page size, whole extent.
  void ColumnGeometry(int32_t& L, int32_t& T, int32_t& PW, int32_t& PH, int64_t& width, int64_t& height) const;

  // What the model and layout ask of the window.
  void SetProStatus(int32_t percent) override;
  void ProcessMessages() override;
  void ShowErrorMessage(std::u16string_view text) override;
  void ShowInfoMessage(std::u16string_view text) override;
  void RestartTimer2() override;
  int32_t ScreenDpi() const override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool shown_ = false;
};

// The screen painter's pages of a laid-out document as DIR/page-N.png (N from 1) at `dpi`.
bool RenderImportPages(TWordLayout& layout, const std::string& dir, int dpi);

}  // namespace vellumor
