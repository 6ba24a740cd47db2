// The CCITT fax decoders: Ghostscript-coded fixtures against their rasters, the corpus's CCITT
// image against pdfimages, hand-spelled streams for the decoders' conduct at EOLs, row ends and
// damaged data, and random damage against the literal decoders of FaxReference.h.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "core/Limits.h"
#include "images/CcittFaxDecoder.h"
#include "support/FaxReference.h"
#include "support/FaxTestSupport.h"
#include "support/TestSupport.h"

namespace {

using namespace vellumor;
using faxtest::FaxWriter;
using faxtest::Raster;
using fax::Mode;

using Bytes = std::vector<uint8_t>;

// "X" black, "." white; rows of ceil(width / 8) bytes, 1 = black.
Raster Picture(std::initializer_list<const char*> rows) {
  Raster r = faxtest::MakeRaster(static_cast<int32_t>(std::string(*rows.begin()).size()),
                                 static_cast<int32_t>(rows.size()));
  int32_t y = 0;
  for (const char* row : rows) {
    for (int32_t x = 0; x < r.width; ++x) r.Set(x, y, row[x] == 'X');
    ++y;
  }
  return r;
}

// Top-down rows of a 1-bit dib, ceil(width / 8) bytes each.
Bytes DibRows(const dib& d) {
  Bytes out;
  if (!d.poi) return out;
  const int32_t w = DibWidth(d), h = DibHeight(d);
  for (int32_t y = 0; y < h; ++y) out.insert(out.end(), DibRow(d, h - 1 - y), DibRow(d, h - 1 - y) + (w + 7) / 8);
  return out;
}

// Top-down rows of the K = 0 decoder's bitmap.
Bytes DecodeG3(const Bytes& data, int32_t w, int32_t h, bool invert = false, bool align = false) {
  dib d;
  CcittG3Decode(data.data(), static_cast<int64_t>(data.size()), w, h, d, invert, align);
  return DibRows(d);
}

// Top-down rows of the K > 0 decoder's bottom-up buffer.
Bytes Decode2D(const Bytes& data, int32_t w, int32_t h, bool whiteIsOne = true) {
  Bytes buffer;
  int32_t rowBytes = 0;
  FaxDecode(data.data(), static_cast<int64_t>(data.size()), w, h, whiteIsOne, buffer, rowBytes);
  EXPECT_EQ(static_cast<int64_t>(buffer.size()), int64_t{rowBytes} * h);
  Bytes out;
  const int64_t rb = (w + 7) / 8;
  for (int32_t y = 0; y < h && rowBytes; ++y) {
    const uint8_t* row = buffer.data() + static_cast<int64_t>(h - 1 - y) * rowBytes;
    out.insert(out.end(), row, row + rb);
  }
  return out;
}

struct G4Out {
  int32_t counter;
  Bytes rows;
};
G4Out DecodeG4(const Bytes& data, int32_t w, int32_t h, bool align = false) {
  G4Out o;
  int64_t len = -1;
  o.counter = CcittG4Decode(data.data(), static_cast<int64_t>(data.size()), o.rows, len, w, h, align);
  EXPECT_EQ(len, static_cast<int64_t>(o.rows.size()));
  return o;
}

// Top-down rows of the K < 0 bitmap.
Bytes DecodeG4Bitmap(const Bytes& data, int32_t w, int32_t h, bool invert = false, bool align = false) {
  return DibRows(CcittToDib(data.data(), static_cast<int64_t>(data.size()), w, h, invert, align));
}

// Bitmap bits of a raster: 1 for white, or for black when inverted.
Bytes AsBitmap(const Raster& r, bool invert = false) { return invert ? r.rows : faxtest::Inverted(r.rows); }

#define EXPECT_ROWS_EQ(expected, got, w, h) \
  EXPECT_EQ(faxtest::FirstDifferentRow((expected), (got), (w), (h)), -1) << "first differing row"

// --- Fixtures coded by Ghostscript -----------------------------------------------------------

struct Variant {
  const char* name;
  int k;
  bool align, blackIs1;
};
constexpr Variant kVariants[] = {
    {"g4", -1, false, false},   {"g4-align", -1, true, false},   {"g4-black1", -1, false, true},
    {"g3", 0, false, false},    {"g3-align", 0, true, false},    {"g3-eol", 0, false, false},
    {"g3-black1", 0, false, true}, {"g32d", 4, false, false},   {"g32d-align", 4, true, false},
    {"g32d-black1", 4, false, true}};
constexpr const char* kRasters[] = {"text", "noise", "shapes"};

TEST(CcittFaxFixtures, EveryCodingDecodesToItsRaster) {
  for (const char* raster : kRasters) {
    const Raster r = faxtest::ReadPbm(testsupport::Fixture(std::string("fax/") + raster + ".pbm"));
    for (const Variant& v : kVariants) {
      SCOPED_TRACE(std::string(raster) + "-" + v.name);
      const Bytes data = testsupport::ReadBytes(testsupport::Fixture(std::string("fax/") + raster + "-" + v.name + ".fax"));
      ASSERT_FALSE(data.empty());
      // The invert flag is /BlackIs1 here (no /Decode): the bitmap holds the PDF samples.
      const bool invert = v.blackIs1;
      if (v.k < 0) {
        const G4Out o = DecodeG4(data, r.width, r.height, v.align);
        EXPECT_EQ(o.counter, r.height + 1);
        EXPECT_ROWS_EQ(r.rows, o.rows, r.width, r.height);
        EXPECT_ROWS_EQ(AsBitmap(r, invert), DecodeG4Bitmap(data, r.width, r.height, invert, v.align), r.width,
                       r.height);
      } else if (v.k == 0) {
        EXPECT_ROWS_EQ(AsBitmap(r, invert), DecodeG3(data, r.width, r.height, invert, v.align), r.width, r.height);
      } else {
        EXPECT_ROWS_EQ(AsBitmap(r, invert), Decode2D(data, r.width, r.height, !invert), r.width, r.height);
      }
    }
  }
}

// The corpus's CCITT image (ImageMagick, group 4) against Poppler's pixels.
bool ReadPngGray(const std::string& file, int32_t& w, int32_t& h, Bytes& pixels) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, file.c_str())) return false;
  img.format = PNG_FORMAT_GRAY;
  pixels.assign(PNG_IMAGE_SIZE(img), 0);
  w = static_cast<int32_t>(img.width);
  h = static_cast<int32_t>(img.height);
  return png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr) != 0;
}

