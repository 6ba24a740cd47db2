// The inline-image writer: the operator text for each kind of picture, the group 4 polarity, the
// splice into the page content and its failures; pictures written into a one-page file come back
// from pdfimages with the same pixels.
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "MiniPdf.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "images/CcittFaxDecoder.h"
#include "images/InlineImageWriter.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

using testsupport::TempDir;

// The iterator range copies zero bytes too, so compressed data survives and the tests can use the
// string searches on it.
std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The data between "ID " and " EI " of an inline image written by the writer.
std::string DataOf(const std::string& image) {
  // The first "ID " ends the header, so the same three bytes inside the data do no harm. The 4
  // taken off the end is the length of " EI ", which the writer puts last.
  const size_t id = image.find("ID ") + 3;
  return image.substr(id, image.size() - 4 - id);
}

// `size` is an upper limit, not the expected length: uncompress puts the true count in `n` and
// fails when the limit is too small. Callers pass more than they expect, so surplus bytes show up
// in the result's length.
std::string Inflate(const std::string& data, size_t size) {
  std::string out(size, '\0');
  uLongf n = size;
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
                       data.size()),
            Z_OK);
  out.resize(n);
  return out;
}

// The tests count on the pixels of a new picture being zero; the palette test sets one index of
// five and expects 0 for the others.
dib Picture(int w, int h, int bits) {
  dib d;
  newdib(d, w, h, bits);
  return d;
}

TEST(InlineImageWriter, TrueColourPicturesBecomeDeflatedRgbFromTheTopLine) {
  for (int bits : {24, 32, 16}) {
    SCOPED_TRACE(bits);
    dib d = Picture(3, 2, bits);
    // Red is in the low byte, then green, then blue: pixel (1,0) is 80,0,8 and pixel (0,1) is
    // 0,200,8. The values are multiples of 8, so cutting a channel to 5 bits leaves them
    // unchanged.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) setpixel(d, x, y, static_cast<uint32_t>(x * 80 | y * 200 << 8 | 8 << 16));
    std::vector<uint8_t> out;
    ASSERT_TRUE(EncodeInlineImage(d, false, out));
    const std::string text = Text(out);
    ASSERT_TRUE(text.starts_with("BI /W 3 /H 2 /CS /RGB /BPC 8 /F [/Fl]ID ")) << text.substr(0, 60);
    EXPECT_TRUE(text.ends_with(" EI "));
    const std::string rgb = Inflate(DataOf(text), 100);
    // 2 lines of 3 pixels at 3 bytes are 18 bytes; padding the rows to a stride would give more.
    ASSERT_EQ(rgb.size(), 18u);
    // 16-bit pixels keep 5 bits a channel.
    const int r1 = bits == 16 ? 80 & 0xF8 : 80, g1 = bits == 16 ? 200 & 0xF8 : 200, b = 8;
    // Offset 3 is the second pixel of the first line, offset 9 the first pixel of the second line.
    // A picture written bottom line first would swap the green values.
    EXPECT_EQ(testsupport::ToHex(rgb.substr(3, 3)), testsupport::ToHex(std::string{char(r1), 0, char(b)}));
    EXPECT_EQ(testsupport::ToHex(rgb.substr(9, 3)), testsupport::ToHex(std::string{0, char(g1), char(b)}));
    // The picture itself is left at its depth and keeps its pixels.
    EXPECT_EQ(DibBitCount(d), bits);
    EXPECT_NE(d.poi, nullptr);
  }
}

TEST(InlineImageWriter, PalettePicturesCarryAllTwoHundredFiftySixEntries) {
  dib d = Picture(5, 1, 8);
  SetDibColor(d, 0, 0x12, 0x34, 0x56);
  SetDibColor(d, 7, 0xAB, 0xCD, 0xEF);
  // One index in the middle of a row of 5; the width is no multiple of 4, so a row written with
  // its padding would come out longer than 5 bytes.
  DibRow(d, 0)[3] = 7;
  std::vector<uint8_t> out;
  ASSERT_TRUE(EncodeInlineImage(d, false, out));
  const std::string text = Text(out);
  const std::string head = "BI /W 5 /H 1 /CS [/I /RGB 255 <";
  ASSERT_TRUE(text.starts_with(head));
  const std::string palette = text.substr(head.size(), text.find('>') - head.size());
  // 256 entries of 3 bytes in two hex digits each make 1536 characters, and entry 7 starts at 7 *
  // 6 = 42.
  EXPECT_EQ(palette.size(), 1536u);
  EXPECT_EQ(palette.substr(0, 6), "123456");
  EXPECT_EQ(palette.substr(42, 6), "ABCDEF");
  EXPECT_NE(text.find(">] /BPC 8 /F [/Fl]ID "), std::string::npos);
  EXPECT_EQ(testsupport::ToHex(Inflate(DataOf(text), 10)), "0000000700");

  dib four = Picture(3, 1, 4);
  // Two pixels a byte, the high half first: 5A C0 holds the indices 5, A and C, and the last half
  // byte is padding. They come back as one byte each. `out` still holds the first picture, so this
  // also needs the writer to replace its contents instead of appending.
  DibRow(four, 0)[0] = 0x5A;
  DibRow(four, 0)[1] = 0xC0;
  ASSERT_TRUE(EncodeInlineImage(four, false, out));
  EXPECT_EQ(testsupport::ToHex(Inflate(DataOf(Text(out)), 10)), "050a0c");
}

