// The readers of graphics resources over a small file: colour spaces of every family (tint
// transforms, lookup tables, colorant display colours), ExtGStates with soft masks, shadings and
// patterns, and the visibility of optional-content properties.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "interpret/ColorSpaces.h"
#include "interpret/FunctionTestSupport.h"
#include "interpret/GraphicsStates.h"
#include "interpret/OptionalContent.h"
#include "interpret/PatternsShadings.h"

using namespace vellumor;
using functiontests::TFunctionFile;

namespace {

// Red sits in the low byte and blue in the third, so Rgb(255, 0, 0) is 0x0000FF. The arguments are
// not masked: a value above 255 would spill into the next channel.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// A stream object body with its /Length.
std::string Stream(const std::string& dict, const std::string& data) {
  // The dictionary entries come without their outer brackets, which are added here. /Length counts
  // the data alone, not the line break before endstream, and size() also counts zero bytes inside
  // binary data.
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The position behind object n's header.
int32_t BodyOf(TFunctionFile& file, int32_t n) {
  // A failed search is reported with EXPECT because ASSERT cannot be used in a function that
  // returns a value. The search leaves the file's position behind the header, and that position is
  // what the readers get as their start.
  EXPECT_TRUE(file.file.findobjstart(n, 0)) << n;
  return file.file.fpos;
}

// At tint 1 this ramp gives pure magenta and the next one pure red. The two results differ from
// the colours expected for known PANTONE names, so a case shows whether the name or the transform
// supplied the display colour.
const std::string kCmykRamp = "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>";
const std::string kRedRamp = "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>";

}  // namespace

// Each case becomes object 4 of a small file of its own, is read into a fresh record and is then
// checked field by field. The family ends up in kind: 0 device, 1 Separation, 2 DeviceN, 3
// Indexed, 4 Pattern, 5 Lab. The base or alternate shows in ikind: 3 for RGB, 4 for CMYK, 5 for
// Lab.
TEST(ColorSpaces, EveryFamilyReadsIntoItsRecord) {
  struct Case {
    const char* name;
    std::string value;  // object 4; objects 5 and 6 are below
    std::function<void(const TTColor&)> check;
  } cases[] = {
      {"device name", "/DeviceCMYK", [](const TTColor& c) {
         EXPECT_EQ(c.kind, 0);
         EXPECT_EQ(c.ikind, 4);
       }},
      {"Separation with a known PANTONE number", "[/Separation /PANTONE#20813#20C /DeviceCMYK " + kCmykRamp + "]",
       [](const TTColor& c) {
         EXPECT_EQ(c.kind, 1);
         EXPECT_EQ(c.n, 1);
         // In a PDF name #20 is an escaped blank and takes exactly two digits, so the number here
         // is 813. The ramp alone would give magenta, Rgb(255, 0, 255), so this colour has to come
         // from the name, while the function is still kept below.
         EXPECT_EQ(c.sepcol, Rgb(229, 0, 153));
         EXPECT_TRUE(c.func);
       }},
      {"the CVC variant", "[/Separation /PANTONE#20814#20CVC /DeviceCMYK " + kCmykRamp + "]",
       [](const TTColor& c) { EXPECT_EQ(c.sepcol, Rgb(112, 63, 175)); }},
      {"an unknown PANTONE number takes the tint transform at 1", "[/Separation /PANTONE#20185#20C /DeviceRGB " + kRedRamp + "]",
       [](const TTColor& c) { EXPECT_EQ(c.sepcol, Rgb(255, 0, 0)); }},
      {"an unknown PANTONE number with a broken transform is grey", "[/Separation /PANTONE#20185#20C /DeviceRGB 6 0 R]",
       [](const TTColor& c) {
         // Object 6 is a string, not a function, so there is no tint to compute and the middle
         // grey stands in as display colour.
         EXPECT_EQ(c.sepcol, Rgb(127, 127, 127));
         EXPECT_FALSE(c.func);  // the space stays, without a function
         EXPECT_EQ(c.kind, 1);
       }},
      {"a PANTONE name that is no number", "[/Separation /PANTONE#20Cool#20Gray#2011#20C /DeviceRGB " + kRedRamp + "]",
       [](const TTColor& c) { EXPECT_EQ(c.sepcol, Rgb(127, 127, 127)); }},
      {"a colour word inside the name", "[/Separation /PANTONE#20Warm#20Red /DeviceRGB " + kRedRamp + "]",
       [](const TTColor& c) { EXPECT_EQ(c.sepcol, Rgb(255, 0, 0)); }},
      {"a process colorant in small letters", "[/Separation /magenta /DeviceCMYK 5 0 R]",
       [](const TTColor& c) {
         // The procedure in object 5 pushes 0 for magenta, yellow and black, so this colour cannot
         // be its result and must come from the colorant's name, whatever its case.
         EXPECT_EQ(c.sepcol, Rgb(255, 0, 255));
         EXPECT_TRUE(c.func);  // a calculator function by reference
       }},
      {"Separation with a Lab alternate", "[/Separation /Spot [/Lab << /WhitePoint [0.95 1 1.09] /Range [-60 60 -40 40] >>] " +
                                              kRedRamp + "]",
       [](const TTColor& c) {
         // The Lab alternate is marked by a flag of its own, since kind already says Separation.
         // /Range lists a's minimum and maximum, then b's, so -60 lands in mina and 40 in maxb.
         EXPECT_TRUE(c.islabinsep);
         EXPECT_EQ(c.mina, -60);
         EXPECT_EQ(c.maxb, 40);
         EXPECT_TRUE(c.func);
       }},
      {"DeviceN counts its colorants", "[/DeviceN [/Cyan /Spot1 /Spot2] /DeviceCMYK 5 0 R]",
       [](const TTColor& c) {
         EXPECT_EQ(c.kind, 2);
         // The count comes from the names array, not from the function, which would take three
         // inputs in any case.
         EXPECT_EQ(c.n, 3);
         EXPECT_TRUE(c.func);
       }},
      {"Indexed with a hex lookup", "[/Indexed /DeviceRGB 1 <FF0000 00FF00>]",
       [](const TTColor& c) {
         EXPECT_EQ(c.kind, 3);
         EXPECT_EQ(c.ikind, 3);
         // indexcount holds the highest index as written in the array, not the number of entries:
         // 1 means two entries, here 2 * 3 = 6 palette bytes. The blank inside the hex string is
         // skipped.
         EXPECT_EQ(c.indexcount, 1);
         EXPECT_EQ(c.rpal, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0}));
       }},
      {"Indexed with a literal lookup", "[/Indexed /DeviceGray 2 (\\377a\\000)]",
       [](const TTColor& c) { EXPECT_EQ(c.rpal, (std::vector<uint8_t>{255, 'a', 0})); }},
      {"Indexed with a Flate lookup stream", "[/Indexed /DeviceCMYK 0 7 0 R]",
       [](const TTColor& c) {
         EXPECT_EQ(c.ikind, 4);
         // The highest index 0 means one entry, and a CMYK base needs four bytes for it, which is
         // just what the stream inflates to.
         EXPECT_EQ(c.rpal, (std::vector<uint8_t>{0, 0xFF, 0, 0x80}));
       }},
      {"Indexed over a Lab base keeps the base's ranges",
       "[/Indexed [/Lab << /WhitePoint [0.95 1 1.09] /Range [-100 100 -50 50] >>] 1 <FF8000 00FFFF>]",
       [](const TTColor& c) {
         EXPECT_EQ(c.kind, 3);
         // The kind stays Indexed and the Lab base shows in ikind alone. The palette keeps the raw
         // bytes, FF8000 as 255, 128, 0, so the base's ranges must be kept beside it to turn them
         // into a and b values later.
         EXPECT_EQ(c.ikind, 5);
         EXPECT_EQ(c.mina, -100);
         EXPECT_EQ(c.maxa, 100);
         EXPECT_EQ(c.minb, -50);
         EXPECT_EQ(c.maxb, 50);
         EXPECT_EQ(c.indexcount, 1);
         EXPECT_EQ(c.rpal, (std::vector<uint8_t>{255, 128, 0, 0, 255, 255}));
       }},
      {"Indexed over a Lab base without a dictionary", "[/Indexed [/Lab] 0 <646464>]",
       [](const TTColor& c) {
         EXPECT_EQ(c.ikind, 5);
         // Without a dictionary the ranges fall back to -128 to 127 rather than staying at zero,
         // and the lookup string behind the base is still read.
         EXPECT_EQ(c.mina, -128);
         EXPECT_EQ(c.maxb, 127);
         EXPECT_EQ(c.rpal, (std::vector<uint8_t>{100, 100, 100}));
       }},
      {"Indexed over a referenced Lab base", "[/Indexed 9 0 R 0 <646464>]",
       [](const TTColor& c) {
         EXPECT_EQ(c.ikind, 5);
         EXPECT_EQ(c.mina, -20);
         EXPECT_EQ(c.maxb, 30);
         // After following the reference to object 9 the reader has to come back to the array;
         // otherwise the highest index and the lookup string behind it would be lost.
         EXPECT_EQ(c.indexcount, 0);
         EXPECT_EQ(c.rpal, (std::vector<uint8_t>{100, 100, 100}));
       }},
      {"Indexed over an ICC base takes its /N", "[/Indexed [/ICCBased 8 0 R] 0 <00FF0080>]",
       [](const TTColor& c) {
         // The component count is the profile's /N of 4, so the four lookup bytes make one entry.
         EXPECT_EQ(c.ikind, 4);
         EXPECT_EQ(c.rpal, (std::vector<uint8_t>{0, 0xFF, 0, 0x80}));
       }},
      {"Lab with its ranges", "[/Lab << /WhitePoint [0.95 1 1.09] /Range [-100 100 -50 50] >>]",
       [](const TTColor& c) {
         EXPECT_EQ(c.kind, 5);
         EXPECT_EQ(c.mina, -100);
         EXPECT_EQ(c.minb, -50);
         EXPECT_EQ(c.maxb, 50);
       }},
      {"ICCBased takes /N", "[/ICCBased 8 0 R]", [](const TTColor& c) { EXPECT_EQ(c.ikind, 4); }},
      {"uncoloured pattern over RGB", "[/Pattern /DeviceRGB]",
       [](const TTColor& c) {
         EXPECT_EQ(c.kind, 4);
         // The underlying space of an uncoloured pattern is held in ikind, while kind says
         // Pattern.
         EXPECT_EQ(c.ikind, 3);
       }},
      {"a broken array", "[/Separation", [](const TTColor& c) { EXPECT_FALSE(c.func); }},
  };
  // Object 5: a calculator tint transform of up to three inputs to CMYK; 6: a function that is
  // none; 7: a Flate lookup stream; 8: an ICC profile dictionary; 9: a Lab space.
  const std::string calculator = Stream("/FunctionType 4 /Domain [0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{ pop pop 0 0 0 }");
  // The explicit length is needed because the data holds zero bytes: built from the bare literal,
  // the string would end at the first of them, after six bytes.
  const std::string lookup("\x78\x9c\x63\xf8\xcf\xd0\x00\x00\x03\x81\x01\x80", 12);  // deflated 00 FF 00 80
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFunctionFile file({c.value, calculator, "(no function)", Stream("/Filter /FlateDecode", lookup),
                        Stream("/N 4 /Alternate /DeviceCMYK", "profile"),
                        "[/Lab << /WhitePoint [0.95 1 1.09] /Range [-20 20 -30 30] >>]"},
                       false);
    TTColor space;
    // The reader starts at the record's own pos, so this has to be set before the call.
    space.pos = BodyOf(file, 4);
    ReadAColorSpace(file.file, space);
    c.check(space);
  }
}

