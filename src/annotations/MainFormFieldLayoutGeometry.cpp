// The page view's handles of a line or point chain being dragged, and the view option that
// thickens picture stripes.
#include <QAction>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <cmath>

#include "annotations/AnnotationIcons.h"
#include "app/MainForm.h"

namespace vellumor {

// Draws the drag handles of lines and point chains on the page view and applies the picture stripe
// option.
void TMainForm::DrawBlinkLine(gdi::TCanvas& canvas, float xx1, float yy1, float xx2, float yy2, bool withline) {
  DrawLineHandles(canvas, xx1, yy1, xx2, yy2, withline);
}

void TMainForm::DrawBlinkInk(gdi::TCanvas& canvas) {
  const TComment* c = acom;
  if (!c || !c->ink || !apage) return;
  // Pixels per inch: 96 dpi at 150 % zoom gives 144.
  const double f = ViewDpi() * (zoomed ? zoomed->value() : 100.0) / 100.0;
  const double left = apage->mediabox.x1 / 72.0;
  std::vector<QPoint> points;
  for (uint32_t k = 0; k < c->ink->Count(); ++k) {
    const TInkPoint& p = (*c->ink)[k];
    // Ink points are offsets in inches from the record's x1 and y1.
    points.emplace_back(static_cast<int>(std::lround((p.x + c->x1 - left) * f)),
                        static_cast<int>(std::lround((p.y + c->y1) * f)));
  }
  DrawPointChain(canvas, points, c->kind == 12);
}

void TMainForm::streifenbilderExecute() {
  // Switching the option on also ticks the other box; switching it off leaves that box as it is.
  if (streifenbilder && streifenbilder->isChecked() && DonotUseGDIPlusCheck) DonotUseGDIPlusCheck->setChecked(true);
  RepaintAfterBulkChange();
}

}  // namespace vellumor
