// What Type3 glyph procedures become: the content interpreter turns a glyph's operators into
// path objects and save/restore entries in page units. Streams are interpreted the way the text
// painter does it (page 0, the glyph matrix as initial matrix, the run's colours); damaged and
// hostile streams must end quickly with what could be read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Limits.h"
#include "document/Document.h"
#include "interpret/ContentInterpreter.h"
#include "support/GlyphProcedures.h"

using namespace vellumor;
using namespace std::string_literals;

namespace {

using Interpreter = ::testsupport::GlyphProcedureRun<TDocument>;

const TPathPoint& Seg(const ttext& o, uint32_t i) { return (*o.path)[i]; }

}  // namespace

TEST(ContentInterpreter, SegmentsArePlacedThroughTheCtmAndTheInitialMatrix) {
  Interpreter t;
  const std::string content = "2 0 0 2 0 0 cm 10 20 m 30 40 l S";
  t.Run(content);
  const ttext& o = t.OnlyPath();
  ASSERT_TRUE(o.path);
  ASSERT_EQ(o.path->Count(), 2u);
  EXPECT_FALSE(Seg(o, 0).drawn);
  EXPECT_FLOAT_EQ(Seg(o, 0).x2, 20);
  EXPECT_FLOAT_EQ(Seg(o, 0).y2, 40);
  const TPathPoint& line = Seg(o, 1);
  EXPECT_TRUE(line.drawn);
  EXPECT_FALSE(line.iscurve);
  EXPECT_FLOAT_EQ(line.x1, 20);
  EXPECT_FLOAT_EQ(line.y1, 40);
  EXPECT_FLOAT_EQ(line.x2, 60);
  EXPECT_FLOAT_EQ(line.y2, 80);
  EXPECT_FLOAT_EQ(line.cx2, 60);
  EXPECT_FLOAT_EQ(line.rawx2, 30);
  EXPECT_FLOAT_EQ(line.rawy2, 40);
  EXPECT_FLOAT_EQ(line.slw, 2);  // line width 1 under a scale of 2
  EXPECT_TRUE(o.stroke);
  EXPECT_EQ(o.fill, 0);
  EXPECT_EQ(o.textcommand, u"S");
  EXPECT_EQ(o.page, 0);
  EXPECT_EQ(o.streampos, static_cast<int32_t>(content.find('S')));
  EXPECT_EQ(o.streamend, o.streampos + 1);
  EXPECT_EQ(o.streamend2, static_cast<int32_t>(content.find("10")));
  EXPECT_FLOAT_EQ(o.matrix0.a, 2);

  // The glyph matrix comes first: "cm" is applied inside it.
  const TMatrixx glyph{0.5f, 0, 0, 0.5f, 100, 200};
  t.Run(content, &glyph);
  const ttext& placed = t.OnlyPath();
  ASSERT_EQ(placed.path->Count(), 2u);
  EXPECT_FLOAT_EQ(Seg(placed, 1).x2, 130);
  EXPECT_FLOAT_EQ(Seg(placed, 1).y2, 240);
  EXPECT_FLOAT_EQ(Seg(placed, 1).slw, 1);
}

TEST(ContentInterpreter, CurvesTakeTheirControlPointsByKind) {
  Interpreter t;
  t.Run("1 0 0 1 100 0 cm 0 0 m 1 2 3 4 5 6 c 7 8 9 10 v 11 12 13 14 y 2 J S");
  const ttext& o = t.OnlyPath();
  ASSERT_EQ(o.path->Count(), 4u);
  struct Expect {
    float x1, y1, cx1, cy1, cx2, cy2, x2, y2;
  };
  const Expect expected[] = {
      {100, 0, 101, 2, 103, 4, 105, 6},     // c: both control points given
      {105, 6, 105, 6, 107, 8, 109, 10},    // v: the first is the start
      {109, 10, 111, 12, 113, 14, 113, 14}  // y: the second is the end
  };
  for (uint32_t i = 0; i < 3; ++i) {
    const TPathPoint& s = Seg(o, i + 1);
    const Expect& e = expected[i];
    EXPECT_TRUE(s.iscurve) << i;
    EXPECT_EQ(std::vector<float>({s.x1, s.y1, s.cx1, s.cy1, s.cx2, s.cy2, s.x2, s.y2}),
              std::vector<float>({e.x1, e.y1, e.cx1, e.cy1, e.cx2, e.cy2, e.x2, e.y2}))
        << i;
    EXPECT_EQ(s.cap, 0) << "J after the segments changes only later ones";
  }
}

