// The glyph cache over real faces: what is rendered, what is found again, what is fitted to the
// PDF width, and the pieces of the outline callbacks.
#include <gtest/gtest.h>

#include <cmath>

#include "fonts/GlyphCache.h"
#include "fonts/MemoryFace.h"

using namespace vellumor;
using testsupport::MemoryFace;

namespace {

constexpr FT_Matrix kIdentity{0x10000, 0, 0, 0x10000};

class GlyphCacheFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(face) << "fonts-liberation2 is needed";
    font.fonttype = 2;
    font.face = face.face();
    font.hasface = true;
    font.charmapset = true;
    font.hasencoding = true;
    font.hasprogramlen = true;
    font.encodingindex = 2;
  }

  // The face sized to `pixels` per em at 72 dpi, so 26.6 sizes are pixels x 64.
  TGlyphRequest Request(int pixels, float wid = 0) {
    FT_Set_Char_Size(face.face(), 0, pixels * 64, 72, 72);
    TGlyphRequest r;
    r.charsize = static_cast<float>(pixels * 64);
    r.matrix = kIdentity;
    r.wid = wid;
    return r;
  }

  int32_t Get(int32_t code, const TGlyphRequest& r) { return GetCachedGlyph(font, face.face(), code, r, res, needtofree, &acache); }

  uint32_t Entries(int32_t code) const {
    if (!font.glyphcache || !(*font.glyphcache)[code]) return 0;
    return (*font.glyphcache)[code]->Count();
  }

  MemoryFace face{testsupport::kLiberationSans};
  TFontRec font;
  Tfontresult res;
  Tfontresult* acache = nullptr;
  bool needtofree = true;
};

}  // namespace

TEST_F(GlyphCacheFixture, RepeatedRequestsHitTheCacheWithoutTouchingTheFace) {
  const TGlyphRequest r12 = Request(12);
  ASSERT_EQ(Get(u'A', r12), 0);
  EXPECT_FALSE(needtofree);
  ASSERT_EQ(Entries(u'A'), 1u);
  const Tfontresult& cached = (*(*font.glyphcache)[u'A'])[0];
  EXPECT_EQ(res.bitmap.buffer, cached.pixels.data());  // no copy handed out
  EXPECT_EQ(acache, &cached);
  EXPECT_GT(res.bitmap.rows, 5u);
  EXPECT_EQ(res.advancex, static_cast<int32_t>(face.face()->glyph->advance.x));
  const int32_t width = static_cast<int32_t>(res.bitmap.width);

  // Another glyph loaded in between stays in the slot: a hit does not load.
  ASSERT_EQ(FT_Load_Char(face.face(), u'W', FT_LOAD_NO_HINTING), 0);
  const FT_UInt wglyph = FT_Get_Char_Index(face.face(), u'W');
  ASSERT_EQ(Get(u'A', r12), 0);
  EXPECT_EQ(face.face()->glyph->glyph_index, wglyph);
  EXPECT_EQ(Entries(u'A'), 1u);
  EXPECT_EQ(static_cast<int32_t>(res.bitmap.width), width);

  // Another size, another width or another matrix is another entry; the old ones stay.
  ASSERT_EQ(Get(u'A', Request(24)), 0);
  EXPECT_GT(static_cast<int32_t>(res.bitmap.width), width);
  TGlyphRequest rotated = Request(12);
  rotated.matrix = FT_Matrix{0, -0x10000, 0x10000, 0};
  ASSERT_EQ(Get(u'A', rotated), 0);
  TGlyphRequest withwidth = Request(12, 8);
  ASSERT_EQ(Get(u'A', withwidth), 0);
  EXPECT_EQ(Entries(u'A'), 4u);
  ASSERT_EQ(Get(u'A', Request(12)), 0);
  EXPECT_EQ(Entries(u'A'), 4u);
  EXPECT_EQ(static_cast<int32_t>(res.bitmap.width), width);
}

TEST_F(GlyphCacheFixture, CodesAreCachedApartEvenForOneGlyph) {
  // U+FFFF (code 0) with a /Differences name and 'A' both show the glyph A.
  font.hasdiffname[0] = true;
  font.diffnames[0] = "A";
  font.istruetype = true;
  const TGlyphRequest r = Request(16);
  ASSERT_EQ(Get(0xFFFF, r), 0);
  const uint32_t rowsZero = res.bitmap.rows;
  ASSERT_EQ(Get(u'A', r), 0);
  EXPECT_EQ(res.bitmap.rows, rowsZero);
  EXPECT_EQ(Entries(0xFFFF), 1u);
  EXPECT_EQ(Entries(u'A'), 1u);
  EXPECT_NE((*(*font.glyphcache)[0xFFFF])[0].pixels.data(), (*(*font.glyphcache)[u'A'])[0].pixels.data());
}

TEST_F(GlyphCacheFixture, OutlineCallersAlwaysLoad) {
  for (bool addpath : {true, false}) {
    TGlyphRequest r = Request(12);
    r.addpath = addpath;
    r.nolookup = !addpath;
    const FT_UInt bglyph = FT_Get_Char_Index(face.face(), u'B');
    ASSERT_EQ(Get(u'B', r), 0);
    ASSERT_EQ(FT_Load_Char(face.face(), u'W', FT_LOAD_NO_HINTING), 0);
    ASSERT_EQ(Get(u'B', r), 0);
    EXPECT_EQ(face.face()->glyph->glyph_index, bglyph);
    EXPECT_GT(face.face()->glyph->outline.n_points, 0);
  }
}

