// Opening program faces on several threads: every face opens and draws, none keeps its bytes
// once its work is done, and a broken program gives no face and keeps nothing.
#include "fonts/FaceLibraries.h"

#include <gtest/gtest.h>

#include <thread>

#include "fonts/MemoryFace.h"

namespace vellumor {
namespace {

TProgramBytes Program(const std::filesystem::path& file) {
  return std::make_shared<std::vector<uint8_t>>(testsupport::ReadBytes(file));
}

TEST(FaceLibraries, OpensFacesOnManyThreadsAtOnce) {
  const TProgramBytes sans = Program(testsupport::kLiberationSans);
  const TProgramBytes type1 = Program(testsupport::kNimbusSansType1);
  ASSERT_FALSE(sans->empty());
  ASSERT_FALSE(type1->empty());
  TFaceLibraries libraries;
  constexpr int kThreads = 8, kFaces = 12;
  std::vector<std::vector<unsigned>> rows(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < kFaces; ++k) {
        unsigned drawn = 0;
        const bool opened = libraries.WithFace(k % 2 ? type1 : sans, [&](FT_Face face) {
          if (FT_Set_Char_Size(face, 0, 12 * 64, 96, 96) == 0 && FT_Load_Char(face, 'a', FT_LOAD_RENDER) == 0)
            drawn = face->glyph->bitmap.rows;
        });
        rows[t].push_back(opened ? drawn : 0);
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t)
    for (unsigned drawn : rows[t]) EXPECT_GT(drawn, 0u);
  // Each face was closed before its library went back: none keeps its bytes.
  EXPECT_EQ(sans.use_count(), 1);
  EXPECT_EQ(type1.use_count(), 1);
  libraries.Clear();
  // Cleared libraries are made again when asked for.
  EXPECT_TRUE(libraries.WithFace(sans, [](FT_Face) {}));
}

TEST(FaceLibraries, BrokenProgramGivesNoFace) {
  TFaceLibraries libraries;
  const TProgramBytes garbage = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>(4000, 0x5A));
  TProgramBytes truncated = Program(testsupport::kLiberationSans);
  truncated->resize(64);
  for (const TProgramBytes& program : {garbage, truncated, std::make_shared<std::vector<uint8_t>>(), TProgramBytes()}) {
    const long before = program.use_count();
    bool used = false;
    EXPECT_FALSE(libraries.WithFace(program, [&](FT_Face) { used = true; }));
    EXPECT_FALSE(used);
    EXPECT_EQ(program.use_count(), before);  // no reference kept
  }
  EXPECT_EQ(OpenProgramFace(nullptr, garbage), nullptr);
}

}  // namespace
}  // namespace vellumor
