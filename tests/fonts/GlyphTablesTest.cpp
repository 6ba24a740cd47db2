#include "fonts/GlyphTables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "fonts/FontRec.h"

using namespace vellumor;

namespace {

std::u16string U16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

TEST(LatinCharsetTable, RowsAreSortedWithTheSecondSpaceAfterTheFirst) {
  InitCharsetTables();
  const auto& names = CharsetNames();
  int spaces = 0;
  for (int r = 0; r < kCharsetRowCount; ++r) {
    if (names[r] == "space") ++spaces;
    if (r > 0) {
      EXPECT_LE(names[r - 1], names[r]) << "row " << r;
    }
    // Every row's glyph has a Unicode value, so the Unicode column is never empty.
    EXPECT_NE(CharsetCode(r, kUnicodeColumn), 0) << names[r];
  }
  EXPECT_EQ(spaces, 2);
  EXPECT_EQ(names.front(), "A");
  EXPECT_EQ(names.back(), "zero");
}

TEST(LatinCharsetTable, CharCodeToGlyphName) {
  struct Case {
    int32_t code;
    int column;
    std::string name;
  } cases[] = {
      {202, kMacRomanColumn, "space"},  // MacRoman's second space, from the extra row
      {32, kMacRomanColumn, "space"},
      {128, kWinAnsiColumn, "Euro"},
      {149, kPdfDocColumn, "Lslash"},
      {138, kPdfDocColumn, "minus"},
      {65, kUnicodeColumn, "A"},
      {176, kWinAnsiColumn, "degree"},
      {39, kStandardColumn, "quoteright"},
      {39, kWinAnsiColumn, "quotesingle"},
      {219, kMacRomanColumn, "currency"},
      {7, kWinAnsiColumn, std::string(1, '\x07')},  // no row: the code as text
      {0, kStandardColumn, std::string(1, '\0')},   // empty entries never match code 0
      {65, 9, "A"},                                 // no such column: the code as text
  };
  for (const Case& c : cases) EXPECT_EQ(CharCodeToGlyphName(c.code, c.column), c.name) << c.code << "/" << c.column;
}

TEST(LatinCharsetTable, GlyphNameToCharCode) {
  EXPECT_EQ(GlyphNameToCharCode("Euro", kStandardColumn), 0);
  EXPECT_EQ(GlyphNameToCharCode("ring", kWinAnsiColumn), 0);
  EXPECT_EQ(GlyphNameToCharCode("bullet", kPdfDocColumn), 128);
  EXPECT_EQ(GlyphNameToCharCode("Bullet", kWinAnsiColumn), 0);  // case matters
  EXPECT_EQ(GlyphNameToCharCode("space", kMacRomanColumn), 32);  // the first row wins
  EXPECT_EQ(GlyphNameToCharCode("eacute", kMacRomanColumn), 142);
  EXPECT_EQ(GlyphNameToCharCode("nbspace", kWinAnsiColumn), 0);  // not a row of its own
  EXPECT_EQ(GlyphNameToCharCode("", kWinAnsiColumn), 0);
}

TEST(LatinCharsetTable, RecodeCharCode) {
  struct Case {
    int32_t code;
    int from, to;
    int32_t expected;
  } cases[] = {
      {128, kWinAnsiColumn, kUnicodeColumn, 0x20AC},
      {200, kStandardColumn, kUnicodeColumn, 168},  // dieresis
      {233, kWinAnsiColumn, kMacRomanColumn, 142},  // eacute
      {65, kStandardColumn, kMacRomanColumn, 65},
      {1, kPdfDocColumn, kUnicodeColumn, 1},        // no row
      {0, kStandardColumn, kUnicodeColumn, 0},
      {202, kMacRomanColumn, kWinAnsiColumn, 32},
      {202, kStandardColumn, kWinAnsiColumn, 202},  // ring has no WinAnsi code: kept
      {0x2212, kUnicodeColumn, kPdfDocColumn, 138},
  };
  for (const Case& c : cases) EXPECT_EQ(RecodeCharCode(c.code, c.from, c.to), c.expected) << c.code;
}

// The byte codes are looked up through an index: every code of every column pair gives what the
// walk over the rows gives (the first row with the code; the code itself without one or when
// that row has no entry in the target column).
TEST(LatinCharsetTable, RecodeCharCodeAgreesWithTheRowsForEveryByteCode) {
  for (int from = 0; from < kCharsetColumns; ++from)
    for (int to = 0; to < kCharsetColumns; ++to)
      for (int32_t code = 0; code < 300; ++code) {
        int32_t expected = code;
        for (int r = 0; code != 0 && r < kCharsetRowCount; ++r)
          if (CharsetCode(r, from) == code) {
            expected = CharsetCode(r, to) != 0 ? CharsetCode(r, to) : code;
            break;
          }
        ASSERT_EQ(RecodeCharCode(code, from, to), expected) << code << " " << from << " " << to;
      }
}

TEST(GlyphList, NameToUnicodeFindsBothEndsAndNothingOutside) {
  EXPECT_EQ(GlyphNameToUnicode("A"), 65);              // first entry
  EXPECT_EQ(GlyphNameToUnicode("zukatakana"), 0x30BA);  // last entry
  EXPECT_EQ(GlyphNameToUnicode("afii57636"), 0x20AA);
  EXPECT_EQ(GlyphNameToUnicode("dalethatafpatah"), 0x05D3);  // several values: the first
  EXPECT_EQ(GlyphNameToUnicode("0"), 0);                     // sorts before A
  EXPECT_EQ(GlyphNameToUnicode("zz"), 0);                    // after zukatakana
  EXPECT_EQ(GlyphNameToUnicode(""), 0);
  EXPECT_EQ(GlyphNameToUnicode("a"), 0x61);
  EXPECT_EQ(GlyphNameToUnicode("eacut"), 0);
}

TEST(GlyphList, UnicodeToGlyphNameTakesTheFirstNameInOrder) {
  EXPECT_EQ(UnicodeToGlyphName(0x00A0), "nbspace");
  EXPECT_EQ(UnicodeToGlyphName(0x0020), "space");
  EXPECT_EQ(UnicodeToGlyphName(0x00B7), "middot");  // before periodcentered
  EXPECT_EQ(UnicodeToGlyphName(0x20AC), "Euro");
  EXPECT_EQ(UnicodeToGlyphName(0), "");
  EXPECT_EQ(UnicodeToGlyphName(0x10000), "");
  // Every Latin row's glyph comes back as a name with the same value.
  for (const std::string& name : CharsetNames())
    EXPECT_EQ(GlyphNameToUnicode(UnicodeToGlyphName(GlyphNameToUnicode(name))), GlyphNameToUnicode(name)) << name;
}

TEST(CMapNames, CodePages) {
  struct Case {
    std::string name;
    int32_t codepage;
  } cases[] = {
      {"/90ms-RKSJ-H", 932}, {"90ms-RKSJ-H", 0},     {"/83pv-RKSJ-H", 932},    {"/GBK-EUC-V", 936},
      {"/ETenms-B5-H", 950}, {"/ETenms-B5-V", 0},    {"/KSCms-UHC-HW-V", 949}, {"/KSCpc-EUC-H", 949},
      {"/Identity-H", 0},    {"/UniJIS-UCS2-H", 0},  {"/90ms-RKSJ-H ", 0},     {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CMapNameToCodePage(c.name), c.codepage) << c.name;
}

TEST(ParseCharSet, FillsCodesAndNamesInListOrder) {
  std::array<int16_t, 256> codes;
  for (int i = 0; i < 256; ++i) codes[i] = static_cast<int16_t>(1000 + i);
  TFontRec font;
  ParseCharSet(U16("(/A/bullet/nonesuch)"), codes, &font);
  EXPECT_EQ(codes[0], 65);
  EXPECT_EQ(codes[1], 149);
  EXPECT_EQ(codes[2], 32);
  EXPECT_EQ(codes[3], 1003);
  EXPECT_EQ(codes[255], 1255);
  EXPECT_EQ(font.charsetnames[0], u"A");
  EXPECT_EQ(font.charsetnames[1], u"bullet");
  EXPECT_EQ(font.charsetnames[2], u"nonesuch");
  EXPECT_EQ(font.charsetnames[3], u"");
}

TEST(ParseCharSet, KeepsBlanksInNamesAndStopsAt256) {
  std::array<int16_t, 256> codes{};
  TFontRec font;
  // A blank before the next slash is part of the name, which is then unknown; a line
  // continuation disappears with the delimiters.
  ParseCharSet(U16("(/A /Euro\\\n/ring)"), codes, &font);
  EXPECT_EQ(codes[0], 32);
  EXPECT_EQ(font.charsetnames[0], u"A ");
  EXPECT_EQ(codes[1], 128);
  EXPECT_EQ(codes[2], 32);  // ring has no WinAnsi code
  EXPECT_EQ(font.charsetnames[2], u"ring");

  std::string many;
  for (int i = 0; i < 300; ++i) many += i < 256 ? "/B" : "/C";
  codes.fill(-1);
  ParseCharSet(U16(many), codes, nullptr);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(codes[i], 66) << i;
}

// The ZapfDingbats codes are those of the URW Dingbats metrics the program draws with.
TEST(ZapfDingbatsTable, MatchesTheInstalledDingbatsMetrics) {
  std::ifstream afm("/usr/share/fonts/type1/urw-base35/D050000L.afm");
  if (!afm) GTEST_SKIP() << "fonts-urw-base35 is not installed";
  std::map<int, std::string> metrics;
  std::string line;
  while (std::getline(afm, line)) {
    if (line.rfind("C ", 0) != 0) continue;
    std::istringstream in(line);
    std::string c, semi, n, name;
    int code = 0;
    in >> c >> code;
    auto at = line.find("; N ");
    if (at == std::string::npos) continue;
    std::istringstream(line.substr(at + 4)) >> name;
    metrics[code] = name;
  }
  std::map<int, std::string> table;
  for (const TZapfDingbatsEntry& e : ZapfDingbatsTable()) {
    std::string code = e.code;
    ASSERT_EQ(code.size(), 3u);
    int value = std::stoi(code, nullptr, 8);
    EXPECT_TRUE(table.emplace(value, e.name).second) << "duplicate code " << code;
    EXPECT_TRUE((value >= 32 && value <= 126) || (value >= 161 && value <= 239) || (value >= 241 && value <= 254));
    EXPECT_EQ(metrics[value], e.name) << code;
  }
  EXPECT_EQ(table.size(), 188u);
  EXPECT_EQ(table[041], "a1");
  EXPECT_EQ(ZapfDingbatsTable()[1].character, std::u16string(u"\u2701"));
}
