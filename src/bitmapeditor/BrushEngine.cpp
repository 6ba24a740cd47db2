// The brush engine shared by the brush, clone, replace and retouch tools: one square stamp per
// step of each stroke segment, its shape in a 1-bit mask (0 = covered) and, on 24-bit pictures of
// brushes wider than three pixels, a hardness map that adds transparency toward the rim. Both are
// built once per segment. Density thins the painted pixels with the program's seedable generator.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bitmapeditor/PictureFrame.h"
#include "core/Random.h"

namespace vellumor {

namespace {

// The offsets lo..hi of a brush of size s: s values, one more on the high side for even s.
void BrushOffsets(int32_t s, int32_t& lo, int32_t& hi) {
  // Division truncates toward zero, so size 5 gives -2..2 at once. Size 4 also gives -2..2, which
  // is five values, and lo moves up to leave -1..2. Size 1 gives 0..0.
  lo = (-s) / 2;
  hi = s / 2;
  if (hi - lo + 1 > s) ++lo;
}

// Density is a percentage: 100 lets every pixel through, 0 none. Each call takes a number from the
// generator, so its place in a condition affects what a given seed paints.
bool Lucky(int32_t density) { return static_cast<int32_t>(RandomBelow(100)) < density; }

}  // namespace

// Builds the mask and the hardness map, then stamps them at every step from the first point to the
// last. Both are local and freed on return, so nothing may keep a pointer to them.
void TPictureFrame::BrushLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t farbe) {
  const TToolOptions opt = host->Options();
  const int32_t s = std::max(opt.SizeEdit, 1);
  int32_t lo = 0, hi = 0;
  BrushOffsets(s, lo, hi);
  dib brush;
  newdib(brush, s, s, 1);
  if (!brush.poi) {
    OutOfMemory();
    return;
  }
  // Setting all bits marks the whole square as not covered; the shapes below are then drawn with
  // 0.
  std::memset(brush.poi, 255, static_cast<size_t>(brush.bytew) * static_cast<size_t>(s));
  dib hart;
  // In other cases the map stays empty, which BlendBrushPixel recognises by its null poi.
  if (DibBitCount(di) == 24 && s > 3) {
    newdib(hart, s, s, 8);
    if (!hart.poi) {
      OutOfMemory();
      return;
    }
    const int32_t hardness = std::clamp(opt.HardEdit, 0, 100);
    for (int32_t u = lo; u <= hi; ++u)
      for (int32_t v = lo; v <= hi; ++v) {
        // The distance from the centre as a percentage, measured in a straight line for form 1 and
        // as the sum of both offsets otherwise. With size 5 (hi = 2) the offset (2, 0) gives 100
        // for form 1 and 50 for the others; the corner (2, 2) gives 150 for form 1, cut to 100
        // below.
        int32_t d = 0;
        if (opt.FormBox == 1) {
          if (hi != 0) d = static_cast<int32_t>(std::nearbyint(std::sqrt(static_cast<double>(u * u + v * v)))) * 100 / hi;
        } else if (hi != 0) {
          d = (std::abs(u) + std::abs(v)) * 100 / (2 * hi);
        }
        d = std::min(d, 100);
        // Hardness 100 adds no transparency anywhere. At distance 50 and hardness 40 the map holds
        // 50 * 60 / 100 = 30.
        setpixel(hart, u - lo, v - lo, static_cast<uint32_t>(d * (100 - hardness) / 100));
      }
  }
  const int32_t w = s, h = s;
  if (s == 1) recht_filled(brush, 0, 0, 0, 0, 0);
  switch (opt.FormBox) {
    case 0: recht_filled(brush, 0, 0, w, h, 0); break;
    case 1: FilledEllipse(brush, 0, 0, w - 1, h - 1, 0); break;
    // Two diagonals side by side make the slanted brush thicker than a single line.
    case 2:
      line(brush, 0, 0, w, h, 0);
      line(brush, 0, 1, w, h + 1, 0);
      break;
    case 3:
      line(brush, 0, h, w, 0, 0);
      line(brush, 1, h, w + 1, 0, 0);
      break;
    case 4: recht_filled(brush, 0, h / 3, w, 2 * h / 3, 0); break;
    case 5: recht_filled(brush, w / 3, 0, 2 * w / 3, h, 0); break;
    default: break;
  }

  // Bresenham along the major axis; reversed ends are walked forward and the stamps reflected,
  // so they still run from the segment's first point to its last.
  const int32_t fx = x1, fy = y1;
  bool exchanged = false;
  // For a segment from x = 10 to x = 4 the ends are swapped and x runs from 4 to 10, but the
  // stamps fall at 10 down to 4. The order matters because stamps overlap and each works on what
  // the previous ones left.
  auto stamp = [&](int32_t x, int32_t y, int32_t a1, int32_t b1, int32_t a2, int32_t b2) {
    if (exchanged) SetBrushPixel(brush, hart, a2 - (x - a1), b2 - (y - b1), fx, fy, farbe);
    else SetBrushPixel(brush, hart, x, y, fx, fy, farbe);
  };
  if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2), exchanged = true;
    const int32_t step = y2 > y1 ? 1 : -1, dx = x2 - x1, ad = std::abs(y2 - y1);
    // The sign of e tells when the minor axis moves. With dx = 4 and ad = 2, e starts at 0 and y
    // advances by 1, 1, 2, 2 over the four steps.
    int32_t e = 2 * ad - dx, y = y1;
    // Stamped before the loop, so a segment whose ends coincide still leaves one stamp.
    stamp(x1, y, x1, y1, x2, y2);
    for (int32_t x = x1 + 1; x <= x2; ++x) {
      if (e >= 0) y += step, e += 2 * (ad - dx);
      else e += 2 * ad;
      stamp(x, y, x1, y1, x2, y2);
    }
  } else {
    // The same walk with the axes exchanged, for segments that are steeper than they are wide.
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2), exchanged = true;
    const int32_t step = x2 > x1 ? 1 : -1, dy = y2 - y1, ad = std::abs(x2 - x1);
    int32_t e = 2 * ad - dy, x = x1;
    stamp(x, y1, x1, y1, x2, y2);
    for (int32_t y = y1 + 1; y <= y2; ++y) {
      if (e >= 0) x += step, e += 2 * (ad - dy);
      else e += 2 * ad;
      stamp(x, y, x1, y1, x2, y2);
    }
  }
}

