// Picture decoding of the open document: filters and filter chains, JPEG with CMYK and /Decode,
// group 4 rows wider than the picture, JBIG2 globals with filters of their own, form contents, and
// the colour steps (tint transforms, lookup tables, Lab, DeviceN). Every file is built with
// MiniPdf and checked with qpdf first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/Filters.h"
#include "document/Document.h"
#include "images/PictureDecoding.h"
#include "platform/codecs/CcittG4Encoder.h"
#include "support/DocumentTestSupport.h"
#include "support/PicturePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

using testsupport::PaletteColour;

using testsupport::Colour;
using testsupport::Image;
using testsupport::PicturesFile;
using testsupport::Rgb;

// The closing > is the end mark of ASCIIHexDecode, which the filter needs to know where its data
// stops.
std::string Hex(const std::string& data) { return testsupport::ToHex(data) + ">"; }

// PicturesFile numbers its images from object 5 in the order given, and any extra objects follow
// them. The numbers passed to Decoded and the references inside the dictionaries both depend on
// that.
class PictureDecoding : public testsupport::PictureDocumentTest<TDocument> {};

// Writes literal runs and no repeats, which is valid though it does not compress. Empty data gives
// just the end mark 0x80.
std::string RunLength(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 128) {
    const std::string part = data.substr(i, 128);
    // A length byte n stands for n + 1 literal bytes and reaches 127, hence pieces of at most 128.
    // The 12 bytes of kRgb2x2 become 0x0B, the 12 bytes and 0x80, 14 in all.
    out += static_cast<char>(part.size() - 1) + part;
  }
  return out + "\x80";
}

// Four bytes become five characters in base 85. A zero group is written out as !!!!! and not
// shortened to z, which decoders must accept as well.
std::string Ascii85(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 4) {
    const size_t n = std::min<size_t>(4, data.size() - i);
    uint32_t v = 0;
    // A short last group is filled up with zero bytes, and n + 1 of its characters are kept, so
    // the decoder can tell how many bytes were real. The 14 run-length bytes above make three full
    // groups and a rest of two, so 15 + 3 = 18 characters.
    for (size_t k = 0; k < 4; ++k) v = v << 8 | (k < n ? static_cast<uint8_t>(data[i + k]) : 0u);
    char group[5];
    // The remainder of the first division is the last digit, so the group is filled from the back.
    for (int k = 4; k >= 0; --k, v /= 85) group[k] = static_cast<char>('!' + v % 85);
    out.append(group, n + 1);
  }
  return out + "~>";
}

