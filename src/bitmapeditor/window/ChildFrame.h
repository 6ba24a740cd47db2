// The bitmap editor's picture frame as a widget: a scroll box holding the paint box, and the
// marching outline's timer. The picture work is TPictureFrame's; this class paints the visible
// part of the picture with the overlays (rubber bands, free-hand line, clone cross, outline),
// turns Qt's mouse events into the frame's handlers and renders the text tool's lines. The editor
// window sets itself as the frame's host (SetWindowHost); until then the headless answers hold.
#pragma once

#include <QFont>
#include <QScrollArea>
#include <QStringList>
#include <QTimer>

#include "bitmapeditor/PictureFrame.h"

namespace vellumor {

class TMDIChild;

// The paint box: its size is the zoomed picture's.
class TFramePaintBox : public QWidget {
 public:
  explicit TFramePaintBox(TMDIChild* frame);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TMDIChild* frame_;
};

class TMDIChild : public QScrollArea, public TPictureFrame {
 public:
  explicit TMDIChild(QWidget* parent = nullptr);
  ~TMDIChild() override;

  // The editor window's answers; nullptr: the frame's own headless ones.
  void SetWindowHost(TPictureFrameHost* window);

  // The text tool's lines, font and alignment (set by the text dialog).
  QStringList textLines;
  QFont textFont;
  bool Rightb = false, Zentr = false;
  void PlaceTextAsSelection() override;

  // Paints the visible part of the zoomed picture and the overlays onto the paint box.
  void DrawView(QPainter& painter);

  TFramePaintBox* PaintBox1 = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  class ViewHost;
  ViewHost* viewHost_ = nullptr;
};

}  // namespace vellumor
