// The colour adjustments and the convolution filter on small pictures: the rules' own numbers,
// palette pictures changed through their palette, the selection, stopping part way.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bitmapeditor/ColorAdjust.h"
#include "bitmapeditor/ConvolutionFilter.h"
#include "bitmapeditor/RgbHsl.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// Channels are plain ints because HslToRgb writes its results through int references. The
// defaulted comparison is what EXPECT_EQ uses.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Red goes into the low byte, the order setpixel takes. Nothing is masked, so a channel outside 0
// to 255 would spill into its neighbours.
uint32_t Pack(Rgb c) { return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16; }
Rgb At(const dib& d, int x, int y) {
  const uint32_t v = getpixel(d, x, y);
  return {static_cast<int>(v & 255), static_cast<int>(v >> 8 & 255), static_cast<int>(v >> 16 & 255)};
}

// A 24-bit picture of the given colours, one row.
dib Row(const std::vector<Rgb>& colours) {
  dib d;
  newdib(d, static_cast<int32_t>(colours.size()), 1, 24);
  for (size_t x = 0; x < colours.size(); ++x) setpixel(d, static_cast<int32_t>(x), 0, Pack(colours[x]));
  return d;
}

// Lets a failed comparison print the three channels. It has to stay in the same namespace as Rgb
// for the test library to find it.
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

}  // namespace

TEST(HslToRgb, TheRulesCorners) {
  // Hue, saturation and lightness run from 0 to 255, and hue closes its circle: 0 and 255 give the
  // same red. Greys come out one above their lightness, 0 giving 1 and 127 giving 128, while 255
  // stays 255.
  struct Case {
    int h, s, l;
    Rgb rgb;
  } cases[] = {{0, 255, 127, {255, 0, 0}},   {255, 255, 127, {255, 0, 0}},   {43, 255, 127, {253, 255, 0}},
               {128, 255, 127, {0, 253, 255}}, {0, 0, 127, {128, 128, 128}}, {0, 0, 255, {255, 255, 255}},
               {0, 0, 0, {1, 1, 1}},           {85, 128, 200, {172, 227, 172}}, {170, 255, 64, {0, 0, 130}}};
  for (const Case& c : cases) {
    Rgb out{};
    HslToRgb(c.h, c.s, c.l, out.r, out.g, out.b);
    EXPECT_EQ(out, c.rgb) << c.h << " " << c.s << " " << c.l;
  }
}