// Two rows of 2 x 2 RGB pixels: red, green / blue, white.
const std::string kRgb2x2("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);

// The same four pixels are stored in five ways. Because the expected colours are shared, an error
// in one filter, or in the order of a chain, shows up at that object alone.
TEST_F(PictureDecoding, FilterChainsGiveTheSamePixels) {
  const std::string size = "/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB ";
  // PNG predictor: row filter Up (2) on both rows.
  std::string up("\x02\xFF\x00\x00\x00\xFF\x00\x02", 8);
  // Up stores the difference to the row above, modulo 256. The first row has zeros above it and
  // stays as it is. In the second, FF + 01 = 00, 00 + 00 = 00 and 00 + FF = FF give blue, and 00 +
  // FF, FF + 00 and 00 + FF give white.
  up += std::string("\x01\x00\xFF\xFF\x00\xFF", 6);
  Open(PicturesFile({
      Image(size, kRgb2x2),                                                                   // 5 raw
      Image(size + "/Filter [/AHx /Fl]", Hex(minipdf::Deflate(kRgb2x2))),                     // 6
      Image(size + "/Filter /RunLengthDecode", RunLength(kRgb2x2)),                           // 7
      Image(size + "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Colors 3 /Columns 2 >>",
            minipdf::Deflate(up)),                                                            // 8
      Image(size + "/Filter [/ASCII85Decode /RL]", Ascii85(RunLength(kRgb2x2))),              // 9
  }));
  for (int obj : {5, 6, 7, 8, 9}) {
    SCOPED_TRACE(obj);
    const TBild& b = Decoded(obj);
    ASSERT_NE(b.di.poi, nullptr);
    // The samples come to 24 bits in each case, so none of the filters leads to a different kind
    // of picture.
    EXPECT_EQ(DibBitCount(b.di), 24);
    EXPECT_EQ(Colour(b.di, 0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(Colour(b.di, 1, 0), Rgb(0, 255, 0));
    EXPECT_EQ(Colour(b.di, 0, 1), Rgb(0, 0, 255));
    EXPECT_EQ(Colour(b.di, 1, 1), Rgb(255, 255, 255));
  }
  // Run-length pictures are decoded once and then read as plain samples.
  EXPECT_EQ(Decoded(7).filter, 0);
  // A filter of 0 means plain samples, as for a raw image. If the old value stayed, a later decode
  // would run the run-length filter over data that is already expanded.
  EXPECT_EQ(Decoded(9).filter, 0);
}

// Each of the four lacks something a bitmap needs: a width, a bit count, a usable fax width, or
// the stream. The decoder must leave the record without pixels and carry on.
TEST_F(PictureDecoding, PicturesWithoutSizeOrDataGetNoPixels) {
  Open(PicturesFile({
      Image("/Width 0 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray", "abcd"),    // 5
      Image("/Width 2 /Height 2 /BitsPerComponent 0 /ColorSpace /DeviceGray", "abcd"),    // 6
      Image("/Width 1 /Height 8 /BitsPerComponent 1 /Filter /CCITTFaxDecode", "\x00\x10"),  // 7: 1 x n fax
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 >>",        // 8: no stream
  }));
  // bloaded is compared before and after, since a picture without pixels must not be counted as
  // loaded.
  const int32_t before = form_.bloaded;
  for (int obj : {5, 6, 7, 8}) EXPECT_EQ(Decoded(obj).di.poi, nullptr) << obj;
  EXPECT_EQ(form_.bloaded, before);
}

// The chain stops at the name it does not know and keeps the result so far. Here Flate has already
// given the four grey samples, so the picture is complete.
TEST_F(PictureDecoding, AnUnsupportedFilterDecodesWhatTheFiltersBeforeItGave) {
  const std::string gray("\x00\x40\x80\xFF", 4);
  Open(PicturesFile({Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter [/Fl /Unknown]",
                           minipdf::Deflate(gray))}));
  const TBild& b = Decoded(5);
  ASSERT_NE(b.di.poi, nullptr);
  EXPECT_EQ(Colour(b.di, 1, 0), Rgb(0x40, 0x40, 0x40));
  EXPECT_EQ(Colour(b.di, 1, 1), Rgb(255, 255, 255));
}

// A form's content is stored as text ready to be put into a page. A plain form gets its matrix and
// its clip in front and is closed by Q, while a group is kept as it stands, with neither.
TEST_F(PictureDecoding, FormContentIsFramedUnlessItIsAGroup) {
  const std::string content = "0 0 1 rg 0 0 10 10 re f";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Resources << /XObject << /F1 5 0 R /F2 6 0 R >> >> >>");
  d.Add(minipdf::Stream("", "/F1 Do /F2 Do"));
  // /BBox gives two corners, but re wants a corner and a size: 31 - 1 = 30 and 42 - 2 = 40. The cm
  // has to come before the clip, because the box is given in the form's own coordinates.
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [1 2 31 42] /Matrix [2 0 0 2 5.5 6] "
                        "/Filter /ASCIIHexDecode",
                        Hex(content)));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >> "
                        "/Filter /FlateDecode",
                        minipdf::Deflate(content)));
  // Forms get their content while the document loads.
  Open(d.Build());
  // Searches by object number, as a record's place in the list is not fixed by the file. The
  // fallback text makes a missing record fail with a readable message, and not look like an empty
  // form.
  auto text = [&](int obj) {
    for (uint32_t i = 0; i < form_.bilder.Count(); ++i)
      if (form_.bilder[i].obj == obj)
        return std::string(form_.bilder[i].formpoi.begin(), form_.bilder[i].formpoi.end());
    return std::string("no record");
  };
  EXPECT_EQ(text(5), "q 2 0 0 2 5.5 6 cm\r1 2 30 40 re W* n\r" + content + "\rQ\r");
  EXPECT_EQ(text(6), content);
}

