// Transparency, shadings and patterns in the object painter: the compositing rules on pixel
// pairs, the layer decision, soft masks, the shading colour rules, tiling-pattern placement and
// cycles, object bounds and vertex markers; and small pages compared with Poppler's and
// MuPDF's renders.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "render/BitmapPart.h"
#include "render/DibImage.h"
#include "render/LayerCompositing.h"
#include "render/ObjectBounds.h"
#include "render/PaintRun.h"
#include "render/PatternGeometry.h"
#include "render/ShadingSampler.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// One pixel pair: layer pixel s over target pixel d (blue, green, red, fourth byte).
struct Pair {
  uint8_t s[4];
  uint8_t d[4];
  uint8_t m[4] = {255, 255, 255, 255};
};

TPixelRows RowsOf(uint8_t* p) { return TPixelRows{p, 4, 1, 1}; }

// The target pixel after compositing one pair by rule.
std::array<uint8_t, 3> Composite(const Pair& pp, const std::function<void(TPixelRows, TPixelRows, TPixelRows)>& rule) {
  Pair p = pp;
  rule(RowsOf(p.s), RowsOf(p.d), RowsOf(p.m));
  return {p.d[0], p.d[1], p.d[2]};
}

const TLayerRect kOne{0, 0, 0, 0};

}  // namespace

TEST(Compositing, ConstantAlphaRule) {
  struct Case {
    Pair p;
    int a;
    std::array<uint8_t, 3> want;
  } cases[] = {
      {{{10, 20, 30, 255}, {200, 100, 50, 255}}, 256, {10, 20, 30}},  // copied
      {{{10, 20, 30, 255}, {200, 100, 50, 255}}, 0, {200, 100, 50}},
      // Each product shifted on its own: (255 x 128) >> 8 + (0 x 128) >> 8 = 127.
      {{{255, 255, 255, 0}, {0, 0, 0, 255}}, 128, {127, 127, 127}},
      // (255 x 64) >> 8 + (255 x 192) >> 8 = 63 + 191: the shifts lose one.
      {{{0, 0, 255, 7}, {255, 255, 255, 255}}, 64, {191, 191, 254}},
      // The fourth byte 129 marks an untouched pixel, whatever its colour.
      {{{0, 0, 0, kUntouched}, {200, 100, 50, 255}}, 256, {200, 100, 50}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Composite(c.p, [&](TPixelRows s, TPixelRows d, TPixelRows) { BlendLayerAlpha(s, d, c.a, kOne); }),
              c.want)
        << c.a;
  }
}

