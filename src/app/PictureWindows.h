// Three windows that show a bitmap at a zoom: the crop dialog, in which two clicks mark the
// corners of the part of a picture to keep; the picture viewer, a stay-on-top window whose
// picture can be dragged around; and the screen magnifier. The viewer and the crop dialog draw
// only the exposed part of the picture at the zoom, never a scaled copy of the whole.
#pragma once

#include <QDialog>
#include <QImage>
#include <QWidget>
#include <functional>

#include "platform/pixtrel3/Pixtrel3.h"

class QDoubleSpinBox;
class QPushButton;
class QScrollArea;
class QStatusBar;

namespace vellumor {

// A paint box: a plain widget that hands its paint and mouse events to its window.
class TPicturePaintBox : public QWidget {
 public:
  using QWidget::QWidget;
  std::function<void(QPainter&, const QRect&)> onpaint;
  std::function<void(QMouseEvent*)> onmousedown, onmousemove, onmouseup;
  std::function<void(QWheelEvent*)> onwheel;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

// Scrolls area by 20 pixels per wheel notch: down for a turn towards the user.
void ScrollByWheel(QScrollArea* area, const QWheelEvent* event);

// The picture's size at zoom percent z (whole parts), held within Qt's widget size limit.
QSize ZoomedPictureSize(const QImage& picture, double z);
// Draws the part `exposed` of picture stretched to `size` at (0, 0).
void DrawExposedPart(QPainter& p, const QImage& picture, const QSize& size, const QRect& exposed);

class TCropPictureForm : public QDialog {
 public:
  explicit TCropPictureForm(QWidget* parent = nullptr);
  QDoubleSpinBox* ZoomEd = nullptr;  // "Zoom:" 1 to 1000 percent
  QPushButton* OkBtn = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  TPicturePaintBox* PaintBox1 = nullptr;
  // The picture; SetPicture also makes its drawable copy.
  dib di;
  void SetPicture(const dib& picture);
  struct TCropRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  } crop;
  int32_t cropmode = 0;  // 0: the next click sets Left and Top; 1: Right and Bottom

  void PaintBox1MouseDown(int x, int y);
  void PaintBox1Paint(QPainter& p, const QRect& exposed);

 private:
  QImage picture;
};

class TViewPicForm : public QDialog {
 public:
  explicit TViewPicForm(QWidget* parent = nullptr);
  QDoubleSpinBox* ZoomEd = nullptr;  // "Zoom:" 5 to 9000 percent
  QPushButton* ReadyBtn = nullptr;   // "Close..."
  QStatusBar* StatusBar1 = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  TPicturePaintBox* PaintBox1 = nullptr;
  // The picture, owned by the window from SetPicture on and freed when it closes.
  dib di;
  void SetPicture(dib picture);
  bool donotpaitnow = false;
  bool ziehen = false;
  int32_t ziehx = 0, ziehy = 0;

  void PaintBox1Paint(QPainter& p, const QRect& exposed);
  void PaintBox1MouseMove(int x, int y);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QImage picture;
};

class TMagnifyForm : public QDialog {
 public:
  explicit TMagnifyForm(QWidget* parent = nullptr);
  TPicturePaintBox* PaintBox1 = nullptr;
  QImage bit;  // the magnified image the pointer handler draws

 protected:
  void hideEvent(QHideEvent* event) override;
};

}  // namespace vellumor