// With DCT at the end of a chain, the JPEG decoder has to receive the output of the hex filter and
// not the raw stream.
TEST_F(PictureDecoding, JpegThroughAFilterChain) {
  dib src;
  newdib(src, 8, 8, 24);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) setpixel(src, x, y, Rgb(x * 30, y * 30, 128));
  std::vector<uint8_t> jpeg;
  ASSERT_EQ(SaveDib(src, jpeg, kDibSaveJpeg), 1);
  const std::string data(jpeg.begin(), jpeg.end());
  Open(PicturesFile({Image("/Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter [/AHx /DCT]",
                           Hex(data))}));
  const TBild& b = Decoded(5);
  ASSERT_NE(b.di.poi, nullptr);
  // JPEG loses detail, so the source colours cannot be expected back. The same bytes decoded
  // directly give the exact values to compare with.
  const dib direct = OpenDib(std::span<const uint8_t>(jpeg), kDibOpenJpeg);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(Colour(b.di, x, y), getpixel(direct, x, y)) << x << "," << y;
}

// The same JPEG is embedded twice, as object 5 as it is and as object 6 with a /Decode that
// inverts the four inks. The inversion has to happen before the inks are turned into RGB;
// inverting the RGB result would give other colours.
TEST_F(PictureDecoding, CmykJpegWithDecodeIsConvertedFromInvertedInks) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "ImageMagick is missing";
  const auto file = dir_ / "cmyk.jpg";
  ASSERT_EQ(testsupport::Run({"convert", "-size", "6x4", "gradient:#FF8000-#2060C0", "-colorspace", "CMYK",
                              "-quality", "95", file.string()})
                .status,
            0);
  const std::vector<uint8_t> jpeg = testsupport::ReadBytes(file);
  const std::string data(jpeg.begin(), jpeg.end());
  const std::string dict = "/Width 6 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Filter /DCTDecode ";
  Open(PicturesFile({Image(dict, data), Image(dict + "/Decode [1 0 1 0 1 0 1 0]", data)}));
  // The switch is global and applies to each JPEG opened after it, so it is set back right after
  // this one call. If it stayed on, later RGB decodes could return 32-bit inks.
  SetJPEGWantCMYK(1);
  const dib inks = OpenDib(std::span<const uint8_t>(jpeg), kDibOpenJpeg);
  SetJPEGWantCMYK(0);
  ASSERT_EQ(DibBitCount(inks), 32);
  for (bool invert : {false, true}) {
    const TBild& b = Decoded(invert ? 6 : 5);
    ASSERT_EQ(DibBitCount(b.di), 24);
    // The flag is cleared once the inversion has gone into the pixels. Left set, it would let a
    // painter invert them a second time.
    EXPECT_FALSE(b.invertccitt);
    for (int y = 0; y < 4; ++y) {
      // Rows are stored from the bottom up while Colour counts from the top, so row y of four is
      // stored row 3 - y.
      const uint8_t* k = DibRow(inks, 3 - y);
      for (int x = 0; x < 6; ++x, k += 4) {
        auto ink = [&](int i) { return static_cast<uint8_t>(invert ? 255 - k[i] : k[i]); };
        uint8_t r = 0, g = 0, bl = 0;
        form_.CMYKTORGB(ink(3), ink(2), ink(1), ink(0), r, g, bl);  // stored K, Y, M, C
        ASSERT_EQ(Colour(b.di, x, y), Rgb(r, g, bl)) << x << "," << y << " invert " << invert;
      }
    }
  }
}

// The coded rows have 1728 pixels and the picture 1700. Group 4 codes each row relative to the one
// above, so the decoder must work with the full /Columns width and cut off the last 28 pixels
// afterwards.
TEST_F(PictureDecoding, GroupFourRowsWiderThanThePictureKeepTheirLeftPart) {
  const int w = 1728, h = 6;
  std::vector<uint8_t> rows(static_cast<size_t>(w / 8) * h, 0);
  // Row y has stripes of y + 3 pixels, so no two rows are alike and a row that is shifted or
  // repeated would show. Bits run from the left, highest first, and 1 is black.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x / (y + 3)) % 2) rows[static_cast<size_t>(y * w / 8 + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  CcittG4Encoder coder;
  coder.g4j_initialize(w, h);
  for (int y = 0; y < h; ++y) coder.g4j_encode_row(&rows[static_cast<size_t>(y * w / 8)], true);
  // The end-of-block code also finishes the last byte's bits, so data() is read after it.
  coder.g4j_encode_EOFB();
  const std::string data(coder.data().begin(), coder.data().end());
  Open(PicturesFile({Image("/Width 1700 /Height 6 /BitsPerComponent 1 /ColorSpace /DeviceGray "
                           "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 1728 /Rows 6 >>",
                           data)}));
  const TBild& b = Decoded(5);
  ASSERT_NE(b.di.poi, nullptr);
  EXPECT_EQ(DibWidth(b.di), 1700);
  // A step of 7 has no factor in common with 8, so the samples fall on all eight bit positions
  // while most pixels are skipped.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 1700; x += 7) {
      const bool black = (rows[static_cast<size_t>(y * w / 8 + x / 8)] >> (7 - x % 8)) & 1;
      ASSERT_EQ(Colour(b.di, x, y), black ? Rgb(0, 0, 0) : Rgb(255, 255, 255)) << x << "," << y;
    }
}

