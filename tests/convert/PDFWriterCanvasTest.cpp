// The PDF-writing canvas: its files pass qpdf, show their pages and pictures to Poppler as drawn,
// write each picture right after the page it is first drawn on, and with PDF/A carry the identification, a binary header
// comment and an end-of-line before every "endstream"; failed or abandoned documents leave no
// file and never touch an existing one.
#include "convert/PDFWriterCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/Random.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

namespace vellumor {
namespace {


std::string ReadFile(const std::filesystem::path& f) {
  const auto b = testsupport::ReadBytes(f);
  return std::string(b.begin(), b.end());
}

void ExpectQpdfClean(const std::filesystem::path& f) {
  const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", f.string()});
  EXPECT_EQ(check.status, 0) << check.out;
}

dib Solid(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
  dib d;
  newdib(d, w, h, 24);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) setpixel(d, x, y, r | g << 8 | b << 16);
  return d;
}

// What follows the data of every stream, found through the file's own cross-reference table and
// each stream's /Length (direct or indirect), by object number.
std::map<int, std::string> AfterStreamData(const std::string& pdf) {
  std::map<int, std::string> out;
  const size_t xref = static_cast<size_t>(std::stoll(pdf.substr(pdf.rfind("startxref") + 10)));
  std::map<int, size_t> offsets;
  const size_t count = static_cast<size_t>(std::stoll(pdf.substr(xref + 7)));
  const size_t first = pdf.find('\n', xref + 5) + 1;
  for (size_t i = 1; i < count; ++i) offsets[static_cast<int>(i)] = static_cast<size_t>(std::stoll(pdf.substr(first + 20 * i, 10)));
  for (const auto& [n, at] : offsets) {
    EXPECT_EQ(pdf.compare(at, std::to_string(n).size() + 6, std::to_string(n) + " 0 obj"), 0) << "object " << n;
    const size_t end = pdf.find("endobj", at), stream = pdf.find("stream\n", at);
    if (stream == std::string::npos || stream > end) continue;
    const std::string dict = pdf.substr(at, stream - at);
    const auto m = testsupport::RegexSearch(dict, "/Length (\\d+)( 0 R)?");
    if (!m) {
      ADD_FAILURE() << "no /Length in object " << n;
      continue;
    }
    int64_t length = std::stoll((*m)[1]);
    if (m->matched(2)) {
      const size_t lat = offsets[static_cast<int>(length)];
      length = std::stoll(pdf.substr(pdf.find('\n', lat) + 1));
    }
    out[n] = pdf.substr(stream + 7 + static_cast<size_t>(length), 10);
  }
  return out;
}

std::string PdfimagesList(const std::filesystem::path& f) { return testsupport::Run({"pdfimages", "-list", f.string()}).out; }

// A one-page file of the picture drawn at the top-left corner (w x h units), checked by qpdf.
std::filesystem::path OnePictureFile(const testsupport::TempDir& dir, const dib& picture, int32_t w, int32_t h) {
  const auto file = dir / "picture.pdf";
  TPDFCanvas canvas;
  EXPECT_TRUE(canvas.BeginDoc(file));
  canvas.DrawDIB(0, 0, w, h, picture, 0, 0, DibWidth(picture), DibHeight(picture));
  EXPECT_TRUE(canvas.EndDoc());
  ExpectQpdfClean(file);
  return file;
}

// The first picture of the file as Poppler decodes it.
dib ExtractedPicture(const testsupport::TempDir& dir, const std::filesystem::path& file) {
  EXPECT_EQ(testsupport::Run({"pdfimages", "-png", file.string(), (dir / "i").string()}).status, 0);
  return OpenDib(dir / "i-000.png", kDibOpenAuto);
}

TEST(PDFWriterCanvas, AnEmptyDocumentIsOnePageOfTheDefaultSize) {
  testsupport::TempDir dir;
  std::string first;
  for (int run = 0; run < 2; ++run) {
    SeedRandom(7);
    TPDFCanvas canvas;
    ASSERT_TRUE(canvas.BeginDoc(dir / "empty.pdf"));
    EXPECT_TRUE(canvas.EndDoc());
    EXPECT_FALSE(canvas.isincreation());
    const std::string pdf = ReadFile(dir / "empty.pdf");
    if (run == 0) first = pdf;
    else EXPECT_EQ(pdf, first) << "the seeded generator makes the file reproducible";
  }
  ExpectQpdfClean(dir / "empty.pdf");
  const std::string info = testsupport::Run({"pdfinfo", (dir / "empty.pdf").string()}).out;
  EXPECT_TRUE(testsupport::RegexFound(info, "Pages: +1\n")) << info;
  EXPECT_TRUE(testsupport::RegexFound(info, "Page size: +594 x 840 pts")) << info;
  EXPECT_EQ(first.rfind("%PDF-1.3\n1 0 obj\n", 0), 0u);
  EXPECT_EQ(first.find('\r'), std::string::npos) << "lines end with LF alone";
  EXPECT_TRUE(first.ends_with("%%EOF"));
  EXPECT_TRUE(testsupport::RegexFound(first, "/Size 9\n/Root 7 0 R\n/ID \\[ <([0-9A-F]{34})><\\1> \\]\n"));
  EXPECT_EQ(AfterStreamData(first).at(2), "\nendstream") << "the empty content stream";
  // Every entry of the table is 20 bytes.
  EXPECT_NE(first.find("xref\n0 9\n0000000000 65535 f \n0000000009 00000 n \n"), std::string::npos);
}

TEST(PDFWriterCanvas, PicturesKeepTheirNumbersAndFillTheirPlaces) {
  testsupport::TempDir dir;
  const auto file = dir / "pictures.pdf";
  {
    TPDFCanvas canvas;
    ASSERT_TRUE(canvas.BeginDoc(file));
    // A page-sized picture on page 1 fills the media box to its edges.
    canvas.PageWidth = 200;
    canvas.PageHeight = 100;
    const dib red = Solid(50, 25, 200, 30, 30);
    canvas.DrawDIB(0, 0, 200, 100, red, 0, 0, 50, 25);
    canvas.NewPage();
    // Page 2: a palette picture (made 24-bit), the first picture again, a 16-bit picture and
    // pictures without size or number (none of them drawn).
    canvas.PageWidth = 300;
    canvas.PageHeight = 300;
    dib palette;
    newdib(palette, 8, 8, 8);
    SetDibColor(palette, 0, 0, 0, 255);
    canvas.DrawDIB(10, 10, 100, 100, palette, 0, 0, 8, 8);
    canvas.DrawDIBOfImageNr(150, 150, 50, 50, 0, 0, 0, 1, 1);
    dib sixteen;
    newdib(sixteen, 4, 4, 16);
    canvas.DrawDIB(0, 0, 10, 10, sixteen, 0, 0, 4, 4);
    canvas.DrawDIB(0, 0, 0, 10, red, 0, 0, 4, 4);
    canvas.DrawDIBOfImageNr(0, 0, 10, 10, 2, 0, 0, 1, 1);
    canvas.DrawDIBOfImageNr(0, 0, 10, 10, -1, 0, 0, 1, 1);
    ASSERT_TRUE(canvas.EndDoc());
  }
  ExpectQpdfClean(file);
  const std::string pdf = ReadFile(file);
  // 1 procedure set; 2 and 3 page 1's content and length, 4 its picture; 5 and 6 page 2's, 7
  // its new picture; 8 the resources both pages share, 9 the page tree, 10 and 11 the pages, 12
  // the catalog, 13 the outlines.
  EXPECT_NE(pdf.find("4 0 obj\n<< /Type /XObject /Subtype /Image /Width 50 /Height 25 "), std::string::npos);
  EXPECT_NE(pdf.find("7 0 obj\n<< /Type /XObject /Subtype /Image /Width 8 /Height 8 "), std::string::npos);
  EXPECT_NE(pdf.find("9 0 obj\n<<\n/Type /Pages\n/Count 2\n/Kids [10 0 R 11 0 R]\n"), std::string::npos);
  EXPECT_NE(pdf.find("8 0 obj\n<<\n/XObject << /Im0 4 0 R/Im1 7 0 R >>\n/Font << >> /ProcSet 1 0 R\n>>"), std::string::npos);
  EXPECT_EQ(testsupport::TextPattern("/Resources 8 0 R\n").All(pdf).size(), 2u);
  EXPECT_NE(pdf.find("/MediaBox [0 0 199 99]\n/Contents 2 0 R\n"), std::string::npos);
  EXPECT_NE(pdf.find("/MediaBox [0 0 299 299]\n/Contents 5 0 R\n"), std::string::npos);
  EXPECT_NE(pdf.find("12 0 obj\n<<\n/Type /Catalog\n/Pages 9 0 R\n/Outlines 13 0 R\n>>"), std::string::npos);
  const std::string page2 = testsupport::Run({"qpdf", "--show-object=5", "--filtered-stream-data", file.string()}).out;
  EXPECT_EQ(page2, "q\n99 0 0 99 10 190 cm\n/Im1 Do\nQ\nq\n49 0 0 49 150 100 cm\n/Im0 Do\nQ\n");
  const std::string list = PdfimagesList(file);
  EXPECT_TRUE(testsupport::RegexFound(list, "1 +0 image +50 +25 +rgb +3 +8 +jpeg")) << list;
  EXPECT_TRUE(testsupport::RegexFound(list, "2 +1 image +8 +8 +rgb +3 +8 +jpeg")) << list;
  EXPECT_TRUE(testsupport::RegexFound(list, "2 +2 image +50 +25 +rgb +3 +8 +jpeg")) << list;
  for (const auto& [n, after] : AfterStreamData(pdf)) {
    const bool picture = n == 4 || n == 7;
    EXPECT_EQ(after.substr(0, picture ? 9 : 10), picture ? "endstream" : "\nendstream") << "object " << n;
  }

  // Poppler's render of page 1 is the picture's colour everywhere, to the edges.
  ASSERT_EQ(testsupport::Run({"pdftoppm", "-png", "-r", "72", "-f", "1", "-l", "1", file.string(), (dir / "p").string()}).status, 0);
  const dib shown = OpenDib(dir / "p-1.png", kDibOpenAuto);
  ASSERT_EQ(DibWidth(shown), 199);
  ASSERT_EQ(DibHeight(shown), 99);
  for (int32_t y : {0, 50, 98})
    for (int32_t x : {0, 100, 198}) {
      const uint32_t c = getpixel(shown, x, y);
      EXPECT_NEAR(static_cast<int>(c & 255), 200, 8) << x << ", " << y;
      EXPECT_NEAR(static_cast<int>(c >> 8 & 255), 30, 8) << x << ", " << y;
    }
  // Page 1's picture, written with page 1, still shows where page 2 draws it again by number.
  ASSERT_EQ(testsupport::Run({"pdftoppm", "-png", "-r", "72", "-f", "2", "-l", "2", file.string(), (dir / "q").string()}).status, 0);
  const dib again = OpenDib(dir / "q-2.png", kDibOpenAuto);
  ASSERT_EQ(DibWidth(again), 299);
  const uint32_t inside = getpixel(again, 175, 175), outside = getpixel(again, 250, 250);
  EXPECT_NEAR(static_cast<int>(inside & 255), 200, 8);
  EXPECT_NEAR(static_cast<int>(inside >> 8 & 255), 30, 8);
  EXPECT_EQ(outside & 0xFFFFFF, 0xFFFFFFu) << "nothing else drawn there";
}

TEST(PDFWriterCanvas, OneBitPicturesAreGroup4InTheirOwnColours) {
  testsupport::TempDir dir;
  dib bits;
  newdib(bits, 13, 5, 1);
  SetDibColor(bits, 0, 255, 255, 255);  // entry 0 white: set bits are black
  SetDibColor(bits, 1, 0, 0, 0);
  for (int32_t x = 0; x < 13; ++x) setpixel(bits, x, x % 5, 1);
  const auto file = OnePictureFile(dir, bits, 13, 5);
  EXPECT_TRUE(testsupport::RegexFound(PdfimagesList(file), "1 +0 image +13 +5 +gray +1 +1 +ccitt"));
  const dib back = ExtractedPicture(dir, file);
  ASSERT_NE(back.poi, nullptr);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 13; ++x) {
      const uint32_t v = getpixel(back, x, y);
      const uint32_t grey = DibBitCount(back) <= 8 ? back.pal.rgb0[v].peRed : v & 255;
      EXPECT_EQ(grey == 0, x % 5 == y) << x << ", " << y;
    }
}