TEST_F(GlyphCacheFixture, LargeBitmapsAreHandedOverUncached) {
  // Grow the size until the bitmap of M reaches the limit: the size before is cached, the size
  // at the limit is the caller's.
  uint32_t lastCachedBytes = 0;
  for (int pixels = 60; pixels < 400; pixels += 1) {
    ASSERT_EQ(Get(u'M', Request(pixels)), 0);
    const uint32_t bytes = static_cast<uint32_t>(std::abs(res.bitmap.pitch)) * res.bitmap.rows;
    if (bytes < kUncachedGlyphBytes) {
      EXPECT_FALSE(needtofree) << bytes;
      lastCachedBytes = bytes;
      continue;
    }
    EXPECT_TRUE(needtofree) << bytes;
    EXPECT_EQ(res.bitmap.buffer, res.pixels.data());
    EXPECT_EQ(res.pixels.size(), bytes);
    const uint32_t before = Entries(u'M');
    ASSERT_EQ(Get(u'M', Request(pixels)), 0);  // not cached: rendered again
    EXPECT_TRUE(needtofree);
    EXPECT_EQ(Entries(u'M'), before);
    break;
  }
  EXPECT_GT(lastCachedBytes, 25000u);
  EXPECT_EQ(Get(70000, Request(12)), FT_Err_Invalid_Argument);
  EXPECT_EQ(Get(-1, Request(12)), FT_Err_Invalid_Argument);
  EXPECT_FALSE(needtofree);
}

TEST_F(GlyphCacheFixture, GlyphsAreFittedToThePdfWidth) {
  const int pixels = 40;
  ASSERT_EQ(Get(u'n', Request(pixels)), 0);
  const double own = res.advancex / 64.0;
  const double ownInk = res.bitmap.width;
  const double ownLinear = face.face()->glyph->linearHoriAdvance / 65536.0;
  ASSERT_GT(own, 10);

  // A face that is not the file's program: a PDF width twice the glyph's own advance stretches
  // it to about 1.95 times (1000/1024).
  font.hasprogramlen = false;
  TGlyphRequest r = Request(pixels, static_cast<float>(2 * ownLinear));
  r.runhaswidths = true;
  ASSERT_EQ(Get(u'n', r), 0);
  EXPECT_NEAR(res.advancex / 64.0 / own, 2000.0 / 1024, 0.03);
  EXPECT_NEAR(res.bitmap.width / ownInk, 2000.0 / 1024, 0.12);
  EXPECT_EQ(res.matrix0.xx, kIdentity.xx);  // the key is the matrix as asked for

  // Not fitted: a run without widths, CID widths, the dingbats, a width of 0.
  for (int c = 0; c < 3; ++c) {
    TGlyphRequest plain = Request(pixels, static_cast<float>(2 * ownLinear + c + 1));
    plain.runhaswidths = c != 0;
    plain.usedingbats = c == 1;
    font.hascidwidths = c == 2;
    ASSERT_EQ(Get(u'n', plain), 0);
    EXPECT_NEAR(res.advancex / 64.0, own, 0.02) << c;
  }
  font.hascidwidths = false;

  // The file's own program, a subset or whole, keeps its width and is only mirrored for a
  // negative PDF width; a face standing in for it is fitted.
  for (const bool subset : {false, true}) {
    font.hasprogramlen = true;
    font.issubset = subset;
    r.wid = static_cast<float>(3 * ownLinear);
    ASSERT_EQ(Get(u'n', r), 0);
    EXPECT_NEAR(res.advancex / 64.0, own, 0.02) << subset;
    r.wid = static_cast<float>(-ownLinear);
    ASSERT_EQ(Get(u'n', r), 0);
    EXPECT_NEAR(res.advancex / 64.0, -own, 0.02) << subset;
  }
  font.standin = true;
  r.wid = static_cast<float>(2 * ownLinear);
  ASSERT_EQ(Get(u'n', r), 0);
  EXPECT_GT(res.advancex / 64.0 / own, 1.5);
  font.standin = false;
}

TEST(GlyphOutline, QuadraticSegmentsBecomeCubicsInWholeUnits) {
  FT_Vector c1, c2;
  ConicToCubic({0, 0}, {64, 128}, {128, 0}, c1, c2);
  EXPECT_EQ(c1.x, 42);
  EXPECT_EQ(c1.y, 85);
  EXPECT_EQ(c2.x, 85);
  EXPECT_EQ(c2.y, 86);
  // Truncation toward zero on both sides.
  ConicToCubic({0, 0}, {-64, -128}, {-128, 0}, c1, c2);
  EXPECT_EQ(c1.x, -42);
  EXPECT_EQ(c1.y, -85);
  EXPECT_EQ(c2.x, -85);
  EXPECT_EQ(c2.y, -86);
}

TEST(GlyphOutline, PdfPathPointsArePlainNumbers) {
  TOutlineTarget t;
  t.left = 10;
  t.base = 100;
  t.top = 5;
  t.shift = 2;
  // X = 2 x (10 + 96/64) = 23; Y = 2 x (500 - (105 - (32/64 + 2))) = 795.
  EXPECT_EQ(PdfPathPoint(t, 2, 500, 96, 32), "23 795");
  EXPECT_EQ(PdfPathPoint(t, 1, 0, -704, 6720), "-1 2");
  EXPECT_EQ(PdfPathPoint(t, 0.5f, 10, 16, 0), "5.125 -46.5");
}
