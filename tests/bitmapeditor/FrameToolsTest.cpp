// The frame's tools through its mouse handlers: line widths and angles, the square's shorter
// side, the fill and its refusals and stop, the sample's conversion by depth pair, the pipette
// and position readouts, the hand tool, retouch on palette pictures, placing a text and cursors.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "bitmapeditor/PictureFrame.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// The colour is a palette index when bits is 8. recht_filled includes both corners, hence w - 1
// and h - 1.
dib ToolPicture(int w, int h, uint32_t colour, int bits = 24) {
  dib d;
  newdib(d, w, h, bits);
  recht_filled(d, 0, 0, w - 1, h - 1, colour);
  return d;
}

// Collects (x, y) of the pixels that differ from the background; anything painted in the
// background colour itself goes unseen.
std::set<std::pair<int, int>> ToolPainted(const dib& d, uint32_t background) {
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < DibHeight(d); ++y)
    for (int x = 0; x < DibWidth(d); ++x)
      if (getpixel(d, x, y) != background) s.insert({x, y});
  return s;
}

// Sends a whole gesture without modifiers: press, one move, and release at the move's point. The
// points are mouse positions, which equal picture pixels only at 1:1. The tool stays set
// afterwards.
void Drag(TPictureFrame& f, TEditorTool tool, TPoint32 from, TPoint32 to, TMouseButton button = TMouseButton::left) {
  f.Host().tool = tool;
  f.PaintBox1MouseDown(button, {}, from.x, from.y);
  f.PaintBox1MouseMove({}, to.x, to.y);
  f.PaintBox1MouseUp(button, {}, to.x, to.y);
}

}  // namespace

