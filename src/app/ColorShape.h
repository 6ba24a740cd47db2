// A colour swatch of the main window's tool bar: a small framed rectangle filled with its
// brush colour. The current text and stroke colours are kept this way, and the add-text
// dialog's "<<<" buttons read them.
#pragma once

#include <QColor>
#include <QFrame>
#include <cstdint>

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

// A colour as the settings and the swatches keep it: red in the low byte, then green, then blue.
inline uint32_t ColorValue(const QColor& c) {
  return static_cast<uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}
inline QColor FromColorValue(uint32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

}  // namespace vellumor
