#include <gtest/gtest.h>

#include <string>

#include "convert/WordTestSupport.h"

namespace {

using vellumor::TWordImportModel;
using vellumor::testword::AreaText;
using vellumor::testword::Feed;

TEST(WordCharacters, IcoAndShadingColours) {
  struct Ico {
    uint32_t index;
    uint32_t colour;
  } icos[] = {{0, 0}, {1, 0}, {2, 0xFF0000}, {6, 0x0000FF}, {7, 0x00FFFF}, {8, 0xFFFFFF}, {16, 0xC0C0C0}, {17, 0}, {31, 0}};
  for (const Ico& c : icos) EXPECT_EQ(TWordImportModel::IcoToColor(c.index), c.colour) << c.index;
  struct Shade {
    uint32_t fore, back, ipat, colour;
  } shades[] = {
      {0x0000FF, 0xFFFFFF, 8, 0x7F7FFF},    // 50 %: red 255, green 127, blue 127
      {0x0000FF, 0xFFFFFF, 1, 0x0000FF},    // solid: the foreground
      {0x0000FF, 0xFFFFFF, 0, 0xFFFFFF},    // clear: the background
      {0x0000FF, 0xFFFFFF, 30, 0xFFFFFF},   // no such pattern: the background
      {0xFFFFFF, 0x000000, 35, 0x060606},   // 2.5 %
      {0xFFFFFF, 0x000000, 62, 0xF7F7F7},   // 97 %
      {0xFFFFFF, 0x000000, 20, 0x7F7F7F},   // a hatch pattern counts as 50 %
  };
  for (const Shade& s : shades) EXPECT_EQ(TWordImportModel::ShadingColor(s.fore, s.back, s.ipat), s.colour) << s.ipat;
}

// Field codes are dropped while results stay, also when fields nest inside a field's code.
TEST(WordCharacters, FieldCodesNest) {
  struct Case {
    const char16_t* story;
    const char16_t* text;
  } cases[] = {
      {u"a\x13 PAGE \x14" u"3\x15" u"b", u"a3b"},
      {u"\x13 IF \x13 PAGE \x14" u"1\x15 = 1 \"x\" \x14" u"x\x15!", u"x!"},
      {u"\x13 a \x13 b \x13 c \x15 d \x15 e \x15" u"f", u"f"},
      {u"\x15\x14plain", u"plain"},  // stray ends and separators change nothing
  };
  for (const Case& c : cases) {
    TWordImportModel m;
    Feed(m, c.story);
    EXPECT_EQ(AreaText(m, 0), c.text);
  }
}

// Hyphens, the field-vanish flag, breaks and list numbering.
TEST(WordCharacters, CharactersAndBreaks) {
  TWordImportModel m;
  Feed(m, u"a\x1E" u"b\x1F" u"c\x0B" u"d\r");
  m.rd.pap.ilfo = 1;
  Feed(m, u"item\r");
  m.rd.pap.fNoLnn = 1;
  Feed(m, u"plain\r");
  EXPECT_EQ(AreaText(m, 0), u"a-b-c\nd\nitem\nplain\n");
  const auto& z = m.felder[0].zeilen;
  EXPECT_EQ(z[0].breakkind, 2);
  EXPECT_EQ(z[1].breakkind, 1);
  EXPECT_EQ(z[1].Absatz.aufztyp, 0);
  EXPECT_EQ(z[2].Absatz.aufztyp, 2);
  EXPECT_EQ(z[3].Absatz.aufztyp, 0);
}

// Fonts of characters: highlight, shading, the font number past the name list, size and effects.
TEST(WordCharacters, FontEntries) {
  TWordImportModel m;
  m.rd.fontnames = {u"A", u"B", u"C", u"D", u"Arial"};
  m.rd.chp.ftcAscii = 7;  // font 7 of 5
  m.rd.chp.fHighlight = 1;
  m.rd.chp.icoHighlight = 7;
  Feed(m, u"h");
  m.rd.chp = {};
  m.rd.chp.ftcAscii = 4;
  m.rd.chp.shd = 6 | (8 << 5) | (8 << 10);  // red on white, 50 %
  m.rd.chp.hps = 28;
  m.rd.chp.kul = 3;
  m.rd.chp.flags0 = vellumor::chpBold | vellumor::chpSmallCaps;
  m.rd.chp.flags1 = vellumor::chpStrike;
  Feed(m, u"s");
  const auto& chars = m.felder[0].zeilen[0].zeichen;
  const vellumor::TMyFont& h = m.GlobalFonts[static_cast<size_t>(chars[0].font)];
  EXPECT_EQ(h.Name, u"Times New Roman");
  EXPECT_EQ(h.bkcol, 0x00FFFFu);
  EXPECT_FALSE(h.transp);
  EXPECT_EQ(h.Size, 10);
  const vellumor::TMyFont& s = m.GlobalFonts[static_cast<size_t>(chars[1].font)];
  EXPECT_EQ(s.Name, u"Arial");
  EXPECT_EQ(s.bkcol, 0x7F7FFFu);
  EXPECT_FALSE(s.transp);
  EXPECT_EQ(s.Size, 14);
  EXPECT_EQ(s.Style, vellumor::fsBold | vellumor::fsUnderline | vellumor::fsStrikeOut);
  EXPECT_EQ(s.ops, (1 << 2) | (1 << 5) | (1 << 10));
}

// Table rows: cells matching the definition become cell lines; a mismatch keeps plain lines; a
// cell of two paragraphs is one line with a paragraph mark carrying the second's format.
TEST(WordCharacters, TableRows) {
  for (int itc : {3, 4}) {
    SCOPED_TRACE(itc);
    TWordImportModel m;
    m.rd.pap.fInTable = 1;
    Feed(m, u"A\x07" u"B1\rB2\x07" u"C\x07");
    m.rd.pap.fTtp = 1;
    m.rd.tablestate.itcMac = itc;
    for (int k = 0; k <= itc; ++k) m.rd.tablestate.boundaries[static_cast<size_t>(k)] = 1440 * k;
    m.rd.tablestate.shadings[1] = 6 | (8 << 5) | (8 << 10);
    Feed(m, u"\x07");
    const auto& z = m.felder[0].zeilen;
    ASSERT_EQ(z.size(), 4u);
    EXPECT_EQ(z[1].zeichen.size(), 5u);
    EXPECT_EQ(z[1].zeichen[2].c, 13);
    ASSERT_NE(z[1].zeichen[2].TempAbsatz, nullptr);
    EXPECT_EQ(z[1].zeichen[2].TempAbsatz->ezlinks, 2.5);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(z[static_cast<size_t>(i)].breakkind, 1);
      EXPECT_EQ(z[static_cast<size_t>(i)].tablecols, itc == 3 ? 3 : 1);
      EXPECT_EQ(z[static_cast<size_t>(i)].Tablecol, itc == 3 ? i : 0);
      EXPECT_EQ(z[static_cast<size_t>(i)].tabletop, itc == 3);
    }
    if (itc == 3) {
      EXPECT_NEAR(z[0].tablewidthpro, 25.39995, 1e-9);
      EXPECT_EQ(z[1].design.bkcolor, 0x7F7FFFu);
      EXPECT_FALSE(z[1].design.transpbk);
      EXPECT_TRUE(z[0].design.transpbk);
      EXPECT_EQ(z[0].design.linew0, 0.75);
    }
    EXPECT_EQ(m.rd.tablestate.itcMac, 0);  // reset after the row
  }
}