TEST(FrameTools, LineWidthsAndAngles) {
  struct Case {
    const char* name;
    int width;
    TPoint32 from, to;  // the release point; the line ends one pixel before it
    // First and last painted row and column, both included. A release at (21, 11) ends the line at
    // (20, 10), so columns run 2..20. Width 4 covers rows 9..12 around row 10, and columns 8..11
    // around column 10.
    std::pair<int, int> rows, columns;
  } cases[] = {
      {"horizontal, width 1", 1, {2, 10}, {21, 11}, {10, 10}, {2, 20}},
      {"horizontal, width 4: offsets -1..2 downwards", 4, {2, 10}, {21, 11}, {9, 12}, {2, 20}},
      {"vertical, width 4: offsets to the left", 4, {10, 2}, {11, 21}, {2, 20}, {8, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPictureFrame f;
    f.LoadPicture(ToolPicture(30, 30, 0xFFFFFF), u"NONAME");
    f.Host().options.BreitEdit = c.width;
    Drag(f, TEditorTool::line, c.from, c.to);
    const auto painted = ToolPainted(f.di, 0xFFFFFF);
    ASSERT_FALSE(painted.empty());
    // The start values lie outside the 30 by 30 picture, so the first painted pixel replaces all
    // four.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (const auto& [x, y] : painted) minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    EXPECT_EQ(std::make_pair(minY, maxY), c.rows);
    EXPECT_EQ(std::make_pair(minX, maxX), c.columns);
    // As many pixels as the bounding box holds means a solid bar, for example 19 columns by 4
    // rows, 76 pixels.
    EXPECT_EQ(painted.size(), static_cast<size_t>((maxX - minX + 1) * (maxY - minY + 1))) << "no gaps";
    EXPECT_EQ(f.CanUndo, 1);
    EXPECT_EQ(f.PaintZeug, 0);
  }
}

TEST(FrameTools, SquareTakesTheShorterSide) {
  TPictureFrame f;
  f.LoadPicture(ToolPicture(50, 50, 0xFFFFFF), u"NONAME");
  f.Host().options.TypBox = 1;
  // The release point is left out, so the drag spans 40 by 10 and the side becomes 10. The outline
  // of such a square has 4 * 9 = 36 pixels.
  Drag(f, TEditorTool::shape, {0, 0}, {40, 10});
  const auto painted = ToolPainted(f.di, 0xFFFFFF);
  EXPECT_EQ(painted.size(), 36u) << "the outline of (0, 0) to (9, 9)";
  EXPECT_TRUE(painted.count({9, 9}));
  EXPECT_FALSE(painted.count({10, 0}));
  f.Host().options.StilBox = 1;
  f.Host().options.TypBox = 3;  // filled circle
  // This drag spans 11 by 20, so the circle fits 20..30 both ways and (25, 25) is its centre. The
  // picture is already white like col2, so the two paint colours checked below tell which button
  // was used.
  Drag(f, TEditorTool::shape, {20, 20}, {31, 40}, TMouseButton::right);
  EXPECT_EQ(getpixel(f.di, 25, 25), 0xFFFFFFu) << "the right button paints col2";
  EXPECT_EQ(f.paintcolor, f.col2);
  EXPECT_EQ(f.paint2color, f.col1);
}

TEST(FrameTools, RubberBandReadoutAndHandTool) {
  TPictureFrame f;
  f.LoadPicture(ToolPicture(400, 300, 0), u"NONAME");
  f.ZoomInAt(0, 0);  // 2:1
  f.Host().tool = TEditorTool::line;
  f.PaintBox1MouseDown(TMouseButton::left, {}, 10, 20);
  f.PaintBox1MouseMove({}, 31, 61);
  // At 2:1 mouse positions are halved and rounded down: (10, 20) is pixel (5, 10) and (31, 61) is
  // (15, 30). The size counts both end pixels: 15 - 5 + 1 = 11 and 30 - 10 + 1 = 21.
  EXPECT_EQ(f.Host().status[0], u"( 5 , 10 ) - >( 15 , 30 ) = ( 11 x 21 )");
  // The band is kept in mouse positions, not picture pixels, so this is 31 and not 15.
  EXPECT_EQ(f.PaintInfo.ox, 31) << "the band now ends at the mouse";
  f.PaintBox1MouseUp(TMouseButton::left, {}, 31, 61);
  f.PaintBox1MouseMove({}, 31, 61);
  EXPECT_EQ(f.Host().status[0], u"( 15 , 30 )");
  // The hand scrolls without an undo point and without marking the picture changed.
  TPictureFrame h;
  // A viewport smaller than the picture leaves room to scroll.
  h.Host().viewport = {100, 100};
  h.LoadPicture(ToolPicture(400, 300, 0), u"NONAME");
  h.Host().SetScrollPosition(50, 50);
  h.Host().tool = TEditorTool::hand;
  h.PaintBox1MouseDown(TMouseButton::left, {}, 100, 100);
  h.PaintBox1MouseMove({}, 90, 120);
  // The scroll position moves against the mouse: 10 to the left gives 50 + 10, 20 down gives 50 -
  // 20.
  EXPECT_EQ(h.Host().scroll, (TPoint32{60, 30}));
  h.PaintBox1MouseUp(TMouseButton::left, {}, 200, 200);
  // 100 past the press point on both axes would give -50; the position is held at 0.
  EXPECT_EQ(h.Host().scroll, (TPoint32{0, 0}));
  EXPECT_EQ(h.CanUndo, 0);
  EXPECT_FALSE(h.changed);
}

TEST(FrameTools, PipetteReadout) {
  TPictureFrame f;
  f.LoadPicture(ToolPicture(4, 4, 0x1E140A), u"NONAME");
  f.Host().tool = TEditorTool::drop;
  f.PaintBox1MouseMove({}, 1, 1);
  // Red is the lowest byte, so 0x1E140A reads as 10, 20, 30. A 24-bit picture has no index to
  // show.
  EXPECT_EQ(f.Host().readout, (std::array<std::u16string, 4>{u"R 10", u"G 20", u"B 30", u"I --"}));
  f.PaintBox1MouseDown(TMouseButton::right, {}, 1, 1);
  // The right button picks into col2, and picking a colour leaves no undo point.
  EXPECT_EQ(f.col2, 0x1E140Au);
  EXPECT_EQ(f.CanUndo, 0);
  dib pal = ToolPicture(4, 4, 5, 8);
  f.LoadPicture(pal, u"NONAME");
  f.PaintBox1MouseMove({}, 1, 1);
  EXPECT_EQ(f.Host().readout[3], u"I  5");
  // Index 5 of the grey ramp is shown as its colour, not as the index.
  EXPECT_EQ(f.Host().readoutColour, 0x050505u);
}

TEST(FrameTools, FillRefusalsAndStop) {
  TPictureFrame f;
  f.LoadPicture(ToolPicture(300, 300, 0xFFFFFF), u"NONAME");
  f.Host().tool = TEditorTool::fill;
  // Style 1 paints with a sample and none has been chosen, so the press must be refused before an
  // undo point is made.
  f.Host().options.FillStyleBox = 1;
  f.PaintBox1MouseDown(TMouseButton::left, {}, 1, 1);
  ASSERT_EQ(f.Host().messages.size(), 1u);
  EXPECT_EQ(f.Host().messages[0], u"You have to select a sample first!");
  EXPECT_EQ(f.CanUndo, 0);
  f.Host().options.FillStyleBox = 0;
  f.Host().stopAtPercent = 20;  // Escape part way
  f.PaintBox1MouseDown(TMouseButton::left, {}, 1, 1);
  EXPECT_EQ(getpixel(f.di, 1, 1), 0xFFFFFFu);
  EXPECT_EQ(f.CanUndo, 0) << "no undo entry";
  EXPECT_FALSE(f.changed);
  // Progress does not reach this percentage, so the same fill now runs to its end.
  f.Host().stopAtPercent = 1000;
  f.PaintBox1MouseDown(TMouseButton::left, {}, 1, 1);
  EXPECT_EQ(getpixel(f.di, 299, 299), 0u);
  EXPECT_EQ(f.CanUndo, 1);
  // With a selection the fill stays inside it.
  recht_filled(f.seldib, 0, 0, 9, 9, 1);
  // Needed after writing the mask directly: it derives selaktiv, selrect and the outline from
  // seldib.
  f.UpdateSelddib();
  // The picture is black after the last fill and the right button fills with white, so (9, 9), the
  // last selected pixel, changes while (10, 10) does not.
  f.PaintBox1MouseDown(TMouseButton::right, {}, 1, 1);
  EXPECT_EQ(getpixel(f.di, 9, 9), 0xFFFFFFu);
  EXPECT_EQ(getpixel(f.di, 10, 10), 0u);
  // Retouching needs 24 bits.
  f.LoadPicture(ToolPicture(4, 4, 1, 8), u"NONAME");
  // The refusal about the sample is still in the list; without clearing it the count of one would
  // not hold.
  f.Host().messages.clear();
  f.Host().tool = TEditorTool::retouch;
  f.PaintBox1MouseDown(TMouseButton::left, {}, 1, 1);
  ASSERT_EQ(f.Host().messages.size(), 1u);
  EXPECT_EQ(f.Host().messages[0], u"You can use this tool only with Truecolor pictures with 24 bits per pixel!");
  // A refused press must not open a gesture, or the following moves would be taken as part of it.
  EXPECT_FALSE(f.inPaint);
}

// The sample takes the picture's format: palette entries mapped to the nearest entry, colours
// written as they are, 16- and 32-bit samples through their colours.
TEST(FrameTools, MatchPatternToPictureByDepthPair) {
  TPictureFrame f;
  dib grey = ToolPicture(2, 1, 0, 8);  // grey ramp palette
  dib rgbSample = ToolPicture(2, 1, 0x0A0A0A);
  dib palSample = ToolPicture(2, 1, 1, 8);
  // Both pixels of palSample hold index 1, so this one entry decides their colour.
  SetDibColor(palSample, 1, 200, 100, 50);
  dib rgb32 = ToolPicture(2, 1, 0x123456, 32);
  struct Case {
    const char* name;
    // References to the dibs above, which therefore have to outlive the table. The picture only
    // sets the target format; the frame itself has nothing loaded.
    const dib& picture;
    const dib& sample;
    int bits;
    uint32_t value;
  } cases[] = {
      {"8 from 24: nearest entry", grey, rgbSample, 8, 10},
      {"8 from 8: the entry's colour, nearest", grey, palSample, 8, 117},
      {"24 from 8: the entry's colour", rgbSample, palSample, 24, 0x3264C8},
      {"24 from 24: a copy", rgbSample, rgbSample, 24, 0x0A0A0A},
      {"24 from 32: through the colours", rgbSample, rgb32, 24, 0x123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const dib m = f.MatchPatternToPicture(c.picture, c.sample);
    ASSERT_NE(m.poi, nullptr);
    EXPECT_EQ(DibBitCount(m), c.bits);
    EXPECT_EQ(getpixel(m, 1, 0), c.value);
  }
}

TEST(FrameTools, TextFollowsTheMouseUntilTheNextPress) {
  TPictureFrame f;
  f.LoadPicture(ToolPicture(20, 20, 0), u"NONAME");
  f.setcol1(0x00FF00);
  dib mask;
  newdib(mask, 3, 2, 1);
  setpixel(mask, 0, 0, 1);
  setpixel(mask, 2, 1, 1);
  // The mask starts to float at once, without a press, painted in col1. Moves carry it along until
  // a press drops it.
  f.PlaceMaskAsSelection(mask);
  EXPECT_EQ(f.PaintZeug, 99);
  f.PaintBox1MouseUp(TMouseButton::left, {}, 3, 3);
  EXPECT_TRUE(f.inPaint) << "a release does not drop it";
  f.PaintBox1MouseMove({}, 5, 5);
  EXPECT_EQ(getpixel(f.di, 5, 5), 0x00FF00u) << "the top-left corner at the mouse";
  EXPECT_EQ(getpixel(f.di, 6, 5), 0u);
  f.PaintBox1MouseMove({}, 8, 5);
  // Moving on restores the picture where the text was.
  EXPECT_EQ(getpixel(f.di, 5, 5), 0u);
  f.PaintBox1MouseDown(TMouseButton::left, {}, 10, 10);
  EXPECT_FALSE(f.inPaint);
  EXPECT_TRUE(f.DragingNotFinished);
  EXPECT_EQ(getpixel(f.di, 12, 11), 0x00FF00u);
  // Dropping at (10, 10) puts mask pixel (2, 1) at (12, 11). The selection takes the shape of the
  // mask, not its rectangle, so the unset pixel (1, 0) leaves (11, 10) unselected. The text is
  // still floating and can be dragged again.
  EXPECT_EQ(getpixel(f.seldib, 12, 11), 1u);
  EXPECT_EQ(getpixel(f.seldib, 11, 10), 0u);
}

TEST(FrameTools, CursorByToolAndModifier) {
  TPictureFrame f;
  f.LoadPicture(ToolPicture(20, 20, 0), u"NONAME");
  recht_filled(f.seldib, 0, 0, 4, 4, 1);
  f.UpdateSelddib();
  // The selection covers (0, 0) to (4, 4), so (1, 1) lies inside it and (10, 10) outside. Inside,
  // select and magic give 1001 while brush and zoom keep cursors of their own; Shift with Ctrl
  // gives 1015 even there.
  struct Case {
    TEditorTool tool;
    TShiftState mods;
    TPoint32 at;
    int cursor;
  } cases[] = {
      {TEditorTool::select, {}, {10, 10}, 1007}, {TEditorTool::select, {}, {1, 1}, 1001},
      {TEditorTool::select, {.shift = true, .ctrl = true}, {1, 1}, 1015}, {TEditorTool::freesel, {.ctrl = true}, {10, 10}, 1018},
      {TEditorTool::magic, {}, {1, 1}, 1001}, {TEditorTool::brush, {}, {1, 1}, 1003},
      {TEditorTool::zoom, {}, {1, 1}, 1002}, {TEditorTool::none, {}, {1, 1}, 1000},
  };
  for (const Case& c : cases) {
    f.Host().tool = c.tool;
    // The cursor is chosen in the move handler with no button down, so the tool has to be set
    // before the move.
    f.PaintBox1MouseMove(c.mods, c.at.x, c.at.y);
    EXPECT_EQ(f.Host().cursor, c.cursor) << static_cast<int>(c.tool);
  }
}

// Escape while a large selection is lifted: picture and mask as they were, no undo entry.
TEST(FrameTools, StoppedLiftLeavesPictureAndMask) {
  TPictureFrame f;
  dib d = ToolPicture(200, 200, 0x0000FF);
  f.LoadPicture(d, u"NONAME");
  recht_filled(f.seldib, 10, 10, 189, 189, 1);
  f.UpdateSelddib();
  // 180 by 180 selected pixels are enough work for the lift to report progress and be stopped half
  // way.
  f.Host().stopAtPercent = 50;
  Drag(f, TEditorTool::select, {100, 100}, {120, 120});
  // One pixel near each end of the selection: a lift that kept its partial work would show the
  // background colour at one of them.
  EXPECT_EQ(getpixel(f.di, 15, 15), 0x0000FFu);
  EXPECT_EQ(getpixel(f.di, 180, 180), 0x0000FFu);
  EXPECT_EQ(getpixel(f.seldib, 180, 180), 1u);
  EXPECT_TRUE(f.selaktiv);
  EXPECT_FALSE(f.DragingNotFinished);
  EXPECT_EQ(f.CanUndo, 0);
  EXPECT_FALSE(f.changed);
  // Drag still sends its move and release after the stop. With the gesture closed they change
  // nothing, as the untouched picture and undo count show.
  EXPECT_FALSE(f.inPaint);
}
