// A page surface: a 32-bit bitmap whose pixels hold one window of a larger logical bitmap. The
// window starts at (startx, starty) of the logical bitmap of reswidth x resheight; its canvas
// carries the world transform that shifts all drawing by (-startx, -starty), so code draws in
// logical (whole-page) coordinates. A bitmap of width 0 is rendered anew at the next paint.
//
// Pixels are blue, green, red and a fourth byte. The fourth byte is a marker, never alpha: the
// image is Format_RGB32, so every drawing call composes onto it as onto opaque pixels and leaves
// the fourth byte of untouched pixels alone (129 marks them in the transparency layers).
#pragma once

#include <QImage>
#include <QTransform>
#include <cstdint>
#include <limits>
#include <new>

#include "core/LargeBlocks.h"
#include "platform/gdi/Canvas.h"

namespace vellumor {

// A new image of w x h 32-bit pixels (contents undefined) whose pixels lie in a large block:
// a page-sized surface then costs a page fault per 2 MB when first drawn on, not one per 4 KB,
// and none when it takes the block of a surface of its size freed lately.
// A null image when the size is empty or memory ran out.
inline QImage NewSurfaceImage(int32_t w, int32_t h, QImage::Format format) {
  if (w <= 0 || h <= 0 || w > std::numeric_limits<int32_t>::max() / 4) return QImage();
  struct TBlock {
    void* data;
    size_t bytes;
  };
  const size_t stride = static_cast<size_t>(w) * 4;
  if (static_cast<size_t>(h) > std::numeric_limits<size_t>::max() / stride) return QImage();
  auto* block = new (std::nothrow) TBlock{nullptr, stride * static_cast<size_t>(h)};
  if (!block) return QImage();
  block->data = AllocateRecycledBlock(block->bytes);
  if (!block->data) {
    delete block;
    return QImage();
  }
  auto release = [](void* info) {
    auto* b = static_cast<TBlock*>(info);
    RecycleBlock(b->data, b->bytes);
    delete b;
  };
  QImage image(static_cast<uchar*>(block->data), w, h, static_cast<qsizetype>(stride), format, release, block);
  if (image.isNull()) release(block);
  return image;
}

class TBitmapPart {
 public:
  TBitmapPart() : canvas_(&image) {}
  TBitmapPart(const TBitmapPart&) = delete;
  TBitmapPart& operator=(const TBitmapPart&) = delete;

  // Writing Width or Height makes a whole bitmap again: window = everything.
  int32_t Width() const { return reswidth; }
  void SetWidth(int32_t w) {
    reswidth = w > 0 ? w : 0;
    startx = starty = 0;
    SetPhysicalSize(reswidth, pheight_);
  }
  int32_t Height() const { return resheight; }
  void SetHeight(int32_t h) {
    resheight = h > 0 ? h : 0;
    startx = starty = 0;
    SetPhysicalSize(pwidth_, resheight);
  }
  int32_t PhysicalWidth() const { return image.width(); }
  int32_t PhysicalHeight() const { return image.height(); }
  // Each side is kept while the other is still 0, so setting width then height makes the bitmap.
  void SetPhysicalWidth(int32_t w) { SetPhysicalSize(w, pheight_); }
  void SetPhysicalHeight(int32_t h) { SetPhysicalSize(pwidth_, h); }
  int32_t LogicalWidth() const { return reswidth; }
  int32_t LogicalHeight() const { return resheight; }
  void SetLogicalWidth(int32_t w) { reswidth = w; }
  void SetLogicalHeight(int32_t h) { resheight = h; }
  int32_t StartPosX() const { return startx; }
  int32_t StartPosY() const { return starty; }
  void SetStartPosX(int32_t v) {
    startx = v;
    SetTransform();
  }
  void SetStartPosY(int32_t v) {
    starty = v;
    SetTransform();
  }

  void SetTransform() {
    canvas_.SetWorldTransform(QTransform::fromTranslate(-static_cast<float>(startx), -static_cast<float>(starty)));
  }
  void SetNoTransform() { canvas_.SetWorldTransform(QTransform()); }

  // Physical row y, nullptr outside the bitmap.
  uint8_t* GetScanline(int32_t y) {
    if (image.isNull() || y < 0 || y >= image.height()) return nullptr;
    return image.scanLine(y);
  }
  // Bytes from one physical row to the next.
  int64_t Stride() const { return image.bytesPerLine(); }

  gdi::TCanvas& Canvas() { return canvas_; }

  int32_t startx = 0;
  int32_t starty = 0;
  int32_t reswidth = 0;   // logical width
  int32_t resheight = 0;  // logical height
  QImage image;           // the physical pixels

 private:
  void SetPhysicalSize(int32_t w, int32_t h) {
    pwidth_ = w > 0 ? w : 0;
    pheight_ = h > 0 ? h : 0;
    if (w > 0 && h > 0) {
      if (image.width() != w || image.height() != h) {
        canvas_.ReleasePainter();
        image = NewSurfaceImage(w, h, QImage::Format_RGB32);
        // A bitmap too large for memory stays empty; its users see a null image.
        if (image.isNull()) pwidth_ = pheight_ = 0;
      }
    } else {
      canvas_.ReleasePainter();
      image = QImage();
    }
    SetTransform();
  }

  gdi::TCanvas canvas_;
  int32_t pwidth_ = 0, pheight_ = 0;  // the sides asked for; the image exists when both are > 0
};

}  // namespace vellumor
