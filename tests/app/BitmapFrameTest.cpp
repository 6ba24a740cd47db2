// The bitmap editor's picture frame as a widget, offscreen: mouse events through the window
// system paint and select, the rubber band shows in XOR while dragging and is gone after the
// release, zoomed views draw whole cells, the outline marches between gestures only, the readouts
// reach the window, and the text tool's lines become a floating picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "bitmapeditor/window/ChildFrame.h"
#include "platform/pixtrel3/screen/DibScreen.h"

using namespace vellumor;

namespace {

// The fill's corners are inclusive, hence w - 1 and h - 1. Colours hold red in the low byte, so
// 0x0000FF is red and 0xFF0000 would be blue, the reverse of qRgb.
dib FramePixels(int w, int h, uint32_t colour) {
  dib d;
  newdib(d, w, h, 24);
  recht_filled(d, 0, 0, w - 1, h - 1, colour);
  return d;
}

// The frame shown offscreen at a fixed size with a picture loaded.
struct ShownFrame {
  // An ASSERT cannot stand in a constructor, so a window that is not exposed in time only records
  // a failure and the test runs on.
  explicit ShownFrame(dib picture) {
    frame.resize(220, 160);
    frame.LoadPicture(std::move(picture), u"NONAME");
    frame.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }
  // Pending events run first so that queued repaints are in the picture. RGB32 makes every pixel
  // opaque, which lets it compare equal to a qRgb value.
  QImage Grab() {
    QApplication::processEvents();
    return frame.PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  TMDIChild frame;
};

}  // namespace

TEST(BitmapFrameWidget, LineByMouseWithXorRubberBand) {
  ShownFrame s(FramePixels(100, 80, 0x000000));
  TMDIChild& f = s.frame;
  f.Host().tool = TEditorTool::line;
  f.setcol1(0x0000FF);
  QWidget* box = f.PaintBox1;
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 20));
  QTest::mouseMove(box, QPoint(50, 20));
  EXPECT_TRUE(f.inPaint);
  const QImage during = s.Grab();
  EXPECT_EQ(during.pixel(30, 20), qRgb(255, 255, 255)) << "white XOR black";
  EXPECT_EQ(getpixel(f.di, 30, 20), 0u) << "the picture is untouched while dragging";
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(50, 20));
  EXPECT_FALSE(f.inPaint);
  // The line runs from (10, 20) to (49, 19), so x = 30 lies just past the middle, where y = 20 -
  // 20/39 = 19.49 falls to row 19.
  EXPECT_EQ(getpixel(f.di, 30, 19), 0x0000FFu) << "ends one pixel before the release point";
  const QImage after = s.Grab();
  EXPECT_EQ(after.pixel(30, 19), qRgb(255, 0, 0));
  EXPECT_EQ(after.pixel(30, 21), qRgb(0, 0, 0)) << "the band is gone";
  EXPECT_EQ(f.Host().caption, u"Vellumor: Limnery - NONAME* [1:1]");
}

TEST(BitmapFrameWidget, ZoomedViewDrawsWholeCells) {
  dib d = FramePixels(40, 30, 0xFFFFFF);
  setpixel(d, 3, 2, 0x00FF00);
  ShownFrame s(std::move(d));
  TMDIChild& f = s.frame;
  f.Host().tool = TEditorTool::zoom;
  QTest::mouseClick(f.PaintBox1, Qt::LeftButton, {}, QPoint(0, 0));
  QTest::mouseClick(f.PaintBox1, Qt::LeftButton, {}, QPoint(0, 0));
  // Two clicks lead from 1:1 to 3. The checks below count in cells of 3 x 3 screen pixels, so
  // another factor ends the test here.
  ASSERT_EQ(f.zoomin, 3);
  EXPECT_EQ(f.PaintBox1->width(), 120);
  const QImage view = s.Grab();
  // Picture pixel (3, 2) covers x from 3 * 3 = 9 to 11 and y from 2 * 3 = 6 to 8; x = 8 and x = 12
  // already belong to its white neighbours.
  for (int y = 6; y < 9; ++y)
    for (int x = 9; x < 12; ++x) EXPECT_EQ(view.pixel(x, y), qRgb(0, 255, 0)) << x << "," << y;
  EXPECT_EQ(view.pixel(12, 7), qRgb(255, 255, 255));
  EXPECT_EQ(view.pixel(8, 7), qRgb(255, 255, 255));
  // The right button zooms out again.
  QTest::mouseClick(f.PaintBox1, Qt::RightButton, {}, QPoint(0, 0));
  EXPECT_EQ(f.zoomin, 2);
}

