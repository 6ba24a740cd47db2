// Large one-bit Flate pictures inflated straight into their rows must give the bitmap of the
// ordinary way (the whole stream inflated, the fallback for damaged streams, the sample
// conversion), and leave every stream that is not exactly the picture's rows to that way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/Filters.h"
#include "document/Document.h"
#include "images/BilevelInflate.h"
#include "images/ImageSamples.h"
#include "support/PicturePdfs.h"

using namespace vellumor;

namespace {

// 2,100 samples (263 bytes a row) by 4,000 rows: over the size that takes the direct way.
constexpr int32_t kWidth = 2100, kHeight = 4000;
constexpr size_t kRowBytes = (kWidth + 7) / 8;

// Rows of marks that differ from row to row, so a row put in the wrong place shows.
std::string Bits(int32_t rows) {
  std::string s(kRowBytes * static_cast<size_t>(rows), '\0');
  uint32_t v = 12345;
  for (char& c : s) {
    v = v * 1103515245u + 12345u;
    c = static_cast<char>(v >> 23);
  }
  return s;
}

// The bitmap the ordinary decoding makes of a Flate stream.
dib Ordinary(const std::string& stream) {
  std::vector<uint8_t> block;
  const auto* in = reinterpret_cast<const uint8_t*>(stream.data());
  if (!InflateBuffer(in, stream.size(), 0, block)) {
    block.assign(in, in + stream.size());
    InflateFallback(block);
  }
  dib d;
  InterPretPicData(block.data(), static_cast<int64_t>(block.size()), 1, 1, kWidth, kHeight, d, false, false, nullptr);
  return d;
}

// Whether two one-bit bitmaps hold the same samples in every row.
bool SameRows(const dib& a, const dib& b) {
  if (!a.poi || !b.poi || DibWidth(a) != DibWidth(b) || DibHeight(a) != DibHeight(b)) return false;
  for (int32_t y = 0; y < DibHeight(a); ++y)
    if (std::memcmp(DibRow(a, y), DibRow(b, y), kRowBytes) != 0) return false;
  return true;
}

}  // namespace

TEST(PictureRowInflate, GivesTheOrdinaryBitmapOrLeavesTheStreamToIt) {
  const std::string bits = Bits(kHeight);
  const std::string whole = minipdf::Deflate(bits);
  std::string badsum = whole;
  badsum.back() = static_cast<char>(badsum.back() ^ 0x55);
  struct Case {
    const char* what;
    std::string stream;
    bool direct;  // taken the direct way
  };
  const Case cases[] = {
      {"exactly the rows", whole, true},
      {"cut before its checksum", whole.substr(0, whole.size() - 4), true},
      {"a wrong checksum (the fallback drops the last byte)", badsum, false},
      {"samples beyond the rows", minipdf::Deflate(bits + std::string(100, '\x0F')), false},
      {"half the rows", minipdf::Deflate(bits.substr(0, bits.size() / 2)), false},
      {"a row cut in the middle", minipdf::Deflate(bits.substr(0, bits.size() - kRowBytes / 2)), false},
      {"no zlib data", std::string(5000, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dib direct;
    const bool taken = InflateBilevelRows(reinterpret_cast<const uint8_t*>(c.stream.data()), c.stream.size(), kWidth,
                                          kHeight, direct);
    EXPECT_EQ(taken, c.direct);
    if (!taken) {
      EXPECT_EQ(direct.poi, nullptr);
      continue;
    }
    dib ordinary = Ordinary(c.stream);
    ASSERT_NE(ordinary.poi, nullptr);
    EXPECT_TRUE(SameRows(direct, ordinary));
    EXPECT_EQ(DibBitCount(direct), 1);
    EXPECT_EQ(direct.bytew, ordinary.bytew);
    EXPECT_EQ(std::memcmp(direct.pmi->bmiColors, ordinary.pmi->bmiColors, 2 * sizeof(RGBQUAD)), 0);
    FreeDib(ordinary);
    FreeDib(direct);
  }
  // Small pictures and narrow rows stay on the ordinary way.
  EXPECT_TRUE(WorthInflatingBilevelDirectly(kWidth, kHeight));
  EXPECT_FALSE(WorthInflatingBilevelDirectly(kWidth, 100));
  EXPECT_FALSE(WorthInflatingBilevelDirectly(1000, 1 << 20));
}

class PictureRowInflateDocument : public testsupport::PictureDocumentTest<TDocument> {};

// Through the document: the picture decoded from Flate equals its uncompressed twin, for a
// stream that takes the direct way and one that does not.
TEST_F(PictureRowInflateDocument, FlatePicturesEqualTheirUncompressedTwins) {
  const std::string size = "/Width " + std::to_string(kWidth) + " /Height " + std::to_string(kHeight) +
                           " /ColorSpace /DeviceGray /BitsPerComponent 1 ";
  const std::string bits = Bits(kHeight), half = Bits(kHeight / 2);
  Open(testsupport::PicturesFile({
      testsupport::Image(size + "/Filter /FlateDecode", minipdf::Deflate(bits)),  // 5
      testsupport::Image(size, bits),                                             // 6
      testsupport::Image(size + "/Filter /FlateDecode", minipdf::Deflate(half)),  // 7
      testsupport::Image(size, half),                                             // 8
      testsupport::Image(size + "/Decode [1 0] /Filter /FlateDecode", minipdf::Deflate(bits)),  // 9
      testsupport::Image(size + "/Decode [1 0]", bits),                                         // 10
  }));
  for (const auto& [flate, raw] : {std::pair{5, 6}, {7, 8}, {9, 10}}) {
    SCOPED_TRACE(flate);
    const TBild& a = Decoded(flate);
    const TBild& b = Decoded(raw);
    ASSERT_NE(a.di.poi, nullptr);
    EXPECT_TRUE(SameRows(a.di, b.di));
    EXPECT_EQ(testsupport::Colour(a.di, 0, 0), testsupport::Colour(b.di, 0, 0));
    EXPECT_EQ(testsupport::Colour(a.di, 7, kHeight - 1), testsupport::Colour(b.di, 7, kHeight - 1));
    EXPECT_EQ(a.invertccitt, b.invertccitt);
  }
  // The picture's first row is the stream's first row (rows are kept bottom-up).
  const TBild& a = Decoded(5);
  EXPECT_EQ(std::memcmp(DibRow(a.di, kHeight - 1), bits.data(), kRowBytes), 0);
}
