// The page view's drawing surface: every paint event goes to TMainForm::PaintBox1Paint.
#pragma once

#include <QWidget>

namespace vellumor {

class TMainForm;

class TPaintBox : public QWidget {
 public:
  TPaintBox(TMainForm* owner, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TMainForm* owner_;
};

}  // namespace vellumor