TEST(ContentInterpreter, ClosingSegmentsOfPaintersRectanglesAndH) {
  struct Case {
    const char* content;
    uint32_t segments;
    float endx, endy;  // end of the last segment
    bool lastcloses;
    uint8_t fill;
  };
  const Case cases[] = {
      {"0 0 m 10 0 l 10 10 l f", 4, 0, 0, true, 1},   // f closes back to the start
      {"0 0 m 10 0 l 10 10 l F", 3, 10, 10, false, 1},  // F does not
      {"0 0 m 10 0 l 10 10 l S", 3, 10, 10, false, 0},
      {"0 0 m 10 0 l 10 10 l b*", 4, 0, 0, true, 2},
      {"5 5 10 20 re S", 5, 5, 5, true, 0},            // re closes itself
      {"5 5 10 20 re f", 6, 5, 5, true, 1},            // ... and f adds one more of no length
      {"5 5 m h S", 2, 5, 5, true, 0},                 // h right after m: a closing of no length
      {"0 0 m 10 0 l 20 20 m 30 20 l 30 30 l f", 6, 20, 20, true, 1},  // back to the last subpath's start
  };
  for (const Case& c : cases) {
    Interpreter t;
    t.Run(c.content);
    const ttext& o = t.OnlyPath();
    ASSERT_TRUE(o.path) << c.content;
    ASSERT_EQ(o.path->Count(), c.segments) << c.content;
    const TPathPoint& last = Seg(o, c.segments - 1);
    EXPECT_EQ(last.closep, c.lastcloses) << c.content;
    EXPECT_FLOAT_EQ(last.x2, c.endx) << c.content;
    EXPECT_FLOAT_EQ(last.y2, c.endy) << c.content;
    EXPECT_EQ(o.fill, c.fill) << c.content;
  }
}

TEST(ContentInterpreter, ClipsDashesAndLineStyleGoWithTheSegments) {
  Interpreter t;
  t.Run("0 0 m 1 1 l W n 0 0 m 1 1 l W* n 3 w 1 J 2 j [3 2.5] 300 d 0 0 m 5 5 l S [-3 2] 0 d 0 0 m 5 5 l S");
  const auto paths = t.Paths();
  ASSERT_EQ(paths.size(), 4u);
  EXPECT_EQ(paths[0]->setclip, 1);
  EXPECT_EQ(paths[0]->textcommand, u"W n");
  EXPECT_FALSE(paths[0]->candeleteasvector);
  EXPECT_FALSE(paths[0]->stroke);
  EXPECT_EQ(paths[1]->setclip, 2);
  EXPECT_EQ(paths[1]->textcommand, u"W* n");
  EXPECT_EQ(paths[2]->setclip, 0);
  EXPECT_TRUE(paths[2]->candeleteasvector);
  const TPathPoint& s = Seg(*paths[2], 1);
  EXPECT_FLOAT_EQ(s.lw, 3);
  EXPECT_EQ(s.cap, 1);
  EXPECT_EQ(s.join, 2);
  EXPECT_EQ(s.dashphase, 44);  // the low 8 bits of 300
  EXPECT_EQ(s.dash, std::vector<float>({3, 2.5f}));
  EXPECT_EQ(Seg(*paths[3], 1).dash, std::vector<float>({3, 2}));  // signs are not read
}