TEST(Compositing, BlendModesOnPixelPairs) {
  // Channels as bytes, blue first; s over d at full alpha unless said.
  struct Case {
    const char* name;
    int mode;
    int a;
    std::array<uint8_t, 3> s, d, want;
  } cases[] = {
      {"multiply", bmMultiply, 256, {255, 128, 0}, {200, 200, 200}, {200, 100, 0}},
      // Trunc(255 x (0.5 Cb + 0.5 Cb Cs)) per channel.
      {"multiply at half", bmMultiply, 128, {0, 255, 128}, {200, 200, 100}, {100, 200, 75}},
      {"screen of black keeps the backdrop", bmScreen, 256, {0, 0, 0}, {13, 77, 200}, {13, 77, 200}},
      {"screen of white is white", bmScreen, 256, {255, 255, 255}, {13, 77, 200}, {255, 255, 255}},
      {"overlay on mid grey", bmOverlay, 256, {255, 0, 100}, {128, 128, 128}, {255, 1, 100}},
      {"darken", bmDarken, 256, {10, 200, 90}, {100, 100, 100}, {10, 100, 90}},
      {"lighten", bmLighten, 256, {10, 200, 90}, {100, 100, 100}, {100, 200, 100}},
      {"colour dodge", bmColorDodge, 256, {255, 0, 128}, {0, 100, 100}, {0, 100, 200}},
      {"colour burn", bmColorBurn, 256, {0, 255, 128}, {255, 100, 200}, {255, 100, 145}},
      {"hard light", bmHardLight, 256, {0, 255, 128}, {100, 100, 100}, {0, 255, 100}},
      {"soft light of mid grey keeps the backdrop", bmSoftLight, 256, {128, 128, 128}, {30, 90, 220}, {30, 90, 220}},
      {"difference", bmDifference, 256, {200, 50, 0}, {50, 200, 90}, {150, 150, 90}},
      {"exclusion of white inverts", bmExclusion, 256, {255, 255, 255}, {30, 90, 220}, {225, 165, 35}},
      // Non-separable: blue, green, red bytes.
      {"hue over grey keeps the grey", bmHue, 256, {0, 0, 255}, {128, 128, 128}, {128, 128, 128}},
      {"saturation of grey makes the backdrop grey", bmSaturation, 256, {90, 90, 90}, {0, 0, 255}, {76, 76, 76}},
      {"colour of grey over red", bmColor, 256, {90, 90, 90}, {0, 0, 255}, {76, 76, 76}},
      {"luminosity of white", bmLuminosity, 256, {255, 255, 255}, {0, 0, 255}, {255, 255, 255}},
      {"luminosity of black", bmLuminosity, 256, {0, 0, 0}, {0, 200, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Pair p{{c.s[0], c.s[1], c.s[2], 255}, {c.d[0], c.d[1], c.d[2], 255}};
    const auto got =
        Composite(p, [&](TPixelRows s, TPixelRows d, TPixelRows) { BlendLayerMode(s, d, c.a, c.mode, kOne); });
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.want[k], 1) << c.name << " channel " << k;
  }
  // Untouched pixels stay as they are in every mode.
  for (int mode = bmMultiply; mode <= bmLuminosity; ++mode) {
    Pair p{{0, 0, 0, kUntouched}, {1, 2, 3, 255}};
    EXPECT_EQ(Composite(p, [&](TPixelRows s, TPixelRows d, TPixelRows) { BlendLayerMode(s, d, 256, mode, kOne); }),
              (std::array<uint8_t, 3>{1, 2, 3}))
        << mode;
  }
}

TEST(Compositing, MaskRuleWeighsByLuminosity) {
  struct Case {
    const char* name;
    std::array<uint8_t, 4> mask;
    int a;
    bool invert;
    std::array<uint8_t, 3> want;
  } cases[] = {
      {"a black mask hides", {0, 0, 0, 255}, 256, false, {255, 255, 255}},
      {"a white mask shows all", {255, 255, 255, 255}, 256, false, {0, 0, 0}},
      {"inverted white hides", {255, 255, 255, 255}, 256, true, {255, 255, 255}},
      {"white at half alpha", {255, 255, 255, 255}, 128, false, {127, 127, 127}},
      // Pure red weighs 0.30, pure blue 0.11: the largest channel would make them equal.
      {"red mask", {0, 0, 255, 255}, 256, false, {179, 179, 179}},
      {"blue mask", {255, 0, 0, 255}, 256, false, {228, 228, 228}},
  };
  for (const Case& c : cases) {
    Pair p{{0, 0, 0, 255}, {255, 255, 255, 255}, {c.mask[0], c.mask[1], c.mask[2], c.mask[3]}};
    const auto got = Composite(
        p, [&](TPixelRows s, TPixelRows d, TPixelRows m) { BlendLayerMask(s, d, m, c.a, c.invert, 0, kOne); });
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.want[k], 1) << c.name;
  }
  // A blend mode applies before the mask: Screen of black through a white mask keeps the target.
  Pair p{{0, 0, 0, 255}, {40, 80, 120, 255}, {255, 255, 255, 255}};
  EXPECT_EQ(Composite(p, [](TPixelRows s, TPixelRows d, TPixelRows m) { BlendLayerMask(s, d, m, 256, false, bmScreen, kOne); }),
            (std::array<uint8_t, 3>{40, 80, 120}));
}

