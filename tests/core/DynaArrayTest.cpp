// The record arrays: storage steps, positioning through the owner's pointer, the First/WhileNext
// loop with bodies that change the list, and records that own C++ members.
#include "core/DynaArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vellumor {
namespace {

struct Rec {
  int32_t id;
  double value;
  char name[12];
};

// Compares raw bytes, including any padding between the members, so it passes only when the whole
// slot was cleared and not just each member set.
bool AllZero(const Rec& r) {
  static const Rec zero{};
  return std::memcmp(&r, &zero, sizeof r) == 0;
}

// Ids start at 0 on each call, whatever the list already holds, and Add leaves the last new record
// current.
template <typename List>
void Fill(List& list, int n) {
  for (int i = 0; i < n; ++i) list.Add()->id = i;
}

// Reading by index does not move the current record, so tests can call this before they check
// CurrentIndex().
template <typename List>
std::vector<int32_t> Ids(List& list) {
  std::vector<int32_t> ids;
  for (uint32_t i = 0; i < list.Count(); ++i) ids.push_back(list[i].id);
  return ids;
}

TEST(DynaArray, AddOnEmptyListGivesZeroedCurrentRecord) {
  // A start value that is neither null nor a record, never dereferenced; the later comparison
  // shows that Add wrote the owner's pointer.
  Rec* arec = reinterpret_cast<Rec*>(0x1);
  TDynaArray<Rec> list(&arec);
  EXPECT_EQ(list.CurrentIndex(), -1);
  Rec* r = list.Add();
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(AllZero(*r));
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.CurrentIndex(), 0);
  EXPECT_EQ(arec, r);
  EXPECT_EQ(list.Current(), r);
}

// MemSize() is the allocated size in bytes, not the used size. With step 6 the block holds 6
// records, grows to 12 slots at the 7th, stays there through the 12th and grows to 18 at the 13th.
TEST(DynaArray, StorageGrowsAndShrinksInWholeSteps) {
  struct Case {
    uint32_t step;
    bool quick;
  };
  for (Case c : {Case{100, false}, Case{6, true}}) {
    SCOPED_TRACE(c.quick ? "TDynaArrayQuick" : "TDynaArray");
    TDynaArray<Rec> slow;
    TDynaArrayQuick<Rec> quick;
    // Generic because the two list classes are different types but must pass the same checks.
    auto check = [&](auto& list) {
      const uint32_t size = sizeof(Rec);
      EXPECT_EQ(list.MemSize(), 0u);
      Fill(list, static_cast<int>(c.step));
      EXPECT_EQ(list.MemSize(), c.step * size);
      list.Add();
      EXPECT_EQ(list.MemSize(), 2 * c.step * size);
      Fill(list, static_cast<int>(c.step) - 1);
      EXPECT_EQ(list.MemSize(), 2 * c.step * size);
      list.Add();
      EXPECT_EQ(list.MemSize(), 3 * c.step * size);
      while (list.Count() > c.step) list.Delete(0);
      EXPECT_EQ(list.MemSize(), c.step * size);
      while (list.Count() > 0) list.Delete(static_cast<int32_t>(list.Count()) - 1);
      // The last delete gives the block back completely; an empty list keeps no reserve.
      EXPECT_EQ(list.MemSize(), 0u);
      EXPECT_EQ(list.Data(), nullptr);
    };
    if (c.quick)
      check(quick);
    else
      check(slow);
  }
}

TEST(DynaArray, SlotOfDeletedRecordReadsAsZeroWhenAddedAgain) {
  TDynaArray<Rec> list;
  TDynaArrayQuick<Rec> quick;
  // 3 leaves room in both blocks, 6 exactly fills the first step of the quick list and 100 that of
  // the other, so the reused slot is tested in the middle and at the end of a block.
  for (int n : {3, 6, 100}) {
    list.Clear();
    quick.Clear();
    for (int i = 0; i < n; ++i) {
      Rec* r = list.Add();
      r->id = 7;
      r->value = 1.5;
      std::strcpy(r->name, "deleted");
      *quick.Add() = *r;
    }
    list.Delete(n - 1);
    quick.Delete(n - 1);
    EXPECT_TRUE(AllZero(*list.Add())) << n;
    EXPECT_TRUE(AllZero(*quick.Add())) << n;
  }
}

