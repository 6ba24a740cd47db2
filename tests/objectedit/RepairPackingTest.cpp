// The repair packs each new content once, for its undo level, and the save writes those bytes:
// only when they are exactly the content packed as the save would pack it, never a stale level.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/MiniPdf.h"
#include "core/Filters.h"
#include "core/FlatePacking.h"
#include "document/Document.h"
#include "document/UndoPacking.h"
#include "objectedit/PageObjectsHold.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::PageContent;
using testsupport::TempDir;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> PackedAt(const std::vector<uint8_t>& data, int level) {
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(n);
  EXPECT_EQ(compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), level), Z_OK);
  out.resize(n);
  return out;
}

std::string Unpacked(const std::vector<uint8_t>& packed) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(InflateBuffer(packed.data(), packed.size(), 1 << 20, out));
  return {out.begin(), out.end()};
}

TEST(RepairPacking, OnlyTheContentPackedAtTheSavesLevelIsTaken) {
  const std::string text = "0 0 1 rg\r\n10 10 m\r\n50 50 l\r\nf\r\n";
  const std::vector<uint8_t> content = Bytes(text);
  std::vector<uint8_t> cut = PackedAt(content, Z_DEFAULT_COMPRESSION);
  cut.resize(cut.size() - 5);
  const struct {
    const char* what;
    std::vector<uint8_t> newest;  // the newest level's bytes; empty: no level at all
    std::string now;              // the page's content at the save
    bool taken;
  } cases[] = {
      {"the content at the default level", PackedAt(content, Z_DEFAULT_COMPRESSION), text, true},
      {"an empty content", PackedAt({}, Z_DEFAULT_COMPRESSION), "", true},
      {"the fastest level", PackedAt(content, Z_BEST_SPEED), text, false},
      {"the best level", PackedAt(content, Z_BEST_COMPRESSION), text, false},
      {"a byte changed since", PackedAt(content, Z_DEFAULT_COMPRESSION), "0 0 1 rg\r\n10 20 m\r\n50 50 l\r\nf\r\n", false},
      {"content added since", PackedAt(content, Z_DEFAULT_COMPRESSION), text + "f\r\n", false},
      {"content cut since", PackedAt(content, Z_DEFAULT_COMPRESSION), text.substr(0, 10), false},
      {"a packing cut short", cut, text, false},
      {"no level", {}, text, false},
  };
  for (const auto& c : cases) {
    TPageRec page;
    page.content = Bytes(c.now);
    page.contentlen = static_cast<int32_t>(c.now.size());
    if (!c.newest.empty()) {
      page.undodata[0] = PackedAt(content, Z_DEFAULT_COMPRESSION);  // an older level never counts
      page.undodata[1] = c.newest;
      page.undolevels = 2;
    }
    const std::vector<uint8_t>* taken = SnapshotPackedAsSaved(page);
    EXPECT_EQ(taken, c.taken ? &page.undodata[1] : nullptr) << c.what;
  }
}

// The save checks its pages on several threads: each page gets what it would alone, whatever
// the pages around it hold, and a page left out (nullptr) gets nothing.
TEST(RepairPacking, PagesCheckedTogetherGetWhatEachGetsAlone) {
  const std::string text = "0 0 1 rg\r\n10 10 m\r\n50 50 l\r\nf\r\n";
  const std::vector<uint8_t> content = Bytes(text);
  std::vector<TPageRec> pages(12);
  std::vector<TPageRec*> listed;
  std::vector<const std::vector<uint8_t>*> alone;
  for (size_t i = 0; i < pages.size(); ++i) {
    TPageRec& page = pages[i];
    // Every third page changed since its level, every fourth at the fastest level.
    const std::string now = i % 3 == 2 ? text + "f\r\n" : text;
    page.content = Bytes(now);
    page.contentlen = static_cast<int32_t>(now.size());
    page.undodata[0] = PackedAt(content, i % 4 == 3 ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION);
    page.undolevels = 1;
    listed.push_back(i == 5 ? nullptr : &page);
    alone.push_back(i == 5 ? nullptr : SnapshotPackedAsSaved(page));
  }
  const std::vector<const std::vector<uint8_t>*> together = SnapshotsPackedAsSaved(listed);
  ASSERT_EQ(together.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(together[i], alone[i]) << i;
    const bool taken = i != 5 && i % 3 != 2 && i % 4 != 3;
    EXPECT_EQ(together[i], taken ? &pages[i].undodata[0] : nullptr) << i;
  }
}

struct TPackingDoc : testsupport::TRecordingDocument {
  void SetStateToModified() override {}
};

