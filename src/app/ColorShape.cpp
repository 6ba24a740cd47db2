/*
 * Draws a fixed 22 by 22 framed swatch and repaints it only when its colour really changes.
 */
#include "app/ColorShape.h"

#include <QPainter>

namespace vellumor {

TColorShape::TColorShape(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setFixedSize(22, 22);
}

void TColorShape::SetBrushColor(const QColor& color) {
  if (brush_.Color == color) return;
  brush_.Color = color;
  update();
}

void TColorShape::paintEvent(QPaintEvent* event) {
  {
    // The inner block ends this painter before QFrame paints the frame, as a widget allows only
    // one active painter at a time.
    QPainter painter(this);
    painter.fillRect(contentsRect(), brush_.Color);
  }
  QFrame::paintEvent(event);
}

}  // namespace vellumor
