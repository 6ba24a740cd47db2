// One-bit pictures written as group 4 and as JBIG2 (empty globals) come back as the same pixels
// from every decoder at hand: ours, libtiff, jbig2dec, Ghostscript and Poppler, whichever
// palette entry of the picture is black.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "images/BilevelPictures.h"
#include "images/CcittFaxDecoder.h"
#include "images/Jbig2Decoder.h"
#include "support/FaxTestSupport.h"
#include "support/LibtiffG4.h"
#include "support/TestSupport.h"

namespace {

using namespace vellumor;
using faxtest::Raster;
using Bytes = std::vector<uint8_t>;

// Seeded random rasters of widths around byte and run-code edges, a page of text, and plain
// and banded pictures.
std::vector<Raster> Rasters() {
  std::vector<Raster> out;
  // The seed is fixed and the generator is local, so each call starts the same number sequence and
  // the tests below work on the same raw draws. Heights come out as 1 to 30, since the remainder
  // is 0 to 29.
  std::mt19937 rng(2024);
  for (int32_t w : {1, 7, 8, 9, 63, 65, 300, 1728, 2561})
    out.push_back(faxtest::RandomRaster(rng, w, 1 + static_cast<int32_t>(rng() % 30)));
  out.push_back(faxtest::ReadPbm(testsupport::Fixture("fax/text.pbm")));
  // All white (no region at all), all black, and bands of busy rows between white ones: a white
  // row right after a row of several black runs is where Poppler's MMR decoder goes wrong.
  out.push_back(faxtest::MakeRaster(70, 5));
  Raster black = faxtest::MakeRaster(33, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 33; ++x) black.Set(x, y, true);
  out.push_back(black);
  Raster bands = faxtest::MakeRaster(41, 12);
  // Rows 2, 7 and 11 are the white rows that directly follow a busy one. The start x is y % 3, so
  // row 5 has its black pixels at 2, 6, 10 and so on: single pixels with three white ones between,
  // shifted from row to row.
  for (int32_t y : {0, 1, 4, 5, 6, 10})
    for (int32_t x = y % 3; x < 41; x += 4) bands.Set(x, y, true);
  out.push_back(bands);
  return out;
}

// The raster as a 1-bit picture. entry0Black: palette (black, white), so a black pixel is a 0
// bit; otherwise (white, black) and a black pixel is a 1 bit.
dib PictureOf(const Raster& r, bool entry0Black) {
  dib d;
  newdib(d, r.width, r.height, 1);
  // Nothing is set for entry0Black, so that case rests on newdib starting a 1-bit picture with
  // black at entry 0 and white at entry 1. The SetBitIsBlack check in the first test would notice
  // if that changed.
  if (!entry0Black) {
    SetDibColor(d, 0, 255, 255, 255);
    SetDibColor(d, 1, 0, 0, 0);
  }
  // The index is 0 when the pixel's colour is the one at entry 0. With entry 0 white, a white
  // pixel compares false == false and gives 0, and a black one gives 1.
  for (int32_t y = 0; y < r.height; ++y)
    for (int32_t x = 0; x < r.width; ++x) setpixel(d, x, y, r.Black(x, y) == entry0Black ? 0u : 1u);
  return d;
}

// Rows of a P4 PBM (1 black) after its header.
Raster ParsePbm(const std::string& pbm) {
  Raster r;
  size_t pos = 0;
  // Leaves pos on the blank that ended the token, which the step to the pixel data below relies
  // on. At the end of the input it returns an empty string.
  auto token = [&] {
    while (pos < pbm.size() && (pbm[pos] == ' ' || pbm[pos] == '\n' || pbm[pos] == '\r' || pbm[pos] == '\t')) ++pos;
    // Steps over one comment line ahead of a token and stops on its line end, which the next loop
    // skips.
    if (pos < pbm.size() && pbm[pos] == '#')
      while (pos < pbm.size() && pbm[pos] != '\n') ++pos;
    while (pos < pbm.size() && (pbm[pos] == ' ' || pbm[pos] == '\n')) ++pos;
    const size_t start = pos;
    while (pos < pbm.size() && pbm[pos] != ' ' && pbm[pos] != '\n') ++pos;
    return pbm.substr(start, pos - start);
  };
  if (token() != "P4") return r;
  r.width = std::stoi(token());
  r.height = std::stoi(token());
  // Exactly one blank stands between the height and the pixels. Skipping blanks in a loop here
  // would eat pixel bytes that happen to be 0x20 or 0x0A.
  ++pos;
  // The clamp keeps the iterator inside the string when the header ends the input; rows is then
  // empty.
  r.rows.assign(pbm.begin() + static_cast<std::ptrdiff_t>(std::min(pos, pbm.size())), pbm.end());
  return r;
}

// ASSERT_EQ leaves only this helper, so rows are not compared under a wrong width or height, while
// the calling test goes on with its next check. A result of -1 means that no row differs.
void ExpectSamePixels(const Raster& expected, const Raster& got) {
  ASSERT_EQ(got.width, expected.width);
  ASSERT_EQ(got.height, expected.height);
  EXPECT_EQ(faxtest::FirstDifferentRow(expected.rows, got.rows, expected.width, expected.height), -1);
}

std::string Name(const Raster& r, bool entry0Black) {
  return std::to_string(r.width) + " x " + std::to_string(r.height) + (entry0Black ? ", entry 0 black" : ", entry 0 white");
}

TEST(BilevelCoding, OurDecodersGiveEveryPixelBack) {
  for (const Raster& r : Rasters())
    for (bool entry0Black : {true, false}) {
      SCOPED_TRACE(Name(r, entry0Black));
      const dib picture = PictureOf(r, entry0Black);
      // With black at entry 0 a set bit is white, so the polarity the coders must use is the
      // opposite of entry0Black.
      EXPECT_EQ(SetBitIsBlack(picture), !entry0Black);

      Bytes g4;
      ASSERT_TRUE(EncodeDibCcittG4(picture, g4));
      // Width and height are taken from the source here, so the comparison below can fail only on
      // the decoded rows.
      Raster decoded = faxtest::MakeRaster(r.width, r.height);
      int64_t len = 0;
      CcittG4Decode(g4.data(), static_cast<int64_t>(g4.size()), decoded.rows, len, r.width, r.height, false);
      ExpectSamePixels(r, decoded);

      // The globals start with junk bytes, so finding them empty afterwards proves that the
      // encoder cleared them rather than left them alone.
      Bytes page, globals = {1, 2, 3};
      ASSERT_TRUE(EncodeDibJbig2(picture, page, globals));
      EXPECT_TRUE(globals.empty());
      int32_t pages = 0;
      const dib back = JBIG2Decode(page, globals, 1, pages);
      ASSERT_NE(back.poi, nullptr);
      ASSERT_EQ(DibWidth(back), r.width);
      ASSERT_EQ(DibHeight(back), r.height);
      // Index 1 must be black in the decoded picture for both palettes of the source, because the
      // coded page holds colours, not the source's bit values.
      for (int32_t y = 0; y < r.height; ++y)
        for (int32_t x = 0; x < r.width; ++x) ASSERT_EQ(getpixel(back, x, y) == 1, r.Black(x, y)) << x << ", " << y;
    }
}

TEST(BilevelCoding, OtherPicturesGiveNoData) {
  dib eight, empty;
  newdib(eight, 4, 4, 8);
  // Each output starts with one byte, so the empty checks show that a refused picture also clears
  // what the caller passed in. The picture that never went through newdib must be refused too.
  Bytes out = {1}, page = {1}, globals = {1};
  EXPECT_FALSE(EncodeDibCcittG4(eight, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(EncodeDibJbig2(eight, page, globals));
  EXPECT_TRUE(page.empty() && globals.empty());
  EXPECT_FALSE(EncodeDibCcittG4(empty, out));
  EXPECT_FALSE(EncodeDibJbig2(empty, page, globals));
}

TEST(BilevelCodingOracle, LibtiffReadsTheGroup4Pictures) {
  testsupport::TempDir dir;
  for (const Raster& r : Rasters())
    for (bool entry0Black : {true, false}) {
      SCOPED_TRACE(Name(r, entry0Black));
      Bytes g4;
      ASSERT_TRUE(EncodeDibCcittG4(PictureOf(r, entry0Black), g4));
      // The copy supplies the size; its rows are replaced at once by what libtiff decoded.
      Raster back = r;
      back.rows = testsupport::LibtiffDecodeG4(g4, r.width, r.height, dir / "g4.tif");
      ExpectSamePixels(r, back);
    }
}

TEST(BilevelCodingOracle, Jbig2decReadsTheEmbeddedPages) {
  if (!testsupport::HaveTool("jbig2dec")) GTEST_SKIP() << "jbig2dec missing";
  testsupport::TempDir dir;
  for (const Raster& r : Rasters())
    for (bool entry0Black : {true, false}) {
      SCOPED_TRACE(Name(r, entry0Black));
      Bytes page, globals;
      ASSERT_TRUE(EncodeDibJbig2(PictureOf(r, entry0Black), page, globals));
      testsupport::WriteBytes(dir / "page.jb2", std::string(page.begin(), page.end()));
      testsupport::WriteBytes(dir / "globals.jb2", std::string(globals.begin(), globals.end()));
      // Alone, and after the (empty) globals as a PDF reader hands them over.
      for (bool withGlobals : {false, true}) {
        // The -e option makes jbig2dec expect a stream without a file header, as it is embedded in
        // a PDF. The PBM goes to standard output, from where ParsePbm reads it.
        std::vector<std::string> argv = {"jbig2dec", "-q", "-e", "-t", "pbm", "-o", "-"};
        // The globals have to come before the page on the command line, since jbig2dec takes the
        // first of two embedded files as the global stream.
        if (withGlobals) argv.push_back((dir / "globals.jb2").string());
        argv.push_back((dir / "page.jb2").string());
        const testsupport::CommandResult run = testsupport::Run(argv);
        ASSERT_EQ(run.status, 0);
        ExpectSamePixels(r, ParsePbm(run.out));
      }
    }
}

// One page per picture and coding, each page the picture's size in points: group 4 and JBIG2
// with an empty globals object, as the picture writer writes them.
std::string PicturesPdf(const std::vector<std::pair<Raster, bool>>& pictures) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  const int count = static_cast<int>(pictures.size()) * 2;
  std::string kids;
  // Objects 1 and 2 are the catalog and the page tree, and each page then takes four objects, so
  // page i is object 3 + 4 * i: 3, 7, 11. The loop below must keep to four Add calls per page.
  for (int i = 0; i < count; ++i) kids += std::to_string(3 + 4 * i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  for (const auto& [r, entry0Black] : pictures) {
    const dib picture = PictureOf(r, entry0Black);
    const std::string w = std::to_string(r.width), h = std::to_string(r.height);
    Bytes g4, page, globals;
    EncodeDibCcittG4(picture, g4);
    EncodeDibJbig2(picture, page, globals);
    for (int coding = 0; coding < 2; ++coding) {
      // The number the page object is about to get. Its content stream follows as n + 1, the image
      // as n + 2 and the globals as n + 3, so the order of the Add calls matters.
      const int n = static_cast<int>(d.objects.size()) + 1;
      d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h + "] /Contents " + std::to_string(n + 1) +
            " 0 R /Resources << /XObject << /Im0 " + std::to_string(n + 2) + " 0 R >> >> >>");
      // An image fills the unit square, so this matrix stretches it to w by h points, which is the
      // whole page.
      d.Add(minipdf::Stream("", "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q"));
      const std::string size = "/Type /XObject /Subtype /Image /Width " + w + " /Height " + h +
                               " /BitsPerComponent 1 /ColorSpace /DeviceGray ";
      if (coding == 0) {
        d.Add(minipdf::Stream(size + "/Filter /CCITTFaxDecode /DecodeParms <</K -1 /Columns " + w + " /Rows " + h + ">>",
                              std::string(g4.begin(), g4.end())));
        // Fills the slot that the globals take in the JBIG2 case, so that the page numbers listed
        // in /Kids stay right.
        d.Add("null");
      } else {
        d.Add(minipdf::Stream(size + "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals " + std::to_string(n + 3) +
                                  " 0 R>>",
                              std::string(page.begin(), page.end())));
        d.Add(minipdf::Stream("", std::string(globals.begin(), globals.end())));
      }
    }
  }
  return d.Build();
}

TEST(BilevelCodingOracle, PdfReadersShowTheSamePixels) {
  for (const char* tool : {"qpdf", "gs", "pdfimages"})
    if (!testsupport::HaveTool(tool)) GTEST_SKIP() << tool << " missing";
  std::vector<std::pair<Raster, bool>> pictures;
  for (const Raster& r : Rasters())
    for (bool entry0Black : {true, false}) pictures.emplace_back(r, entry0Black);
  testsupport::TempDir dir;
  const auto pdf = dir / "bilevel.pdf";
  testsupport::WriteBytes(pdf, PicturesPdf(pictures));
  // qpdf also exits with a nonzero status for mere warnings, so 0 means that the structure passed
  // without any. Checking it first keeps a malformed file from showing up as a pixel difference.
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", pdf.string()}).status, 0);
  // Ghostscript paints each page at one pixel per point; Poppler extracts the decoded pictures.
  ASSERT_EQ(testsupport::Run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pbmraw", "-r72",
                              "-o", (dir / "gs-%d.pbm").string(), pdf.string()})
                .status,
            0);
  ASSERT_EQ(testsupport::Run({"pdfimages", pdf.string(), (dir / "pi").string()}).status, 0);
  for (size_t i = 0; i < pictures.size(); ++i)
    for (int coding = 0; coding < 2; ++coding) {
      // Pages follow the order of PicturesPdf, group 4 before JBIG2 for each picture. Ghostscript
      // numbers its files from 1 and pdfimages from 0: picture 3 in JBIG2 is page 7, found in
      // gs-8.pbm and pi-007.pbm.
      const size_t page = 2 * i + static_cast<size_t>(coding);
      SCOPED_TRACE(Name(pictures[i].first, pictures[i].second) + (coding ? ", JBIG2" : ", group 4"));
      const auto rendered = testsupport::ReadBytes(dir / ("gs-" + std::to_string(page + 1) + ".pbm"));
      SCOPED_TRACE("Ghostscript");
      ExpectSamePixels(pictures[i].first, ParsePbm(std::string(rendered.begin(), rendered.end())));
      char name[32];
      std::snprintf(name, sizeof name, "pi-%03zu.pbm", page);
      const auto extracted = testsupport::ReadBytes(dir / name);
      SCOPED_TRACE("Poppler");
      ExpectSamePixels(pictures[i].first, ParsePbm(std::string(extracted.begin(), extracted.end())));
    }
}

}  // namespace
