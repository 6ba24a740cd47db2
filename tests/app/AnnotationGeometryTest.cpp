// Numbers behind annotations drawn without appearance and behind the view's commands: line
// endings and dimension lines, cloudy scallops, highlight caps, connector sides, status texts,
// hit tests, ruler ticks, key nudges and grid snapping, and the values read from annotation
// dictionaries.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "annotations/CommentKeys.h"
#include "app/MainForm.h"
#include "core/PdfFile.h"
#include "render/AnnotationGeometry.h"
#include "render/ViewGeometry.h"

using namespace vellumor;

namespace {

bool HasLine(const TLineFigure& f, double ax, double ay, double bx, double by, double tol = 0.05) {
  for (const TSegment& s : f.lines)
    if (std::abs(s.a.x - ax) < tol && std::abs(s.a.y - ay) < tol && std::abs(s.b.x - bx) < tol &&
        std::abs(s.b.y - by) < tol)
      return true;
  return false;
}

}  // namespace

TEST(LineAnnotation, EndingsAndDimensionLines) {
  // A line from (100, 100) to (200, 100) at one pixel per unit.
  {
    SCOPED_TRACE("open arrow at the end only");
    const TLineFigure f = LineFigure(100, 100, 200, 100, 1, 1, 0, 0, 0, u"[/None /OpenArrow]");
    EXPECT_EQ(f.lines.size(), 3u);
    EXPECT_TRUE(HasLine(f, 200 - 5 * std::sqrt(3.0), 105, 200, 100));
    EXPECT_TRUE(HasLine(f, 200 - 5 * std::sqrt(3.0), 95, 200, 100));
  }
  {
    SCOPED_TRACE("circles of width 0 use width 1");
    const TLineFigure f = LineFigure(100, 100, 200, 100, 1, 0, 0, 0, 0, u"[/Circle /Circle]");
    ASSERT_EQ(f.circles.size(), 2u);
    EXPECT_DOUBLE_EQ(f.circles[0].d, 4);
    EXPECT_DOUBLE_EQ(f.circles[0].c.x, 200);
    EXPECT_DOUBLE_EQ(f.circles[1].c.x, 100);
  }
  struct Case {
    const char* name;
    float ll, llo, lle;
    int sy;  // the line's final y
    std::vector<std::vector<double>> lines;
  };
  const Case cases[] = {
      {"leaders above", 20, 0, 5, 80, {{200, 100, 200, 80}, {100, 100, 100, 80}, {200, 80, 200, 75}, {100, 80, 100, 75}, {100, 80, 200, 80}}},
      {"leaders below", -20, 0, 0, 120, {{200, 100, 200, 120}, {100, 100, 100, 120}, {100, 120, 200, 120}}},
      {"offset", 20, 4, 0, 76, {{200, 96, 200, 76}, {100, 96, 100, 76}, {100, 76, 200, 76}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TLineFigure f = LineFigure(100, 100, 200, 100, 1, 1, c.ll, c.llo, c.lle, u"");
    EXPECT_EQ(f.lines.size(), c.lines.size());
    for (const auto& l : c.lines) EXPECT_TRUE(HasLine(f, l[0], l[1], l[2], l[3])) << l[0] << "," << l[1];
    EXPECT_EQ(f.sx, 100);
    EXPECT_EQ(f.sy, c.sy);
    EXPECT_EQ(f.ex, 200);
    EXPECT_EQ(f.ey, c.sy);
  }
  {
    SCOPED_TRACE("no brackets: no endings");
    EXPECT_EQ(LineFigure(100, 100, 200, 100, 1, 1, 0, 0, 0, u"/OpenArrow").lines.size(), 1u);
  }
  {
    SCOPED_TRACE("zero length: squares and diamonds stay, arrows, butts and leaders go");
    const TLineFigure f = LineFigure(50, 50, 50, 50, 1, 1, 20, 0, 0, u"[/Square /ClosedArrow]");
    EXPECT_EQ(f.lines.size(), 1u);
    EXPECT_EQ(f.squares.size(), 1u);
    EXPECT_EQ(LineFigure(50, 50, 50, 50, 1, 1, 0, 0, 0, u"[/Diamond /Butt]").diamonds.size(), 1u);
  }
  {
    SCOPED_TRACE("closed arrow joins the wing tips; slash crosses at 60 degrees");
    EXPECT_EQ(LineFigure(100, 100, 200, 100, 1, 1, 0, 0, 0, u"[/ClosedArrow]").lines.size(), 4u);
    const TLineFigure s = LineFigure(100, 100, 200, 100, 1, 1, 0, 0, 0, u"[/Slash]");
    ASSERT_EQ(s.lines.size(), 3u);
    const TSegment& wing = s.lines[1];
    EXPECT_NEAR(std::atan2(std::abs(wing.a.y - 100), std::abs(wing.a.x - 200)) * 180 / M_PI, 60, 0.01);
  }
  std::u16string start, end;
  ParseLineEndings(u"[ /Square ]", start, end);
  EXPECT_EQ(start, u"");
  EXPECT_EQ(end, u"/Square");
}

TEST(CloudyBorder, ScallopRadiusAndCentres) {
  EXPECT_EQ(ScallopRadius(96, 100, 1), 67);
  EXPECT_EQ(ScallopRadius(96, 100, 2), 33);
  EXPECT_EQ(ScallopRadius(96, 100, 0.5f), 0);
  EXPECT_EQ(ScallopRadius(96, 1, 2), 0);  // too small to see
  const std::vector<TPointF> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  EXPECT_TRUE(ScallopCentres(square, 0).empty());
  const std::vector<TPointF> centres = ScallopCentres(square, 33);
  ASSERT_EQ(centres.size(), 12u);  // three per edge of 100 pixels
  EXPECT_DOUBLE_EQ(centres[1].x, 33);
  EXPECT_DOUBLE_EQ(centres[1].y, 0);
  // An edge shorter than the radius gets none.
  EXPECT_EQ(ScallopCentres({{0, 0}, {20, 0}, {20, 10}}, 33).size(), 0u);
}

TEST(BurnHighlight, WidenedWithRoundCapsOnlyWhenTheTopEdgeSpans) {
  {
    const int32_t xs[4] = {10, 110, 10, 110}, ys[4] = {0, 0, 10, 10};
    const THighlightBox b = HighlightBox(xs, ys);
    EXPECT_EQ(b.left, 8);
    EXPECT_EQ(b.right, 112);
    EXPECT_TRUE(b.Marks(8, 5));    // the cap's tip
    EXPECT_FALSE(b.Marks(8, 0));   // a corner outside the cap
    EXPECT_TRUE(b.Marks(60, 0));
  }
  {
    const int32_t xs[4] = {10, 110, 10, 110}, ys[4] = {0, 0, 4, 4};
    const THighlightBox b = HighlightBox(xs, ys);
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.right, 110);
    EXPECT_TRUE(b.Marks(10, 0));  // square ends
  }
  {
    SCOPED_TRACE("turned text: the whole bounding box");
    const int32_t xs[4] = {10, 20, 0, 10}, ys[4] = {0, 10, 10, 20};
    const THighlightBox b = HighlightBox(xs, ys);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 20);
    EXPECT_TRUE(b.Marks(0, 0));
  }
}

