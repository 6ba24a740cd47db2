// Codes of text runs as display text, advance widths and glyph indices. Glyph lookups run on
// real faces opened from memory; FreeType's own charmap and name lookups are the oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fonts/FontCodes.h"
#include "fonts/GlyphTables.h"
#include "fonts/MemoryFace.h"
#include "support/FontRecords.h"

using namespace vellumor;
using testsupport::MemoryFace;

namespace {

using testsupport::kZero;
using testsupport::SimpleFont;
using testsupport::Units;

// A record whose program is `face`, as loading leaves it: face open, charmap chosen.
TFontRec FontOnFace(const MemoryFace& face, int fonttype) {
  TFontRec font;
  font.fonttype = fonttype;
  font.face = face.face();
  font.hasface = true;
  font.charmapset = true;
  font.hasprogramlen = true;
  font.embedded = true;
  font.hasencoding = true;
  font.encodingfixed = true;  // /Encoding /WinAnsiEncoding
  font.encodingindex = kWinAnsiColumn;
  return font;
}

}  // namespace

TEST(DisplayText, CodesThroughEncodingAndDifferences) {
  TFontRec win = SimpleFont(kWinAnsiColumn);
  // U+FFFF is looked up itself, which no row holds, so it stays.
  EXPECT_EQ(getstrincharset0(Units({u'A', kZero, u'B'}), kWinAnsiColumn, &win), Units({u'A', kZero, u'B'}));
  EXPECT_EQ(getstrincharset0(Units({0x80, 0x93, 0x4E01}), kWinAnsiColumn, &win), Units({0x20AC, 0x201C, 0x4E01}));
  EXPECT_EQ(getstrincharset0(Units({0x8E, 0xCA}), kMacRomanColumn, nullptr), Units({0xE9, 0x20}));
  EXPECT_EQ(getstrincharset0(Units({0x60}), kStandardColumn, nullptr), Units({0x2018}));

  win.hasdiffunicode[0x41] = true;
  win.diffunicode[0x41] = GlyphNameToUnicode("bullet");
  win.hasdiffunicode[0x42] = true;  // a glyph name without Unicode value shows as a space
  win.diffunicode[0x42] = 0;
  win.hasdiffunicode[0] = true;     // code 0 reaches its /Differences entry through U+FFFF
  win.diffunicode[0] = 0x263A;
  EXPECT_EQ(getstrincharset0(Units({u'A', u'B', kZero, u'C'}), kWinAnsiColumn, &win),
            Units({0x2022, u' ', 0x263A, u'C'}));
  // The font's own encoding; WinAnsi without a font.
  TFontRec mac = SimpleFont(kMacRomanColumn);
  EXPECT_EQ(GetTextFromNtextW(Units({0x8E}), &mac), Units({0xE9}));
  EXPECT_EQ(GetTextFromNtextW(Units({0x8E}), nullptr), Units({0x17D}));
  EXPECT_EQ(GetTextFromNtext("\x8E\x80", nullptr), "\x8E\x80");  // Zcaron and Euro in Windows-1252
  EXPECT_EQ(GetTextFromNtext("\x8E", &mac), "\xE9");
}

