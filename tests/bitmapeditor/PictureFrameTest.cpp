// The picture frame's store and view without a window: the undo store's depth and what an undo
// restores, failed copies, zoom steps and their ends, scroll clamping, the caption, the picture
// information and which part of the picture a repaint draws.
#include <gtest/gtest.h>

#include <string>

#include "bitmapeditor/PictureFrame.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

dib FramePicture(int w, int h, uint32_t colour, int bits = 24) {
  dib d;
  newdib(d, w, h, bits);
  recht_filled(d, 0, 0, w - 1, h - 1, colour);
  return d;
}

// A frame whose copies fail once `failAfter` more have been made.
class FailingFrame : public TPictureFrame {
 public:
  dib MakeDIBCopy(const dib& d) override {
    if (failAfter == 0) {
      OutOfMemory();
      return {};
    }
    if (failAfter > 0) --failAfter;
    return TPictureFrame::MakeDIBCopy(d);
  }
  int failAfter = -1;
};

}  // namespace

// Each change marks one pixel; the store keeps the states before the last three.
TEST(PictureFrame, UndoKeepsThreeStepsAndEvictsTheOldest) {
  TPictureFrame f;
  f.LoadPicture(FramePicture(4, 4, 0), u"NONAME");
  for (uint32_t step = 1; step <= 4; ++step) {
    ASSERT_TRUE(f.SaveForUndo());
    setpixel(f.di, 0, 0, step);
  }
  EXPECT_EQ(f.CanUndo, 3);
  for (uint32_t expect : {3u, 2u, 1u}) {
    f.LoadFromUndo();
    EXPECT_EQ(getpixel(f.di, 0, 0), expect);
  }
  EXPECT_EQ(f.CanUndo, 0);
  const int updates = f.Host().menuUpdates;
  f.LoadFromUndo();
  EXPECT_EQ(getpixel(f.di, 0, 0), 1u) << "a fourth undo changes nothing";
  EXPECT_EQ(f.Host().menuUpdates, updates + 1) << "but updates the menus";
  EXPECT_TRUE(f.changed);
}

TEST(PictureFrame, FailedCopyStopsTheChangeAndKeepsTheStore) {
  FailingFrame f;
  f.LoadPicture(FramePicture(4, 4, 0), u"NONAME");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.SaveForUndo());
  setpixel(f.di, 1, 1, 9);
  f.SelectAll();  // a selection: the next undo point copies the mask too
  ASSERT_EQ(f.CanUndo, 3);
  for (const int after : {0, 1}) {
    SCOPED_TRACE(after);
    f.failAfter = after;  // 0: the picture's copy fails; 1: the mask's
    f.Host().messages.clear();
    EXPECT_FALSE(f.SaveForUndo());
    ASSERT_EQ(f.Host().messages.size(), 1u);
    EXPECT_EQ(f.Host().messages[0], u"Error: Not enough memory for this function!!!");
    EXPECT_EQ(f.CanUndo, 3);
  }
  f.failAfter = -1;
  // Every entry kept has its picture: undoing never empties the frame.
  while (f.CanUndo > 0) {
    f.LoadFromUndo();
    ASSERT_NE(f.di.poi, nullptr);
  }
  // A tool whose undo point fails leaves the picture alone.
  f.failAfter = 0;
  f.Host().tool = TEditorTool::brush;
  f.Host().options.SizeEdit = 1;
  f.PaintBox1MouseDown(TMouseButton::left, {}, 2, 2);
  f.PaintBox1MouseUp(TMouseButton::left, {}, 2, 2);
  EXPECT_EQ(getpixel(f.di, 2, 2), 0u);
  EXPECT_FALSE(f.inPaint);
}

