// Files written whole or not at all, alone and as a batch whose syncs run behind the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AtomicOutput.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Names in the folder, hidden temporaries included.
std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool WriteInto(TAtomicOutput& out, const fs::path& target, const std::string& text) {
  return out.Open(target) && out.Write(text);
}

// Counts syncs and fails the one numbered failAt (from 1) with EIO; slow enough that files queue.
std::atomic<int> syncCalls{0};
int failAt = 0;
int CountingSync(int) {
  const int n = ++syncCalls;
  if (n == failAt) {
    errno = EIO;
    return -1;
  }
  return 0;
}

}  // namespace

TEST(AtomicOutput, BatchPutsEveryFileInPlaceOnlyAfterItsSync) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "f03.txt", std::string("old"));
  // More files than may be pending at once: the writer waits for the worker instead of
  // holding a descriptor per file.
  syncCalls = 0;
  failAt = 0;
  std::vector<std::string> expected;
  {
    TSyncBatch batch(&CountingSync);
    for (int i = 0; i < 40; ++i) {
      const std::string name = "f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt";
      TAtomicOutput out;
      ASSERT_TRUE(WriteInto(out, dir / name, "page " + std::to_string(i)));
      ASSERT_TRUE(out.Commit(batch)) << name;
      expected.push_back(name);
    }
    EXPECT_TRUE(batch.Finish());
    EXPECT_TRUE(batch.failures().empty());
    EXPECT_EQ(syncCalls.load(), 40);
    EXPECT_EQ(Listing(dir.path()), expected);  // no temporary left
    EXPECT_EQ(testsupport::ReadText(dir / "f03.txt"), "page 3");
    EXPECT_EQ(testsupport::ReadText(dir / "f39.txt"), "page 39");

    // The batch takes files again after Finish; one that is never finished is finished by the
    // batch's end.
    TAtomicOutput out;
    ASSERT_TRUE(WriteInto(out, dir / "late.txt", "late"));
    ASSERT_TRUE(out.Commit(batch));
  }
  EXPECT_EQ(testsupport::ReadText(dir / "late.txt"), "late");
  EXPECT_EQ(syncCalls.load(), 41);
}

TEST(AtomicOutput, BatchReportsTheFileWhoseSyncFailedAndLeavesItsTarget) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "b.txt", std::string("kept"));
  syncCalls = 0;
  failAt = 2;
  TSyncBatch batch(&CountingSync);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    TAtomicOutput out;
    ASSERT_TRUE(WriteInto(out, dir / name, std::string("new ") + name));
    ASSERT_TRUE(out.Commit(batch));
  }
  EXPECT_FALSE(batch.Finish());
  ASSERT_EQ(batch.failures().size(), 1u);
  EXPECT_EQ(batch.failures()[0].target, dir / "b.txt");
  EXPECT_EQ(batch.failures()[0].code, EIO);
  EXPECT_EQ(batch.failures()[0].error, std::strerror(EIO));
  EXPECT_EQ(testsupport::ReadText(dir / "b.txt"), "kept");
  EXPECT_EQ(testsupport::ReadText(dir / "a.txt"), "new a.txt");
  EXPECT_EQ(testsupport::ReadText(dir / "c.txt"), "new c.txt");
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

  // A failure is answered once: the next Finish with nothing new failing is true.
  TAtomicOutput out;
  ASSERT_TRUE(WriteInto(out, dir / "d.txt", "d"));
  ASSERT_TRUE(out.Commit(batch));
  EXPECT_TRUE(batch.Finish());
  EXPECT_EQ(batch.failures().size(), 1u);
}

TEST(AtomicOutput, BatchCommitOfAnAbortedOrScratchFile) {
  testsupport::TempDir dir;
  syncCalls = 0;
  failAt = 0;
  TSyncBatch batch(&CountingSync);

  // Nothing open, or aborted: nothing reaches the batch, no file is left.
  TAtomicOutput never;
  EXPECT_FALSE(never.Commit(batch));
  TAtomicOutput aborted;
  ASSERT_TRUE(WriteInto(aborted, dir / "aborted.txt", "x"));
  aborted.Abort();
  EXPECT_FALSE(aborted.Commit(batch));

  // A scratch file is not synced: it is in place at once.
  TAtomicOutput scratch;
  ASSERT_TRUE(WriteInto(scratch, dir / "scratch.txt", "tmp"));
  scratch.SkipSync();
  ASSERT_TRUE(scratch.Commit(batch));
  EXPECT_EQ(testsupport::ReadText(dir / "scratch.txt"), "tmp");
  EXPECT_TRUE(batch.Finish());
  EXPECT_EQ(syncCalls.load(), 0);
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"scratch.txt"}));
}
