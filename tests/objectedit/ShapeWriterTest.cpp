// The writers of new content without a window: vector shapes and dimensions, page-number text,
// and the measure arithmetic. Byte-exact where the bytes are fixed, within 0.01 unit where a
// point comes from trigonometry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tools/MeasureCalc.h"
#include "tools/PageNumberText.h"
#include "tools/ShapeWriter.h"

using namespace vellumor;

namespace {

using Lines = std::vector<std::string>;

// The lines after the five style lines.
Lines Geometry(const TShapeStyle& st, TShapeInput in) {
  // ShapeBodyLines takes its input by reference and may write corrected corners back, so the
  // helper holds its own copy and the caller's shape stays as it was. A refusal becomes the single
  // line "<nothing>", which matches no path line, so a refused shape shows up in the comparison
  // instead of being dereferenced.
  const auto body = ShapeBodyLines(st, in);
  if (!body) return {"<nothing>"};
  EXPECT_GE(body->size(), 5u);
  return Lines(body->begin() + 5, body->end());
}

// Fills in the shape and its two dragged corners only. Shapes that need more, such as the third
// point of an ellipse, the first control point of a curve or the page's rotation, get those set by
// the test afterwards.
TShapeInput Points(TShape shape, float l, float t, float r, float b) {
  TShapeInput in;
  in.shape = shape;
  in.picleft = l, in.pictop = t, in.picright = r, in.picbottom = b;
  return in;
}

// The numbers of a path line and its operator.
struct TParsed {
  // Operands in the order written; empty for a bare "S" or "b".
  std::vector<double> v;
  std::string op;
};
TParsed Parse(const std::string& line) {
  TParsed p;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const double d = std::strtod(word.c_str(), &end);
    if (end && *end == 0 && !word.empty())
      p.v.push_back(d);
    else
      p.op = word;
  }
  return p;
}

// Compares operators exactly and coordinates within the tolerance. The ASSERT checks leave only
// this helper, not the calling test, so `what` has to say which path failed.
void ExpectPath(const Lines& got, const std::vector<TParsed>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    const TParsed p = Parse(got[i]);
    EXPECT_EQ(p.op, want[i].op) << what << " line " << i << ": " << got[i];
    ASSERT_EQ(p.v.size(), want[i].v.size()) << what << " line " << i << ": " << got[i];
    for (size_t k = 0; k < p.v.size(); ++k) EXPECT_NEAR(p.v[k], want[i].v[k], 0.01) << what << " line " << i << ": " << got[i];
  }
}

}  // namespace

// In front, the old content sits between q and Q, so graphics state it changes is restored before
// the new lines run. Behind, the new lines are the ones wrapped, so their colours and width do not
// reach the old content. The checks join the parts round `old`, and each body line ends in CR LF
// with one more CR LF after the last.
TEST(ShapeWriter, LineInFrontAndBehindByteForByte) {
  const TShapeStyle st;  // round cap and join, solid, black stroke, yellow fill, width 1
  TShapeInput in = Points(TShape::line, 100, 100, 200, 150);
  const auto body = ShapeBodyLines(st, in);
  ASSERT_TRUE(body);
  const std::string old = "0 0 m 5 5 l S";
  const std::string lines =
      "/ExtG0 gs\r\n[]0 d\r\n1 j 1 J 0 0 0 RG\r\n1 1 0 rg\r\n1 w\r\n100 100 m\r\n200 150 l\r\nS\r\n\r\n";
  const TSpliceParts front = ShapeSplice(*body, false);
  EXPECT_EQ(front.front + old + front.back, "\rq\r\n" + old + "\rQ\r\n" + lines);
  const TSpliceParts back = ShapeSplice(*body, true);
  EXPECT_EQ(back.front + old + back.back, "\rq\r\n" + lines + "\rQ\r\n" + old);
}