TEST(InlineImageWriter, OneBitPicturesAreGroupFourWithTheirPalettePolarity) {
  dib d = Picture(100, 50, 1);
  // One set pixel a row, three further right each time and wrapping at the edge: row 33 sets
  // column 99, row 34 column 2.
  for (int y = 0; y < 50; ++y) setpixel(d, (y * 3) % 100, y, 1);
  for (bool stencil : {true, false}) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(EncodeInlineImage(d, stencil, out));
    const std::string text = Text(out);
    EXPECT_TRUE(text.starts_with(std::string("BI /W 100 /H 50") + (stencil ? " /IM true" : " /CS /G") +
                                 " /BPC 1 /F /CCF /DP<</K -1 /Columns 100 /Rows 50>> ID "))
        << text.substr(0, 90);
  }
  // newdib's entry 0 is black: set bits are white runs. With entry 0 white they are black runs.
  for (bool entry0white : {false, true}) {
    // The pass with newdib's own palette has to run first, because the second one changes the
    // entries of `d` itself.
    SCOPED_TRACE(entry0white);
    if (entry0white) {
      SetDibColor(d, 0, 255, 255, 255);
      SetDibColor(d, 1, 0, 0, 0);
    }
    std::vector<uint8_t> out;
    ASSERT_TRUE(EncodeInlineImage(d, false, out));
    const std::string data = DataOf(Text(out));
    // Decoded without inversion, a black pixel is a 0 bit.
    const dib back = CcittToDib(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int64_t>(data.size()), 100,
                                50, false, false);
    ASSERT_NE(back.poi, nullptr);
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 100; x += 1) {
        const bool set = getpixel(d, x, y) == 1;
        const bool black = getpixel(back, x, y) == 0;
        // The indices in `d` are the same in both passes; only the meaning of a set bit turns
        // round, so the decoded colours must swap.
        ASSERT_EQ(black, entry0white ? set : !set) << x << "," << y;
      }
    }
  }
}

TEST(InlineImageWriter, SpliceReplacesTheRangeAndChecksIt) {
  std::vector<uint8_t> content(100);
  for (int i = 0; i < 100; ++i) content[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  const std::vector<uint8_t> image(40, 0xEE);
  std::vector<uint8_t> c = content;
  // Both ends of the range belong to it: bytes 10 to 19 go and 40 come in, so 100 - 10 + 40 = 130,
  // and old byte 20 moves to 50.
  ASSERT_TRUE(SpliceInlineImage(c, 100, 10, 19, image));
  ASSERT_EQ(c.size(), 130u);
  EXPECT_EQ(c[9], 9);
  EXPECT_EQ(c[10], 0xEE);
  EXPECT_EQ(c[49], 0xEE);
  EXPECT_EQ(c[50], 20);
  EXPECT_EQ(c[129], 99);
  struct Bad {
    int32_t len, from, to;
  } bad[] = {{100, -1, 5}, {100, 10, 9}, {100, 90, 100}, {120, 0, 5}, {-1, 0, 0}};
  // In order: a start below 0, an end before the start, an end at the length (99 is the last valid
  // one), a length beyond the 100 bytes held, and a negative length.
  for (const Bad& b : bad) {
    c = content;
    EXPECT_FALSE(SpliceInlineImage(c, b.len, b.from, b.to, image)) << b.len << " " << b.from << " " << b.to;
    EXPECT_EQ(c, content);
  }
}

TEST(InlineImageWriter, NoPictureLeavesTheContentAndSaysSo) {
  dib none;
  std::vector<uint8_t> out{1, 2};
  EXPECT_FALSE(EncodeInlineImage(none, false, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2}));
}

// A page whose content draws one inline image; the writer replaces it, the page's content goes
// into a new file, and pdfimages must give back the picture's pixels.
class InlineImageRoundTrip : public ::testing::Test {
 protected:
  // Skipping in SetUp keeps the test body from running when a tool is absent.
  void SetUp() override {
    if (!testsupport::HaveTool("pdfimages") || !testsupport::HaveTool("convert")) GTEST_SKIP();
  }

