// A colour swatch of the main window's tool bar: a small framed rectangle filled with its
// brush colour. The current text and stroke colours are kept this way, and the add-text
// dialog's "<<<" buttons read them.
#pragma once

#include <QColor>
#include <QFrame>

namespace vellumor {

class TColorShape : public QFrame {
 public:
  explicit TColorShape(QWidget* parent = nullptr);

  struct TBrush {
    QColor Color = Qt::black;
  };
  const TBrush& Brush() const { return brush_; }
  // Sets the fill colour and repaints.
  void SetBrushColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TBrush brush_;
};

}  // namespace vellumor