// Join and cap go out as the numbers given, join before j and cap before J. The rows use different
// values for the two, such as join 0 with cap 2, so swapping them would be noticed.
TEST(ShapeWriter, StyleLines) {
  struct Case {
    int dash;
    float width;
    int join, cap;
    const char* dashline;
    const char* joinline;
    const char* widthline;
  } cases[] = {
      {0, 1, 1, 1, "[]0 d", "1 j 1 J 0 0 0 RG", "1 w"},
      {1, 2, 0, 2, "[6]0 d", "0 j 2 J 0 0 0 RG", "2 w"},
      {2, 2, 2, 0, "[18]0 d", "2 j 0 J 0 0 0 RG", "2 w"},
      {3, 2, 1, 1, "[18 6]0 d", "1 j 1 J 0 0 0 RG", "2 w"},
      {4, 2, 1, 1, "[18 6 6 6]0 d", "1 j 1 J 0 0 0 RG", "2 w"},
      // A 32-bit 0.1 widened: fifteen digits, no exponent.
      {0, 0.1f, 1, 1, "[]0 d", "1 j 1 J 0 0 0 RG", "0.100000001490116 w"},
  };
  for (const Case& c : cases) {
    TShapeStyle st;
    st.dash = c.dash, st.width = c.width, st.join = c.join, st.cap = c.cap;
    TShapeInput in = Points(TShape::line, 0, 0, 1, 1);
    const auto body = ShapeBodyLines(st, in);
    ASSERT_TRUE(body);
    // The position of each style line is checked, not just its text, because Geometry skips
    // exactly these five by count. A sixth style line would shift every geometry comparison in the
    // tests that use it.
    EXPECT_EQ((*body)[0], "/ExtG0 gs");
    EXPECT_EQ((*body)[1], c.dashline);
    EXPECT_EQ((*body)[2], c.joinline);
    EXPECT_EQ((*body)[3], "1 1 0 rg");
    EXPECT_EQ((*body)[4], c.widthline);
  }
}

TEST(ShapeWriter, ShapesByteForByte) {
  TShapeStyle st;
  TShapeInput polygon;
  polygon.shape = TShape::polygon;
  polygon.points = {{10, 10}, {20, 10}, {20, 30}};
  TShapeInput polyline = polygon;
  polyline.shape = TShape::polyline;
  TShapeInput brush = polygon;
  brush.shape = TShape::brush;
  TShapeInput bezier = Points(TShape::bezier, 0, 0, 100, 0);
  // The picstart point is the first control point. The second is the pictemp point mirrored
  // through the end point: 2 x 100 - 50 = 150 and 2 x 0 - 50 = -50, hence "10 20 150 -50 100 0 c".
  bezier.picstartx = 10, bezier.picstarty = 20, bezier.pictempx = 50, bezier.pictempy = 50;
  TShapeInput turnedh = Points(TShape::linehorizontal, 10, 20, 30, 40);
  // On a page turned by 90 or 270 degrees, what the viewer sees as horizontal runs along the
  // page's own y axis. The horizontal line therefore keeps x at 10 and goes from y 20 to 40, and
  // the vertical one swaps the other way.
  turnedh.rotate = 90;
  TShapeInput turnedv = Points(TShape::linevertical, 10, 20, 30, 40);
  turnedv.rotate = 270;
  TShapeInput table = Points(TShape::table, 0, 0, 90, 60);
  // Three columns over a width of 90 put inner lines at x 30 and 60, and two rows over 60 put one
  // at y 30. Each inner line is a path of its own, painted after the frame.
  table.columns = 3, table.rows = 2;
  TShapeInput onecolumn = Points(TShape::table, 0, 0, 90, 60);
  onecolumn.columns = 1, onecolumn.rows = 1;
  struct Case {
    const char* what;
    TShapeInput in;
    Lines lines;
  } cases[] = {
      {"polyline", polyline, {"10 10 m", "20 10 l", "20 30 l", "S"}},
      {"polygon", polygon, {"10 10 m", "20 10 l", "20 30 l", "b"}},
      {"brush", brush, {"10 10 m", "20 10 l", "20 30 l", "S"}},
      {"line", Points(TShape::line, 1.5f, 2, 3, -4), {"1.5 2 m", "3 -4 l", "S"}},
      {"horizontal", Points(TShape::linehorizontal, 10, 20, 30, 40), {"10 20 m", "30 20 l", "S"}},
      {"vertical", Points(TShape::linevertical, 10, 20, 30, 40), {"10 20 m", "10 40 l", "S"}},
      {"horizontal on /Rotate 90", turnedh, {"10 20 m", "10 40 l", "S"}},
      {"vertical on /Rotate 270", turnedv, {"10 20 m", "30 20 l", "S"}},
      {"bezier", bezier, {"0 0 m", "10 20 150 -50 100 0 c", "S"}},
      {"double line", Points(TShape::doubleline, 0, 0, 100, 0), {"0 0 m", "100 0 l", "S", "0 2 m", "100 2 l", "S"}},
      {"double line on one point", Points(TShape::doubleline, 5, 5, 5, 5), {"5 5 m", "5 5 l", "S"}},
      {"arrow on one point", Points(TShape::arrow, 7, 8, 7, 8), {"7 8 m", "7 8 l", "S"}},
      {"rectangle", Points(TShape::rectangle, 10, 20, 60, 100), {"10 20 m", "60 20 l", "60 100 l", "10 100 l", "b"}},
      {"table 3 x 2",
       table,
       {"0 0 m", "90 0 l", "90 60 l", "0 60 l", "b", "30 0 m", "30 60 l", "s", "60 0 m", "60 60 l", "s", "0 30 m",
        "90 30 l", "s"}},
      {"table 1 x 1", onecolumn, {"0 0 m", "90 0 l", "90 60 l", "0 60 l", "b"}},
  };
  // Open chains end in S and closed shapes in the style's paint operator, b by default. A double
  // line or arrow whose ends coincide has no direction to offset or turn from, so only its base
  // line is written.
  for (const Case& c : cases) EXPECT_EQ(Geometry(st, c.in), c.lines) << c.what;
}

