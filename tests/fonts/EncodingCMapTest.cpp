// Embedded encoding CMaps of Type0 fonts: how the reader splits strings into codes by the
// codespace ranges, which CID each code selects (cidrange, cidchar, the CMap built upon), and what
// a page shown in such a font gets: its codes, its widths by CID and its glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "fonts/EncodingCMap.h"
#include "fonts/ToUnicode.h"
#include "support/TestSupport.h"
#include "textedit/TextOperand.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::shared_ptr<TEncodingCMap> Parse(const std::string& text, std::string* usecmap = nullptr) {
  const std::vector<uint8_t> bytes = Bytes(text);
  return TEncodingCMap::Parse(bytes, usecmap);
}

// The codes of a string, each as value:bytes.
std::string Split(const TEncodingCMap& cmap, const std::string& s) {
  const std::vector<uint8_t> bytes = Bytes(s);
  std::string out;
  for (size_t pos = 0; pos < bytes.size();) {
    uint32_t code = 0;
    const size_t n = cmap.NextCode(bytes, pos, code);
    if (n == 0) break;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%X:%zu ", code, n);
    out += buf;
    pos += n;
  }
  return out;
}

const std::string kMixed =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Mixed def\n"
    "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange\n"
    "2 begincidrange <20> <7E> 1 <8140> <817E> 633 endcidrange\n"
    "1 begincidchar <9F40> 7000 endcidchar endcmap CMapName currentdict /CMap defineresource pop end end";

// Codes of one to four bytes, as a UTF-8 CMap gives them.
const std::string kUtf8 =
    "4 begincodespacerange <00> <7F> <C280> <DFBF> <E0A080> <EFBFBF> <F0908080> <F48FBFBF> endcodespacerange\n"
    "2 begincidchar <48> 1 <C3A9> 2 endcidchar\n"
    "2 begincidrange <E282AC> <E282AE> 3 <F09F9880> <F09F9881> 6 endcidrange";

}  // namespace

TEST(EncodingCMap, CodespacesSplitStringsByteByByte) {
  const auto mixed = Parse(kMixed);
  struct Case {
    std::string bytes;
    const char* codes;
  };
  const Case cases[] = {
      {"AB", "41:1 42:1 "},
      {"A\x81\x40Z", "41:1 8140:2 5A:1 "},
      {"\x9F\xFC", "9FFC:2 "},
      // 0x81 0x20: the second byte lies outside 40..FC, so no range holds the pair; the first
      // byte fits a two-byte range, so two bytes go (as .notdef).
      {"\x81\x20" "A", "8120:2 41:1 "},
      {"\xF0" "A", "F0:1 41:1 "},  // no range's first byte: the shortest range's length
      {"\x81", "81:1 "},           // a code cut off at the end takes what is left
  };
  for (const Case& c : cases) EXPECT_EQ(Split(*mixed, c.bytes), c.codes);
  EXPECT_FALSE(mixed->SingleByte());
  EXPECT_TRUE(mixed->IsSingleByte(0x20));
  EXPECT_FALSE(mixed->IsSingleByte(0x81));
  // Without codespace ranges of its own or of a parent, codes take two bytes.
  EXPECT_EQ(Split(*Parse("1 begincidchar <0041> 5 endcidchar"), std::string("\x00" "A" "\x01", 3)), "41:2 1:1 ");
}

TEST(EncodingCMap, RangesAndSinglesGiveCIDs) {
  const auto mixed = Parse(kMixed);
  struct Case {
    uint32_t code, cid;
  };
  const Case cases[] = {{0x20, 1}, {0x41, 34}, {0x7E, 95}, {0x7F, 0}, {0x8140, 633}, {0x817E, 695},
                        {0x817F, 0}, {0x9F40, 7000}, {0x9F41, 0}};
  for (const Case& c : cases) EXPECT_EQ(mixed->CID(c.code), c.cid) << std::hex << c.code;
  EXPECT_EQ(mixed->WMode(), 0);
  EXPECT_EQ(Parse("/WMode 1 def")->WMode(), 1);
}