TEST(TextWidths, FromTheFontsWidthTables) {
  auto measureNever = [](char16_t) -> double {
    ADD_FAILURE() << "measured a character that has a width";
    return 0;
  };
  float wids[4];

  TFontRec simple = SimpleFont(kWinAnsiColumn);
  simple.firstchar = 32;
  simple.haswidth[65 - 32] = true;
  simple.widths[65 - 32] = 500;
  ComputeTextWidths(simple, u"A", u"A", 12, 24, 96, measureNever, wids);
  EXPECT_FLOAT_EQ(wids[0], 6.0f);

  TFontRec cid;
  cid.hasdescendant = true;
  cid.hascidwidths = true;
  cid.cidwidths = std::make_unique<TCIDWidths>();
  cid.cidwidths->dw = 1000;
  cid.cidwidthoffset = 32;
  cid.cidwidths->Set(0x100 - 32, 250);
  // A code without an entry takes DW; the Tf size counts by its absolute value; codes below
  // the offset take DW too.
  ComputeTextWidths(cid, Units({0x41, 0x100, 0x10, kZero}), u"", -12, 12, 96, measureNever, wids);
  EXPECT_FLOAT_EQ(wids[0], 12.0f);
  EXPECT_FLOAT_EQ(wids[1], 3.0f);
  EXPECT_FLOAT_EQ(wids[2], 12.0f);
  EXPECT_FLOAT_EQ(wids[3], 12.0f);

  // A Type3 font without /FontMatrix gets 0.001 written into its record and keeps it.
  TFontRec type3;
  type3.istype3 = true;
  type3.fonttype = 3;
  type3.haswidth[1] = true;
  type3.widths[1] = 700;
  ComputeTextWidths(type3, Units({1}), u"", 10, 10, 96, measureNever, wids);
  EXPECT_FLOAT_EQ(wids[0], 7.0f);
  EXPECT_FLOAT_EQ(type3.fontmatrix[0], 0.001f);
  EXPECT_FALSE(type3.hasfontmatrix);
  type3.hasfontmatrix = true;
  type3.fontmatrix[0] = 0.01f;
  ComputeTextWidths(type3, Units({1}), u"", 10, 10, 96, measureNever, wids);
  EXPECT_FLOAT_EQ(wids[0], 70.0f);
}

TEST(TextWidths, MissingWidthsAreMeasuredExceptForCourier) {
  std::u16string asked;
  auto measure = [&asked](char16_t c) -> double {
    asked += c;
    return 16;  // pixels at 96 dpi: 12 points
  };
  float wids[3];
  TFontRec font = SimpleFont(kWinAnsiColumn);
  font.facename = u"Helvetica";
  // The display character is measured; past the display text's end, the code itself. The
  // measured width is scaled from the effective size to the Tf size.
  ComputeTextWidths(font, Units({0x80, 0x41, 0x42}), u"\u20AC", 10, 20, 96, measure, wids);
  EXPECT_EQ(asked, u"\u20ACAB");
  for (float w : wids) EXPECT_FLOAT_EQ(w, 6.0f);
  // An effective size of 0 gives 0.
  ComputeTextWidths(font, u"A", u"A", 10, 0, 96, measure, wids);
  EXPECT_FLOAT_EQ(wids[0], 0.0f);

  for (const char16_t* courier : {u"Courier", u"Courier-Bold", u"Courier-BoldOblique", u"Courier-Oblique"}) {
    font.facename = courier;
    ComputeTextWidths(font, u"iW", u"iW", 12, 30, 96, measure, wids);
    EXPECT_FLOAT_EQ(wids[0], 7.2f);
    EXPECT_FLOAT_EQ(wids[1], 7.2f);
  }
  font.facename = u"CourierNew";
  ComputeTextWidths(font, u"i", u"i", 12, 12, 96, measure, wids);
  EXPECT_FLOAT_EQ(wids[0], 12.0f);
}

TEST(GlyphIndex, CidSetNumbersGlyphsBySetBits) {
  TFontRec font;
  font.hasdescendant = true;
  font.hascidset = true;
  font.cidset = {0xA0};  // bits 0 and 2
  font.cidsetlen = 1;
  struct Case {
    int32_t code, glyph;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {7, 2}, {8, 8}, {9, 9}};
  for (const Case& c : cases) {
    int32_t i = c.code;
    GetType1GlyphCodeForCharCode(font, i, false);
    EXPECT_EQ(i, c.glyph) << "code " << c.code;
  }
  // Across bytes; a length beyond the bytes held counts only what is there.
  font.cidset = {0xFF, 0x01, 0x80};
  font.cidsetlen = 40;
  int32_t i = 16;
  GetType1GlyphCodeForCharCode(font, i, false);
  EXPECT_EQ(i, 9);
  i = 30;
  GetType1GlyphCodeForCharCode(font, i, false);
  EXPECT_EQ(i, 30);
}