// Both images use the same page data; one has plain globals and the other the same globals behind
// hex and Flate. Equal bitmaps show that the globals stream is unpacked by its own /Filter.
TEST_F(PictureDecoding, Jbig2GlobalsGoThroughTheirOwnFilters) {
  const std::vector<uint8_t> page = testsupport::ReadBytes(testsupport::Corpus("jbig2/21.jb2"));
  const std::vector<uint8_t> globals = testsupport::ReadBytes(testsupport::Corpus("jbig2/21.glob"));
  const std::string p(page.begin(), page.end()), g(globals.begin(), globals.end());
  const std::string dict = "/Width 2560 /Height 3296 /BitsPerComponent 1 /ColorSpace /DeviceGray "
                           "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals ";
  Open(PicturesFile({Image(dict + "7 0 R >>", p), Image(dict + "8 0 R >>", p)},
                    {minipdf::Stream("", g), minipdf::Stream("/Filter [/AHx /Fl]", Hex(minipdf::Deflate(g)))}));
  const TBild& plain = Decoded(5);
  const TBild& filtered = Decoded(6);
  // Compares the unpacked globals with the file's bytes, so a fault in the filters is told apart
  // from one in the JBIG2 decoder.
  EXPECT_EQ(filtered.jbig2globalsbuf, globals);
  ASSERT_NE(plain.di.poi, nullptr);
  ASSERT_NE(filtered.di.poi, nullptr);
  // The row widths must agree first, since the memcmp takes its length from one of the two
  // pictures.
  ASSERT_EQ(plain.di.bytew, filtered.di.bytew);
  EXPECT_EQ(0, std::memcmp(plain.di.poi, filtered.di.poi, static_cast<size_t>(plain.di.bytew) * 3296));
  int64_t black = 0;
  // Counts bytes that are not fully white, not pixels. Two blank pages would also be equal, so
  // equality alone would prove little.
  for (int64_t i = 0; i < plain.di.bytew * 3296; ++i) black += plain.di.poi[i] != 0xFF;
  EXPECT_GT(black, 1000);  // text, not an empty page
}

// --- colour ---

TEST_F(PictureDecoding, SeparationTintGoesIntoThePaletteAndDecodeSwapsIt) {
  // The tint runs from no ink at 0 to full cyan at 1. With 1-bit samples there are just two tint
  // values, so two palette entries hold the result and the pixels can stay as they are.
  const std::string space = "/ColorSpace [/Separation /Cyan /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
                            "/C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>] ";
  const std::string dict = "/Width 8 /Height 1 /BitsPerComponent 1 " + space;
  Open(PicturesFile({Image(dict, std::string("\x0F", 1)), Image(dict + "/Decode [1 0]", std::string("\x0F", 1))}));
  uint8_t r = 0, g = 0, b = 0;
  // The expected cyan comes from the document's own ink conversion, so the test does not depend on
  // the profile or formula behind it.
  form_.CMYKTORGB(255, 0, 0, 0, r, g, b);
  const uint32_t cyan = Rgb(r, g, b), white = Rgb(255, 255, 255);
  const TBild& plain = Decoded(5);
  ASSERT_NE(plain.di.poi, nullptr);
  EXPECT_EQ(PaletteColour(plain.di, 0), white);
  EXPECT_EQ(PaletteColour(plain.di, 1), cyan);
  EXPECT_FALSE(plain.invertccitt);
  // The first decode clears invertccitt. Once the pixels are freed, the second decode has to
  // arrive at the swapped palette again, so the /Decode must not be lost with the flag.
  for (int pass = 0; pass < 2; ++pass) {
    TBild& inverted = Decoded(6);
    SCOPED_TRACE(pass);
    ASSERT_NE(inverted.di.poi, nullptr);
    EXPECT_EQ(PaletteColour(inverted.di, 0), cyan);
    EXPECT_EQ(PaletteColour(inverted.di, 1), white);
    // The inversion was spent on the palette: the painter must not apply it again.
    EXPECT_FALSE(inverted.invertccitt);
    FreeDib(inverted.di);
  }
}

