// "Select link location": a page preview on which a click picks a destination point; the point
// goes to the main window's globalxp, globalyp (page units at zoom 100, from the preview's
// top-left corner), the page stays in PageED3.
#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QPushButton;
class QScrollArea;

namespace vellumor {

class TPicturePaintBox;

class TSelectLocationForm : public QDialog {
 public:
  explicit TSelectLocationForm(QWidget* parent = nullptr);
  QDoubleSpinBox* ZoomEd3 = nullptr;  // 10 to 300 percent
  QDoubleSpinBox* PageED3 = nullptr;  // 1 to 10000
  QPushButton* SetTo00Btn = nullptr;
  QPushButton* OkBtn = nullptr;
  QScrollArea* ScrollBox3 = nullptr;
  TPicturePaintBox* PaintBox3 = nullptr;

  void PaintBox3MouseDown(int x, int y);
  void SetTo00BtnClick();
  void PageED3Change();
  void PaintBox3Paint(QPainter& p);
};

}  // namespace vellumor
