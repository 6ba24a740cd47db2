#include "render/PaintBox.h"

#include <QPainter>

#include "app/MainForm.h"

namespace vellumor {

TPaintBox::TPaintBox(TMainForm* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setAutoFillBackground(false);
}

void TPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  owner_->PaintBox1Paint(painter);
}

}  // namespace vellumor