// Five tables: one from a stream, one that hival cuts short, one in Lab, one in hex with an odd
// digit, and one as a literal string. In each, entries beyond the table keep the grey ramp of a
// new 8-bit picture.
TEST_F(PictureDecoding, IndexedLookupTablesColourThePaletteEntriesTheyCover) {
  std::string table;
  for (int i = 0; i < 256; ++i) table += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i / 2)};
  std::string lab;
  for (int i = 0; i < 256; ++i) lab += {static_cast<char>(i), static_cast<char>(i * 7), static_cast<char>(255 - i)};
  std::string samples;
  // Pixel n holds the value n, so the 16 x 16 picture uses each of the 256 entries once.
  for (int i = 0; i < 256; ++i) samples += static_cast<char>(i);
  const std::string size = "/Width 16 /Height 16 /BitsPerComponent 8 ";
  Open(PicturesFile(
      {
          Image(size + "/ColorSpace [/Indexed /DeviceRGB 255 10 0 R]", samples),                        // 5
          Image(size + "/ColorSpace [/Indexed /DeviceRGB 15 10 0 R]", samples),                         // 6
          Image(size + "/ColorSpace [/Indexed [/Lab << /WhitePoint [0.95 1 1.09] /Range [-100 100 -50 50] >>] "
                       "255 <" + testsupport::ToHex(lab) + ">]",
                samples),                                                                                // 7
          Image(size + "/ColorSpace [/Indexed /DeviceGray 0 <ABC>]", samples),                          // 8
          Image("/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 1 (\\(\\)\\\\\\n\\101\\0)]",
                std::string("\x00\x01", 2)),                                                            // 9
      },
      {minipdf::Stream("/Filter /FlateDecode", minipdf::Deflate(table))}));                             // 10
  const TBild& all = Decoded(5);
  ASSERT_EQ(DibBitCount(all.di), 8);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(PaletteColour(all.di, i), Rgb(i, 255 - i, i / 2)) << i;
  const TBild& part = Decoded(6);
  // The stream holds 256 entries but hival is 15, so 16 of them count. Entry 15 is still coloured
  // and entry 16 is grey.
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(PaletteColour(part.di, i), i <= 15 ? Rgb(i, 255 - i, i / 2) : Rgb(i, i, i)) << i;
  const TBild& labs = Decoded(7);
  EXPECT_EQ(labs.ikind, 5);
  for (int i = 0; i < 256; i += 17) {
    const uint8_t l = static_cast<uint8_t>(i), a = static_cast<uint8_t>(i * 7), bb = static_cast<uint8_t>(255 - i);
    uint8_t r = 0, g = 0, b = 0;
    // The bytes are scaled to 0..100 for L and to the /Range for a and b, in whole numbers that
    // drop the fraction. For i = 17 the bytes 17, 119 and 238 give L = 6, a = 93 - 100 = -7 and b
    // = 93 - 50 = 43.
    LabToRGB(l * 100 / 255, 200 * a / 255 - 100, 100 * bb / 255 - 50, r, g, b);
    ASSERT_EQ(PaletteColour(labs.di, i), Rgb(r, g, b)) << i;
  }
  const TBild& hex = Decoded(8);
  // The lone last digit C adds no byte to the table, which ends with the single grey entry AB.
  EXPECT_EQ(hex.rpal, std::vector<uint8_t>{0xAB});
  EXPECT_EQ(PaletteColour(hex.di, 0), Rgb(0xAB, 0xAB, 0xAB));
  const TBild& literal = Decoded(9);
  // In the file the string reads \(\)\\\n\101\0: escaped brackets and backslash, a line end, and
  // octal codes of three digits and of one. That makes six bytes, two RGB entries.
  EXPECT_EQ(literal.rpal, (std::vector<uint8_t>{'(', ')', '\\', '\n', 'A', 0}));
  EXPECT_EQ(Colour(literal.di, 0, 0), Rgb('(', ')', '\\'));
  EXPECT_EQ(Colour(literal.di, 1, 0), Rgb('\n', 'A', 0));
}

