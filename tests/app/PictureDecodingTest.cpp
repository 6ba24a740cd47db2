// Picture decoding through the main window: filters and filter chains, JPEG with CMYK and
// /Decode, group 4 rows wider than the picture, JBIG2 globals with filters of their own, form
// contents, and the colour steps (tint transforms, lookup tables, Lab, DeviceN). Every file is
// built with MiniPdf and checked with qpdf first.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "platform/widgets/BrowseEdit.h"
#include "app/SettingsDialogs.h"
#include "core/Filters.h"
#include "images/PictureDecoding.h"
#include "platform/ModalHook.h"
#include "platform/codecs/CcittG4Encoder.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

using testsupport::TempDir;

// A one-page file drawing every image given (objects from 5 on, in order).
std::string PicturesFile(const std::vector<std::string>& pictures, const std::vector<std::string>& extra = {}) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string names, draws;
  for (size_t i = 0; i < pictures.size(); ++i) {
    names += " /Im" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R";
    draws += "q 10 0 0 10 0 0 cm /Im" + std::to_string(i) + " Do Q\n";
  }
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /XObject <<" + names +
        " >> >> >>");
  d.Add(minipdf::Stream("", draws));
  for (const std::string& p : pictures) d.Add(p);
  for (const std::string& e : extra) d.Add(e);
  return d.Build();
}

std::string Image(const std::string& dict, const std::string& data) {
  return minipdf::Stream("/Type /XObject /Subtype /Image " + dict, data);
}

std::string Hex(const std::string& data) { return testsupport::ToHex(data) + ">"; }

class PictureDecoding : public ::testing::Test {
 protected:
  void Open(const std::string& pdf) {
    const auto file = dir_ / "pictures.pdf";
    testsupport::WriteBytes(file, pdf);
    const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", file.string()});
    ASSERT_EQ(check.status, 0) << check.out;
    ASSERT_TRUE(form_.openthePDFnow(file));
  }

  // The record of object obj, decoded.
  TBild& Decoded(int32_t obj) {
    for (uint32_t i = 0; i < form_.bilder.Count(); ++i) {
      if (form_.bilder[i].obj != obj || form_.bilder[i].bildisasmask) continue;
      form_.bilder.GetObject(i);
      form_.LoadOnePicture();
      return form_.bilder[i];
    }
    ADD_FAILURE() << "no record of object " << obj;
    static TBild none;
    return none;
  }

  TMainForm form_;
  TempDir dir_;
};

// Colour of a pixel (x from the left, y from the top) as red + green x 256 + blue x 65536.
uint32_t Colour(const dib& d, int32_t x, int32_t y) {
  const uint32_t v = getpixel(d, x, y);
  if (DibBitCount(d) > 8) return v;
  const RGBQUAD& q = d.pmi->bmiColors[v];
  return q.rgbRed | q.rgbGreen << 8 | q.rgbBlue << 16;
}

uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r | g << 8 | b << 16); }

uint32_t PaletteColour(const dib& d, int i) {
  const RGBQUAD& q = d.pmi->bmiColors[i];
  return q.rgbRed | q.rgbGreen << 8 | q.rgbBlue << 16;
}

std::string RunLength(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 128) {
    const std::string part = data.substr(i, 128);
    out += static_cast<char>(part.size() - 1) + part;
  }
  return out + "\x80";
}

std::string Ascii85(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 4) {
    const size_t n = std::min<size_t>(4, data.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = v << 8 | (k < n ? static_cast<uint8_t>(data[i + k]) : 0u);
    char group[5];
    for (int k = 4; k >= 0; --k, v /= 85) group[k] = static_cast<char>('!' + v % 85);
    out.append(group, n + 1);
  }
  return out + "~>";
}

