// The value dialogs of page commands (crop box, new pages, moves, bookmark levels), of export and
// picture commands (Word, bitmaps, resolutions, compression, DXF, lines, black/white, scanned
// pictures, comparison), of folders and pictures to replace, of the page choice when adding some
// pages of a file, and of the text-list editor. The commands fill and read them; the dialogs run
// only their own buttons.
#pragma once

#include <functional>

#include "app/SettingsDialogs.h"

class QFontComboBox;
class QTableWidget;
class QTreeWidget;

namespace vellumor {

class TDirectoryEdit;
class TFilenameEdit;

class TCropForm : public TValueDialog {
 public:
  explicit TCropForm(QWidget* parent = nullptr);
  TRxSpinEdit* Leftmm = nullptr;
  TRxSpinEdit* Topmm = nullptr;
  TRxSpinEdit* Rightmm = nullptr;
  TRxSpinEdit* Bottommm = nullptr;
  TRxSpinEdit* LeftInch = nullptr;
  TRxSpinEdit* Topinch = nullptr;
  TRxSpinEdit* Rightinch = nullptr;
  TRxSpinEdit* Bottominch = nullptr;
  QRadioButton* ThisPage = nullptr;
  QRadioButton* Allpages = nullptr;
  bool inch = false;
};

class TNumberofPagesForm : public TValueDialog {
 public:
  explicit TNumberofPagesForm(QWidget* parent = nullptr);
  TRxSpinEdit* RxSpinEdit1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

class TMovePageXTimesForm : public TValueDialog {
 public:
  explicit TMovePageXTimesForm(QWidget* parent = nullptr);
  TRxSpinEdit* RxSpinEdit1 = nullptr;
};

class TBookLevelForm : public TValueDialog {
 public:
  explicit TBookLevelForm(QWidget* parent = nullptr);
  TRxSpinEdit* BookEd = nullptr;

 protected:
  void done(int result) override;
};

class TExtractToWordForm : public TValueDialog {
 public:
  explicit TExtractToWordForm(QWidget* parent = nullptr);
  TRxSpinEdit* frompageed = nullptr;
  TRxSpinEdit* topageed = nullptr;
};

class TBitmapResolution : public TValueDialog {
 public:
  explicit TBitmapResolution(QWidget* parent = nullptr);
  TRxSpinEdit* ResEd = nullptr;
  QPushButton* BitBtn1 = nullptr;  // "72 DPI"
  QPushButton* BitBtn2 = nullptr;  // "96 DPI"
  QPushButton* BitBtn3 = nullptr;  // "150 DPI"
  QPushButton* BitBtn4 = nullptr;  // "300 DPI"
  TRxSpinEdit* CompressEd = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  TRxSpinEdit* frompageed = nullptr;
  TRxSpinEdit* topageed = nullptr;
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
};

class TOutputResForm : public TValueDialog {
 public:
  explicit TOutputResForm(QWidget* parent = nullptr);
  TRxSpinEdit* ResEd = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

class TShrinkPDFForm : public TValueDialog {
 public:
  explicit TShrinkPDFForm(QWidget* parent = nullptr);
  QComboBox* BWList = nullptr;
  QComboBox* PalettePics = nullptr;
  QComboBox* TrueColorPics = nullptr;
  TRxSpinEdit* Jpeg2000ED = nullptr;
  TRxSpinEdit* JpegEd = nullptr;
  TRxSpinEdit* ReduceResEd = nullptr;
  QCheckBox* LimitCheck = nullptr;
  TRxSpinEdit* MaxPixEd = nullptr;
};

class TDXFExportForm : public TValueDialog {
 public:
  explicit TDXFExportForm(QWidget* parent = nullptr);
  QRadioButton* CurrentPageCheck = nullptr;
  QRadioButton* AllPagesCheck = nullptr;
  QCheckBox* ConvertTextCheck = nullptr;
  QCheckBox* TextasVectorCheck = nullptr;
  QFontComboBox* FontBox = nullptr;
  TRxSpinEdit* DivideEd = nullptr;
  QCheckBox* createarcsCheck = nullptr;
  QCheckBox* UsemmCheck = nullptr;
  TRxSpinEdit* ScaleFontEd = nullptr;
  QCheckBox* DoNoExportFilledCheck = nullptr;

 protected:
  void done(int result) override;

 private:
  void Store(bool save);
};

class TRegLinesForm : public TValueDialog {
 public:
  explicit TRegLinesForm(QWidget* parent = nullptr);
  TRxSpinEdit* Schwelled = nullptr;
};

class TCenterScannedForm : public TValueDialog {
 public:
  explicit TCenterScannedForm(QWidget* parent = nullptr);
  TRxSpinEdit* TrennED = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
};

class TDifferenceModeForm : public TValueDialog {
 public:
  explicit TDifferenceModeForm(QWidget* parent = nullptr);
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QRadioButton* RadioButton3 = nullptr;
  TRxSpinEdit* DisplaceXEd = nullptr;
  TRxSpinEdit* DisplaceYEd = nullptr;

 protected:
  void done(int result) override;
};

class TSelectFolderForm : public TValueDialog {
 public:
  explicit TSelectFolderForm(QWidget* parent = nullptr);
  TDirectoryEdit* DirectoryEdit1 = nullptr;
};

class TBatchReplacePicturesForm : public TValueDialog {
 public:
  explicit TBatchReplacePicturesForm(QWidget* parent = nullptr);
  TDirectoryEdit* DirectoryEdit1 = nullptr;
  TFilenameEdit* FilenameEdit1 = nullptr;
  TFilenameEdit* FilenameEdit2 = nullptr;
  TRxSpinEdit* TolEd = nullptr;
  QPushButton* ReplaceAllBtn = nullptr;  // the OK button

 protected:
  void done(int result) override;
};

// "Add only some pages of a pdf file...": the appended file's pages, some marked to leave out.
class TAddOnlySomeForm : public TValueDialog {
 public:
  explicit TAddOnlySomeForm(QWidget* parent = nullptr);
  QTreeWidget* ListView1 = nullptr;
  QPushButton* BitBtn3 = nullptr;  // "Remove pages"
  QPushButton* BitBtn4 = nullptr;  // "Restore pages"
  QPushButton* AddMoreBtn = nullptr;  // "Ok, and add more..." (12)
  int32_t theoldnum = 0;
  // Shows page n (1-based) of the main window; the main window sets it.
  std::function<void(int32_t)> ShowPage;
  void BitBtn3Click();
  void BitBtn4Click();
  void ListView1Click();
  void ListView1KeyDown(int key, Qt::KeyboardModifiers modifiers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// "Edit text": two editable columns; "Change content" closes with 4.
class TEditTextsForm : public QDialog {
 public:
  explicit TEditTextsForm(QWidget* parent = nullptr);
  QTableWidget* StringGrid1 = nullptr;
  QPushButton* ChangeBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* BitBtnXP1 = nullptr;  // "Missing characters?"
  // Shows the missing-characters window; the main window sets it.
  std::function<void()> ShowMissing;
  void FormResize();
  void BitBtnXP1Click();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void done(int result) override;
};

}  // namespace vellumor
