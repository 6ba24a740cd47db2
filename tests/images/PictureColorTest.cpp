// Picture colour and decoding on their own, over an in-memory file: tint outputs to screen
// colours, lookup tables that cover only part of the palette, colour-space values that end early
// or run on, and streams whose sizes do not fit the file or the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PdfFile.h"
#include "images/PictureColor.h"
#include "images/PictureDecoding.h"
#include "support/PicturePdfs.h"

using namespace vellumor;

namespace {

using testsupport::PaletteColour;

// A file of one colour-space value at its start; the record points at it.
struct TSpaceFile {
  std::string text;
  TPdfFile f;
  TBild b;
  std::unique_ptr<TFunc> tint;

  explicit TSpaceFile(std::string space) : text(std::move(space) + " ") {
    f.fi = reinterpret_cast<const uint8_t*>(text.data());
    f.flen = static_cast<int32_t>(text.size());
    b.readcolorspace = true;
    b.colorspacepos = 0;
    b.FarbMODE = 1;
    LoadPictureColorSpace(f, b, tint, TPictureContext{});
  }
};

TEST(PictureColor, TintOutputsBecomeScreenColours) {
  struct Case {
    std::vector<float> out;
    bool ok;
    uint8_t r, g, b;
  } cases[] = {
      {{0.5f}, true, 128, 128, 128},              // 127.5 rounds to the even 128
      {{0.2f, 0.9f}, true, 51, 51, 51},           // two outputs: the first is grey
      {{1, 0, 0.502f}, true, 255, 0, 128},        // RGB
      {{0, 0, 0, 1}, true, 0, 0, 0},              // CMYK black
      {{1, 0, 0, 0}, true, 0, 255, 255},          // cyan through the plain formula
      {{1.2f}, true, 50, 50, 50},                 // 306: its low byte
      {{0, 0, 0, 0, 0}, false, 9, 9, 9},          // five outputs: no colour
  };
  for (const Case& c : cases) {
    uint8_t r = 9, g = 9, b = 9;
    EXPECT_EQ(TintOutputsToRgb(c.out.data(), static_cast<int32_t>(c.out.size()), CmykToRgbPlain, r, g, b), c.ok);
    EXPECT_EQ(r, c.r) << c.out.size() << " " << c.out[0];
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
  }
}

TEST(PictureColor, ColourSpaceValuesAreReadAsFarAsTheyGo) {
  struct Case {
    const char* space;
    int32_t farbmode, ikind, indexcount;
    size_t rpal;
    bool separation, lab;
  } cases[] = {
      {"[/Indexed /DeviceRGB 1 <FF0000 00FF00>]", 1, 3, 1, 6, false, false},
      {"[/Indexed /DeviceCMYK 0 <ABC>]", 1, 4, 0, 1, false, false},
      {"[/Indexed [/ICCBased << /N 4 >>] 3 <00>]", 1, 4, 3, 1, false, false},
      {"[/Indexed [/Lab << /Range [-10 10 -20 20] >>] 0 (abc)]", 1, 5, 0, 3, false, false},
      {"[/Indexed [/DeviceN [/A /B] /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>] 2 <>]", 1, 1, 2, 0, false, false},
      {"[/Indexed /DeviceRGB 255", 1, 3, 255, 0, false, false},  // ends before its table
      {"[/Indexed /DeviceRGB x <00>]", 1, 3, 0, 0, false, false},  // hival no number
      {"[/Separation /Spot /DeviceCMYK 9 0 R]", 1, 0, 0, 0, true, false},  // a function that is missing
      {"[/DeviceN [/A /B /C] /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>]", 3, 0, 0, 0, true, false},
      {"[/DeviceN /All /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>]", 1, 0, 0, 0, true, false},
      {"[/Lab << /WhitePoint [0.95 1 1.09] /Range [-50.5 50 -20 20] >>]", 3, 0, 0, 0, false, true},
      {"[/ICCBased << /Alternate /DeviceCMYK /N 3 >>]", 3, 0, 0, 0, false, false},
      {"[/ICCBased << /N 3 /Alternate /DeviceCMYK >>]", 4, 0, 0, 0, false, false},
      {"/DeviceCMYK", 4, 0, 0, 0, false, false},
      {"[/Pattern]", 1, 0, 0, 0, false, false},
      {"[/DeviceN [/A /B /C /D /E /F", 6, 0, 0, 0, true, false},  // runs to the end of the file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.space);
    TSpaceFile s(c.space);
    EXPECT_EQ(s.b.FarbMODE, c.farbmode);
    EXPECT_EQ(s.b.ikind, c.ikind);
    EXPECT_EQ(s.b.indexcount, c.indexcount);
    EXPECT_EQ(s.b.rpal.size(), c.rpal);
    EXPECT_EQ(static_cast<size_t>(s.b.rpallen), c.rpal);
    EXPECT_EQ(s.b.separationcolor, c.separation);
    EXPECT_EQ(s.b.labcolor, c.lab);
  }
  TSpaceFile lab("[/Lab << /Range [-50.5 50 -20.5 20] >>]");
  EXPECT_EQ(lab.b.mina, -50);  // halves to the even integer
  EXPECT_EQ(lab.b.minb, -20);
  TSpaceFile indexedLab("[/Indexed [/Lab << /Range [-10 10 -20 20] >>] 0 (abc)]");
  EXPECT_EQ(indexedLab.b.maxa, 10);
  EXPECT_EQ(indexedLab.b.maxb, 20);
}

TEST(PictureColor, LookupTablesColourOnlyTheEntriesTheyHold) {
  // Four entries of RGB, the last one cut short; hival 9 claims more.
  TSpaceFile s("[/Indexed /DeviceRGB 9 <102030405060708090A0B0>]");
  newdib(s.b.di, 4, 1, 8);
  ASSERT_NE(s.b.di.poi, nullptr);
  ApplyLookupToPalette(s.b, s.tint.get(), CmykToRgbPlain);
  EXPECT_EQ(PaletteColour(s.b.di, 0), 0x302010u);
  EXPECT_EQ(PaletteColour(s.b.di, 2), 0x908070u);
  EXPECT_EQ(PaletteColour(s.b.di, 3), 0x030303u);  // the grey ramp newdib made
  EXPECT_EQ(PaletteColour(s.b.di, 9), 0x090909u);

  // Over a Separation: each entry's byte goes through the tint transform.
  TSpaceFile n("[/Indexed [/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0.5 0] "
               "/N 1 >>] 1 <00FF>]");
  EXPECT_TRUE(n.b.indexisseparationcolor);
  EXPECT_EQ(n.b.indexisseparationcolornrs, 1);
  ASSERT_NE(n.tint, nullptr);
  newdib(n.b.di, 2, 1, 1);
  ApplyLookupToPalette(n.b, n.tint.get(), CmykToRgbPlain);
  EXPECT_EQ(PaletteColour(n.b.di, 0), 0xFFFFFFu);
  EXPECT_EQ(PaletteColour(n.b.di, 1), 0x008000u);  // 127.5 rounds to the even 128
}

// A file holding one image stream; the record is set as the dictionary reader would leave it.
struct TStreamFile {
  std::string text;
  TPdfFile f;
  TBild b;

