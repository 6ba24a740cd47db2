// Selections of the picture frame: the outline points, the modes of the selection gestures, the
// magic wand, and floating pictures lifted, floated, pasted transparently, dropped partly
// outside and dragged back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmapeditor/PictureFrame.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

constexpr uint32_t kRed = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

dib SelPicture(int w, int h, uint32_t colour) {
  dib d;
  newdib(d, w, h, 24);
  recht_filled(d, 0, 0, w - 1, h - 1, colour);
  return d;
}

void SelectRect(TPictureFrame& f, int l, int t, int r, int b) {
  recht_filled(f.seldib, 0, 0, DibWidth(f.seldib) - 1, DibHeight(f.seldib) - 1, 0);
  recht_filled(f.seldib, l, t, r, b, 1);
  f.UpdateSelddib();
}

// A press, one move and the release, with the tool and modifiers given.
void Gesture(TPictureFrame& f, TEditorTool tool, TPoint32 from, TPoint32 to, TShiftState mods = {},
             TMouseButton button = TMouseButton::left) {
  f.Host().tool = tool;
  f.PaintBox1MouseDown(button, mods, from.x, from.y);
  f.PaintBox1MouseMove(mods, to.x, to.y);
  f.PaintBox1MouseUp(button, mods, to.x, to.y);
}

std::vector<TPoint32> Selected(const TPictureFrame& f) {
  std::vector<TPoint32> v;
  for (int y = 0; y < DibHeight(f.seldib); ++y)
    for (int x = 0; x < DibWidth(f.seldib); ++x)
      if (getpixel(f.seldib, x, y) == 1) v.push_back({x, y});
  return v;
}

}  // namespace

TEST(FrameSelection, OutlinePointsInScanOrder) {
  TPictureFrame f;
  f.LoadPicture(SelPicture(6, 6, kBlack), u"NONAME");
  SelectRect(f, 2, 2, 3, 3);
  const std::vector<TPoint32> expected{{2, 2}, {3, 2}, {2, 2}, {3, 2}, {2, 3}, {2, 3}, {3, 3}, {3, 3}};
  EXPECT_EQ(f.selpunkte.ps, expected);
  EXPECT_EQ(f.selpunkte.anz, 8);
  EXPECT_TRUE(f.selaktiv);
  EXPECT_EQ(f.selrect.Left, 2);
  EXPECT_EQ(f.selrect.Bottom, 3);
  // On the border every selected pixel is an outline point.
  SelectRect(f, 0, 4, 5, 5);
  int onBorder = 0;
  for (const TPoint32& p : f.selpunkte.ps) onBorder += p.y == 5 || p.x == 0 || p.x == 5;
  EXPECT_GE(onBorder, 6 + 1);
  EXPECT_EQ(f.selrect.Top, 4);
  EXPECT_EQ(f.selrect.Right, 5);
  // Points outside are ignored; an empty mask is no selection.
  f.AddOutlinePoint(6, 0);
  f.AddOutlinePoint(-1, 2);
  EXPECT_EQ(f.selrect.Right, 5);
  recht_filled(f.seldib, 0, 0, 5, 5, 0);
  f.UpdateSelddib();
  EXPECT_FALSE(f.selaktiv);
  EXPECT_EQ(f.selpunkte.anz, 0);
}

TEST(FrameSelection, MarchingOutlinePattern) {
  TPictureFrame f;
  f.LoadPicture(SelPicture(20, 20, kBlack), u"NONAME");
  SelectRect(f, 2, 2, 12, 12);
  EXPECT_FALSE(f.OutlineWhite(2, 2));
  EXPECT_TRUE(f.OutlineWhite(5, 2));
  f.Timer1Timer();
  f.Timer1Timer();
  EXPECT_EQ(f.selpos, 2);
  EXPECT_TRUE(f.OutlineWhite(3, 2)) << "the pattern moved two pixels";
  f.inPaint = true;
  f.Timer1Timer();
  EXPECT_EQ(f.selpos, 2) << "no ticks during a gesture";
  f.inPaint = false;
  for (int i = 0; i < 8; ++i) f.Timer1Timer();
  EXPECT_EQ(f.selpos, 0);
  f.ZoomInAt(0, 0);  // at 2:1 picture pixels decide
  EXPECT_TRUE(f.OutlineWhite(5, 2));
}

