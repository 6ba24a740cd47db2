// The font dialog: changes the font, size (in percent of the current size), angle, colour, skew,
// spacing and scaling of existing text. Its callers fill the font list, show it and read the
// controls after OK.
#pragma once

#include "app/FontDialog.h"

class QDoubleSpinBox;

namespace vellumor {

class TColorComboBox;

class TFontForm : public TFontChoiceDialog {
 public:
  explicit TFontForm(QWidget* parent = nullptr);

  QDoubleSpinBox* FontSizeEd = nullptr;
  QDoubleSpinBox* WinkelEd = nullptr;
  TColorComboBox* FarloColorComboBox1 = nullptr;
  QDoubleSpinBox* SWinkEd = nullptr;
  QDoubleSpinBox* SWink2Ed = nullptr;
  QDoubleSpinBox* CharSpaceEd = nullptr;
  QDoubleSpinBox* WordSpaceEd = nullptr;
  QDoubleSpinBox* ScaleEd = nullptr;

  void ComboBox1Change();
  void OkBtnClick();
  void NewFontBtnClick();
};

}  // namespace vellumor
