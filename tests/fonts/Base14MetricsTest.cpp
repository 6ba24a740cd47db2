// The standard fonts' built-in widths: the tables against the AFM files they were made from, and
// the lookup that fills a font's missing widths.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "fonts/Base14Fonts.h"
#include "fonts/FontRec.h"
#include "fonts/GlyphTables.h"

using namespace vellumor;

namespace {

const char* kAfmDir = "/usr/share/fonts/type1/urw-base35/";

// code -> width of the encoded characters of an AFM file.
std::map<int, int> AfmWidths(const std::string& file) {
  std::map<int, int> out;
  std::ifstream in(kAfmDir + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("C ", 0) != 0) continue;
    std::istringstream s(line);
    std::string c, semi, wx;
    int code = 0, width = 0;
    s >> c >> code >> semi >> wx >> width;
    if (code >= 0 && wx == "WX") out[code] = width;
  }
  return out;
}

struct FontCase {
  const char16_t* name;
  const char* afm;
  size_t held;
  int32_t searched;
};
const FontCase kFonts[] = {
    {u"/Helvetica", "NimbusSans-Regular.afm", 315, 315},
    {u"/Helvetica-Bold", "NimbusSans-Bold.afm", 315, 315},
    {u"/Helvetica-Oblique", "NimbusSans-Italic.afm", 315, 315},
    {u"/Helvetica-BoldOblique", "NimbusSans-BoldItalic.afm", 315, 315},
    {u"/Times-Roman", "NimbusRoman-Regular.afm", 315, 315},
    {u"/Times-Bold", "NimbusRoman-Bold.afm", 315, 315},
    {u"/Times-Italic", "NimbusRoman-Italic.afm", 315, 315},
    {u"/Times-BoldItalic", "NimbusRoman-BoldItalic.afm", 315, 315},
    {u"/Symbol", "StandardSymbolsPS.afm", 190, 190},
    {u"/ZapfDingbats", "D050000L.afm", 202, 190},
};

std::string Show(const char16_t* s) { return std::string(s, s + std::char_traits<char16_t>::length(s)); }

TFontRec StandardFont(const std::u16string& basefont, int32_t firstchar = 0) {
  TFontRec f;
  f.basefont = basefont;
  f.firstchar = firstchar;
  return f;
}

}  // namespace

// Every table has the size the lookup expects, and each code 32..126 gets exactly the AFM's width.
TEST(Base14Metrics, TablesAgreeWithTheAfmFiles) {
  for (const FontCase& c : kFonts) {
    SCOPED_TRACE(Show(c.name));
    const auto table = FindBase14Table(c.name);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->lines.size(), c.held);
    EXPECT_EQ(table->searched, c.searched);
    const std::map<int, int> afm = AfmWidths(c.afm);
    ASSERT_FALSE(afm.empty()) << "AFM file missing: " << c.afm;
    for (int code = 1; code <= 255; ++code) {
      const auto w = Base14Width(*table, code);
      if (code >= 32 && code <= 126) {
        ASSERT_TRUE(afm.count(code)) << code;
        ASSERT_TRUE(w) << code;
        EXPECT_EQ(*w, afm.at(code)) << code;
      } else {
        // Past 126 the codes have gaps, so line code - 32 never names the code.
        EXPECT_FALSE(w) << code;
      }
    }
  }
}

TEST(Base14Metrics, OnlyTheExactNamesHaveTables) {
  for (const char16_t* name : {u"/Courier", u"/Courier-Bold", u"Helvetica", u"/helvetica", u"/ABCDEF+Helvetica",
                               u"/Helvetica,Bold", u"/Arial", u"", u"/Times"})
    EXPECT_FALSE(FindBase14Table(name)) << Show(name);
}

