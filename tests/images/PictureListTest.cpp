// The rows of the picture compression list: forms have none, names come once each in the order
// met, a decoded picture is measured by its bitmap, the compression chosen for the next save wins
// over the file's, and sizes from hostile dictionaries saturate instead of wrapping.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "images/PictureList.h"

using namespace vellumor;

namespace {

TBild& Add(TDynaArray<TBild>& list, int32_t w, int32_t h, int32_t bpp, int32_t len, int32_t filter) {
  TBild& b = *list.Add();
  b.width = w, b.height = h, b.bpp = bpp, b.len = len, b.filter = filter;
  return b;
}

void Use(TBild& b, int32_t page, const std::u16string& name) {
  if (!b.picpages) b.picpages = std::make_unique<TDynaArray<TPageUse>>();
  TPageUse* u = b.picpages->Add();
  u->page = page;
  u->name = name;
}

}  // namespace

TEST(PictureList, RowsNamesSizesAndCompression) {
  TDynaArray<TBild> list;
  TBild& shared = Add(list, 40, 30, 8, 500, 2);
  Use(shared, 0, u"/Im0");
  Use(shared, 1, u"/Im9");
  Use(shared, 2, u"/Im0");
  Add(list, 10, 10, 8, 90, 2).isform = true;
  TBild& decoded = Add(list, 16, 8, 1, 64, 3);  // the bitmap says 24 bits, 16 x 8
  newdib(decoded.di, 16, 8, 24);
  TBild& chosen = Add(list, 8, 8, 8, 30, 2);
  chosen.compressmode = 3;
  TBild& formresource = Add(list, 4, 4, 8, 10, 9);
  formresource.isrenamedfromXObject = true;
  formresource.toincludename = u"/Xi3";

  const TPictureList rows = PictureListRows(list);
  ASSERT_EQ(rows.rows.size(), 4u);
  const struct {
    uint32_t picture;
    std::u16string name;
    int64_t uncompressed;
    int32_t bits;
    std::u16string compression;
  } want[] = {
      {0, u"/Im0 - /Im9", 1200, 8, u"ZIP/FlateDecode"},
      {2, u"", 16 * 8 * 3, 24, u"CCITTFaxDecode"},
      {3, u"", 64, 8, u"JBIG2Decode"},
      {4, u"/Xi3", 16, 8, u""},  // an unknown filter code names nothing
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows.rows[i].picture, want[i].picture);
    EXPECT_EQ(rows.rows[i].name, want[i].name);
    EXPECT_EQ(rows.rows[i].uncompressed, want[i].uncompressed);
    EXPECT_EQ(rows.rows[i].bits, want[i].bits);
    EXPECT_EQ(rows.rows[i].compression, want[i].compression);
  }
  EXPECT_EQ(rows.compressed, 500 + 64 + 30 + 10);
  EXPECT_EQ(rows.uncompressed, 1200 + 384 + 64 + 16);
}

TEST(PictureList, HostileSizesSaturate) {
  TDynaArray<TBild> list;
  Add(list, INT32_MAX, INT32_MAX, INT32_MAX, 1, 0);
  Add(list, INT32_MAX, INT32_MAX, 64, 1, 0);
  Add(list, -5, 10, 8, -7, 0);
  const TPictureList rows = PictureListRows(list);
  ASSERT_EQ(rows.rows.size(), 3u);
  EXPECT_EQ(rows.rows[0].uncompressed, INT64_MAX);
  EXPECT_EQ(rows.rows[1].uncompressed, INT64_MAX);
  EXPECT_EQ(rows.rows[2].uncompressed, 0);
  EXPECT_EQ(rows.uncompressed, INT64_MAX);
  EXPECT_EQ(rows.compressed, 2);  // a negative length counts as nothing
  EXPECT_EQ(rows.rows[0].compression, std::u16string(u"-"));
}