TEST(Connector, SideOfTheSecondRectangle) {
  struct Case {
    int dx, dy, side;
  };
  for (const Case c : {Case{0, 0, 0}, Case{10, 0, 0}, Case{10, 10, 0}, Case{0, 10, 1}, Case{-10, 10, 2},
                       Case{-10, 0, 2}, Case{-10, -10, 3}, Case{0, -10, 3}, Case{10, -10, 0}})
    EXPECT_EQ(ConnectorSide(0, 0, c.dx, c.dy), c.side) << c.dx << "," << c.dy;
}

TEST(AnnotationStatus, InchesAndMillimetres) {
  EXPECT_EQ(AnnotationStatusText(1, 2, 3, 0.5f, true, u"From", u"Width/Height:", u"mm", u'.'),
            u"From (1.00 inch, 2.00 inch) - Width/Height:(3.00 inch x 0.50 inch)");
  EXPECT_EQ(AnnotationStatusText(1, 2, 3, 0.5f, false, u"From", u"Width/Height:", u"mm", u'.'),
            u"From (25.40 mm, 50.80 mm) - Width/Height:(76.20 mm x 12.70 mm)");
  EXPECT_EQ(AnnotationStatusText(1, 2, 3, 0.5f, false, u"Von", u"Breite/Höhe:", u"mm", u','),
            u"Von (25,40 mm, 50,80 mm) - Breite/Höhe:(76,20 mm x 12,70 mm)");
}

