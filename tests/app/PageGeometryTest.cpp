// The arithmetic of page painting: painting state, shown box, the window of a very large page
// that the view shows, and the cut to the visible rectangle while typing; and the part bitmaps
// that hold a window of a logical page.
#include <gtest/gtest.h>

#include <QPainter>

#include "platform/gdi/Canvas.h"
#include "render/BitmapPart.h"
#include "render/PageGeometry.h"

using namespace vellumor;

TEST(PageGeometry, PaintingStateFollowsViewRotationThenRotate) {
  struct Case {
    int start, rotate, state;
  } cases[] = {
      {0, 0, 0},  {0, 90, 2}, {0, 180, 3}, {0, 270, 1}, {1, 90, 0},  {1, 180, 2}, {1, 270, 3}, {2, 90, 3},
      {2, 180, 1}, {2, 270, 0}, {3, 90, 1},  {3, 180, 0}, {3, 270, 2}, {2, 45, 2},  {1, 360, 1}, {7, 90, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(TurnedState(c.start, c.rotate), c.state) << c.start << " " << c.rotate;
}

TEST(PageGeometry, ShownBoxIsTheCropBoxCutToTheMediaBoxOnAllSides) {
  TPageRec page;
  page.mediabox = TPageBox{0, 0, 600, 800};
  EXPECT_FLOAT_EQ(ShownBox(page).x2, 600);
  page.hascropbox = true;
  page.cropbox = TPageBox{-20, 10, 700, 900};
  const TPageBox b = ShownBox(page);
  EXPECT_FLOAT_EQ(b.x1, 0);
  EXPECT_FLOAT_EQ(b.y1, 10);
  EXPECT_FLOAT_EQ(b.x2, 600);
  EXPECT_FLOAT_EQ(b.y2, 800);

  int32_t w = 0, h = 0;
  PagePixelSize(TPageBox{0, 0, 595.276f, 841.89f}, 96, 100, w, h);
  EXPECT_EQ(w, 794);
  EXPECT_EQ(h, 1123);
  // Halves go to the even neighbour: 1.5 pt at 72 dpi.
  PagePixelSize(TPageBox{0, 0, 2.5f, 3.5f}, 72, 100, w, h);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 4);
}

// The window covers every pixel of the unturned page that lands inside the view after turning,
// and is never larger than the view.
TEST(PageGeometry, PartialSurfaceWindowCoversWhatTheViewShows) {
  const int32_t w = 3000, h = 4000, vw = 800, vh = 600;
  struct Place {
    int32_t px, py;
  } places[] = {{0, 0}, {-500, -700}, {100, 50}, {-2900, -2900}, {-10, 300}, {700, -5}};
  for (int state = 0; state < 4; ++state) {
    for (const Place& p : places) {
      SCOPED_TRACE(testing::Message() << "state " << state << " at " << p.px << "," << p.py);
      const TSurfaceWindow win = PartialSurfaceWindow(state, w, h, p.px, p.py, vw, vh);
      const bool sideways = state == 1 || state == 2;
      const int32_t tw = sideways ? h : w, th = sideways ? w : h;  // the turned page
      EXPECT_LE(win.ww, sideways ? vh : vw);
      EXPECT_LE(win.wh, sideways ? vw : vh);
      int outside = 0, seen = 0;
      for (int32_t vy = 0; vy < vh; ++vy)
        for (int32_t vx = 0; vx < vw; ++vx) {
          const int64_t tx = vx - p.px, ty = vy - p.py;  // in the turned page
          if (tx < 0 || ty < 0 || tx >= tw || ty >= th) continue;
          int64_t ux = tx, uy = ty;
          switch (state) {
            case 1: ux = w - 1 - ty, uy = tx; break;  // top edge on the left
            case 2: ux = ty, uy = h - 1 - tx; break;  // top edge on the right
            case 3: ux = w - 1 - tx, uy = h - 1 - ty; break;
            default: break;
          }
          ++seen;
          if (ux < win.sx || ux >= int64_t{win.sx} + win.ww || uy < win.sy || uy >= int64_t{win.sy} + win.wh)
            ++outside;
        }
      EXPECT_EQ(outside, 0) << "of " << seen;
      // In turned states the window is exactly what is seen.
      if (state != 0 && seen > 0) {
        EXPECT_EQ(int64_t{win.ww} * win.wh, seen);
      }
    }
  }
  // A page scrolled fully out of view gets an empty window, never a negative one.
  const TSurfaceWindow gone = PartialSurfaceWindow(0, w, h, -5000, 0, vw, vh);
  EXPECT_EQ(gone.ww, 0);
}

TEST(PageGeometry, VisibleRectangleCutsTheShownBox) {
  // 72 dpi at 100 %: one pixel per unit; the page is 600 x 800.
  const TPageBox shown{0, 0, 600, 800};
  struct Case {
    int state;
    int sx, sy, ex, ey;
    TPageBox box;
    int pixfx, pixfy, divx, divy;
  } cases[] = {
      // Upright: columns along x, rows down from the top.
      {0, 100, 200, 299, 249, {100, 550, 300, 600}, 100, 550, -100, -200},
      // Sides outside the page leave its edges.
      {0, -50, -50, 99, 49, {0, 750, 100, 800}, 0, 750, 0, 0},
      // Upside down: columns from the right edge, rows up from the bottom.
      {3, 0, 0, 99, 49, {500, 0, 600, 50}, 500, 0, -500, -750},
      // A quarter to the left: columns down from the top edge, rows from the right edge.
      {1, 0, 0, 49, 99, {500, 750, 600, 800}, 500, 750, -500, 0},
      // A quarter to the right: columns up from the bottom, rows from the left edge.
      {2, 0, 0, 49, 99, {0, 0, 100, 50}, 0, 0, 0, -750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " rect " << c.sx << "," << c.sy);
    const TVisibleCut cut = CutToVisibleRect(shown, c.state, 72, 100, c.sx, c.sy, c.ex, c.ey);
    EXPECT_FLOAT_EQ(cut.box.x1, c.box.x1);
    EXPECT_FLOAT_EQ(cut.box.y1, c.box.y1);
    EXPECT_FLOAT_EQ(cut.box.x2, c.box.x2);
    EXPECT_FLOAT_EQ(cut.box.y2, c.box.y2);
    EXPECT_EQ(cut.w, static_cast<int>(c.box.x2 - c.box.x1));
    EXPECT_EQ(cut.h, static_cast<int>(c.box.y2 - c.box.y1));
    EXPECT_EQ(cut.pixfx, c.pixfx);
    EXPECT_EQ(cut.pixfy, c.pixfy);
    EXPECT_EQ(cut.divx, c.divx);
    EXPECT_EQ(cut.divy, c.divy);
  }
}

TEST(BitmapPart, WindowsMapLogicalToPhysicalPixels) {
  TBitmapPart b;
  b.SetPhysicalWidth(20);
  b.SetPhysicalHeight(10);
  b.SetLogicalWidth(1000);
  b.SetLogicalHeight(800);
  b.SetStartPosX(300);
  b.SetStartPosY(400);
  EXPECT_EQ(b.PhysicalWidth(), 20);
  EXPECT_EQ(b.LogicalWidth(), 1000);
  b.image.fill(Qt::white);
  EXPECT_TRUE(b.Canvas().SetPixel(303, 404, gdi::RGB(255, 0, 0)));
  EXPECT_EQ(b.image.pixel(3, 4), qRgb(255, 0, 0));
  // Outside the window nothing is written.
  EXPECT_FALSE(b.Canvas().SetPixel(10, 10, gdi::RGB(255, 0, 0)));
  // A rectangle in logical coordinates lands shifted by the start position.
  b.Canvas().FillRect(305, 402, 307, 403, gdi::RGB(0, 0, 255));
  b.Canvas().ReleasePainter();
  EXPECT_EQ(b.image.pixel(5, 2), qRgb(0, 0, 255));
  EXPECT_EQ(b.image.pixel(7, 2), qRgb(255, 255, 255));

  // Writing Width makes it whole again.
  b.SetWidth(30);
  EXPECT_EQ(b.StartPosX(), 0);
  EXPECT_EQ(b.StartPosY(), 0);
  EXPECT_EQ(b.LogicalWidth(), 30);
  EXPECT_EQ(b.PhysicalWidth(), 30);
}

// The fourth byte is a marker: drawing composes onto surfaces as onto opaque pixels, and pixels
// no call touched keep their marker.
TEST(BitmapPart, FourthByteIsAMarkerNeverAlpha) {
  TBitmapPart b;
  b.SetWidth(10);
  b.SetHeight(10);
  ASSERT_EQ(b.image.format(), QImage::Format_RGB32);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) b.GetScanline(y)[x * 4 + 0] = 255, b.GetScanline(y)[x * 4 + 1] = 255,
                                 b.GetScanline(y)[x * 4 + 2] = 255, b.GetScanline(y)[x * 4 + 3] = 129;
  gdi::TGraphics g(b.Canvas());
  gdi::TGraphicsPath path;
  path.AddLine(0, 0, 4, 0);
  path.AddLine(4, 0, 4, 4);
  path.AddLine(4, 4, 0, 4);
  path.CloseFigure();
  g.FillPath(gdi::RGB(255, 0, 0), 128, path);
  b.Canvas().ReleasePainter();
  // Half red over white: pink, not red blended by the marker as alpha.
  const uint8_t* inside = b.GetScanline(2) + 2 * 4;
  EXPECT_NEAR(inside[2], 255, 1);
  EXPECT_NEAR(inside[1], 127, 2);
  EXPECT_NEAR(inside[0], 127, 2);
  EXPECT_NE(inside[3], 129);
  const uint8_t* untouched = b.GetScanline(8) + 8 * 4;
  EXPECT_EQ(untouched[3], 129);
  EXPECT_EQ(untouched[0], 255);
  // Another surface drawn onto this one is copied as opaque pixels whatever its fourth bytes.
  TBitmapPart src;
  src.SetWidth(2);
  src.SetHeight(2);
  src.image.fill(qRgba(0, 0, 255, 0));
  QPainter* p = b.Canvas().Painter();
  p->drawImage(QPoint(6, 6), src.image);
  b.Canvas().ReleasePainter();
  EXPECT_EQ(b.image.pixel(6, 6) & 0xFFFFFF, 0x0000FFu);
}
