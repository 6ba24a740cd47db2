#include "render/PictureReduction.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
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
// out once for all rows. A column inside one byte has all its samples in head and none in tail,
// so every column is counted the same way, without a branch on its width.
struct TColumnSpan {
  int32_t first = 0, last = 0;  // bytes holding samples a and b - 1
  uint8_t head = 0, tail = 0;
};

TColumnSpan SpanBetween(int32_t a, int32_t b) {
  if (a >= b) return TColumnSpan{};
  TColumnSpan s;
  s.first = a >> 3;
  s.last = (b - 1) >> 3;
  s.head = static_cast<uint8_t>(0xFFu >> (a & 7));
  s.tail = static_cast<uint8_t>(0xFFu << (7 - ((b - 1) & 7)));
  if (s.first == s.last) {
    s.head &= s.tail;
    s.tail = 0;
  }
  return s;
}

uint32_t OnesIn(const uint8_t* row, const TColumnSpan& s) {
  uint32_t n = kOnesInByte[row[s.first] & s.head] + kOnesInByte[row[s.last] & s.tail];
  int32_t i = s.first + 1;
  for (; i + 8 <= s.last; i += 8) {
    uint64_t w;
    std::memcpy(&w, row + i, 8);
    n += OnesInWord(w);
  }
  for (; i < s.last; ++i) n += kOnesInByte[row[i]];
  return n;
}

// The colour of a box of n samples of which k are set: the two palette colours weighed by their
// counts, rounded. Boxes come in at most two widths and two heights, so each size's colours are
// worked out once for every k instead of dividing three times per pixel.
class TBoxColours {
 public:
  TBoxColours(const RGBQUAD& c0, const RGBQUAD& c1) : c0_(c0), c1_(c1) {}

  QRgb Of(uint64_t n, uint64_t k) {
    if (n > kMaxTable) return Mix(n, k);
    for (const auto& [size, table] : tables_)
      if (size == n) return table[static_cast<size_t>(k)];
    std::vector<QRgb> table(static_cast<size_t>(n) + 1);
    for (uint64_t i = 0; i <= n; ++i) table[static_cast<size_t>(i)] = Mix(n, i);
    tables_.emplace_back(n, std::move(table));
    return tables_.back().second[static_cast<size_t>(k)];
  }

 private:
  static constexpr uint64_t kMaxTable = uint64_t{1} << 16;

  QRgb Mix(uint64_t n, uint64_t k) const {
    const uint64_t z = n - k;
    auto mix = [&](uint8_t a, uint8_t b) { return static_cast<int>((z * a + k * b + n / 2) / n); };
    return qRgb(mix(c0_.rgbRed, c1_.rgbRed), mix(c0_.rgbGreen, c1_.rgbGreen), mix(c0_.rgbBlue, c1_.rgbBlue));
  }

  RGBQUAD c0_, c1_;
  std::vector<std::pair<uint64_t, std::vector<QRgb>>> tables_;
};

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
  TBoxColours colours(d.pmi->bmiColors[0], d.pmi->bmiColors[1]);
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
      dst[x] = colours.Of(n, ones[static_cast<size_t>(x)]);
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