TEST(ShapeWriter, SquareKeepsTheShorterSide) {
  struct Case {
    float l, t, r, b;
    float wantr, wantb;
  } cases[] = {
      {100, 100, 150, 180, 150, 150},  // 50 wide, 80 high: 50 x 50
      {100, 100, 150, 20, 150, 50},    // dragged downwards
      {100, 100, 180, 150, 150, 150},  // 80 wide, 50 high
      {100, 100, 20, 150, 50, 150},    // dragged to the left
  };
  for (const Case& c : cases) {
    // The shorter side wins and the direction of the drag is kept. From 100,100 to 150,20 the
    // sides are 50 and 80, so the bottom becomes 100 - 50 = 50 rather than 150.
    TShapeInput in = Points(TShape::square, c.l, c.t, c.r, c.b);
    ASSERT_TRUE(ShapeBodyLines(TShapeStyle{}, in));
    // The squared corner is read back from the input itself: a caller sees the box that was really
    // drawn, not the one that was dragged.
    EXPECT_EQ(in.picright, c.wantr);
    EXPECT_EQ(in.picbottom, c.wantb);
  }
}

TEST(ShapeWriter, PaintingOperatorOfClosedShapes) {
  // f fills, s closes and strokes, b closes, fills and strokes. The operator has to come last,
  // after the whole path, for a rectangle as well as for an ellipse.
  for (char op : {'f', 's', 'b'}) {
    TShapeStyle st;
    st.paint = op;
    EXPECT_EQ(Geometry(st, Points(TShape::rectangle, 0, 0, 10, 10)).back(), std::string(1, op));
    TShapeInput e = Points(TShape::ellipse, 0, 0, 100, 0);
    e.pictempx = 50, e.pictempy = 20;
    EXPECT_EQ(Geometry(st, e).back(), std::string(1, op));
  }
}