TEST(ColorAdjust, EachRuleOnTruecolourPixels) {
  // Without a mask or a progress callback the whole picture is changed. The lambdas below hold it
  // by reference, so it must outlive the loop over the cases.
  const TPixelScope all;
  // Some rules show best in numbers. Saturation moves channels away from 128 or onto it, so at
  // +100 the 200 goes to 255, 60 to 0, and 128 stays. Poster at 4 clears the low four bits: 15
  // becomes 0 and 255 becomes 240. Solar decides for the whole pixel, so at level 1 (255, 255,
  // 251) keeps its blue.
  struct Case {
    const char* name;
    std::function<bool(dib&)> op;
    // Input pixels form one row and are compared with the output at the same position. The
    // neighbours matter for the histogram stretch, which works from the row's range of 50 to 150.
    std::vector<Rgb> in, out;
  } cases[] = {
      {"grey", [&](dib& d) { return DibGrayscale(d, all); }, {{255, 0, 0}, {0, 0, 255}}, {{76, 76, 76}, {28, 28, 28}}},
      {"desaturate", [&](dib& d) { return Saettigung(d, all, -100); }, {{200, 60, 0}}, {{128, 128, 128}}},
      {"saturate", [&](dib& d) { return Saettigung(d, all, 100); }, {{200, 60, 128}}, {{255, 0, 128}}},
      {"high-mid-shadow neutral", [&](dib& d) { return HighMidShadow(d, all, 255, 128, 0); },
       {{255, 255, 255}, {0, 0, 0}, {10, 200, 90}}, {{255, 255, 255}, {0, 0, 0}, {10, 200, 90}}},
      {"shadow above high acts as high", [&](dib& d) { return HighMidShadow(d, all, 100, 128, 200); },
       {{100, 100, 100}, {99, 99, 99}}, {{255, 255, 255}, {0, 0, 0}}},
      {"red up, blue out", [&](dib& d) { return RedGreenBlue(d, all, 100, 0, -100); }, {{200, 50, 90}, {100, 1, 1}},
       {{255, 50, 0}, {200, 1, 0}}},
      {"colorize", [&](dib& d) { return Colorize(d, all, 0, 255); }, {{255, 255, 255}, {128, 128, 128}},
       {{255, 253, 253}, {255, 0, 0}}},
      {"gamma 1", [&](dib& d) { return Gamma(d, all, 1.0); }, {{0, 77, 255}}, {{0, 77, 255}}},
      {"gamma 2", [&](dib& d) { return Gamma(d, all, 2.0); }, {{128, 0, 255}}, {{192, 0, 255}}},
      {"stretch", [&](dib& d) { return StretchHistogramm(d, all); }, {{50, 50, 50}, {100, 100, 100}, {150, 150, 150}},
       {{0, 0, 0}, {126, 126, 126}, {253, 253, 253}}},
      {"poster", [&](dib& d) { return DibPoster(d, all, 4); }, {{15, 240, 255}}, {{0, 240, 240}}},
      {"solar 1", [&](dib& d) { return DibSolar(d, all, 1); }, {{254, 254, 254}, {255, 255, 251}},
       {{1, 1, 1}, {255, 255, 251}}},
      {"solar 255", [&](dib& d) { return DibSolar(d, all, 255); }, {{0, 10, 20}}, {{255, 245, 235}}},
      {"brighter", [&](dib& d) { return Helligkeit(d, all, 100); }, {{200, 10, 0}}, {{255, 110, 100}}},
      {"contrast 0", [&](dib& d) { return Kontrast(d, all, 0); }, {{0, 200, 255}}, {{127, 127, 127}}},
      {"contrast 200", [&](dib& d) { return Kontrast(d, all, 200); }, {{127, 128, 3}}, {{0, 255, 0}}},
      {"contrast 100", [&](dib& d) { return Kontrast(d, all, 100); }, {{7, 128, 250}}, {{7, 128, 250}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dib d = Row(c.in);
    // The functions return true when they ran to the end; a stop through the progress callback
    // gives false.
    ASSERT_TRUE(c.op(d));
    for (size_t x = 0; x < c.out.size(); ++x) EXPECT_EQ(At(d, static_cast<int>(x), 0), c.out[x]) << x;
  }
}

TEST(ColorAdjust, PalettePicturesChangeTheirPaletteOnly) {
  dib d;
  newdib(d, 3, 2, 8);
  SetDibColor(d, 5, 255, 0, 0);
  setpixel(d, 1, 1, 5);
  // A selection has no effect on a palette picture: the palette is the whole picture's.
  dib mask;
  // No pixel of this mask is set, so a rule that respected it would change nothing at all.
  newdib(mask, 3, 2, 8);
  const TPixelScope selected{&mask, {}};
  ASSERT_TRUE(DibGrayscale(d, selected));
  EXPECT_EQ(getpixel(d, 1, 1), 5u) << "indexes stay";
  EXPECT_EQ(d.pal.rgb0[5].peRed, 76);
  // The palette is kept twice, in the entries used for looking up colours and in the bitmap
  // header; a change to one alone would leave them disagreeing.
  EXPECT_EQ(d.pmi->bmiColors[5].rgbRed, 76) << "both copies of the palette";
  EXPECT_EQ(d.pmi->bmiColors[5].rgbBlue, 76);

  // A 1-bit picture: its pixels inverted, padding included, the selection ignored; twice restores.
  dib one;
  newdib(one, 3, 2, 1);
  setpixel(one, 0, 0, 1);
  // The copy takes both rows in full, including the padding after the three pixels, so the later
  // comparison covers bytes that getpixel cannot reach.
  const std::vector<uint8_t> before(one.poi, one.poi + one.bytew * 2);
  ASSERT_TRUE(DibInvert(one, selected));
  EXPECT_EQ(getpixel(one, 0, 0), 0u);
  EXPECT_EQ(getpixel(one, 2, 1), 1u);
  EXPECT_EQ(one.poi[one.bytew - 1], 0xFF) << "the row's last byte too";
  ASSERT_TRUE(DibInvert(one, selected));
  // Inverting twice gives the old bytes back just when both passes touch the same bytes, padding
  // included.
  EXPECT_EQ(std::vector<uint8_t>(one.poi, one.poi + one.bytew * 2), before);

  // 16- and 32-bit pictures are never walked as 24-bit rows.
  dib wide;
  newdib(wide, 2, 1, 32);
  setpixel(wide, 0, 0, 0x102030);
  // Both calls report success and leave the pixel alone. If they did work on it, brightness would
  // add 50 and contrast 0 would bring the channels to 127.
  ASSERT_TRUE(Helligkeit(wide, {}, 50));
  ASSERT_TRUE(Kontrast(wide, {}, 0));
  EXPECT_EQ(getpixel(wide, 0, 0), 0x102030u);
}

TEST(ColorAdjust, TheSelectionAndStoppingPartWay) {
  dib d;
  newdib(d, 2, 3, 24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) setpixel(d, x, y, Pack({10, 20, 30}));
  dib mask;
  newdib(mask, 2, 3, 8);
  // One selected pixel out of six; the checks look at its neighbours to the left and below.
  setpixel(mask, 1, 0, 1);
  ASSERT_TRUE(DibInvert(d, TPixelScope{&mask, {}}));
  // Each channel becomes 255 minus itself: 10, 20, 30 turn into 245, 235, 225.
  EXPECT_EQ(At(d, 1, 0), (Rgb{245, 235, 225}));
  EXPECT_EQ(At(d, 0, 0), (Rgb{10, 20, 30}));
  EXPECT_EQ(At(d, 1, 1), (Rgb{10, 20, 30}));
  // The progress says stop at row 1 (50 %): rows from there on stay.
  std::vector<int> seen;
  // Returning false asks the operation to stop. With three rows, row 1 is reported as 50, and the
  // callback is asked before that row is changed.
  const TPixelScope stopping{nullptr, [&](int32_t p) {
                               seen.push_back(p);
                               return p < 50;
                             }};
  EXPECT_FALSE(Helligkeit(d, stopping, 1));
  // Rows finished before the stop keep their new values, so a caller that wants the old picture
  // after a false result must have saved it.
  EXPECT_EQ(At(d, 0, 0), (Rgb{11, 21, 31}));
  EXPECT_EQ(At(d, 0, 1), (Rgb{10, 20, 30}));
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 50}));
}