TEST(DynaArray, InsertShiftsLaterRecordsAndRejectsBadIndexes) {
  Rec* arec = nullptr;
  TDynaArray<Rec> list(&arec);
  Fill(list, 3);
  // Makes record 1 current, so that a refused Insert has a position and an owner pointer it could
  // disturb.
  list.GetObject(1);

  EXPECT_EQ(list.Insert(-1), nullptr);
  // With three records, 3 is the highest index accepted (it appends); 4 would leave a gap.
  EXPECT_EQ(list.Insert(4), nullptr);
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.CurrentIndex(), 1);
  EXPECT_EQ(arec, &list[1]);

  Rec* r = list.Insert(1);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(AllZero(*r));
  EXPECT_EQ(arec, r);
  EXPECT_EQ(list.CurrentIndex(), 1);
  r->id = 9;
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{0, 9, 1, 2}));

  list.Insert(static_cast<int32_t>(list.Count()))->id = 5;  // at count: appends
  list.Insert(0)->id = 8;
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{8, 0, 9, 1, 2, 5}));
}

// Long lists: a block that moved once per hundred records made reading tens of thousands of
// annotations or resource names quadratic; shrinking keeps a reserve so a list hovering around
// one size is not moved on every step.
TEST(DynaArray, LongListsGrowByHalfAndShrinkBelowHalfUse) {
  TDynaArray<Rec> list;
  int moves = 0;
  const Rec* data = nullptr;
  for (int i = 0; i < 100000; ++i) {
    list.Add()->id = i;
    // The first allocation counts as a move too. Growing from 100 to 100000 slots by half takes
    // about 17 enlargements plus a few early steps; fixed steps of 100 would take 1000.
    if (list.Data() != data) ++moves, data = list.Data();
  }
  EXPECT_LT(moves, 40);
  for (uint32_t i = 0; i < list.Count(); i += 9973) EXPECT_EQ(list[i].id, static_cast<int32_t>(i));
  EXPECT_EQ(list.MemSize() % (100 * sizeof(Rec)), 0u);

  const uint32_t block = list.MemSize();
  // Half the block's capacity, counted in records rather than bytes.
  const uint32_t half = block / sizeof(Rec) / 2;
  // Still more than half full, so the block must keep its size.
  list.Truncate(half + 100);
  EXPECT_EQ(list.MemSize(), block);
  for (int i = 0; i < 50; ++i) {  // around one size: no move
    list.Add();
    list.Delete(static_cast<int32_t>(list.Count()) - 1);
  }
  EXPECT_EQ(list.Data(), data);
  list.Truncate(half / 2);
  EXPECT_LT(list.MemSize(), block);
  // About a quarter full now, so the block shrinks to the count rounded up to a whole step: 30050
  // records would give (30050 + 99) / 100 * 100 = 30100 slots.
  EXPECT_EQ(list.MemSize(), (half / 2 + 99) / 100 * 100 * sizeof(Rec));
  EXPECT_EQ(Ids(list).back(), static_cast<int32_t>(half / 2 - 1));
}

TEST(DynaArray, InsertAcrossStepBoundaryKeepsOrder) {
  TDynaArrayQuick<Rec> list;
  Fill(list, 6);
  // Six records fill the first step, so this one call must both enlarge the block and shift
  // records 2 to 5.
  list.Insert(2)->id = 100;
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{0, 1, 100, 2, 3, 4, 5}));
  EXPECT_EQ(list.MemSize(), 12 * sizeof(Rec));
}