// Two rows of 2 x 2 RGB pixels: red, green / blue, white.
const std::string kRgb2x2("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);

TEST_F(PictureDecoding, FilterChainsGiveTheSamePixels) {
  const std::string size = "/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB ";
  // PNG predictor: row filter Up (2) on both rows.
  std::string up("\x02\xFF\x00\x00\x00\xFF\x00\x02", 8);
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
    EXPECT_EQ(DibBitCount(b.di), 24);
    EXPECT_EQ(Colour(b.di, 0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(Colour(b.di, 1, 0), Rgb(0, 255, 0));
    EXPECT_EQ(Colour(b.di, 0, 1), Rgb(0, 0, 255));
    EXPECT_EQ(Colour(b.di, 1, 1), Rgb(255, 255, 255));
  }
  // Run-length pictures are decoded once and then read as plain samples.
  EXPECT_EQ(Decoded(7).filter, 0);
  EXPECT_EQ(Decoded(9).filter, 0);
}

TEST_F(PictureDecoding, PicturesWithoutSizeOrDataGetNoPixels) {
  Open(PicturesFile({
      Image("/Width 0 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray", "abcd"),    // 5
      Image("/Width 2 /Height 2 /BitsPerComponent 0 /ColorSpace /DeviceGray", "abcd"),    // 6
      Image("/Width 1 /Height 8 /BitsPerComponent 1 /Filter /CCITTFaxDecode", "\x00\x10"),  // 7: 1 x n fax
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 >>",        // 8: no stream
  }));
  const int32_t before = form_.bloaded;
  for (int obj : {5, 6, 7, 8}) EXPECT_EQ(Decoded(obj).di.poi, nullptr) << obj;
  EXPECT_EQ(form_.bloaded, before);
}

TEST_F(PictureDecoding, AnUnsupportedFilterDecodesWhatTheFiltersBeforeItGave) {
  const std::string gray("\x00\x40\x80\xFF", 4);
  Open(PicturesFile({Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter [/Fl /Unknown]",
                           minipdf::Deflate(gray))}));
  const TBild& b = Decoded(5);
  ASSERT_NE(b.di.poi, nullptr);
  EXPECT_EQ(Colour(b.di, 1, 0), Rgb(0x40, 0x40, 0x40));
  EXPECT_EQ(Colour(b.di, 1, 1), Rgb(255, 255, 255));
}

TEST_F(PictureDecoding, FormContentIsFramedUnlessItIsAGroup) {
  const std::string content = "0 0 1 rg 0 0 10 10 re f";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Resources << /XObject << /F1 5 0 R /F2 6 0 R >> >> >>");
  d.Add(minipdf::Stream("", "/F1 Do /F2 Do"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [1 2 31 42] /Matrix [2 0 0 2 5.5 6] "
                        "/Filter /ASCIIHexDecode",
                        Hex(content)));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >> "
                        "/Filter /FlateDecode",
                        minipdf::Deflate(content)));
  // Forms get their content while the document loads.
  Open(d.Build());
  auto text = [&](int obj) {
    for (uint32_t i = 0; i < form_.bilder.Count(); ++i)
      if (form_.bilder[i].obj == obj)
        return std::string(form_.bilder[i].formpoi.begin(), form_.bilder[i].formpoi.end());
    return std::string("no record");
  };
  EXPECT_EQ(text(5), "q 2 0 0 2 5.5 6 cm\r1 2 30 40 re W* n\r" + content + "\rQ\r");
  EXPECT_EQ(text(6), content);
}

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
  const dib direct = OpenDib(std::span<const uint8_t>(jpeg), kDibOpenJpeg);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(Colour(b.di, x, y), getpixel(direct, x, y)) << x << "," << y;
}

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
  SetJPEGWantCMYK(1);
  const dib inks = OpenDib(std::span<const uint8_t>(jpeg), kDibOpenJpeg);
  SetJPEGWantCMYK(0);
  ASSERT_EQ(DibBitCount(inks), 32);
  for (bool invert : {false, true}) {
    const TBild& b = Decoded(invert ? 6 : 5);
    ASSERT_EQ(DibBitCount(b.di), 24);
    EXPECT_FALSE(b.invertccitt);
    for (int y = 0; y < 4; ++y) {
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

TEST_F(PictureDecoding, GroupFourRowsWiderThanThePictureKeepTheirLeftPart) {
  const int w = 1728, h = 6;
  std::vector<uint8_t> rows(static_cast<size_t>(w / 8) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x / (y + 3)) % 2) rows[static_cast<size_t>(y * w / 8 + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  CcittG4Encoder coder;
  coder.g4j_initialize(w, h);
  for (int y = 0; y < h; ++y) coder.g4j_encode_row(&rows[static_cast<size_t>(y * w / 8)], true);
  coder.g4j_encode_EOFB();
  const std::string data(coder.data().begin(), coder.data().end());
  Open(PicturesFile({Image("/Width 1700 /Height 6 /BitsPerComponent 1 /ColorSpace /DeviceGray "
                           "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 1728 /Rows 6 >>",
                           data)}));
  const TBild& b = Decoded(5);
  ASSERT_NE(b.di.poi, nullptr);
  EXPECT_EQ(DibWidth(b.di), 1700);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 1700; x += 7) {
      const bool black = (rows[static_cast<size_t>(y * w / 8 + x / 8)] >> (7 - x % 8)) & 1;
      ASSERT_EQ(Colour(b.di, x, y), black ? Rgb(0, 0, 0) : Rgb(255, 255, 255)) << x << "," << y;
    }
}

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
  EXPECT_EQ(filtered.jbig2globalsbuf, globals);
  ASSERT_NE(plain.di.poi, nullptr);
  ASSERT_NE(filtered.di.poi, nullptr);
  ASSERT_EQ(plain.di.bytew, filtered.di.bytew);
  EXPECT_EQ(0, std::memcmp(plain.di.poi, filtered.di.poi, static_cast<size_t>(plain.di.bytew) * 3296));
  int64_t black = 0;
  for (int64_t i = 0; i < plain.di.bytew * 3296; ++i) black += plain.di.poi[i] != 0xFF;
  EXPECT_GT(black, 1000);  // text, not an empty page
}

// --- colour ---

TEST_F(PictureDecoding, SeparationTintGoesIntoThePaletteAndDecodeSwapsIt) {
  const std::string space = "/ColorSpace [/Separation /Cyan /DeviceCMYK << /FunctionType 2 /Domain [0 1] "
                            "/C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>] ";
  const std::string dict = "/Width 8 /Height 1 /BitsPerComponent 1 " + space;
  Open(PicturesFile({Image(dict, std::string("\x0F", 1)), Image(dict + "/Decode [1 0]", std::string("\x0F", 1))}));
  uint8_t r = 0, g = 0, b = 0;
  form_.CMYKTORGB(255, 0, 0, 0, r, g, b);
  const uint32_t cyan = Rgb(r, g, b), white = Rgb(255, 255, 255);
  const TBild& plain = Decoded(5);
  ASSERT_NE(plain.di.poi, nullptr);
  EXPECT_EQ(PaletteColour(plain.di, 0), white);
  EXPECT_EQ(PaletteColour(plain.di, 1), cyan);
  EXPECT_FALSE(plain.invertccitt);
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

TEST_F(PictureDecoding, IndexedLookupTablesColourThePaletteEntriesTheyCover) {
  std::string table;
  for (int i = 0; i < 256; ++i) table += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i / 2)};
  std::string lab;
  for (int i = 0; i < 256; ++i) lab += {static_cast<char>(i), static_cast<char>(i * 7), static_cast<char>(255 - i)};
  std::string samples;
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
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(PaletteColour(part.di, i), i <= 15 ? Rgb(i, 255 - i, i / 2) : Rgb(i, i, i)) << i;
  const TBild& labs = Decoded(7);
  EXPECT_EQ(labs.ikind, 5);
  for (int i = 0; i < 256; i += 17) {
    const uint8_t l = static_cast<uint8_t>(i), a = static_cast<uint8_t>(i * 7), bb = static_cast<uint8_t>(255 - i);
    uint8_t r = 0, g = 0, b = 0;
    LabToRGB(l * 100 / 255, 200 * a / 255 - 100, 100 * bb / 255 - 50, r, g, b);
    ASSERT_EQ(PaletteColour(labs.di, i), Rgb(r, g, b)) << i;
  }
  const TBild& hex = Decoded(8);
  EXPECT_EQ(hex.rpal, std::vector<uint8_t>{0xAB});
  EXPECT_EQ(PaletteColour(hex.di, 0), Rgb(0xAB, 0xAB, 0xAB));
  const TBild& literal = Decoded(9);
  EXPECT_EQ(literal.rpal, (std::vector<uint8_t>{'(', ')', '\\', '\n', 'A', 0}));
  EXPECT_EQ(Colour(literal.di, 0, 0), Rgb('(', ')', '\\'));
  EXPECT_EQ(Colour(literal.di, 1, 0), Rgb('\n', 'A', 0));
}