TEST(CcittFaxOracle, CorpusImageMatchesPdfimages) {
  const auto pdf = testsupport::Corpus("py-pdf/007-imagemagick-images_imagemagick-CCITTFaxDecode.pdf");
  if (!std::filesystem::exists(pdf) || !testsupport::HaveTool("pdfimages") || !testsupport::HaveTool("qpdf"))
    GTEST_SKIP() << "corpus file or tools missing";
  // Object 8: /Width 16 /Height 16, /K -1, /BlackIs1 false.
  const auto raw = testsupport::Run({"qpdf", "--show-object=8", "--raw-stream-data", pdf.string()});
  ASSERT_EQ(raw.status, 0);
  const Bytes data(raw.out.begin(), raw.out.end());
  testsupport::TempDir dir;
  ASSERT_EQ(testsupport::Run({"pdfimages", "-png", pdf.string(), (dir / "img").string()}).status, 0);
  int32_t w = 0, h = 0;
  Bytes gray;
  ASSERT_TRUE(ReadPngGray((dir / "img-000.png").string(), w, h, gray));
  ASSERT_EQ(w, 16);
  ASSERT_EQ(h, 16);
  const Bytes bits = DecodeG4Bitmap(data, w, h);
  int whites = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const bool white = bits[y * 2 + x / 8] >> (7 - x % 8) & 1;
      whites += white;
      EXPECT_EQ(white, gray[y * w + x] > 127) << "pixel " << x << "," << y;
    }
  EXPECT_GT(whites, 0);
  EXPECT_LT(whites, w * h);
}

// --- Group 3 one-dimensional (K = 0) ---------------------------------------------------------

