// Path construction and painting: segments in page units with their style, closing segments,
// the object each painting operator makes, and the byte ranges the editors splice at.
#include <gtest/gtest.h>

#include "interpret/InterpretHarness.h"

using namespace vellumor;
using vellumor::testsupport::InterpretHarness;

namespace {

// Checks what a painted path leaves in the object list. A test runs a short content stream through
// the harness, takes the finished path object from Paths() and compares its segments and its own
// fields with values worked out by hand. The points x1 to y2 are expected after the cm matrix,
// while rawx2 keeps the operand. PathSeg picks one segment; index 0 is the undrawn start point
// made by m, so the first line or curve stands at index 1.
const TPathPoint& PathSeg(const ttext& o, uint32_t i) { return (*o.path)[i]; }

}  // namespace

TEST(Paths, SegmentsArePlacedWithTheirStyle) {
  InterpretHarness h;
  const std::string content = "2 0 0 2 0 0 cm 3 w 1 J 10 20 m 30 40 l S";
  h.Run(content);
  const auto paths = h.Paths();
  ASSERT_EQ(paths.size(), 1u);
  const ttext& o = *paths[0];
  ASSERT_EQ(o.path->Count(), 2u);
  EXPECT_FALSE(PathSeg(o, 0).drawn);
  EXPECT_FLOAT_EQ(PathSeg(o, 0).x2, 20);
  EXPECT_FLOAT_EQ(PathSeg(o, 0).y2, 40);
  EXPECT_TRUE(PathSeg(o, 1).drawn);
  EXPECT_FLOAT_EQ(PathSeg(o, 1).x1, 20);
  EXPECT_FLOAT_EQ(PathSeg(o, 1).x2, 60);
  EXPECT_FLOAT_EQ(PathSeg(o, 1).y2, 80);
  EXPECT_FLOAT_EQ(PathSeg(o, 1).cx2, 60);
  EXPECT_FLOAT_EQ(PathSeg(o, 1).rawx2, 30);
  // The line width is scaled along with the points: 3 w under a matrix that doubles gives 6.
  EXPECT_FLOAT_EQ(PathSeg(o, 1).slw, 6);
  EXPECT_EQ(PathSeg(o, 1).cap, 1);
  // The object's place is its painting operator: streampos is the byte of S, hence the + 1 past
  // the blank, and streamend the byte after it. The operands of the first m start at streamend2,
  // which here lies before streampos.
  EXPECT_EQ(o.streampos, static_cast<int32_t>(content.find(" S") + 1));
  EXPECT_EQ(o.streamend, o.streampos + 1);
  EXPECT_EQ(o.streamend2, static_cast<int32_t>(content.find("10 20")));
  EXPECT_FLOAT_EQ(o.xw, 2);
  EXPECT_FLOAT_EQ(o.fsize, 12);
}

TEST(Paths, PaintingOperatorsTable) {
  struct Case {
    const char* content;
    uint32_t segments;
    bool stroke;
    uint8_t fill, setclip;
    bool candelete, issh;
    const char16_t* command;
  };
  const Case cases[] = {
      {"0 0 m 10 0 l 10 10 l f", 4, false, 1, 0, true, false, u"f"},  // f closes the path
      {"0 0 m 10 0 l 10 10 l F", 3, false, 1, 0, true, false, u"F"},  // F does not
      {"0 0 m 10 0 l b*", 3, true, 2, 0, true, false, u"b*"},
      {"0 0 m 10 0 l B", 2, true, 1, 0, true, false, u"B"},
      {"0 0 10 10 re W n", 5, false, 0, 1, false, false, u"W n"},
      {"0 0 10 10 re W* f", 6, false, 1, 2, true, false, u"W* f"},
      {"/Sh1 sh", 0, false, 1, 0, true, true, u"/Sh1 sh"},
      {"0 0 m h S", 2, true, 0, 0, true, false, u"S"},  // h right after m: a closing of no length
  };
  for (const Case& c : cases) {
    InterpretHarness h;
    // The blue fill gives filled paths a colour unlike the grey of a shading. Blue sits in the
    // high byte, so 0 0 1 rg becomes 0xFF0000.
    h.Run(std::string("0 0 1 rg ") + c.content);
    const auto paths = h.Paths();
    ASSERT_EQ(paths.size(), 1u) << c.content;
    const ttext& o = *paths[0];
    // f adds its closing segment even to a closed path: re gives five, and f after it makes six.
    EXPECT_EQ(o.path->Count(), c.segments) << c.content;
    EXPECT_EQ(o.stroke, c.stroke) << c.content;
    EXPECT_EQ(o.fill, c.fill) << c.content;
    EXPECT_EQ(o.setclip, c.setclip) << c.content;
    EXPECT_EQ(o.candeleteasvector, c.candelete) << c.content;
    EXPECT_EQ(o.issh, c.issh) << c.content;
    EXPECT_EQ(o.textcommand, c.command) << c.content;
    EXPECT_EQ(o.col2, c.issh ? 0x808080u : 0xFF0000u) << c.content;  // a shading shows grey
  }
}

