// Marked text between the caret and its anchor: which characters of which runs, in which order
// of the ends, and which runs of the lines between count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textedit/TextMarking.h"

using namespace vellumor;

namespace {

// Runs of page 1, each 4 characters, at the given rectangles.
struct Page {
  ttext* current = nullptr;
  TDynaArray<ttext> texte{&current};
  explicit Page(const std::vector<TScreenRect>& rects) {
    for (const TScreenRect& r : rects) {
      ttext* o = texte.Add();
      o->objtyp = kObjText;
      o->page = 1;
      o->textobj = std::make_unique<TTextObj>();
      o->textobj->text = o->textobj->ntext = u"abcd";
      o->screenrre = r;
    }
  }
  std::vector<std::pair<int32_t, int32_t>> Marks() const {
    std::vector<std::pair<int32_t, int32_t>> m;
    for (uint32_t i = 0; i < texte.Count(); ++i) m.emplace_back(texte[i].textobj->markfrom, texte[i].textobj->markto);
    return m;
  }
};

// Three lines of two runs: (0,1) on line 1, (2,3) on line 2, (4,5) on line 3; run 6 right of the
// flow frame on line 2.
const std::vector<TScreenRect> kThreeLines = {{10, 10, 50, 20}, {60, 10, 100, 20}, {10, 30, 50, 40},
                                              {60, 30, 100, 40}, {10, 50, 50, 60}, {60, 50, 100, 60},
                                              {300, 30, 340, 40}};

TEST(TextMarking, MarksTheCharactersBetweenTheEnds) {
  using Marks = std::vector<std::pair<int32_t, int32_t>>;
  struct Case {
    const char* what;
    TMarkEnd caret, anchor;
    bool oneline, exchanged;
    Marks want;
  } cases[] = {
      {"one run, caret left of the anchor", {0, 0, 20}, {0, 2, 40}, true, false,
       {{1, 3}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"one run from its start to its end", {0, -1, 10}, {0, 3, 50}, true, false,
       {{0, 4}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"two runs of a line, caret run on the left", {0, 1, 30}, {1, 1, 80}, true, true,
       {{2, 4}, {0, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {"two runs of a line, anchor run on the left", {1, 1, 80}, {0, 1, 30}, true, false,
       {{2, 4}, {0, 2}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      // The second line's runs are whole; the run outside the frame is not.
      {"three lines, caret below", {5, 0, 70}, {0, 2, 40}, false, false,
       {{3, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 1}, {0, 0}}},
      {"three lines, caret above", {0, 2, 40}, {5, 0, 70}, false, true,
       {{3, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 1}, {0, 0}}},
      {"start line: runs left of the start stay", {4, 1, 30}, {1, 1, 80}, false, false,
       {{0, 0}, {2, 4}, {0, 4}, {0, 4}, {0, 2}, {0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page p(kThreeLines);
    const TMarkingResult r = MarkText(p.texte, 1, c.caret, c.anchor, 5, 200);
    EXPECT_EQ(r.oneline, c.oneline);
    EXPECT_EQ(r.exchanged, c.exchanged);
    EXPECT_EQ(p.Marks(), c.want);
    EXPECT_FALSE(r.inverted.empty());
  }
}

TEST(TextMarking, AnEmptyMarkingMarksNothingAndOldMarksGo) {
  Page p(kThreeLines);
  MarkText(p.texte, 1, {0, 0, 20}, {2, 1, 30}, 5, 200);
  ClearTextMarks(p.texte);
  const TMarkingResult r = MarkText(p.texte, 1, {3, 1, 80}, {3, 1, 80}, 5, 200);
  EXPECT_TRUE(r.inverted.empty());
  for (const auto& m : p.Marks()) EXPECT_EQ(m, std::make_pair(0, 0));
}

TEST(TextMarking, RunsAtTheFlowFramesLeftBoundStayUnmarked) {
  Page p(kThreeLines);
  // The frame's left bound at 10: runs whose left edge is 10 are outside.
  MarkText(p.texte, 1, {5, 0, 70}, {0, 2, 40}, 10, 200);
  EXPECT_EQ(p.texte[2].textobj->markto, 0);
  EXPECT_EQ(p.texte[3].textobj->markto, 4);
}

}  // namespace
