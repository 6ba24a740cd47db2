// The small dialogs of the program's settings: default zoom, start folder, grid width of form
// fields, e-mail subject line, black/white threshold and JPEG compression. Each holds its values
// in named controls; the commands that show them read the controls back, and the options file
// keeps the values of most of them.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vellumor {

class TRxSpinEdit;

// A dialog with an OK button (and Cancel when asked), laid out as a form of labelled rows.
class TValueDialog : public QDialog {
 public:
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  TValueDialog(QWidget* parent, const char* name, const QString& caption, bool cancel);
  // A spin edit row: label, edit (name, range, value, decimals, step) and unit.
  TRxSpinEdit* AddSpinRow(const QString& label, const char* name, double min, double max, double value,
                          int decimals, double step, const QString& unit = {});
  // The unit label of the last spin row (named name when given).
  QLabel* lastunit = nullptr;
  QCheckBox* AddCheck(const char* name, const QString& caption, bool checked);
  QComboBox* AddCombo(const QString& label, const char* name, const QStringList& items, int index);
  // A line of text (a note) or any widget or layout as a row of its own.
  QLabel* AddNote(const QString& text);
  void AddRow(const QString& label, QWidget* widget);
  void AddRow(const QString& label, QLayout* layout);
  // A named button of the button row (left of OK), with its modal result when it closes.
  QPushButton* AddButton(const char* name, const QString& caption, int result = 0);
  QRadioButton* AddRadio(const char* name, const QString& caption, bool checked);
  QLineEdit* AddEdit(const QString& label, const char* name, const QString& text);
  // Adds the buttons; call last.
  void FinishLayout();

 private:
  QList<QPushButton*> extrabuttons;
};

// "Set default zoom".
class TDefaultZoomForm : public TValueDialog {
 public:
  explicit TDefaultZoomForm(QWidget* parent = nullptr);
  QDoubleSpinBox* DefZoomEd = nullptr;
};

// "Setup start folder": the first favourite folder, or a fixed one. Kept between runs.
class TStartupFolderForm : public TValueDialog {
 public:
  explicit TStartupFolderForm(QWidget* parent = nullptr);
  QRadioButton* RadioButton1 = nullptr;  // "Use first favorite folder"
  QRadioButton* RadioButton2 = nullptr;  // "Use the following folder:"
  QLineEdit* DirectoryEdit1 = nullptr;
  QPushButton* BrowseBtn = nullptr;
  // The stored choice, as the form storage keeps it.
  void RestoreValues();
  void StoreValues();

 protected:
  void done(int result) override;
};

// "Setup grid width for form fields...": millimetres and inches of one length kept in step.
class TGridWidthForm : public TValueDialog {
 public:
  explicit TGridWidthForm(QWidget* parent = nullptr);
  QDoubleSpinBox* GridEd = nullptr;    // millimetres
  QDoubleSpinBox* GridInEd = nullptr;  // inches
  bool inch = false;                   // guards the twin edits against echoing
  void GridEdChange();
  void GridInEdChange();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
};

// "Setup default email subject line".
class TPDFSubjectLineForm : public TValueDialog {
 public:
  explicit TPDFSubjectLineForm(QWidget* parent = nullptr);
  QRadioButton* RadioButton1 = nullptr;  // "Use subject: PDF file"
  QRadioButton* RadioButton2 = nullptr;  // "Use other subject line:"
  QLineEdit* Edit1 = nullptr;            // the other subject line
  QLineEdit* Edit2 = nullptr;            // the message text
};

// "Convert to black/white".
class TBlackWhiteTresholdForm : public TValueDialog {
 public:
  explicit TBlackWhiteTresholdForm(QWidget* parent = nullptr);
  QDoubleSpinBox* TrennED = nullptr;
};

// "Set JPEG compression quality...".
class TSetJPEGQualForm : public TValueDialog {
 public:
  explicit TSetJPEGQualForm(QWidget* parent = nullptr);
  QDoubleSpinBox* CompressEd = nullptr;
};

}  // namespace vellumor
