// The value dialogs of object commands and of commands that add new content: angles, skews,
// scales, moves, positions, copies, opacities, pictures in the background, grid and field
// sizes, tables, vector text, keywords, accounting stamps, links, web addresses and price
// replacement. The commands fill them, show them and read the named controls back; the
// dialogs themselves only keep twin edits and track bars in step and run their few buttons.
#pragma once

#include <QFontComboBox>
#include <functional>

#include "app/SettingsDialogs.h"

class QPlainTextEdit;
class QSlider;
class QTreeWidget;

namespace vellumor {

class TColorComboBox;
class TFilenameEdit;
class TSelectLocationForm;

class TRotateForm : public TValueDialog {
 public:
  explicit TRotateForm(QWidget* parent = nullptr);
  TRxSpinEdit* WinkelEd = nullptr;
};

class TSkewForm : public TValueDialog {
 public:
  explicit TSkewForm(QWidget* parent = nullptr);
  TRxSpinEdit* WinkelEd = nullptr;
  TRxSpinEdit* Winkel2Ed = nullptr;
};

class TScaleForm : public TValueDialog {
 public:
  explicit TScaleForm(QWidget* parent = nullptr);
  TRxSpinEdit* ScaleEd = nullptr;
  // Shown only by the command that scales a selection.
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QRadioButton* RadioButton3 = nullptr;
  TRxSpinEdit* WidthEd = nullptr;
  TRxSpinEdit* HeightEd = nullptr;
  QLabel* Label4 = nullptr;  // width unit
  QLabel* Label3 = nullptr;  // height unit
  QComboBox* ComboBox1 = nullptr;
  QLabel* Label2 = nullptr;  // "Center:"
  // Shows or hides the selection rows.
  void ShowSelectionRows(bool on);

 private:
  QList<QWidget*> selectionrows;
};

class TMoveForm : public TValueDialog {
 public:
  explicit TMoveForm(QWidget* parent = nullptr);
  TRxSpinEdit* MoveXEd = nullptr;
  TRxSpinEdit* MoveYEd = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label3 = nullptr;
};

class TPositionForm : public TValueDialog {
 public:
  explicit TPositionForm(QWidget* parent = nullptr);
  TRxSpinEdit* PosXEd = nullptr;
  TRxSpinEdit* PosYEd = nullptr;
  TRxSpinEdit* PosXEDmm = nullptr;
  TRxSpinEdit* PosYEdmm = nullptr;
  TRxSpinEdit* ZoomEd = nullptr;
  QLabel* Label4 = nullptr;  // "Zoom:"
  QLabel* Label5 = nullptr;  // its unit
  bool inch = false;
  // Shows or hides the zoom row (only the picture's position and size uses it).
  void ShowZoomRow(bool on);
};

class TFormFieldPositionForm : public TValueDialog {
 public:
  explicit TFormFieldPositionForm(QWidget* parent = nullptr);
  TRxSpinEdit* LeftEd = nullptr;
  TRxSpinEdit* TopEd = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
};

class TDuplicateForm : public TValueDialog {
 public:
  explicit TDuplicateForm(QWidget* parent = nullptr);
  TRxSpinEdit* NumEd = nullptr;
  TRxSpinEdit* XabstEd = nullptr;
  TRxSpinEdit* YAbstEd = nullptr;
  TRxSpinEdit* RxSpinEdit1 = nullptr;  // millimetres of XabstEd
  TRxSpinEdit* RxSpinEdit2 = nullptr;  // millimetres of YAbstEd
  bool inch = false;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
};

class TOpaCityForm : public TValueDialog {
 public:
  explicit TOpaCityForm(QWidget* parent = nullptr);
  TRxSpinEdit* SOpaEd = nullptr;
  QSlider* TrackBar1 = nullptr;
  TRxSpinEdit* FOpaEd = nullptr;
  QSlider* TrackBar2 = nullptr;
};

class TAddPicToBackForm : public TValueDialog {
 public:
  explicit TAddPicToBackForm(QWidget* parent = nullptr);
  QRadioButton* AddPicCheck = nullptr;
  QRadioButton* AddPicToOnePageCheck = nullptr;
  TRxSpinEdit* PicPageEd = nullptr;
  TRxSpinEdit* PicPageEd2 = nullptr;
  TRxSpinEdit* FOpaEd = nullptr;
  QSlider* TrackBar2 = nullptr;
  QCheckBox* PasteinBackCheck = nullptr;
  QCheckBox* SverHCheck = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

class TPreDefFormSizeForm : public TValueDialog {
 public:
  explicit TPreDefFormSizeForm(QWidget* parent = nullptr);
  // WidthinInch, RxSpinEdit1 .. RxSpinEdit11 in row order, and their unit labels Label2, Label4
  // .. Label24.
  TRxSpinEdit* Edits[12] = {};
  QLabel* Units[12] = {};
};

class TCreateTableForm : public TValueDialog {
 public:
  explicit TCreateTableForm(QWidget* parent = nullptr);
  TRxSpinEdit* RxSpinEdit1 = nullptr;  // columns
  TRxSpinEdit* RxSpinEdit2 = nullptr;  // rows
};

class TAddVectorTextForm : public TValueDialog {
 public:
  explicit TAddVectorTextForm(QWidget* parent = nullptr);
  QPlainTextEdit* Memo1 = nullptr;
  QFontComboBox* FontComboBox1 = nullptr;
  TRxSpinEdit* FontSizeEd = nullptr;
  TColorComboBox* FarloColorComboBox1 = nullptr;
  TRxSpinEdit* WinkelEd = nullptr;
  QCheckBox* PasteinBackCheck = nullptr;
  QCheckBox* BoldCheck = nullptr;
  QCheckBox* ItalicCheck = nullptr;
  QCheckBox* UnderlinedCheck = nullptr;
  void FontComboBox1Change();

