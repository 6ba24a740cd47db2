// Large buffers: blocks below, at and above the size that comes from the system keep what is
// written into them, and a record list that grows past it keeps its records.
#include "core/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/DynaArray.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELLUMOR_TEST_ASAN 1
#endif

namespace vellumor {
namespace {

constexpr std::size_t kMB = std::size_t{1} << 20;

TEST(ByteBlock, HoldsWhatIsWrittenAtEverySize) {
  for (std::size_t size : {std::size_t{1}, std::size_t{4096}, 2 * kMB - 1, 2 * kMB, 5 * kMB + 3}) {
    SCOPED_TRACE(size);
    TByteBlock block;
    ASSERT_TRUE(block.Allocate(size));
    ASSERT_EQ(block.size(), size);
    for (std::size_t i = 0; i < size; ++i) block.data()[i] = static_cast<uint8_t>(i * 7);
    block.Truncate(size / 2 + 1);
    ASSERT_EQ(block.size(), size / 2 + 1);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < block.size(); ++i) wrong += block.data()[i] != static_cast<uint8_t>(i * 7);
    EXPECT_EQ(wrong, 0u);
    block.Truncate(size + 10);  // never grows
    EXPECT_EQ(block.size(), size / 2 + 1);
  }
}

TEST(ByteBlock, AssignCopiesAndClearEmpties) {
  TByteBlock block;
  EXPECT_TRUE(block.Allocate(0));
  EXPECT_EQ(block.size(), 0u);
  std::vector<uint8_t> bytes(3 * kMB);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251);
  ASSERT_TRUE(block.Assign(bytes));
  EXPECT_TRUE(std::equal(block.begin(), block.end(), bytes.begin(), bytes.end()));
  ASSERT_TRUE(block.Assign({'a', 'b'}));  // the large block goes, a small one comes
  EXPECT_EQ(std::string(block.begin(), block.end()), "ab");
  block.clear();
  EXPECT_EQ(block.size(), 0u);
  EXPECT_EQ(block.data(), nullptr);
  EXPECT_EQ(AllocateBlock(0), nullptr);
}

// Records of 5 KB, so a thousand of them pass through blocks on both sides of the system's size,
// moving their owned strings at every growth.
struct BigRec {
  std::string name;
  char payload[5000];
};

TEST(ByteBlock, RecordListGrowsThroughLargeBlocks) {
  TDynaArray<BigRec> list;
  for (int i = 0; i < 1000; ++i) {
    BigRec* r = list.Add();
    ASSERT_NE(r, nullptr);
    r->name = "record number " + std::to_string(i);
    std::memset(r->payload, i & 0xFF, sizeof r->payload);
  }
  for (int i = 0; i < 1000; i += 37) {
    EXPECT_EQ(list[i].name, "record number " + std::to_string(i));
    EXPECT_EQ(static_cast<uint8_t>(list[i].payload[4999]), i & 0xFF);
  }
  // Shrinking moves them back into small blocks.
  while (list.Count() > 10) list.Delete(static_cast<int32_t>(list.Count()) - 1);
  EXPECT_EQ(list[9].name, "record number 9");
}