TEST(FrameSelection, ModifiersAddRemoveOrReplace) {
  TPictureFrame f;
  f.LoadPicture(SelPicture(12, 12, kBlack), u"NONAME");
  Gesture(f, TEditorTool::select, {1, 1}, {5, 5});  // (1, 1) to (4, 4)
  EXPECT_EQ(Selected(f).size(), 16u);
  Gesture(f, TEditorTool::select, {6, 6}, {9, 9}, {.shift = true});
  EXPECT_EQ(Selected(f).size(), 16u + 9u) << "Shift adds";
  Gesture(f, TEditorTool::select, {0, 0}, {3, 3}, {.ctrl = true});
  EXPECT_EQ(Selected(f).size(), 16u + 9u - 4u) << "Ctrl removes (1..2 by 1..2)";
  Gesture(f, TEditorTool::select, {10, 0}, {12, 2});
  EXPECT_EQ(Selected(f), (std::vector<TPoint32>{{10, 0}, {11, 0}, {10, 1}, {11, 1}})) << "none replaces";
  // Right-clicking inside deselects; with Shift it starts an additive rectangle instead.
  Gesture(f, TEditorTool::select, {10, 0}, {10, 0}, {}, TMouseButton::right);
  EXPECT_FALSE(f.selaktiv);
  SelectRect(f, 0, 0, 3, 3);
  Gesture(f, TEditorTool::select, {2, 2}, {7, 7}, {.shift = true}, TMouseButton::right);
  EXPECT_EQ(Selected(f).size(), 16u + 25u - 4u);
  // Square: equal sides, the shorter wins.
  f.SelectNone();
  f.Host().options.TypBox = 1;
  Gesture(f, TEditorTool::select, {0, 0}, {9, 3});
  EXPECT_EQ(Selected(f).size(), 9u);
  EXPECT_EQ(f.CanUndo, 3);
  EXPECT_FALSE(f.DragingNotFinished);
}

TEST(FrameSelection, FreeHandPolygon) {
  TPictureFrame f;
  f.LoadPicture(SelPicture(20, 20, kBlack), u"NONAME");
  f.Host().tool = TEditorTool::freesel;
  f.PaintBox1MouseDown(TMouseButton::left, {}, 2, 2);
  for (const TPoint32 p : {TPoint32{12, 2}, TPoint32{12, 12}, TPoint32{2, 12}, TPoint32{40, 40}})
    f.PaintBox1MouseMove({}, p.x, p.y);
  ASSERT_EQ(f.sel_.poi1.size(), 1u);
  EXPECT_EQ(f.sel_.poi1[0].back(), (TPoint32{19, 19})) << "moves are clamped to the paint box";
  f.PaintBox1MouseUp(TMouseButton::left, {}, 40, 40);
  EXPECT_FALSE(f.sel_.aktiv);
  EXPECT_EQ(getpixel(f.seldib, 7, 7), 1u);
  EXPECT_EQ(getpixel(f.seldib, 2, 2), 1u) << "the outline is part of the mask";
  EXPECT_EQ(getpixel(f.seldib, 1, 7), 0u);
  EXPECT_TRUE(f.selaktiv);
}

TEST(FrameSelection, MagicWand) {
  TPictureFrame f;
  dib d = SelPicture(8, 4, kWhite);
  recht_filled(d, 4, 0, 7, 3, kBlack);
  f.LoadPicture(d, u"NONAME");
  f.Host().options.TolEdit = 0;
  f.MagicWandSelect(1, 1);  // white: filled with 0, the white half changes
  EXPECT_EQ(Selected(f).size(), 16u);
  EXPECT_EQ(getpixel(f.seldib, 3, 3), 1u);
  f.MagicWandSelect(5, 1);  // black: filled with the last colour
  EXPECT_EQ(Selected(f).size(), 16u);
  EXPECT_EQ(getpixel(f.seldib, 4, 0), 1u);
  EXPECT_EQ(getpixel(f.di, 4, 0), kBlack) << "the picture is not touched";
  // A pixel inside the tolerance that already holds the fill value is not selected.
  dib grey;
  newdib(grey, 3, 1, 8);
  setpixel(grey, 0, 0, 5);
  setpixel(grey, 1, 0, 0);
  setpixel(grey, 2, 0, 5);
  f.LoadPicture(grey, u"NONAME");
  f.Host().options.TolEdit = 5;
  f.MagicWandSelect(0, 0);
  EXPECT_EQ(Selected(f), (std::vector<TPoint32>{{0, 0}, {2, 0}}));
  // Through the tool: an undo point, and Shift adds to the selection.
  f.Host().options.TolEdit = 0;
  f.LoadPicture(d, u"NONAME");
  f.Host().tool = TEditorTool::magic;
  f.PaintBox1MouseDown(TMouseButton::left, {}, 1, 1);
  f.PaintBox1MouseDown(TMouseButton::left, {.shift = true}, 5, 1);
  EXPECT_EQ(Selected(f).size(), 32u);
  EXPECT_EQ(f.CanUndo, 2);
}