  // Opens a one-page file so that the form has a real page, sets up a text object covering the old
  // image, runs the form's writer on it and returns the page content that results.
  std::string Rewrite(const dib& picture, bool stencil) {
    const std::string before = "q 40 0 0 20 10 10 cm ";
    const std::string old = "BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI";
    const std::string content = before + old + " Q\n";
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>");
    d.Add(minipdf::Stream("", content));
    const auto in = dir_ / "in.pdf";
    testsupport::WriteBytes(in, d.Build());
    EXPECT_TRUE(form_.openthePDFnow(in));
    form_.pages.GetObject(0);
    testsupport::SetPageContent(*form_.apage, content);
    ttext object;
    object.bilddi = std::make_shared<dib>(picture);
    object.imask = stencil;
    // The range is inclusive, hence the - 1: `before` has 21 bytes and `old` 34, so it runs from
    // 21 to 54 and leaves the blank before Q in place.
    object.streampos = static_cast<int32_t>(before.size());
    object.streamend = static_cast<int32_t>(before.size() + old.size() - 1);
    form_.atext = &object;
    form_.WriteInlineImageNew();
    // `object` is local, so the form must not keep its address after the return.
    form_.atext = nullptr;
    return testsupport::PageContent(*form_.apage);
  }

  // The pixels pdfimages finds in a file whose page content is `content`, as 8-bit RGB.
  std::string PdfImagesPixels(const std::string& content) {
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>");
    d.Add(minipdf::Stream("", content));
    const auto out = dir_ / "out.pdf";
    testsupport::WriteBytes(out, d.Build());
    const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(testsupport::Run({"pdfimages", "-png", out.string(), (dir_ / "img").string()}).status, 0);
    // Raw RGB has no header: three bytes a pixel from the top line down, the layout Expected
    // builds.
    return testsupport::Run({"convert", (dir_ / "img-000.png").string(), "-depth", "8", "rgb:-"}).out;
  }

  static std::string Expected(const dib& d, bool invert) {
    std::string rgb;
    for (int y = 0; y < DibHeight(d); ++y)
      for (int x = 0; x < DibWidth(d); ++x) {
        uint32_t v = getpixel(d, x, y);
        // Up to 8 bits getpixel gives a palette index, which is turned into a colour with red in
        // the low byte, as in the deeper pictures.
        if (DibBitCount(d) <= 8) {
          const PALETTEENTRY& e = d.pal.rgb0[v];
          v = e.peRed | e.peGreen << 8 | e.peBlue << 16;
        }
        for (int k = 0; k < 3; ++k) rgb += static_cast<char>(invert ? 255 - ((v >> (8 * k)) & 255) : (v >> (8 * k)) & 255);
      }
    return rgb;
  }

  TMainForm form_;
  TempDir dir_;
  testsupport::Responder responder_;
};

TEST_F(InlineImageRoundTrip, PixelsComeBackFromTheWrittenFile) {
  dib rgb = Picture(7, 5, 24);
  dib pal = Picture(6, 4, 8);
  dib bw = Picture(19, 9, 1);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 19; ++x) {
      // The loops are sized for the largest picture, and the smaller ones are written several
      // times over. Sums above 255 spill into the next channel, which does no harm because
      // Expected reads the pixels back from the picture.
      setpixel(rgb, x % 7, y % 5, static_cast<uint32_t>(x * 30 | y * 50 << 8 | (x + y) * 9 << 16));
      setpixel(pal, x % 6, y % 4, static_cast<uint32_t>(x * 10 + y));
      setpixel(bw, x, y, (x * y) % 3 == 0);
    }
  for (int i = 0; i < 256; ++i) SetDibColor(pal, i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 77);
  SetDibColor(bw, 0, 255, 255, 255);
  SetDibColor(bw, 1, 0, 0, 0);
  for (const dib* d : {&rgb, &pal, &bw}) {
    SCOPED_TRACE(DibBitCount(*d));
    const std::string content = Rewrite(*d, false);
    EXPECT_TRUE(form_.apage->changed);
    EXPECT_TRUE(content.starts_with("q 40 0 0 20 10 10 cm BI /W ")) << content.substr(0, 40);
    // Two blanks before Q: one ends the writer's " EI ", the other was in the content after the
    // old image.
    EXPECT_TRUE(content.ends_with(" EI  Q\n"));
    EXPECT_EQ(testsupport::ToHex(PdfImagesPixels(content)), testsupport::ToHex(Expected(*d, false)));
  }
  EXPECT_TRUE(responder_.messages.empty());
}

TEST_F(InlineImageRoundTrip, APictureThatCannotBeWrittenLeavesTheContent) {
  dib none;
  const std::string content = Rewrite(none, false);
  EXPECT_EQ(content, "q 40 0 0 20 10 10 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q\n");
  ASSERT_EQ(responder_.messages.size(), 1u);
  // Qualified because the Text of this file, which takes bytes, hides the message lookup.
  EXPECT_EQ(responder_.messages[0].text, vellumor::Text(132));
  EXPECT_FALSE(form_.apage->changed);
}

}  // namespace
