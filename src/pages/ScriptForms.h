// The small dialogs of the script window. Each has only an OK button; closing it any other way
// counts as not OK.
#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vellumor {

class TJavaNameForm : public QDialog {
 public:
  explicit TJavaNameForm(QWidget* parent = nullptr);
  QLabel* Label1 = nullptr;  // "JavaScript name:"
  QLineEdit* Edit1 = nullptr;
  QPushButton* OKBtn = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

class TMessageForm : public QDialog {
 public:
  explicit TMessageForm(QWidget* parent = nullptr);
  QLabel* Label1 = nullptr;  // "Message:"
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* OKBtn = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

class TEditJavaForm : public QDialog {
 public:
  explicit TEditJavaForm(QWidget* parent = nullptr);
  QPushButton* OKBtn = nullptr;
  QPlainTextEdit* RichEdit1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

class TExpirationForm : public QDialog {
 public:
  explicit TExpirationForm(QWidget* parent = nullptr);
  QDateEdit* DateTimePicker1 = nullptr;
  QPushButton* OKBtn = nullptr;
};

}  // namespace vellumor
