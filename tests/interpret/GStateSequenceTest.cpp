// ExtGStates applied one after another: each changes only the keys its dictionary holds, so the
// state a page object carries combines them in order; "Q" brings the saved state back.
#include <gtest/gtest.h>

#include "interpret/GraphicsStates.h"
#include "interpret/InterpretHarness.h"

using namespace vellumor;
using InterpretHarness = vellumor::testsupport::InterpretHarness;

namespace {

struct Keys {
  const char16_t* name;
  int bm = -1;          // -1: no /BM
  float salpha = -1;    // -1: no /CA
  float alpha = -1;     // -1: no /ca
  int smask = 0;        // 1: a soft mask (picture 1), -1: /SMask /None
};

InterpretHarness& WithStates(InterpretHarness& h, std::initializer_list<Keys> states) {
  h.picturecount = 1;
  for (const Keys& k : states) {
    TGStateRec* g = h.gstates.Add();
    g->pages = InterpretHarness::Uses({{1, k.name}});
    if (k.bm >= 0) g->bm = k.bm, g->hasbm = true;
    if (k.salpha >= 0) g->salpha = k.salpha, g->hassalpha = true;
    if (k.alpha >= 0) g->alpha = k.alpha, g->hasalpha = true;
    if (k.smask > 0) g->smasksetted = true, g->sm.smask = k.smask;
    if (k.smask < 0) g->smasknone = true;
  }
  return h;
}

TGStateCombination InForceAfter(InterpretHarness& h, const std::string& ops) {
  h.Run(ops + " 0 0 10 10 re f");
  const auto paths = h.Paths();
  EXPECT_EQ(paths.size(), 1u) << ops;
  return paths.empty() ? TGStateCombination{} : GStateInForce(h.gstates, &h.gscombined, paths.back()->gstatenr);
}

}  // namespace

TEST(GStateSequence, EachStateChangesOnlyItsKeys) {
  InterpretHarness h;
  // 1 /A: both alphas; 2 /B: Multiply; 3 /W: neither (a line width); 4 /C: fill alpha;
  // 5 /N: Normal; 6 /S: a soft mask; 7 /Z: no soft mask.
  WithStates(h, {{u"/A", -1, 0.5f, 0.5f}, {u"/B", 2}, {u"/W"}, {u"/C", -1, -1, 0.25f}, {u"/N", 0},
                 {u"/S", -1, -1, -1, 1}, {u"/Z", -1, -1, -1, -1}});
  struct Case {
    const char* ops;
    TGStateCombination expected;
  };
  const Case cases[] = {
      {"/A gs", {0, 0.5f, 0.5f, 0}},
      {"/A gs /B gs", {2, 0.5f, 0.5f, 0}},
      {"/A gs /W gs", {0, 0.5f, 0.5f, 0}},
      {"/A gs /C gs", {0, 0.5f, 0.25f, 0}},
      {"/B gs /A gs", {2, 0.5f, 0.5f, 0}},
      {"/A gs /B gs /N gs", {0, 0.5f, 0.5f, 0}},
      {"q /A gs Q /B gs", {2, 1, 1, 0}},
      {"/S gs /W gs", {0, 1, 1, 6}},
      {"/S gs /C gs", {0, 1, 0.25f, 6}},
      {"/S gs /A gs /Z gs", {0, 0.5f, 0.5f, 0}},
      {"/A gs /B gs /C gs /N gs /B gs", {2, 0.5f, 0.25f, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(InForceAfter(h, c.ops), c.expected) << c.ops;
  // A combination met again is the same entry; one a single state holds needs none.
  const size_t made = h.gscombined.size();
  EXPECT_EQ(InForceAfter(h, "/A gs /B gs"), (TGStateCombination{2, 0.5f, 0.5f, 0}));
  EXPECT_EQ(h.gscombined.size(), made);
  h.Run("/B gs /W gs 0 0 10 10 re f");
  EXPECT_EQ(h.Paths().back()->gstatenr, 2);
}

// The soft mask lies in the space in force when it was set, whatever a later state changes.
TEST(GStateSequence, SoftMaskKeepsTheMatrixOfItsState) {
  InterpretHarness h;
  WithStates(h, {{u"/S", -1, -1, -1, 1}, {u"/C", -1, -1, 0.5f}});
  h.Run("2 0 0 2 0 0 cm /S gs 3 0 0 3 0 0 cm /C gs 0 0 10 10 re f");
  const auto paths = h.Paths();
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_FLOAT_EQ(paths[0]->gscm.a, 2);
  EXPECT_EQ(GStateInForce(h.gstates, &h.gscombined, paths[0]->gstatenr), (TGStateCombination{0, 1, 0.5f, 1}));
}