TEST(ShapeWriter, ArrowLegsTurnBackFromTheEnd) {
  // The legs are 10 long and 25 degrees off the shaft: 10 cos 25 = 9.06 back from the tip and 10
  // sin 25 = 4.23 to each side. The first leg continues from the tip, where the shaft ended; the
  // second needs a move back to it.
  ExpectPath(Geometry(TShapeStyle{}, Points(TShape::arrow, 100, 130, 200, 130)),
             {{{100, 130}, "m"}, {{200, 130}, "l"}, {{190.94, 134.23}, "l"}, {{200, 130}, "m"}, {{190.94, 125.77}, "l"},
              {{}, "S"}},
             "arrow");
}

TEST(ShapeWriter, EllipseIsSixteenArcsOnTheEllipse) {
  TShapeInput in = Points(TShape::ellipse, 0, 0, 100, 0);
  in.pictempx = 50, in.pictempy = 20;
  const Lines g = Geometry(TShapeStyle{}, in);
  // One move, sixteen curves and the paint operator make eighteen lines.
  ASSERT_EQ(g.size(), 18u);
  const TParsed first = Parse(g[0]);
  EXPECT_EQ(first.op, "m");
  ASSERT_EQ(first.v.size(), 2u);
  EXPECT_NEAR(first.v[0], 50, 0.01);  // P: the point on the minor axis
  EXPECT_NEAR(first.v[1], 20, 0.01);
  for (size_t i = 1; i <= 16; ++i) {
    const TParsed c = Parse(g[i]);
    EXPECT_EQ(c.op, "c") << g[i];
    ASSERT_EQ(c.v.size(), 6u);
    // Each arc ends on the ellipse with half axes 50 and 20 round (50, 0).
    const double ex = (c.v[4] - 50) / 50, ey = c.v[5] / 20;
    EXPECT_NEAR(ex * ex + ey * ey, 1, 1e-4) << g[i];
  }
  // The last arc has to come back to the starting point, or the closing operator would add a
  // straight piece.
  const TParsed last = Parse(g[16]);
  EXPECT_NEAR(last.v[4], 50, 0.01);
  EXPECT_NEAR(last.v[5], 20, 0.01);
  EXPECT_EQ(g[17], "b");

  // A circle squares its box and passes through the middle of its top edge.
  TShapeInput circle = Points(TShape::circle, 0, 0, 40, 60);
  // The box 40 wide and 60 high is cut to 40 by 40, so the centre is at 20,20. The path starts at
  // the pictop edge, y 0, half way across.
  const Lines cg = Geometry(TShapeStyle{}, circle);
  ASSERT_EQ(cg.size(), 18u);
  const TParsed start = Parse(cg[0]);
  EXPECT_NEAR(start.v[0], 20, 0.01);
  EXPECT_NEAR(start.v[1], 0, 0.01);
}

TEST(ShapeWriter, NothingSoundToWrite) {
  // The third point lies away from the axis, so it is the axis of length 0 alone that makes the
  // ellipse undrawable. The dimension below is built the same way.
  TShapeInput ellipse = Points(TShape::ellipse, 10, 10, 10, 10);
  ellipse.pictempx = 30, ellipse.pictempy = 30;
  TShapeInput none;
  none.shape = TShape::polyline;
  TShapeInput one = none;
  one.points = {{1, 1}};
  TShapeInput polygon = one;
  polygon.shape = TShape::polygon;
  TShapeInput brush = one;
  brush.shape = TShape::brush;
  TShapeInput dimension = Points(TShape::none, 50, 50, 50, 50);
  dimension.dimension = true;
  dimension.pictempx = 80;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    TShapeInput in;
  } cases[] = {
      {"ellipse of axis 0", ellipse},
      {"circle of width 0", Points(TShape::circle, 10, 10, 10, 50)},
      {"polyline without points", none},
      {"polyline of one point", one},
      {"polygon of one point", polygon},
      {"brush of one point", brush},
      {"dimension on one point", dimension},
      {"NaN", Points(TShape::line, nan, 0, 1, 1)},
      {"infinity", Points(TShape::rectangle, 0, 0, inf, 1)},
  };
  // The loop variable is not const because ShapeBodyLines needs an input it can change.
  for (Case& c : cases) EXPECT_FALSE(ShapeBodyLines(TShapeStyle{}, c.in)) << c.what;
}