TEST(ContentInterpreter, ColoursFromDeviceOperatorsAndType3Colouring) {
  struct Case {
    const char* content;
    uint32_t col1, col2;
  };
  const uint32_t red = 0x0000FF, blue = 0xFF0000;
  const Case cases[] = {
      {"0.5 g", 0, 0x808080},             // 127.5 rounds to the even 128
      {"1.2 g", 0, 0xFFFFFF},             // components past 1 stay white
      {"1 0.5 0 rg", 0, 0x0080FF},
      {"1 0 0 RG 0 0 1 rg", red, blue},
      {"0 0 0 0 k 0 1 1 0 K", red, 0xFFFFFF},
      {"/DeviceRGB cs 1 0 0 sc", 0, red},
      {"/DeviceGray CS 0.5 SC", 0x808080, 0},
      {"/DeviceCMYK cs 0 1 1 0 scn", 0, red},
      {"0 0 1 rg /Pattern cs /P1 scn", 0, blue},  // patterns are not read yet: the colour stays
      {"0 0 1 rg x 0 0 rg", 0, blue},             // an operand that is no number changes nothing
      {"0 0 1 rg 0 rg", 0, blue},                 // missing operands neither
      {"1 0 0 rg q 0 0 1 rg Q", 0, red},          // Q restores the colour
  };
  for (const Case& c : cases) {
    Interpreter t;
    t.Run(std::string(c.content) + " 0 0 m 1 0 l 1 1 l B");
    const ttext& o = t.OnlyPath();
    EXPECT_EQ(o.col1, c.col1) << c.content;
    EXPECT_EQ(o.col2, c.col2) << c.content;
  }

  // A coloured glyph (d0) sets its own colours over the run's; an uncoloured one (d1) is painted
  // in the run's colours whatever it says.
  const uint32_t runstroke = 0x00FF00, runfill = 0x123456;
  Interpreter t;
  t.Run("10 0 d0 0 0 1 rg 0 0 m 1 1 l f", nullptr, true, runstroke, runfill);
  EXPECT_EQ(t.OnlyPath().col2, blue);
  t.Run("0 0 m 1 1 l S", nullptr, true, runstroke, runfill);
  EXPECT_EQ(t.OnlyPath().col1, runstroke);
  t.Run("10 0 0 0 5 5 d1 0 0 1 rg 1 0 0 RG 0.5 g 0 0 m 1 1 l B", nullptr, true, runstroke, runfill);
  EXPECT_EQ(t.OnlyPath().col1, runstroke);
  EXPECT_EQ(t.OnlyPath().col2, runfill);
}

TEST(ContentInterpreter, DamagedOperandsStopTheirOperatorOnly) {
  // Each stream ends with a good triangle, which must come out whole whatever came before.
  const char* damaged[] = {
      "l S",                  // no operands at all
      "1 m 2 l S",            // one operand short
      "a b c d e f c S",      // curve of names
      "1 2 3 re S",           // rectangle one short
      "cm 1 2 cm",            // matrix operands missing: the matrix collapses ...
      "[ d ] w J j",          // style operators without operands
      "(a string \\) with a paren) Tj",
      "<< /Dict [1 2 ] >> BT ET Tj TJ 'x' \" \x01\x02\xff",
  };
  for (const char* d : damaged) {
    Interpreter t;
    t.Run(std::string(d) + "\n0 0 m 10 0 l 10 10 l f");
    ASSERT_FALSE(t.Paths().empty()) << d;
  }
  // ... and the triangle after a collapsed matrix lies at the origin.
  Interpreter t;
  t.Run("cm 0 0 m 10 0 l 10 10 l f");
  EXPECT_FLOAT_EQ(Seg(t.OnlyPath(), 2).x2, 0);
  // A segment whose operand is no number stays, undrawn and unplaced.
  t.Run("5 5 m 7 x l S");
  const ttext& o = t.OnlyPath();
  ASSERT_EQ(o.path->Count(), 2u);
  EXPECT_FALSE(Seg(o, 1).drawn);
  EXPECT_FLOAT_EQ(Seg(o, 1).x2, 7);
  // Image data is no content: the operators inside it make nothing.
  t.Run("BI /W 2 /H 1 ID \x00\xff 0 0 m 1 1 l S EI 0 0 m 2 2 l f"s);
  EXPECT_EQ(t.OnlyPath().fill, 1);
  // Without its "EI" the image runs to the end of the stream.
  t.Run("0 0 m 1 1 l S BI /W 2 ID \x00 0 0 m 1 1 l f"s);
  EXPECT_EQ(t.OnlyPath().fill, 0);
}

