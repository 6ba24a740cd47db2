#include <gtest/gtest.h>

#include "convert/WordTestSupport.h"

namespace {

using vellumor::TWordImportModel;
using vellumor::testword::AreaText;
using vellumor::testword::Feed;

// The page rules of the three header and footer pairs from the title-page and facing-pages flags.
TEST(WordSections, HeaderAndFooterPageRules) {
  struct Case {
    uint8_t title, facing;
    uint8_t first, even, odd;
  } cases[] = {{0, 0, 99, 99, 1}, {1, 0, 0, 99, 2}, {0, 1, 99, 3, 4}, {1, 1, 0, 5, 6}};
  for (const Case& c : cases) {
    TWordImportModel m;
    m.ResetSectionProperties();
    m.rd.sep.fTitlePage = c.title;
    m.rd.fFacingPages = c.facing;
    m.ApplyPageSetup();
    const uint8_t want[6] = {c.first, c.first, c.even, c.even, c.odd, c.odd};
    for (int a = 1; a <= 6; ++a) EXPECT_EQ(m.felder[static_cast<size_t>(a)].onall, want[a - 1]) << a;
  }
}

// Page size, margins and header distances; a header distance within 1 mm of the top margin puts
// the header text 13.06 mm above it; pages no printer has keep the default section.
TEST(WordSections, PageSetup) {
  struct Case {
    const char* name;
    uint32_t xa, ya, left, right, top, bottom, hdr;
    double width, mleft, mtop, htop;
  } cases[] = {
      {"letter defaults", 12240, 15840, 1800, 1800, 1440, 1440, 720, 215.899575, 31.7499375, 25.39995, 12.699975},
      {"header in the margin", 11906, 16838, 1134, 1134, 1440, 1440, 1440, 210.0082, 20.0024, 25.39995, 25.39995 - 13.0628},
      {"header within 1 mm", 11906, 16838, 1134, 1134, 1440, 1440, 1400, 210.0082, 20.0024, 25.39995, 25.39995 - 13.0628},
      {"page too small", 100, 15840, 10, 10, 1440, 1440, 720, 215.899575, 31.7499375, 25.39995, 12.699975},
      {"page too large", 40000, 15840, 1800, 1800, 1440, 1440, 720, 215.899575, 31.7499375, 25.39995, 12.699975},
      {"no text area", 12240, 15840, 7000, 6000, 1440, 1440, 720, 215.899575, 31.7499375, 25.39995, 12.699975},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWordImportModel m;
    m.ResetSectionProperties();
    vellumor::TWordSep& s = m.rd.sep;
    s.xaPage = c.xa, s.yaPage = c.ya, s.dxaLeft = c.left, s.dxaRight = c.right, s.dyaTop = c.top, s.dyaBottom = c.bottom;
    s.dyaHdrTop = s.dyaHdrBottom = c.hdr;
    m.ApplyPageSetup();
    EXPECT_NEAR(m.pagewidthmm, c.width, 0.01);
    EXPECT_NEAR(m.felder[0].marginleft, c.mleft, 0.01);
    EXPECT_NEAR(m.felder[0].margintop, c.mtop, 0.01);
    EXPECT_NEAR(m.felder[1].margintop, c.htop, 0.001);
    EXPECT_NEAR(m.felder[5].margintop, c.htop, 0.001);
    EXPECT_NEAR(m.felder[6].marginbottom, c.htop, 0.001);
    EXPECT_NEAR(m.felder[3].y2, c.mtop - 0.5, 0.01);
    EXPECT_NEAR(m.felder[4].y1, c.mtop - 0.5, 0.01);
    EXPECT_EQ(m.felder[3].marginleft, m.felder[0].marginleft);
    EXPECT_EQ(m.printerpagewidth, static_cast<int32_t>(m.pagewidthmm / 25.39995 * 600));
  }
}

// Section breaks: a continuous section adds no line; a next-page section ends the line as a page
// break; the lines take the columns of their section.
TEST(WordSections, SectionBreaksAndColumns) {
  TWordImportModel m;
  m.ResetSectionProperties();
  // Sections [0, 2) [2, 4) [4, 10): the second continuous with two columns, the third next page.
  m.rd.worddocument.assign(64, 0);
  const uint8_t continuous[] = {0x07, 0x00, 0x09, 0x30, 0x00, 0x0B, 0x50, 0x01, 0x00};
  const uint8_t nextpage[] = {0x03, 0x00, 0x09, 0x30, 0x02};
  std::copy(std::begin(continuous), std::end(continuous), m.rd.worddocument.begin() + 10);
  std::copy(std::begin(nextpage), std::end(nextpage), m.rd.worddocument.begin() + 30);
  m.rd.sectioncps = {0, 2, 4, 10};
  m.rd.sectionsepx = {0xFFFFFFFF, 10, 30};
  m.rd.cp = 0;
  Feed(m, u"a\x0C" u"b\x0C" u"cd");
  const auto& z = m.felder[0].zeilen;
  ASSERT_EQ(z.size(), 2u);
  EXPECT_EQ(AreaText(m, 0), u"ab\ncd");
  EXPECT_EQ(z[0].breakkind, 3);
  EXPECT_EQ(z[0].anzspalten, 2);  // the last character of the line was in the two-column section
  EXPECT_EQ(z[1].anzspalten, 1);
  EXPECT_TRUE(m.ApplySectionAt(2));
  EXPECT_FALSE(m.ApplySectionAt(3));
  EXPECT_FALSE(m.ApplySectionAt(11));
}

// Header and footer stories go into their areas after the line each holds.
TEST(WordSections, HeaderStoriesIntoTheirAreas) {
  vellumor::testword::MiniDoc doc;
  // Main story "Body\r", then the header story: six separator stories (empty), then even header,
  // odd header, even footer, odd footer, first header, first footer.
  const uint32_t at = doc.PlaceText8("Body\rEH\rOH\rEF\rOF\rFH\rFF\r");
  doc.ccpText = 5;
  doc.SetPieces({{0, (at * 2) | 0x40000000u}}, 26);
  const uint32_t hdd = static_cast<uint32_t>(doc.table.size());
  for (uint32_t cp : {0u, 0u, 0u, 0u, 0u, 0u, 0u, 3u, 6u, 9u, 12u, 15u, 18u, 21u})
    vellumor::testword::Append32(doc.table, cp);
  doc.Fib32(0xF2, hdd);
  doc.Fib32(0xF6, 14 * 4);
  TWordImportModel m;
  ASSERT_TRUE(m.OpenWordBytes(doc.Bytes()));
  EXPECT_EQ(AreaText(m, 0), u"Body\n");
  const char16_t* want[7] = {nullptr, u"FH\n", u"FF\n", u"EH\n", u"EF\n", u"OH\n", u"OF\n"};
  for (int a = 1; a <= 6; ++a) EXPECT_EQ(AreaText(m, a), want[a]) << a;
}

}  // namespace