// Pages of paths, one content each: the repair writes each anew.
std::string PagesOf(const std::vector<std::string>& contents) {
  std::vector<std::string> refs;
  for (size_t i = 0; i < contents.size(); ++i) refs.push_back(std::to_string(contents.size() + 3 + i) + " 0 R");
  std::vector<std::string> objects = testsupport::PagesWith(refs);
  for (const std::string& c : contents) objects.push_back(minipdf::Stream("", c));
  return minipdf::Build(objects);
}

std::string ThreePages() {
  return PagesOf({"0 0 1 rg 10 10 50 50 re f", "1 0 0 RG 20 20 m 80 80 l S", "0 1 0 rg 5 5 20 20 re f"});
}

// Every page's newest level is the save's packing of its content.
void ExpectLevelsPackedAsSaved(TPackingDoc& doc, uint32_t pages) {
  for (uint32_t p = 0; p < pages; ++p) {
    TPageRec& page = *doc.pages.GetObject(p);
    const std::vector<uint8_t>* packed = SnapshotPackedAsSaved(page);
    ASSERT_NE(packed, nullptr) << p;
    std::vector<uint8_t> saved;
    ASSERT_TRUE(FlatePack(page.content.data(), page.content.size(), saved));
    EXPECT_EQ(*packed, saved) << p;
    EXPECT_EQ(page.undolen[static_cast<size_t>(page.undolevels - 1)], static_cast<int32_t>(packed->size())) << p;
  }
}

// After the repair each page's newest level is the save's packing of its content; a page changed
// in place afterwards (no new level) is written with its new bytes, the others with the level's.
// Saves doc to out, which must pass qpdf --check, and opens the file again into saved.
void SaveCheckedAndReopen(TPackingDoc& doc, const fs::path& out, TPackingDoc& saved, uint32_t pages) {
  doc.notrealsave = 1;
  ASSERT_EQ(doc.SaveDocumentTo(out, false), 1);
  doc.notrealsave = 0;
  const auto check = testsupport::Run({"qpdf", "--check", out.string()});
  EXPECT_EQ(check.status, 0) << check.out;
  ASSERT_TRUE(saved.openthePDFnow(out));
  ASSERT_EQ(saved.pages.Count(), pages);
}

TEST(RepairPacking, TheSaveWritesTheRepairsPackingButNeverAStaleOne) {
  TempDir dir;
  TPackingDoc doc;
  const fs::path source = testsupport::WriteCheckedPdf(dir, "in.pdf", ThreePages(), true);
  ASSERT_TRUE(doc.openthePDFnow(source));
  ASSERT_EQ(doc.pages.Count(), 3u);
  ASSERT_EQ(doc.RegenerateAllPages(nullptr), 3);
  ExpectLevelsPackedAsSaved(doc, 3);
  std::vector<uint8_t>& second = doc.pages.GetObject(1)->content.Mutable();
  const std::string before = PageContent(doc.pages[1]);
  const size_t at = before.find("80 80 c");
  ASSERT_NE(at, std::string::npos) << before;
  second[at + 3] = '9';  // "80 90 c": same length, so only the bytes tell
  ASSERT_EQ(SnapshotPackedAsSaved(doc.pages[1]), nullptr);

  const std::string expected[3] = {PageContent(doc.pages[0]), PageContent(doc.pages[1]), PageContent(doc.pages[2])};
  TPackingDoc saved;
  ASSERT_NO_FATAL_FAILURE(SaveCheckedAndReopen(doc, dir / "out.pdf", saved, 3));
  // The reader ends a page's content with a line end of its own.
  for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(PageContent(saved.pages[p]), expected[p] + "\n") << p;
  EXPECT_NE(expected[1].find("80 90 c"), std::string::npos);
}

// A content of several megabytes is packed while it is written, piece by piece, and its level
// takes those bytes (the workers pack only the short page): exactly what packing it whole gives,
// which the save writes.
TEST(RepairPacking, ContentPackedWhileWrittenIsPackedAsAWhole) {
  TempDir dir;
  TPackingDoc doc;
  std::string strokes = "0.2 w 0 0 0.6 RG\n";
  for (int i = 0; i < 25000; ++i)
    strokes += std::to_string(20 + i % 257 * 2) + " " + std::to_string(20 + i / 257 * 3) + " m " +
               std::to_string(i % 7) + " 2 l S\n";
  const fs::path source = testsupport::WriteCheckedPdf(dir, "in.pdf", PagesOf({strokes, "0 0 1 rg 1 1 5 5 re f"}), true);
  ASSERT_TRUE(doc.openthePDFnow(source));
  std::atomic<int> calls{0};
  auto packer = [&calls](const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
    ++calls;
    out = PackedAt(std::vector<uint8_t>(data, data + n), Z_DEFAULT_COMPRESSION);
    return true;
  };
  {
    const TSavePackedSnapshots packing(doc, packer);
    ASSERT_EQ(doc.RegenerateAllPages(nullptr), 2);
  }
  ASSERT_GT(doc.pages[0].content.size(), size_t{2} << 20);  // pieces of a megabyte: several
  ExpectLevelsPackedAsSaved(doc, 2);
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_EQ(calls.load(), 1);
  }
  const std::string expected[2] = {PageContent(doc.pages[0]), PageContent(doc.pages[1])};
  TPackingDoc saved;
  ASSERT_NO_FATAL_FAILURE(SaveCheckedAndReopen(doc, dir / "out.pdf", saved, 2));
  for (uint32_t p = 0; p < 2; ++p) EXPECT_EQ(PageContent(saved.pages[p]), expected[p] + "\n") << p;
}

