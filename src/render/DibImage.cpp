/*
 * Converts between bitmap records, whose rows run bottom-up, and top-down Qt images. One direction
 * checks the record's sizes before touching pixels, then copies or unpacks row by row according to
 * bit depth. The other paints the image onto white and writes 24-bit blue, green, red. Both answer
 * failure with an empty result.
 */
#include "render/DibImage.h"

#include <QPainter>

#include "core/Limits.h"

namespace vellumor {

QImage DibImage(const dib& d) {
  const int32_t w = DibWidth(d), h = DibHeight(d), bits = DibBitCount(d);
  if (!d.poi || !d.pmi || w <= 0 || h <= 0) return QImage();
  if (static_cast<int64_t>(w) * h > limits::kMaxSurfacePixels) return QImage();
  // Bytes a row must hold, rounded up: 10 pixels of 1 bit need (10 + 7) / 8 = 2. With a shorter
  // row the loops below would read past its end.
  const int64_t need = (static_cast<int64_t>(w) * bits + 7) / 8;
  if (d.bytew < need) return QImage();
  QImage image;
  switch (bits) {
    case 1:
    case 4:
    case 8: {
      image = QImage(w, h, QImage::Format_Indexed8);
      if (image.isNull()) return image;
      const int colours = 1 << bits;
      // One entry for each index a pixel can hold, so pmi must carry 2, 16 or 256 colours.
      QList<QRgb> table(colours);
      for (int i = 0; i < colours; ++i) {
        const RGBQUAD& q = d.pmi->bmiColors[i];
        table[i] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
      }
      image.setColorTable(table);
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = DibRow(d, h - 1 - y);
        uint8_t* dst = image.scanLine(y);
        if (bits == 8) {
          std::copy(src, src + w, dst);
        } else if (bits == 4) {
          // The high half of a byte is the left pixel: 0x5A gives 5, then 10.
          for (int32_t x = 0; x < w; ++x) dst[x] = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        } else {
          // The top bit is the leftmost pixel: x = 9 reads bit 6 of byte 1.
          for (int32_t x = 0; x < w; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        }
      }
      return image;
    }
    case 24:
      // Straight into 32 bits: no second full-size picture on the way.
      image = QImage(w, h, QImage::Format_RGB32);
      if (image.isNull()) return image;
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = DibRow(d, h - 1 - y);
        QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int32_t x = 0; x < w; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
      }
      return image;
    case 32:
      image = QImage(w, h, QImage::Format_RGB32);
      if (image.isNull()) return image;
      for (int32_t y = 0; y < h; ++y) std::copy(DibRow(d, h - 1 - y), DibRow(d, h - 1 - y) + 4 * w, image.scanLine(y));
      return image;
    default: return QImage();
  }
}

dib FlatDibFromImage(const QImage& image, int64_t maxpixels) {
  dib out;
  if (image.isNull() || int64_t{image.width()} * image.height() > maxpixels) return out;
  QImage flat(image.size(), QImage::Format_RGB888);
  flat.fill(Qt::white);
  {
    // The inner scope ends the painter before the pixels of flat are read.
    QPainter p(&flat);
    p.drawImage(0, 0, image);
  }
  newdib(out, flat.width(), flat.height(), 24);
  if (!out.poi) return out;
  for (int y = 0; y < flat.height(); ++y) {
    const uchar* src = flat.constScanLine(flat.height() - 1 - y);
    uint8_t* dst = DibRow(out, y);
    for (int x = 0; x < flat.width(); ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return out;
}

}  // namespace vellumor
