// Limits that trip are counted by name for the document being read, on its own thread and on the
// threads that decode for it, and reach the probe's line as "limits".
#include "core/LimitCounts.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/Filters.h"
#include "core/ObjectNumberTable.h"

namespace vellumor {
namespace {

TEST(LimitCounts, CountsGoToTheCounterOfTheThreadsScope) {
  limits::Tripped("MaxObjectNumber");  // no counter installed: nothing to count into
  TLimitCounts outer, inner;
  {
    const TLimitCountScope a(&outer);
    limits::Tripped("MaxObjectNumber");
    {
      const TLimitCountScope b(&inner);
      limits::Tripped("MaxNestingDepth");
    }
    limits::Tripped("MaxObjectNumber");  // the outer counter is back
    // Another thread has no counter of its own.
    std::thread([] { limits::Tripped("MaxObjectNumber"); }).join();
  }
  limits::Tripped("MaxObjectNumber");
  EXPECT_EQ(outer.Of("MaxObjectNumber"), 2);
  EXPECT_EQ(outer.Of("MaxNestingDepth"), 0);
  EXPECT_EQ(inner.Of("MaxNestingDepth"), 1);
  EXPECT_EQ(CurrentLimitCounts(), nullptr);
}

TEST(LimitCounts, JsonListsOnlyTrippedLimitsInNameOrder) {
  TLimitCounts counts;
  EXPECT_TRUE(counts.Empty());
  EXPECT_EQ(counts.AddTo(R"({"file":"a.pdf","ok":true})"), R"({"file":"a.pdf","ok":true})");
  counts.Count("MaxType3Depth");
  counts.Count("MaxDecodedStreamBytes");
  counts.Count("MaxType3Depth");
  EXPECT_EQ(counts.Json(), R"({"MaxDecodedStreamBytes":1,"MaxType3Depth":2})");
  EXPECT_EQ(counts.AddTo(R"({"file":"a.pdf"})"),
            R"({"file":"a.pdf","limits":{"MaxDecodedStreamBytes":1,"MaxType3Depth":2}})");
}

TEST(LimitCounts, DecodingThreadsCountForTheDocumentThatStartedThem) {
  TLimitCounts counts;
  const TLimitCountScope scope(&counts);
  constexpr size_t kStreams = 64;
  // Each stream trips once, on whichever thread decodes it.
  DecodeAhead(kStreams, [](size_t) { limits::Tripped("MaxDecodedStreamBytes"); }, [](size_t) {});
  EXPECT_EQ(counts.Of("MaxDecodedStreamBytes"), static_cast<int64_t>(kStreams));
}

TEST(LimitCounts, ObjectNumbersPastTheLargestAreCounted) {
  TLimitCounts counts;
  const TLimitCountScope scope(&counts);
  TObjectNumberTable<int> table;
  EXPECT_TRUE(table.Grow(int64_t{limits::kMaxObjectNumber} + 1));
  EXPECT_EQ(counts.Of("MaxObjectNumber"), 0);
  EXPECT_FALSE(table.Grow(int64_t{limits::kMaxObjectNumber} + 2));
  EXPECT_EQ(counts.Of("MaxObjectNumber"), 1);
}

}  // namespace
}  // namespace vellumor