TEST(CcittG3Decode, EolCodesAreOptionalAndSixEndDecoding) {
  const Raster two = Picture({"..XXXXXX", "XX......"});
  FaxWriter plain;
  plain.Run(false, 2).Run(true, 6).Run(false, 0).Run(true, 2).Run(false, 6);
  FaxWriter leading;  // fill bits, an EOL, the same rows
  leading.Bits("0000000").Eol().Run(false, 2).Run(true, 6).Eol().Run(false, 0).Run(true, 2).Run(false, 6);
  EXPECT_ROWS_EQ(AsBitmap(two), DecodeG3(plain.Bytes(), 8, 2), 8, 2);
  EXPECT_ROWS_EQ(AsBitmap(two), DecodeG3(leading.Bytes(), 8, 2), 8, 2);

  // Five EOLs between the rows are skipped; six are the return to control and stop decoding, so
  // the second row keeps its 0 bits (black).
  for (int eols : {5, 6}) {
    FaxWriter w;
    w.Run(false, 2).Run(true, 6);
    for (int i = 0; i < eols; ++i) w.Eol();
    w.Run(false, 0).Run(true, 2).Run(false, 6);
    const Raster expected = eols == 5 ? two : Picture({"..XXXXXX", "XXXXXXXX"});
    EXPECT_ROWS_EQ(AsBitmap(expected), DecodeG3(w.Bytes(), 8, 2), 8, 2) << eols << " EOLs";
  }
}

TEST(CcittG3Decode, RunsCrossRowEndsAndTheNextRowStartsWhite) {
  // White 10 runs over the end of row 0; the code after it is read as white ("000111", white 1),
  // which the black table would read as black 7.
  FaxWriter w;
  w.Run(false, 3).Run(true, 2).Run(false, 10).Run(false, 1).Run(false, 2).Run(true, 6);
  EXPECT_ROWS_EQ(AsBitmap(Picture({"...XX...", "........", "..XXXXXX"})), DecodeG3(w.Bytes(), 8, 3), 8, 3);
}

TEST(CcittG3Decode, StopsWritingOnceTheLastRowIsFull) {
  // A black run of 50,000 pixels overflows the last row; the codes after it are ignored.
  FaxWriter w;
  w.Run(false, 8).Run(false, 4).Run(true, 50000).Run(false, 8).Run(true, 8);
  const Bytes got = DecodeG3(w.Bytes(), 8, 2);
  EXPECT_ROWS_EQ(AsBitmap(Picture({"........", "....XXXX"})), got, 8, 2);
  // Inverted, black pixels are the 1 bits.
  EXPECT_ROWS_EQ(AsBitmap(Picture({"........", "....XXXX"}), true), DecodeG3(w.Bytes(), 8, 2, true), 8, 2);
}

// --- Group 4 (K < 0) ---------------------------------------------------------------------------

// Two rows "...XXXXX", the second copied by vertical codes.
FaxWriter TwoG4Rows() {
  FaxWriter w;
  w.Mode(Mode::Horizontal).Run(false, 3).Run(true, 5).Mode(Mode::V0).Mode(Mode::V0);
  return w;
}

TEST(CcittG4Decode, RowsTheDataDoesNotReachAreBlackInBothPolarities) {
  const Bytes data = TwoG4Rows().Bytes();
  const Raster expected = Picture({"...XXXXX", "...XXXXX", "XXXXXXXX"});
  for (bool invert : {false, true})
    EXPECT_ROWS_EQ(AsBitmap(expected, invert), DecodeG4Bitmap(data, 8, 3, invert), 8, 3) << "invert " << invert;
  const G4Out o = DecodeG4(data, 8, 3);
  EXPECT_EQ(o.counter, 3);  // two rows counted
  EXPECT_EQ(o.rows.size(), 2u);
}

TEST(CcittG4Decode, ExtensionCodeAndItsThreeBitsAreSkipped) {
  FaxWriter w;
  w.Mode(Mode::Extension).Bits("101").Mode(Mode::Horizontal).Run(false, 3).Run(true, 5);
  EXPECT_ROWS_EQ(Picture({"...XXXXX"}).rows, DecodeG4(w.Bytes(), 8, 1).rows, 8, 1);
}

TEST(CcittG4Decode, EolRowsAreWrittenButNotCountedSoEofbRowsMissTheBitmap) {
  FaxWriter w;
  w.Mode(Mode::Horizontal).Run(false, 3).Run(true, 5).Mode(Mode::Horizontal).Run(false, 8).Run(true, 0).Eol().Eol();
  const Bytes data = w.Bytes();
  const G4Out o = DecodeG4(data, 8, 4);
  EXPECT_EQ(o.counter, 3);
  // Each EOL row holds the line written two rows before.
  EXPECT_ROWS_EQ(Picture({"...XXXXX", "........", "...XXXXX", "........"}).rows, o.rows, 8, 4);
  EXPECT_ROWS_EQ(AsBitmap(Picture({"...XXXXX", "........", "XXXXXXXX", "XXXXXXXX"})), DecodeG4Bitmap(data, 8, 4), 8,
                 4);
}

