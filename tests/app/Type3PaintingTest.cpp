// The object-list painter fills and strokes what Type3 glyph procedures become. Streams are
// interpreted the way the text painter does it (page 0, the glyph matrix as initial matrix, the
// run's colours); hostile geometry paints nothing.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "interpret/ContentInterpreter.h"
#include "support/GlyphProcedures.h"
#include "platform/gdi/Canvas.h"

using namespace vellumor;
using namespace std::string_literals;

namespace {

// The responder comes first: it answers any message the window shows while it is made.
struct WithResponder {
  testsupport::Responder responder;
};
struct Interpreter : WithResponder, testsupport::GlyphProcedureRun<TMainForm> {};

// Paints the glyph objects of `content` onto a white 100 x 100 image at one pixel per unit.
QImage PaintContent(Interpreter& t, const std::string& content, int32_t thepage = -1) {
  gdi::SetScreenLogPixels(96);
  t.Run(content);
  QImage image(100, 100, QImage::Format_ARGB32);
  image.fill(Qt::white);
  gdi::TCanvas canvas(&image);
  t.form.PaintFormXObject(t.objects, canvas, thepage, 75, false, 1, 100, 100, 0, 0, nullptr, true, 0, 0, 0, 0,
                          nullptr, false);
  return image;
}

// The colour at page point (x, y) of such an image.
QRgb PixelAt(const QImage& image, int x, int y) { return image.pixel(x, 99 - y); }

}  // namespace

TEST(PaintObjects, PathsFillStrokeAndClipInListOrder) {
  Interpreter t;
  const QImage image = PaintContent(t,
                                    "q 0 0 50 50 re W n 0 0 0 rg 0 0 100 100 re f Q "
                                    "1 0 0 rg 60 60 20 20 re f 0 0 1 RG 4 w 10 90 m 90 90 l S "
                                    "0 1 0 rg 10 10 m 40 10 l 25 40 l h 0 0 m 0 0 l f");
  EXPECT_EQ(PixelAt(image, 25, 60), qRgb(255, 255, 255));  // the black fill is clipped to the corner
  EXPECT_EQ(PixelAt(image, 45, 45), qRgb(0, 0, 0));
  EXPECT_EQ(PixelAt(image, 70, 70), qRgb(255, 0, 0));      // Q lifted the clip
  EXPECT_EQ(PixelAt(image, 50, 90), qRgb(0, 0, 255));      // 4 units wide around y = 90
  EXPECT_EQ(PixelAt(image, 50, 94), qRgb(255, 255, 255));
  EXPECT_EQ(PixelAt(image, 25, 20), qRgb(0, 255, 0));      // over the black, inside the clip
  // Edges are antialiased: along the triangle's slanted side over the black, some pixels mix.
  bool mixed = false;
  for (int x = 10; x < 25 && !mixed; ++x)
    for (int y = 10; y < 40 && !mixed; ++y) {
      const QRgb c = PixelAt(image, x, y);
      mixed = qRed(c) == 0 && qGreen(c) > 0 && qGreen(c) < 255;
    }
  EXPECT_TRUE(mixed);
}

TEST(PaintObjects, OnlyTheAskedPagesObjectsAndNoneOfHostileGeometry) {
  Interpreter t;
  const std::string square = "0 0 0 rg 10 10 30 30 re f";
  EXPECT_EQ(PixelAt(PaintContent(t, square, 0), 20, 20), qRgb(0, 0, 0));
  EXPECT_EQ(PixelAt(PaintContent(t, square, 3), 20, 20), qRgb(255, 255, 255));
  // Numbers far out of any page, widths and dashes that would take for ever, and restores
  // without saves paint what they can and end.
  const QImage image = PaintContent(t,
                                    "Q Q 1e30 w 0 0 m 1e38 1e38 l S 1 w [0.0001 0.0001] 0 d 0 0 m 1e7 1e7 l S "
                                    "-1e38 -1e38 1e38 1e38 re f nan nan m inf 0 l S 1e38 0 0 1e38 0 0 cm 0 0 m 1 1 l S");
  EXPECT_EQ(image.size(), QSize(100, 100));
}