// Three colorants are three inputs of the tint transform (here its first input as a grey), not
// RGB samples.
TEST_F(PictureDecoding, DeviceNOfThreeColorantsGoesThroughItsTint) {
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

// DeviceN pictures of several colorants go through their tint transform, whatever the number of
// colorants, the depth and /Decode. Each picture fills a page of its own size, one point per
// sample, rendered at ten pixels a point and read at the middle of each sample: by pdftoppm, or
// mutool without colour management where the alternate space is CMYK (the plain formula, as
// ours).
TEST_F(PictureDecoding, DeviceNPicturesTakeTheirTintTransform) {
  struct Case {
    const char* name;
    int colorants, bpc, width, height;
    const char* alternate;
    const char* program;  // the tint transform, a calculator function
    const char* decode;
  };
  const Case cases[] = {
      {"five colorants onto RGB", 5, 8, 4, 3, "/DeviceRGB", "{ pop pop }", ""},
      {"six colorants onto CMYK", 6, 8, 3, 2, "/DeviceCMYK", "{ pop pop }", ""},
      {"two colorants of 4 bits reversed by /Decode", 2, 4, 5, 2, "/DeviceRGB", "{ exch 0.5 }",
       "/Decode [1 0 1 0]"},
      {"eight colorants of 1 bit onto grey", 8, 1, 6, 2, "/DeviceGray",
       "{ add add add add add add add 8 div }", ""},
      {"three colorants of 16 bits", 3, 16, 2, 2, "/DeviceRGB", "{ 1 exch sub }", ""},
      {"thirty-two colorants", 32, 8, 2, 1, "/DeviceRGB",
       "{ pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop pop "
       "pop pop pop }",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string colorants, domain;
    for (int i = 0; i < c.colorants; ++i) {
      colorants += " /C" + std::to_string(i);
      domain += " 0 1";
    }
    const int outputs = std::string(c.alternate) == "/DeviceCMYK" ? 4 : std::string(c.alternate) == "/DeviceGray" ? 1 : 3;
    std::string range;
    for (int i = 0; i < outputs; ++i) range += " 0 1";
    const int64_t rowbytes = (int64_t{c.width} * c.colorants * c.bpc + 7) / 8;
    std::string samples;
    std::srand(static_cast<unsigned>(c.colorants * 31 + c.bpc));
    for (int64_t i = 0; i < rowbytes * c.height; ++i) samples += static_cast<char>(std::rand() & 0xFF);

    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(c.width) + " " + std::to_string(c.height) +
          "] /Contents 4 0 R /Resources << /XObject << /Im 5 0 R >> >> >>");
    d.Add(minipdf::Stream("", "q " + std::to_string(c.width) + " 0 0 " + std::to_string(c.height) + " 0 0 cm /Im Do Q"));
    d.Add(Image("/Width " + std::to_string(c.width) + " /Height " + std::to_string(c.height) + " /BitsPerComponent " +
                    std::to_string(c.bpc) + " /ColorSpace [/DeviceN [" + colorants + " ] " + c.alternate +
                    " 6 0 R] " + c.decode + " /Filter /FlateDecode",
                minipdf::Deflate(samples)));
    d.Add(minipdf::Stream("/FunctionType 4 /Domain [" + domain + " ] /Range [" + range + " ]", c.program));
    Open(d.Build());

    const auto rendered = dir_ / "rendered.png";
    const bool cmyk = outputs == 4;
    if (cmyk && !testsupport::HaveTool("mutool")) GTEST_SKIP() << "mutool not installed";
    const auto pdf = (dir_ / "pictures.pdf").string();
    const testsupport::CommandResult r =
        cmyk ? testsupport::Run({"mutool", "draw", "-N", "-c", "rgb", "-r", "720", "-o", rendered.string(), pdf, "1"})
             : testsupport::Run({"pdftoppm", "-r", "720", "-png", "-singlefile", pdf, (dir_ / "rendered").string()});
    ASSERT_EQ(r.status, 0) << r.out;
    const QImage page = QImage(QString::fromStdString(rendered.string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.width(), 10 * c.width);
    ASSERT_EQ(page.height(), 10 * c.height);

    const TBild& b = Decoded(5);
    ASSERT_NE(b.di.poi, nullptr);
    ASSERT_EQ(DibBitCount(b.di), 24);
    EXPECT_FALSE(b.invertccitt);  // /Decode was used on the tint's inputs, never again by the painter
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const uint32_t ours = Colour(b.di, x, y);
        const QRgb theirs = page.pixel(10 * x + 5, 10 * y + 5);
        EXPECT_NEAR(static_cast<int>(ours & 0xFF), qRed(theirs), 2) << x << "," << y;
        EXPECT_NEAR(static_cast<int>(ours >> 8 & 0xFF), qGreen(theirs), 2) << x << "," << y;
        EXPECT_NEAR(static_cast<int>(ours >> 16 & 0xFF), qBlue(theirs), 2) << x << "," << y;
      }
  }
}

// A transform that cannot colour the picture leaves the samples to the sample conversion; one
// that fails on some sample combinations leaves those pixels black.
TEST_F(PictureDecoding, DeviceNTintThatFailsKeepsTheSamples) {
  // Samples 0 and 255: the calculator divides by the first colorant, which fails at 0.
  const std::string samples("\xFF\x00\x00\x00\x00\x00\xFF\xFF\xFF\x00\x00\x00", 12);
  Open(PicturesFile({Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace [/DeviceN [/A /B /C] /DeviceRGB "
                           "6 0 R] /Filter /FlateDecode",
                           minipdf::Deflate(samples)),
                     minipdf::Stream("/FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1]",
                                     "{ pop pop 1 exch div dup dup }")}));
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
  EXPECT_EQ(Colour(second.di, 1, 0), Rgb(255, 0, 0));
  EXPECT_EQ(Colour(second.di, 1, 1), Rgb(0, 0, 255));
}

TEST_F(PictureDecoding, SoftMaskGetsARecordOfItsOwn) {
  Open(PicturesFile({Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /SMask 6 0 R", kRgb2x2),
                     Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                           std::string("\x00\x80\xC0\xFF", 4))}));
  const TBild* picture = nullptr;
  for (uint32_t i = 0; i < form_.bilder.Count(); ++i)
    if (form_.bilder[i].obj == 5) picture = &form_.bilder[i];
  ASSERT_NE(picture, nullptr);
  ASSERT_GT(picture->smask, 0);
  form_.bilder.GetObject(static_cast<uint32_t>(picture->smask - 1));
  TBild& mask = *form_.abild;
  EXPECT_TRUE(mask.bildisasmask);
  EXPECT_EQ(mask.obj, 6);
  form_.LoadOnePicture();
  ASSERT_NE(mask.di.poi, nullptr);
  EXPECT_EQ(Colour(mask.di, 1, 0), Rgb(0x80, 0x80, 0x80));
}

}  // namespace

