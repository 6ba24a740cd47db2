#include "render/PaintBox.h"

#include <QPainter>

#include "app/MainForm.h"

namespace vellumor {

TPaintBox::TPaintBox(TMainForm* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setAutoFillBackground(false);
}

namespace {
int viewpaints = 0;  // page view paint events running (one thread: the user-interface thread)
}  // namespace

bool PageViewPainting() { return viewpaints > 0; }

void RepaintPageView(QWidget* view) {
  if (!view) return;
  if (PageViewPainting())
    view->update();
  else
    view->repaint();
}

void TPaintBox::paintEvent(QPaintEvent*) {
  ++viewpaints;
  {
    QPainter painter(this);
    owner_->PaintBox1Paint(painter);
  }
  --viewpaints;
}

}  // namespace vellumor
