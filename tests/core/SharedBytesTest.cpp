// Bytes shared by copies until one changes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/SharedBytes.h"

using namespace vellumor;

TEST(SharedBytes, CopiesShareUntilOneChanges) {
  TSharedBytes a;
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.begin(), a.end());
  a.assign({'q', ' ', 'Q'});
  TSharedBytes b = a;
  EXPECT_TRUE(b.SharesBlockWith(a));
  EXPECT_EQ(a.data(), b.data());

  b.Mutable()[0] = 'X';
  EXPECT_FALSE(b.SharesBlockWith(a));
  EXPECT_EQ(std::string(a.begin(), a.end()), "q Q");
  EXPECT_EQ(std::string(b.begin(), b.end()), "X Q");

  // A block held once is changed where it is.
  const uint8_t* at = b.data();
  b.Mutable()[2] = 'S';
  EXPECT_EQ(b.data(), at);
  EXPECT_EQ(std::string(b.begin(), b.end()), "X S");

  // Shortening a shared block leaves the other holder whole; reading as the vector copies nothing.
  TSharedBytes c = a;
  c.resize(1);
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(c.size(), 1u);
  const std::vector<uint8_t>& view = a;
  EXPECT_EQ(view.data(), a.data());

  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(c[0], 'q');
}
