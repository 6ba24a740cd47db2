// The page view's scroll box. It does not move a widget the size of the page strip: the paint
// box stays the size of the visible window and the scroll bars' positions say where that window
// lies in the strip, so the view paints only what is visible and a strip of any length fits.
// The owner sets the scroll bar ranges; this class only keeps the paint box the viewport's size.
#pragma once

#include <QScrollArea>

namespace vellumor {

class TScrollBox : public QScrollArea {
 public:
  explicit TScrollBox(QWidget* parent);
  // The one child of the viewport, resized with it.
  void SetView(QWidget* view);
  // Room left of and above the viewport (the rulers).
  void SetMargins(int left, int top) { setViewportMargins(left, top, 0, 0); }

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  QWidget* view_ = nullptr;
};

}  // namespace vellumor
