#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CompoundFileBuilder.h"
#include "platform/storage/CompoundFile.h"

namespace {

using vellumor::storage::TCompoundFile;
using vellumor::testcfb::Build;
using vellumor::testcfb::Put16;
using vellumor::testcfb::Put32;

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return v;
}

// Small streams live in the mini stream, large ones in regular sectors; both sector sizes.
TEST(CompoundFile, ReadsMiniAndRegularStreamsAtBothSectorSizes) {
  for (uint32_t shift : {9u, 12u}) {
    SCOPED_TRACE(shift);
    const auto small = Pattern(100, 1), exact = Pattern(4096, 2), large = Pattern(9000, 3), tiny = Pattern(64, 4);
    auto built = Build({{u"WordDocument", large}, {u"1Table", small}, {u"Data", exact}, {u"x", tiny}, {u"Empty", {}}}, shift);
    TCompoundFile cf;
    ASSERT_TRUE(cf.Open(built.bytes)) << cf.Error();
    EXPECT_EQ(cf.SectorSize(), 1u << shift);
    std::vector<uint8_t> out;
    ASSERT_TRUE(cf.OpenStream(u"worddocument", out));  // names compare without regard to case
    EXPECT_EQ(out, large);
    ASSERT_TRUE(cf.OpenStream(u"1Table", out));
    EXPECT_EQ(out, small);
    ASSERT_TRUE(cf.OpenStream(u"Data", out));
    EXPECT_EQ(out, exact);
    ASSERT_TRUE(cf.OpenStream(u"x", out));
    EXPECT_EQ(out, tiny);
    ASSERT_TRUE(cf.OpenStream(u"Empty", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(cf.OpenStream(u"0Table", out));
    const auto list = cf.List();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].path, u"WordDocument");
  }
}

struct Damage {
  const char* name;
  void (*apply)(vellumor::testcfb::Built&);
  const char* message;  // part of the error; nullptr when the file still opens
};

// Each damage is a message at open, never a crash or an endless walk.
TEST(CompoundFile, DamagedHeadersAndTablesGiveMessages) {
  using vellumor::testcfb::Built;
  const Damage cases[] = {
      {"signature", [](Built& b) { b.bytes[0] = 0; }, "not a compound file"},
      {"truncated header", [](Built& b) { b.bytes.resize(300); }, "not a compound file"},
      {"sector shift 30", [](Built& b) { Put16(b.bytes, 0x1E, 30); }, "sector shift"},
      {"mini shift", [](Built& b) { Put16(b.bytes, 0x20, 9); }, "mini sector shift"},
      {"FAT count beyond the file", [](Built& b) { Put32(b.bytes, 0x2C, 0x7FFFFFFF); }, "FAT sector count"},
      {"FAT sector outside", [](Built& b) { Put32(b.bytes, 0x4C, 0x00FFFFFF); }, "FAT sector outside"},
      {"directory chain loop",
       [](Built& b) { Put32(b.bytes, b.SectorOffset(b.fatstart) + 4 * b.dirstart, b.dirstart); }, "directory chain"},
      {"directory start outside", [](Built& b) { Put32(b.bytes, 0x30, 0x7FFFFFF0); }, "directory chain"},
      {"mini FAT chain loop",
       [](Built& b) { Put32(b.bytes, b.SectorOffset(b.fatstart) + 4 * b.minifatstart, b.minifatstart); }, nullptr},
      {"mini stream loop",
       [](Built& b) { Put32(b.bytes, b.SectorOffset(b.fatstart) + 4 * b.ministart, b.ministart); }, nullptr},
      {"root size beyond the file", [](Built& b) { Put32(b.bytes, b.DirEntryOffset(0) + 0x78, 0x7FFFFFFF); }, "mini stream"},
      {"root entry type", [](Built& b) { b.bytes[b.DirEntryOffset(0) + 0x42] = 2; }, "no root entry"},
      {"DIFAT loop",
       [](Built& b) {
         // 300 FAT sectors claimed: 109 in the header, the rest in a DIFAT sector that names itself.
         b.bytes.resize(b.bytes.size() + 400 * 512, 0);
         Put32(b.bytes, 0x2C, 300);
         Put32(b.bytes, 0x48, 3);
         const uint32_t d = static_cast<uint32_t>(b.bytes.size() / 512) - 2;
         Put32(b.bytes, 0x44, d);
         for (uint32_t i = 0; i < 127; ++i) Put32(b.bytes, b.SectorOffset(d) + 4 * i, 0xFFFFFFFF);
         Put32(b.bytes, b.SectorOffset(d) + 4 * 127, d);
       },
       "DIFAT"},
      {"DIFAT ends early",
       [](Built& b) {
         b.bytes.resize(b.bytes.size() + 200 * 512, 0);
         Put32(b.bytes, 0x2C, 150);
       },
       "DIFAT chain ends"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    auto built = Build({{u"WordDocument", Pattern(5000, 9)}, {u"0Table", Pattern(200, 5)}});
    c.apply(built);
    TCompoundFile cf;
    const bool opened = cf.Open(built.bytes);
    if (c.message) {
      EXPECT_FALSE(opened);
      EXPECT_NE(cf.Error().find(c.message), std::string::npos) << cf.Error();
    }
  }
}

// Damaged stream chains and sizes fail the stream, not the file; a looping sibling tree is
// walked once.
TEST(CompoundFile, DamagedStreamsFailAlone) {
  auto built = Build({{u"WordDocument", Pattern(5000, 9)}, {u"0Table", Pattern(200, 5)}, {u"Data", Pattern(300, 6)}});
  auto& b = built.bytes;
  // WordDocument: its chain loops back to its first sector.
  Put32(b, built.SectorOffset(built.fatstart) + 4 * (built.streamstart[0] + 1), built.streamstart[0]);
  // 0Table: a size beyond the file.
  Put32(b, built.DirEntryOffset(2) + 0x78, 0x7FFFFFFF);
  // The sibling tree loops: Data's right sibling is WordDocument again.
  Put32(b, built.DirEntryOffset(3) + 0x48, 1);
  TCompoundFile cf;
  ASSERT_TRUE(cf.Open(b)) << cf.Error();
  std::vector<uint8_t> out;
  EXPECT_FALSE(cf.OpenStream(u"WordDocument", out));
  EXPECT_FALSE(cf.OpenStream(u"0Table", out));
  ASSERT_TRUE(cf.OpenStream(u"Data", out));
  EXPECT_EQ(out, Pattern(300, 6));
  EXPECT_EQ(cf.List().size(), 3u);

  // A storage whose children lead back to the root's: each entry is listed once.
  b[built.DirEntryOffset(3) + 0x42] = 1;
  Put32(b, built.DirEntryOffset(3) + 0x4C, 1);
  TCompoundFile again;
  ASSERT_TRUE(again.Open(b)) << again.Error();
  const auto list = again.List();
  EXPECT_EQ(list.size(), 3u);
  EXPECT_FALSE(again.OpenStream(u"Data", out));
}

TEST(CompoundFile, MissingFileGivesCause) {
  std::unique_ptr<TCompoundFile> stg;
  std::string cause;
  EXPECT_NE(vellumor::storage::StgOpenStorage("/nonexistent/file.doc", 0x10, stg, cause), 0);
  EXPECT_FALSE(cause.empty());
  EXPECT_EQ(stg, nullptr);
}

}  // namespace
