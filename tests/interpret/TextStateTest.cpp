// Text objects, the text state and the text position, and the operator dispatch around them.
#include <gtest/gtest.h>

#include "interpret/InterpretHarness.h"

using namespace vellumor;
using vellumor::testsupport::InterpretHarness;

namespace {

const ttext& LastRun(const InterpretHarness& h) {
  const auto runs = h.Runs();
  EXPECT_FALSE(runs.empty());
  static const ttext none;
  return runs.empty() ? none : *runs.back();
}

}  // namespace

TEST(TextState, PositioningOperatorsMoveTheLineMatrix) {
  struct Case {
    const char* ops;  // between "BT /F1 10 Tf" and "(a) Tj ET"
    TMatrixx tlm;
    float alpha;
  };
  const Case cases[] = {
      {"10 20 Td", {1, 0, 0, 1, 10, 20}, 0},
      {"5 -12 TD T*", {1, 0, 0, 1, 5, -24}, 0},       // TD sets the leading to 12
      {"2 0 0 2 100 700 Tm 1 1 Td", {2, 0, 0, 2, 102, 702}, 0},
      {"0 1 -1 0 0 0 Tm", {0, 1, -1, 0, 0, 0}, 90},
      {"0 -1 1 0 0 0 Tm", {0, -1, 1, 0, 0, 0}, -90},
      {"10 x Td", {1, 0, 0, 1, 0, 0}, 0},               // a broken operand moves nothing
      {"2 0 0 2 0 0 Tm 0.5abc 0 0 0.5 0 0 Tm", {0.5f, 0, 0, 0.5f, 0, 0}, 0},  // read again shorter
      {"1 0 0 1 0 0 Tm abc 0 0 1 0 0 Tm", {0, 0, 0, 1, 0, 0}, 0},              // nothing: 0
  };
  for (const Case& c : cases) {
    InterpretHarness h;
    h.AddFont(u"/F1");
    h.Run(std::string("BT /F1 10 Tf ") + c.ops + " (a) Tj ET");
    const TMatrixx& m = LastRun(h).matrix0;
    EXPECT_FLOAT_EQ(m.a, c.tlm.a) << c.ops;
    EXPECT_FLOAT_EQ(m.b, c.tlm.b) << c.ops;
    EXPECT_FLOAT_EQ(m.c, c.tlm.c) << c.ops;
    EXPECT_FLOAT_EQ(m.d, c.tlm.d) << c.ops;
    EXPECT_FLOAT_EQ(m.e, c.tlm.e) << c.ops;
    EXPECT_FLOAT_EQ(m.f, c.tlm.f) << c.ops;
    EXPECT_NEAR(LastRun(h).alpha, c.alpha, 1e-4) << c.ops;
  }
}

TEST(TextState, BrokenMatrixOperandsAreReadAgainShorterWithBoundedWork) {
  InterpretHarness h;
  h.AddFont(u"/F1");
  h.Run("BT 0.5abc 0 0 1 0 0 Tm ET");
  // "0.5ab" and "0.5a" fail before "0.5" reads; the first failure is not reported.
  ASSERT_EQ(h.messages.size(), 2u);
  EXPECT_EQ(h.messages[0], u"Exception StrToFloat error Str to Convert: 0.5ab;32 0");
  // A long token of garbage is tried at its first characters only.
  h.Run("BT " + std::string(100000, 'x') + " 0 0 1 0 0 Tm ET");
  EXPECT_LE(h.messages.size(), limits::kMaxShortenedOperandChars);
  h.Run(std::string(100000, 'x') + " 0 0 1 0 0 cm 0 0 m 1 1 l S");
  EXPECT_LE(h.messages.size(), limits::kMaxShortenedOperandChars);
  // cm lists all six operands with every failed retry; "1xy" reads as 1.
  h.Run("1xy 0 0 2 0 0 cm 0 0 m 1 1 l S");
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0], u"Exception StrToFloat error Str to Convert: 1x;41 0 1xy 0 0 2 0 0");
  EXPECT_FLOAT_EQ(h.Paths()[0]->matrix0.a, 1);
  EXPECT_FLOAT_EQ(h.Paths()[0]->matrix0.d, 2);
}

TEST(TextState, StateOperatorsWorkInsideAndOutsideTextObjects) {
  InterpretHarness h;
  h.AddFont(u"/F1");
  // Tc before BT counts for the next text object; BT starts its line matrix afresh.
  h.Run("2 Tc 10 20 Td BT /F1 10 Tf (a) Tj ET");
  EXPECT_FLOAT_EQ(LastRun(h).adds[0], 2);
  EXPECT_FLOAT_EQ(LastRun(h).xp, 0);
  // Without BT the positioning and showing operators work on the text matrix as it stands, as
  // other readers paint such content.
  h.Run("/F1 10 Tf 10 20 Td (a) Tj 5 0 Td (b) Tj");
  ASSERT_EQ(h.Runs().size(), 2u);
  EXPECT_FLOAT_EQ(h.Runs()[0]->xp, 10);
  EXPECT_FLOAT_EQ(h.Runs()[1]->xp, 15);
  // BT starts a new line matrix each time; the text state stays.
  h.Run("BT /F1 10 Tf 3 Tc 50 50 Td ET BT (a) Tj ET");
  EXPECT_FLOAT_EQ(LastRun(h).xp, 0);
  EXPECT_FLOAT_EQ(LastRun(h).adds[0], 3);
  // A size that is no number: the name changes, the size stays; "Q" looks the new name up.
  h.Run("BT /F1 12 Tf /F9 x Tf q Q (a) Tj ET");
  EXPECT_FLOAT_EQ(LastRun(h).fsizeTf, 12);
  ASSERT_EQ(h.messages.size(), 2u);
  EXPECT_EQ(h.messages[0], u"Exception StrToFloat error Str to Convert: x;106 0");
  EXPECT_EQ(h.messages[1], u"Could not found font:/F9");
}

