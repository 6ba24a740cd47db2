// The stamp dialogs: the two creation dialogs (a picture stamp and a text stamp) as far as the
// stamp list dialogs fill and read them, and the list dialogs "Edit stamps..." and "Delete
// stamp", which show the library's names with a preview of the stamp under the cursor and
// change the library in memory only.
#pragma once

#include <QDialog>
#include <vector>

#include "stamps/Stamp.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace vellumor {

class TColorComboBox;
class TPicturePaintBox;

// The picture stamp dialog: a width change sets the height from the picture's proportions.
class TAddNewStampForm : public QDialog {
 public:
  explicit TAddNewStampForm(QWidget* parent = nullptr);
  dib di;
  QPlainTextEdit* Memo1 = nullptr;  // name
  QDoubleSpinBox* widthed = nullptr;
  QDoubleSpinBox* heighted = nullptr;
  QLabel* Label3 = nullptr;  // unit labels
  QLabel* Label4 = nullptr;
  TColorComboBox* TransColorBox = nullptr;
  QDoubleSpinBox* TolEd = nullptr;
  QCheckBox* TranspCheck = nullptr;
  QCheckBox* AllPagesCheck = nullptr;
  QPushButton* OpenPicBtn = nullptr;  // "Open picture..."
  QPushButton* SaveBtnClick = nullptr;  // "Save picture..."
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  // While set, a size change does not make the other size follow.
  bool inch = false;
  // The unit labels and steps of the size edits.
  void SetUnits(bool inches);
  // The height from the width and the picture's proportions.
  void UpdateHeight();
  void OpenBtnClick();
  void SaveBtnClickClick();
  // "Save picture...": the file the picture goes to, the extension of the chosen filter entry
  // (1-based) appended when the name has none.
  static QString SavePictureName(const QString& chosen, int filterentry);
};

class TAddNewTextStampForm : public QDialog {
 public:
  explicit TAddNewTextStampForm(QWidget* parent = nullptr);
  QPlainTextEdit* Memo1 = nullptr;  // the text
  QCheckBox* AddDatetoTextStamp = nullptr;
  QDoubleSpinBox* FontSizeEd = nullptr;
  TColorComboBox* FarloColorComboBox1 = nullptr;
  QDoubleSpinBox* WinkelEd = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};

// What both list dialogs share: the name list, the preview and its timer.
class TStampListForm : public QDialog {
 public:
  QListWidget* ListBox1 = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  TPicturePaintBox* PaintBox1 = nullptr;
  QPushButton* OkBtn = nullptr;
  QTimer* Timer1 = nullptr;  // 50 ms after a click or key the preview follows the cursor row
  std::vector<TStamp>* stamps = nullptr;
  // Fills the names in library order.
  void Fill(std::vector<TStamp>* library);
  void PaintBox1Paint(QPainter& p);

 protected:
  TStampListForm(QWidget* parent, const char* name, const QString& caption);
  QVBoxLayout* side = nullptr;  // the preview above the buttons
};

class TEditStampsForm : public TStampListForm {
 public:
  explicit TEditStampsForm(QWidget* parent = nullptr);
  QPushButton* EditStampBtn = nullptr;  // "Edit..."
  TAddNewStampForm* stampdialog = nullptr;
  TAddNewTextStampForm* textdialog = nullptr;
  bool inchunits = false;  // lengths in inches ("English (inch)")
  void EditStampBtnClick();
};

class TDeleteStampForm : public TStampListForm {
 public:
  explicit TDeleteStampForm(QWidget* parent = nullptr);
  QPushButton* BitBtn1 = nullptr;  // "Delete"
  void BitBtn1Click();
};

// Where the preview draws a picture of w x h pixels in a box of W x H: keeping its proportions
// from the top-left corner, touching the right or the bottom edge; empty for a picture without
// width or height.
QRect StampPreviewRect(int W, int H, int w, int h);

}  // namespace vellumor