TEST(EncodingCMap, ABuiltUponCMapGivesWhatTheOwnLacks) {
  std::string name;
  const auto child = Parse(
      "/Base usecmap 1 begincodespacerange <00> <FF> endcodespacerange "
      "1 begincidchar <41> 900 endcidchar",
      &name);
  EXPECT_EQ(name, "Base");
  const auto base = Parse("1 begincidrange <30> <5A> 16 endcidrange");
  child->SetParent(base);
  EXPECT_EQ(child->CID(0x41), 900u);  // its own mapping wins
  EXPECT_EQ(child->CID(0x42), 34u);   // the base's
  EXPECT_EQ(child->CID(0x61), 0u);

  // The codespaces of the base serve a CMap that has none; Identity maps every code to itself.
  const auto overidentity = Parse("1 begincidrange <0100> <0102> 50 endcidrange");
  overidentity->SetParent(TEncodingCMap::Identity(false));
  EXPECT_EQ(Split(*overidentity, std::string("\x01\x01\x00\x41", 4)), "101:2 41:2 ");
  EXPECT_EQ(overidentity->CID(0x101), 51u);
  EXPECT_EQ(overidentity->CID(0x41), 0x41u);
  EXPECT_EQ(TEncodingCMap::Identity(true)->WMode(), 1);
}

// A page in a Type0 font over a CIDFont whose widths are given by CID: each font's embedded CMap
// splits the same kind of string its own way, and the widths follow the CIDs, not the codes.
TEST(EncodingCMap, RunsTakeCodesByCodespaceAndWidthsByCID) {
  TempDir dir;
  const std::string mixed =
      "/CMapName /M def 2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange "
      "2 begincidrange <41> <43> 10 <8041> <8043> 20 endcidrange endcmap";
  const std::string child = "1 begincidchar <44> 30 endcidchar";
  const std::string base =
      "1 begincodespacerange <00> <FF> endcodespacerange 1 begincidrange <41> <43> 20 endcidrange";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
        "/Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "BT /F1 10 Tf <41 8042 43> Tj /F2 10 Tf (ABD) Tj ET"));
  d.Add("<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding 8 0 R /DescendantFonts [7 0 R] >>");  // 5
  d.Add("<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding 9 0 R /DescendantFonts [7 0 R] >>");  // 6
  d.Add("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Test /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /DW 100 /W [10 12 200 20 22 300 30 [400]] >>");       // 7
  d.Add(minipdf::Stream("/Type /CMap /CMapName /M", mixed));                                          // 8
  d.Add(minipdf::Stream("/Type /CMap /CMapName /C /UseCMap 10 0 R", child));                          // 9
  d.Add(minipdf::Stream("/Type /CMap /CMapName /B", base));                                           // 10
  const auto file = dir / "cmaps.pdf";
  testsupport::WriteBytes(file, d.Build());
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
  TDocument form;
  ASSERT_TRUE(form.openthePDFnow(file));
  form.InterpretPageAgain(0);
  std::vector<const ttext*> runs;
  for (uint32_t i = 0; i < form.texte.Count(); ++i)
    if (form.texte[i].objtyp == kObjText) runs.push_back(&form.texte[i]);
  ASSERT_EQ(runs.size(), 2u);
  ASSERT_TRUE(runs[0]->textobj && runs[1]->textobj);
  EXPECT_EQ(runs[0]->textobj->ntext, std::u16string(u"\x41\x8042\x43"));
  EXPECT_EQ(runs[0]->wids, (std::vector<float>{2, 3, 2}));  // CIDs 10, 21, 12
  EXPECT_EQ(runs[1]->textobj->ntext, u"ABD");
  EXPECT_EQ(runs[1]->wids, (std::vector<float>{3, 3, 4}));  // CIDs 20, 21 (the base's), 30
}

