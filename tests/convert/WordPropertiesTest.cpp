#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "convert/WordTestSupport.h"

namespace {

using vellumor::TWordImportModel;
using Bytes = std::vector<uint8_t>;

void Apply(TWordImportModel& m, const Bytes& sprms) { m.ApplySprms(sprms.data(), sprms.size()); }

// Toggles against a bold style: 0x81 inverts, 0x80 keeps, 0 and 1 set; other operands keep.
TEST(WordProperties, TogglesOnABoldStyle) {
  struct Case {
    uint8_t operand;
    bool bold;
  } cases[] = {{0x81, false}, {0x80, true}, {0x00, false}, {0x01, true}, {0x7F, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operand);
    TWordImportModel m;
    m.rd.chp.flags0 = vellumor::chpBold;
    Apply(m, {0x35, 0x08, c.operand});
    EXPECT_EQ((m.rd.chp.flags0 & vellumor::chpBold) != 0, c.bold);
  }
}

// Character SPRMs with their operands, one table.
TEST(WordProperties, CharacterSprms) {
  TWordImportModel m;
  m.rd.chp.kul = 3;  // double underline from the style
  Apply(m, {0x3E, 0x2A, 0x01,               // sprmCKul single
            0x42, 0x2A, 0x06,               // sprmCIco red
            0x48, 0x2A, 0x01,               // sprmCIss superscript
            0x43, 0x4A, 0x30, 0x00,         // sprmCHps 24 pt
            0x4F, 0x4A, 0x03, 0x00,         // sprmCRgFtc0 font 3
            0x0C, 0x2A, 0x07,               // sprmCHighlight yellow
            0x66, 0x48, 0x26, 0x20,         // sprmCShd80
            0x03, 0x6A, 0x10, 0x00, 0x00, 0x00});  // sprmCPicLocation
  EXPECT_EQ(m.rd.chp.kul, 1);
  EXPECT_EQ(m.rd.chp.ico, 6);
  EXPECT_EQ(m.rd.chp.iss, 1);
  EXPECT_EQ(m.rd.chp.hps, 48);
  EXPECT_EQ(m.rd.chp.ftcAscii, 3);
  EXPECT_EQ(m.rd.chp.icoHighlight, 7);
  EXPECT_EQ(m.rd.chp.fHighlight, 1);
  EXPECT_EQ(m.rd.chp.shd, 0x2026);
  EXPECT_EQ(m.rd.chp.fcPic, 16);
  EXPECT_TRUE(m.rd.chp.flags1 & vellumor::chpSpec);
  // An operand that would run past its list is not applied, nor anything after it.
  Apply(m, {0x43, 0x4A, 0x10});
  EXPECT_EQ(m.rd.chp.hps, 48);
}

// sprmCPlain returns to the paragraph style's CHP but keeps a picture run a picture run.
TEST(WordProperties, PlainKeepsSpecial) {
  TWordImportModel m;
  m.rd.snapshotchp.hps = 22;
  m.rd.chp.flags0 = vellumor::chpBold | vellumor::chpItalic;
  m.rd.chp.flags1 = vellumor::chpSpec;
  Apply(m, {0x33, 0x2A, 0x00});
  EXPECT_EQ(m.rd.chp.flags0, 0);
  EXPECT_EQ(m.rd.chp.hps, 22);
  EXPECT_TRUE(m.rd.chp.flags1 & vellumor::chpSpec);
}

// sprmCIstd applies the character style's own list on top; a style naming itself (or another
// style naming it back) is applied once, not without end.
TEST(WordProperties, CharacterStyleListsAndSelfNamingStyles) {
  TWordImportModel m;
  m.EnsureStyle(12);
  m.rd.styles[11].character = true;
  m.rd.styles[11].ownsprms = {0x36, 0x08, 0x01, 0x42, 0x2A, 0x06, 0x30, 0x4A, 0x0B, 0x00};  // italic, red, itself
  m.rd.styles[12].ownsprms = {0x35, 0x08, 0x81, 0x30, 0x4A, 0x0C, 0x00};  // invert bold, itself
  m.rd.chp = {};
  Apply(m, {0x30, 0x4A, 0x0B, 0x00});
  EXPECT_TRUE(m.rd.chp.flags0 & vellumor::chpItalic);
  EXPECT_EQ(m.rd.chp.ico, 6);
  Apply(m, {0x30, 0x4A, 0x0C, 0x00});
  EXPECT_TRUE(m.rd.chp.flags0 & vellumor::chpBold);  // inverted once
  Apply(m, {0x30, 0x4A, 0x40, 0x00});  // no such style: nothing
  EXPECT_EQ(m.rd.chp.ico, 6);
}

// Paragraph and section SPRMs: signed operands, the nesting floor, margin magnitudes.
TEST(WordProperties, ParagraphAndSectionSprms) {
  TWordImportModel m;
  m.rd.pap.dxaLeft = 360;
  Apply(m, {0x10, 0x46, 0x30, 0xFD});  // sprmPNest80 -720
  EXPECT_EQ(m.rd.pap.dxaLeft, 0);
  Apply(m, {0x0F, 0x84, 0x2C, 0x01, 0x11, 0x84, 0x38, 0xFF,  // dxaLeft 300, dxaLeft1 -200
            0x12, 0x64, 0x68, 0x01, 0x00, 0x00,               // line 360 exactly-or-at-least
            0x03, 0x24, 0x01, 0x16, 0x24, 0x01, 0x17, 0x24, 0x01, 0x0B, 0x46, 0x02, 0x00});
  EXPECT_EQ(m.rd.pap.dxaLeft, 300);
  EXPECT_EQ(m.rd.pap.dxaLeft1, -200);
  EXPECT_EQ(m.rd.pap.dyaLine, 360);
  EXPECT_EQ(m.rd.pap.fMultLinespace, 0);
  EXPECT_EQ(m.rd.pap.jc, 1);
  EXPECT_EQ(m.rd.pap.fInTable, 1);
  EXPECT_EQ(m.rd.pap.fTtp, 1);
  EXPECT_EQ(m.rd.pap.ilfo, 2);
  Apply(m, {0x23, 0x90, 0x60, 0xFA,   // sprmSDyaTop -1440
            0x24, 0x90, 0xA0, 0x05,   // sprmSDyaBottom 1440
            0x0B, 0x50, 0x01, 0x00,   // two columns
            0x09, 0x30, 0x00, 0x0A, 0x30, 0x01, 0x1F, 0xB0, 0x60, 0x2E});
  EXPECT_EQ(m.rd.sep.dyaTop, 1440u);
  EXPECT_EQ(m.rd.sep.dyaBottom, 1440u);
  EXPECT_EQ(m.rd.sep.ccolM1, 1);
  EXPECT_EQ(m.rd.sep.bkc, 0);
  EXPECT_EQ(m.rd.sep.fTitlePage, 1);
  EXPECT_EQ(m.rd.sep.xaPage, 11872u);
}

Bytes Tabs(std::vector<int16_t> del, std::vector<std::pair<int16_t, uint8_t>> add) {
  Bytes op{static_cast<uint8_t>(del.size())};
  for (int16_t d : del) op.insert(op.end(), {static_cast<uint8_t>(d), static_cast<uint8_t>(d >> 8)});
  op.push_back(static_cast<uint8_t>(add.size()));
  for (auto& a : add) op.insert(op.end(), {static_cast<uint8_t>(a.first), static_cast<uint8_t>(a.first >> 8)});
  for (auto& a : add) op.push_back(a.second);
  Bytes sprm{0x0D, 0xC6, static_cast<uint8_t>(op.size())};
  sprm.insert(sprm.end(), op.begin(), op.end());
  return sprm;
}

// Tab changes: inserted in order, an existing position replaced, a 65th refused, deletions, and
// counts that claim more than the operand holds.
TEST(WordProperties, TabChanges) {
  TWordImportModel m;
  Apply(m, Tabs({}, {{1440, 0x02}, {720, 0x00}, {2880, 0x0B}}));
  ASSERT_EQ(m.rd.pap.itbdMac, 3);
  EXPECT_EQ(m.rd.pap.rgdxaTab[0], 720);
  EXPECT_EQ(m.rd.pap.rgdxaTab[2], 2880);
  Apply(m, Tabs({720}, {{1440, 0x03}}));
  ASSERT_EQ(m.rd.pap.itbdMac, 2);
  EXPECT_EQ(m.rd.pap.rgdxaTab[0], 1440);
  EXPECT_EQ(m.rd.pap.rgtbd[0], 0x03);
  std::vector<std::pair<int16_t, uint8_t>> many;
  for (int i = 0; i < 70; ++i) many.push_back({static_cast<int16_t>(100 + i * 10), 0});
  Apply(m, Tabs({}, many));
  EXPECT_EQ(m.rd.pap.itbdMac, 64);
  Apply(m, Tabs({}, {{5, 1}}));  // a 65th stop
  EXPECT_EQ(m.rd.pap.itbdMac, 64);
  EXPECT_NE(m.rd.pap.rgdxaTab[0], 5);
  // A deletion count of 200 in a four-byte operand changes nothing.
  Apply(m, {0x0D, 0xC6, 0x04, 200, 0x64, 0x00, 0x00});
  EXPECT_EQ(m.rd.pap.itbdMac, 64);
}

// Table definitions: boundaries and shadings stored; a definition shorter than its cell count
// forgets the collected cells and keeps the old boundaries.
TEST(WordProperties, TableDefinitions) {
  TWordImportModel m;
  m.rd.tablestate.collectedcells = 2;
  // sprmTDefTable: size 1 + 1 + 4 x 2 + 1, itcMac 3, boundaries 0, 1000, 2000, 3000.
  Apply(m, {0x08, 0xD6, 0x0B, 0x00, 0x03, 0x00, 0x00, 0xE8, 0x03, 0xD0, 0x07, 0xB8, 0x0B, 0x00,
            0x09, 0xD6, 0x06, 0x26, 0x20, 0x00, 0x00, 0x01, 0x00});
  EXPECT_EQ(m.rd.tablestate.itcMac, 3);
  EXPECT_EQ(m.rd.tablestate.boundaries[3], 3000);
  EXPECT_EQ(m.rd.tablestate.shadings[0], 0x2026);
  EXPECT_EQ(m.rd.tablestate.shadings[2], 1);
  EXPECT_EQ(m.rd.tablestate.collectedcells, 2);
  Apply(m, {0x08, 0xD6, 0x04, 0x00, 0x0A, 0x00, 0x00});  // ten cells, one boundary
  EXPECT_EQ(m.rd.tablestate.collectedcells, 0);
  EXPECT_EQ(m.rd.tablestate.boundaries[1], 1000);
}

// Property pages: the run holding the FC is applied; runs whose entries would lie past the page
// (a run count of 255) are not read; a page number past the stream gives no page.
TEST(WordProperties, PropertyPagesStayInsideTheirPage) {
  TWordImportModel m;
  m.EnsureStyle(0);
  m.rd.worddocument.assign(3 * 512, 0);
  auto page = [&](size_t n) { return m.rd.worddocument.data() + n * 512; };
  // Page 1: character runs [100, 200) bold and [200, 300) plain.
  uint8_t* p = page(1);
  vellumor::testcfb::Put32(m.rd.worddocument, 512 + 0, 100);
  vellumor::testcfb::Put32(m.rd.worddocument, 512 + 4, 200);
  vellumor::testcfb::Put32(m.rd.worddocument, 512 + 8, 300);
  p[12] = 100;  // run 1's properties at 200
  p[13] = 0;
  p[200] = 3;
  p[201] = 0x35, p[202] = 0x08, p[203] = 0x01;
  p[511] = 2;
  // Page 2: the same runs, but 255 of them claimed.
  std::copy(p, p + 512, page(2));
  page(2)[511] = 255;
  m.rd.table.clear();
  auto bintable = [&](uint32_t pn) {
    Bytes t;
    for (uint32_t v : {100u, 300u, pn}) vellumor::testword::Append32(t, v);
    return t;
  };
  for (uint32_t pn : {1u, 2u, 9u}) {
    SCOPED_TRACE(pn);
    m.rd.table = bintable(pn);
    vellumor::TWordBinTable chp;
    m.ReadBinTable(0, 12, chp);
    ASSERT_EQ(chp.pages.size(), 1u);
    EXPECT_EQ(chp.pages[0] != nullptr, pn != 9);
    m.rd.chp = {};
    m.LoadRunProperties(chp, vellumor::TRunKind::Character, 150);
    EXPECT_EQ((m.rd.chp.flags0 & vellumor::chpBold) != 0, pn == 1);
  }
}

}  // namespace