// The page is a group over a transparent backdrop, shown over white paper (ISO 32000-1, 11.4.7):
// object A at alpha aA over bare paper, then object B in a blend mode at alpha aB over it, each
// through a compositing rule, against the general formula of 11.3.6 worked out in the group and
// put over white at the end.
TEST(Compositing, BlendModesMeetTheBackdropByItsAlpha) {
  const double ca[3] = {0.9, 0.6, 0.2}, cb[3] = {0.2, 0.9, 0.4};  // red, green, blue
  auto expected = [&](int mode, double aa, double ab, int k) {
    const double a2 = UnionAlpha(aa, ab);
    double blended[3];
    BlendTriple(mode, ca, cb, blended);  // B(backdrop, source), the backdrop being A
    const double c2 = (1 - ab / a2) * ca[k] + ab / a2 * ((1 - aa) * cb[k] + aa * blended[k]);
    return 255 * ((1 - a2) + a2 * c2);
  };
  auto pixel = [](const double c[3]) {
    return std::array<uint8_t, 4>{static_cast<uint8_t>(std::lround(c[2] * 255)),
                                  static_cast<uint8_t>(std::lround(c[1] * 255)),
                                  static_cast<uint8_t>(std::lround(c[0] * 255)), 255};
  };
  // A faint backdrop's own colour comes back less exactly from what shows (its alpha is kept in
  // 127ths), and a steep mode makes more of that.
  struct Case {
    const char* name;
    int mode;
    double aa, ab, tolerance = 2.5;
  } cases[] = {
      {"screen over half-transparent", bmScreen, 0.6, 0.6},
      {"difference over half-transparent", bmDifference, 0.6, 0.6},
      {"colour burn over a faint backdrop", bmColorBurn, 0.25, 1, 4.5},
      {"luminosity over half-transparent", bmLuminosity, 0.5, 0.8},
      {"multiply over half-transparent", bmMultiply, 0.6, 1},
      {"difference over an opaque backdrop", bmDifference, 1, 0.6},
      {"screen over bare paper", bmScreen, 0, 0.6},
  };
  for (const bool throughmask : {false, true}) {
    for (const Case& c : cases) {
      std::array<uint8_t, 4> target{255, 255, 255, kPaper}, a = pixel(ca), b = pixel(cb);
      uint8_t white[4] = {255, 255, 255, 255};
      const int wa = static_cast<int>(std::lround(c.aa * 256)), wb = static_cast<int>(std::lround(c.ab * 256));
      const TPixelRows t{target.data(), 4, 1, 1};
      if (wa > 0) BlendLayerAlpha(RowsOf(a.data()), t, wa, kOne);
      if (throughmask)
        BlendLayerMask(RowsOf(b.data()), t, RowsOf(white), wb, false, c.mode, kOne);
      else
        BlendLayerMode(RowsOf(b.data()), t, wb, c.mode, kOne);
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(target[2 - k], expected(c.mode, c.aa, c.ab, k), c.tolerance)
            << c.name << (throughmask ? " through a mask" : "") << " channel " << k;
      // The fourth byte carries the union of the two alphas.
      EXPECT_NEAR(target[3], kPaper + kAlphaSteps * UnionAlpha(c.aa, c.ab), 1.5) << c.name;
    }
  }
  // What a drawing call leaves, blended like a colour channel, reads back as its alpha.
  EXPECT_EQ(BackdropAlphaOf(CoveredFourthByte(kPaper, 255, false)), kAlphaSteps);
  EXPECT_EQ(BackdropAlphaOf(CoveredFourthByte(kPaper, 0, false)), 0);
  EXPECT_NEAR(BackdropAlphaOf(CoveredFourthByte(kPaper, 128, false)), 64, 1);
  EXPECT_EQ(CoveredFourthByte(255, 77, false), 255);
  EXPECT_EQ(CoveredFourthByte(0, 77, true), 77);
}