TEST(GlyphIndex, Type1ProgramsByGlyphNameOfTheEncoding) {
  MemoryFace nimbus(testsupport::kNimbusSansType1);
  ASSERT_TRUE(nimbus) << "fonts-urw-base35 is needed";
  TFontRec font = FontOnFace(nimbus, 1);
  struct Case {
    int encoding;
    int32_t code;
    const char* glyph;
  } cases[] = {
      {kWinAnsiColumn, 0x80, "Euro"},   {kWinAnsiColumn, 0x95, "bullet"},   {kStandardColumn, 0x60, "quoteleft"},
      {kMacRomanColumn, 0x8E, "eacute"}, {kWinAnsiColumn, kZero, nullptr},  {kWinAnsiColumn, 0x41, "A"},
  };
  for (const Case& c : cases) {
    font.encodingindex = c.encoding;
    int32_t i = c.code;
    GetType1GlyphCodeForCharCode(font, i, false);
    EXPECT_EQ(i, c.glyph ? static_cast<int32_t>(nimbus.ByName(c.glyph)) : 0) << "code " << c.code;
    if (c.glyph) {
      EXPECT_NE(i, 0);
    }
  }
  // Symbolic: the code goes through the charmap.
  font.flags = 4;
  int32_t i = 0x41;
  GetType1GlyphCodeForCharCode(font, i, false);
  EXPECT_EQ(i, static_cast<int32_t>(FT_Get_Char_Index(nimbus.face(), 0x41)));
  // Without a charmap choice the glyph is named G and the code.
  font.charmapset = false;
  i = 65;
  GetType1GlyphCodeForCharCode(font, i, true);
  EXPECT_EQ(i, 0);
}

// Without /Encoding the codes of a Type 1 program go through its built-in encoding, whatever
// charmap loading selected (CMSY10 keeps its intersection at 92, where Unicode has a backslash).
TEST(GlyphIndex, Type1WithoutEncodingUsesTheBuiltInEncoding) {
  MemoryFace symbol(testsupport::kStandardSymbolsType1);
  MemoryFace liberation(testsupport::kLiberationSans);
  ASSERT_TRUE(symbol && liberation) << "fonts-urw-base35 and fonts-liberation2 are needed";
  ASSERT_TRUE(symbol.SelectCharmap(3, 1));  // the Unicode charmap, as loading chooses it
  struct Case {
    int32_t flags;
    int32_t code;
    const char* glyph;
  } cases[] = {{4, 0x5C, "therefore"}, {4, 0xC5, "circleplus"}, {0, 0xC5, "circleplus"}, {32, 0x61, "alpha"}};
  for (const Case& c : cases) {
    TFontRec font = FontOnFace(symbol, 1);
    font.hasencoding = false;
    font.flags = c.flags;
    int32_t i = c.code;
    GetType1GlyphCodeForCharCode(font, i, true);
    EXPECT_EQ(static_cast<FT_UInt>(i), symbol.ByName(c.glyph)) << "code " << c.code << " flags " << c.flags;
    EXPECT_NE(i, 0);
    EXPECT_EQ(symbol.face()->charmap->platform_id, 3) << "the Unicode charmap stays selected";
  }
  // With /Encoding the encoding's glyph names hold: WinAnsi's 0x61 is "a", which Symbol lacks.
  TFontRec encoded = FontOnFace(symbol, 1);
  int32_t i = 0x61;
  GetType1GlyphCodeForCharCode(encoded, i, false);
  EXPECT_EQ(i, 0);
  // An encoding that names no base encoding (/Differences alone, or a name that is no encoding)
  // leaves the other codes to the built-in one.
  encoded.encodingfixed = false;
  i = 0x61;
  GetType1GlyphCodeForCharCode(encoded, i, false);
  EXPECT_EQ(static_cast<FT_UInt>(i), symbol.ByName("alpha"));
  // A program without a built-in encoding (a TrueType face) goes the usual way.
  TFontRec truetype = FontOnFace(liberation, 1);
  truetype.hasencoding = false;
  truetype.flags = 4;
  i = 0x41;
  GetType1GlyphCodeForCharCode(truetype, i, false);
  EXPECT_EQ(static_cast<FT_UInt>(i), liberation.ByUnicode(u'A'));
}

