// "Page setup": the print settings with a preview of the current page on the current paper.
#pragma once

#include <QDialog>
#include <QImage>

class QCheckBox;
class QComboBox;
class QPrinter;
class QPushButton;
class QScrollArea;

namespace vellumor {

class TRxSpinEdit;

class TPageSetupForm : public QDialog {
 public:
  TPageSetupForm(QWidget* parent, QPrinter* printer);
  TRxSpinEdit* DPIEd = nullptr;
  TRxSpinEdit* ZoomEd = nullptr;
  QComboBox* ScaleMode = nullptr;
  TRxSpinEdit* MoveXEd = nullptr;
  TRxSpinEdit* MoveYEd = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QWidget* PaintBox1 = nullptr;
  QPushButton* PrinterSetupBtn = nullptr;
  TRxSpinEdit* MarginXEd = nullptr;
  TRxSpinEdit* MarginYEd = nullptr;
  QCheckBox* UsePhysicalResCheck = nullptr;
  QPushButton* DefaultBtn = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QImage di;               // the current page's picture
  double pw = 0, ph = 0;   // the current page in inches, turned by /Rotate
  QPrinter* printer;       // the paper the preview shows

  void DefaultBtnClick();
  void MoveXEdChange();
  void MoveYEdChange();
  void ScaleModeChange();
  void ZoomEdChange();
  void PrinterSetupBtnClick();
  void PaintBox1Paint(QPainter& painter);
};

}  // namespace vellumor