// Predefined CMaps come from the installed resource files, with the CMaps they use; names that
// could reach outside the resource folders, and names no file has, give none.
TEST(EncodingCMap, PredefinedCMapsAreReadFromTheResourceFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* codes;
    uint32_t cid;  // of the first code
    int32_t wmode;
  } cases[] = {
      {"UniJIS-UCS2-H", std::string("\0A", 2), "41:2 ", 34, 0},
      {"UniJIS-UCS2-V", std::string("\0A", 2), "41:2 ", 34, 1},  // uses UniJIS-UCS2-H
      {"90ms-RKSJ-H", "A\x81\x40", "41:1 8140:2 ", 264, 0},
      {"90ms-RKSJ-H", "\x88\x9f", "889F:2 ", 1125, 0},
      {"Identity-H", std::string("\x01\x02", 2), "102:2 ", 0x102, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<const TEncodingCMap> cmap = TEncodingCMap::Predefined(c.name);
    ASSERT_TRUE(cmap);
    EXPECT_EQ(Split(*cmap, c.bytes), c.codes);
    uint32_t first = 0;
    cmap->NextCode(Bytes(c.bytes), 0, first);
    EXPECT_EQ(cmap->CID(first), c.cid);
    EXPECT_EQ(cmap->WMode(), c.wmode);
  }
  EXPECT_EQ(TEncodingCMap::Predefined("90ms-RKSJ-H"), TEncodingCMap::Predefined("90ms-RKSJ-H"));  // read once
  for (const char* name : {"", "../../../../etc/passwd", "..", ".", "Adobe-Japan1/UniJIS-UCS2-H", "No-Such-CMap"})
    EXPECT_FALSE(TEncodingCMap::Predefined(name)) << name;
}

// Codes of three and four bytes get units of their own in code strings: each unit selects the
// code's CID and is written back as the code in its own length.
TEST(EncodingCMap, WideCodesKeepTheirCIDsThroughTheirUnits) {
  const auto cmap = Parse(kUtf8);
  struct Case {
    std::string bytes;
    uint32_t cid;
  };
  const Case cases[] = {
      {"H", 1},
      {"\xC3\xA9", 2},
      {"\xE2\x82\xAC", 3},
      {"\xE2\x82\xAE", 5},
      {"\xF0\x9F\x98\x80", 6},
      {"\xF0\x9F\x98\x81", 7},
      {"\xE2\x82\xAF", 0},          // three bytes, unmapped
      {"\xF0\x9F\x98\x82", 0},     // four bytes, unmapped
  };
  std::vector<uint32_t> units;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    uint32_t code = 0;
    ASSERT_EQ(cmap->NextCode(Bytes(c.bytes), 0, code), c.bytes.size());
    const uint32_t unit = cmap->Unit(code);
    ASSERT_LE(unit, 0xFFFEu);
    EXPECT_EQ(cmap->CID(unit), c.cid);
    EXPECT_FALSE(unit > 0xFF && cmap->IsSingleByte(unit));
    if (c.cid != 0) {
      int bytes = 0;
      EXPECT_EQ(cmap->CodeOfUnit(unit, bytes), code);
      EXPECT_EQ(bytes, static_cast<int>(c.bytes.size()));
      units.push_back(unit);
    }
  }
  // Each mapped code its own unit, none of them the unit of a one- or two-byte code.
  std::sort(units.begin(), units.end());
  EXPECT_EQ(std::unique(units.begin(), units.end()), units.end());

  // A predefined UTF-8 CMap selects the CIDs its UCS-2 and UTF-16 siblings select.
  const auto utf8 = TEncodingCMap::Predefined("UniJIS-UTF8-H");
  const auto ucs2 = TEncodingCMap::Predefined("UniJIS-UCS2-H");
  const auto utf16 = TEncodingCMap::Predefined("UniJIS-UTF16-H");
  ASSERT_TRUE(utf8 && ucs2 && utf16);
  for (const char32_t ch : {U'A', U'\u00E9', U'\u20AC', U'\u65E5', U'\u9AD8'}) {
    std::string bytes;
    const uint32_t c = ch;
    if (c < 0x80) bytes = {static_cast<char>(c)};
    else if (c < 0x800) bytes = {static_cast<char>(0xC0 | c >> 6), static_cast<char>(0x80 | (c & 63))};
    else bytes = {static_cast<char>(0xE0 | c >> 12), static_cast<char>(0x80 | (c >> 6 & 63)), static_cast<char>(0x80 | (c & 63))};
    uint32_t code = 0;
    utf8->NextCode(Bytes(bytes), 0, code);
    EXPECT_EQ(utf8->CID(utf8->Unit(code)), ucs2->CID(c)) << std::hex << c;
    EXPECT_NE(ucs2->CID(c), 0u) << std::hex << c;
  }
  // U+20B9F, outside the BMP: four bytes in UTF-8, a surrogate pair in UTF-16.
  uint32_t code8 = 0, code16 = 0;
  utf8->NextCode(Bytes("\xF0\xA0\xAE\x9F"), 0, code8);
  utf16->NextCode(Bytes("\xD8\x42\xDF\x9F"), 0, code16);
  EXPECT_EQ(code16, 0xD842DF9Fu);
  EXPECT_NE(utf16->CID(utf16->Unit(code16)), 0u);
  EXPECT_EQ(utf8->CID(utf8->Unit(code8)), utf16->CID(utf16->Unit(code16)));
}

