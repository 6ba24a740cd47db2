// The group 4 encoder: its output decodes back into the same pixels through our decoder, through
// libtiff and through Ghostscript; the inline-image writer's calling order (a run of one pixel at
// a time) gives the same bytes as whole rows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "images/CcittFaxDecoder.h"
#include "platform/codecs/CcittG4Encoder.h"
#include "support/FaxTestSupport.h"
#include "support/LibtiffG4.h"
#include "support/TestSupport.h"

namespace {

using namespace vellumor;
using faxtest::Raster;
using Bytes = std::vector<uint8_t>;

Bytes EncodeRows(const Raster& r) {
  CcittG4Encoder enc;
  enc.g4j_initialize(r.width, r.height);
  for (int32_t y = 0; y < r.height; ++y) enc.g4j_encode_row(r.rows.data() + y * r.RowBytes(), true);
  enc.g4j_encode_EOFB();
  return enc.data();
}

// Test rasters: the fixtures, and random ones of widths around byte and code-table edges.
std::vector<std::pair<std::string, Raster>> G4Rasters() {
  std::vector<std::pair<std::string, Raster>> out;
  for (const char* name : {"text", "noise", "shapes"})
    out.emplace_back(name, faxtest::ReadPbm(testsupport::Fixture(std::string("fax/") + name + ".pbm")));
  std::mt19937 rng(99);
  for (int32_t w : {1, 2, 7, 8, 9, 63, 64, 65, 1728, 2561, 5200})
    out.emplace_back("random " + std::to_string(w), faxtest::RandomRaster(rng, w, 1 + static_cast<int32_t>(rng() % 40)));
  Raster black = faxtest::MakeRaster(100, 3);
  for (auto& b : black.rows) b = 0xFF;
  out.emplace_back("black", black);
  out.emplace_back("white", faxtest::MakeRaster(3000, 2));
  return out;
}

TEST(CcittG4Encoder, RoundTripsThroughTheGroup4Decoder) {
  for (const auto& [name, r] : G4Rasters()) {
    SCOPED_TRACE(name);
    const Bytes coded = EncodeRows(r);
    Bytes rows;
    int64_t len = 0;
    EXPECT_EQ(CcittG4Decode(coded.data(), static_cast<int64_t>(coded.size()), rows, len, r.width, r.height, false),
              r.height + 1);
    EXPECT_EQ(faxtest::FirstDifferentRow(r.rows, rows, r.width, r.height), -1);
    // The image ends with EOFB: a decoder asked for more rows meets it and stops.
    EXPECT_EQ(CcittG4Decode(coded.data(), static_cast<int64_t>(coded.size()), rows, len, r.width, r.height + 5, false),
              r.height + 1);
  }
}

TEST(CcittG4Encoder, PixelRunsInTheWritersOrderGiveTheSameBytesAsRows) {
  std::mt19937 rng(5);
  for (const auto& [name, r] : G4Rasters()) {
    SCOPED_TRACE(name);
    // As the inline-image writer calls it: one run of length 1 per pixel, with the polarity of
    // a picture whose palette entry 0 is light (a set bit is black) and of one where it is dark.
    for (bool setIsBlack : {true, false}) {
      Raster bits = r;
      if (!setIsBlack) bits.rows = faxtest::Inverted(bits.rows);
      CcittG4Encoder runs;
      runs.g4j_initialize(r.width, r.height);
      for (int32_t y = 0; y < r.height; ++y) {
        for (int32_t x = 0; x < r.width; ++x) {
          if (bits.Black(x, y) == setIsBlack) runs.g4j_encode_black(1);
          else runs.g4j_encode_white(1);
        }
        runs.g4j_encode_new_row();
      }
      runs.g4j_encode_EOFB();
      CcittG4Encoder rows;
      rows.g4j_initialize(r.width, r.height);
      for (int32_t y = 0; y < r.height; ++y) rows.g4j_encode_row(bits.rows.data() + y * r.RowBytes(), setIsBlack);
      rows.g4j_encode_EOFB();
      EXPECT_EQ(runs.data(), rows.data());
      EXPECT_EQ(rows.data(), EncodeRows(r));
    }
  }
  // Rows given as runs that fall short are padded with white, runs past the width are dropped.
  CcittG4Encoder a, b;
  a.g4j_initialize(10, 2);
  a.g4j_encode_black(3);
  a.g4j_encode_new_row();
  a.g4j_encode_white(4);
  a.g4j_encode_black(20);
  a.g4j_encode_new_row();
  a.g4j_encode_EOFB();
  const Raster expected = [] {
    Raster r = faxtest::MakeRaster(10, 2);
    for (int x = 0; x < 3; ++x) r.Set(x, 0, true);
    for (int x = 4; x < 10; ++x) r.Set(x, 1, true);
    return r;
  }();
  EXPECT_EQ(a.data(), EncodeRows(expected));
}

TEST(CcittG4EncoderOracle, LibtiffDecodesTheSamePixels) {
  testsupport::TempDir dir;
  for (const auto& [name, r] : G4Rasters()) {
    SCOPED_TRACE(name);
    const Bytes coded = EncodeRows(r);
    const Bytes rows = testsupport::LibtiffDecodeG4(coded, r.width, r.height, dir / "g4.tif");
    EXPECT_EQ(rows.size(), r.rows.size());
    EXPECT_EQ(faxtest::FirstDifferentRow(r.rows, rows, r.width, r.height), -1);
  }
}

TEST(CcittG4EncoderOracle, GhostscriptDecodesTheSamePixels) {
  if (!testsupport::HaveTool("gs")) GTEST_SKIP() << "gs missing";
  testsupport::TempDir dir;
  for (const auto& [name, r] : G4Rasters()) {
    SCOPED_TRACE(name);
    const Bytes coded = EncodeRows(r);
    testsupport::WriteBytes(dir / "in", std::string(coded.begin(), coded.end()));
    const std::string ps = "/i (" + (dir / "in").string() + ") (r) file << /K -1 /Columns " + std::to_string(r.width) +
                           " /Rows " + std::to_string(r.height) + " >> /CCITTFaxDecode filter def /o (" +
                           (dir / "out").string() +
                           ") (w) file def { i 65536 string readstring exch o exch writestring not {exit} if } loop "
                           "o closefile";
    ASSERT_EQ(testsupport::Run({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE",
                                "--permit-file-all=" + dir.path().string() + "/", "-c", ps})
                  .status,
              0);
    // /BlackIs1 false: Ghostscript gives 0 bits for black.
    const Bytes rows = faxtest::Inverted(testsupport::ReadBytes(dir / "out"));
    EXPECT_EQ(static_cast<int64_t>(rows.size()), r.RowBytes() * r.height);
    EXPECT_EQ(faxtest::FirstDifferentRow(r.rows, rows, r.width, r.height), -1);
  }
}

TEST(CcittG4Encoder, FileHoldsNothingButTheCodedImage) {
  testsupport::TempDir dir;
  const Raster r = faxtest::ReadPbm(testsupport::Fixture("fax/text.pbm"));
  CcittG4Encoder enc;
  ASSERT_TRUE(enc.openccittfile(dir / "tempccitt.img"));
  enc.g4j_initialize(r.width, r.height);
  for (int32_t y = 0; y < r.height; ++y) enc.g4j_encode_row(r.rows.data() + y * r.RowBytes(), true);
  enc.g4j_encode_EOFB();
  ASSERT_TRUE(enc.closeccittfile());
  EXPECT_EQ(testsupport::ReadBytes(dir / "tempccitt.img"), EncodeRows(r));
  EXPECT_FALSE(enc.openccittfile(dir / "no-such-folder" / "x.img"));
  EXPECT_FALSE(enc.closeccittfile());
}

}  // namespace