TEST(MmrDecode, YieldsEveryRequestedRowAndTheBytesUsed) {
  FaxWriter w;
  w.Mode(Mode::Horizontal).Run(false, 3).Run(true, 5).Mode(Mode::Horizontal).Run(false, 8).Run(true, 0);
  ASSERT_EQ(w.size(), 29u);
  const Bytes data = w.Bytes();
  Bytes rows;
  int64_t len = 0, used = 0;
  EXPECT_EQ(MmrDecode(data.data(), static_cast<int64_t>(data.size()), rows, len, 8, 5, false, used), 6);
  // Rows past the data repeat the lines of two rows before.
  EXPECT_ROWS_EQ(Picture({"...XXXXX", "........", "...XXXXX", "........", "...XXXXX"}).rows, rows, 8, 5);
  EXPECT_EQ(len, 5);
  EXPECT_EQ(used, 4 + 3);
  // The group 4 decoder stops at the end of the data instead.
  EXPECT_EQ(DecodeG4(data, 8, 5).counter, 3);
}

TEST(CcittG4Decode, RowWiderThanTheLineArraysIsAnErrorOfTheImage) {
  const Bytes allWhite = FaxWriter().Mode(Mode::V0).Bytes();  // b1 is the row end
  G4Out o = DecodeG4(allWhite, limits::kMaxFaxColumns, 1);
  EXPECT_EQ(o.counter, 2);
  ASSERT_EQ(o.rows.size(), static_cast<size_t>((limits::kMaxFaxColumns + 7) / 8));
  EXPECT_TRUE(std::all_of(o.rows.begin(), o.rows.end(), [](uint8_t b) { return b == 0; }));

  o = DecodeG4(allWhite, limits::kMaxFaxColumns + 1, 1);
  EXPECT_EQ(o.counter, 1);
  EXPECT_TRUE(o.rows.empty());
  EXPECT_FALSE(CcittToDib(allWhite.data(), 1, limits::kMaxFaxColumns + 1, 1, false, false).poi);
  EXPECT_TRUE(CcittToDib(allWhite.data(), 1, limits::kMaxFaxColumns, 1, false, false).poi);
}

TEST(CcittG4Decode, OutputIsBoundedByTheRows) {
  // rows x columns would be terabytes (and wrap in 32 bits): nothing is allocated or decoded.
  const Bytes allWhite = FaxWriter().Mode(Mode::V0).Bytes();
  const G4Out huge = DecodeG4(allWhite, limits::kMaxFaxColumns, INT32_MAX);
  EXPECT_EQ(huge.counter, 1);
  EXPECT_TRUE(huge.rows.empty());

  // EOL rows do not count, so a flood of them must not grow the output past the rows.
  FaxWriter eols;
  for (int i = 0; i < 1000; ++i) eols.Eol();
  const G4Out o = DecodeG4(eols.Bytes(), 64, 2);
  EXPECT_EQ(o.counter, 1);
  EXPECT_EQ(o.rows.size(), 2u * 8);
}

TEST(CcittG4Decode, HorizontalRunsStopAtTheRowEnd) {
  // A white run of 102,405 pixels on a 16-pixel row, then a normal row.
  FaxWriter w;
  w.Mode(Mode::Horizontal).Run(false, 40 * 2560 + 5).Run(true, 5);
  w.Mode(Mode::Horizontal).Run(false, 3).Run(true, 13);
  const Bytes data = w.Bytes();
  const G4Out o = DecodeG4(data, 16, 2);
  EXPECT_EQ(o.counter, 3);
  EXPECT_ROWS_EQ(Picture({"................", "...XXXXXXXXXXXXX"}).rows, o.rows, 16, 2);
  const faxref::G4Result ref = faxref::DecodeG4(data.data(), static_cast<int64_t>(data.size()), 16, 2, false, false);
  EXPECT_EQ(ref.buffer, o.rows);
}