 protected:
  void showEvent(QShowEvent* event) override;
};

class THilightContentForm : public TValueDialog {
 public:
  explicit THilightContentForm(QWidget* parent = nullptr);
  QLineEdit* Edit[10] = {};
  TColorComboBox* FarloColorComboBox[10] = {};
  QComboBox* ComboBox[10] = {};
  void FormCreate();
};

class TAccountingRecordForm : public TValueDialog {
 public:
  explicit TAccountingRecordForm(QWidget* parent = nullptr);
  QLineEdit* DocumentNumberEd = nullptr;
  QLineEdit* AmountEd[4] = {};
  QComboBox* KindBox[4] = {};
  QLineEdit* AccountEd[4] = {};
  QComboBox* ComboBox1 = nullptr;
  TRxSpinEdit* FontSizeEd = nullptr;
  TColorComboBox* FarloColorComboBox1 = nullptr;
  QPushButton* MissingBtn = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

class TAddLinkForm : public TValueDialog {
 public:
  explicit TAddLinkForm(QWidget* parent = nullptr);
  QRadioButton* RadioButton1 = nullptr;
  TRxSpinEdit* PageEd = nullptr;
  QRadioButton* RadioButton2 = nullptr;
  QLineEdit* LinkDestEd = nullptr;
  QRadioButton* RadioButton3 = nullptr;
  TFilenameEdit* LaunchEd = nullptr;
  QPushButton* ClickIntoBtn = nullptr;
  // The main window's location picker, asked for when the button is pressed.
  std::function<TSelectLocationForm*()> LocationPicker;

  // "Let me click into the document": the picker shown modally, then its page taken.
  void ClickIntoBtnClick();
};

class TEnterURLForm : public TValueDialog {
 public:
  explicit TEnterURLForm(QWidget* parent = nullptr);
  QLineEdit* Edit1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

class TReplacePricesForm : public TValueDialog {
 public:
  explicit TReplacePricesForm(QWidget* parent = nullptr);
  TRxSpinEdit* PriceMultEd = nullptr;
  QRadioButton* RadioButton1 = nullptr;
  QRadioButton* UseComma = nullptr;
  QCheckBox* OnlySelectedObjectsCheck = nullptr;
};

}  // namespace vellumor