// First the whole way from inputs through the tint transform to a colour, then the last step
// alone, where the number of outputs decides how they are read.
TEST(ColorSpaces, TintColoursOfTheTransformOutputs) {
  TFunctionFile file({"[/DeviceN [/A /B] /DeviceRGB 5 0 R]",
                      Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ pop 0 0 }")},
                     false);
  TTColor space;
  space.pos = BodyOf(file, 4);
  ReadAColorSpace(file.file, space);
  EXPECT_EQ(space.n, 2);
  // The value 7 is an arbitrary mark: it shows whether a call wrote the colour or left it as it
  // was.
  uint32_t colour = 7;
  const float in[2] = {1, 0.5f};
  // The procedure drops the second input, 0.5, and pushes two zeros behind the first: 1 0 0, which
  // is red in the DeviceRGB alternate.
  EXPECT_TRUE(TintColor(space, in, 2, CmykToRgbPlain, colour));
  EXPECT_EQ(colour, Rgb(255, 0, 0));
  // No inputs: a failure, and the colour as it was.
  colour = 7;
  EXPECT_FALSE(TintColor(space, in, 0, CmykToRgbPlain, colour));
  EXPECT_EQ(colour, 7u);

  // One output is read as grey, three as RGB or, with the flag, as Lab, and four as CMYK. Five fit
  // no space and must be refused.
  struct Out {
    std::vector<float> out;
    bool lab;
    bool ok;
    uint32_t colour;
  } outs[] = {
      {{0.5f}, false, true, Rgb(128, 128, 128)},
      {{1, 0, 0}, false, true, Rgb(255, 0, 0)},
      {{0, 1, 0, 0}, false, true, Rgb(255, 0, 255)},
      {{100, 0, 0}, true, true, Rgb(255, 255, 255)},
      {{1, 1, 1, 1, 1}, false, false, 0},
  };
  for (const Out& o : outs) {
    uint32_t c = 0;
    EXPECT_EQ(TintOutputColor(o.out.data(), static_cast<int32_t>(o.out.size()), o.lab, CmykToRgbPlain, c), o.ok);
    // The colour is compared channel by channel with a tolerance of 1, because 0.5 * 255 = 127.5
    // may round either way. On the packed value a difference of 1 in blue would count as 65536.
    if (o.ok) {
      EXPECT_NEAR(c & 0xFF, o.colour & 0xFF, 1);
      EXPECT_NEAR((c >> 8) & 0xFF, (o.colour >> 8) & 0xFF, 1);
      EXPECT_NEAR((c >> 16) & 0xFF, (o.colour >> 16) & 0xFF, 1);
    }
  }
}