TEST(Base14Metrics, FillsOnlyMissingWidths) {
  // Helvetica without /Widths, in its standard encoding: space, a and exclamdown (161) from the
  // table; code 31 selects no glyph.
  TFontRec helv = StandardFont(u"/Helvetica");
  ASSERT_TRUE(ApplyBase14Metrics(helv));
  EXPECT_TRUE(helv.hasencoding);
  EXPECT_FLOAT_EQ(helv.widths[32], 278);
  EXPECT_FLOAT_EQ(helv.widths[97], 556);
  EXPECT_FLOAT_EQ(helv.widths[161], 333);
  EXPECT_FALSE(helv.haswidth[31]);
  EXPECT_FALSE(helv.haswidth[128]);  // no glyph at 128 in StandardEncoding
  for (int code = 32; code <= 126; ++code) EXPECT_TRUE(helv.haswidth[static_cast<size_t>(code)]) << code;

  // Times-Roman with /FirstChar 32 and its own widths for 32..126 keeps them; slot 129 (code 161)
  // gets exclamdown's width.
  TFontRec times = StandardFont(u"/Times-Roman", 32);
  for (int s = 0; s <= 94; ++s) {
    times.widths[static_cast<size_t>(s)] = 123;
    times.haswidth[static_cast<size_t>(s)] = true;
  }
  ApplyBase14Metrics(times);
  for (int s = 0; s <= 94; ++s) EXPECT_FLOAT_EQ(times.widths[static_cast<size_t>(s)], 123) << s;
  EXPECT_FLOAT_EQ(times.widths[161 - 32], 333);

  // A /Differences name is measured as that glyph; a name the table lacks gets no width.
  TFontRec diff = StandardFont(u"/Helvetica");
  diff.hasdiffname[65] = true;
  diff.diffnames[65] = "a";
  diff.hasdiffname[66] = true;
  diff.diffnames[66] = "notaglyph";
  diff.hasdiffname[1] = true;
  diff.diffnames[1] = "fi";  // unencoded in the AFM
  ApplyBase14Metrics(diff);
  EXPECT_FLOAT_EQ(diff.widths[65], 556);
  EXPECT_FALSE(diff.haswidth[66]);
  EXPECT_FLOAT_EQ(diff.widths[1], 500);

  // Symbol's space.
  TFontRec symbol = StandardFont(u"/Symbol");
  ApplyBase14Metrics(symbol);
  EXPECT_FLOAT_EQ(symbol.widths[32], 250);

  // Courier and subset-tagged names are left alone.
  for (const char16_t* name : {u"/Courier", u"/ABCDEF+Helvetica"}) {
    TFontRec f = StandardFont(name);
    EXPECT_FALSE(ApplyBase14Metrics(f));
    EXPECT_FALSE(f.hasencoding);
    for (bool b : f.haswidth) EXPECT_FALSE(b);
  }
}

// A code's width is that of the glyph the font's encoding gives it: the second spaces of WinAnsi
// (0xA0) and MacRoman (0xCA) are as wide as the space, not unmeasured as StandardEncoding codes.
TEST(Base14Metrics, WidthsFollowTheFontsEncoding) {
  struct Case {
    int32_t encoding;
    int32_t code;
    float width;  // 0: none
  };
  const Case cases[] = {
      {kWinAnsiColumn, 0xA0, 278},   // space
      {kMacRomanColumn, 0xCA, 278},  // space
      {kWinAnsiColumn, 0x93, 333},   // quotedblleft
      {kStandardColumn, 0xAA, 333},  // quotedblleft
      {kMacRomanColumn, 0xD2, 333},  // quotedblleft
      {kWinAnsiColumn, 0xAA, 370},   // ordfeminine
      {kStandardColumn, 0x93, 0},    // nothing there
  };
  for (const Case& c : cases) {
    TFontRec f = StandardFont(u"/Helvetica");
    f.encodingindex = c.encoding;
    ApplyBase14Metrics(f);
    SCOPED_TRACE(testing::Message() << "encoding " << c.encoding << " code " << c.code);
    EXPECT_EQ(f.haswidth[static_cast<size_t>(c.code)], c.width > 0);
    if (c.width > 0) {
      EXPECT_FLOAT_EQ(f.widths[static_cast<size_t>(c.code)], c.width);
    }
  }
}

// ZapfDingbats codes carry the dingbat glyph names; every one gets its AFM width, the codes from
// 0x80 up too.
TEST(Base14Metrics, ZapfDingbatsCodesGetTheirGlyphsWidths) {
  std::map<std::string, int> byname;
  {
    std::ifstream in(std::string(kAfmDir) + "D050000L.afm");
    std::string line;
    while (std::getline(in, line)) {
      const size_t wx = line.find("WX "), n = line.find("; N ");
      if (line.rfind("C ", 0) != 0 || wx == std::string::npos || n == std::string::npos) continue;
      const std::string name = line.substr(n + 4, line.find(' ', n + 4) - n - 4);
      byname[name] = std::stoi(line.substr(wx + 3));
    }
  }
  ASSERT_FALSE(byname.empty());
  TFontRec f = StandardFont(u"/ZapfDingbats");
  for (const TZapfDingbatsEntry& e : ZapfDingbatsTable()) {
    const int code = std::stoi(e.code, nullptr, 8);
    if (code > 255) continue;
    std::string name = e.name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    f.hasdiffname[static_cast<size_t>(code)] = true;
    f.diffnames[static_cast<size_t>(code)] = name;
  }
  ApplyBase14Metrics(f);
  int checked = 0;
  for (const TZapfDingbatsEntry& e : ZapfDingbatsTable()) {
    const int code = std::stoi(e.code, nullptr, 8);
    const std::string name = f.diffnames[static_cast<size_t>(code)];
    if (code > 255 || !byname.count(name)) continue;
    ++checked;
    ASSERT_TRUE(f.haswidth[static_cast<size_t>(code)]) << name;
    EXPECT_FLOAT_EQ(f.widths[static_cast<size_t>(code)], static_cast<float>(byname[name])) << name;
  }
  EXPECT_GT(checked, 180);
  EXPECT_TRUE(f.haswidth[0xA1]);
}
