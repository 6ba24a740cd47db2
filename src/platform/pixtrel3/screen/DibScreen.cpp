// Drawing pictures on the screen. A zoomed view samples the picture once per screen pixel into an
// image of the destination's size: a 1:16 view of a page converts no more than a 16:1 view does.
#include "platform/pixtrel3/screen/DibScreen.h"

#include <QImage>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vellumor {

// Copies a rectangle of a picture to a painter, scaled by picking one source pixel for each
// destination pixel, and outlines ellipses without fill. The source column of each x is worked out
// once, then the rows are built top down in a temporary image, and a single drawImage puts it on
// the painter. An empty rectangle, a picture without data or a failed image allocation draws
// nothing.
void StretchDrawDib(QPainter& painter, int32_t destLeft, int32_t destTop, int32_t destWidth, int32_t destHeight,
                    const dib& d, int32_t srcLeft, int32_t srcBottomRow, int32_t srcWidth, int32_t srcHeight, int32_t,
                    int32_t) {
  const int32_t w = DibWidth(d), h = DibHeight(d), bits = DibBitCount(d);
  if (!d.poi || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
  // The start row counts from the bottom, the image from the top: with h 100, start row 10 and
  // height 20, the top source row is 70.
  const int32_t srcTop = h - srcBottomRow - srcHeight;
  QImage image(destWidth, destHeight, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return;
  std::array<QRgb, 256> table{};
  if (bits <= 8 && d.pmi)
    for (int32_t i = 0; i < (1 << bits); ++i) {
      const RGBQUAD& q = d.pmi->bmiColors[i];
      table[static_cast<size_t>(i)] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
  // Source column of each destination column; -1 outside the picture.
  std::vector<int32_t> columns(static_cast<size_t>(destWidth));
  for (int32_t x = 0; x < destWidth; ++x) {
    // The product is 64-bit so that it cannot overflow. Four source pixels over eight columns give
    // 0, 0, 1, 1, 2, 2, 3, 3.
    const auto sx = static_cast<int32_t>(srcLeft + int64_t{x} * srcWidth / destWidth);
    columns[static_cast<size_t>(x)] = sx >= 0 && sx < w ? sx : -1;
  }
  int32_t lastRow = -2;
  for (int32_t y = 0; y < destHeight; ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    const auto sy = static_cast<int32_t>(srcTop + int64_t{y} * srcHeight / destHeight);
    // An enlarged view repeats source rows, so the finished row above is copied. The first row has
    // none above it, even when sy happens to be -2.
    if (sy == lastRow && y > 0) {
      std::memcpy(out, image.constScanLine(y - 1), static_cast<size_t>(destWidth) * sizeof(QRgb));
      continue;
    }
    lastRow = sy;
    if (sy < 0 || sy >= h) {
      std::fill_n(out, destWidth, QRgb{0});
      continue;
    }
    const uint8_t* row = DibRow(d, h - 1 - sy);
    for (int32_t x = 0; x < destWidth; ++x) {
      const int32_t sx = columns[static_cast<size_t>(x)];
      if (sx < 0) {
        out[x] = 0;
        continue;
      }
      switch (bits) {
        case 24: {
          const uint8_t* p = row + 3 * static_cast<int64_t>(sx);
          out[x] = qRgb(p[2], p[1], p[0]);
          break;
        }
        case 8: out[x] = table[row[sx]]; break;
        case 4: out[x] = table[(sx & 1) ? row[sx >> 1] & 15 : row[sx >> 1] >> 4]; break;
        // The leftmost pixel is the highest bit: column 10 is bit 5 of byte 1.
        case 1: out[x] = table[(row[sx >> 3] >> (7 - (sx & 7))) & 1]; break;
        default: {
          const uint32_t v = getpixel(d, sx, sy);
          out[x] = qRgb(static_cast<int>(v & 255), static_cast<int>((v >> 8) & 255), static_cast<int>((v >> 16) & 255));
          break;
        }
      }
    }
  }
  painter.drawImage(destLeft, destTop, image);
}

void ScreenEllipse(QPainter& painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  // The corners may come in any order; min and max put them right for QRect.
  painter.drawEllipse(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2))));
  painter.restore();
}

}  // namespace vellumor