TEST(TextMarkHitTest, EdgesDegenerateAndFarQuadrilaterals) {
  // Corners: 1 end on the baseline, 2 start at the top, 3 end at the top, 4 start on the baseline.
  const TTextMarkInt box{100, 20, 0, 0, 100, 0, 0, 20};
  struct Case {
    int x, y;
    bool inside;
  };
  // Bounds and the diagonal between the two triangles are inside.
  for (const Case c : {Case{50, 5, true}, Case{75, 15, true}, Case{50, 10, true} /* on the diagonal */,
                       Case{0, 10, true}, Case{100, 10, true}, Case{50, 0, true}, Case{50, 20, true},
                       Case{101, 10, false}, Case{50, 21, false}, Case{-1, 0, false}})
    EXPECT_EQ(TMainForm::clickontextmark(c.x, c.y, box), c.inside) << c.x << "," << c.y;
  // All corners on one line: the line itself, and nothing beside it.
  EXPECT_TRUE(TMainForm::clickontextmark(50, 10, TTextMarkInt{100, 10, 0, 10, 100, 10, 0, 10}));
  EXPECT_FALSE(TMainForm::clickontextmark(50, 11, TTextMarkInt{100, 10, 0, 10, 100, 10, 0, 10}));
  // A slanted run: a point just outside a slanted edge misses.
  const TTextMarkInt slant{110, 20, 10, 0, 100, 0, 20, 20};
  EXPECT_FALSE(TMainForm::clickontextmark(11, 18, slant));
  EXPECT_TRUE(TMainForm::clickontextmark(15, 10, slant));
  // A run 100,000 pixels long at a high zoom: its dot products pass 2^31 and still hit.
  const TTextMarkInt far{100000, 200, 0, 0, 100000, 0, 0, 200};
  EXPECT_TRUE(TMainForm::clickontextmark(50000, 50, far));
  EXPECT_TRUE(TMainForm::clickontextmark(90000, 190, far));
  EXPECT_FALSE(TMainForm::clickontextmark(100001, 100, far));
}

TEST(Rulers, TicksFollowZoomAndShortRulersHaveNone) {
  // 100 % at 96 dpi in tenths of an inch: the label 1 stands 96 pixels right of the page edge.
  const std::vector<TRulerTick> ticks = RulerTicks(500, 500, 0, 10, 96, 100, true);
  bool one = false;
  for (const TRulerTick& t : ticks)
    if (t.kind == 0 && t.label == 1) {
      one = true;
      EXPECT_EQ(t.pos, 96);
    }
  EXPECT_TRUE(one);
  std::set<int> first;  // half units truncate to whole ones: two ticks may share a position
  for (const TRulerTick& t : ticks)
    if (t.pos < 40) first.insert(t.pos);
  EXPECT_EQ(first, (std::set<int>{0, 9, 19, 28, 38}));  // every 9.6 pixels
  // Left of the page the labels are negative.
  bool negative = false;
  for (const TRulerTick& t : RulerTicks(500, 500, -200, 10, 96, 100, true)) negative |= t.kind == 0 && t.label < 0;
  EXPECT_TRUE(negative);
  EXPECT_TRUE(RulerTicks(49, 49, 0, 10, 96, 100, true).empty());
  EXPECT_TRUE(RulerTicks(0, 0, 0, 10, 96, 100, true).empty());
}