TEST(Paths, ClosingAndCurveSegments) {
  InterpretHarness h;
  h.Run("0 0 m 10 0 l 10 10 l f");
  const ttext& f = *h.Paths()[0];
  EXPECT_TRUE(PathSeg(f, 3).closep);
  EXPECT_FLOAT_EQ(PathSeg(f, 3).x1, 10);
  EXPECT_FLOAT_EQ(PathSeg(f, 3).y1, 10);
  EXPECT_FLOAT_EQ(PathSeg(f, 3).x2, 0);
  EXPECT_FLOAT_EQ(PathSeg(f, 3).y2, 0);

  // A run replaces the objects of the one before, so f must not be read from here on.
  h.Run("0 0 10 20 re S");
  const ttext& r = *h.Paths()[0];
  ASSERT_EQ(r.path->Count(), 5u);
  EXPECT_TRUE(PathSeg(r, 4).closep);
  EXPECT_FLOAT_EQ(PathSeg(r, 4).x2, 0);
  EXPECT_FLOAT_EQ(PathSeg(r, 4).y2, 0);
  // re goes round from 0 0 over 10 0 to 10 20, so the third point carries the height.
  EXPECT_FLOAT_EQ(PathSeg(r, 2).y2, 20);

  h.Run("2 J 0 0 m 1 2 3 4 v 5 6 7 8 y S");
  const ttext& c = *h.Paths()[0];
  EXPECT_TRUE(PathSeg(c, 1).iscurve);
  EXPECT_FLOAT_EQ(PathSeg(c, 1).cx1, 0);  // v: the first control point is the current point
  EXPECT_FLOAT_EQ(PathSeg(c, 1).cx2, 1);
  EXPECT_FLOAT_EQ(PathSeg(c, 2).cx1, 5);
  EXPECT_FLOAT_EQ(PathSeg(c, 2).cx2, 7);  // y: the second control point is the end
  EXPECT_EQ(PathSeg(c, 2).cap, 2);
}

TEST(Paths, DashesAndTheirPhase) {
  struct Case {
    const char* dash;
    std::vector<float> values;
    // One byte wide: a phase of 300 is kept as 300 - 256 = 44.
    uint8_t phase;
  };
  const Case cases[] = {
      {"[3 2.5] 300 d", {3, 2.5f}, 44},  // the phase keeps its low 8 bits in the segment
      {"[-3 2] 0 d", {3, 2}, 0},         // signs are not read
      {"[] 0 d", {}, 0},
  };
  for (const Case& c : cases) {
    InterpretHarness h;
    h.Run(std::string(c.dash) + " 0 0 m 1 1 l S");
    const ttext& o = *h.Paths()[0];
    EXPECT_EQ(PathSeg(o, 1).dash, c.values) << c.dash;
    EXPECT_EQ(PathSeg(o, 1).dashphase, c.phase) << c.dash;
  }
}

TEST(Paths, ObjectsCarryTheGraphicsStateReferences) {
  InterpretHarness h;
  TGStateRec* g = h.gstates.Add();
  g->pages = InterpretHarness::Uses({{1, u"/G"}});
  TPatternRec* p = h.patterns.Add();
  p->name = u"/P";
  h.Run("3 0 0 3 0 0 cm /G gs /Pattern cs /P scn 0 0 m 1 1 l f");
  const ttext& o = *h.Paths()[0];
  // Counted from one: the only record, index 0 in gstates, is noted as 1, and pat0 below counts
  // the same way.
  EXPECT_EQ(o.gstatenr, 1);
  EXPECT_EQ(o.gstatename, u"/G");
  // cm stands before gs in the content, so the matrix noted with the graphics state has the factor
  // 3.
  EXPECT_FLOAT_EQ(o.gscm.a, 3);
  EXPECT_EQ(o.pat0, 1);
}
