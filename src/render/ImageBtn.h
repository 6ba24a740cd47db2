// A picture that behaves as a push button: it shows its second picture while a mouse button is
// held down on it, the normal picture again when the pointer leaves it, and clicks only when the
// button is released over it.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <functional>

namespace vellumor {

class TImageBtn : public QLabel {
 public:
  explicit TImageBtn(QWidget* parent = nullptr);
  // The picture shown while pressed (`Picture2`).
  void SetGlyph(const QPixmap& value) { FPicture2 = value; }
  const QPixmap& Picture2() const { return FPicture2; }
  void MakeBtnDown();
  void MakeBtnUp();
  bool inBtn = false;   // the pressed picture is shown
  bool inMouse = false;  // a mouse button went down here and is not released yet
  // Runs on a click (release over the picture).
  std::function<void()> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QPixmap FPicture2;
  QPixmap TempPicture;
};

}  // namespace vellumor