TEST(KeyNudge, DirectionFollowsRotateAndGridSnaps) {
  struct Case {
    int key, rotate;
    float dx, dy;
  };
  const Case cases[] = {{38, 0, 0, -1}, {40, 0, 0, 1}, {37, 0, -1, 0}, {39, 0, 1, 0},   {38, 90, -1, 0},
                        {40, 90, 1, 0}, {37, 90, 0, 1}, {39, 90, 0, -1}, {38, 180, 0, 1}, {39, 180, -1, 0},
                        {38, 270, 1, 0}, {37, 270, 0, -1}, {38, 45, 0, -1}};
  for (const Case& c : cases) {
    float x1 = 1, y1 = 1, x2 = 2, y2 = 2;
    NudgeRect(c.key, c.rotate, 0.5, x1, y1, x2, y2);
    EXPECT_FLOAT_EQ(x1 - 1, c.dx * 0.5f) << c.key << " at " << c.rotate;
    EXPECT_FLOAT_EQ(x2 - 2, c.dx * 0.5f);
    EXPECT_FLOAT_EQ(y1 - 1, c.dy * 0.5f);
  }
  float x1 = 1.03f, y1 = 0, x2 = 2.03f, y2 = 0;
  NudgeRect(39, 0, 0.1, x1, y1, x2, y2);
  EXPECT_NEAR(SnapToGrid(x1, 0.1), 1.1, 1e-6);
  EXPECT_FLOAT_EQ(SnapToGrid(1.13f, 0), 1.13f);  // no grid width: no snapping
  EXPECT_EQ(NudgeRect(65, 0, 1, x1, y1, x2, y2), 0);
}

TEST(ViewRotation, FourTurnsComeBack) {
  int r = 0;
  for (int i = 0; i < 4; ++i) r = TurnedViewRotation(r, true);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(TurnedViewRotation(0, true), 1);
  EXPECT_EQ(TurnedViewRotation(0, false), 2);
  EXPECT_EQ(TurnedViewRotation(3, false), 1);
}

TEST(CommentValues, RectColoursQuadsInkAndFields) {
  TPdfFile f;
  TComment c;
  TTextMark* quad = nullptr;
  TInkPoint* ink = nullptr;
  TOptItem* opt = nullptr;
  c.quads = std::make_unique<TDynaArray<TTextMark>>(&quad);
  c.ink = std::make_unique<TDynaArray<TInkPoint>>(&ink);
  c.opts = std::make_unique<TDynaArray<TOptItem>>(&opt);
  const float top = 792;
  auto read = [&](std::vector<std::string> t) { return ReadCommentValue(f, c, t, top); };
  EXPECT_TRUE(read({"/Rect", "[", "144", "648", "72", "720", "]"}));
  EXPECT_FLOAT_EQ(c.x1, 1);
  EXPECT_FLOAT_EQ(c.x2, 2);
  EXPECT_FLOAT_EQ(c.y1, 1);
  EXPECT_FLOAT_EQ(c.y2, 2);
  read({"/C", "[", "1", "0.5", "0", "]"});
  EXPECT_EQ(c.color, 0x0080FFu);
  EXPECT_TRUE(c.colorpresent);
  read({"/IC", "[", "0.5", "]"});  // one component sets nothing
  EXPECT_FALSE(c.icolorpresent);
  read({"/MK", "<<", "/BG", "[", "0.5", "]", "/BC", "[", "1", "0", "0", "]", "/R", "90", ">>"});
  EXPECT_EQ(c.bgcolor, 0x7F7F7Fu);  // truncated
  EXPECT_EQ(c.bccolor, 0x0000FFu);
  EXPECT_EQ(c.rotate, 90);
  read({"/QuadPoints", "[", "72", "720", "144", "720", "72", "706", "144", "706", "1", "2", "]"});
  ASSERT_EQ(c.quads->Count(), 1u);  // a quadrilateral needs eight numbers
  EXPECT_FLOAT_EQ((*c.quads)[0].y3, (792 - 706) / 72.0f);
  read({"/InkList", "[", "[", "0", "0", "72", "0", "]", "[", "0", "72", "72", "72", "144", "72", "]", "]"});
  ASSERT_EQ(c.ink->Count(), 5u);
  EXPECT_EQ(c.inkstarts, (std::vector<uint32_t>{0, 2}));
  read({"/Opt", "[", "[", "(a)", "(Apple)", "]", "(b)", "]"});
  ASSERT_EQ(c.opts->Count(), 2u);
  EXPECT_EQ((*c.opts)[0].displaytext, u"Apple");
  EXPECT_EQ((*c.opts)[1].exportvalue, u"b");
  read({"/BE", "<<", "/S", "/C", "/I", "2", ">>"});
  EXPECT_EQ(c.bes, u"/C");
  EXPECT_FLOAT_EQ(c.bei, 2);
  read({"/Subtype", "/Squiggly"});
  EXPECT_EQ(c.kind, 14);
  read({"/Name", "/Draft"});
  EXPECT_EQ(c.name, 11);
  EXPECT_FALSE(read({"/Foo", "1"}));

  EXPECT_EQ(ParseDAColor("/Helv 0 Tf 1 0 0 rg"), 0x0000FFu);
  EXPECT_EQ(ParseDAColor("0.5 g /Helv 12 Tf"), 0x808080u);
  EXPECT_EQ(ParseDAColor("/Helv 12 Tf"), 0u);
  EXPECT_EQ(ParseDAColor("/DA (0 0 1 rg /Helv 0 Tf) "), 0xFF0000u);
  EXPECT_EQ(ButtonTypeOf(u"/Btn", 0), 1);
  EXPECT_EQ(ButtonTypeOf(u"/Btn", 0x10000), 2);
  EXPECT_EQ(ButtonTypeOf(u"/Btn", 0xC000), 3);
  EXPECT_EQ(ButtonTypeOf(u"/Btn", 0x8000), 4);
  EXPECT_EQ(ButtonTypeOf(u"/Tx", 0), 0);
}

