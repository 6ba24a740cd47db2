// One walk serves every adjustment: palette entries for palette pictures (both copies of the
// palette written), selected pixels for 24-bit pictures, row by row with progress.
#include "bitmapeditor/ColorAdjust.h"

#include <algorithm>
#include <cmath>

#include "bitmapeditor/RgbHsl.h"

namespace vellumor {

namespace {

// Channels are int32_t so a rule can pass below 0 or above 255 on the way. The walk narrows
// results to bytes, so a rule must return values in 0..255.
struct TRgb {
  int32_t r, g, b;
};

// Depths whose palette the rule changes, as bits: 1 << bit count.
constexpr uint32_t kPalette48 = (1u << 4) | (1u << 8);
constexpr uint32_t kPalette148 = (1u << 1) | kPalette48;

// False means the scope asked to stop; colours changed up to then stay changed, so the caller has
// to restore them. A picture without pixels counts as done.
template <class Rule>
bool WalkColours(dib& di, const TPixelScope& scope, uint32_t paletteDepths, Rule rule) {
  const int32_t bits = DibBitCount(di), width = DibWidth(di), height = DibHeight(di);
  if (!di.poi || width <= 0 || height <= 0) return true;
  if (!scope.Report(0)) return false;
  // Testing the depth first keeps 1u << bits from shifting by 32, which is undefined.
  if (bits <= 8 && (paletteDepths & (1u << bits))) {
    const int32_t n = 1 << bits;
    for (int32_t i = 0; i < n; ++i) {
      const PALETTEENTRY& e = di.pal.rgb0[i];
      const TRgb c = rule(TRgb{e.peRed, e.peGreen, e.peBlue});
      SetDibColor(di, i, static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b));
      if (!scope.Report(i * 100 / (n - 1))) return false;
    }
  } else if (bits == 24) {
    for (int32_t y = 0; y < height; ++y) {
      if (!scope.ReportRow(y, height)) return false;
      // y counts from the top, as the mask does, while rows lie bottom up: with height 100, y = 0
      // is row 99.
      uint8_t* p = DibRow(di, height - 1 - y);
      for (int32_t x = 0; x < width; ++x, p += 3) {
        if (scope.mask && !scope.Selected(x, y)) continue;
        const TRgb c = rule(TRgb{p[2], p[1], p[0]});
        p[0] = static_cast<uint8_t>(c.b), p[1] = static_cast<uint8_t>(c.g), p[2] = static_cast<uint8_t>(c.r);
      }
    }
  }
  return scope.Report(0);
}

template <class PerChannel>
auto EachChannel(PerChannel f) {
  return [f](TRgb c) { return TRgb{f(c.r), f(c.g), f(c.b)}; };
}

}  // namespace