TEST(BitmapFrameWidget, OutlineMarchesBetweenGesturesOnly) {
  ShownFrame s(FramePixels(60, 40, 0x808080));
  TMDIChild& f = s.frame;
  // With the timer stopped, the outline moves only when the test emits the timeout itself;
  // otherwise Grab, which processes events, could advance it.
  f.Timer1->stop();
  f.Host().tool = TEditorTool::select;
  QTest::mousePress(f.PaintBox1, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseMove(f.PaintBox1, QPoint(20, 20));
  QTest::mouseRelease(f.PaintBox1, Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_TRUE(f.selaktiv);
  // The release point is exclusive: released at 20, the selection ends at 19, and that column
  // carries the outline probed below.
  EXPECT_EQ(f.selrect.Right, 19);
  const QImage first = s.Grab();
  const QRgb before = first.pixel(19, 9);
  // Either colour will do, since only the change after five steps matters; the grey picture can be
  // neither.
  EXPECT_TRUE(before == qRgb(0, 0, 0) || before == qRgb(255, 255, 255));
  EXPECT_EQ(first.pixel(10, 10), qRgb(128, 128, 128)) << "inside stays the picture";
  for (int i = 0; i < 5; ++i) QMetaObject::invokeMethod(f.Timer1, "timeout");
  EXPECT_EQ(f.selpos, 5);
  EXPECT_NE(s.Grab().pixel(19, 9), before) << "five steps move the 5-pixel pattern by one cell";
  // Set by hand, the flag stands for a running gesture: the next timeout must leave selpos at 5.
  f.inPaint = true;
  QMetaObject::invokeMethod(f.Timer1, "timeout");
  EXPECT_EQ(f.selpos, 5);
  f.inPaint = false;
}

TEST(BitmapFrameWidget, ReadoutsReachTheWindow) {
  // Declared before the frame, the host outlives it. The mask in SetStatus keeps any panel number
  // within the two texts.
  struct Window : TPictureFrameHost {
    TEditorTool ToolDown() override { return TEditorTool::drop; }
    void SetStatus(int32_t panel, const std::u16string& text) override { texts[panel & 1] = text; }
    std::u16string texts[2];
  } window;
  ShownFrame s(FramePixels(50, 50, 0x1E140A));
  s.frame.SetWindowHost(&window);
  QTest::mouseMove(s.frame.PaintBox1, QPoint(7, 8));
  EXPECT_EQ(window.texts[0], u"( 7 , 8 )");
  // rfind from position 0 tests for a prefix, so what follows the dash stays open. 16777216 is 2
  // to the 24th, the colours of a 24-bit picture.
  EXPECT_EQ(window.texts[1].rfind(u"Picture: 50 x 50 x 16777216 - ", 0), 0u);
  // The low byte of 0x1E140A is 0x0A, hence red 10.
  EXPECT_EQ(s.frame.Host().readout[0], u"R 10");
  QTest::mouseClick(s.frame.PaintBox1, Qt::LeftButton, {}, QPoint(7, 8));
  EXPECT_EQ(s.frame.col1, 0x1E140Au);
  s.frame.SetWindowHost(nullptr);
}

TEST(BitmapFrameWidget, TextLinesBecomeAFloatingPicture) {
  ShownFrame s(FramePixels(200, 100, 0));
  TMDIChild& f = s.frame;
  f.setcol1(0xFFFFFF);
  f.textLines = {"Hi", "there"};
  f.textFont = QFont("DejaVu Sans", 14);
  f.PlaceTextAsSelection();
  ASSERT_EQ(f.PaintZeug, 99);
  // Read before the click, the size bounds the area searched for text pixels afterwards.
  const int w = DibWidth(f.dragdi1), h = DibHeight(f.dragdi1);
  // Only loose lower bounds, because glyph sizes depend on the fonts installed and Qt substitutes
  // a missing one.
  EXPECT_GT(w, 20);
  EXPECT_GT(h, 30);
  QTest::mouseMove(f.PaintBox1, QPoint(10, 10));
  QTest::mouseClick(f.PaintBox1, Qt::LeftButton, {}, QPoint(10, 10));
  // The click has already put the text into the picture, yet the drag stays open.
  EXPECT_TRUE(f.DragingNotFinished);
  int white = 0;
  for (int y = 10; y < 10 + h; ++y)
    for (int x = 10; x < 10 + w; ++x) white += getpixel(f.di, x, y) == 0xFFFFFFu;
  // Only pure white counts, so smoothed glyph edges are left out and the threshold is low.
  EXPECT_GT(white, 30);
  EXPECT_EQ(getpixel(f.di, 9, 9), 0u);
  EXPECT_TRUE(f.selaktiv) << "the text's pixels are selected";
}

// Only the destination's pixels are converted: a 1:16 view of a large picture and the source
// rectangle's placement.
TEST(BitmapFrameWidget, StretchDrawDibSamplesTheSourceRectangle) {
  dib d = FramePixels(8, 4, 0x0000FF);
  setpixel(d, 2, 1, 0x00FF00);
  QImage target(16, 8, QImage::Format_RGB32);
  // A new QImage has undefined contents; the black fill gives the check outside the destination a
  // known value.
  target.fill(Qt::black);
  QPainter painter(&target);
  // Source columns 1..4 and rows 1..2 (bottom row 1), doubled.
  StretchDrawDib(painter, 0, 0, 8, 4, d, 1, 1, 4, 2);
  painter.end();
  // Source column 2 is the second one taken and row 1 the first, so at double size the green pixel
  // fills x 2 to 3 and y 0 to 1. Two opposite corners are probed.
  EXPECT_EQ(target.pixel(2, 0), qRgb(0, 255, 0));
  EXPECT_EQ(target.pixel(3, 1), qRgb(0, 255, 0));
  EXPECT_EQ(target.pixel(4, 0), qRgb(255, 0, 0));
  EXPECT_EQ(target.pixel(9, 0), qRgb(0, 0, 0)) << "outside the destination nothing is drawn";
}

TEST(BitmapFrameWidget, FreeHandLineShowsWhileDrawing) {
  ShownFrame s(FramePixels(80, 60, 0x000000));
  TMDIChild& f = s.frame;
  f.Host().tool = TEditorTool::freesel;
  QWidget* box = f.PaintBox1;
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseMove(box, QPoint(40, 10));
  QTest::mouseMove(box, QPoint(40, 40));
  const QImage during = s.Grab();
  // Under XOR a pixel drawn twice returns to black, so a joint shared by both segments would show
  // as a gap.
  EXPECT_EQ(during.pixel(40, 10), qRgb(255, 255, 255)) << "the joint is drawn once";
  EXPECT_EQ(during.pixel(40, 25), qRgb(255, 255, 255));
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_TRUE(f.selaktiv);
  // The release closes the path from (40, 40) to (10, 10). The triangle holds points with x above
  // y: (35, 20) is inside and 1 in the mask, (15, 30) outside and 0.
  EXPECT_EQ(getpixel(f.seldib, 35, 20), 1u) << "inside the triangle";
  EXPECT_EQ(getpixel(f.seldib, 15, 30), 0u);
  EXPECT_EQ(s.Grab().pixel(20, 30), qRgb(0, 0, 0)) << "the line is gone";
}