// Surfaces of a page come and go at every repaint in a few sizes. A freed block serves the next
// request of its size (a block that went back to the system would cost its page faults again),
// another size gets a block of its own, and every block handed out holds what is written into it.
TEST(RecycledBlocks, AFreedBlockServesTheNextRequestOfItsSize) {
  const std::size_t page = 3 * kMB + 5, other = 9 * kMB;
  auto fill = [](void* b, std::size_t n, uint8_t v) { std::memset(b, v, n); };
  void* first = AllocateRecycledBlock(page);
  ASSERT_NE(first, nullptr);
  fill(first, page, 1);
  RecycleBlock(first, page);
  void* second = AllocateRecycledBlock(other);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  fill(second, other, 2);
  void* third = AllocateRecycledBlock(page);
  EXPECT_EQ(third, first);
  fill(third, page, 3);
  EXPECT_EQ(static_cast<uint8_t*>(third)[page - 1], 3);
  RecycleBlock(second, other);
  RecycleBlock(third, page);
  // Small blocks come from the heap as ever.
  void* small = AllocateRecycledBlock(1000);
  ASSERT_NE(small, nullptr);
  fill(small, 1000, 4);
  RecycleBlock(small, 1000);
  // Blocks too large to keep go back at once; many freed blocks keep only a few.
  void* huge = AllocateRecycledBlock(40 * kMB);
  ASSERT_NE(huge, nullptr);
  fill(huge, 40 * kMB, 5);
  RecycleBlock(huge, 40 * kMB);
  std::vector<void*> many;
  for (int i = 0; i < 6; ++i) many.push_back(AllocateRecycledBlock((2 + 2 * i) * kMB));
  for (int i = 0; i < 6; ++i) RecycleBlock(many[i], (2 + 2 * i) * kMB);
  void* again = AllocateRecycledBlock(12 * kMB);
  ASSERT_NE(again, nullptr);
  fill(again, 12 * kMB, 6);
  RecycleBlock(again, 12 * kMB);
}

#ifdef VELLUMOR_TEST_ASAN
bool MarkedForSanitizer(const void* at) { return __asan_address_is_poisoned(at) != 0; }
bool ClearForSanitizer(const void* at, std::size_t bytes) { return __asan_region_is_poisoned(const_cast<void*>(at), bytes) == nullptr; }
#endif

// Large ranges are made usable by handing their markings' pages back rather than writing them.
// Whatever the range's start and length, exactly it becomes usable: the bytes just before and
// after stay reported, and a block freed and mapped again at the same place carries no stale
// marks of its last use.
TEST(ByteBlock, UsableRangesOfLargeBlocksAreExact) {
#ifndef VELLUMOR_TEST_ASAN
  GTEST_SKIP() << "needs the address sanitizer";
#else
  const std::size_t size = 40 * kMB + 7;
  struct Case {
    std::size_t offset, length;
  } cases[] = {
      {0, size},                          // the whole block
      {16, size - 16 - 5},                // inside, an odd length
      {4096 * 8 + 8, 3 * kMB + 1},        // starting past a page of markings
      {64, 1000},                         // a small piece, as the arena hands out
      {5 * kMB + 8, 32 * 4096 * 8 - 8},   // just under whole pages of markings
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    auto* block = static_cast<uint8_t*>(AllocateBlock(size));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(ClearForSanitizer(block, size));
    EXPECT_TRUE(MarkedForSanitizer(block + size));  // the tail past the end
    PoisonBytes(block, size);
    UnpoisonBytes(block + c.offset, c.length);
    EXPECT_TRUE(ClearForSanitizer(block + c.offset, c.length));
    EXPECT_TRUE(c.offset == 0 || MarkedForSanitizer(block + c.offset - 1));
    EXPECT_TRUE(c.offset + c.length == size || MarkedForSanitizer(block + c.offset + c.length));
    FreeBlock(block, size);
    // The system hands the same addresses out again: nothing of the old marks may remain.
    auto* again = static_cast<uint8_t*>(AllocateBlock(size));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(ClearForSanitizer(again, size));
    std::memset(again, 1, size);
    FreeBlock(again, size);
  }
  // A recycled block comes back usable over the size asked for, its tail still reported.
  const std::size_t page = 8 * kMB + 3;
  void* first = AllocateRecycledBlock(page);
  ASSERT_NE(first, nullptr);
  RecycleBlock(first, page);
  EXPECT_TRUE(MarkedForSanitizer(first));
  void* reused = AllocateRecycledBlock(page);
  ASSERT_EQ(reused, first);
  EXPECT_TRUE(ClearForSanitizer(reused, page));
  EXPECT_TRUE(MarkedForSanitizer(static_cast<uint8_t*>(reused) + page));
  RecycleBlock(reused, page);
#endif
}

}  // namespace
}  // namespace vellumor
