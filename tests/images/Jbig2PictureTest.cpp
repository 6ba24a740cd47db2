// JBIG2 pictures as picture decoding gets them: the library converter's picture is the one
// opening jbig2dec's PNG gives, the own decoder's (after the palette swap) shows the same
// colours, and the own decoder steps in when the library gives nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/Jbig2Picture.h"
#include "support/Jbig2Writer.h"
#include "support/TestSupport.h"

namespace {

using namespace vellumor;
using jbig2test::Bytes;

// The colour (red + green x 256 + blue x 65536) a 1-bit picture shows at (x, y).
uint32_t ColourAt(const dib& d, int32_t x, int32_t y) {
  const RGBQUAD& c = d.pmi->bmiColors[getpixel(d, x, y)];
  return c.rgbRed | c.rgbGreen << 8 | c.rgbBlue << 16;
}

// What opening the PNG that the jbig2dec tool writes gives.
dib OpenToolPng(const Bytes& data, const Bytes* globals) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "in.jb2", std::string(data.begin(), data.end()));
  std::vector<std::string> argv = {"jbig2dec", "-q", "-t", "png", "-o", (dir / "out.png").string()};
  if (globals) {
    testsupport::WriteBytes(dir / "glob.jb2", std::string(globals->begin(), globals->end()));
    argv.insert(argv.end(), {"-e", (dir / "glob.jb2").string()});
  }
  argv.push_back((dir / "in.jb2").string());
  testsupport::Run(argv);
  return OpenDib(testsupport::ReadBytes(dir / "out.png"), kDibOpenPng);
}

void ExpectSamePicture(const dib& got, const dib& want) {
  ASSERT_TRUE(got.poi && want.poi);
  ASSERT_EQ(DibBitCount(got), 1);
  ASSERT_EQ(DibBitCount(want), 1);
  ASSERT_EQ(DibWidth(got), DibWidth(want));
  ASSERT_EQ(DibHeight(got), DibHeight(want));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(got.pal.rgb0[i].peRed, want.pal.rgb0[i].peRed) << "colour " << i;
  int differ = 0;
  for (int32_t y = 0; y < DibHeight(want); ++y)
    for (int32_t x = 0; x < DibWidth(want); ++x) differ += getpixel(got, x, y) != getpixel(want, x, y);
  EXPECT_EQ(differ, 0);
}

// A page stream as a PDF image holds it: page information and a generic region, no header.
Bytes PageStream(const jbig2test::Image& img) {
  jbig2test::Segment info, region;
  info.number = 1;
  info.type = 48;
  info.data = jbig2test::PageInfoData(static_cast<uint32_t>(img.w), static_cast<uint32_t>(img.h));
  region.number = 2;
  region.type = 38;
  region.data = jbig2test::GenericRegionData(img, 0, 0, 0, {});
  return jbig2test::Stream({info, region}, false);
}

TEST(Jbig2PictureTest, StreamsWithoutGlobalsAreLaidOutAsAFile) {
  const Bytes stream = {0xAA, 0xBB, 0xCC};
  EXPECT_EQ(testsupport::ToHex(Jbig2FileOfStream(stream)),
            "974a42320d0a1a0a0100000001"  // identification, sequential with one page
            "aabbcc"
            "0000000331000100000000"   // end of page
            "0000000433000100000000");  // end of file
}

TEST(Jbig2PictureOracleTest, LibraryPicturesAreWhatOpeningJbig2decsPngGives) {
  const jbig2test::Image img = jbig2test::TextLikePage(203, 120, 9);
  const Bytes stream = PageStream(img);
  const Jbig2Picture pic = DecodeJbig2Stream(stream, nullptr, img.w, img.h);
  EXPECT_FALSE(pic.ownDecoder);
  ExpectSamePicture(pic.di, OpenToolPng(Jbig2FileOfStream(stream), nullptr));

  const std::vector<uint8_t> page = testsupport::ReadBytes(testsupport::Corpus("jbig2/21.jb2"));
  const std::vector<uint8_t> globals = testsupport::ReadBytes(testsupport::Corpus("jbig2/21.glob"));
  const Jbig2Picture real = DecodeJbig2Stream(page, &globals, 2560, 3296);
  EXPECT_FALSE(real.ownDecoder);
  ExpectSamePicture(real.di, OpenToolPng(page, &globals));
}