TEST(DynaArray, DeleteClearsCurrentOnlyForValidIndex) {
  Rec* arec = nullptr;
  TDynaArray<Rec> list(&arec);
  Fill(list, 4);
  list.GetObject(2);
  // Below zero, equal to the count, and far past it.
  for (int32_t bad : {-1, 4, 1000}) {
    list.Delete(bad);
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(list.CurrentIndex(), 2);
    EXPECT_EQ(arec, &list[2]);
  }
  // The deleted record lies before the current one. The list does not follow the current record to
  // its new index 1 but drops the position, and the owner's pointer becomes null.
  list.Delete(1);
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{0, 2, 3}));
  EXPECT_EQ(list.CurrentIndex(), -1);
  EXPECT_EQ(list.Current(), nullptr);
  EXPECT_EQ(arec, nullptr);
}

TEST(DynaArray, ChangeSwapsValidIndexesOnly) {
  Rec* arec = nullptr;
  TDynaArray<Rec> list(&arec);
  Fill(list, 3);
  // The second argument becomes the current index.
  list.Change(0, 2);
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(list.CurrentIndex(), 2);
  EXPECT_EQ(arec, &list[2]);

  // Equal indexes move nothing but still set the position.
  list.Change(1, 1);
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(list.CurrentIndex(), 1);

  list.Change(0, 3);
  list.Change(-1, 0);
  EXPECT_EQ(Ids(list), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(list.CurrentIndex(), 1);
}

TEST(DynaArray, FirstNextAndClear) {
  Rec* arec = nullptr;
  TDynaArray<Rec> list(&arec);
  list.First();
  EXPECT_EQ(list.CurrentIndex(), -1);
  EXPECT_FALSE(list.WhileNext());
  EXPECT_FALSE(list.Next());

  Fill(list, 3);
  list.First();
  EXPECT_EQ(arec, &list[0]);
  EXPECT_TRUE(list.Next());
  EXPECT_EQ(arec, &list[1]);
  EXPECT_TRUE(list.Next());
  // At the last record Next() returns false and stays there, so the owner's pointer remains usable
  // after the loop.
  EXPECT_FALSE(list.Next());
  EXPECT_EQ(list.CurrentIndex(), 2);
  EXPECT_EQ(arec, &list[2]);

  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.MemSize(), 0u);
  EXPECT_EQ(arec, nullptr);
  EXPECT_EQ(list.CurrentIndex(), -1);
}

TEST(DynaArray, NextFromNoCurrentRecordStartsAtFirst) {
  TDynaArray<Rec> list;
  Fill(list, 2);
  list.Delete(1);  // no current record now
  // The delete left the index at -1, and Next() steps from there to 0.
  EXPECT_TRUE(list.Next());
  EXPECT_EQ(list.CurrentIndex(), 0);
}

// The loop idiom, with bodies that reposition, grow or shrink the list under it.
TEST(DynaArray, WhileNextLoopFollowsChangesMadeByTheBody) {
  Rec* arec = nullptr;
  TDynaArray<Rec> list(&arec);
  Fill(list, 5);

  std::vector<int32_t> seen;
  // First(), GetObject() and Add() place the list on a record that WhileNext() has not handed out
  // yet, so its next call returns that record itself instead of the one after it.
  list.First();
  while (list.WhileNext()) seen.push_back(arec->id);
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 4}));

  // GetObject(k) in the body: the next step returns k again and goes on from there.
  seen.clear();
  // Without this flag the body would jump back to 1 each time it reached 3, and the loop would
  // never end.
  bool jumped = false;
  list.First();
  while (list.WhileNext()) {
    seen.push_back(arec->id);
    if (arec->id == 3 && !jumped) {
      jumped = true;
      list.GetObject(1);
    }
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2, 3, 1, 2, 3, 4}));

  // Add in the body: the next step returns the new last record, then the loop ends.
  seen.clear();
  list.First();
  while (list.WhileNext()) {
    seen.push_back(arec->id);
    // The new record sits at index 5 and becomes current, so 2, 3 and 4 are skipped.
    if (arec->id == 1) list.Add()->id = 50;
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 50}));

  // Delete in the body ends the loop.
  seen.clear();
  list.First();
  while (list.WhileNext()) {
    seen.push_back(arec->id);
    // The delete leaves no current record, and WhileNext() then returns false, whereas Next()
    // would start again at the first record.
    if (arec->id == 2) list.Delete(0);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 1, 2}));
}

