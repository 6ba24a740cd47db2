// The page view. Until the page model exists an empty view is painted.
#include <QPainter>

#include "app/MainForm.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::PaintBox1Paint(QPainter& painter) {
  painter.fillRect(PaintBox1->rect(), palette().color(QPalette::Dark));
}

}  // namespace vellumor