TEST(PDFWriterCanvas, PdfaFilesCarryTheirIdentificationAndExactStreams) {
  testsupport::TempDir dir;
  const auto file = dir / "pdfa.pdf";
  {
    TPDFCanvas canvas;
    canvas.ispdfa = true;
    ASSERT_TRUE(canvas.BeginDoc(file));
    canvas.DrawDIB(0, 0, 100, 100, Solid(20, 20, 10, 200, 10), 0, 0, 20, 20);
    dib bits;
    newdib(bits, 9, 9, 1);
    canvas.DrawDIB(100, 100, 9, 9, bits, 0, 0, 9, 9);
    ASSERT_TRUE(canvas.EndDoc());
  }
  ExpectQpdfClean(file);
  const std::string pdf = ReadFile(file);
  EXPECT_EQ(pdf.rfind("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", 0), 0u) << "a comment of bytes above 127 follows the header";
  // The metadata stream follows page 1's length object and its two pictures; the catalog names it.
  EXPECT_NE(pdf.find("6 0 obj\n<</Type /Metadata\n/Subtype /XML /Length "), std::string::npos);
  EXPECT_NE(pdf.find("/Metadata 6 0 R\n"), std::string::npos);
  const std::string meta = testsupport::Run({"pdfinfo", "-meta", file.string()}).out;
  EXPECT_NE(meta.find("<pdfaid:part>1</pdfaid:part>"), std::string::npos) << meta;
  EXPECT_NE(meta.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos) << meta;
  EXPECT_TRUE(testsupport::RegexFound(pdf, "<\\?xpacket begin=\"\xEF\xBB\xBF\" id=\"[a-z]{25}\"\\?>\r"));
  EXPECT_NE(pdf.find("/ColorSpace [ /CalRGB<< /WhitePoint [0.9505 1.0000 1.0890]"), std::string::npos);
  EXPECT_NE(pdf.find("/ColorSpace [ /CalGray<< /WhitePoint [0.9505 1.0000 1.0890] >>] /Filter /CCITTFaxDecode"),
            std::string::npos);
  EXPECT_EQ(pdf.find("/DeviceRGB"), std::string::npos);
  EXPECT_EQ(pdf.find("/DeviceGray"), std::string::npos);
  const auto ends = AfterStreamData(pdf);
  EXPECT_EQ(ends.size(), 5u) << "content, metadata, two pictures and the output intent's profile";
  for (const auto& [n, after] : ends) EXPECT_EQ(after, "\nendstream") << "object " << n;
}

