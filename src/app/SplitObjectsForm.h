// The question "Split form XObjects?" asked the first time a page draws a form XObject after a
// file is opened. Its buttons end it with the modal results the interpreter reads.
#pragma once

#include <QDialog>

class QPushButton;

namespace vellumor {

class TSplitObjectsForm : public QDialog {
 public:
  // Modal results.
  static constexpr int mrSplit = 1;
  static constexpr int mrCancel = 2;
  static constexpr int mrIgnore = 5;  // "Do not ask again"
  static constexpr int mrAll = 12;    // "Always split"

  explicit TSplitObjectsForm(QWidget* parent = nullptr);

  QPushButton* SplitBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* IgnoreBtn = nullptr;
  QPushButton* AllBtn = nullptr;
};

}  // namespace vellumor
