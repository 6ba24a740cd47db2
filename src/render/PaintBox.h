// The page view's drawing surface: every paint event goes to TMainForm::PaintBox1Paint.
#pragma once

#include <QWidget>

namespace vellumor {

class TMainForm;

// Whether a page view's paint event is running: a modal dialog opened inside it would leave the
// window unpainted under the dialog, so questions wait for its end.
bool PageViewPainting();

class TPaintBox : public QWidget {
 public:
  TPaintBox(TMainForm* owner, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TMainForm* owner_;
};

}  // namespace vellumor