// The long page's text is held as the repair packed it while writing it: its undo level and the
// save take those bytes as they are, and the save does not unpack it. Once the content changes it
// is plain again, and the level is checked against it as any other is.
TEST(RepairPacking, TheRepairsOwnPackingIsHeldAndSavedAsItIsUntilTheContentChanges) {
  if (std::thread::hardware_concurrency() <= 1) GTEST_SKIP() << "no packing while writing on one core";
  TempDir dir;
  TPackingDoc doc;
  std::string strokes = "0.2 w 0 0 0.6 RG\n";
  for (int i = 0; i < 25000; ++i)
    strokes += std::to_string(20 + i % 257 * 2) + " " + std::to_string(20 + i / 257 * 3) + " m 3 2 l S\n";
  const fs::path source = testsupport::WriteCheckedPdf(dir, "in.pdf", PagesOf({strokes}), true);
  ASSERT_TRUE(doc.openthePDFnow(source));
  // A page not shown: its objects are made for the repair only. (A shown page's objects are made
  // again from its text at once, so that one is held unpacked.)
  GiveBackPageObjects(doc, 0);
  ASSERT_EQ(doc.RegenerateAllPages(nullptr), 1);
  TPageRec& page = *doc.pages.GetObject(0);
  ASSERT_TRUE(page.content.Packed());
  ASSERT_GT(page.content.size(), 2 * kFlateWholeBytes);  // packed while written
  EXPECT_EQ(static_cast<size_t>(page.contentlen), page.content.size());
  const std::vector<uint8_t>& level = page.undodata[static_cast<size_t>(page.undolevels - 1)];
  ASSERT_NE(page.content.PackedBytes(), nullptr);
  EXPECT_EQ(*page.content.PackedBytes(), level);

  TPackingDoc first;
  ASSERT_NO_FATAL_FAILURE(SaveCheckedAndReopen(doc, dir / "first.pdf", first, 1));
  EXPECT_TRUE(page.content.Packed());  // written as it was held
  const std::string regenerated = PageContent(page);
  EXPECT_EQ(PageContent(first.pages[0]), regenerated + "\n");
  ExpectLevelsPackedAsSaved(doc, 1);

  const size_t at = regenerated.find(" m\r\n");
  ASSERT_NE(at, std::string::npos);
  page.content.Mutable()[at - 1] = '7';  // same length: only the bytes tell
  EXPECT_EQ(SnapshotPackedAsSaved(page), nullptr);
  page.content = Bytes(regenerated);  // the same bytes again, in a buffer of their own: checked
  EXPECT_EQ(SnapshotPackedAsSaved(page), &level);
  page.content.Mutable()[at - 1] = '7';
  const std::string changed = PageContent(page);
  TPackingDoc saved;
  ASSERT_NO_FATAL_FAILURE(SaveCheckedAndReopen(doc, dir / "out.pdf", saved, 1));
  EXPECT_EQ(PageContent(saved.pages[0]), changed + "\n");
  EXPECT_NE(changed, regenerated);
}

// Inside the scope a page's levels are packed at the save's level, each its own state; outside it
// at the fastest, which the save does not take.
TEST(RepairPacking, SnapshotsInTheScopeArePackedForTheSaveEachWithItsState) {
  TempDir dir;
  TPackingDoc doc, other;
  const fs::path source = testsupport::WriteCheckedPdf(dir, "in.pdf", ThreePages(), true);
  ASSERT_TRUE(doc.openthePDFnow(source));
  ASSERT_TRUE(other.openthePDFnow(source));
  TPageRec& page = *doc.pages.GetObject(0);
  const int32_t levels = page.undolevels;
  auto snapshot = [&page, &doc](const std::string& state) {
    page.content = Bytes(state);
    page.contentlen = static_cast<int32_t>(state.size());
    doc.SaveForUndo(1);
  };
  {
    const TSavePackedSnapshots packing(other);  // another document's scope changes nothing here
    snapshot("before the run");
    EXPECT_EQ(SnapshotPackedAsSaved(page), nullptr);
  }
  {
    const TSavePackedSnapshots packing(doc);
    snapshot("first state");
    EXPECT_NE(SnapshotPackedAsSaved(page), nullptr);
    snapshot("second state");
  }
  snapshot("after the run");
  ASSERT_EQ(page.undolevels, levels + 4);
  const char* states[] = {"before the run", "first state", "second state", "after the run"};
  for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(Unpacked(page.undodata[static_cast<size_t>(levels + k)]), states[k]) << k;
  EXPECT_EQ(SnapshotPackedAsSaved(page), nullptr);
}