// The model's records: shared font entries, insertion in the middle, the raised entry of
// RenderChar, and the measuring page.
TEST(WordModel, FontsInsertionAndMeasuring) {
  TWordImportModel m;
  vellumor::TMyFont a;
  a.Name = u"Arial";
  vellumor::TMyFont b = a;
  b.Name = u"arial";
  EXPECT_EQ(m.GetNewFontIndex(a), m.GetNewFontIndex(a));
  EXPECT_NE(m.GetNewFontIndex(a), m.GetNewFontIndex(b));

  Feed(m, u"ac");
  m.cchar = 1;
  vellumor::Teinzeichen* z = m.NewChar();
  ASSERT_NE(z, nullptr);
  z->c = u'b';
  EXPECT_EQ(AreaText(m, 0), u"abc");
  EXPECT_EQ(m.cchar, 1);

  auto& chars = m.felder[0].zeilen[0].zeichen;
  chars[2].c = u'a';
  const int32_t shared = chars[0].font;
  ASSERT_EQ(chars[2].font, shared);
  m.RenderChar(&chars[0], true, u"a");
  EXPECT_NE(chars[0].font, shared);  // raised in an entry of its own
  EXPECT_FALSE(TWordImportModel::GettingOps(m.GlobalFonts[static_cast<size_t>(shared)].ops, 8));
  m.RenderChar(&chars[2], false, u"a");
  EXPECT_LT(chars[0].w, chars[2].w);
  EXPECT_GT(chars[0].w, 0.4 * chars[2].w);

  // A 1-point superscript is measured with a 1-point font, not a 0-point one.
  vellumor::TMyFont tiny;
  tiny.Name = u"Times New Roman";
  tiny.Size = 1;
  chars[1].font = m.GetNewFontIndex(tiny);
  m.RenderChar(&chars[1], true, u"b");
  EXPECT_GT(chars[1].w, 0);

  m.printerdpi = 600;
  m.SetPrinterProps();
  EXPECT_EQ(m.printerpagewidth, 4960);
  EXPECT_EQ(m.printerpageheight, 7015);
}

