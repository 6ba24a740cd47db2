// The translation editor: the dictionary in a grid, one row per English text and one column
// per language. Edits go straight into the dictionary and reach "translate.dat" one second
// after the last change, or when the window closes.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace vellumor {

class TTranslateForm : public QDialog {
 public:
  explicit TTranslateForm(QWidget* parent = nullptr);

  // Shows every dictionary row; the column titles are the languages.
  void FillStringGrid();

  void StringGrid1SetEditText(int row, int column, const QString& text);
  void Timer1Timer();
  void FilterBtnClick();
  void DeleteRowBtnClick();
  void FixedColCheckClick();

  QPushButton* BackBtn = nullptr;
  QLineEdit* FilterEdit = nullptr;
  QPushButton* FilterBtn = nullptr;
  QPushButton* DeleteRowBtn = nullptr;
  QCheckBox* FixedColCheck = nullptr;
  QTableWidget* StringGrid1 = nullptr;
  QTimer* Timer1 = nullptr;

  // Closing the window; a save still waiting is done first.
  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool filling_ = false;
};

}  // namespace vellumor