TEST(ConvolutionFilter, KernelsBordersAndRefusals) {
  // Sets the listed weights and relies on the others being zero by default. An index is 5 * column
  // + row, so 12 is the centre, 7 the pixel to the left, and 20 the one two to the right and two
  // up.
  auto kernel = [](int div, int bias, std::initializer_list<std::pair<int, int>> weights) {
    filtertype f;
    f.fxdiv = div;
    f.fxbias = bias;
    for (auto [k, w] : weights) f.fxmatrix[static_cast<size_t>(k)] = w;
    return f;
  };
  // 6 x 3, black but a white last column, a red pixel at (1, 1).
  auto picture = [] {
    dib d;
    newdib(d, 6, 3, 24);
    for (int y = 0; y < 3; ++y) setpixel(d, 5, y, Pack({255, 255, 255}));
    setpixel(d, 1, 1, Pack({200, 0, 0}));
    return d;
  };
  const TPixelScope all;
  {
    dib d = picture();
    const std::vector<uint8_t> before(d.poi, d.poi + d.bytew * 3);
    EXPECT_EQ(DibFilter(d, all, kernel(1, 0, {{12, 1}})), TFilterResult::done);
    // The bytes are compared rather than the pixels, so the row padding has to stay as well.
    EXPECT_EQ(std::vector<uint8_t>(d.poi, d.poi + d.bytew * 3), before) << "the identity kernel";
  }
  {
    dib d = picture();
    filtertype box = kernel(25, 0, {});
    box.fxmatrix.fill(1);
    ASSERT_EQ(DibFilter(d, all, box), TFilterResult::done);
    // At column 5 the window reads columns 3, 4, 5, 5, 5: three white ones of five, and 15 * 255 /
    // 25 = 153. At column 4 it reads 2, 3, 4, 5, 5, which leaves ten white values and 102.
    EXPECT_EQ(At(d, 5, 0).g, 153) << "15 white of 25 with the repeated edge";
    EXPECT_EQ(At(d, 4, 0).g, 102);
  }
  {
    // Column 4, row 0: the value two pixels right and two rows up, edges repeated.
    dib d = picture();
    ASSERT_EQ(DibFilter(d, all, kernel(1, 0, {{20, 1}})), TFilterResult::done);
    // Pixel (3, 2) reads (5, 0), which is white, and (0, 2) reads (2, 0), which is black.
    EXPECT_EQ(At(d, 3, 2), (Rgb{255, 255, 255}));
    EXPECT_EQ(At(d, 0, 2), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(d, 4, 0), (Rgb{255, 255, 255})) << "beyond the top and the right: the edge pixel";
  }
  {
    // Negative sums divide toward zero, then clamp; the selection keeps other pixels, which still
    // feed their neighbours.
    dib d = picture();
    dib mask;
    newdib(mask, 6, 3, 8);
    // Selects the pixel to the right of the red one. The red pixel lies outside the selection, so
    // it keeps its value, and its 200 is still read as a neighbour.
    setpixel(mask, 2, 1, 1);
    ASSERT_EQ(DibFilter(d, TPixelScope{&mask, {}}, kernel(1, 0, {{7, 1}})), TFilterResult::done);
    EXPECT_EQ(At(d, 2, 1), (Rgb{200, 0, 0})) << "the pixel to the left";
    EXPECT_EQ(At(d, 1, 1), (Rgb{200, 0, 0}));
    dib n = picture();
    ASSERT_EQ(DibFilter(n, all, kernel(2, 0, {{12, -7}})), TFilterResult::done);
    // The red 200 times -7 is -1400, halved -700, and the clamp brings it to 0.
    EXPECT_EQ(At(n, 1, 1), (Rgb{0, 0, 0}));
  }
  {
    // Weights whose sums pass 32 bits.
    dib d = picture();
    filtertype big = kernel(1 << 30, 0, {});
    big.fxmatrix.fill(1 << 30);
    ASSERT_EQ(DibFilter(d, all, big), TFilterResult::done);
    // Fifteen white neighbours give 15 * 255 * 2^30, far above 32 bits. Divided by 2^30 that is
    // 3825, clamped to 255; a sum that wrapped would lose this.
    EXPECT_EQ(At(d, 5, 1), (Rgb{255, 255, 255}));
  }
  {
    dib d = picture();
    const std::vector<uint8_t> before(d.poi, d.poi + d.bytew * 3);
    // A divisor of zero cannot be used, so the call is refused before any pixel changes, as the
    // byte comparison below confirms.
    EXPECT_EQ(DibFilter(d, all, kernel(0, 0, {{12, 1}})), TFilterResult::refused);
    dib pal;
    newdib(pal, 4, 4, 8);
    // A palette picture is no reason for refusal: the call reports done.
    EXPECT_EQ(DibFilter(pal, all, kernel(1, 0, {{0, 9}})), TFilterResult::done);
    EXPECT_EQ(std::vector<uint8_t>(d.poi, d.poi + d.bytew * 3), before);
  }
}