bool DibInvert(dib& di, const TPixelScope& scope) {
  if (DibBitCount(di) == 1 && di.poi) {
    // The pixels, not the two palette entries: every byte of every row, padding included.
    const int32_t height = DibHeight(di);
    for (int32_t y = 0; y < height; ++y) {
      if (!scope.ReportRow(y, height)) return false;
      uint8_t* row = DibRow(di, height - 1 - y);
      // One byte holds eight pixels, so 0xF0 becomes 0x0F.
      for (int64_t i = 0; i < di.bytew; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    }
    return scope.Report(0);
  }
  return WalkColours(di, scope, kPalette48, EachChannel([](int32_t c) { return 255 - c; }));
}

bool DibGrayscale(dib& di, const TPixelScope& scope) {
  return WalkColours(di, scope, kPalette48, [](TRgb c) {
    const int32_t y = EditorLuminance(c.r, c.g, c.b);
    return TRgb{y, y, y};
  });
}

bool Saettigung(dib& di, const TPixelScope& scope, int32_t sat) {
  // Channels move about the fixed middle 128, not about the colour's own grey: with sat 50, 100
  // becomes 128 - 42 = 86; with sat -100 everything becomes 128.
  return WalkColours(di, scope, kPalette48,
                     EachChannel([sat](int32_t c) { return ClampByte(128 + (c - 128) * (sat + 100) / 100); }));
}

bool HighMidShadow(dib& di, const TPixelScope& scope, int32_t hi, int32_t mi, int32_t sa) {
  // sa is capped first because mi is then fitted between sa and hi: hi 100, mi 120, sa 150 end as
  // 100, 100, 100.
  sa = std::min(sa, hi);
  mi = std::min(std::max(mi, sa), hi);
  return WalkColours(di, scope, kPalette48, [=](TRgb c) {
    const int32_t y = EditorLuminance(c.r, c.g, c.b);
    // White is tested before black, so when sa equals hi a luminance on that limit turns white.
    if (y >= hi) return TRgb{255, 255, 255};
    if (y <= sa) return TRgb{0, 0, 0};
    return TRgb{ClampByte(c.r + mi - 128), ClampByte(c.g + mi - 128), ClampByte(c.b + mi - 128)};
  });
}

bool RedGreenBlue(dib& di, const TPixelScope& scope, int32_t red, int32_t green, int32_t blue) {
  return WalkColours(di, scope, kPalette48, [=](TRgb c) {
    // Only the top needs a limit, since amounts from -100 up give no negative product: 200 at +50
    // is 300, cut to 255.
    return TRgb{std::min(c.r * (red + 100) / 100, 255), std::min(c.g * (green + 100) / 100, 255),
                std::min(c.b * (blue + 100) / 100, 255)};
  });
}

bool Colorize(dib& di, const TPixelScope& scope, int32_t farbe, int32_t satt) {
  return WalkColours(di, scope, kPalette48, [=](TRgb c) {
    // Each term is truncated on its own, so this can fall below EditorLuminance: white gives 76 +
    // 150 + 28 = 254, not 255.
    const int32_t l = c.r * 30 / 100 + c.g * 59 / 100 + c.b * 11 / 100;
    TRgb out{};
    HslToRgb(farbe, satt, l, out.r, out.g, out.b);
    return out;
  });
}

bool Gamma(dib& di, const TPixelScope& scope, double gam) {
  // 256 values: the table spares a power per channel and pixel.
  int32_t table[256];
  // Example with gam 2: c = 128 gives 256 x 0.25 = 64, and 128 - (64 - 128) = 192.
  for (int32_t c = 0; c < 256; ++c)
    table[c] = ClampByte(static_cast<int32_t>(std::nearbyint(c - (256 * power(c / 256.0, gam) - c))));
  // The table may be captured by reference because the rule runs only inside this call.
  return WalkColours(di, scope, kPalette48, EachChannel([&table](int32_t c) { return table[c]; }));
}

bool StretchHistogramm(dib& di, const TPixelScope& scope) {
  const int32_t bits = DibBitCount(di), width = DibWidth(di), height = DibHeight(di);
  if (!di.poi || width <= 0 || height <= 0 || (bits != 4 && bits != 8 && bits != 24)) return true;
  // The limits start crossed, so lo > hi afterwards means that no pixel was counted.
  int32_t lo = 255, hi = 0;
  for (int32_t y = 0; y < height; ++y) {
    if (!scope.ReportRow(y, height)) return false;
    if (bits == 24) {
      const uint8_t* p = DibRow(di, height - 1 - y);
      for (int32_t x = 0; x < width; ++x, p += 3) {
        if (scope.mask && !scope.Selected(x, y)) continue;
        const int32_t l = EditorLuminance(p[2], p[1], p[0]);
        lo = std::min(lo, l), hi = std::max(hi, l);
      }
    } else {
      for (int32_t x = 0; x < width; ++x) {
        // Going through the pixels leaves unused palette entries out of the range, though the
        // stretch below changes them too.
        const PALETTEENTRY& e = di.pal.rgb0[getpixel(di, x, y) & 255];
        const int32_t l = EditorLuminance(e.peRed, e.peGreen, e.peBlue);
        lo = std::min(lo, l), hi = std::max(hi, l);
      }
    }
  }
  // No pixel seen (a selection outside the picture): nothing to stretch.
  if (lo > hi) return scope.Report(0);
  // The + 1 keeps the divisor above zero when lo equals hi. With lo 50 and hi 177, channel 177
  // becomes 127 x 256 / 128 = 254, and channels below 50 clamp to 0.
  return WalkColours(di, scope, kPalette48,
                     EachChannel([lo, hi](int32_t c) { return ClampByte((c - lo) * 256 / (hi - lo + 1)); }));
}

bool DibPoster(dib& di, const TPixelScope& scope, int32_t faktor) {
  // With faktor 6, 200 becomes 192, and so does 255: white darkens.
  return WalkColours(di, scope, kPalette48, EachChannel([faktor](int32_t c) { return (c >> faktor) << faktor; }));
}

bool DibSolar(dib& di, const TPixelScope& scope, int32_t faktor) {
  return WalkColours(di, scope, kPalette48, [faktor](TRgb c) {
    // 765 is three times 255. With faktor 100 the limit is 465, so (200, 150, 120), sum 470,
    // becomes (55, 105, 135).
    if (c.r + c.g + c.b >= 765 - 3 * faktor) return TRgb{255 - c.r, 255 - c.g, 255 - c.b};
    return c;
  });
}

bool Helligkeit(dib& di, const TPixelScope& scope, int32_t amount) {
  return WalkColours(di, scope, kPalette148, EachChannel([amount](int32_t c) { return ClampByte(c + amount); }));
}

bool Kontrast(dib& di, const TPixelScope& scope, int32_t amount) {
  return WalkColours(di, scope, kPalette148, EachChannel([amount](int32_t c) {
                       // Up to 100 the distance from 127 shrinks: at 50, 227 becomes 177. Above
                       // 100 each half is pressed towards its own end: at 150, 60 becomes 30 and
                       // 200 becomes 228.
                       if (amount <= 100) return ClampByte((c - 127) * amount / 100 + 127);
                       const int32_t k = 200 - amount;
                       return ClampByte(c < 128 ? c * k / 100 : 255 - (255 - c) * k / 100);
                     }));
}

}  // namespace vellumor
