// The imaging library's flood fill. The region is found first, on the unchanged picture, into
// the caller's 1-bit work picture, and only then painted: a fill colour that lies within the
// tolerance of the seed can never make the fill run on, and a stopped fill has painted nothing.
// The search walks spans with its own stack (a page-sized region would overflow a recursion).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "images/Dithering.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

namespace {

// Fills a connected area of a picture in two passes that share the 1-bit work picture.
// RegionFinder sets a bit there for each pixel it accepts and collects the bounding box; filldib
// then walks that box and writes a colour wherever a bit is set. The bits double as the search's
// visited marks, so filldib zeroes the work picture before calling Run. Coordinates count from the
// top while rows in memory run bottom-up, hence the h - 1 - y handed to DibRow.
struct Rgb {
  int32_t r = 0, g = 0, b = 0;
};

// The colour of a pixel value: a palette entry's for palette pictures, the value's bytes else.
Rgb ValueColour(const dib& d, uint32_t v) {
  if (DibBitCount(d) <= 8 && d.pmi) {
    const RGBQUAD& q = d.pmi->bmiColors[v & 255];
    return {q.rgbRed, q.rgbGreen, q.rgbBlue};
  }
  return {static_cast<int32_t>(v & 255), static_cast<int32_t>((v >> 8) & 255), static_cast<int32_t>((v >> 16) & 255)};
}

bool WithinTolerance(const Rgb& a, const Rgb& b, int32_t tol) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
inline bool TestBit(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Keeps references to the three pictures, so they must outlive it. The box and the count below are
// results, to be read after Run.
class RegionFinder {
 public:
  RegionFinder(const dib& d, const dib& mask, bool useMask, const dib& work, int32_t tolerance, Rgb seed)
      : d_(d), mask_(mask), useMask_(useMask), work_(work), w_(DibWidth(d)), h_(DibHeight(d)), bits_(DibBitCount(d)),
        tol_(tolerance), seed_(seed) {
    // The mask's bits can be read with the picture's own row and column only if it is 1-bit and of
    // equal size; otherwise getpixel is asked.
    maskDirect_ = useMask && DibBitCount(mask) == 1 && DibWidth(mask) == w_ && DibHeight(mask) == h_;
    // Palette pictures have few possible values, so the colour comparison is done once per index
    // and each pixel test becomes a lookup.
    if (bits_ <= 8) {
      const int32_t n = 1 << bits_;
      for (int32_t i = 0; i < n; ++i) nearIndex_[i] = WithinTolerance(ValueColour(d, static_cast<uint32_t>(i)), seed_, tol_);
    }
  }

  // Whether (x, y) belongs to the region and is not marked yet.
  bool Fillable(int32_t x, int32_t y) const {
    const int32_t mem = h_ - 1 - y;
    // Rejecting marked pixels is what makes the search end: no pixel is taken twice.
    if (TestBit(DibRow(work_, mem), x)) return false;
    if (useMask_) {
      if (maskDirect_) {
        if (!TestBit(DibRow(mask_, mem), x)) return false;
      } else if (getpixel(mask_, x, y) != 1) {
        return false;
      }
    }
    const uint8_t* row = DibRow(d_, mem);
    switch (bits_) {
      case 24: {
        const uint8_t* p = row + 3 * static_cast<int64_t>(x);
        // 24-bit rows store blue, green, red, so p[2] is the red byte.
        return std::abs(p[2] - seed_.r) <= tol_ && std::abs(p[1] - seed_.g) <= tol_ && std::abs(p[0] - seed_.b) <= tol_;
      }
      case 8:
        return nearIndex_[row[x]];
      case 4:
        // The even pixel sits in the high half of the byte: x = 5 reads the low half of byte 2.
        return nearIndex_[(x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4];
      case 1:
        return nearIndex_[TestBit(row, x)];
      default:
        return WithinTolerance(ValueColour(d_, getpixel(d_, x, y)), seed_, tol_);
    }
  }

  // Expects l <= r and pixels not marked before; otherwise the marked count would include some
  // twice.
  void Mark(int32_t l, int32_t r, int32_t y) {
    uint8_t* row = DibRow(work_, h_ - 1 - y);
    for (int32_t x = l; x <= r; ++x) row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
    left = std::min(left, l), right = std::max(right, r), top = std::min(top, y), bottom = std::max(bottom, y);
    marked += r - l + 1;
  }

  // Takes a start pixel off the stack, widens it to the whole span on its line, marks that, and
  // stacks one start for each fillable stretch directly above and below. Returns false only when
  // progress asks to stop.
  bool Run(int32_t x0, int32_t y0, const std::function<bool(int32_t)>& progress) {
    std::vector<std::pair<int32_t, int32_t>> stack;
    stack.emplace_back(x0, y0);
    const int64_t total = static_cast<int64_t>(w_) * h_;
    int32_t lastPercent = -1;
    while (!stack.empty()) {
      const auto [sx, sy] = stack.back();
      stack.pop_back();
      // An earlier span may have covered this start after it was stacked.
      if (!Fillable(sx, sy)) continue;
      int32_t l = sx, r = sx;
      while (l > 0 && Fillable(l - 1, sy)) --l;
      while (r < w_ - 1 && Fillable(r + 1, sy)) ++r;
      Mark(l, r, sy);
      for (const int32_t ny : {sy - 1, sy + 1}) {
        if (ny < 0 || ny >= h_) continue;
        bool inRun = false;
        // Looking only at columns l..r joins pixels by their sides, not their corners. With l = 2,
        // r = 6 and columns 2, 3 and 5 fillable, the starts stacked are 2 and 5.
        for (int32_t x = l; x <= r; ++x) {
          if (Fillable(x, ny)) {
            if (!inRun) stack.emplace_back(x, ny);
            inRun = true;
          } else {
            inRun = false;
          }
        }
      }
      if (progress) {
        // The share is of the whole picture, not of the region: a region covering a quarter of it
        // ends at 25. Starting lastPercent at -1 lets a first value of 0 be reported.
        const auto percent = static_cast<int32_t>(marked * 100 / total);
        if (percent != lastPercent) {
          lastPercent = percent;
          if (!progress(percent)) return false;
        }
      }
    }
    return true;
  }

  // These extremes make the first Mark set all four sides; they mean nothing while marked is 0.
  int32_t left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
  int64_t marked = 0;

 private:
  const dib& d_;
  const dib& mask_;
  bool useMask_;
  bool maskDirect_ = false;
  const dib& work_;
  int32_t w_, h_, bits_, tol_;
  Rgb seed_;
  std::array<bool, 256> nearIndex_{};
};

// Where the linear gradient runs (from the first named corner or side to the second).
constexpr std::array<std::pair<int32_t, int32_t>, 8> kDirections = {
    {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}}};

// The gradient's position 0..1 at (x, y) of the bounding box.
double GradientPosition(int32_t style, int32_t direction, double u, double v) {
  // The & 7 wraps any direction into the table: 9 acts as 1.
  const auto [dx, dy] = kDirections[static_cast<size_t>(direction & 7)];
  switch (style) {
    // Linear: each axis the direction uses counts from its starting side, and the average is
    // taken. For direction 2 at u = 0.25, v = 0.5 this gives (0.75 + 0.5) / 2 = 0.625. No table
    // entry is (0, 0), so the divisor is 1 or 2.
    case 2: {
      const double pu = dx > 0 ? u : dx < 0 ? 1 - u : 0;
      const double pv = dy > 0 ? v : dy < 0 ? 1 - v : 0;
      return (pu + pv) / (std::abs(dx) + std::abs(dy));
    }
    case 3:
      // Square rings, 0 in the centre and 1 along the whole edge of the box; the direction plays
      // no part.
      return std::max(std::abs(2 * u - 1), std::abs(2 * v - 1));
    case 4: {
      // The angle around the centre, measured from the direction. Subtracting the floor wraps
      // negative turns: -0.25 becomes 0.75.
      const double a = std::atan2(v - 0.5, u - 0.5) - std::atan2(static_cast<double>(dy), static_cast<double>(dx));
      double t = a / (2 * std::numbers::pi);
      t -= std::floor(t);
      return t;
    }
    // Rings by distance from the centre. Halving the sum puts 1 at the corners; the middle of a
    // side gets about 0.71.
    default: {
      const double cu = 2 * u - 1, cv = 2 * v - 1;
      return std::min(1.0, std::sqrt((cu * cu + cv * cv) / 2));
    }
  }
}

// Writes v at (x, y), straight into the row for the common depths.
inline void Put(const dib& d, int32_t bits, int32_t h, int32_t x, int32_t y, uint32_t v) {
  uint8_t* row = DibRow(d, h - 1 - y);
  if (bits == 24) {
    uint8_t* p = row + 3 * static_cast<int64_t>(x);
    // The value carries red in its low byte, the row wants blue first.
    p[0] = static_cast<uint8_t>(v >> 16), p[1] = static_cast<uint8_t>(v >> 8), p[2] = static_cast<uint8_t>(v);
  } else if (bits == 8) {
    row[x] = static_cast<uint8_t>(v);
  } else {
    setpixel(d, x, y, v);
  }
}

}  // namespace

// False means that progress stopped the search. Unsuitable pictures, a start outside the picture
// or an empty region return true with nothing painted.
bool filldib(const dib& d, int32_t x, int32_t y, uint32_t value, uint32_t value2, int32_t tolerance, const dib& mask,
             int32_t maskflag, const dib& work, int32_t style, int32_t direction, const dib& sample,
             const std::function<bool(int32_t)>& progress) {
  const int32_t w = DibWidth(d), h = DibHeight(d), bits = DibBitCount(d);
  if (!d.poi || !work.poi || DibBitCount(work) != 1 || DibWidth(work) != w || DibHeight(work) != h) return true;
  if (x < 0 || y < 0 || x >= w || y >= h) return true;
  std::fill_n(work.poi, static_cast<size_t>(work.bytew) * static_cast<size_t>(h), uint8_t{0});
  const bool useMask = maskflag == 1 && mask.poi;
  if (useMask && getpixel(mask, x, y) != 1) return true;
  // A negative tolerance would reject even the start pixel, so it counts as 0, an exact match. The
  // start's colour is read here, before any painting.
  RegionFinder finder(d, mask, useMask, work, std::max(tolerance, 0), ValueColour(d, getpixel(d, x, y)));
  if (!finder.Run(x, y, progress)) return false;
  if (finder.marked == 0) return true;

  // A pattern fill without a pattern picture falls back to the plain value.
  if (style == 1 && !sample.poi) style = 0;
  // Gradients pick from 256 steps between the two colours, each made once.
  std::array<uint32_t, 256> steps{};
  if (style >= 2) {
    const Rgb c1 = ValueColour(d, value), c2 = ValueColour(d, value2);
    for (int32_t i = 0; i < 256; ++i) {
      // Step 0 is exactly the first colour and step 255 the second. From 10 to 20, step 128 adds
      // 1280 / 255 = 5 and gives 15.
      const int32_t r = c1.r + (c2.r - c1.r) * i / 255, g = c1.g + (c2.g - c1.g) * i / 255,
                    b = c1.b + (c2.b - c1.b) * i / 255;
      steps[static_cast<size_t>(i)] =
          bits <= 8 && d.pmi ? static_cast<uint32_t>(NearestPaletteIndex(d.pal.rgb0, d.pal.num, r, g, b))
                             : static_cast<uint32_t>(r | g << 8 | b << 16);
    }
  }
  const int32_t sw = DibWidth(sample), sh = DibHeight(sample);
  const double bw = finder.right - finder.left, bh = finder.bottom - finder.top;
  for (int32_t yy = finder.top; yy <= finder.bottom; ++yy) {
    const uint8_t* wrow = DibRow(work, h - 1 - yy);
    // A region one line high has no extent to divide by, so it takes the middle of the gradient.
    const double v = bh > 0 ? (yy - finder.top) / bh : 0.5;
    for (int32_t xx = finder.left; xx <= finder.right; ++xx) {
      if (!TestBit(wrow, xx)) continue;
      uint32_t out = value;
      if (style == 1) {
        // The pattern is anchored to the picture's corner, not the region's, so neighbouring fills
        // line up.
        out = getpixel(sample, xx % sw, yy % sh);
      } else if (style >= 2) {
        const double u = bw > 0 ? (xx - finder.left) / bw : 0.5;
        const double t = GradientPosition(style, direction, u, v);
        out = steps[static_cast<size_t>(std::clamp(static_cast<int32_t>(std::lround(t * 255)), 0, 255))];
      }
      Put(d, bits, h, xx, yy, out);
    }
  }
  return true;
}

}  // namespace vellumor
