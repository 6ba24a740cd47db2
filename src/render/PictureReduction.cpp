#include "render/PictureReduction.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

namespace {

// Set bits of every byte value: the build targets processors without a popcount instruction,
// where std::popcount is a library call per byte.
constexpr auto kOnesInByte = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) t[static_cast<size_t>(v)] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(v)));
  return t;
}();

uint32_t OnesInWord(uint64_t v) {
  v -= (v >> 1) & 0x5555555555555555u;
  v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<uint32_t>((v * 0x0101010101010101u) >> 56);
}

// One output column's samples [a, b) of a packed row, with the byte masks of its two ends worked
// out once for all rows.
struct TColumnSpan {
  int32_t first = 0, last = 0;  // bytes holding samples a and b - 1
  uint8_t head = 0, tail = 0;   // the samples of the column in those bytes (both in head when one byte)
};

TColumnSpan SpanBetween(int32_t a, int32_t b) {
  TColumnSpan s;
  if (a >= b) return TColumnSpan{0, -1, 0, 0};
  s.first = a >> 3;
  s.last = (b - 1) >> 3;
  s.head = static_cast<uint8_t>(0xFFu >> (a & 7));
  s.tail = static_cast<uint8_t>(0xFFu << (7 - ((b - 1) & 7)));
  if (s.first == s.last) s.head &= s.tail;
  return s;
}

uint32_t OnesIn(const uint8_t* row, const TColumnSpan& s) {
  if (s.last < s.first) return 0;
  uint32_t n = kOnesInByte[row[s.first] & s.head];
  if (s.first == s.last) return n;
  int32_t i = s.first + 1;
  for (; i + 8 <= s.last; i += 8) {
    uint64_t w;
    std::memcpy(&w, row + i, 8);
    n += OnesInWord(w);
  }
  for (; i < s.last; ++i) n += kOnesInByte[row[i]];
  return n + kOnesInByte[row[s.last] & s.tail];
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
  std::vector<TColumnSpan> spans(static_cast<size_t>(w));
  for (int32_t x = 0; x < w; ++x)
    spans[static_cast<size_t>(x)] = SpanBetween(xs[static_cast<size_t>(x)], xs[static_cast<size_t>(x) + 1]);
  std::vector<uint32_t> ones(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    const int32_t y0 = static_cast<int32_t>(static_cast<int64_t>(y) * sh / h);
    const int32_t y1 = static_cast<int32_t>(static_cast<int64_t>(y + 1) * sh / h);
    std::fill(ones.begin(), ones.end(), 0u);
    for (int32_t sy = y0; sy < y1; ++sy) {
      const uint8_t* row = DibRow(d, sh - 1 - sy);  // the record keeps rows bottom-up
      for (int32_t x = 0; x < w; ++x) ones[static_cast<size_t>(x)] += OnesIn(row, spans[static_cast<size_t>(x)]);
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