TEST(PDFWriterCanvas, PicturesJpegCannotHoldAreFlate) {
  testsupport::TempDir dir;
  dib wide;
  newdib(wide, 70000, 2, 24);
  for (int32_t x = 0; x < 70000; x += 7) setpixel(wide, x, 1, 0x00FF00);
  const auto file = OnePictureFile(dir, wide, 500, 10);
  EXPECT_TRUE(testsupport::RegexFound(PdfimagesList(file), "1 +0 image +70000 +2 +rgb +3 +8 +image"));
  const dib back = ExtractedPicture(dir, file);
  ASSERT_EQ(DibWidth(back), 70000);
  for (int32_t x = 0; x < 70000; x += 1000)
    for (int32_t y = 0; y < 2; ++y) ASSERT_EQ(getpixel(back, x, y), getpixel(wide, x, y)) << x << ", " << y;
}

// Pixels drawn where they lie (a page surface, four bytes a pixel) make the file a 24-bit record
// of the same pixels makes: JPEG, Flate where JPEG cannot hold the width, with PDF/A too.
TEST(PDFWriterCanvas, RowsMakeTheFileTheirRecordMakes) {
  testsupport::TempDir dir;
  const struct {
    int32_t w, h;
    bool pdfa;
  } cases[] = {{37, 23, false}, {37, 23, true}, {70000, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + (c.pdfa ? " PDF/A" : ""));
    dib d;
    newdib(d, c.w, c.h, 24);
    std::vector<uint8_t> rows(size_t{4} * static_cast<size_t>(c.w) * static_cast<size_t>(c.h));
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        uint8_t* p = rows.data() + (size_t{4} * (static_cast<size_t>(y) * static_cast<size_t>(c.w) + static_cast<size_t>(x)));
        p[0] = static_cast<uint8_t>(x * 7 + y), p[1] = static_cast<uint8_t>(x ^ y), p[2] = static_cast<uint8_t>(y * 31);
        p[3] = static_cast<uint8_t>(x);  // never read
        std::copy_n(p, 3, DibRow(d, c.h - 1 - y) + 3 * int64_t{x});
      }
    std::string files[2];
    for (int k = 0; k < 2; ++k) {
      SeedRandom(11);
      TPDFCanvas canvas;
      canvas.ispdfa = c.pdfa;
      const auto file = dir / ("rows" + std::to_string(k) + ".pdf");
      ASSERT_TRUE(canvas.BeginDoc(file));
      if (k == 0) canvas.DrawDIB(5, 5, 100, 60, d, 0, 0, c.w, c.h);
      else canvas.DrawRows(5, 5, 100, 60, TCanvasRows{rows.data(), int64_t{4} * c.w, c.w, c.h, 4});
      ASSERT_TRUE(canvas.EndDoc());
      files[k] = ReadFile(file);
      ExpectQpdfClean(file);
    }
    EXPECT_NE(files[0].find(c.w > 65500 ? "/FlateDecode >>" : "/DCTDecode >>"), std::string::npos);
    EXPECT_TRUE(files[0] == files[1]);
  }
}

