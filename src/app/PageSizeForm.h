// "Change page size": media box and optional crop box of the selected pages, with paper presets,
// width and height kept in proportion on request, and how the content is zoomed. Made, filled,
// shown and freed by each run of the page size command.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vellumor {

class TRxSpinEdit;

class TPageSizeForm : public QDialog {
 public:
  explicit TPageSizeForm(QWidget* parent = nullptr);
  TRxSpinEdit* BreitEd = nullptr;
  TRxSpinEdit* HochEd = nullptr;
  TRxSpinEdit* LeftEd = nullptr;
  TRxSpinEdit* BottomEd = nullptr;
  QCheckBox* MaintainAspect1Check = nullptr;
  QCheckBox* usecropcheck = nullptr;
  TRxSpinEdit* cbreited = nullptr;
  TRxSpinEdit* choched = nullptr;
  TRxSpinEdit* clefted = nullptr;
  TRxSpinEdit* cbottomed = nullptr;
  QCheckBox* MaintainAspect2Check = nullptr;
  QRadioButton* ZoomProportionalCheck = nullptr;
  QRadioButton* UseFreeZoomCheck = nullptr;
  TRxSpinEdit* zoomed = nullptr;
  // Unit captions: Label5..Label8 beside the media box edits, Label13..Label16 beside the crop
  // box edits.
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label13 = nullptr;
  QLabel* Label14 = nullptr;
  QLabel* Label15 = nullptr;
  QLabel* Label16 = nullptr;
  // Presets: BitBtn3..BitBtn8 (media box) and BitBtn9..BitBtn14 (crop box): Letter, Legal, A5,
  // A4, A3, A2.
  QPushButton* PresetBtn[12] = {};
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  double oldbreit = 0, oldhoch = 0, oldcbreit = 0, oldchoch = 0;
  bool inchange = false;
  // Presets show inches when set (the command sets it with the unit captions).
  bool inchunits = false;

  void FormShow();
  void BreitEdChange();
  void HochEdChange();
  void cbreitedChange();
  void chochedChange();
  void MaintainAspect1CheckClick();
  void MaintainAspect2CheckClick();
  // Preset n (0 Letter, 1 Legal, 2 A5, 3 A4, 4 A3, 5 A2) on the media box (crop false) or the
  // crop box panel.
  void PresetClick(int n, bool crop);

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace vellumor