TEST(PictureFrame, UndoOfAnotherSizeResizesPaintBoxAndMask) {
  TPictureFrame f;
  f.LoadPicture(FramePicture(6, 30, 0xFFFFFF), u"NONAME");
  f.ZoomInAt(0, 0);  // 2:1
  ASSERT_TRUE(f.SaveForUndo());
  // A command turns the picture: new size, new mask, the paint box follows.
  f.di = FramePicture(50, 40, 0);
  newdib(f.seldib, 50, 40, 1);
  f.ZoomInAt(0, 0);
  f.ZoomOutAt(0, 0);
  ASSERT_EQ(f.Host().paintW, 100);
  f.LoadFromUndo();
  EXPECT_EQ(DibWidth(f.di), 6);
  EXPECT_EQ(f.Host().paintW, 12);
  EXPECT_EQ(f.Host().paintH, 60);
  EXPECT_EQ(f.Host().zoomSet, (TPoint32{2, 1}));
  // The mask is remade at the restored size (it had the other picture's).
  EXPECT_EQ(DibWidth(f.seldib), 6);
  EXPECT_EQ(DibHeight(f.seldib), 30);
  f.SelectAll();
  EXPECT_EQ(f.selrect.Right, 5);
  EXPECT_EQ(f.selrect.Bottom, 29);
}

TEST(PictureFrame, UndoRestoresSelectionAndFloatingState) {
  TPictureFrame f;
  f.LoadPicture(FramePicture(10, 10, 0x111111), u"NONAME");
  f.SelectAll();
  recht_filled(f.seldib, 0, 0, 9, 9, 0);
  recht_filled(f.seldib, 2, 2, 4, 4, 1);
  f.UpdateSelddib();
  ASSERT_TRUE(f.SaveForUndo());  // as the Float command does
  f.MakeSelectionDragable();
  ASSERT_TRUE(f.DragingNotFinished);
  f.dragtrans = true;
  f.SelectNone();
  EXPECT_FALSE(f.DragingNotFinished);
  f.LoadFromUndo();  // back to before Select none
  EXPECT_TRUE(f.selaktiv);
  EXPECT_TRUE(f.DragingNotFinished);
  EXPECT_TRUE(f.dragtrans);
  EXPECT_EQ(DibWidth(f.dragdi1), 3);
  EXPECT_EQ(getpixel(f.dragdi2, 2, 2), 1u);
  EXPECT_EQ(f.DragCorner, (TPoint32{2, 2}));
  f.LoadFromUndo();  // back to before floating: a selection without floating picture
  EXPECT_TRUE(f.selaktiv);
  EXPECT_FALSE(f.DragingNotFinished);
  EXPECT_EQ(f.dragdi1.poi, nullptr);
  f.LoadFromUndo();  // before Select all: no selection, the mask cleared but kept
  EXPECT_FALSE(f.selaktiv);
  ASSERT_NE(f.seldib.poi, nullptr);
  EXPECT_EQ(getpixel(f.seldib, 3, 3), 0u);
}

TEST(PictureFrame, ZoomStepsAndEnds) {
  TPictureFrame f;
  f.LoadPicture(FramePicture(100, 80, 0), u"NONAME");
  struct Step {
    bool in;
    int zin, zout, item;
  } steps[] = {{false, 1, 2, 16}, {true, 1, 1, 15}, {true, 2, 1, 14}, {true, 3, 1, 13}};
  for (const Step& s : steps) {
    if (s.in) f.ZoomInAt(0, 0);
    else f.ZoomOutAt(0, 0);
    EXPECT_EQ(f.zoomin, s.zin);
    EXPECT_EQ(f.zoomout, s.zout);
    EXPECT_EQ(f.Host().zoomItem, s.item);
  }
  for (int i = 0; i < 20; ++i) f.ZoomInAt(0, 0);
  EXPECT_EQ(f.zoomin, 16);
  EXPECT_EQ(f.Host().zoomItem, 0);
  EXPECT_EQ(f.Host().paintW, 1600);
  f.ZoomInAt(0, 0);
  EXPECT_EQ(f.zoomin, 16) << "16:1 is the end";
  for (int i = 0; i < 40; ++i) f.ZoomOutAt(0, 0);
  EXPECT_EQ(f.zoomin, 1);
  EXPECT_EQ(f.zoomout, 16);
  EXPECT_EQ(f.Host().zoomItem, 30);
  EXPECT_EQ(f.Host().caption, u"Vellumor: Limnery - NONAME [1:16]");
}