TEST(TextState, MarkersCarryTheirRangesAndMatrices) {
  InterpretHarness h;
  h.Run("2 0 0 3 5 6 cm BT ET");
  ASSERT_EQ(h.Kinds(), "BE");
  const ttext& bt = h.objects[0];
  const ttext& et = h.objects[1];
  EXPECT_EQ(bt.streampos, 15);
  EXPECT_EQ(bt.streamend, 17);
  EXPECT_EQ(et.streampos, 18);
  EXPECT_EQ(et.streamend, 20);
  EXPECT_FLOAT_EQ(bt.matrix0.d, 3);
  EXPECT_FLOAT_EQ(bt.matrix1.e, 5);
  EXPECT_FLOAT_EQ(bt.matrix2.f, 6);
  EXPECT_FLOAT_EQ(bt.wid, 3);
  EXPECT_FLOAT_EQ(bt.xw, 2);
  EXPECT_FLOAT_EQ(bt.yh, 3);
  EXPECT_FLOAT_EQ(et.matrix0.d, 0);
  EXPECT_FLOAT_EQ(et.wid, 0);
}

TEST(TextState, OnlyExactTokensAreOperators) {
  struct Case {
    const char* content;
    const char* kinds;
  };
  const Case cases[] = {
      {"", ""},
      {"BTx ET", "E"},                      // begins like BT, is none
      {"BT (a) Tj ET (b) Tj", "BTET"},       // text outside a text object is shown too
      {"BT (a) '' ET", "BTE"},                // '' shows like '
      {"0 0 m 1 1 l F* 0 0 m 1 1 l f*", "P"},  // F* is no operator; f* paints
      {"BT (a) Tx (b) TJ ET", "BTE"},        // an unknown T token is ignored
      {"1 0 0 1 0 0 cmx 0 0 m S", "P"},
      {"d0 d1 i ri M MP DP BX EX", ""},
      {"q q BT (a) Tj", "qqBT"},             // open levels and text objects end with the run
  };
  for (const Case& c : cases) {
    InterpretHarness h;
    h.AddFont(u"/F1");
    h.Run(c.content);
    EXPECT_EQ(h.Kinds(), c.kinds) << c.content;
    EXPECT_TRUE(h.messages.empty()) << c.content;  // none of these is an error
  }
}

TEST(TextState, RunRangesPointAtTheirOperandAndOperator) {
  InterpretHarness h;
  h.AddFont(u"/F1");
  const std::string content = "BT /F1 10 Tf [(a) 5 (b)] TJ  \n(c) Tj ET";
  h.Run(content);
  const auto runs = h.Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0]->streampos, static_cast<int32_t>(content.find('[')));
  EXPECT_EQ(runs[0]->streamend, static_cast<int32_t>(content.find("TJ")));
  EXPECT_EQ(runs[0]->streamend2, static_cast<int32_t>(content.find("(c)")));  // after the white space
  EXPECT_EQ(runs[1]->streampos, static_cast<int32_t>(content.find("(c)")));
  EXPECT_EQ(runs[1]->streamend, static_cast<int32_t>(content.find("Tj ET")));
}

// An ExtGState's /Font entry sets the font and size (ISO 32000-1, 8.4.5); restoring the graphics
// state brings the font set before back, and a later Tf wins.
TEST(TextState, AGraphicsStateSetsTheFontAndSize) {
  InterpretHarness h;
  h.AddFont(u"/F1", 500);
  TFontRec& gsfont = h.AddFont(u"/GSFont1", 800);
  gsfont.fontobj = 12;
  gsfont.usepages->Clear();  // no page names it: it is found by its object
  TGStateRec* g = h.gstates.Add();
  g->pages = InterpretHarness::Uses({{1, u"/G1"}});
  g->hasfont = true;
  g->fontobj = 12;
  g->fontsize = 20;
  h.Run("BT /F1 10 Tf q /G1 gs (a) Tj Q (a) Tj /G1 gs /F1 5 Tf (a) Tj ET");
  const auto runs = h.Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0]->fontnr, 1);
  EXPECT_FLOAT_EQ(runs[0]->fsizeTf, 20);
  EXPECT_FLOAT_EQ(runs[0]->wids[0], 16);  // 800 / 1000 x 20
  EXPECT_EQ(runs[1]->fontnr, 0);
  EXPECT_FLOAT_EQ(runs[1]->fsizeTf, 10);
  EXPECT_EQ(runs[2]->fontnr, 0);
  EXPECT_FLOAT_EQ(runs[2]->fsizeTf, 5);
}