  TStreamFile(const std::string& data, int32_t declared) {
    text = "1 0 obj << >> stream\n" + data;
    f.fi = reinterpret_cast<const uint8_t*>(text.data());
    f.flen = static_cast<int32_t>(text.size());
    b.isimage = true;
    b.pos2 = static_cast<int32_t>(text.find("stream"));
    b.len = declared;
    b.bpp = 8;
    b.FarbMODE = 1;
  }
};

TEST(PictureDecodingStreams, LengthPastTheFileEndReadsToTheEnd) {
  TStreamFile s(std::string("\x00\x40\x80\xC0", 4), 1 << 30);
  s.b.width = 2;
  s.b.height = 2;
  EXPECT_EQ(LoadOnePicture(s.f, s.b, TPictureContext{}), 1);
  ASSERT_NE(s.b.di.poi, nullptr);
  EXPECT_EQ(getpixel(s.b.di, 1, 1), 0xC0u);
}

TEST(PictureDecodingStreams, SizesBeyondTheCapGiveNoPicture) {
  struct Case {
    int32_t width, height, bpp, filter;
  } cases[] = {
      {1 << 30, 1 << 30, 8, 0},   // raw
      {1 << 30, 3, 8, 2},         // Flate
      {70000, 70000, 1, 3},       // group 4
      {1 << 20, 1 << 20, 8, 7},   // JBIG2
  };
  for (const Case& c : cases) {
    TStreamFile s(std::string(64, '\0'), 64);
    s.b.width = c.width;
    s.b.height = c.height;
    s.b.bpp = c.bpp;
    s.b.filter = c.filter;
    s.b.CCITTkparam = -1;
    LoadOnePicture(s.f, s.b, TPictureContext{});
    EXPECT_EQ(s.b.di.poi, nullptr) << c.width << "x" << c.height << " filter " << c.filter;
  }
}

}  // namespace
