// The error-message window: a stay-on-top tool window whose memo lists the problems the content
// interpreter meets while the View option "Show error message window" is on.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace vellumor {

class TErrorMessagesForm : public QDialog {
 public:
  explicit TErrorMessagesForm(QWidget* parent = nullptr);

  QPlainTextEdit* Memo1 = nullptr;  // one line per message; Ctrl+A selects it all

 protected:
  void hideEvent(QHideEvent* event) override;
};

}  // namespace vellumor