TEST(Compositing, PremultipliedLayersWeighByCoverage) {
  // An antialiased edge leaves colour x coverage and the coverage in the fourth byte; a pixel
  // of coverage 0 was not drawn on. Targets are white and opaque unless said, and stay opaque.
  auto rows = [](uint8_t* p) { return TPixelRows{p, 4, 1, 1, true}; };
  struct Case {
    const char* name;
    std::array<uint8_t, 4> s, d;
    int rule;  // 0 alpha, 1 multiply, 2 mask (white), 3 alpha onto a premultiplied target
    std::array<uint8_t, 4> want;
  } cases[] = {
      {"half-covered blue", {128, 0, 0, 128}, {255, 255, 255, 255}, 0, {254, 127, 127, 255}},
      {"not drawn on", {0, 0, 0, 0}, {10, 20, 30, 255}, 0, {10, 20, 30, 255}},
      {"full coverage as before", {10, 20, 30, 255}, {200, 100, 50, 255}, 0, {10, 20, 30, 255}},
      {"half-covered black multiplies half", {0, 0, 0, 128}, {255, 255, 255, 255}, 1, {127, 127, 127, 255}},
      {"half-covered black through a white mask", {0, 0, 0, 128}, {255, 255, 255, 255}, 2, {127, 127, 127, 255}},
      // Over a transparent part of an enclosing layer: source over, alpha included.
      {"red at half onto nothing", {0, 0, 255, 255}, {0, 0, 0, 0}, 3, {0, 0, 127, 127}},
      {"onto an opaque part it stays opaque", {0, 0, 255, 255}, {255, 255, 255, 255}, 3, {127, 127, 254, 255}},
  };
  for (const Case& c : cases) {
    uint8_t s[4] = {c.s[0], c.s[1], c.s[2], c.s[3]}, d[4] = {c.d[0], c.d[1], c.d[2], c.d[3]};
    uint8_t white[4] = {255, 255, 255, 255};
    const TPixelRows target{d, 4, 1, 1, c.rule == 3};
    switch (c.rule) {
      case 0: BlendLayerAlpha(rows(s), target, 256, kOne); break;
      case 1: BlendLayerMode(rows(s), target, 256, bmMultiply, kOne); break;
      case 2: BlendLayerMask(rows(s), target, RowsOf(white), 256, false, 0, kOne); break;
      default: BlendLayerAlpha(rows(s), target, 128, kOne); break;
    }
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(d[k], c.want[k], 1) << c.name << " byte " << k;
  }
}

TEST(Compositing, HelpersAndCoverage) {
  EXPECT_DOUBLE_EQ(UnionAlpha(1, 0.5), 1);
  EXPECT_DOUBLE_EQ(UnionAlpha(0.5, 0.5), 0.75);
  EXPECT_DOUBLE_EQ(SoftLightD(0.25), ((16 * 0.25 - 12) * 0.25 + 4) * 0.25);
  EXPECT_DOUBLE_EQ(SoftLightD(0.64), 0.8);
  // Coverage from a group painted over black and over white: opaque red, nothing, half grey.
  uint8_t black[12] = {0, 0, 255, 255, 0, 0, 0, 255, 64, 64, 64, 255};
  uint8_t white[12] = {0, 0, 255, 255, 255, 255, 255, 255, 191, 191, 191, 255};
  CoverageFromPair(TPixelRows{black, 12, 3, 1}, TPixelRows{white, 12, 3, 1}, TLayerRect{0, 0, 2, 0});
  EXPECT_EQ(black[0], 255);
  EXPECT_EQ(black[4], 0);
  EXPECT_EQ(black[8], 128);
  // Rectangles are cut to the rows.
  const TLayerRect r = ClampRect(TLayerRect{-5, -5, 50, 3}, TPixelRows{black, 12, 3, 1});
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Right, 2);
  EXPECT_EQ(r.Bottom, 0);
  EXPECT_TRUE(ClampRect(TLayerRect{5, 0, 9, 0}, TPixelRows{black, 12, 3, 1}).Empty());
}