// A worker's packing that fails or throws leaves no level short: the page's bytes are packed
// again on the calling thread when the level is read, here by the save, whose file holds every
// page as regenerated.
TEST(RepairPacking, AWorkersFailedPackingIsDoneAgainBeforeTheLevelIsRead) {
  TempDir dir;
  TPackingDoc doc;
  const fs::path source = testsupport::WriteCheckedPdf(dir, "in.pdf", ThreePages(), true);
  ASSERT_TRUE(doc.openthePDFnow(source));
  std::atomic<int> calls{0};
  auto packer = [&calls](const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
    ++calls;
    const std::string text(reinterpret_cast<const char*>(data), n);
    if (text.find("\nS\r\n") != std::string::npos) throw std::runtime_error("no room");  // the stroked page
    if (text.find("5 5 m") != std::string::npos) return false;                           // the green square
    out = PackedAt(std::vector<uint8_t>(data, data + n), Z_DEFAULT_COMPRESSION);
    return true;
  };
  std::string expected[3];
  {
    const TSavePackedSnapshots packing(doc, packer);
    ASSERT_EQ(doc.RegenerateAllPages(nullptr), 3);
    for (uint32_t p = 0; p < 3; ++p) expected[p] = PageContent(doc.pages[p]);
    EXPECT_NE(expected[1].find("\nS\r\n"), std::string::npos) << expected[1];
    EXPECT_NE(expected[2].find("5 5 m"), std::string::npos) << expected[2];
    TPackingDoc saved;
    ASSERT_NO_FATAL_FAILURE(SaveCheckedAndReopen(doc, dir / "out.pdf", saved, 3));
    for (uint32_t p = 0; p < 3; ++p) EXPECT_EQ(PageContent(saved.pages[p]), expected[p] + "\n") << p;
  }
  ExpectLevelsPackedAsSaved(doc, 3);
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_EQ(calls.load(), 3);
  }
}

// Escape before the third page of five: the two pages done keep their new content with a whole
// level each, the others their old content and levels, and the save writes both kinds.
TEST(RepairPacking, AStoppedRepairLeavesWholeLevelsOnThePagesDone) {
  TempDir dir;
  TPackingDoc doc;
  const std::vector<std::string> contents = {"0 0 1 rg 10 10 50 50 re f", "1 0 0 RG 20 20 m 80 80 l S",
                                             "0 1 0 rg 5 5 20 20 re f", "0 0 0 rg 30 30 40 40 re f",
                                             "1 0 0 rg 60 60 10 10 re f"};
  const fs::path source = testsupport::WriteCheckedPdf(dir, "in.pdf", PagesOf(contents), true);
  ASSERT_TRUE(doc.openthePDFnow(source));
  ASSERT_EQ(doc.pages.Count(), 5u);
  std::vector<int32_t> levels;
  for (uint32_t p = 0; p < 5; ++p) levels.push_back(doc.pages[p].undolevels);
  std::vector<int32_t> asked;
  const int32_t done = doc.RegenerateAllPages([&asked](int32_t page) {
    asked.push_back(page);
    return page < 3;
  });
  EXPECT_EQ(done, 2);
  EXPECT_EQ(asked, (std::vector<int32_t>{1, 2, 3}));
  ExpectLevelsPackedAsSaved(doc, 2);
  std::string expected[5];
  for (uint32_t p = 0; p < 5; ++p) {
    expected[p] = PageContent(doc.pages[p]);
    EXPECT_EQ(doc.pages[p].changed, p < 2) << p;
    EXPECT_EQ(doc.pages[p].undolevels, levels[p] + (p < 2 ? 1 : 0)) << p;
    EXPECT_FALSE(doc.pages[p].undopending) << p;
  }
  EXPECT_EQ(expected[3].find("30 30 m"), std::string::npos) << expected[3];
  TPackingDoc saved;
  ASSERT_NO_FATAL_FAILURE(SaveCheckedAndReopen(doc, dir / "out.pdf", saved, 5));
  for (uint32_t p = 0; p < 2; ++p) EXPECT_EQ(PageContent(saved.pages[p]), expected[p] + "\n") << p;
  for (uint32_t p = 2; p < 5; ++p) EXPECT_NE(PageContent(saved.pages[p]).find(contents[p]), std::string::npos) << p;
}

}  // namespace
