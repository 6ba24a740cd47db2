// The font selection dialog: picks a simple font for an annotation, or adds an installed one.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace vellumor {

class TSelectFontForm : public QDialog {
 public:
  explicit TSelectFontForm(QWidget* parent = nullptr);

  QComboBox* ComboBox1 = nullptr;
  QPushButton* NewFontBtn = nullptr;
  QCheckBox* EmbedCheck = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  void ComboBox1Change();
  void NewFontBtnClick();
};

}  // namespace vellumor