// Paints one stamp centred on (x_, y_), in the mode chosen by CloneNow, then Replace, then
// Retouch, else the plain brush. The point (ox, oy) is the segment's first point and serves only
// one of the retouch modes.
void TPictureFrame::SetBrushPixel(const dib& brush, const dib& hart, int32_t x_, int32_t y_, int32_t ox, int32_t oy,
                                  uint32_t farbe) {
  const TToolOptions opt = host->Options();
  const int32_t s = std::max(opt.SizeEdit, 1), density = opt.DensEdit;
  const int32_t W = DibWidth(di), H = DibHeight(di);
  int32_t lo = 0, hi = 0;
  BrushOffsets(s, lo, hi);
  // These members hand the stamp's data to BlendBrushPixel and must be set before its first call.
  stampHardness = &hart;
  stampX = x_, stampY = y_, stampLo = lo, stampSize = s, stampTransparency = opt.OpaCityEdit;
  for (int32_t i = x_ + lo; i <= x_ + hi; ++i)
    for (int32_t j = y_ + lo; j <= y_ + hi; ++j) {
      if (getpixel(brush, i - x_ - lo, j - y_ - lo) != 0) continue;
      // Without an active selection every pixel counts as selected.
      const bool selected = !selaktiv || getpixel(seldib, i, j) == 1;
      if (CloneNow) {
        if (!selected || !Lucky(density)) continue;
        int32_t sx = 0, sy = 0;
        // With CloneBox 0 the source keeps a fixed distance to the painted pixel: clx = 50 and cfx
        // = 10 make i = 13 read from column 53. Otherwise the distance is measured from clsx and
        // clsy, converted to picture coordinates.
        if (opt.CloneBox == 0) sx = clx + i - cfx, sy = cly + j - cfy;
        else sx = clx + i - ToPicture(clsx), sy = cly + j - ToPicture(clsy);
        // A source outside the picture paints nothing. Pixels are read from the picture being
        // painted, so overlapping areas pick up earlier stamps.
        if (sx >= 0 && sx < W && sy >= 0 && sy < H) BlendBrushPixel(i, j, getpixel(di, sx, sy));
      } else if (Replace) {
        // The number is drawn last, so only selected pixels of a matching colour use up the
        // generator.
        if (selected && MatchesReplaceColor(getpixel(di, i, j)) && Lucky(density)) BlendBrushPixel(i, j, farbe);
      } else if (Retouch) {
        if (!Lucky(density) || !selected) continue;
        int32_t r = 0, g = 0, b = 0;
        SplitRGB(getpixel(di, i, j), r, g, b);
        switch (opt.RetouchBox) {
          case 0:
            // Lightens each channel by 8, held at 255 so that it cannot carry into the next
            // channel: 250 becomes 255.
            BlendBrushPixel(i, j, static_cast<uint32_t>(std::min(r + 8, 255) | std::min(g + 8, 255) << 8 | std::min(b + 8, 255) << 16));
            break;
          case 1:
            BlendBrushPixel(i, j, static_cast<uint32_t>(std::max(r - 8, 0) | std::max(g - 8, 0) << 8 | std::max(b - 8, 0) << 16));
            break;
          case 2: {
            // Takes the colour from a random place near the segment's first point. Two separate
            // statements fix the order of the draws, which function arguments would leave open.
            const auto rx = static_cast<int32_t>(RandomBelow(static_cast<uint32_t>(s)));
            const auto ry = static_cast<int32_t>(RandomBelow(static_cast<uint32_t>(s)));
            BlendBrushPixel(i, j, getpixel(di, ox + lo + s / 2 - rx, oy + lo + s / 2 - ry));
            break;
          }
          default: {
            // Takes the colour from a random place around the painted pixel itself, with size 5
            // from two pixels before it to two after, which scatters the detail.
            const auto rx = static_cast<int32_t>(RandomBelow(static_cast<uint32_t>(s)));
            const auto ry = static_cast<int32_t>(RandomBelow(static_cast<uint32_t>(s)));
            BlendBrushPixel(i, j, getpixel(di, i - rx + s / 2, j - ry + s / 2));
            break;
          }
        }
      } else if (Lucky(density) && selected) {
        BlendBrushPixel(i, j, farbe);
      }
    }
  // The map belongs to the caller and is gone when BrushLine returns, so the pointer must not
  // outlive the stamp.
  stampHardness = nullptr;
}