// "Load all pictures back...": each picture that is no form takes the BMP file of its place in the
// list (out0001.bmp for the first record); a picture without a file, or that cannot be decoded,
// stays; a stencil mask given more than 2 bits becomes a picture.
TEST_F(PictureDecoding, PicturesAreReadBackFromTheirFiles) {
  const std::string mask("\xC0\x40", 2);
  Open(PicturesFile({Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB", kRgb2x2),
                     Image("/Width 2 /Height 2 /ImageMask true /BitsPerComponent 1", mask),
                     Image("/Width 2 /Height 2 /BitsPerComponent 1 /ImageMask true", mask),
                     Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter /JPXDecode", "none"),
                     Image("/Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB", kRgb2x2)}));
  // The places of the records in the list, by object.
  auto place = [&](int32_t obj) {
    for (uint32_t i = 0; i < form_.bilder.Count(); ++i)
      if (form_.bilder[i].obj == obj && !form_.bilder[i].bildisasmask) return static_cast<int32_t>(i) + 1;
    return 0;
  };
  const TempDir folder;
  auto write = [&](int32_t obj, int bits, uint8_t r, uint8_t g, uint8_t b) {
    dib d;
    newdib(d, 3, 1, bits);
    ASSERT_NE(d.poi, nullptr);
    if (bits == 24) {
      for (int x = 0; x < 3; ++x) DibRow(d, 0)[3 * x] = b, DibRow(d, 0)[3 * x + 1] = g, DibRow(d, 0)[3 * x + 2] = r;
    } else {
      SetDibColor(d, 0, r, g, b);
      SetDibColor(d, 1, r, g, b);
    }
    char name[16];
    std::snprintf(name, sizeof name, "out%04d.bmp", place(obj));
    ASSERT_NE(SaveDib(d, folder / name, kDibSaveBmp), 0);
  };
  write(5, 24, 10, 20, 30);   // replaces the RGB picture
  write(6, 8, 40, 50, 60);    // an 8-bit picture ends the first mask
  write(7, 1, 70, 80, 90);    // a 1-bit one keeps the second
  write(8, 24, 1, 2, 3);      // a picture that cannot be decoded never reads its file
  // object 9 has no file

  testsupport::Responder responder;
  form_.SelectFolderForm->DirectoryEdit1->SetText({});
  vellumor::SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.kind == ModalRequest::Message) {
      responder.messages.push_back(r);
      return QMessageBox::Ok;
    }
    return r.dialog == form_.SelectFolderForm ? QDialog::Accepted : QDialog::Rejected;
  });
  // An empty folder is refused.
  form_.Act(QStringLiteral("LoadAllPicturesBtn"))->trigger();
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, QStringLiteral("You have to select a folder fist"));
  EXPECT_EQ(responder.messages[0].icon, QMessageBox::Critical);
  EXPECT_EQ(DibWidth(Decoded(5).di), 2);

  form_.SelectFolderForm->DirectoryEdit1->SetText(QString::fromStdString(folder.path().string()));
  form_.Act(QStringLiteral("LoadAllPicturesBtn"))->trigger();
  const TBild& rgb = form_.bilder[static_cast<uint32_t>(place(5) - 1)];
  EXPECT_EQ(DibWidth(rgb.di), 3);
  EXPECT_EQ(Colour(rgb.di, 1, 0), Rgb(10, 20, 30));
  EXPECT_TRUE(rgb.changed);
  const TBild& first = form_.bilder[static_cast<uint32_t>(place(6) - 1)];
  EXPECT_EQ(DibBitCount(first.di), 8);
  EXPECT_FALSE(first.imagemask);
  const TBild& second = form_.bilder[static_cast<uint32_t>(place(7) - 1)];
  EXPECT_EQ(DibBitCount(second.di), 1);
  EXPECT_TRUE(second.imagemask);
  const TBild& broken = form_.bilder[static_cast<uint32_t>(place(8) - 1)];
  EXPECT_EQ(broken.di.poi, nullptr);
  EXPECT_FALSE(broken.changed);
  const TBild& kept = form_.bilder[static_cast<uint32_t>(place(9) - 1)];
  EXPECT_EQ(DibWidth(kept.di), 2);
  EXPECT_FALSE(kept.changed);
}