// Each dictionary is read as object 4 with a callback that records which mask groups the reader
// asks for, so a case can check the record and the requests together.
TEST(GraphicsStates, ExtGStateKeysAndSoftMasks) {
  struct Case {
    const char* name;
    std::string dict;
    std::function<void(const TGStateRec&, const std::vector<int32_t>& groups)> check;
  } cases[] = {
      {"opacities, blend mode and flags", "<< /Type /ExtGState /CA 0.5 /ca 0.25 /BM /Multiply /AIS true /TK true >>",
       [](const TGStateRec& g, const std::vector<int32_t>&) {
         // The two keys differ only in case: /CA, for strokes, goes to salpha and /ca, for fills,
         // to alpha.
         EXPECT_FLOAT_EQ(g.salpha, 0.5f);
         EXPECT_FLOAT_EQ(g.alpha, 0.25f);
         EXPECT_EQ(g.bm, 2);
         EXPECT_TRUE(g.ais);
         EXPECT_TRUE(g.tk);
         EXPECT_FALSE(g.smasksetted);
       }},
      {"an unknown blend mode and a word for an opacity", "<< /BM /Glow /CA x >>",
       [](const TGStateRec& g, const std::vector<int32_t>&) {
         // Neither bad value stops the reading: the blend mode falls to 0 and the opacity keeps
         // its default of 1.
         EXPECT_EQ(g.bm, 0);
         EXPECT_FLOAT_EQ(g.salpha, 1);
       }},
      {"a non-separable blend mode", "<< /BM /Luminosity >>",
       [](const TGStateRec& g, const std::vector<int32_t>&) { EXPECT_EQ(g.bm, 16); }},
      {"a blend-mode array takes its first known name", "<< /BM [/Glow /Hue /Multiply] >>",
       [](const TGStateRec& g, const std::vector<int32_t>&) { EXPECT_EQ(g.bm, 13); }},
      {"a blend-mode array of unknown names", "<< /BM [/Glow /Shine] >>",
       [](const TGStateRec& g, const std::vector<int32_t>&) { EXPECT_EQ(g.bm, 0); }},
      {"a luminosity mask with its group and backdrop", "<< /SMask << /S /Luminosity /G 5 0 R /BC [0.5 0.25 1] >> >>",
       [](const TGStateRec& g, const std::vector<int32_t>& groups) {
         EXPECT_TRUE(g.smasksetted);
         // s is 1 for a luminosity mask and 0 for an alpha mask, as the case by reference shows.
         EXPECT_EQ(g.sm.s, 1);
         EXPECT_EQ(g.sm.gobj, 5);
         EXPECT_EQ(g.sm.bccount, 3);
         EXPECT_FLOAT_EQ(g.sm.bc[1], 0.25f);
         EXPECT_EQ(groups, std::vector<int32_t>{5});
         // smask takes what the callback returned, here the length of the list after the first
         // group was added.
         EXPECT_EQ(g.sm.smask, 1);
       }},
      {"a mask by reference", "<< /SMask 6 0 R >>",
       [](const TGStateRec& g, const std::vector<int32_t>& groups) {
         EXPECT_EQ(g.sm.s, 0);
         EXPECT_EQ(groups, std::vector<int32_t>{5});
         EXPECT_EQ(g.sm.bccount, 0);
       }},
      {"the mask /None", "<< /SMask /None >>",
       [](const TGStateRec& g, const std::vector<int32_t>& groups) {
         EXPECT_FALSE(g.smasksetted);
         EXPECT_TRUE(groups.empty());
       }},
      {"a group that does not exist", "<< /SMask << /S /Alpha /G 77 0 R >> >>",
       [](const TGStateRec& g, const std::vector<int32_t>& groups) {
         // Object 77 is not in the file, so the group must not be marked as set and the callback
         // must not be asked for it.
         EXPECT_FALSE(g.sm.gsetted);
         EXPECT_TRUE(groups.empty());
       }},
  };
  const std::string group = Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Group << /S /Transparency >>", "0 g");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bodies are numbered from 4 in the order given: the state is object 4, the form group 5
    // and the mask dictionary 6.
    TFunctionFile file({c.dict, group, "<< /Type /Mask /S /Alpha /G 5 0 R >>"}, false);
    TGStateRec g;
    g.pos = BodyOf(file, 4);
    std::vector<int32_t> groups;
    ReadAnExtGState(file.file, g, [&groups](int32_t, int32_t obj, int32_t) {
      groups.push_back(obj);
      return static_cast<int32_t>(groups.size());
    });
    // The record counts as interpreted in every case, also where its values were unusable, so this
    // flag says nothing about their validity.
    EXPECT_TRUE(g.interpreted);
    c.check(g, groups);
  }
}