TEST(DynaArray, AddThatMovesTheBlockInsideALoopRebindsTheOwner) {
  Rec* arec = nullptr;
  TDynaArray<Rec> list(&arec);
  // Exactly fills the first block, so the Add() at the last record has to enlarge it in mid-loop.
  Fill(list, 100);
  const Rec* oldBlock = list.Data();
  std::vector<int32_t> seen;
  list.First();
  while (list.WhileNext()) {
    seen.push_back(arec->id);
    if (arec->id == 99) list.Add()->id = 100;
  }
  EXPECT_NE(list.Data(), oldBlock);
  ASSERT_EQ(seen.size(), 101u);
  EXPECT_EQ(seen.back(), 100);
  EXPECT_EQ(arec, &list[100]);
}

TEST(DynaArray, DestroyLeavesOwnerPointerAsItWas) {
  Rec* arec = nullptr;
  {
    TDynaArray<Rec> list(&arec);
    Fill(list, 2);
  }
  // The destructor does not clear the owner's pointer. Its record is gone, so it is only compared
  // with null here.
  EXPECT_NE(arec, nullptr);
}

// Records with owning members: constructed, moved and destroyed exactly once each.
struct Owning {
  // Goes up in both constructors and down in the destructor, so it equals the number of objects
  // alive.
  static inline int live = 0;
  std::string text;
  std::vector<int> data;
  Owning() { ++live; }
  // Declaring the move operations removes the copy operations, so the list must be able to work by
  // moving alone.
  Owning(Owning&& o) noexcept : text(std::move(o.text)), data(std::move(o.data)) { ++live; }
  // Assignment replaces the contents of a living object, so live does not change.
  Owning& operator=(Owning&&) noexcept = default;
  ~Owning() { --live; }
};

TEST(DynaArray, RecordsWithOwningMembersSurviveEveryOperation) {
  Owning::live = 0;
  {
    Owning* cur = nullptr;
    TDynaArrayQuick<Owning> list(&cur);
    for (int i = 0; i < 20; ++i) {
      Owning* o = list.Add();
      // Long enough not to fit inside the string object, so each record owns heap memory that a
      // bytewise copy would share.
      o->text = "record number " + std::to_string(i) + " with a long enough text to allocate";
      o->data.assign(static_cast<size_t>(i), i);
    }
    list.Insert(0)->text = "inserted first";
    list.Insert(10)->text = "inserted middle";
    // After both inserts, records 0 to 8 sit at index k + 1 and records 9 to 19 at k + 2. This
    // removes record 19, and the swap below exchanges record 0 at index 1 with record 18 at index
    // 20.
    list.Delete(21);
    list.Change(1, 20);
    ASSERT_EQ(list.Count(), 21u);
    EXPECT_EQ(list[0].text, "inserted first");
    EXPECT_EQ(list[1].text.substr(0, 16), "record number 18");
    EXPECT_EQ(list[1].data.size(), 18u);
    EXPECT_EQ(list[10].text, "inserted middle");
    EXPECT_EQ(list[10].data.size(), 0u);
    // The blank after the 0 belongs to the 16 characters compared.
    EXPECT_EQ(list[20].text.substr(0, 16), "record number 0 ");
    EXPECT_EQ(list[11].data, std::vector<int>(9, 9));
    // Equal to the count, so spare slots in the block hold no constructed records.
    EXPECT_EQ(Owning::live, 21);
    while (list.Count() > 3) list.Delete(1);
    EXPECT_EQ(Owning::live, 3);
  }
  EXPECT_EQ(Owning::live, 0);
}

// Blocks that cannot be had are reported with the allocator's text, and the list stays as it
// was.
std::vector<std::string> g_reports;
// The handler applies to all lists, so the tests empty g_reports before installing it and take it
// out again afterwards.
void Collect(const std::string& text) { g_reports.push_back(text); }

// Even a first step exceeds what a 32-bit byte count can hold: 100 records need 80,000,000,000
// bytes and 6 need 4,800,000,000.
struct Huge {
  char bytes[800'000'000];
};