TEST(PictureFrame, ZoomKeepsThePointInViewWithinTheScrollRanges) {
  TPictureFrame f;
  f.Host().viewport = {200, 100};
  f.LoadPicture(FramePicture(300, 200, 0), u"NONAME");
  f.ZoomInAt(150, 100);  // 2:1: the point (150, 100) is at (300, 200), centred
  EXPECT_EQ(f.Host().scroll, (TPoint32{200, 150}));
  f.ZoomInAt(590, 390);  // near the lower right end: each clamped to its own range
  EXPECT_EQ(f.zoomin, 3);
  EXPECT_EQ(f.Host().scroll, (TPoint32{900 - 200, 600 - 100}));
  f.ZoomOutAt(0, 0);
  EXPECT_EQ(f.Host().scroll, (TPoint32{0, 0}));
}

TEST(PictureFrame, CaptionAndPictureInformation) {
  TPictureFrame f;
  f.LoadPicture(FramePicture(640, 480, 0), u"NONAME");
  f.ZoomOutAt(0, 0);
  EXPECT_EQ(f.Host().caption, u"Vellumor: Limnery - NONAME [1:2]");
  ASSERT_TRUE(f.SaveForUndo());
  EXPECT_EQ(f.Host().caption, u"Vellumor: Limnery - NONAME* [1:2]");
  for (int i = 0; i < 4; ++i) f.ZoomInAt(0, 0);
  EXPECT_EQ(f.Host().caption, u"Vellumor: Limnery - NONAME* [4:1]");
  f.ScrollBox1MouseMove({}, 0, 0);
  EXPECT_EQ(f.Host().status[1].rfind(u"Picture: 640 x 480 x 16777216 - 900 KByte", 0), 0u)
      << testsupport::ShowUtf16(f.Host().status[1]);
  f.LoadPicture(FramePicture(10, 10, 0, 8), u"pic.bmp");
  EXPECT_EQ(f.PictureInformation().rfind(u"Picture: 10 x 10 x 256 - 0 KByte", 0), 0u);
  EXPECT_EQ(f.col2, 255u) << "a new picture's background colour is its last";
}

TEST(PictureFrame, RepaintDrawsWholeZoomCellsOfTheVisiblePart) {
  TPictureFrame f;
  f.LoadPicture(FramePicture(200, 100, 0), u"NONAME");
  f.ZoomInAt(0, 0);
  f.ZoomInAt(0, 0);  // 3:1
  const TPaintRects r = f.PaintRectangles(5, 7, 100, 50);
  EXPECT_EQ(r.destLeft, 3);
  EXPECT_EQ(r.destTop, 6);
  EXPECT_EQ(r.destWidth, 102);  // 100 + 5 mod 3, up to a multiple of 3
  EXPECT_EQ(r.destHeight, 51);
  EXPECT_EQ(r.srcLeft, 1);
  EXPECT_EQ(r.srcTop, 2);
  EXPECT_EQ(r.srcWidth, 34);
  EXPECT_EQ(r.srcHeight, 17);
  EXPECT_EQ(r.srcBottomRow, 100 - 17 - 2);
  for (int i = 0; i < 3; ++i) f.ZoomOutAt(0, 0);  // 1:2
  const TPaintRects z = f.PaintRectangles(10, 0, 50, 40);
  EXPECT_EQ(z.destLeft, 10);
  EXPECT_EQ(z.srcLeft, 20);
  EXPECT_EQ(z.srcWidth, 100);
}

TEST(PictureFrame, ColoursOfPaletteAndTrueColourPictures) {
  TPictureFrame f;
  dib pal = FramePicture(2, 2, 0, 8);
  SetDibColor(pal, 5, 10, 20, 30);
  f.LoadPicture(pal, u"NONAME");
  int32_t r = 0, g = 0, b = 0;
  f.PixelToRGB(5, r, g, b);
  EXPECT_EQ((std::array{r, g, b}), (std::array{10, 20, 30}));
  f.setcol1(5);
  EXPECT_EQ(f.Host().swatch[0], 0x1E140Au);
  TPictureFrame::SplitRGB(0x1E140A, r, g, b);
  EXPECT_EQ((std::array{r, g, b}), (std::array{10, 20, 30}));
  f.LoadPicture(FramePicture(2, 2, 0), u"NONAME");
  f.setcol2(0x0000FF);
  EXPECT_EQ(f.Host().swatch[1], 0x0000FFu);
}