TEST(GraphicsStates, DashArrayAndPhaseOfAnExtGState) {
  struct Case {
    const char* dict;
    bool hasdash;
    std::vector<float> dash;
    int32_t phase;
  };
  // A dash is taken whole or not at all: a negative or non-numeric element, a flat array or an
  // absent phase leaves the record without one. The phase is an integer and is cut, not rounded:
  // 2.7 becomes 2.
  const Case cases[] = {
      {"<< /D [[3 2] 1] >>", true, {3, 2}, 1},
      {"<< /D [[4.5] 2.7] >>", true, {4.5f}, 2},
      {"<< /D [[] 0] >>", true, {}, 0},  // a solid line, replacing a dash set before
      {"<< /D [[3 -1] 0] >>", false, {}, 0},
      {"<< /D [3 2] >>", false, {}, 0},
      {"<< /D [[3 2]] >>", false, {}, 0},
      {"<< /D [[3 x] 0] >>", false, {}, 0},
      {"<< /D [[3 2] 0] /LW 2 >>", true, {3, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    TFunctionFile file({c.dict}, false);
    TGStateRec g;
    g.pos = BodyOf(file, 4);
    ReadAnExtGState(file.file, g, [](int32_t, int32_t, int32_t) { return 0; });
    // hasdash tells two empty lists apart: [[] 0] sets a solid line and gives true, while a
    // refused entry also leaves dash empty but gives false.
    EXPECT_EQ(g.hasdash, c.hasdash);
    EXPECT_EQ(g.dash, c.dash);
    EXPECT_EQ(g.dashphase, c.phase);
  }
}

TEST(PatternsShadings, ShadingAndPatternDictionaries) {
  const std::string axial =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 50] /Function 5 0 R /Extend [true false] "
      "/Domain [0 2] /BBox [1 2 3 4] >>";
  // Objects in order: 4 the axial shading, 5 the red ramp, 6 a radial shading over an indexed
  // space, 7 a tiling pattern with hex-coded content, 8 a pattern whose filter is not decoded
  // here.
  TFunctionFile file({axial, kRedRamp,
                      "<< /ShadingType 3 /ColorSpace [/Indexed /DeviceRGB 0 <FF0000>] /Coords [0 0 1 5 5 10] "
                      "/Function [5 0 R 5 0 R] >>",
                      Stream("/PatternType 1 /PaintType 1 /TilingType 2 /BBox [0 0 10 10] /XStep 10 /YStep 20 "
                             "/Matrix [2 0 0 2 5 5] /Resources << >> /Filter /AHx",
                             "30203020 6d>"),
                      Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 /Filter "
                             "/JBIG2Decode",
                             "xx")},
                     false);
  TShadingRec s;
  s.pos = BodyOf(file, 4);
  ReadAShading(file.file, s);
  EXPECT_TRUE(s.interpreted);
  EXPECT_EQ(s.shadingtype, 2);
  // An axial shading has four coordinates, the start point and then the end point, so elements 2
  // and 3 are the end, 100 and 50. The radial one below uses six, with the second radius last.
  EXPECT_FLOAT_EQ(s.coords[2], 100);
  EXPECT_FLOAT_EQ(s.coords[3], 50);
  EXPECT_TRUE(s.extend0);
  EXPECT_FALSE(s.extend1);
  EXPECT_FLOAT_EQ(s.domain[1], 2);
  EXPECT_TRUE(s.bboxsetted);
  EXPECT_FLOAT_EQ(s.bbox[3], 4);
  EXPECT_TRUE(s.func);
  EXPECT_EQ(s.color.ikind, 3);

  TShadingRec radial;
  radial.pos = BodyOf(file, 6);
  ReadAShading(file.file, radial);
  EXPECT_EQ(radial.shadingtype, 3);
  EXPECT_FLOAT_EQ(radial.coords[5], 10);
  EXPECT_FALSE(radial.func);  // an array of functions: one per component
  EXPECT_EQ(radial.funcs.size(), 2u);
  EXPECT_EQ(radial.color.kind, 3);
  EXPECT_EQ(radial.color.rpal, (std::vector<uint8_t>{255, 0, 0}));

  TPatternRec p;
  p.pos = BodyOf(file, 7);
  std::vector<std::u16string> status;
  ReadAPatternDict(file.file, p, [&status](const std::u16string& l) { status.push_back(l); });
  EXPECT_EQ(p.patterntype, 1);
  EXPECT_EQ(p.tilingtype, 2);
  EXPECT_FLOAT_EQ(p.ystep, 20);
  EXPECT_FLOAT_EQ(p.matrix.e, 5);
  // An empty /Resources dictionary still counts as set.
  EXPECT_TRUE(p.fressetted);
  // The hex data 30 20 30 20 6d decodes to the five characters "0 0 m". The content is taken up to
  // formlen rather than to the end of the buffer.
  EXPECT_EQ(std::string(p.formpoi.begin(), p.formpoi.begin() + p.formlen), "0 0 m");
  EXPECT_TRUE(status.empty());

  TPatternRec jbig;
  jbig.pos = BodyOf(file, 8);
  ReadAPatternDict(file.file, jbig, [&status](const std::u16string& l) { status.push_back(l); });
  EXPECT_TRUE(jbig.formpoi.empty());
  // The list was still empty after the first pattern, so this one line belongs to the second. An
  // undecodable filter leaves the content empty and is reported by name.
  ASSERT_EQ(status.size(), 1u);
  EXPECT_NE(status[0].find(u"JBIG2Decode"), std::u16string::npos);
}

