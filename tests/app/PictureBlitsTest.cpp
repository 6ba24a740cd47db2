// The picture blits: stencils painting a colour (MaskBlt, MaskBlt2), colour keys on direct and
// palette pictures (TransBlt, TransBltPalette), mirroring by negative sizes, and the resampling
// of a picture through a matrix (TransFormPicture).
#include <gtest/gtest.h>

#include <chrono>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "render/BitmapPart.h"

using namespace vellumor;

namespace {

struct Blits {
  testsupport::Responder responder;
  TMainForm form;
  TBitmapPart target;
  Blits(int w = 200, int h = 60) {
    target.SetWidth(w);
    target.SetHeight(h);
    target.image.fill(Qt::white);
  }
  QRgb At(int x, int y) {
    target.Canvas().ReleasePainter();
    return target.image.pixel(x, y) & 0xFFFFFF;
  }
  // The first and last column of row y painted dark (the edges of a smoothly stretched picture
  // may take a trace of their neighbour).
  std::pair<int, int> Painted(int y) {
    target.Canvas().ReleasePainter();
    int first = -1, last = -1;
    for (int x = 0; x < target.image.width(); ++x)
      if (qRed(target.image.pixel(x, y)) < 128) {
        if (first < 0) first = x;
        last = x;
      }
    return {first, last};
  }
};

// A 24-bit picture of w x 1 pixels, columns from the left in the given colours (0xRRGGBB).
dib Row24(const std::vector<uint32_t>& colours) {
  dib d;
  newdib(d, static_cast<int32_t>(colours.size()), 1, 24);
  for (size_t i = 0; i < colours.size(); ++i) {
    const uint32_t c = colours[i];
    setpixel(d, static_cast<int32_t>(i), 0, ((c >> 16) & 255) | (c & 0xFF00) | ((c & 255) << 16));
  }
  return d;
}

// A 1-bit picture of one row: the samples given (0 black, 1 white in the default palette).
dib Stencil(const std::vector<int>& samples) {
  dib d;
  newdib(d, static_cast<int32_t>(samples.size()), 1, 1);
  for (size_t i = 0; i < samples.size(); ++i) setpixel(d, static_cast<int32_t>(i), 0, samples[i]);
  return d;
}

}  // namespace

// Where each blit puts a picture 10 pixels wide at x1 = 100, with positive and negative sizes.
// The picture's last column leaves the background, so the mirrored order shows.
TEST(PictureBlits, PlacementAndMirroring) {
  std::vector<uint32_t> cols(10, 0x000000);
  cols[9] = 0xFFFFFF;
  const dib pic = Row24(cols);  // black, keyed white at the end
  std::vector<int> black(10, 0), white(10, 1);
  black[9] = 1;
  white[9] = 0;
  const dib paintsblack = Stencil(black);  // MaskBlt2 inverted paints the black samples
  const dib paintswhite = Stencil(white);  // MaskBlt paints the white samples
  struct Case {
    const char* name;
    int xw;
    int start;  // leftmost column covered
  } cases[] = {
      {"MaskBlt2", 10, 100}, {"MaskBlt2", -10, 91}, {"MaskBlt", 10, 99},
      {"MaskBlt", -10, 90},  {"TransBlt", 10, 100}, {"TransBlt", -10, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.xw);
    Blits t;
    const std::string name = c.name;
    if (name == "MaskBlt2")
      t.form.MaskBlt2(t.target.Canvas(), 100, 20, c.xw, 10, gdi::RGB(0, 0, 0), paintsblack, true, true, &t.target);
    else if (name == "MaskBlt")
      t.form.MaskBlt(t.target.Canvas(), 100, 20, c.xw, 10, gdi::RGB(0, 0, 0), paintswhite, false);
    else
      t.form.TransBlt(t.target.Canvas(), 100, 20, c.xw, 10, pic, 255, 255, 255, 255, 255, 255);
    const auto run = t.Painted(24);
    // Positive sizes: the first nine columns painted, the tenth not; negative: mirrored.
    EXPECT_EQ(run.first, c.xw > 0 ? c.start : c.start + 1);
    EXPECT_EQ(run.second, c.xw > 0 ? c.start + 8 : c.start + 9);
  }
}

TEST(PictureBlits, StencilWeightsAndInversion) {
  const dib mask = Stencil({0, 1});  // black, then white
  struct Case {
    bool invert;
    QRgb left, right;
  } cases[] = {
      // Without invert the white pixels take the colour: 255 gives (255 x 255) >> 8 = 254, and
      // the weight 0 leaves the background at (255 x 255) >> 8 too.
      {false, 0x00FE00, 0xFE0000},
      {true, 0xFE0000, 0x00FE00},
  };
  for (const Case& c : cases) {
    Blits t;
    t.target.image.fill(qRgb(0, 255, 0));
    t.form.MaskBlt2(t.target.Canvas(), 10, 10, 20, 10, gdi::RGB(255, 0, 0), mask, c.invert, true, &t.target);
    EXPECT_EQ(t.At(12, 12), c.left) << c.invert;
    EXPECT_EQ(t.At(27, 12), c.right) << c.invert;
    // Written straight into the bitmap, an opaque pixel stays opaque.
    EXPECT_EQ(t.target.GetScanline(12)[12 * 4 + 3], 255);
  }
}