// --- Group 3 two-dimensional (K > 0) -----------------------------------------------------------

TEST(FaxDecode, RowAboveThatStartsBlack) {
  // b1 of a row's first code may be the reference row's first pixel (T.4 4.2.1.3.1).
  FaxWriter w;
  w.Eol().Bits("1").Run(false, 0).Run(true, 4).Run(false, 4);
  w.Eol().Bits("0").Mode(Mode::V0).Mode(Mode::V0).Mode(Mode::V0);
  w.Eol().Bits("0").Mode(Mode::VR1).Mode(Mode::V0).Mode(Mode::V0);
  EXPECT_ROWS_EQ(AsBitmap(Picture({"XXXX....", "XXXX....", ".XXX...."})), Decode2D(w.Bytes(), 8, 3), 8, 3);
}

TEST(FaxDecode, NeedsEolCodesAndStopsAtReturnToControl) {
  // One-dimensional rows without EOLs: the search for one finds nothing.
  FaxWriter noEol;
  for (int i = 0; i < 4; ++i) noEol.Run(false, 3).Run(true, 5);
  const Bytes nothing = Decode2D(noEol.Bytes(), 8, 4);
  EXPECT_TRUE(std::all_of(nothing.begin(), nothing.end(), [](uint8_t b) { return b == 0; }));

  for (int eols : {5, 6}) {
    FaxWriter w;
    w.Eol().Bits("1").Run(false, 3).Run(true, 5);
    for (int i = 0; i < eols; ++i) w.Eol().Bits("1");
    w.Run(false, 1).Run(true, 7);
    // Five EOLs in a row are one long EOL before the second row; six end decoding.
    const Raster expected = eols == 5 ? Picture({"...XXXXX", ".XXXXXXX"}) : Picture({"...XXXXX", "XXXXXXXX"});
    EXPECT_ROWS_EQ(AsBitmap(expected), Decode2D(w.Bytes(), 8, 2), 8, 2) << eols << " EOLs";
  }
}

TEST(FaxDecode, RowWithMoreRunsThanItsArraysIsDamaged) {
  // Twenty zero-length runs in horizontal mode on an 8-pixel row: more than the row can hold.
  FaxWriter w;
  w.Eol().Bits("0");
  for (int i = 0; i < 10; ++i) w.Mode(Mode::Horizontal).Run(false, 0).Run(true, 0);
  w.Eol().Bits("1").Run(false, 2).Run(true, 6);
  EXPECT_ROWS_EQ(AsBitmap(Picture({"........", "..XXXXXX"})), Decode2D(w.Bytes(), 8, 2), 8, 2);
}

TEST(FaxDecode, DecodesAtTheFullSizeWithABufferForEveryRow) {
  // Widths and heights past 65,535 are kept, so row bytes x height is always the buffer's size.
  FaxWriter w;
  w.Eol().Bits("1").Run(false, 69999).Run(true, 1);
  const Bytes rows = Decode2D(w.Bytes(), 70000, 2);
  ASSERT_EQ(rows.size(), 2u * 8750);
  EXPECT_EQ(rows[8749], 0xFE);  // white up to the last pixel, which is black
  Bytes buffer;
  int32_t rowBytes = 0;
  FaxDecode(w.Bytes().data(), 10, 8, 70000, true, buffer, rowBytes);
  EXPECT_EQ(rowBytes, 4);
  EXPECT_EQ(buffer.size(), 4u * 70000);

  // A row of 2^28 pixels from a few bytes: its runs take room as they come, not per pixel.
  FaxWriter one;
  one.Eol().Bits("1").Run(false, 5).Run(true, 3);
  const Bytes small = one.Bytes();
  FaxDecode(small.data(), static_cast<int64_t>(small.size()), 1 << 28, 1, true, buffer, rowBytes);
  ASSERT_EQ(buffer.size(), size_t{1} << 25);
  EXPECT_EQ(buffer[0], 0xF8);
  EXPECT_EQ(buffer[1], 0xFF);  // padded with white
  // Sizes above the decoded-stream cap decode nothing, and row bytes x height stays 0.
  FaxDecode(small.data(), static_cast<int64_t>(small.size()), INT32_MAX, 1000, true, buffer, rowBytes);
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(rowBytes, 0);
}

// --- The table-driven decoders against the literal ones, on damaged data -----------------------

