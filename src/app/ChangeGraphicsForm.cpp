// The graphics-area dialog: controls in, one record out.
#include "app/ChangeGraphicsForm.h"

#include <QCheckBox>

#include "app/ColorComboBox.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

// The check boxes are not connected to the controls below them: a width or colour can be set while
// its box is unticked, and it keeps its value.
TChangeGraphicsForm::TChangeGraphicsForm(QWidget* parent)
    : TValueDialog(parent, "ChangeGraphicsForm", QStringLiteral("Change graphics area"), true) {
  ZoomGraphicEd = AddSpinRow(QStringLiteral("Zoom:"), "ZoomGraphicEd", 1, 100000, 100, 2, 1, QStringLiteral("%"));
  WinkelEd = AddSpinRow(QStringLiteral("Rotate (turn left):"), "WinkelEd", 0, 0, 0, 2, 1, QStringLiteral("°"));
  SetLineWidthCheck = AddCheck("SetLineWidthCheck", QStringLiteral("Set line width:"), false);
  LineWidthEd = AddSpinRow(QString(), "LineWidthEd", 0.01, 10000, 1, 2, 1);
  SetLineColorCheck = AddCheck("SetLineColorCheck", QStringLiteral("Set line color:"), false);
  LineColor = new TColorComboBox(this);
  LineColor->setObjectName(QStringLiteral("LineColor"));
  // A new colour box already starts at black; the call keeps this default in line with
  // TGraphicsChange even if the list order changes.
  LineColor->SetSelected(Qt::black);
  AddRow(QString(), LineColor);
  SetFillColorCheck = AddCheck("SetFillColorCheck", QStringLiteral("Set fill color:"), false);
  FillColor = new TColorComboBox(this);
  FillColor->setObjectName(QStringLiteral("FillColor"));
  FillColor->SetSelected(Qt::black);
  AddRow(QString(), FillColor);
  FinishLayout();
}

// Copies all controls whatever the check boxes say; the three set flags tell the reader which of
// the values to apply.
TGraphicsChange TChangeGraphicsForm::Values() const {
  TGraphicsChange v;
  v.zoom = ZoomGraphicEd->Value();
  v.angle = WinkelEd->Value();
  v.setlinewidth = SetLineWidthCheck->isChecked();
  v.linewidth = LineWidthEd->Value();
  v.setlinecolor = SetLineColorCheck->isChecked();
  v.linecolor = LineColor->Selected();
  v.setfillcolor = SetFillColorCheck->isChecked();
  v.fillcolor = FillColor->Selected();
  return v;
}

// The counterpart of Values: a field added to TGraphicsChange has to be handled in both. A colour
// outside the standard list becomes a new entry of its box, so Values can return it, but without
// its alpha.
void TChangeGraphicsForm::SetValues(const TGraphicsChange& v) {
  ZoomGraphicEd->SetValue(v.zoom);
  WinkelEd->SetValue(v.angle);
  SetLineWidthCheck->setChecked(v.setlinewidth);
  LineWidthEd->SetValue(v.linewidth);
  SetLineColorCheck->setChecked(v.setlinecolor);
  LineColor->SetSelected(v.linecolor);
  SetFillColorCheck->setChecked(v.setfillcolor);
  FillColor->SetSelected(v.fillcolor);
}

}  // namespace vellumor