TEST(GlyphIndex, FallbacksFindGlyphsTheCharmapLacks) {
  MemoryFace liberation(testsupport::kLiberationSans);
  MemoryFace unnamed(testsupport::kLiberationSans, true);
  ASSERT_TRUE(liberation && unnamed) << "fonts-liberation2 is needed";
  ASSERT_EQ(unnamed.ByName("Euro"), 0u);
  const FT_UInt euro = liberation.ByUnicode(0x20AC);
  const FT_UInt bullet = liberation.ByUnicode(0x2022);
  ASSERT_NE(euro, 0u);

  TFontRec font = FontOnFace(liberation, 2);
  int32_t i = 0x80;  // WinAnsi Euro: not in a Unicode charmap
  GetType1GlyphCodeForCharCode(font, i, false);
  EXPECT_EQ(i, 0);
  i = 0x80;
  GetType1GlyphCodeForCharCode(font, i, true);  // by its glyph name
  EXPECT_EQ(static_cast<FT_UInt>(i), euro);

  // Without glyph names the Mac Roman charmap holds it (WinAnsi's bullet 0x95 is 0xA5 there);
  // the Unicode charmap is selected again afterwards.
  TFontRec bare = FontOnFace(unnamed, 2);
  ASSERT_TRUE(unnamed.SelectCharmap(3, 1));
  bare.charmapkind = 1;
  i = 0x95;
  GetType1GlyphCodeForCharCode(bare, i, true);
  EXPECT_EQ(static_cast<FT_UInt>(i), bullet);
  EXPECT_EQ(unnamed.face()->charmap->platform_id, 3);
  EXPECT_EQ(bare.charmapkind, 1);

  // Code 5 is in no charmap. Through a Unicode charmap it selects nothing (its 5th entry would
  // draw code 5 as "$"); where the codes cannot be characters the 5th entry (space ! " # $) stands
  // in.
  ASSERT_TRUE(unnamed.SelectCharmap(1, 0));
  ASSERT_EQ(FT_Get_Char_Index(unnamed.face(), 5), 0u);
  ASSERT_TRUE(unnamed.SelectCharmap(3, 1));
  i = 5;
  GetType1GlyphCodeForCharCode(bare, i, true);
  EXPECT_EQ(i, 0);
  bare.charmapkind = 3;
  i = 5;
  GetType1GlyphCodeForCharCode(bare, i, true);
  EXPECT_EQ(static_cast<FT_UInt>(i), liberation.ByUnicode(u'$'));
  bare.charmapkind = 1;

  // The switch the caller gives is used to go to Mac Roman and back.
  struct Calls {
    int select = 0, restore = 0;
    MemoryFace* face;
  } calls{0, 0, &unnamed};
  TCharmapSwitch sw;
  sw.context = &calls;
  sw.selectmac = [](void* c) {
    auto* k = static_cast<Calls*>(c);
    ++k->select;
    k->face->SelectCharmap(1, 0);
  };
  sw.restore = [](void* c) {
    auto* k = static_cast<Calls*>(c);
    ++k->restore;
    k->face->SelectCharmap(3, 1);
  };
  i = 0x95;
  GetType1GlyphCodeForCharCode(bare, i, true, sw);
  EXPECT_EQ(static_cast<FT_UInt>(i), bullet);
  EXPECT_EQ(calls.select, 1);
  EXPECT_EQ(calls.restore, 1);
}

