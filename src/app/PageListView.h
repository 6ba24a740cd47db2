// The page list of the "Pages" tab: a report list whose keys, right clicks, double clicks and
// drops go to the main window's handlers, and the preview's paint box.
#pragma once

#include <QImage>
#include <QTreeWidget>
#include <QWidget>
#include <functional>

namespace vellumor {

class TPageListView : public QTreeWidget {
 public:
  explicit TPageListView(QWidget* parent);
  std::function<void(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
  std::function<void(const QPoint& global)> OnRightClick;
  std::function<bool(QObject* source)> OnDragOver;
  std::function<void(QObject* source, const QPoint& at)> OnDragDrop;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// A paint box that shows a picture the main window renders into it.
class TPreviewPaintBox : public QWidget {
 public:
  TPreviewPaintBox(QWidget* parent, const QImage* picture) : QWidget(parent), picture_(picture) {}

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage* picture_;
};

}  // namespace vellumor