TEST(PictureBlits, MaskBlt2KeepsToTheClipAndTheWindow) {
  Blits t;
  TBitmapPart window;
  window.SetPhysicalWidth(50);
  window.SetPhysicalHeight(50);
  window.SetLogicalWidth(1000);
  window.SetLogicalHeight(1000);
  window.SetStartPosX(500);
  window.SetStartPosY(500);
  window.image.fill(Qt::white);
  const QRegion clip(10, 0, 10, 50);  // pixel columns 10..19 of the window
  window.Canvas().SelectClipRgn(&clip);
  const dib mask = Stencil({0});
  t.form.MaskBlt2(window.Canvas(), 480, 480, 60, 60, gdi::RGB(0, 0, 255), mask, true, true, &window);
  EXPECT_EQ(window.image.pixel(15, 5) & 0xFFFFFF, 0x0000FEu);
  EXPECT_EQ(window.image.pixel(5, 5) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(window.image.pixel(25, 5) & 0xFFFFFF, 0xFFFFFFu);
}

// A picture stretched a million pixels wide onto a small target costs only the pixels that land
// on it: the temporary covers the part inside the target.
TEST(PictureBlits, HugeStretchMakesOnlyTheVisiblePart) {
  Blits t;
  const dib mask = Stencil({0, 1});
  const dib pic = Row24({0x000000, 0xFFFFFF});
  const auto start = std::chrono::steady_clock::now();
  t.form.MaskBlt2(t.target.Canvas(), -500000, 0, 1000000, 1000000, gdi::RGB(0, 0, 0), mask, true, true, &t.target);
  t.form.TransBlt(t.target.Canvas(), -500000, 0, 1000000, 1000000, pic, 250, 255, 250, 255, 250, 255);
  t.form.MaskBlt(t.target.Canvas(), -500000, 0, 1000000, 1000000, gdi::RGB(0, 0, 0), mask, false);
  // Generous: a full temporary would be 4 TB.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(t.At(50, 30), 0u);  // the black half covers the target
}

TEST(PictureBlits, ColourKeysShowTheBackground) {
  {
    Blits t;
    t.target.image.fill(qRgb(0, 255, 0));
    // Near white (within 250..255) is keyed; the grey is not.
    const dib pic = Row24({0xFBFCFD, 0x808080});
    t.form.TransBlt(t.target.Canvas(), 11, 11, 20, 10, pic, 250, 255, 250, 255, 250, 255);
    EXPECT_EQ(t.At(14, 14), 0x00FF00u);
    EXPECT_EQ(t.At(25, 14), 0x808080u);
  }
  {
    Blits t;
    t.target.image.fill(qRgb(0, 255, 0));
    dib pic;
    newdib(pic, 2, 1, 8);
    SetDibColor(pic, 0, 255, 0, 0);
    SetDibColor(pic, 1, 0, 0, 255);
    setpixel(pic, 0, 0, 0);
    setpixel(pic, 1, 0, 1);
    t.form.TransBltPalette(t.target.Canvas(), 11, 11, 20, 10, pic, 0, 0);
    EXPECT_EQ(t.At(14, 14), 0x00FF00u);  // index 0 keyed
    EXPECT_EQ(t.At(25, 14), 0x0000FFu);
    // Mirrored: index 0 lands on the right.
    t.target.image.fill(qRgb(0, 255, 0));
    t.form.TransBltPalette(t.target.Canvas(), 31, 11, -20, 10, pic, 0, 0);
    EXPECT_EQ(t.At(14, 14), 0x0000FFu);
    EXPECT_EQ(t.At(25, 14), 0x00FF00u);
  }
}

TEST(PictureBlits, TransformedPictureCorners) {
  testsupport::Responder responder;
  TMainForm form;
  dib pic;
  newdib(pic, 4, 4, 24);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) setpixel(pic, x, y, 0x0000FF);  // red
  // 40 x 40 units turned by 45 degrees about (50, 50), sampled over 100 x 100 at 72 dpi.
  const float c = 40 * std::cos(M_PI / 4), s = 40 * std::sin(M_PI / 4);
  const TMatrixx m{c, s, -s, c, 50, 50 - s};
  for (bool isforword : {true, false}) {
    const dib out = form.TransFormPicture(pic, m, 0, 0, 100, 100, 100, 72, 0, 0, false, 100, isforword);
    ASSERT_EQ(DibWidth(out), 100);
    const uint32_t corner = getpixel(out, 1, 1), centre = getpixel(out, 50, 50);
    EXPECT_EQ(centre, 0x0000FFu);
    // With isforword the corners outside the picture are white; without, the edge repeats.
    EXPECT_EQ(corner, isforword ? 0xFFFFFFu : 0x0000FFu) << isforword;
  }
  // A matrix that cannot be inverted gives an unpainted picture of the size asked.
  const dib flat = form.TransFormPicture(pic, TMatrixx{1, 1, 1, 1, 0, 0}, 0, 0, 8, 6, 100, 72, 0, 0, false, 6, true);
  EXPECT_EQ(DibWidth(flat), 8);
  EXPECT_EQ(DibHeight(flat), 6);
}