TEST(FrameSelection, LiftingLeavesTheBackgroundColourFloatLeavesThePixels) {
  for (const bool floated : {false, true}) {
    SCOPED_TRACE(floated ? "Float first" : "lifted");
    TPictureFrame f;
    dib d = SelPicture(10, 10, kBlack);
    recht_filled(d, 2, 2, 4, 4, kRed);
    f.LoadPicture(d, u"NONAME");
    SelectRect(f, 2, 2, 4, 4);
    if (floated) f.MakeSelectionDragable();
    Gesture(f, TEditorTool::select, {3, 3}, {6, 6});
    EXPECT_EQ(getpixel(f.di, 2, 2), floated ? kRed : kWhite);
    EXPECT_EQ(getpixel(f.di, 5, 5), kRed);
    EXPECT_EQ(getpixel(f.di, 7, 7), kRed);
    EXPECT_EQ(getpixel(f.di, 8, 8), kBlack);
    EXPECT_TRUE(f.DragingNotFinished);
    EXPECT_EQ(f.selrect.Left, 5);
    EXPECT_EQ(f.DragCorner, (TPoint32{5, 5}));
    // Defloat fixes it; the selection stays.
    f.FinishDraging();
    EXPECT_EQ(f.tempdi.poi, nullptr);
    EXPECT_EQ(getpixel(f.di, 6, 6), kRed);
    EXPECT_TRUE(f.selaktiv);
  }
}

TEST(FrameSelection, TransparentPaste) {
  TPictureFrame f;
  f.LoadPicture(SelPicture(10, 10, kBlack), u"NONAME");  // col2 white
  dib paste;
  newdib(paste, 3, 1, 24);
  setpixel(paste, 0, 0, kRed);
  setpixel(paste, 1, 0, kWhite);
  setpixel(paste, 2, 0, kRed);
  dib mask;
  newdib(mask, 3, 1, 1);
  recht_filled(mask, 0, 0, 2, 0, 1);
  f.InitDraging(paste, mask, true, true, 99, true);
  f.PaintBox1MouseMove({}, 4, 4);
  EXPECT_EQ(getpixel(f.di, 5, 4), kBlack) << "col2 does not cover";
  f.Host().tool = TEditorTool::select;
  f.PaintBox1MouseDown(TMouseButton::left, {}, 4, 4);  // the next press drops it
  EXPECT_EQ(Selected(f), (std::vector<TPoint32>{{4, 4}, {6, 4}}));
  EXPECT_FALSE(f.dragtrans);
  EXPECT_EQ(getpixel(f.dragdi2, 1, 0), 0u) << "the transparent pixel left the floating mask";
  // Dragged again it is no longer transparent, but the mask keeps the white pixel out.
  Gesture(f, TEditorTool::select, {4, 4}, {4, 6});
  EXPECT_EQ(getpixel(f.di, 5, 6), kBlack);
  EXPECT_EQ(getpixel(f.di, 4, 6), kRed);
  EXPECT_EQ(getpixel(f.di, 4, 4), kBlack) << "the background came back";
}

