// A page's cached rendering: a window of a larger logical page bitmap, 32 bits per pixel. A
// bitmap of width 0 is rendered anew at the next paint. The page painter adds what it needs.
#pragma once

#include <QImage>
#include <cstdint>

namespace vellumor {

class TBitmapPart {
 public:
  int32_t Width() const { return width_; }
  // The logical width too, and the window starts at x = 0 again.
  void SetWidth(int32_t w) {
    width_ = w > 0 ? w : 0;
    reswidth = width_;
    StartPosX = 0;
    Allocate();
  }
  int32_t Height() const { return height_; }
  void SetHeight(int32_t h) {
    height_ = h > 0 ? h : 0;
    Allocate();
  }
  // Row y of the window, nullptr outside it.
  uint8_t* GetScanline(int32_t y) {
    if (image.isNull() || y < 0 || y >= height_) return nullptr;
    return image.scanLine(y);
  }

  int32_t reswidth = 0;  // width of the logical page bitmap
  int32_t StartPosX = 0, StartPosY = 0;
  QImage image;

 private:
  void Allocate() {
    if (width_ > 0 && height_ > 0)
      image = QImage(width_, height_, QImage::Format_ARGB32);
    else
      image = QImage();
  }
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace vellumor
