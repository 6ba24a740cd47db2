/*
 * Swaps a label's pixmap as the mouse presses, leaves, re-enters and releases; inBtn tells which
 * picture shows, inMouse whether moves still count.
 */
#include "render/ImageBtn.h"

#include <QMouseEvent>

namespace vellumor {

TImageBtn::TImageBtn(QWidget* parent) : QLabel(parent) {}

void TImageBtn::MakeBtnDown() {
  // A second call would save the pressed picture as the normal one.
  if (inBtn) return;
  inBtn = true;
  TempPicture = pixmap();
  setPixmap(FPicture2);
}

void TImageBtn::MakeBtnUp() {
  if (!inBtn) return;
  setPixmap(TempPicture);
  inBtn = false;
}

void TImageBtn::mousePressEvent(QMouseEvent* event) {
  MakeBtnDown();
  inMouse = true;
  QLabel::mousePressEvent(event);
}

void TImageBtn::mouseMoveEvent(QMouseEvent* event) {
  if (inMouse) {
    const QPoint p = event->position().toPoint();
    if (p.x() < 0 || p.x() >= width() || p.y() < 0 || p.y() >= height())
      MakeBtnUp();
    else
      MakeBtnDown();
  }
  QLabel::mouseMoveEvent(event);
}

void TImageBtn::mouseReleaseEvent(QMouseEvent* event) {
  // Released over the picture: a click (which shows the normal picture first).
  const bool click = inBtn;
  // Clears inBtn, so click has to be taken before it.
  MakeBtnUp();
  inMouse = false;
  QLabel::mouseReleaseEvent(event);
  // Runs last, with both flags already reset.
  if (click && OnClick) OnClick();
}

}  // namespace vellumor