// Dropped partly outside, the floating picture is clipped but kept whole, and keeps its own
// corner: dragging it back shows the clipped part where it belongs.
TEST(FrameSelection, DropPartlyOutsideAndBack) {
  TPictureFrame f;
  dib d = SelPicture(10, 10, kBlack);
  recht_filled(d, 2, 2, 4, 4, kRed);
  setpixel(d, 2, 2, 0x00FF00);
  f.LoadPicture(d, u"NONAME");
  SelectRect(f, 2, 2, 4, 4);
  Gesture(f, TEditorTool::select, {2, 2}, {0, 0});  // corner at (0, 0)
  Gesture(f, TEditorTool::select, {0, 0}, {-1, -1}, {});  // the press is inside; corner at (-1, -1)
  EXPECT_EQ(f.DragCorner, (TPoint32{-1, -1}));
  EXPECT_EQ(f.selrect.Left, 0) << "the outline is clipped";
  EXPECT_EQ(getpixel(f.di, 0, 0), kRed);
  Gesture(f, TEditorTool::select, {1, 1}, {4, 4});  // back by three
  EXPECT_EQ(f.DragCorner, (TPoint32{2, 2}));
  EXPECT_EQ(getpixel(f.di, 2, 2), 0x00FF00u) << "the clipped corner pixel is back";
  EXPECT_EQ(getpixel(f.di, 4, 4), kRed);
  EXPECT_EQ(getpixel(f.di, 0, 0), kBlack) << "the background came back";
  EXPECT_EQ(getpixel(f.di, 1, 4), kBlack);
  // A figure under the floating picture redraws it at its own corner.
  f.setcol1(0x00FF00);
  Gesture(f, TEditorTool::line, {0, 3}, {10, 4});  // (0, 3) to (9, 3)
  EXPECT_EQ(getpixel(f.di, 3, 3), kRed) << "the floating picture stays on top";
  EXPECT_EQ(getpixel(f.tempdi, 3, 3), 0x00FF00u) << "the line went under it";
  EXPECT_EQ(getpixel(f.di, 6, 3), 0x00FF00u);
  EXPECT_EQ(getpixel(f.di, 2, 2), 0x00FF00u) << "green corner pixel, still at (2, 2)";
}

// A free-hand selection's mask is ImageMagick's filled polygon but for the pixels on its
// boundary (where the two rasterisers may round differently).
TEST(FrameSelection, FreeHandMaskAgreesWithImageMagicksPolygonOracle) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "convert missing";
  const testsupport::TempDir dir;
  const std::vector<TPoint32> polygon{{5, 3}, {50, 10}, {30, 25}, {55, 40}, {8, 36}, {20, 20}};
  TPictureFrame f;
  f.LoadPicture(SelPicture(60, 45, kBlack), u"NONAME");
  f.Host().tool = TEditorTool::freesel;
  f.PaintBox1MouseDown(TMouseButton::left, {}, polygon[0].x, polygon[0].y);
  for (size_t i = 1; i < polygon.size(); ++i) f.PaintBox1MouseMove({}, polygon[i].x, polygon[i].y);
  f.PaintBox1MouseUp(TMouseButton::left, {}, polygon.back().x, polygon.back().y);
  std::string points;
  for (const TPoint32& p : polygon) points += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
  const auto out = dir / "polygon.png";
  const testsupport::CommandResult run = testsupport::Run({"convert", "-size", "60x45", "xc:black", "-fill", "white", "-stroke",
                                                           "white", "-draw", "polygon " + points, "-depth", "8",
                                                           "PNG24:" + out.string()});
  ASSERT_EQ(run.status, 0) << run.out;
  const dib theirs = OpenDib(out, kDibOpenPng);
  ASSERT_TRUE(theirs.poi);
  auto white = [&](int x, int y) { return (getpixel(theirs, x, y) & 0xFF) > 127; };
  int compared = 0, differing = 0;
  for (int y = 1; y < 44; ++y)
    for (int x = 1; x < 59; ++x) {
      bool uniform = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) uniform = uniform && white(x + dx, y + dy) == white(x, y);
      if (!uniform) continue;
      ++compared;
      differing += (getpixel(f.seldib, x, y) == 1) != white(x, y);
    }
  EXPECT_GT(compared, 1500);
  EXPECT_EQ(differing, 0);
}

// The rows' index range holds every outline point of those rows, on a ragged mask.
TEST(FrameSelection, OutlineRowsHoldEveryPointOfTheRows) {
  TPictureFrame f;
  f.LoadPicture(SelPicture(40, 30, kBlack), u"NONAME");
  uint32_t seed = 99;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      seed = seed * 1103515245u + 12345u;
      setpixel(f.seldib, x, y, (seed >> 16) % 3 == 0);
    }
  f.UpdateSelddib();
  for (const auto& [top, bottom] : {std::pair{0, 0}, std::pair{5, 9}, std::pair{13, 13}, std::pair{20, 40}}) {
    const auto [from, to] = f.OutlineRows(top, bottom);
    size_t inRows = 0, caught = 0;
    for (size_t i = 0; i < f.selpunkte.ps.size(); ++i) {
      const TPoint32 p = f.selpunkte.ps[i];
      if (p.y < top || p.y > bottom) continue;
      ++inRows;
      caught += i >= from && i < to;
    }
    EXPECT_GT(inRows, 0u);
    EXPECT_EQ(caught, inRows) << top << ".." << bottom;
    EXPECT_LT(to - from, inRows + 2 * 40 * 2 + 1) << "about the rows' points, not all";
  }
}