// A page shown through the UTF-8 CMap: one code per character of any length, widths by CID, and
// the run's codes written back as the bytes they came from.
TEST(EncodingCMap, RunsOfWideCodesMeasureAndWriteBackByCode) {
  TempDir dir;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "BT /F1 10 Tf <48 C3A9 E282AC F09F9880 E282AD> Tj ET"));
  d.Add("<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding 7 0 R /DescendantFonts [6 0 R] "
        "/ToUnicode 8 0 R >>");                                                                       // 5
  d.Add("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Test /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /DW 100 /W [1 [100 200 300 400 500 600]] >>");            // 6
  d.Add(minipdf::Stream("/Type /CMap /CMapName /U", kUtf8));                                          // 7
  d.Add(minipdf::Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "4 begincodespacerange <00> <7F> <C280> <DFBF> <E0A080> <EFBFBF> <F0908080> <F48FBFBF> "
                            "endcodespacerange\n"
                            "3 beginbfchar <48> <0048> <C3A9> <00E9> <F09F9880> <D83DDE00> endbfchar\n"
                            "1 beginbfrange <E282AC> <E282AE> <20AC> endbfrange\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end"));        // 8
  const auto file = dir / "utf8.pdf";
  testsupport::WriteBytes(file, d.Build());
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
  TDocument form;
  ASSERT_TRUE(form.openthePDFnow(file));
  form.InterpretPageAgain(0);
  const ttext* run = nullptr;
  for (uint32_t i = 0; i < form.texte.Count(); ++i)
    if (form.texte[i].objtyp == kObjText) run = &form.texte[i];
  ASSERT_TRUE(run && run->textobj);
  EXPECT_EQ(run->textobj->ntext.size(), 5u);
  EXPECT_EQ(run->wids, (std::vector<float>{1, 2, 3, 6, 4}));  // CIDs 1, 2, 3, 6, 4
  // The text is what the ToUnicode map gives each code, wide ones too.
  const TFontRec* shown = form.fonts.GetObject(static_cast<uint32_t>(run->fontnr));
  ASSERT_TRUE(shown);
  const std::u16string text = ProcessToUnicode(*shown, run->textobj->ntext);
  EXPECT_EQ(text, u"H\u00E9\u20AC\U0001F600\u20AD");

  TFontRec font;
  font.encodingcmap = Parse(kUtf8);
  TOperandText t;
  t.codes = run->textobj->ntext;
  t.smode = 3;
  SetCodeBytes(t, t.codes, &font);
  EXPECT_EQ(t.codebytes, (std::vector<uint8_t>{1, 2, 3, 4, 3}));
  std::string out;
  ASSERT_TRUE(TextArrayOperand(t, out));
  EXPECT_EQ(out, "[<48C3A9E282ACF09F9880E282AD>]");
}
