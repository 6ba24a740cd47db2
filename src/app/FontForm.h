// The font dialog: changes the font, size (in percent of the current size), angle, colour, skew,
// spacing and scaling of existing text. Its callers fill the font list, show it and read the
// controls after OK.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;

namespace vellumor {

class TColorComboBox;

class TFontForm : public QDialog {
 public:
  explicit TFontForm(QWidget* parent = nullptr);

  QComboBox* ComboBox1 = nullptr;
  QDoubleSpinBox* FontSizeEd = nullptr;
  QDoubleSpinBox* WinkelEd = nullptr;
  TColorComboBox* FarloColorComboBox1 = nullptr;
  QDoubleSpinBox* SWinkEd = nullptr;
  QDoubleSpinBox* SWink2Ed = nullptr;
  QDoubleSpinBox* CharSpaceEd = nullptr;
  QDoubleSpinBox* WordSpaceEd = nullptr;
  QDoubleSpinBox* ScaleEd = nullptr;
  QComboBox* CharSetBox = nullptr;
  QCheckBox* EmbedCheck = nullptr;
  QCheckBox* UnicodeCheck = nullptr;
  QPushButton* NewFontBtn = nullptr;
  QPushButton* BitBtnXP1 = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  void ComboBox1Change();
  void OkBtnClick();
  void NewFontBtnClick();
  void BitBtnXP1Click();
};

}  // namespace vellumor
