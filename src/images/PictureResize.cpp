// Source positions are k x step with step = old size x 1024 / new size, in 64 bits: on a wide
// picture k x step passes 32 bits. A column's source offset is the same on every row, so it is
// worked out once per column.
#include "images/PictureResize.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace vellumor {

namespace {

// Bilinear enlargement of a 24-bit picture: 10-bit weights 1024 - f and f, so a plain area keeps
// its value.
void Interpolate(const dib& src, const dib& dst, int64_t sx, int64_t sy) {
  const int32_t ow = DibWidth(src), oh = DibHeight(src), w = DibWidth(dst), h = DibHeight(dst);
  for (int32_t i = 0; i < h; ++i) {
    const int64_t py = i * sy;
    const int32_t y0 = static_cast<int32_t>(py >> 10), y1 = std::min(y0 + 1, oh - 1);
    const int64_t fy = py & 1023;
    // Rows counted from the top; memory keeps the bottom row first.
    const uint8_t* r0 = DibRow(src, oh - 1 - y0);
    const uint8_t* r1 = DibRow(src, oh - 1 - y1);
    uint8_t* out = DibRow(dst, h - 1 - i);
    for (int32_t k = 0; k < w; ++k) {
      const int64_t px = k * sx;
      const int64_t x0 = px >> 10, x1 = std::min<int64_t>(x0 + 1, ow - 1), fx = px & 1023;
      for (int c = 0; c < 3; ++c) {
        const int64_t top = (r0[3 * x0 + c] * (1024 - fx) + r0[3 * x1 + c] * fx) >> 10;
        const int64_t bottom = (r1[3 * x0 + c] * (1024 - fx) + r1[3 * x1 + c] * fx) >> 10;
        out[3 * k + c] = static_cast<uint8_t>((top * (1024 - fy) + bottom * fy) >> 10);
      }
    }
  }
}

// A side computed in 64 bits, as ResizeDIB takes it (below 1 becomes 1 there).
int32_t Side(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); }

}  // namespace

void ResizeDIB(dib& di, int32_t breit, int32_t hoch, bool interpol) {
  if (!di.poi || !di.pmi) return;
  breit = std::max(breit, 1);
  hoch = std::max(hoch, 1);
  const int32_t ow = DibWidth(di), oh = DibHeight(di), bits = DibBitCount(di);
  if (ow <= 0 || oh <= 0) return;
  const int64_t sx = int64_t{ow} * 1024 / breit, sy = int64_t{oh} * 1024 / hoch;
  dib n;
  newdib(n, breit, hoch, bits, di.pmi, bits <= 8 ? 1 << bits : 0);
  if (!n.poi) return;

  if (bits == 24 && interpol && breit >= ow && hoch >= oh) {
    Interpolate(di, n, sx, sy);
  } else {
    std::vector<int64_t> column;
    try {
      column.resize(static_cast<size_t>(breit));
    } catch (const std::bad_alloc&) {
      return;
    }
    for (int32_t k = 0; k < breit; ++k) column[static_cast<size_t>(k)] = (k * sx) >> 10;
    for (int32_t i = 0; i < hoch; ++i) {
      const int32_t y = static_cast<int32_t>((i * sy) >> 10);
      const uint8_t* src = DibRow(di, oh - 1 - y);
      uint8_t* dst = DibRow(n, hoch - 1 - i);
      switch (bits) {
        case 1:
          for (int32_t k = 0; k < breit; ++k) {
            const int64_t x = column[static_cast<size_t>(k)];
            if ((src[x >> 3] >> (7 - (x & 7))) & 1) dst[k >> 3] = static_cast<uint8_t>(dst[k >> 3] | 0x80 >> (k & 7));
          }
          break;
        case 4:
          for (int32_t k = 0; k < breit; ++k) {
            const int64_t x = column[static_cast<size_t>(k)];
            const uint8_t v = (x & 1) ? src[x >> 1] & 15 : src[x >> 1] >> 4;
            dst[k >> 1] = static_cast<uint8_t>(dst[k >> 1] | ((k & 1) ? v : v << 4));
          }
          break;
        default: {
          // 8, 16, 24 and 32 bits: whole bytes per pixel.
          const int32_t n8 = bits / 8;
          for (int32_t k = 0; k < breit; ++k) {
            const uint8_t* p = src + column[static_cast<size_t>(k)] * n8;
            std::copy(p, p + n8, dst + int64_t{k} * n8);
          }
          break;
        }
      }
    }
  }
  FreeDib(di);
  di = n;
}

void ShrinkDIB(dib& di, const TShrinkSettings& s) {
  if (!di.poi) return;
  if (s.reducerate < 100) {
    const int64_t r = s.reducerate;
    ResizeDIB(di, Side(DibWidth(di) * r / 100), Side(DibHeight(di) * r / 100), true);
  }
  if (!s.limitpicwidth) return;
  const int64_t limit = std::max(s.maxpicwidth, 1);
  if (DibWidth(di) > limit)
    ResizeDIB(di, Side(limit), Side(DibHeight(di) * limit / DibWidth(di)), true);
  if (DibHeight(di) > limit)
    ResizeDIB(di, Side(DibWidth(di) * limit / DibHeight(di)), Side(limit), true);
}

}  // namespace vellumor
