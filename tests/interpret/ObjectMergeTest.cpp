// Merging a run's objects into the page list: other pages keep theirs, the selection stays on
// the objects at the same places counted from the end of the page.
#include <gtest/gtest.h>

#include "core/Limits.h"
#include "interpret/ObjectMerge.h"

using namespace vellumor;

namespace {

ttext* Add(TDynaArray<ttext>& list, int32_t page, uint8_t kind, int32_t tag, bool selected = false) {
  ttext* o = list.Add();
  o->page = page;
  o->objtyp = kind;
  o->streampos = tag;
  o->selected = selected;
  if (kind == kObjPath) o->path = std::make_unique<TPathList>();
  return o;
}

}  // namespace

TEST(ObjectMerge, SelectionStaysCountedFromTheEnd) {
  ttext* cur = nullptr;
  TDynaArray<ttext> page{&cur}, run{&cur};
  Add(page, 2, kObjPath, 900);
  // Page 1: six selectable paths; the second-last and fifth-last are selected. A "q" marker in
  // between does not count.
  for (int i = 0; i < 6; ++i) {
    Add(page, 1, kObjPath, i, i == 1 || i == 4);
    if (i == 3) Add(page, 1, kObjPath, 50)->saveclippath = true;
  }
  Add(page, 3, kObjPath, 901);
  // The new run adds two objects near the start.
  for (int i = 0; i < 8; ++i) Add(run, 1, kObjPath, 100 + i);
  std::vector<int32_t> was;
  EXPECT_TRUE(MergeRunObjects(page, run, 1, true, was));
  EXPECT_EQ(run.Count(), 0u);
  ASSERT_EQ(page.Count(), 10u);
  EXPECT_EQ(page[0].streampos, 900);
  EXPECT_EQ(page[1].streampos, 901);
  std::vector<int32_t> selected;
  for (uint32_t i = 0; i < page.Count(); ++i)
    if (page[i].selected) selected.push_back(page[i].streampos);
  EXPECT_EQ(selected, (std::vector<int32_t>{103, 106}));

  // Without maintainselection nothing is selected again.
  for (int i = 0; i < 3; ++i) Add(run, 1, kObjPath, 200 + i);
  EXPECT_FALSE(MergeRunObjects(page, run, 1, false, was));
  ASSERT_EQ(page.Count(), 5u);
  for (uint32_t i = 0; i < page.Count(); ++i) EXPECT_FALSE(page[i].selected);

  // An empty run removes the page's objects.
  EXPECT_FALSE(MergeRunObjects(page, run, 1, true, was));
  EXPECT_EQ(page.Count(), 2u);
}

TEST(ObjectMerge, OutputListStepFollowsTheStreamWithinItsBound) {
  EXPECT_EQ(ObjectListStep(0), 1000u);
  EXPECT_EQ(ObjectListStep(199999), 1000u);
  EXPECT_EQ(ObjectListStep(200000), 2000u);
  EXPECT_EQ(ObjectListStep(100 << 20), limits::kMaxObjectListStep);
}

// A list that held only the run's page takes the run's block: the objects stay where the run
// made them, the selection is found again, and the run's list is left empty.
TEST(ObjectMerge, OnlyPageHeldTakesTheRunsBlock) {
  ttext* cur = nullptr;
  TDynaArray<ttext> page{&cur}, run{&cur};
  for (int i = 0; i < 5; ++i) Add(page, 1, kObjPath, i, i == 3);
  for (int i = 0; i < 5; ++i) Add(run, 1, kObjPath, 100 + i);
  const ttext* made = &run[0];
  std::vector<int32_t> was;
  EXPECT_TRUE(MergeRunObjects(page, run, 1, true, was));
  EXPECT_EQ(run.Count(), 0u);
  EXPECT_EQ(cur, nullptr);
  ASSERT_EQ(page.Count(), 5u);
  EXPECT_EQ(&page[0], made);
  for (uint32_t i = 0; i < page.Count(); ++i) {
    EXPECT_EQ(page[i].streampos, 100 + static_cast<int32_t>(i));
    EXPECT_EQ(page[i].selected, i == 3);
  }
  // The next page comes after it, and the first page's run replaces only its own objects.
  for (int i = 0; i < 2; ++i) Add(run, 2, kObjPath, 200 + i);
  EXPECT_FALSE(MergeRunObjects(page, run, 2, false, was));
  Add(run, 1, kObjPath, 300);
  EXPECT_FALSE(MergeRunObjects(page, run, 1, false, was));
  std::vector<int32_t> tags;
  for (uint32_t i = 0; i < page.Count(); ++i) tags.push_back(page[i].streampos);
  EXPECT_EQ(tags, (std::vector<int32_t>{200, 201, 300}));
}

// Room is taken only for a page whose objects need a block from the system; smaller lists grow
// in the heap, which reuses freed memory.
TEST(ObjectMerge, RoomForPageAgainCountsOnlyThatPage) {
  ttext* cur = nullptr;
  TDynaArray<ttext> list{&cur};
  for (int i = 0; i < 8000; ++i) list.Add()->page = i % 4 == 0 ? 2 : 1;
  // 6000 records take more than the 2 MB from which a block comes from the system, 2000 less.
  ASSERT_GE(6000 * sizeof(ttext), 2u << 20);
  ASSERT_LT(2000 * sizeof(ttext), 2u << 20);
  struct {
    int32_t page;
    uint32_t room;
  } const cases[] = {{1, 6000 + 750 + 100}, {2, 0}, {3, 0}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(RoomForPageAgain(list, c.page), c.room) << c.page;
}
