// "Change graphics area": zoom, turn, line width and colours for the vector objects of a marked
// area. The dialog only holds the values; the object editing reads them as one record.
#pragma once

#include <QColor>

#include "app/SettingsDialogs.h"

namespace vellumor {

class TColorComboBox;

// What the dialog asks for, in page terms.
struct TGraphicsChange {
  double zoom = 100;   // percent
  double angle = 0;    // degrees, counter-clockwise about the area's centre
  bool setlinewidth = false;
  double linewidth = 1;
  bool setlinecolor = false;
  QColor linecolor = Qt::black;
  bool setfillcolor = false;
  QColor fillcolor = Qt::black;
};

class TChangeGraphicsForm : public TValueDialog {
 public:
  explicit TChangeGraphicsForm(QWidget* parent = nullptr);
  TRxSpinEdit* ZoomGraphicEd = nullptr;
  TRxSpinEdit* WinkelEd = nullptr;
  QCheckBox* SetLineWidthCheck = nullptr;
  TRxSpinEdit* LineWidthEd = nullptr;
  QCheckBox* SetLineColorCheck = nullptr;
  TColorComboBox* LineColor = nullptr;
  QCheckBox* SetFillColorCheck = nullptr;
  TColorComboBox* FillColor = nullptr;
  TGraphicsChange Values() const;
  void SetValues(const TGraphicsChange& v);
};

}  // namespace vellumor