// Three colorants are three inputs of the tint transform (here its first input as a grey), not
// RGB samples.
TEST_F(PictureDecoding, DeviceNOfThreeColorantsGoesThroughItsTint) {
  // The first two pixels, red and green, differ in their first sample: 255 gives white and 0 gives
  // black. Read as RGB they would come out in colour, so the greys show that the tint was used.
  Open(PicturesFile({Image("/Width 2 /Height 2 /BitsPerComponent 8 /Filter /FlateDecode /ColorSpace "
                           "[/DeviceN [/A /B /C] /DeviceGray << /FunctionType 2 /Domain [0 1 0 1 0 1] /C0 [0] "
                           "/C1 [1] /N 1 >>]",
                           minipdf::Deflate(kRgb2x2))}));
  const TBild& b = Decoded(5);
  EXPECT_EQ(b.FarbMODE, 3);
  EXPECT_TRUE(b.separationcolor);
  EXPECT_EQ(Colour(b.di, 0, 0), Rgb(255, 255, 255));
  EXPECT_EQ(Colour(b.di, 1, 0), Rgb(0, 0, 0));
  EXPECT_EQ(Colour(b.di, 1, 1), Rgb(255, 255, 255));
}

// A transform that cannot colour the picture leaves the samples to the sample conversion; one
// that fails on some sample combinations leaves those pixels black.
TEST_F(PictureDecoding, DeviceNTintThatFailsKeepsTheSamples) {
  // Samples 0 and 255: the calculator divides by the first colorant, which fails at 0.
  const std::string samples("\xFF\x00\x00\x00\x00\x00\xFF\xFF\xFF\x00\x00\x00", 12);
  // The calculator drops the third and second colorant, forms 1 / A from the first, and copies it
  // to three outputs. A = 1 gives 1 1 1, white; A = 0 cannot be divided by.
  Open(PicturesFile({Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace [/DeviceN [/A /B /C] /DeviceRGB "
                           "6 0 R] /Filter /FlateDecode",
                           minipdf::Deflate(samples)),
                     minipdf::Stream("/FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1]",
                                     "{ pop pop 1 exch div dup dup }")}));
  // The first pixel has A = 1 and succeeds, so the transform is accepted for the whole picture.
  // The later failures turn into black pixels and do not bring back the RGB reading.
  const TBild& first = Decoded(5);
  EXPECT_EQ(Colour(first.di, 0, 0), Rgb(255, 255, 255));
  EXPECT_EQ(Colour(first.di, 1, 0), Rgb(0, 0, 0));  // 1 / 0 fails: black
  EXPECT_EQ(Colour(first.di, 1, 1), Rgb(0, 0, 0));
  // The first pixel fails: the samples are read as RGB.
  const std::string reversed("\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF", 12);
  Open(PicturesFile({Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace [/DeviceN [/A /B /C] /DeviceRGB "
                           "6 0 R] /Filter /FlateDecode",
                           minipdf::Deflate(reversed)),
                     minipdf::Stream("/FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1]",
                                     "{ pop pop 1 exch div dup dup }")}));
  const TBild& second = Decoded(5);
  EXPECT_EQ(Colour(second.di, 0, 0), Rgb(0, 0, 0));
  // Through the tint this pixel, with A = 1, would be white. Red shows that the failure at the
  // first pixel switched the whole picture to plain samples.
  EXPECT_EQ(Colour(second.di, 1, 0), Rgb(255, 0, 0));
  EXPECT_EQ(Colour(second.di, 1, 1), Rgb(0, 0, 255));
}