// The rules walk a rectangle row by row and reuse a pixel's result for a neighbour with the same
// inputs: a whole row must come out as each of its pixels composited alone. The row repeats
// each of layer, target and mask pixel while another of them changes.
TEST(Compositing, RowsComeOutAsSinglePixels) {
  const std::array<uint8_t, 4> layers[] = {{10, 200, 30, 255}, {10, 200, 30, 255}, {10, 200, 30, 255},
                                           {0, 0, 0, kUntouched}, {90, 90, 90, 255}, {90, 90, 90, 255},
                                           {90, 90, 90, 255}, {40, 20, 10, 128}, {40, 20, 10, 128}};
  const std::array<uint8_t, 4> targets[] = {{255, 255, 255, kPaper}, {255, 255, 255, kPaper}, {255, 255, 255, 255},
                                            {1, 2, 3, 255},           {60, 70, 80, 255},        {60, 70, 80, 255},
                                            {61, 70, 80, 255},        {60, 70, 80, 0},          {60, 70, 80, 0}};
  const std::array<uint8_t, 4> masks[] = {{255, 255, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255},
                                          {255, 255, 255, 255}, {128, 128, 128, 255}, {128, 128, 128, 255},
                                          {128, 128, 128, 255}, {200, 10, 10, 255}, {10, 10, 200, 255}};
  constexpr int n = 9;
  struct Rule {
    const char* name;
    std::function<void(const TPixelRows&, const TPixelRows&, const TPixelRows&, const TLayerRect&)> run;
  } rules[] = {
      {"alpha", [](auto& l, auto& t, auto&, auto& r) { BlendLayerAlpha(l, t, 150, r); }},
      {"multiply", [](auto& l, auto& t, auto&, auto& r) { BlendLayerMode(l, t, 200, bmMultiply, r); }},
      {"soft light", [](auto& l, auto& t, auto&, auto& r) { BlendLayerMode(l, t, 256, bmSoftLight, r); }},
      {"luminosity", [](auto& l, auto& t, auto&, auto& r) { BlendLayerMode(l, t, 100, bmLuminosity, r); }},
      {"mask", [](auto& l, auto& t, auto& m, auto& r) { BlendLayerMask(l, t, m, 256, false, 0, r); }},
      {"mask, inverted, screen", [](auto& l, auto& t, auto& m, auto& r) { BlendLayerMask(l, t, m, 180, true, bmScreen, r); }},
  };
  for (const bool premultiplied : {false, true}) {
    for (const Rule& rule : rules) {
      uint8_t layer[4 * n], target[4 * n], mask[4 * n];
      for (int i = 0; i < n; ++i) {
        std::copy(layers[i].begin(), layers[i].end(), layer + 4 * i);
        std::copy(targets[i].begin(), targets[i].end(), target + 4 * i);
        std::copy(masks[i].begin(), masks[i].end(), mask + 4 * i);
      }
      uint8_t alone[4 * n];
      std::copy(target, target + 4 * n, alone);
      // Premultiplied layers read their fourth byte as coverage, the others as a marker.
      const TPixelRows L{layer, 4 * n, n, 1, premultiplied}, M{mask, 4 * n, n, 1};
      for (int i = 0; i < n; ++i)
        rule.run(L, TPixelRows{alone, 4 * n, n, 1}, M, TLayerRect{i, 0, i, 0});
      rule.run(L, TPixelRows{target, 4 * n, n, 1}, M, TLayerRect{0, 0, n - 1, 0});
      for (int i = 0; i < 4 * n; ++i)
        EXPECT_EQ(target[i], alone[i]) << rule.name << (premultiplied ? ", premultiplied" : "") << ", pixel " << i / 4
                                       << " byte " << i % 4;
    }
  }
}

TEST(Compositing, FourthBytesOfEveryPixel) {
  // Rows with padding beyond their pixels: the padding stays as it is.
  uint8_t rows[2 * 12];
  for (int i = 0; i < 24; ++i) rows[i] = static_cast<uint8_t>(i);
  SetFourthBytes(TPixelRows{rows, 12, 2, 2}, kPaper);
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 12; ++i) {
      const int at = 12 * y + i;
      EXPECT_EQ(rows[at], i < 8 && i % 4 == 3 ? kPaper : at) << at;
    }
}

