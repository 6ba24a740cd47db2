// The add-text dialog: the user types new text and picks its font, size, colours, angle, fill
// mode and justification. The add-text command fills the font list and the click fields, shows
// the dialog and reads the controls; "Add new font..." adds an installed font to the document.
#pragma once

#include <cstdint>

#include "app/FontDialog.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace vellumor {

class TColorComboBox;
class TColorShape;

class TAddTextForm : public TFontChoiceDialog {
 public:
  explicit TAddTextForm(QWidget* parent = nullptr);
  ~TAddTextForm() override;

  QPlainTextEdit* Memo1 = nullptr;
  QDoubleSpinBox* FontSizeEd = nullptr;
  TColorComboBox* FarloColorComboBox1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QDoubleSpinBox* WinkelEd = nullptr;
  QDoubleSpinBox* LineSpaceEd = nullptr;
  QComboBox* FillModeCombo = nullptr;
  TColorComboBox* FarloColorComboBox2 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QDoubleSpinBox* LinieEd = nullptr;
  QRadioButton* LeftJustifyCheck = nullptr;
  QRadioButton* CenterJustifyCheck = nullptr;
  QRadioButton* RightJustifyCheck = nullptr;
  QCheckBox* RightToLeftCheck = nullptr;
  QCheckBox* PasteinBackCheck = nullptr;
  QCheckBox* AutoPreviewCheck = nullptr;
  TFontDialog* FontDialog1 = nullptr;
  TFontDialog* FontDialog2 = nullptr;
  TFontDialog* FontDialog3Japanese = nullptr;
  QTimer* Timer1 = nullptr;

  // Set by the add-text command before the dialog is shown.
  int32_t theex = 0, theey = 0;
  int32_t theeshift = 0;
  int32_t theeglpaintbox1height = 0;
  bool textpreviewed = false;

  void FormShow();
  void Memo1Change();
  void ComboBox1Change();
  // Restarts the preview timer when "Auto preview" is on; every control that changes the
  // preview calls it.
  void RestartPreviewTimer();
  void Timer1Timer();
  void RightToLeftCheckClick();
  // "<<<": the main window's text colour (Shape1) and stroke colour (Shape2).
  void BitBtn1Click();
  void BitBtn2Click();
  void NewFontBtnClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateOkBtn();
};

}  // namespace vellumor