// A DeviceN JPEG's three or four components are the tint transform's inputs in the colour space's
// order (here its first colorant as a grey), with /Decode inverting them, as for Flate data.
TEST_F(PictureDecoding, DeviceNJpegComponentsAreTheTintInputs) {
  // The CMYK file is made by an outside tool, so without that tool the test is skipped and not
  // failed.
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "ImageMagick is missing";
  dib rgb;
  newdib(rgb, 6, 4, 24);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) setpixel(rgb, x, y, Rgb(x * 40 + 20, 200 - y * 40, 90));
  std::vector<uint8_t> rgbjpeg;
  ASSERT_EQ(SaveDib(rgb, rgbjpeg, kDibSaveJpeg), 1);
  const auto cmykfile = dir_ / "cmyk.jpg";
  ASSERT_EQ(testsupport::Run({"convert", "-size", "6x4", "gradient:#FF8000-#2060C0", "-colorspace", "CMYK",
                              "-quality", "95", cmykfile.string()})
                .status,
            0);
  const std::vector<uint8_t> cmykjpeg = testsupport::ReadBytes(cmykfile);
  const std::string first = "/C0 [0] /C1 [1] /N 1 >>] /Filter /DCTDecode ";
  const std::string three = "/Width 6 /Height 4 /BitsPerComponent 8 /ColorSpace [/DeviceN [/A /B /C] /DeviceGray "
                            "<< /FunctionType 2 /Domain [0 1 0 1 0 1] " + first;
  const std::string four = "/Width 6 /Height 4 /BitsPerComponent 8 /ColorSpace [/DeviceN [/A /B /C /D] /DeviceGray "
                           "<< /FunctionType 2 /Domain [0 1 0 1 0 1 0 1] " + first;
  const std::string rgbdata(rgbjpeg.begin(), rgbjpeg.end()), cmykdata(cmykjpeg.begin(), cmykjpeg.end());
  // Objects 5 and 6 hold the RGB data and 7 and 8 the CMYK data, with the inverting /Decode on the
  // even ones. The loop below derives both choices from the object number.
  Open(PicturesFile({Image(three, rgbdata), Image(three + "/Decode [1 0 1 0 1 0]", rgbdata), Image(four, cmykdata),
                     Image(four + "/Decode [1 0 1 0 1 0 1 0]", cmykdata)}));
  const dib direct = OpenDib(std::span<const uint8_t>(rgbjpeg), kDibOpenJpeg);
  // Switched on for the four-component reference alone. The three-component one above is opened
  // first, with the switch still off.
  SetJPEGWantCMYK(1);
  const dib inks = OpenDib(std::span<const uint8_t>(cmykjpeg), kDibOpenJpeg);
  SetJPEGWantCMYK(0);
  ASSERT_EQ(DibBitCount(inks), 32);
  for (int object = 5; object <= 8; ++object) {
    const bool invert = object % 2 == 0;
    const TBild& b = Decoded(object);
    // The tint space is grey, yet the result has 24 bits, with the grey repeated in the three
    // channels, which is why each channel is compared below.
    ASSERT_EQ(DibBitCount(b.di), 24) << object;
    EXPECT_FALSE(b.invertccitt);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        // The first colorant: red of the RGB data, cyan (stored last: K, Y, M, C) of the CMYK data.
        const int c = object <= 6 ? static_cast<int>(getpixel(direct, x, y) & 0xFF) : DibRow(inks, 3 - y)[x * 4 + 3];
        // Inverting comes before the tint. As the tint hands its first input on unchanged, 255 - c
        // is also the grey expected in the picture. The tolerance of 1 covers rounding on the way
        // through the function.
        const int grey = invert ? 255 - c : c;
        const uint32_t got = Colour(b.di, x, y);
        for (int shift : {0, 8, 16})
          ASSERT_NEAR(static_cast<int>((got >> shift) & 0xFF), grey, 1) << object << " at " << x << "," << y;
      }
  }
}

// The mask of a picture is decoded like a picture, from a record of its own that the main record
// refers to.
TEST_F(PictureDecoding, SoftMaskGetsARecordOfItsOwn) {
  Open(PicturesFile({Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /SMask 6 0 R", kRgb2x2),
                     Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                           std::string("\x00\x80\xC0\xFF", 4))}));
  const TBild* picture = nullptr;
  for (uint32_t i = 0; i < form_.bilder.Count(); ++i)
    if (form_.bilder[i].obj == 5) picture = &form_.bilder[i];
  ASSERT_NE(picture, nullptr);
  // smask is the record's position plus one, so 0 can mean no mask. That is why 1 is taken off
  // before the record is fetched.
  ASSERT_GT(picture->smask, 0);
  // GetObject makes the record the current one, which abild then points to. LoadOnePicture without
  // arguments works on that record, so the order of these calls matters.
  form_.bilder.GetObject(static_cast<uint32_t>(picture->smask - 1));
  TBild& mask = *form_.abild;
  EXPECT_TRUE(mask.bildisasmask);
  EXPECT_EQ(mask.obj, 6);
  form_.LoadOnePicture();
  ASSERT_NE(mask.di.poi, nullptr);
  EXPECT_EQ(Colour(mask.di, 1, 0), Rgb(0x80, 0x80, 0x80));
}

}  // namespace
