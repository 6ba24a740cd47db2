// Opening program faces on several threads: every face opens and draws, each keeps its bytes
// alive until its library is released, and a broken program gives no face and keeps nothing.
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
  std::vector<std::vector<FT_Face>> faces(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < kFaces; ++k) faces[t].push_back(libraries.OpenFace(k % 2 ? type1 : sans));
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) {
    for (FT_Face face : faces[t]) {
      ASSERT_NE(face, nullptr);
      EXPECT_EQ(FT_Set_Char_Size(face, 0, 12 * 64, 96, 96), 0);
      EXPECT_EQ(FT_Load_Char(face, 'a', FT_LOAD_RENDER), 0);
      EXPECT_GT(face->glyph->bitmap.rows, 0u);
    }
  }
  EXPECT_EQ(sans.use_count(), 1 + kThreads * kFaces / 2);
  libraries.Clear();
  EXPECT_EQ(sans.use_count(), 1);
  EXPECT_EQ(type1.use_count(), 1);
  // Cleared libraries are made again when asked for.
  FT_Face again = libraries.OpenFace(sans);
  EXPECT_NE(again, nullptr);
}

TEST(FaceLibraries, BrokenProgramGivesNoFace) {
  TFaceLibraries libraries;
  const TProgramBytes garbage = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>(4000, 0x5A));
  TProgramBytes truncated = Program(testsupport::kLiberationSans);
  truncated->resize(64);
  for (const TProgramBytes& program : {garbage, truncated, std::make_shared<std::vector<uint8_t>>(), TProgramBytes()}) {
    const long before = program.use_count();
    EXPECT_EQ(libraries.OpenFace(program), nullptr);
    EXPECT_EQ(program.use_count(), before);  // no reference kept
  }
  EXPECT_EQ(OpenProgramFace(nullptr, garbage), nullptr);
}

}  // namespace
}  // namespace vellumor