TEST(GlyphIndex, ResolutionByKindOfFont) {
  MemoryFace liberation(testsupport::kLiberationSans);
  MemoryFace nimbus(testsupport::kNimbusSansType1);
  ASSERT_TRUE(liberation && nimbus);

  // CID-keyed: the CIDToGIDMap while both bytes lie inside it, then the CID itself for an
  // embedded program, then the charmap.
  TFontRec cid = FontOnFace(liberation, 4);
  cid.hasdescendant = true;
  cid.hascidtogid = true;
  cid.cidtogid = {0x00, 0x05, 0x01, 0x02};
  cid.cidtogidlen = 4;
  cid.programlen = 100;
  EXPECT_EQ(ResolveGlyphIndex(cid, 0), 5u);
  EXPECT_EQ(ResolveGlyphIndex(cid, 1), 0x102u);
  EXPECT_EQ(ResolveGlyphIndex(cid, 2), 2u);
  cid.cidtogidlen = 3;  // the map says it is shorter than its bytes
  EXPECT_EQ(ResolveGlyphIndex(cid, 1), 1u);
  cid.embedded = false;
  EXPECT_EQ(ResolveGlyphIndex(cid, 0x41), liberation.ByUnicode(0x41));
  cid.codesareglyphs = true;
  EXPECT_EQ(ResolveGlyphIndex(cid, 0x41), 0x41u);

  // /Differences names: a TrueType program through the name's Unicode value, a Type1 program
  // by name; codes without a name go the Type1 way.
  TFontRec tt = FontOnFace(liberation, 2);
  tt.istruetype = true;
  tt.hasdiffname[0x41] = true;
  tt.diffnames[0x41] = "Euro";
  tt.hasdiffname[0] = true;
  tt.diffnames[0] = "ccedilla";
  EXPECT_EQ(ResolveGlyphIndex(tt, 0x41), liberation.ByUnicode(0x20AC));
  EXPECT_EQ(ResolveGlyphIndex(tt, kZero), liberation.ByUnicode(0xE7));
  EXPECT_EQ(ResolveGlyphIndex(tt, 0x42), liberation.ByUnicode(0x42));
  TFontRec t1 = FontOnFace(nimbus, 1);
  t1.hasdiffname[0x41] = true;
  t1.diffnames[0x41] = "Euro";
  EXPECT_EQ(ResolveGlyphIndex(t1, 0x41), nimbus.ByName("Euro"));
  EXPECT_EQ(ResolveGlyphIndex(t1, 0x80), nimbus.ByName("Euro"));  // WinAnsi, by the encoding's name

  // Without an encoding a non-Type1 font goes through the charmap's code block.
  TFontRec symbolic = FontOnFace(liberation, 2);
  symbolic.hasencoding = false;
  EXPECT_EQ(ResolveGlyphIndex(symbolic, 0x41), liberation.ByUnicode(0x41));
  EXPECT_EQ(ResolveGlyphIndex(symbolic, 0x80), liberation.ByUnicode(0x20AC));  // after the fallbacks
}

// An installed face standing in for a CID font's program (missing, or refused by FreeType): its
// glyph numbers are not the file's, so neither the CIDToGIDMap nor the CID picks the glyph. The
// ToUnicode character does; a code of a Unicode CMap is its character; any other code draws
// nothing rather than the character that happens to have the CID's number.
TEST(GlyphIndex, StandInForACidFontNeverTakesCidsAsCharacters) {
  MemoryFace liberation(testsupport::kLiberationSans);
  ASSERT_TRUE(liberation);
  TFontRec cid = FontOnFace(liberation, 4);
  cid.hasdescendant = true;
  cid.codesareglyphs = true;  // /CIDToGIDMap /Identity
  cid.programlen = 100;
  cid.hascidtogid = true;
  cid.cidtogid = {0x00, 0x05, 0x00, 0x06};
  cid.cidtogidlen = 4;
  cid.standin = true;
  cid.tounicode = std::make_unique<TDynaArray<TToUnicodeRange>>();
  TToUnicodeRange* r = cid.tounicode->Add();
  r->from = r->to = 0x25;  // "B" as the subset numbered it
  r->dest = u'B';

  EXPECT_EQ(ResolveGlyphIndex(cid, 0x25), liberation.ByUnicode(u'B'));
  EXPECT_EQ(ResolveGlyphIndex(cid, 1), 0u);     // not the map's glyph 6
  EXPECT_EQ(ResolveGlyphIndex(cid, 0x32), 0u);  // not "2"
  cid.unicodecodes = true;                      // /UniGB-UTF16-H
  EXPECT_EQ(ResolveGlyphIndex(cid, 0x32), liberation.ByUnicode(u'2'));

  // The file's own program keeps its CIDs as glyphs.
  cid.standin = false;
  EXPECT_EQ(ResolveGlyphIndex(cid, 0x32), 0x32u);

  // The codes of a Shift-JIS CMap (90ms-RKSJ-H) reach the lookup as the characters of code page
  // 932 (the kanji for "day" was 0x93FA in the file).
  MemoryFace gothic("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf");
  ASSERT_TRUE(gothic);
  TFontRec sjis = FontOnFace(gothic, 4);
  sjis.hasdescendant = true;
  sjis.embedded = false;
  sjis.standin = true;
  sjis.codepage = 932;
  EXPECT_EQ(ResolveGlyphIndex(sjis, 0x65E5), gothic.ByUnicode(0x65E5));
  EXPECT_NE(gothic.ByUnicode(0x65E5), 0u);
  EXPECT_EQ(ResolveGlyphIndex(sjis, u'A'), gothic.ByUnicode(u'A'));
}
