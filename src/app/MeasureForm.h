// "Measure": the tool window of the measuring tool. It holds the drawing scale (so many units
// on the page stand for so many units in reality), the number of decimals, the line colour and
// the results the tool writes, and turns the measured outline into a polyline annotation.
#pragma once

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace vellumor {

class TColorShape;

class TMeasureForm : public QDialog {
 public:
  explicit TMeasureForm(QWidget* parent = nullptr);
  QDoubleSpinBox* RxSpinEdit1 = nullptr;  // page units of ComboBox1
  QComboBox* ComboBox1 = nullptr;
  QDoubleSpinBox* RxSpinEdit2 = nullptr;  // real units of ComboBox2
  QComboBox* ComboBox2 = nullptr;
  QDoubleSpinBox* DigitsEd = nullptr;     // 0 to 15
  TColorShape* Shape1 = nullptr;          // the line colour
  QLabel* Label1 = nullptr;               // results
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QPushButton* AddAreaComment = nullptr;  // "Add area and perimeter as comment..."

 protected:
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Recalc();
  void Restore();
};

}  // namespace vellumor