// Points outside the picture are dropped here, so a stamp may hang over the edge.
void TPictureFrame::BlendBrushPixel(int32_t x, int32_t y, uint32_t value) {
  const int32_t W = DibWidth(di), H = DibHeight(di);
  if (x < 0 || x >= W || y < 0 || y >= H) return;
  // With at most 256 colours the value is stored unmixed; transparency and hardness have no
  // effect.
  if (DibColorCount(di) <= 256) {
    setpixel(di, x, y, value);
    return;
  }
  int32_t t = 0;
  if (stampSize > 3 && stampHardness && stampHardness->poi)
    t = static_cast<int32_t>(getpixel(*stampHardness, x - stampX - stampLo, y - stampY - stampLo));
  // t is the percentage of the old colour that stays. The brush's transparency acts on what the
  // map leaves: 30 from the map and 50 from the option give 30 + 70 * 50 / 100 = 65.
  t = t != 0 ? t + (100 - t) * stampTransparency / 100 : stampTransparency;
  int32_t r0 = 0, g0 = 0, b0 = 0, r = 0, g = 0, b = 0;
  SplitRGB(getpixel(di, x, y), r0, g0, b0);
  SplitRGB(value, r, g, b);
  // With t = 65, new 200 over old 100 gives (200 * 35 + 100 * 65) / 100 = 135.
  const int32_t nr = (r * (100 - t) + r0 * t) / 100, ng = (g * (100 - t) + g0 * t) / 100, nb = (b * (100 - t) + b0 * t) / 100;
  if (DibBitCount(di) == 24) {
    // Rows are addressed from the bottom here while y counts from the top, and the bytes of a
    // pixel lie in the order blue, green, red.
    uint8_t* p = DibRow(di, H - 1 - y) + 3 * static_cast<int64_t>(x);
    p[0] = static_cast<uint8_t>(nb), p[1] = static_cast<uint8_t>(ng), p[2] = static_cast<uint8_t>(nr);
    return;
  }
  setpixel(di, x, y, static_cast<uint32_t>(nr | ng << 8 | nb << 16));
}

// Each channel is compared on its own and both limits count: tolerance 10 around 100 accepts 90 to
// 110, and tolerance 0 only the exact colour.
bool TPictureFrame::MatchesReplaceColor(uint32_t value) const {
  const int32_t tol = host->Options().TolEdit;
  int32_t r = 0, g = 0, b = 0, R = 0, G = 0, B = 0;
  PixelToRGB(value, r, g, b);
  PixelToRGB(RepColor, R, G, B);
  return R - tol <= r && r <= R + tol && G - tol <= g && g <= G + tol && B - tol <= b && b <= B + tol;
}

}  // namespace vellumor