TEST(AppearanceMatrix, ScaledOntoTheRectangleAndMovedToItsCorner) {
  TMatrixx m;
  const float box[4] = {0, 0, 100, 20};
  ASSERT_TRUE(AppearanceInitMatrix(IdentityMatrix(), box, 144, 36, m));
  EXPECT_FLOAT_EQ(m.a, 1.44f);
  EXPECT_FLOAT_EQ(m.d, 1.8f);
  EXPECT_FLOAT_EQ(m.e, 0);
  // A box that does not start at 0: its corner lands on the rectangle's.
  const float offset[4] = {50, 30, 150, 50};
  ASSERT_TRUE(AppearanceInitMatrix(IdentityMatrix(), offset, 144, 36, m));
  EXPECT_FLOAT_EQ(50 * m.a + m.e, 0);
  EXPECT_FLOAT_EQ(30 * m.d + m.f, 0);
  // A turned appearance (/Matrix 0 1 -1 0 0 0) of a 20 x 100 box fills a rectangle 100 wide.
  const float turned[4] = {0, 0, 20, 100};
  ASSERT_TRUE(AppearanceInitMatrix(TMatrixx{0, 1, -1, 0, 0, 0}, turned, 100, 20, m));
  EXPECT_FLOAT_EQ(100 * m.c + m.e, 0);  // the box's far corner maps to x = 0
  const float flat[4] = {0, 0, 100, 0};
  EXPECT_FALSE(AppearanceInitMatrix(IdentityMatrix(), flat, 144, 36, m));
}

TEST(ObjectBounds, MirroredMatricesGiveTheSameBoxAndHitsFollowTheQuadrilateral) {
  int32_t a[4], b[4];
  TMainForm::RenderBorders(a[0], a[1], a[2], a[3], TMatrixx{100, 0, 0, 50, 10, 20}, 1, 0, 0, 200);
  TMainForm::RenderBorders(b[0], b[1], b[2], b[3], TMatrixx{-100, 0, 0, -50, 110, 70}, 1, 0, 0, 200);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]) << i;
  EXPECT_EQ(a[0], 10);
  EXPECT_EQ(a[1], 130);
  EXPECT_EQ(a[2], 100);
  EXPECT_EQ(a[3], 50);
  // A square turned by 45 degrees: its corner region is hit, the box's corner is not.
  const TMatrixx turned{70.71f, 70.71f, -70.71f, 70.71f, 100, 0};
  EXPECT_TRUE(TMainForm::ClickOnBorders(100, 190, turned, 1, 0, 0, 200));
  EXPECT_FALSE(TMainForm::ClickOnBorders(40, 190, turned, 1, 0, 0, 200));
}
