// Kept pages give back each page's exact content after the command changed some of them, whether
// the old content was packed, still shared with an unchanged page, or never changed at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/KeptPages.h"

using namespace vellumor;

namespace {

std::vector<uint8_t> KeptBytes(const std::string& s) { return {s.begin(), s.end()}; }

// What the commands do to a kept page: a changed copy of their own (copy on write).
void Wrap(TPageRec& page) {
  std::vector<uint8_t> joined = KeptBytes("q ");
  joined.insert(joined.end(), page.content.begin(), page.content.end());
  for (char c : std::string(" Q 0 0 m 9 9 l S")) joined.push_back(static_cast<uint8_t>(c));
  page.content = std::move(joined);
  page.contentlen = static_cast<int32_t>(page.content.size());
  page.changed = true;
}

}  // namespace

TEST(KeptPages, EscapeGivesBackEveryPageAsItWas) {
  TDynaArray<TPageRec> pages;
  std::vector<std::vector<uint8_t>> before;
  for (int i = 0; i < 6; ++i) {
    TPageRec* page = pages.Add();
    ASSERT_NE(page, nullptr);
    // Long enough to be worth packing; the last byte differs from page to page.
    std::string text;
    for (int k = 0; k < 200; ++k) text += "1 0 0 RG " + std::to_string(k + i) + " 0 m 5 5 l S\n";
    page->content = KeptBytes(text);
    // A content read with bytes past its length keeps them too.
    page->contentlen = static_cast<int32_t>(text.size()) - (i == 2 ? 7 : 0);
    page->changed = i == 4;
    before.push_back(page->content.Bytes());
  }
  // Pages 5 and 6 show the same streams.
  pages[5].content.ShareWith(pages[4].content);
  pages[5].contentlen = pages[4].contentlen;
  before[5] = before[4];

  TKeptPages kept;
  for (uint32_t i = 0; i < 6; ++i) {
    kept.Keep(i, pages[i]);
    if (i == 3) {
      kept.DropLast();  // looked at, left alone
      continue;
    }
    // Page 6 still holds page 5's old buffer when page 5 takes its copy.
    if (i == 4) {
      EXPECT_TRUE(pages[4].content.Shared());
    }
    Wrap(pages[i]);
  }
  std::vector<uint32_t> order;
  kept.PutBack(pages, [&](uint32_t i, TPageRec&) { order.push_back(i); });
  EXPECT_EQ(order, (std::vector<uint32_t>{5, 4, 2, 1, 0}));
  EXPECT_TRUE(kept.empty());
  for (uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pages[i].content.Bytes(), before[i]);
    EXPECT_EQ(pages[i].contentlen, static_cast<int32_t>(before[i].size()) - (i == 2 ? 7 : 0));
    EXPECT_EQ(pages[i].changed, i == 4);
  }
}
