// The page view's drawing surface: every paint event goes to TMainForm::PaintBox1Paint.
#pragma once

#include <QWidget>

namespace vellumor {

class TMainForm;

// Whether a page view's paint event is running: a modal dialog opened inside it would leave the
// window unpainted under the dialog, so questions wait for its end.
bool PageViewPainting();

// Paints the view at once, or, from inside its own paint event (a scroll range set while
// painting moves the scroll bar), after it: a paint event must not run inside itself.
void RepaintPageView(QWidget* view);

// What the caret asked the view to repaint since its last paint event: a paint of only that
// shows the back buffer again instead of rendering the page.
QRegion& CaretPaintRegion();

class TPaintBox : public QWidget {
 public:
  TPaintBox(TMainForm* owner, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The mouse goes to the main window's press and move handlers.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  TMainForm* owner_;
};

}  // namespace vellumor
