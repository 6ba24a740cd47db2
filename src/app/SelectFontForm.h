// The font selection dialog: picks a simple font for an annotation, or adds an installed one.
#pragma once

#include "app/FontDialog.h"

namespace vellumor {

class TSelectFontForm : public TFontPickDialog {
 public:
  explicit TSelectFontForm(QWidget* parent = nullptr);

  void ComboBox1Change();
  void NewFontBtnClick();
};

}  // namespace vellumor
