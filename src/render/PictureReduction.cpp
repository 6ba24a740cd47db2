#include "render/PictureReduction.h"

#include <QPainter>
#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

namespace {

// The set bits of a packed row between sample a (included) and b (excluded).
uint32_t OnesBetween(const uint8_t* row, int32_t a, int32_t b) {
  if (a >= b) return 0;
  const int32_t fa = a >> 3, lb = (b - 1) >> 3;
  const uint8_t head = static_cast<uint8_t>(0xFFu >> (a & 7));
  const uint8_t tail = static_cast<uint8_t>(0xFFu << (7 - ((b - 1) & 7)));
  if (fa == lb) return static_cast<uint32_t>(std::popcount(static_cast<uint8_t>(row[fa] & head & tail)));
  uint32_t n = static_cast<uint32_t>(std::popcount(static_cast<uint8_t>(row[fa] & head)));
  for (int32_t i = fa + 1; i < lb; ++i) n += static_cast<uint32_t>(std::popcount(row[i]));
  return n + static_cast<uint32_t>(std::popcount(static_cast<uint8_t>(row[lb] & tail)));
}

}  // namespace

bool WorthReducingBilevel(const dib& d, double devw, double devh) {
  if (!d.poi || !d.pmi || DibBitCount(d) != 1) return false;
  if (!std::isfinite(devw) || !std::isfinite(devh) || devw < 1 || devh < 1) return false;
  return DibWidth(d) >= 2 * devw && DibHeight(d) >= 2 * devh;
}

QImage ReduceBilevel(const dib& d, int32_t w, int32_t h) {
  const int32_t sw = DibWidth(d), sh = DibHeight(d);
  if (!d.poi || !d.pmi || DibBitCount(d) != 1 || w < 1 || h < 1 || sw < 1 || sh < 1) return QImage();
  if (d.bytew < (static_cast<int64_t>(sw) + 7) / 8) return QImage();
  w = std::min(w, sw);
  h = std::min(h, sh);
  QImage out(w, h, QImage::Format_RGB32);
  if (out.isNull()) return out;
  const RGBQUAD c0 = d.pmi->bmiColors[0], c1 = d.pmi->bmiColors[1];
  // Box edges in samples: output column x covers [xs[x], xs[x + 1]).
  std::vector<int32_t> xs(static_cast<size_t>(w) + 1);
  for (int32_t x = 0; x <= w; ++x) xs[static_cast<size_t>(x)] = static_cast<int32_t>(static_cast<int64_t>(x) * sw / w);
  std::vector<uint32_t> ones(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    const int32_t y0 = static_cast<int32_t>(static_cast<int64_t>(y) * sh / h);
    const int32_t y1 = static_cast<int32_t>(static_cast<int64_t>(y + 1) * sh / h);
    std::fill(ones.begin(), ones.end(), 0u);
    for (int32_t sy = y0; sy < y1; ++sy) {
      const uint8_t* row = DibRow(d, sh - 1 - sy);  // the record keeps rows bottom-up
      for (int32_t x = 0; x < w; ++x)
        ones[static_cast<size_t>(x)] += OnesBetween(row, xs[static_cast<size_t>(x)], xs[static_cast<size_t>(x) + 1]);
    }
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int32_t x = 0; x < w; ++x) {
      const uint64_t n = static_cast<uint64_t>(xs[static_cast<size_t>(x) + 1] - xs[static_cast<size_t>(x)]) *
                         static_cast<uint64_t>(y1 - y0);
      const uint64_t k = ones[static_cast<size_t>(x)], z = n - k;
      auto mix = [&](uint8_t a, uint8_t b) { return static_cast<int>((z * a + k * b + n / 2) / n); };
      dst[x] = qRgb(mix(c0.rgbRed, c1.rgbRed), mix(c0.rgbGreen, c1.rgbGreen), mix(c0.rgbBlue, c1.rgbBlue));
    }
  }
  return out;
}

void DrawSmoothlyEnlarged(gdi::TCanvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, const QImage& image) {
  if (w == 0 || h == 0 || image.isNull()) return;
  QPainter* p = canvas.Painter();
  if (!p) return;
  QRegion clip;
  if (canvas.GetClipRgn(clip)) p->setClipRegion(clip);
  const QTransform place(static_cast<double>(w) / image.width(), 0, 0, static_cast<double>(h) / image.height(), x, y);
  p->setTransform(place * canvas.WorldTransform());
  p->setRenderHint(QPainter::SmoothPixmapTransform, true);
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->drawImage(QPointF(0, 0), image);
}

}  // namespace vellumor
