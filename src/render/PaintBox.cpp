#include "render/PaintBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "app/MainForm.h"
#include "interaction/PointerMove.h"
#include "interaction/PointerRelease.h"

namespace vellumor {

namespace {
// The release goes to the main window's release handler.
class TReleaseFilter : public QObject {
 public:
  TReleaseFilter(TMainForm* owner, QObject* parent) : QObject(parent), owner_(owner) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint p = mouse->position().toPoint();
      PaintBox1MouseUp(*owner_, mouse->button(), mouse->modifiers(), p.x(), p.y());
    }
    return false;
  }

 private:
  TMainForm* owner_;
};
}  // namespace

TPaintBox::TPaintBox(TMainForm* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setAutoFillBackground(false);
  setMouseTracking(true);  // the cursor follows handles without a button held
  installEventFilter(new TReleaseFilter(owner, this));
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  owner_->PaintBox1MouseDown(event->button(), event->modifiers(), p.x(), p.y());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  MoveState(*owner_).buttons = event->buttons();
  owner_->PaintBox1MouseMove(event->modifiers(), p.x(), p.y());
}

// Qt's double click stands in for the second press: the double-click handler first, then the
// press it belongs to.
void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
  owner_->lastpresspoint = event->position().toPoint();
  owner_->PaintBox1DblClick();
  mousePressEvent(event);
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

void TPaintBox::paintEvent(QPaintEvent* event) {
  SetPageViewPaintRegion(event->region());
  ++viewpaints;
  {
    QPainter painter(this);
    owner_->PaintBox1Paint(painter);
  }
  --viewpaints;
}

}  // namespace vellumor