// ImageMagick's correlation with repeated edges agrees with our kernels pixel for pixel where no
// rounding enters (divisor 1), the selection aside.
TEST(ConvolutionFilter, AgreesWithImageMagicksCorrelation) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "convert missing";
  const testsupport::TempDir dir;
  dib d;
  newdib(d, 23, 17, 24);
  uint32_t seed = 12345;
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) {
      // A fixed seed gives the same noise in each run, so a failure can be repeated. The unsigned
      // product wraps by definition, and the shift drops the low eight bits, the least random ones
      // of such a generator.
      seed = seed * 1103515245u + 12345u;
      setpixel(d, x, y, seed >> 8 & 0xFFFFFF);
    }
  const auto in = dir / "in.png";
  ASSERT_NE(SaveDib_(d, in, kDibSavePng), 0);
  struct Case {
    const char* name;
    // The weights of each kernel add up to 1, for example 5 - 4 for the edge kernel, so brightness
    // is kept without a divisor.
    std::array<int32_t, 25> weights;  // fxmatrix order: column-major
    int bias;
  } cases[] = {
      {"shift", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 0},
      {"edge", {0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, -1, 5, -1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"emboss", {-1, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string kernel = "5x5:";
    for (int r = 0; r < 5; ++r)
      for (int col = 0; col < 5; ++col)
        kernel += (r || col ? "," : "") + std::to_string(c.weights[static_cast<size_t>(5 * col + r)]);
    const auto out = dir / (std::string(c.name) + ".png");
    const testsupport::CommandResult run =
        testsupport::Run({"convert", in.string(), "-virtual-pixel", "edge", "-morphology", "Correlate", kernel,
                          "-depth", "8", "PNG24:" + out.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    dib theirs = OpenDib(out, kDibOpenPng);
    ASSERT_TRUE(theirs.poi);
    dib ours;
    // DibFilter changes the picture it is given, so each kernel starts from a new copy and the
    // source stays as it was saved for ImageMagick.
    newdib(ours, 23, 17, 24);
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 23; ++x) setpixel(ours, x, y, getpixel(d, x, y));
    // The divisor stays at its default, as no case sets one.
    filtertype f;
    f.fxmatrix = c.weights;
    f.fxbias = c.bias;
    ASSERT_EQ(DibFilter(ours, {}, f), TFilterResult::done);
    int differing = 0;
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 23; ++x) differing += getpixel(ours, x, y) != getpixel(theirs, x, y);
    EXPECT_EQ(differing, 0);
  }
}