TEST(PDFWriterCanvas, FailedAndAbandonedDocumentsLeaveNoFile) {
  testsupport::TempDir dir;
  TPDFCanvas canvas;
  EXPECT_FALSE(canvas.BeginDoc(dir / "no-folder" / "x.pdf"));
  EXPECT_FALSE(canvas.isincreation());
  canvas.DrawDIB(0, 0, 10, 10, Solid(2, 2, 0, 0, 0), 0, 0, 2, 2);
  canvas.NewPage();
  EXPECT_FALSE(canvas.EndDoc());
  EXPECT_FALSE(std::filesystem::exists(dir / "no-folder"));

  // An existing file keeps its bytes while the new one is written and after it is abandoned;
  // only a finished document takes its place.
  const auto target = dir / "old.pdf";
  testsupport::WriteBytes(target, "old bytes");
  ASSERT_TRUE(canvas.BeginDoc(target));
  canvas.DrawDIB(0, 0, 10, 10, Solid(2, 2, 0, 0, 0), 0, 0, 2, 2);
  EXPECT_EQ(ReadFile(target), "old bytes");
  canvas.AbortDoc();
  EXPECT_FALSE(canvas.isincreation());
  EXPECT_EQ(ReadFile(target), "old bytes");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no partial file is left";
  ASSERT_TRUE(canvas.BeginDoc(target));
  EXPECT_EQ(ReadFile(target), "old bytes");
  EXPECT_TRUE(canvas.EndDoc());
  ExpectQpdfClean(target);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace vellumor