TEST(DynaArray, AllocationFailureIsReportedAndChangesNothing) {
  g_reports.clear();
  SetAllocFailureHandler(Collect);
  Huge* cur = nullptr;
  TDynaArray<Huge> list(&cur);
  EXPECT_EQ(list.Add(), nullptr);
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(cur, nullptr);
  TDynaArrayQuick<Huge> quick(&cur);
  EXPECT_EQ(quick.Insert(0), nullptr);
  EXPECT_EQ(quick.Count(), 0u);
  // Removed before the ASSERT lines, which leave the test early when they fail.
  SetAllocFailureHandler(nullptr);

  ASSERT_EQ(g_reports.size(), 2u);
  // The number differs by operation and class: 1 from Add() here, 8 from the quick list's
  // Insert(). The byte count in between is not compared.
  EXPECT_EQ(g_reports[0].rfind("Error 1 while trying to allocate ", 0), 0u) << g_reports[0];
  EXPECT_EQ(g_reports[1].rfind("Error 8 while trying to allocate ", 0), 0u) << g_reports[1];
  for (const std::string& r : g_reports) {
    const std::string tail = " bytes of RAM. Not enough memory.";
    // Guards the subtraction below, which would wrap around for a shorter text and make substr
    // throw.
    ASSERT_GE(r.size(), tail.size());
    EXPECT_EQ(r.substr(r.size() - tail.size()), tail);
  }
}

TEST(DynaArray, AllocationFailureTextGoesToStandardErrorWithoutHandler) {
  SetAllocFailureHandler(nullptr);
  testing::internal::CaptureStderr();
  ReportAllocFailure(3, 1200);
  // The line on standard error ends in a newline; the text given to a handler does not.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error 3 while trying to allocate 1200 bytes of RAM. Not enough memory.\n");

  g_reports.clear();
  SetAllocFailureHandler(Collect);
  ReportAllocFailure(2, 40000);
  SetAllocFailureHandler(nullptr);
  EXPECT_EQ(g_reports, std::vector<std::string>{"Error 2 while trying to allocate 40000 bytes of RAM. Not enough memory."});
}

// Swapping hands over whole blocks: the records keep their addresses, each list grows on from
// the block it got, and neither owner keeps a pointer into the other's records.
TEST(DynaArray, SwapRecordsExchangesBlocksWithoutMoving) {
  Rec *a = nullptr, *b = nullptr;
  TDynaArray<Rec> big(&a), small(&b);
  // Gives big a step of 1000, so its 250 records lie in a block of 1000 slots while small keeps
  // the default step of 100.
  big.SetBufferSize(1000);
  Fill(big, 250);
  Fill(small, 3);
  const Rec* first = &big[0];
  big.SwapRecords(small);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  ASSERT_EQ(small.Count(), 250u);
  EXPECT_EQ(&small[0], first);
  EXPECT_EQ(small.MemSize(), 1000u * sizeof(Rec));
  EXPECT_EQ(Ids(big), (std::vector<int32_t>{0, 1, 2}));
  // Growth past each block follows the step that came with it.
  Fill(big, 97);
  // 3 + 97 records exactly fill the block that came from small. The next one adds 100 slots, not
  // 1000, which shows that the step was swapped too.
  EXPECT_EQ(big.MemSize(), 100u * sizeof(Rec));
  big.Add()->id = 7;
  EXPECT_EQ(big.MemSize(), 200u * sizeof(Rec));
  EXPECT_EQ(small[249].id, 249);
}

#ifdef VELLUMOR_BOUNDS_CHECKS
// The sanitizer build stops at the first index past the count instead of reading a stale record.
TEST(DynaArrayDeathTest, IndexPastTheCountAborts) {
  TDynaArray<int32_t> list;
  *list.Add() = 1;
  EXPECT_EQ(list[0], 1);
  // Slot 1 lies inside the allocated block of 100 records, so only a comparison with the count can
  // catch it. The death test runs the statement in a child process, so the list here stays usable
  // for the next check.
  EXPECT_DEATH((void)list[1], "index 1 outside 1 records");
  EXPECT_DEATH(list.GetObject(5), "index 5 outside 1 records");
}
#endif

}  // namespace
}  // namespace vellumor
