// The help window on characters a font cannot show.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace vellumor {

class TMissingForm : public QDialog {
 public:
  explicit TMissingForm(QWidget* parent = nullptr);

  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
};

}  // namespace vellumor
