#include "app/WindowFit.h"

#include <QApplication>
#include <algorithm>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

namespace vellumor {

void FitWindowToScreen(QWidget* window) {
  if (!window || !window->isWindow()) return;
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  if (area.isEmpty()) return;
  // The frame the window manager adds lies outside geometry(): it must fit too.
  const QRect frame = window->frameGeometry(), inner = window->geometry();
  const int l = std::max(0, inner.left() - frame.left()), t = std::max(0, inner.top() - frame.top());
  const int r = std::max(0, frame.right() - inner.right()), b = std::max(0, frame.bottom() - inner.bottom());
  const int maxw = std::max(1, area.width() - l - r), maxh = std::max(1, area.height() - t - b);
  // A dialog may shrink below what its controls ask for (it scrolls or clips); the main window
  // keeps its least size and shows its top-left corner.
  if (!qobject_cast<QMainWindow*>(window) && (window->minimumWidth() > maxw || window->minimumHeight() > maxh))
    window->setMinimumSize(std::min(window->minimumWidth(), maxw), std::min(window->minimumHeight(), maxh));
  const int w = std::max(std::min(inner.width(), maxw), window->minimumWidth());
  const int h = std::max(std::min(inner.height(), maxh), window->minimumHeight());
  const int fx = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - (w + l + r)));
  const int fy = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - (h + t + b)));
  const QRect placed(fx + l, fy + t, w, h);
  if (placed != window->geometry()) window->setGeometry(placed);
}

namespace {

class TWindowFitFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      // The main window is fitted where it is placed (its remembered placement or the default).
      if (widget->isWindow() && !widget->testAttribute(Qt::WA_DontShowOnScreen) && !qobject_cast<QMainWindow*>(widget) &&
          widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip)
        FitWindowToScreen(widget);
    }
    return false;
  }
};

}  // namespace

void FitEveryWindowToScreen() {
  static TWindowFitFilter* filter = nullptr;
  if (filter || !qApp) return;
  filter = new TWindowFitFilter(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace vellumor