Bytes Damage(Bytes data, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits && !data.empty(); ++e) {
    const size_t at = rng() % data.size();
    switch (rng() % 4) {
      case 0: data[at] ^= static_cast<uint8_t>(1 << (rng() % 8)); break;
      case 1: data[at] = static_cast<uint8_t>(rng()); break;
      case 2: data.resize(at); break;
      default: data.insert(data.begin() + static_cast<ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
    }
  }
  return data;
}

TEST(CcittFaxDamagedData, Group4AndMmrAgreeWithTheLiteralDecoder) {
  std::mt19937 rng(20240601);
  std::vector<std::pair<Bytes, Raster>> streams;
  for (const char* raster : kRasters) {
    const Raster r = faxtest::ReadPbm(testsupport::Fixture(std::string("fax/") + raster + ".pbm"));
    streams.emplace_back(testsupport::ReadBytes(testsupport::Fixture(std::string("fax/") + raster + "-g4.fax")), r);
  }
  int differences = 0;
  for (int i = 0; i < 1500 && differences < 5; ++i) {
    const auto& [clean, r] = streams[i % streams.size()];
    const Bytes data = i < 3 ? clean : Damage(clean, rng);
    const bool mmr = i % 2, align = i % 5 == 0;
    // Sometimes fewer columns or rows than coded, so rows end early or too late.
    const int32_t w = i % 7 == 0 ? r.width - static_cast<int32_t>(rng() % 5) : r.width;
    const int32_t h = i % 3 == 0 ? r.height + 4 : r.height;
    const faxref::G4Result ref = faxref::DecodeG4(data.data(), static_cast<int64_t>(data.size()), w, h, align, mmr);
    Bytes rows;
    int64_t len = 0, used = 0;
    const int32_t counter = mmr ? MmrDecode(data.data(), static_cast<int64_t>(data.size()), rows, len, w, h, align, used)
                                : CcittG4Decode(data.data(), static_cast<int64_t>(data.size()), rows, len, w, h, align);
    const bool same = counter == ref.rowCounter && rows == ref.buffer && (!mmr || used == ref.bytesUsed);
    if (!same) {
      ++differences;
      ADD_FAILURE() << "case " << i << (mmr ? " MMR" : " G4") << (align ? " aligned" : "") << " " << w << "x" << h
                    << ": counter " << counter << " vs " << ref.rowCounter << ", rows "
                    << rows.size() << " vs " << ref.buffer.size() << ", first different row "
                    << faxtest::FirstDifferentRow(rows, ref.buffer, w, static_cast<int32_t>(
                                                                         std::min(rows.size(), ref.buffer.size()) /
                                                                         ((w + 7) / 8)))
                    << ", bytes used " << used << " vs " << ref.bytesUsed;
    }
  }
}

TEST(CcittFaxDamagedData, Group3OneDimensionalAgreesWithTheLiteralDecoder) {
  std::mt19937 rng(7);
  std::vector<std::pair<Bytes, Raster>> streams;
  for (const char* raster : kRasters)
    for (const char* variant : {"g3", "g3-eol", "g3-align"}) {
      const Raster r = faxtest::ReadPbm(testsupport::Fixture(std::string("fax/") + raster + ".pbm"));
      streams.emplace_back(
          testsupport::ReadBytes(testsupport::Fixture(std::string("fax/") + raster + "-" + variant + ".fax")), r);
    }
  int differences = 0;
  for (int i = 0; i < 600 && differences < 5; ++i) {
    const auto& [clean, r] = streams[i % streams.size()];
    const Bytes data = i < 9 ? clean : Damage(clean, rng);
    const bool align = i % 3 == 2, invert = i % 4 == 1;
    const int32_t w = i % 5 == 0 ? r.width + static_cast<int32_t>(rng() % 5) - 2 : r.width;
    const Bytes ref = faxref::DecodeG3(data.data(), static_cast<int64_t>(data.size()), w, r.height, invert, align);
    const Bytes got = DecodeG3(data, w, r.height, invert, align);
    if (faxtest::FirstDifferentRow(ref, got, w, r.height) != -1) {
      ++differences;
      ADD_FAILURE() << "case " << i << " width " << w << ": first different row "
                    << faxtest::FirstDifferentRow(ref, got, w, r.height);
    }
  }
}

}  // namespace