TEST(ShapeWriter, DimensionOnBothSides) {
  TShapeInput above = Points(TShape::none, 100, 100, 200, 100);
  above.dimension = true;
  above.pictempx = 150, above.pictempy = 130;
  // The third point is 30 above the measured line, so the dimension line runs at y 130 and the
  // extension lines go 5 further, to 135. An arrowhead follows at each end, its two legs each
  // starting with a move to the tip.
  ExpectPath(Geometry(TShapeStyle{}, above),
             {{{100, 100}, "m"}, {{100, 135}, "l"}, {{}, "S"},
              {{200, 100}, "m"}, {{200, 135}, "l"}, {{}, "S"},
              {{100, 130}, "m"}, {{200, 130}, "l"}, {{}, "S"},
              {{200, 130}, "m"}, {{190.94, 134.23}, "l"}, {{200, 130}, "m"}, {{190.94, 125.77}, "l"}, {{}, "S"},
              {{100, 130}, "m"}, {{109.06, 125.77}, "l"}, {{100, 130}, "m"}, {{109.06, 134.23}, "l"}, {{}, "S"}},
             "above");
  TShapeInput below = above;
  below.pictempy = 70;
  const Lines g = Geometry(TShapeStyle{}, below);
  // With the third point 30 below, the offsets change sign: 70 for the dimension line and 65 for
  // the extension lines. Only these nine lines are compared, without the arrowheads.
  ExpectPath(Lines(g.begin(), g.begin() + 9),
             {{{100, 100}, "m"}, {{100, 65}, "l"}, {{}, "S"},
              {{200, 100}, "m"}, {{200, 65}, "l"}, {{}, "S"},
              {{100, 70}, "m"}, {{200, 70}, "l"}, {{}, "S"}},
             "below");
  // T on the measured line: extension lines 5 long along +m.
  TShapeInput on = above;
  on.pictempy = 100;
  const Lines o = Geometry(TShapeStyle{}, on);
  ExpectPath(Lines(o.begin(), o.begin() + 2), {{{100, 100}, "m"}, {{100, 105}, "l"}}, "on the line");
}

TEST(ShapeWriter, DimensionTextStaysReadable) {
  // 96 dpi at 100 %, a page 792 high in a view 1056 pixels high.
  const double s = 96.0 / 72;
  struct Case {
    float l, t, r, b, tx, ty;
    int32_t rotate;
    double angle;
  } cases[] = {
      {100, 100, 200, 100, 150, 130, 0, 0},
      {100, 200, 100, 100, 130, 150, 0, 90},   // downwards: -90 turned to read bottom to top
      {100, 100, 50, 186.6025f, 0, 0, 0, -60},  // 120 degrees
      {100, 100, 200, 100, 150, 130, 90, 90},  // /Rotate 90: -90, then readable
  };
  // Each angle is brought to a readable one by a half turn where needed: 120 becomes -60 and -90
  // becomes 90. The page's rotation is taken off first, so a level line on a page turned by 90
  // starts from -90.
  for (const Case& c : cases) {
    TShapeInput in = Points(TShape::none, c.l, c.t, c.r, c.b);
    in.dimension = true;
    in.pictempx = c.tx, in.pictempy = c.ty;
    in.rotate = c.rotate;
    const auto place = DimensionTextPlace(in, s, 0, 0, 612, 792, 1056);
    ASSERT_TRUE(place);
    EXPECT_NEAR(place->angle, c.angle, 0.01) << c.l << "," << c.t;
  }
  TShapeInput in = Points(TShape::none, 100, 100, 200, 100);
  in.pictempx = 150, in.pictempy = 130;
  const auto place = DimensionTextPlace(in, s, 0, 0, 612, 792, 1056);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->x, 200);                            // 150 x 4/3
  // View rows count from the top while page units count from the bottom, so the scaled height is
  // taken from the last row, 1055, giving 882.
  EXPECT_EQ(place->y, 1056 - 1 - 173);                 // 130 x 4/3 = 173.3
  in.picright = 100;
  in.picbottom = 100;
  // Ends that coincide give the text no direction, so there is no place for it.
  EXPECT_FALSE(DimensionTextPlace(in, s, 0, 0, 612, 792, 1056));
}

