#include "render/ScrollBox.h"

#include <QEvent>
#include <QScrollBar>

namespace vellumor {

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent) {
  // Always shown, so that the view's width does not change with the range (zoom to width
  // measures the view and then changes the range).
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
    bar->setSingleStep(20);
    bar->setPageStep(120);
  }
}

void TScrollBox::SetView(QWidget* view) {
  view_ = view;
  view_->setParent(viewport());
  view_->setGeometry(viewport()->rect());
  view_->show();
}

bool TScrollBox::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Resize && view_) view_->setGeometry(viewport()->rect());
  return QScrollArea::viewportEvent(event);
}

}  // namespace vellumor