TEST(PatternsShadings, FunctionBasedAndMeshShadings) {
  TFunctionFile file({"<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 2 -1 1] /Matrix [10 0 0 20 5 6] "
                      "/Function 5 0 R >>",
                      kRedRamp,
                      Stream("/ShadingType 4 /ColorSpace /DeviceGray /BitsPerCoordinate 8 /BitsPerComponent 8 "
                             "/BitsPerFlag 8 /Decode [0 100 0 100 0 1] /Filter /AHx",
                             "000A0AFF 005A0A00>")},
                     false);
  TShadingRec fb;
  fb.pos = BodyOf(file, 4);
  ReadAShading(file.file, fb);
  EXPECT_EQ(fb.shadingtype, 1);
  EXPECT_FLOAT_EQ(fb.domain4[1], 2);
  // /Domain lists the x range before the y range, so element 2 is the lower bound of y.
  EXPECT_FLOAT_EQ(fb.domain4[2], -1);
  EXPECT_FLOAT_EQ(fb.matrix.d, 20);
  EXPECT_FLOAT_EQ(fb.matrix.f, 6);
  EXPECT_TRUE(fb.func);

  TShadingRec mesh;
  mesh.pos = BodyOf(file, 6);
  ReadAShading(file.file, mesh);
  EXPECT_EQ(mesh.bitspercoordinate, 8);
  EXPECT_EQ(mesh.bitsperflag, 8);
  // Two numbers each for x, y and the single grey component.
  EXPECT_EQ(mesh.decode.size(), 6u);
  // The hex filter is undone but the numbers are not yet mapped through /Decode: 0x5A stays 90.
  // Each vertex takes four bytes, flag, x, y and grey, which makes eight for the two.
  EXPECT_EQ(mesh.meshdata, (std::vector<uint8_t>{0, 10, 10, 255, 0, 0x5A, 10, 0}));
}