TEST(PageNumberText, MatrixAndLines) {
  TPageNumberText t;
  t.ppx = 300, t.ppy = 20, t.size = 10;
  t.fontname = "/F1";
  t.fillcolor = "0 0 0 rg";
  t.shows = {"(12)"};
  // The font is selected at size 1 and the real size sits in the text matrix, together with the
  // rotation and the position.
  TSpliceParts p = BuildPageNumberText(t);
  EXPECT_EQ(p.front, "\rq\r\n");
  EXPECT_EQ(p.back,
            "\rQ\r\n1 0 0 1 0 0 cm\r\n0 0 0 rg\r\nBT\r\n/F1 1 Tf\r\n10.00 0.00 0.00 10.00 300.00 20.00 Tm\r\n(12) Tj\r\n"
            "ET\r\n");

  struct Case {
    double angle, size;
    size_t line;
    const char* matrix;
  } cases[] = {
      {0, 10, 0, "10.00 0.00 0.00 10.00 300.00 20.00 Tm"},
      {0, 10, 1, "10.00 0.00 0.00 10.00 300.00 10.00 Tm"},
      {90, 10, 0, "0.00 10.00 -10.00 0.00 300.00 20.00 Tm"},
      {90, 10, 1, "0.00 10.00 -10.00 0.00 310.00 20.00 Tm"},
      {0, 9.999, 0, "10.00 0.00 0.00 10.00 300.00 20.00 Tm"},
      {180, 10, 0, "-10.00 0.00 0.00 -10.00 300.00 20.00 Tm"},
  };
  for (const Case& c : cases) {
    t.angle = c.angle, t.size = c.size;
    EXPECT_EQ(PageNumberMatrixLine(t, c.line), c.matrix) << c.angle << " " << c.line;
  }

  // Behind: wrapped in front of the old content, second line first; an empty operand positions
  // its line only.
  t.angle = 0, t.size = 10, t.inback = true;
  t.shows = {"(a)", ""};
  p = BuildPageNumberText(t);
  // Text behind the page goes entirely in front of the old content, so nothing may be left to
  // append.
  EXPECT_TRUE(p.back.empty());
  EXPECT_EQ(p.front,
            "\rq\r\n1 0 0 1 0 0 cm\r\n0 0 0 rg\r\nBT\r\n/F1 1 Tf\r\n10.00 0.00 0.00 10.00 300.00 10.00 Tm\r\n"
            "10.00 0.00 0.00 10.00 300.00 20.00 Tm\r\n(a) Tj\r\nET\r\n\rQ\r\n");

  // No NaN or infinity reaches content.
  t.ppx = std::numeric_limits<double>::quiet_NaN();
  p = BuildPageNumberText(t);
  EXPECT_TRUE(p.front.empty() && p.back.empty());
}

