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
  // Helvetica without /Widths: space and a from the table, nothing above 126.
  TFontRec helv = StandardFont(u"/Helvetica");
  ASSERT_TRUE(ApplyBase14Metrics(helv));
  EXPECT_TRUE(helv.hasencoding);
  EXPECT_FLOAT_EQ(helv.widths[32], 278);
  EXPECT_FLOAT_EQ(helv.widths[97], 556);
  EXPECT_FALSE(helv.haswidth[161]);
  EXPECT_FALSE(helv.haswidth[31]);
  for (int code = 32; code <= 126; ++code) EXPECT_TRUE(helv.haswidth[static_cast<size_t>(code)]) << code;

  // Times-Roman with /FirstChar 32 and its own widths for 32..126 keeps them; the slots of codes
  // 127..255 stay empty, and code 31 has no slot.
  TFontRec times = StandardFont(u"/Times-Roman", 32);
  for (int s = 0; s <= 94; ++s) {
    times.widths[static_cast<size_t>(s)] = 123;
    times.haswidth[static_cast<size_t>(s)] = true;
  }
  ApplyBase14Metrics(times);
  for (int s = 0; s <= 94; ++s) EXPECT_FLOAT_EQ(times.widths[static_cast<size_t>(s)], 123) << s;
  for (int s = 95; s <= 255; ++s) EXPECT_FALSE(times.haswidth[static_cast<size_t>(s)]) << s;

  // A /Differences name is measured by its StandardEncoding code: 65 named a gets a's width; a
  // name the Latin table lacks gets none.
  TFontRec diff = StandardFont(u"/Helvetica");
  diff.hasdiffname[65] = true;
  diff.diffnames[65] = "a";
  diff.hasdiffname[66] = true;
  diff.diffnames[66] = "notaglyph";
  ApplyBase14Metrics(diff);
  EXPECT_FLOAT_EQ(diff.widths[65], 556);
  EXPECT_FALSE(diff.haswidth[66]);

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

// ZapfDingbats codes carry the dingbat glyph names, which the Latin table does not know: only the
// space (which keeps its name) gets a width.
TEST(Base14Metrics, ZapfDingbatsNamesGetNoWidth) {
  TFontRec f = StandardFont(u"/ZapfDingbats");
  for (const TZapfDingbatsEntry& e : ZapfDingbatsTable()) {
    const int code = std::stoi(e.code, nullptr, 8);
    if (code == 32 || code > 255) continue;
    f.hasdiffname[static_cast<size_t>(code)] = true;
    f.diffnames[static_cast<size_t>(code)] = e.name;
  }
  ApplyBase14Metrics(f);
  EXPECT_FLOAT_EQ(f.widths[32], 278);
  int count = 0;
  for (bool b : f.haswidth) count += b;
  EXPECT_EQ(count, 1);
}
