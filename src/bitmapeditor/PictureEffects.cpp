/*
 * Changes a picture's pixels in place for shadow, button edge, mosaic, 5 x 5 neighbourhood effects
 * and noise, and makes copies on another canvas size. The in-place effects take selection mask and
 * progress from TPixelScope. They return true when they ran through or had nothing to do, also at
 * a depth they do not handle, and false when stopped; rows already done stay changed then, so the
 * caller has to restore the picture. NewCanvas and AddBorders leave their source alone and return
 * a new picture.
 */
#include "bitmapeditor/PictureEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bitmapeditor/PictureGeometry.h"
#include "core/Random.h"

namespace vellumor {

namespace {

// The picture with a margin of two pixels on every side repeating its nearest pixel, 24 bits.
dib BorderedCopy(const dib& di) {
  const int32_t w = DibWidth(di), h = DibHeight(di);
  dib work;
  newdib(work, w + 4, h + 4, 24);
  if (!work.poi) return work;
  for (int32_t y = -2; y < h + 2; ++y) {
    // Rows are counted as stored here, not from the top. Clamping repeats the first and last one
    // and needs h to be at least 1.
    const uint8_t* src = DibRow(di, std::clamp(y, 0, h - 1));
    uint8_t* row = DibRow(work, y + 2);
    // Two margin pixels of 3 bytes come first, hence 6. With w = 3 the right margin is pixels 5
    // and 6.
    std::memcpy(row + 6, src, static_cast<size_t>(w) * 3);
    for (int32_t m = 0; m < 2; ++m) {
      std::memcpy(row + m * 3, src, 3);
      std::memcpy(row + (w + 2 + m) * 3, src + (w - 1) * 3, 3);
    }
  }
  return work;
}

}  // namespace

dib AddBorders(const dib& di, int32_t top_, int32_t bot_, int32_t lef_, int32_t rig_, uint32_t col2) {
  // A negative border cuts instead: lef_ = -5 drops the five left columns.
  return NewCanvas(di, lef_ + DibWidth(di) + rig_, top_ + DibHeight(di) + bot_, lef_, top_, col2);
}

dib NewCanvas(const dib& di, int32_t Breit, int32_t Hoch, int32_t Links, int32_t Oben, uint32_t col2) {
  dib out = NewPictureLike(di, Breit, Hoch);
  if (!out.poi) return out;
  const int32_t w = DibWidth(di), h = DibHeight(di), bits = DibBitCount(di);
  if (bits == 8 || bits == 24) {
    // Rows of col2 with the overlapping span copied whole.
    const auto bpp = static_cast<size_t>(bits / 8);
    const uint8_t fill[3] = {static_cast<uint8_t>(bits == 8 ? col2 : col2 >> 16), static_cast<uint8_t>(col2 >> 8),
                             static_cast<uint8_t>(col2)};
    // Columns from x0 up to, but not including, x1 come from the source. Breit = 10, w = 6 and
    // Links = -2 give 0 and 4, and the copy starts at source column 0 + 2. A source wholly beside
    // the canvas gives x0 = x1, and the row is only filled.
    const int32_t x0 = std::clamp(Links, 0, Breit), x1 = std::clamp(Links + w, 0, Breit);
    for (int32_t y = 0; y < Hoch; ++y) {
      uint8_t* row = DibRow(out, Hoch - 1 - y);
      const int32_t sy = y - Oben;
      const bool inside = sy >= 0 && sy < h && x1 > x0;
      for (int32_t x = 0; x < Breit; ++x) {
        // Jumps over the span copied below. When it reaches the right edge, x is now Breit, and
        // without the break the fill would write past the row.
        if (inside && x == x0) x = x1;
        if (x >= Breit) break;
        if (bpp == 1) row[x] = fill[0];
        else std::memcpy(row + 3 * static_cast<size_t>(x), fill, 3);
      }
      if (inside)
        std::memcpy(row + static_cast<size_t>(x0) * bpp, DibRow(di, h - 1 - sy) + static_cast<size_t>(x0 - Links) * bpp,
                    static_cast<size_t>(x1 - x0) * bpp);
    }
    return out;
  }
  for (int32_t y = 0; y < Hoch; ++y)
    for (int32_t x = 0; x < Breit; ++x) {
      const int32_t sx = x - Links, sy = y - Oben;
      setpixel(out, x, y, sx >= 0 && sy >= 0 && sx < w && sy < h ? getpixel(di, sx, sy) : col2);
    }
  return out;
}

bool DrawShadow(dib& di, const TPixelScope& scope, const TPixelRect& r, int32_t px, int32_t py, int32_t trans,
                int32_t blur, uint32_t color) {
  const int32_t w = DibWidth(di), h = DibHeight(di), bits = DibBitCount(di);
  if (!di.poi || !scope.mask || (bits != 24 && bits > 8)) return true;
  const int32_t hw = std::abs(r.Right - r.Left) / 2, hh = std::abs(r.Bottom - r.Top) / 2;
  const int32_t cx = r.Left + px + hw, cy = r.Top + py + hh;
  const int32_t S[3] = {static_cast<int32_t>(color & 255), static_cast<int32_t>(color >> 8 & 255),
                        static_cast<int32_t>(color >> 16 & 255)};
  if (!scope.Report(0)) return false;
  const int32_t rows = r.Bottom - r.Top + 1;
  for (int32_t y = r.Top + py; y <= r.Bottom + py; ++y) {
    if (!scope.ReportRow(y - r.Top - py, rows)) return false;
    if (y < 0 || y >= h) continue;
    for (int32_t x = std::max(0, r.Left + px); x <= std::min(w - 1, r.Right + px); ++x) {
      // The moved outline, never over the selected object itself.
      if (!scope.Selected(x - px, y - py) || scope.Selected(x, y)) continue;
      if (bits <= 8) {
        // An index cannot be blended, so blur and transparency have no effect on palette pictures.
        setpixel(di, x, y, color);
        continue;
      }
      int32_t I = 0;
      if (hw != 0 && hh != 0) {
        const int32_t dx = std::abs(cx - x), dy = std::abs(cy - y);
        const int32_t Q = std::max(dx * 100 / hw, dy * 100 / hh);
        const auto round = static_cast<int32_t>(std::nearbyint(std::sqrt(double(dx) * dx + double(dy) * dy)));
        const int32_t N = round * 100 / std::max(hw, hh);
        I = std::min((Q * (100 - blur) + blur * N) / 100, 100);
      }
      // Only the outer part fades: with blur = 40 it begins above I = 60, I = 80 gives 20 * 100 /
      // 40 = 50, and at I = 100 the pixel stays as it was.
      const int32_t F = blur > 0 && I > 100 - blur ? (I + blur - 100) * 100 / blur : 0;
      const uint32_t present = getpixel(di, x, y);
      uint32_t out = 0;
      for (int32_t k = 0; k < 3; ++k) {
        const int32_t C = static_cast<int32_t>(present >> (8 * k) & 255);
        // Fade first, then transparency: 0 over 200 with F = 50 gives 100, and trans = 50 makes
        // that 150.
        const int32_t s = (S[k] * (100 - F) + C * F) / 100;
        out |= static_cast<uint32_t>(ClampByte((s * (100 - trans) + C * trans) / 100)) << (8 * k);
      }
      setpixel(di, x, y, out);
    }
  }
  return scope.Report(0);
}

bool Buttonize(dib& di, const TPixelScope& scope, const TPixelRect& r, int32_t px, int32_t trans, bool solid,
               uint32_t color) {
  const int32_t W = std::abs(r.Right - r.Left), H = std::abs(r.Bottom - r.Top);
  // A border of no width, or a rectangle of no width or height, has no bands to divide.
  if (!di.poi || !scope.mask || DibBitCount(di) != 24 || px < 1 || W < 1 || H < 1) return true;
  const int32_t cx = r.Left + (W >> 1), cy = r.Top + (H >> 1);
  // Scaled to the rectangle's shape, so the bands meet on its diagonals: px = 10 with W = 200 and
  // H = 100 gives py = 5.
  const auto py = static_cast<int32_t>(std::nearbyint(px * static_cast<double>(H) / W));
  if (py < 1) return true;
  const int32_t K[3] = {static_cast<int32_t>(color & 255), static_cast<int32_t>(color >> 8 & 255),
                        static_cast<int32_t>(color >> 16 & 255)};
  if (!scope.Report(0)) return false;
  for (int32_t y = r.Top; y <= r.Bottom; ++y) {
    if (!scope.ReportRow(y - r.Top, H + 1)) return false;
    for (int32_t x = r.Left; x <= r.Right; ++x) {
      if (!scope.Selected(x, y)) continue;
      const bool left = x - r.Left <= px, right = r.Right - x <= px, top = y - r.Top <= py, bottom = r.Bottom - y <= py;
      if (!left && !right && !top && !bottom) continue;
      int32_t hd, vd;
      // The shorter side's distance is stretched to the longer one's, so hd == vd marks the
      // diagonals. With W = 200 and H = 100 a corner has hd = 100 and vd = 50 * 200 / 100 = 100.
      if (W > H) {
        hd = std::abs(x - cx), vd = std::abs(y - cy) * W / H;
      } else {
        hd = std::abs(x - cx) * H / W, vd = std::abs(y - cy);
      }
      int32_t t = 0, shade[3];
      // Top and left run from half the colour at the outer edge to the full colour, bottom and
      // right from black to half. With k = 200 and py = 5, topShade is 100 at r.Top and 200 five
      // rows in; bottomShade is 0 at r.Bottom and 100 five rows in.
      auto topShade = [&](int32_t k) { return k - k * (py + r.Top - y) / (2 * py); };
      auto bottomShade = [&](int32_t k) { return k - (2 * py + y - r.Bottom) * k / (2 * py); };
      auto leftShade = [&](int32_t k) { return k - k * (px + r.Left - x) / (2 * px); };
      auto rightShade = [&](int32_t k) { return k - (2 * px + x - r.Right) * k / (2 * px); };
      // Only the upper right and lower left corners join a light side to a dark one, so only their
      // shades are averaged.
      const bool diagonal = hd == vd && ((x > cx && y < cy) || (y > cy && x < cx));
      if (diagonal && left && (y > cy && x < cx)) {
        // t is the transparency across the band, 0 at the outer edge and 100 at the inner one: 3
        // columns in with px = 10 gives 30.
        t = (x - r.Left) * 100 / px;
        for (int k = 0; k < 3; ++k) shade[k] = (leftShade(K[k]) + bottomShade(K[k])) >> 1;
      } else if (diagonal && right) {
        t = (r.Right - x) * 100 / px;
        for (int k = 0; k < 3; ++k) shade[k] = (rightShade(K[k]) + topShade(K[k])) >> 1;
      } else if (vd > hd && top) {
        t = (y - r.Top) * 100 / py;
        for (int k = 0; k < 3; ++k) shade[k] = topShade(K[k]);
      } else if (vd > hd && bottom) {
        t = (r.Bottom - y) * 100 / py;
        for (int k = 0; k < 3; ++k) shade[k] = bottomShade(K[k]);
      } else if (vd <= hd && left) {
        t = (x - r.Left) * 100 / px;
        for (int k = 0; k < 3; ++k) shade[k] = leftShade(K[k]);
      } else if (vd <= hd && right) {
        t = (r.Right - x) * 100 / px;
        for (int k = 0; k < 3; ++k) shade[k] = rightShade(K[k]);
      } else {
        // In a band, but on a side whose band test fails (rounding at the corners): left alone.
        continue;
      }
      if (solid) t = 0;
      const int32_t J = std::min(t + trans, 100);
      const uint32_t present = getpixel(di, x, y);
      uint32_t out = 0;
      for (int32_t k = 0; k < 3; ++k) {
        const int32_t C = static_cast<int32_t>(present >> (8 * k) & 255);
        out |= static_cast<uint32_t>(ClampByte((shade[k] * (100 - J) + C * J) / 100)) << (8 * k);
      }
      setpixel(di, x, y, out);
    }
  }
  return scope.Report(0);
}

bool MosaikEffekt(dib& di, const TPixelScope& scope, int32_t breit, int32_t hoch) {
  const int32_t w = DibWidth(di), h = DibHeight(di);
  if (!di.poi || breit < 1 || hoch < 1) return true;
  if (!scope.Report(0)) return false;
  // Rows from the top: a block's top-left pixel is read before anything of its block changes.
  for (int32_t y = 0; y < h; ++y) {
    if (!scope.ReportRow(y, h)) return false;
    // Blocks are counted from the picture's corner, not the selection's: y = 17 with hoch = 8
    // gives 16.
    const int32_t by = y / hoch * hoch;
    for (int32_t x = 0; x < w; ++x) {
      if (scope.mask && !scope.Selected(x, y)) continue;
      setpixel(di, x, y, getpixel(di, x / breit * breit, by));
    }
  }
  return scope.Report(0);
}

bool NeighbourhoodEffect(dib& di, const TPixelScope& scope, TNeighbourhood kind, int32_t grenze) {
  const int32_t w = DibWidth(di), h = DibHeight(di);
  if (!di.poi || DibBitCount(di) != 24 || w <= 0 || h <= 0) return true;
  if (!scope.Report(0)) return false;
  // The sums need unchanged neighbours; read from `di`, rows already done would feed into later
  // ones. No memory for the copy counts as stopped.
  const dib work = BorderedCopy(di);
  if (!work.poi) return false;
  for (int32_t y = 0; y < h; ++y) {
    if (!scope.ReportRow(y, h)) return false;
    const int32_t memoryrow = h - 1 - y;
    uint8_t* out = DibRow(di, memoryrow);
    for (int32_t x = 0; x < w; ++x) {
      if (scope.mask && !scope.Selected(x, y)) continue;
      int32_t sum[3] = {0, 0, 0};  // blue, green, red
      for (int32_t r = 0; r < 5; ++r) {
        // The margin shifts the copy by two rows and columns, so r = 2, c = 2 is the pixel itself
        // and the window never leaves the copy.
        const uint8_t* row = DibRow(work, memoryrow + r) + x * 3;
        for (int32_t c = 0; c < 5; ++c)
          for (int32_t k = 0; k < 3; ++k) sum[k] += row[c * 3 + k];
      }
      uint8_t* p = out + x * 3;
      // The weights add up to 100 and 25 pixels are summed, so A / 2500 is the mean brightness.
      const int32_t A = sum[2] * 30 + sum[1] * 59 + sum[0] * 11;
      if (kind == TNeighbourhood::erode) {
        if (A / 2500 > 95) continue;
        // Half the mean: a channel averaging 80 sums to 2000 and gives 40.
        for (int32_t k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(sum[k] / 50);
      } else if (kind == TNeighbourhood::dilate) {
        if (A / 2500 < 161) continue;
        // Five quarters of the mean brightness: 180 gives 450000 / 2000 = 225, and from 204 on it
        // is 255.
        const auto grey = static_cast<uint8_t>(std::min(A / 2000, 255));
        p[0] = p[1] = p[2] = grey;
      } else {
        const int32_t m[3] = {sum[0] / 25, sum[1] / 25, sum[2] / 25};
        // One channel beyond grenze replaces all three, so the pixel takes the mean's colour as a
        // whole.
        if (std::abs(m[2] - p[2]) > grenze || std::abs(m[1] - p[1]) > grenze || std::abs(m[0] - p[0]) > grenze)
          for (int32_t k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(m[k]);
      }
    }
  }
  return scope.Report(0);
}

bool AddNoise(dib& di, const TPixelScope& scope, int32_t Stark, int32_t Wahrs) {
  const int32_t w = DibWidth(di), h = DibHeight(di);
  if (!di.poi || DibBitCount(di) != 24 || Stark < 1) return true;
  if (!scope.Report(0)) return false;
  for (int32_t y = 0; y < h; ++y) {
    if (!scope.ReportRow(y, h)) return false;
    uint8_t* p = DibRow(di, h - 1 - y);
    for (int32_t x = 0; x < w; ++x, p += 3) {
      if (scope.mask && !scope.Selected(x, y)) continue;
      // Wahrs is a percentage of pixels: 0 changes none.
      if (static_cast<int32_t>(RandomBelow(100)) >= Wahrs) continue;
      // Each channel draws its own number, so the noise is coloured. Stark = 40 shifts a channel
      // by -20 to 19, and ClampByte keeps the sum within a byte.
      for (int32_t k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>(ClampByte(p[k] + static_cast<int32_t>(RandomBelow(static_cast<uint32_t>(Stark))) - Stark / 2));
    }
  }
  return scope.Report(0);
}

}  // namespace vellumor