TEST(MeasureCalc, ChainsGiveSegmentPerimeterAndArea) {
  // With the scale left at its defaults apart from unit and digits, 72 page units measure one
  // inch, so the expected values can be read off the points.
  TMeasureScale inch;
  inch.unit = "inch";
  inch.digits = 2;
  using P = std::vector<std::pair<float, float>>;
  struct Case {
    const char* what;
    P points;
    bool finished;
    float ex, ey;
    const char *segment, *perimeter, *area;
  } cases[] = {
      {"closed square", {{0, 0}, {72, 0}, {72, 72}, {0, 72}, {0, 0}}, true, 0, 0, "1.00 inch", "4.00 inch",
       "1.00 inch\xC2\xB2"},
      {"open triangle", {{0, 0}, {72, 0}, {72, 72}}, true, 0, 0, "1.00 inch", "2.00 inch", "0.50 inch\xC2\xB2"},
      {"three sides", {{72, 0}, {72, 72}, {0, 72}}, true, 0, 0, "1.00 inch", "2.00 inch", "1.00 inch\xC2\xB2"},
      {"band to the pointer", {{0, 0}, {72, 0}}, false, 72, 144, "2.00 inch", "3.00 inch", "1.00 inch\xC2\xB2"},
      {"one point and the pointer", {{10, 10}}, false, 10, 82, "1.00 inch", "1.00 inch", "0.00 inch\xC2\xB2"},
  };
  // The segment is the chain's last one: the band row has sides of 72 and 144 and reports 2.00,
  // with a perimeter of 3.00. The pointer counts only while the chain is unfinished; otherwise
  // "three sides" would gain a segment to 0,0.
  for (const Case& c : cases) {
    const auto t = MeasureResultTexts(c.points, c.finished, c.ex, c.ey, inch);
    ASSERT_TRUE(t) << c.what;
    EXPECT_EQ(t->segment, c.segment) << c.what;
    EXPECT_EQ(t->perimeter, c.perimeter) << c.what;
    EXPECT_EQ(t->area, c.area) << c.what;
  }
  // No segment: no point at all, or one point of a finished chain.
  EXPECT_FALSE(MeasureResultTexts({}, false, 1, 1, inch));
  EXPECT_FALSE(MeasureResultTexts({{1, 1}}, true, 5, 5, inch));
  // A result that is not finite is no result.
  EXPECT_FALSE(MeasureResultTexts({{0, 0}}, false, std::numeric_limits<float>::infinity(), 0, inch));
}

TEST(MeasureCalc, ScalesUnitsAndDigits) {
  struct Case {
    double paper;
    int32_t paperunit;
    double real;
    const char* unit;
    double digits;
    float length;
    const char* text;
  } cases[] = {
      {1, 0, 10, "ft", 4, 72, "10.0000 ft"},
      {1, 0, 10, "ft", 2, 72, "10.00 ft"},
      {1, 3, 63360, "inch", 4, 72, "1.0000 inch"},  // 72 units are 1/63360 mile
      {1, 0, 1, "inch", 0, 108, "2 inch"},          // no decimal point at 0 digits
      {1, 0, 1, "inch", 2.9, 72, "1.00 inch"},      // digits rounded down
      {1, 6, 1, "cm", 4, 80, "2.8222 cm"},
      {2, 0, 1, "inch", 3, 72, "0.500 inch"},
      {1, 5, 1, "mm", 2, 72, "25.40 mm"},
      {0, 0, 1, "inch", 4, 72, ""},                 // a scale of 0 has no result
  };
  // The length is turned into the paper unit, multiplied by `real` and divided by `paper`. For 80
  // units in cm that is 80 / 72 x 2.54 = 2.8222; with `paper` 2, one inch becomes 0.500.
  for (const Case& c : cases) {
    TMeasureScale scale;
    scale.paper = c.paper, scale.paperunit = c.paperunit, scale.real = c.real, scale.unit = c.unit;
    scale.digits = c.digits;
    EXPECT_EQ(MeasureLengthText(0, 0, c.length, 0, scale), c.text) << c.text;
    // The same length again as a single point with a pointer, upwards instead of sideways, so both
    // functions must agree on scaling and format. Where the scale has no result, one gives an
    // empty string and the other no value.
    const auto t = MeasureResultTexts({{0, 0}}, false, 0, c.length, scale);
    EXPECT_EQ(t ? t->segment : std::string(), c.text) << c.text;
  }
  EXPECT_DOUBLE_EQ(MeasureUnitFactor(3) * 72, 1.0 / 63360);
  // An unknown unit number has the factor 0.
  EXPECT_EQ(MeasureUnitFactor(9), 0);
}