TEST(OptionalContent, PropertyVisibility) {
  // Groups 10 and 11 are on, 20 and 21 off.
  const std::set<int32_t> on = {10, 11};
  // Visibility is asked by object number alone; the second argument is ignored.
  auto groupvisible = [&on](int32_t obj, int32_t) { return on.count(obj) > 0; };
  struct Case {
    const char* name;
    std::string dict;
    // Membership dictionaries carry 0 here, since their visibility comes from the groups they
    // list. With no /P the rule is AnyOn, and with no groups the content is visible even under
    // AllOff.
    int32_t obj;  // of a plain group
    bool visible;
  } cases[] = {
      {"a visible group", "<< /Type /OCG /Name (A) >>", 10, true},
      {"a hidden group", "<< /Type /OCG /Name (B) >>", 20, false},
      {"AnyOn with one on", "<< /Type /OCMD /OCGs [20 0 R 10 0 R] >>", 0, true},
      {"AnyOn with none on", "<< /Type /OCMD /OCGs [20 0 R 21 0 R] /P /AnyOn >>", 0, false},
      {"AllOn with one off", "<< /Type /OCMD /OCGs [10 0 R 20 0 R] /P /AllOn >>", 0, false},
      {"AllOn with all on", "<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOn >>", 0, true},
      {"AnyOff with one off", "<< /Type /OCMD /OCGs [10 0 R 20 0 R] /P /AnyOff >>", 0, true},
      {"AnyOff with all on", "<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AnyOff >>", 0, false},
      {"AllOff with all off", "<< /Type /OCMD /OCGs [20 0 R 21 0 R] /P /AllOff >>", 0, true},
      {"AllOff with one on", "<< /Type /OCMD /OCGs [20 0 R 10 0 R] /P /AllOff >>", 0, false},
      {"a single hidden group as /OCGs", "<< /Type /OCMD /OCGs 20 0 R >>", 0, false},
      {"a single visible group as /OCGs", "<< /Type /OCMD /OCGs 10 0 R /P /AllOn >>", 0, true},
      {"a membership without groups", "<< /Type /OCMD /P /AllOff >>", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPdfFile f;
    std::vector<uint8_t> bytes(c.dict.begin(), c.dict.end());
    // The dictionary is read straight from memory, without a file or an object header. The swap is
    // declared after the file and the bytes, so it ends before either of them is destroyed.
    TBufferSwap swap(f, bytes.data(), static_cast<int32_t>(bytes.size()));
    TProperty p;
    // The bare dictionary has no header to take a number from, so a plain group must be given the
    // one the callback knows.
    p.obj = c.obj;
    ReadAProperty(f, p);
    EXPECT_TRUE(p.interpreted);
    EXPECT_EQ(PropertyVisible(p, groupvisible), c.visible);
  }
}
