// Marked content and the hiding of optional content: what hidden content still makes (markers,
// state changes) and what it does not (runs, paths).
#include <gtest/gtest.h>

#include "interpret/InterpretHarness.h"

using namespace vellumor;
using vellumor::testsupport::InterpretHarness;

namespace {

// Properties /On (visible) and /Off (hidden) on page 1, /Elsewhere on page 2 only.
void AddProperties(InterpretHarness& h) {
  for (const auto& [page, name] : {std::pair{1, u"/On"}, {1, u"/Off"}, {2, u"/Elsewhere"}}) {
    TProperty* p = h.properties.Add();
    p->pages = InterpretHarness::Uses({{page, name}});
  }
  h.hiddenproperties = {1, 2};
}

}  // namespace

TEST(MarkedContent, NestingTable) {
  struct Case {
    const char* content;
    const char* kinds;  // T run, P path, B/E text markers, q/Q save markers
  };
  const Case cases[] = {
      {"/OC /Off BDC BT (a) Tj ET EMC BT (b) Tj ET", "BEBTE"},  // markers stay inside hidden content
      {"/OC /Off BDC /OC /On BDC BT (a) Tj ET EMC EMC", "BE"},  // visible inside hidden stays hidden
      {"/OC /On BDC /OC /Off BDC EMC BT (a) Tj ET EMC", "BTE"},  // the inner EMC brings visibility back
      {"/OC /Off BDC /Span BMC EMC BT (a) Tj ET EMC BT (b) Tj ET", "BEBTE"},
      {"EMC EMC BT (a) Tj ET", "BTE"},                           // EMC without a level does nothing
      {"/Span <</MCID 0>> BDC /OC /Off BDC EMC EMC BT (a) Tj ET", "BTE"},  // other tags only open a level
      {"/OC /Elsewhere BDC BT (a) Tj ET EMC", "BTE"},            // known on another page only
      {"/OC /Off BDC q 0 0 m 1 1 l S Q EMC", "qQ"},              // save markers stay balanced
      {"/OC /Off BDC 0 0 1 rg EMC 0 0 m 1 1 l f", "P"},          // hidden state changes still count
  };
  for (const Case& c : cases) {
    InterpretHarness h;
    AddProperties(h);
    h.AddFont(u"/F1");
    h.Run(c.content);
    EXPECT_EQ(h.Kinds(), c.kinds) << c.content;
  }
}

TEST(MarkedContent, HiddenContentLeavesNothingBehind) {
  InterpretHarness h;
  AddProperties(h);
  h.AddFont(u"/F1");
  // A hidden clip leaves no prefix and no path start; a hidden colour still counts.
  const std::string content = "/OC /Off BDC 5 5 m 6 6 l W n 0 0 1 rg EMC 0 0 m 2 2 l f";
  h.Run(content);
  const auto paths = h.Paths();
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0]->setclip, 0);
  EXPECT_EQ(paths[0]->textcommand, u"f");
  EXPECT_EQ(paths[0]->streamend2, static_cast<int32_t>(content.find("0 0 m")));
  EXPECT_EQ(paths[0]->col2, 0xFF0000u);
  // A hidden run does not advance the text.
  h.Run("BT /F1 10 Tf /OC /Off BDC (abc) Tj EMC (d) Tj ET");
  ASSERT_EQ(h.Runs().size(), 1u);
  EXPECT_FLOAT_EQ(h.Runs()[0]->xp, 0);
}

TEST(MarkedContent, DeepNestingIsBoundedAndStaysBalanced) {
  InterpretHarness h;
  AddProperties(h);
  const size_t deep = limits::kMaxMarkedContentDepth + 100;
  std::string content = "/OC /Off BDC ";
  for (size_t i = 0; i < deep; ++i) content += "/X BMC ";
  for (size_t i = 0; i < deep; ++i) content += "EMC ";
  content += "0 0 m 1 1 l S EMC 0 0 m 2 2 l S";
  h.Run(content);
  EXPECT_EQ(h.Kinds(), "P");
  EXPECT_FLOAT_EQ((*h.Paths()[0]->path)[1].x2, 2);
}
