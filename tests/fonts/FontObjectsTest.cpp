// The objects dropped with a deleted font: every valid reference of its record in a fixed
// order, none that another font shares; and the kind names of the font list.
#include <gtest/gtest.h>

#include <vector>

#include "fonts/FontObjects.h"

using namespace vellumor;

namespace {

std::vector<std::pair<int, int>> Pairs(const TDynaArray<TDelRef>& list) {
  std::vector<std::pair<int, int>> out;
  for (uint32_t i = 0; i < list.Count(); ++i) out.emplace_back(list[i].obj, list[i].gen);
  return out;
}

// A Type0 font with every reference set: dictionary 10, CIDFont 11, ToUnicode 12, program 13,
// CIDSet 14, descriptor 15.
void MakeType0(TFontRec& f, int base) {
  f.fonttype = 4;
  f.fontobj = base;
  f.hasdescendant = true, f.descendantobj = base + 1;
  f.hastounicode = true, f.tounicodeobj = base + 2;
  f.hasfontfile = true, f.fontfileobj = base + 3;
  f.hascidsetref = true, f.cidsetobj = base + 4;
  f.hasdescref = true, f.descobj = base + 5, f.descgen = 1;
}

class FontObjectsTest : public ::testing::Test {
 protected:
  TFontRec* afont = nullptr;
  TDynaArray<TFontRec> fonts{&afont};
  TDelRef* adel = nullptr;
  TDynaArray<TDelRef> todellist{&adel};
};

TEST_F(FontObjectsTest, Type0FontDropsAllSixObjectsInOrder) {
  MakeType0(*fonts.Add(), 10);
  ListFontObjectsToDelete(fonts, 0, todellist);
  EXPECT_EQ(Pairs(todellist), (std::vector<std::pair<int, int>>{{10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 0}, {15, 1}}));
}

TEST_F(FontObjectsTest, OnlyValidReferencesAreListed) {
  TFontRec& f = *fonts.Add();
  MakeType0(f, 10);
  f.hasdescendant = f.hascidsetref = false;  // numbers stay, flags say they are not valid
  ListFontObjectsToDelete(fonts, 0, todellist);
  EXPECT_EQ(Pairs(todellist), (std::vector<std::pair<int, int>>{{10, 0}, {12, 0}, {13, 0}, {15, 1}}));
}

TEST_F(FontObjectsTest, ObjectsSharedWithAnotherFontStay) {
  MakeType0(*fonts.Add(), 10);
  TFontRec& other = *fonts.Add();
  other.fontobj = 20;
  other.hastounicode = true, other.tounicodeobj = 12;          // shares the ToUnicode map
  other.hasdescref = true, other.descobj = 15, other.descgen = 0;  // same number, other generation
  TFontRec& third = *fonts.Add();
  third.fontobj = 30;
  third.hasfontfile = true, third.fontfileobj = 13;  // shares the program
  ListFontObjectsToDelete(fonts, 0, todellist);
  EXPECT_EQ(Pairs(todellist), (std::vector<std::pair<int, int>>{{10, 0}, {11, 0}, {14, 0}, {15, 1}}));
}

TEST_F(FontObjectsTest, AReferenceListedTwiceGoesWhollyWhenShared) {
  // A broken file whose descriptor is also its CIDSet: both entries go when another font uses it.
  TFontRec& f = *fonts.Add();
  MakeType0(f, 10);
  f.cidsetobj = 15, f.cidsetgen = 1;
  TFontRec& other = *fonts.Add();
  other.fontobj = 40;
  other.hasdescref = true, other.descobj = 15, other.descgen = 1;
  ListFontObjectsToDelete(fonts, 0, todellist);
  EXPECT_EQ(Pairs(todellist), (std::vector<std::pair<int, int>>{{10, 0}, {11, 0}, {12, 0}, {13, 0}}));
}

TEST_F(FontObjectsTest, NoChosenFontListsNothing) {
  MakeType0(*fonts.Add(), 10);
  ListFontObjectsToDelete(fonts, 1, todellist);
  EXPECT_EQ(todellist.Count(), 0u);
}

TEST(FontKindText, NamesByTypeAndTrueTypeForAddedFonts) {
  struct Case {
    int fonttype;
    bool allpages;
    const char* kind;
  } cases[] = {{1, false, "Type1"}, {2, false, "TrueType"}, {3, false, "Type3"}, {4, false, "Type0"},
               {4, true, "Type0"},  {0, false, ""},         {0, true, "TrueType"}, {7, false, ""}};
  for (const Case& c : cases) {
    TFontRec f;
    f.fonttype = c.fonttype;
    f.allpages = c.allpages;
    EXPECT_STREQ(FontKindText(f), c.kind) << c.fonttype << " " << c.allpages;
  }
}

}  // namespace
