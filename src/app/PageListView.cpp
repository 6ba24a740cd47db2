/*
 * Hands the page list's Ctrl+A, right clicks and drags to callbacks set from outside, and paints a
 * borrowed picture in the preview box. Keys and clicks without a matching callback go on to
 * QTreeWidget, while drags are settled by OnDragOver alone: without that callback they are
 * refused.
 */
#include "app/PageListView.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vellumor {

TPageListView::TPageListView(QWidget* parent) : QTreeWidget(parent) {
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
}

void TPageListView::keyPressEvent(QKeyEvent* event) {
  if (OnKeyDown && (event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_A) {
    OnKeyDown(event->key(), event->modifiers());
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void TPageListView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton && OnRightClick) {
    OnRightClick(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  QTreeWidget::mousePressEvent(event);
}

void TPageListView::dragEnterEvent(QDragEnterEvent* event) {
  if (OnDragOver && OnDragOver(event->source()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TPageListView::dragMoveEvent(QDragMoveEvent* event) {
  if (OnDragOver && OnDragOver(event->source()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TPageListView::dropEvent(QDropEvent* event) {
  // The list never moves its own items: the handler moves pages and items together.
  event->setDropAction(Qt::IgnoreAction);
  // The accepted event carries IgnoreAction, so a drag begun in an item view does not end as a
  // move and the view keeps its rows.
  event->accept();
  if (OnDragDrop && OnDragOver && OnDragOver(event->source())) OnDragDrop(event->source(), event->position().toPoint());
}

void TPreviewPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Dark));
  // picture_ is read again at each paint, so the image it points to must outlive this box.
  if (picture_ && !picture_->isNull()) painter.drawImage(0, 0, *picture_);
}

}  // namespace vellumor