// Areas: the window's first areas, and deleting an area in the middle of a chain.
TEST(WordModel, AreasAndDeletion) {
  TWordImportModel m;
  ASSERT_EQ(m.feldanz, 7);
  EXPECT_EQ(m.felder[1].kind, 1);
  EXPECT_EQ(m.felder[2].kind, 2);
  EXPECT_EQ(m.felder[5].onall, 1);
  EXPECT_EQ(m.felder[1].onall, 99);
  EXPECT_EQ(m.felder[2].y1, 24.5);
  EXPECT_TRUE(m.felder[2].y1frombottom);
  for (int i = 0; i < 3; ++i) m.NewPage(true);
  // Chain 7 -> 8 -> 9.
  m.felder[7].nextfeld = 8;
  m.felder[8].prevfeld = 7;
  m.felder[8].nextfeld = 9;
  m.felder[9].prevfeld = 8;
  m.felder[8].zeilen[0].zeichen.push_back({});
  m.felder[8].zeilen[0].zeichen.back().feldformel = u"page";
  m.DeleteField(8);
  ASSERT_EQ(m.feldanz, 9);
  EXPECT_EQ(m.felder[7].nextfeld, -1);
  EXPECT_EQ(m.felder[8].prevfeld, -1);
  m.felder[7].nextfeld = 8;
  m.felder[8].prevfeld = 7;
  m.DeleteField(1);
  EXPECT_EQ(m.felder[6].nextfeld, 7);
  EXPECT_EQ(m.felder[7].prevfeld, 6);
  m.FreeFields();
  EXPECT_EQ(m.feldanz, 0);
}

}  // namespace

// A field's texts belong to their character: a copy (the layout copies characters between lines)
// changes apart from the original, and an empty text is no text.
TEST(WordModel, FieldTextsBelongToTheirCharacter) {
  vellumor::Teinzeichen page;
  page.typ = 4;
  page.feldformel = u"page";
  page.feldinhalt = u"1";
  vellumor::Teinzeichen copy = page;
  copy.feldinhalt = u"12";
  EXPECT_EQ(page.feldinhalt, u"1");
  EXPECT_EQ(copy.feldinhalt, u"12");
  EXPECT_EQ(copy.feldformel, u"page");
  copy = page;
  EXPECT_EQ(copy.feldinhalt, u"1");
  copy.feldinhalt = u"";
  EXPECT_TRUE(copy.feldinhalt.empty());
  EXPECT_EQ(copy.feldinhalt, u"");
  EXPECT_EQ(page.feldinhalt, u"1");
}
