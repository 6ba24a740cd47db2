// Bytes shared by copies until one changes them, and contents carved from one arena.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/SharedBytes.h"

using namespace vellumor;

namespace {

std::string Text(const TSharedBytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

TEST(SharedBytes, CopiesShareUntilOneChanges) {
  TSharedBytes a;
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.begin(), a.end());
  a.assign({'q', ' ', 'Q'});
  TSharedBytes b = a;
  EXPECT_TRUE(b.SharesBytesWith(a));

  b.Mutable()[0] = 'X';
  EXPECT_FALSE(b.SharesBytesWith(a));
  EXPECT_EQ(Text(a), "q Q");
  EXPECT_EQ(Text(b), "X Q");

  // Bytes held once are changed where they are.
  const uint8_t* at = b.data();
  b.Mutable()[2] = 'S';
  EXPECT_EQ(b.data(), at);
  EXPECT_EQ(Text(b), "X S");

  // Shortening shared bytes leaves the other holder whole.
  TSharedBytes c = a;
  c.resize(1);
  EXPECT_EQ(Text(a), "q Q");
  EXPECT_EQ(Text(c), "q");
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(c[0], 'q');
  EXPECT_EQ(static_cast<std::vector<uint8_t>>(c), std::vector<uint8_t>{'q'});

  TSharedBytes moved = std::move(c);
  EXPECT_TRUE(c.empty());  // NOLINT(bugprone-use-after-move): a moved-from holder is empty
  EXPECT_EQ(Text(moved), "q");
}

TEST(SharedBytes, ArenaContentsOutliveTheArenaAndChangeOnlyInCopies) {
  std::vector<TSharedBytes> made;
  {
    TBytesArena arena;
    // Enough to fill the first block and go on in further ones, and one too large for a block.
    for (size_t i = 0; i < 400; ++i) {
      const std::string text = std::to_string(i) + std::string(5000 + i, 'x');
      made.push_back(arena.Make(text.size(), [&](uint8_t* at) { std::memcpy(at, text.data(), text.size()); }));
    }
    made.push_back(arena.Make(std::size_t{3} << 20, [](uint8_t* at) { std::memset(at, 'L', std::size_t{3} << 20); }));
    EXPECT_TRUE(arena.Make(0, [](uint8_t*) { FAIL() << "nothing to write"; }).empty());
  }
  for (size_t i = 0; i < 400; ++i) {
    ASSERT_EQ(made[i].size(), std::to_string(i).size() + 5000 + i);
    EXPECT_EQ(Text(made[i]).substr(0, std::to_string(i).size()), std::to_string(i));
    EXPECT_EQ(made[i].end()[-1], 'x');
  }
  EXPECT_EQ(made.back().size(), std::size_t{3} << 20);
  EXPECT_EQ(made.back()[12345], 'L');

  // A copy shares the content; changing one leaves the other and its neighbours as they were.
  TSharedBytes copy = made[7];
  EXPECT_TRUE(copy.SharesBytesWith(made[7]));
  EXPECT_FALSE(made[8].SharesBytesWith(made[7]));
  made[7].Mutable().assign({'n', 'e', 'w'});
  EXPECT_EQ(Text(made[7]), "new");
  EXPECT_EQ(Text(copy).substr(0, 2), "7x");
  EXPECT_EQ(Text(made[8]).substr(0, 2), "8x");
}