TEST(ContentInterpreter, SaveAndRestoreEntriesStayBalancedWhateverTheContent) {
  Interpreter t;
  // Restores without saves make their entries but restore nothing.
  t.Run("Q Q 1 0 0 RG q 0 0 1 RG 5 w 0 0 m Q 1 1 l S Q");
  std::string kinds;
  for (uint32_t i = 0; i < t.objects.Count(); ++i) {
    const ttext& o = t.objects[i];
    kinds += o.saveclippath ? 'q' : o.restoreclippath ? 'Q' : 'p';
    if (o.saveclippath || o.restoreclippath) {
      ASSERT_TRUE(o.path);
      EXPECT_EQ(o.path->Count(), 0u);
    }
  }
  EXPECT_EQ(kinds, "QQqQpQ");
  const ttext& o = t.OnlyPath();
  EXPECT_EQ(o.col1, 0x0000FFu);  // the red of before the q
  // The move made inside q ... Q is lost with it; the line starts from the current point.
  ASSERT_EQ(o.path->Count(), 1u);
  EXPECT_FLOAT_EQ(Seg(o, 0).lw, 1);

  // Deep nesting: saves beyond the limit keep nothing and make no entry; their restores
  // neither, so the outer levels still restore what they saved.
  const size_t depth = limits::kMaxSavedStates + 5000;
  std::string deep = "1 0 0 rg 0 0 m 1 0 l ";
  for (size_t i = 0; i < depth; ++i) deep += "q ";
  deep += "0 0 1 rg ";
  for (size_t i = 0; i < depth; ++i) deep += "Q ";
  deep += "1 1 l f";
  t.Run(deep);
  size_t saves = 0, restores = 0;
  for (uint32_t i = 0; i < t.objects.Count(); ++i) {
    saves += t.objects[i].saveclippath;
    restores += t.objects[i].restoreclippath;
  }
  EXPECT_EQ(saves, limits::kMaxSavedStates);
  EXPECT_EQ(restores, limits::kMaxSavedStates);
  EXPECT_EQ(t.OnlyPath().col2, 0x0000FFu);
  EXPECT_EQ(t.OnlyPath().path->Count(), 4u);  // the path under construction came back each time

  // A long path makes the saved copies reach their bound before the depth does.
  std::string longpath = "0 0 m ";
  for (int i = 0; i < 20000; ++i) longpath += "1 1 l ";
  for (int i = 0; i < 100; ++i) longpath += "q ";
  t.Run(longpath + "S");
  saves = 0;
  for (uint32_t i = 0; i < t.objects.Count(); ++i) saves += t.objects[i].saveclippath;
  EXPECT_EQ(saves, limits::kMaxSavedPathSegments / 20001);
}

TEST(ContentInterpreter, TheTargetListKeepsOtherPagesObjects) {
  Interpreter t;
  for (int32_t page : {2, 0, 2, 0}) {
    ttext* o = t.objects.Add();
    o->objtyp = 2;
    o->page = page;
    o->streampos = 1000 + static_cast<int32_t>(t.objects.Count());
  }
  t.Run("0 0 m 1 1 l S 0 0 m 2 2 l S");
  ASSERT_EQ(t.objects.Count(), 4u);
  EXPECT_EQ(t.objects[0].streampos, 1001);
  EXPECT_EQ(t.objects[1].streampos, 1003);
  EXPECT_EQ(t.objects[2].page, 0);
  EXPECT_FLOAT_EQ(Seg(t.objects[2], 1).x2, 1);
  EXPECT_FLOAT_EQ(Seg(t.objects[3], 1).x2, 2);
  EXPECT_EQ(t.form.Ltexte.Count(), 0u);
}
