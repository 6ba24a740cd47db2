/*
 * Converts between page units, whole pixels and the turned page on screen. Sizes start from the
 * shown box and go through one rounding rule, so a full page and a cut one are measured alike. The
 * painting state then decides which page axis runs along which view axis, and in which direction,
 * when a view window or a visible rectangle is mapped back to the unturned page. The functions
 * keep no state, and results depend on the arguments alone.
 */
#include "render/PageGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellumor {

int32_t RoundEven(double x) {
  // NaN and values out of range are caught before the cast, which would be undefined for them. In
  // the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  if (std::isnan(x)) return 0;
  x = std::nearbyint(x);
  if (x >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (x <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

TPageBox ShownBox(const TPageRec& page) {
  if (!page.hascropbox) return page.mediabox;
  TPageBox b = page.cropbox;
  const TPageBox& m = page.mediabox;
  // Boxes that do not overlap leave x2 below x1 or y2 below y1, which PagePixelSize turns into a
  // size of 0.
  b.x2 = std::min(b.x2, m.x2);
  b.y2 = std::min(b.y2, m.y2);
  b.x1 = std::max(b.x1, m.x1);
  b.y1 = std::max(b.y1, m.y1);
  return b;
}

namespace {

// Whole pixels that hold a length: a pixel the page covers in part is the page's. The tolerance
// keeps a length that float arithmetic leaves a hair above a whole number at that number.
int32_t CoveringPixels(double length) {
  // Written as a negation so that NaN also gives 0.
  if (!(length > 0)) return 0;
  // 595.0004 stays 595, while 595.2 becomes 596.
  return RoundEven(std::ceil(length - 1e-3));
}

}  // namespace

void PagePixelSize(const TPageBox& box, int32_t dpi, double zoom, int32_t& w, int32_t& h) {
  w = CoveringPixels(static_cast<double>(box.x2 - box.x1) * dpi / 72 * zoom / 100);
  h = CoveringPixels(static_cast<double>(box.y2 - box.y1) * dpi / 72 * zoom / 100);
}

int32_t TurnedState(int32_t start, int32_t rotate) {
  // Rows: the state before /Rotate; columns: /Rotate 90, 180, 270.
  static constexpr int32_t kTurned[4][3] = {{2, 3, 1}, {0, 2, 3}, {3, 1, 0}, {1, 0, 2}};
  // An unknown state counts as upright, which also keeps the table index in range.
  if (start < 0 || start > 3) start = 0;
  switch (rotate) {
    // A quarter left (1) turned by 90 gives kTurned[1][0] = 0, upright again.
    case 90: return kTurned[start][0];
    case 180: return kTurned[start][1];
    case 270: return kTurned[start][2];
    default: return start;
  }
}

TSurfaceWindow PartialSurfaceWindow(int32_t state, int32_t w, int32_t h, int32_t px, int32_t py, int32_t vw,
                                    int32_t vh) {
  // 64 bits: a page far out of view gives sums beyond the integer range.
  int64_t sx = 0, sy = 0, ww = 0, wh = 0;
  const int64_t W = w, H = h, PX = px, PY = py, VW = vw, VH = vh;
  switch (state) {
    // Page columns run up the view, so W is measured against VH and H against VW. With W = 1000,
    // PY = -200 and VH = 300, ww is 300 and sx is 1000 - 300 - 200 = 500.
    case 1:
      if (PY < 0) {
        ww = std::min(W + PY, VH);
        sx = W - ww + PY;
      } else {
        ww = std::min(W, VH - PY);
        sx = W - ww;
      }
      if (PX < 0) {
        wh = std::min(H + PX, VW);
        sy = -PX;
      } else {
        wh = std::min(H, VW - PX);
        sy = 0;
      }
      break;
    // The axes are swapped as in state 1 but run the other way: the same numbers give sx = 200,
    // and now the rows count from the far end.
    case 2:
      if (PY < 0) {
        ww = std::min(W + PY, VH);
        sx = -PY;
      } else {
        ww = std::min(W, VH - PY);
        sx = 0;
      }
      if (PX < 0) {
        wh = std::min(H + PX, VW);
        sy = H - wh + PX;
      } else {
        wh = std::min(H, VW - PX);
        sy = H - wh;
      }
      break;
    case 3: {
      // w2 is what remains after the part hidden on the left. With W = 1000, PX = -200 and VW =
      // 300 it is 800, so sx = 500 and ww = 300.
      const int64_t w2 = PX < 0 ? W + PX : W;
      if (PX < 0 && w2 > VW)
        sx = w2 - VW;
      else if (PX >= 0 && W > VW - PX)
        sx = W - (VW - PX);
      ww = w2 - sx;
      const int64_t h2 = PY < 0 ? H + PY : H;
      if (PY < 0 && h2 > VH)
        sy = h2 - VH;
      else if (PY >= 0 && H > VH - PY)
        sy = H - (VH - PY);
      wh = h2 - sy;
      break;
    }
    default:
      sx = std::max<int64_t>(0, -PX);
      ww = std::min(VW, W - sx);
      sy = std::max<int64_t>(0, -PY);
      wh = std::min(VH, H - sy);
      break;
  }
  auto clamp32 = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  TSurfaceWindow r;
  r.sx = clamp32(sx);
  r.sy = clamp32(sy);
  // A page wholly outside the view gives a negative extent, which becomes 0.
  r.ww = clamp32(std::max<int64_t>(0, ww));
  r.wh = clamp32(std::max<int64_t>(0, wh));
  return r;
}

TVisibleCut CutToVisibleRect(const TPageBox& shown, int32_t state, int32_t dpi, double zoom, int32_t startx,
                             int32_t starty, int32_t endx, int32_t endy) {
  const double f = dpi / 72.0 * zoom / 100.0;
  int32_t W = 0, H = 0;
  PagePixelSize(shown, dpi, zoom, W, H);
  // The rectangle in pixels of the unturned page: columns ua..ub, rows va..vb (from the top).
  int64_t ua, ub, va, vb;
  switch (state) {
    case 1:  // columns along y from the top, rows along x from the right
      va = startx, vb = endx;
      // Reversing an axis swaps its ends, and the - 1 keeps them inclusive: with W = 800, rows 100
      // to 199 become columns 600 to 699.
      ua = int64_t{W} - 1 - endy, ub = int64_t{W} - 1 - starty;
      break;
    case 2:  // columns along y from the bottom, rows along x from the left
      va = int64_t{H} - 1 - endx, vb = int64_t{H} - 1 - startx;
      ua = starty, ub = endy;
      break;
    case 3:
      ua = int64_t{W} - 1 - endx, ub = int64_t{W} - 1 - startx;
      va = int64_t{H} - 1 - endy, vb = int64_t{H} - 1 - starty;
      break;
    default:
      ua = startx, ub = endx;
      va = starty, vb = endy;
      break;
  }
  TVisibleCut cut;
  cut.box = shown;
  // A scale of zero leaves the box uncut and avoids dividing by it.
  if (f > 0) {
    if (ua > 0) {
      cut.box.x1 = static_cast<float>(shown.x1 + ua / f);
      cut.pixfx = static_cast<int32_t>(std::min<int64_t>(ua, W));
    }
    // ub is inclusive, so the cut lies at the far side of that pixel, ub + 1.
    if (ub + 1 < W) cut.box.x2 = static_cast<float>(shown.x1 + (ub + 1) / f);
    // Rows count downwards while page y grows upwards, so the top edge drops by va / f.
    if (va > 0) cut.box.y2 = static_cast<float>(shown.y2 - va / f);
    if (vb + 1 < H) {
      cut.box.y1 = static_cast<float>(shown.y2 - (vb + 1) / f);
      cut.pixfy = static_cast<int32_t>(std::max<int64_t>(0, H - (vb + 1)));
    }
  }
  // The size is measured again from the cut box, so it follows the same rounding as a full page.
  PagePixelSize(cut.box, dpi, zoom, cut.w, cut.h);
  cut.divx = RoundEven((static_cast<double>(shown.x1) - cut.box.x1) * f);
  cut.divy = RoundEven((static_cast<double>(cut.box.y2) - shown.y2) * f);
  return cut;
}

}  // namespace vellumor
