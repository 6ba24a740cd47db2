// The password dialog: shown modally when a protected file does not open with the empty
// password. Its edit never shows the typed characters.
#pragma once

#include <QDialog>

class QLineEdit;

namespace vellumor {

class TEnterPassForm : public QDialog {
 public:
  explicit TEnterPassForm(QWidget* parent = nullptr);
  QLineEdit* PassEd = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace vellumor