TEST(Jbig2PictureTest, OwnDecoderPicturesShowTheLibrarysColours) {
  const std::vector<uint8_t> page = testsupport::ReadBytes(testsupport::Corpus("jbig2/21.jb2"));
  const std::vector<uint8_t> globals = testsupport::ReadBytes(testsupport::Corpus("jbig2/21.glob"));
  const Jbig2Picture lib = DecodeJbig2Stream(page, &globals, 2560, 3296);
  const Jbig2Picture own = DecodeJbig2Stream(page, &globals, 2560, 3296, true);
  ASSERT_TRUE(lib.di.poi && own.di.poi);
  EXPECT_TRUE(own.ownDecoder);
  // Opposite pixel bits (an image mask's flip follows ownDecoder), the same colours.
  EXPECT_EQ(getpixel(own.di, 0, 0), 1 - getpixel(lib.di, 0, 0));
  int differ = 0;
  for (int32_t y = 0; y < 3296; y += 3)
    for (int32_t x = 0; x < 2560; ++x) differ += ColourAt(own.di, x, y) != ColourAt(lib.di, x, y);
  EXPECT_EQ(differ, 0);
}

TEST(Jbig2PictureTest, StreamsThatRefineGoToTheOwnDecoderFirst) {
  // The library gives a page without the refined region (it keeps no intermediate region).
  const jbig2test::Image rough = jbig2test::TextLikePage(64, 30, 4);
  jbig2test::Image exact = rough;
  for (int x = 0; x < exact.w; x += 3) exact.Set(x, 12, 1);
  const int at[4] = {-1, -1, -1, -1};
  jbig2test::Segment info, region, refine;
  info.number = 1;
  info.type = 48;
  info.data = jbig2test::PageInfoData(80, 40);
  region.number = 2;
  region.type = 36;
  region.data = jbig2test::GenericRegionData(rough, 8, 5, 0, {});
  refine.number = 3;
  refine.type = 42;
  refine.refs = {2};
  refine.data = jbig2test::RefinementRegionData(exact, rough, 8, 5, 0, 1, false, at);
  const Bytes stream = jbig2test::Stream({info, region, refine}, false);
  const Jbig2Picture pic = DecodeJbig2Stream(stream, nullptr, 80, 40);
  ASSERT_TRUE(pic.di.poi);
  EXPECT_TRUE(pic.ownDecoder);
  int differ = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x)
      differ += (ColourAt(pic.di, x, y) == 0) != (exact.Get(x - 8, y - 5) == 1);
  EXPECT_EQ(differ, 0);
  // Without refinement the library still comes first.
  EXPECT_FALSE(DecodeJbig2Stream(PageStream(rough), nullptr, 64, 30).ownDecoder);
}

TEST(Jbig2PictureTest, OwnDecoderStepsInWhenTheLibraryGivesNothing) {
  // A text region claiming 4,294,967,295 instances in a few bytes is kept from the library
  // (it would loop over them all); the own decoder draws what the data holds and stops.
  const jbig2test::Image glyph = jbig2test::MakeImage(9, 11, [](int x, int y) { return x == 0 || y == 0; });
  jbig2test::Segment info, dict, text;
  info.number = 1;
  info.type = 48;
  info.data = jbig2test::PageInfoData(60, 40);
  dict.number = 2;
  dict.type = 0;
  dict.data = jbig2test::SymbolDictionaryData({}, {{glyph, -1, 0, 0, {}}}, {});
  text.number = 3;
  text.type = 6;
  text.refs = {2};
  const std::vector<jbig2test::Instance> instances = {{0, 3, 4}, {0, 30, 20}};
  text.data = jbig2test::TextRegionData(60, 40, 0, 0, 0, {&glyph}, instances, {});
  text.data[19] = text.data[20] = text.data[21] = text.data[22] = 0xFF;  // SBNUMINSTANCES
  const Bytes stream = jbig2test::Stream({info, dict, text}, false);
  const Jbig2Picture pic = DecodeJbig2Stream(stream, nullptr, 60, 40);
  ASSERT_TRUE(pic.di.poi);
  EXPECT_TRUE(pic.ownDecoder);
  for (const jbig2test::Instance& in : instances)
    for (int y = 0; y < glyph.h; ++y)
      for (int x = 0; x < glyph.w; ++x) {
        if (glyph.Get(x, y)) {
          ASSERT_EQ(ColourAt(pic.di, static_cast<int32_t>(in.x + x), static_cast<int32_t>(in.y + y)), 0u);
        }
      }
  // Neither decoder makes anything of noise.
  const Bytes noise(100, 0x5A);
  EXPECT_EQ(DecodeJbig2Stream(noise, nullptr, 10, 10).di.poi, nullptr);
}

}  // namespace