TEST(Compositing, FourthBytesOfRowsOfEveryWidth) {
  // Widths round the sixteen pixels looked at together, with one wrong byte at each place of a
  // row otherwise right (so a block with one wrong pixel is not passed over), and rows all wrong.
  for (int width = 1; width <= 40; ++width)
    for (int wrong = -1; wrong < width; ++wrong) {
      const int stride = 4 * width + 8;
      std::vector<uint8_t> rows(static_cast<size_t>(stride) * 3);
      for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 7 + 1);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < width; ++x)
          if (x != wrong) rows[static_cast<size_t>(y * stride + 4 * x + 3)] = kPaper;
      std::vector<uint8_t> want = rows;
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) want[static_cast<size_t>(y * stride + 4 * x + 3)] = kPaper;
      SetFourthBytes(TPixelRows{rows.data(), stride, width, 3}, kPaper);
      EXPECT_EQ(rows, want) << "width " << width << ", wrong pixel " << wrong;
    }
}

TEST(PatternGeometry, ModulusAndVectors) {
  struct Case {
    int v, m, want;
  } cases[] = {{7, 3, 1}, {-1, 3, 2}, {-3, 3, 0}, {0, 1, 0}, {-7, 5, 3}, {5, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(PositiveMod(c.v, c.m), c.want) << c.v << " mod " << c.m;
  float x = 0, y = 0;
  TransformVector(2, 3, TMatrixx{1, 2, 3, 4, 100, 100}, x, y);  // the translation is left out
  EXPECT_FLOAT_EQ(x, 11);
  EXPECT_FLOAT_EQ(y, 16);
  const float box[4] = {10, 10, 20, 30};
  float out[4];
  TransformRectVectors(box, TMatrixx{-1, 0, 0, 1, 5, 5}, out);
  EXPECT_FLOAT_EQ(out[0], -10);
  EXPECT_FLOAT_EQ(out[2], -20);
  EXPECT_FLOAT_EQ(out[3], 30);
}

TEST(ObjectBounds, BezierBoundsSamplesTheCurve) {
  struct Case {
    const char* name;
    float p[8];
    float margin;
    float want[4];  // min x, min y, max x, max y
  } cases[] = {
      {"a straight curve", {0, 0, 3, 0, 7, 0, 10, 0}, 1, {-1, -1, 11, 1}},
      {"an arch reaches its middle sample", {0, 0, 0, 40, 10, 40, 10, 0}, 0, {0, 0, 10, 30}},
  };
  for (const Case& c : cases) {
    float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f, margin = c.margin;
    BezierBounds(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], c.p[6], c.p[7], minx, miny, maxx, maxy, margin);
    EXPECT_NEAR(minx, c.want[0], 1e-4) << c.name;
    EXPECT_NEAR(miny, c.want[1], 1e-4) << c.name;
    EXPECT_NEAR(maxx, c.want[2], 1e-4) << c.name;
    EXPECT_NEAR(maxy, c.want[3], 1e-4) << c.name;
  }
  // An extreme between samples (t = 0.05 here) lies outside the box.
  float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f, margin = 0;
  BezierBounds(0, 0, 0, 100, 0, -100, 0, 0, minx, miny, maxx, maxy, margin);
  EXPECT_LT(maxy, 28.86f);  // the true maximum, 28.87 at t = 0.211, is larger
  // The growing rectangle takes its first rectangle as it is.
  TGrowingRect g;
  g.Add(10, 20, 5, 8);
  EXPECT_EQ(g.left, 10);
  EXPECT_EQ(g.right, 5);
  g.Add(0, 0, 30, 30);
  EXPECT_EQ(g.left, 0);
  EXPECT_EQ(g.bottom, 30);
}

TEST(ShadingSampler, ColourRules) {
  // Exponential functions from 0 to 1: gray, RGB, CMYK outputs.
  auto exponential = [](std::vector<float> c0, std::vector<float> c1) {
    auto fn = std::make_unique<TFunc>();
    fn->FunctionType = 2;
    fn->n = 1;
    for (float v : {0.0f, 1.0f}) *fn->domain.Add() = v;
    for (float v : c0) *fn->c0.Add() = v;
    for (float v : c1) *fn->c1.Add() = v;
    return fn;
  };
  struct Case {
    const char* name;
    int ikind;
    std::vector<float> c0, c1;
    double t;
    uint32_t want;  // 0x00BBGGRR
  } cases[] = {
      {"grey", 1, {0}, {1}, 0.5, 0x808080},
      {"rgb", 3, {1, 0, 0}, {0, 0, 1}, 1, 0xFF0000},
      {"cmyk cyan", 4, {1, 0, 0, 0}, {1, 0, 0, 0}, 0.3, 0xFFFF00},
  };
  for (const Case& c : cases) {
    TShadingRec sh;
    sh.shadingtype = 2;
    sh.coords[2] = 100;
    sh.color.ikind = c.ikind;
    sh.func = exponential(c.c0, c.c1);
    TShadingSampler s(sh, CmykToRgbPlain);
    ASSERT_TRUE(s.Usable()) << c.name;
    uint32_t colour = 0;
    ASSERT_TRUE(s.ColourAt(c.t * 100, 7, colour)) << c.name;
    EXPECT_EQ(colour, c.want) << c.name;
  }
  // Axial: before the start only with /Extend, zero-length axis paints t0.
  TShadingRec sh;
  sh.shadingtype = 2;
  sh.coords[2] = 100;
  sh.color.ikind = 1;
  sh.func = exponential({0}, {1});
  uint32_t colour = 0;
  EXPECT_FALSE(TShadingSampler(sh, CmykToRgbPlain).ColourAt(-5, 0, colour));
  sh.extend0 = true;
  EXPECT_TRUE(TShadingSampler(sh, CmykToRgbPlain).ColourAt(-5, 0, colour));
  EXPECT_EQ(colour, 0u);
  sh.coords[2] = 0;
  EXPECT_TRUE(TShadingSampler(sh, CmykToRgbPlain).ColourAt(50, 50, colour));
  EXPECT_EQ(colour, 0u);
  // Radial from a point to radius 10: inside at its parameter, outside only with extension.
  TShadingRec rad;
  rad.shadingtype = 3;
  rad.coords[5] = 10;
  rad.color.ikind = 1;
  rad.func = exponential({0}, {1});
  TShadingSampler rs(rad, CmykToRgbPlain);
  ASSERT_TRUE(rs.ColourAt(5, 0, colour));
  EXPECT_EQ(colour & 0xFF, 128u);
  EXPECT_FALSE(rs.ColourAt(20, 0, colour));
  rad.extend1 = true;
  EXPECT_TRUE(TShadingSampler(rad, CmykToRgbPlain).ColourAt(20, 0, colour));
  EXPECT_EQ(colour & 0xFF, 255u);
  // The same cache slot gives the same colour; t1 = t0 is not cached (no division by zero).
  rad.domain[1] = rad.domain[0];
  EXPECT_TRUE(TShadingSampler(rad, CmykToRgbPlain).ColourOfParameter(0, colour));
  // Function arrays: one output per component.
  TShadingRec arr;
  arr.shadingtype = 2;
  arr.coords[2] = 1;
  arr.color.ikind = 3;
  arr.funcs.push_back(exponential({1}, {1}));
  arr.funcs.push_back(exponential({0}, {0}));
  arr.funcs.push_back(exponential({0}, {1}));
  ASSERT_TRUE(TShadingSampler(arr, CmykToRgbPlain).ColourAt(1, 0, colour));
  EXPECT_EQ(colour, 0xFF00FFu);
  // Mesh types are not sampled.
  arr.shadingtype = 4;
  EXPECT_FALSE(TShadingSampler(arr, CmykToRgbPlain).Usable());
}
