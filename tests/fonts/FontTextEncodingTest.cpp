/*
 * Checks the two-way mapping between character codes in PDF strings and Unicode text, for
 * single-byte encodings, /Differences and ToUnicode ranges. Records are built in memory; showing
 * goes from codes to text through MakeUpStr2tt2W, typing goes back through DeMakeUpStrtt2tt2, and
 * the round-trip tests join the two. Code 0 travels inside strings as kZero, so expected values
 * use that unit in its place. The last tests write small PDFs and compare the same codes with what
 * pdftotext extracts; they are skipped where the tool is not installed.
 */
#include "fonts/FontTextEncoding.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/PdfStrings.h"
#include "fonts/GlyphTables.h"
#include "fonts/ToUnicode.h"
#include "support/FontRecords.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

using testsupport::kZero;
using testsupport::SimpleFont;
using testsupport::Units;

// Sets flag and value together: the lookup needs the flag to tell a code with a /Differences glyph
// from one that falls back to the base encoding.
void SetDifference(TFontRec& font, int code, std::string_view glyph) {
  font.hasdiffunicode[code] = true;
  font.diffunicode[code] = GlyphNameToUnicode(glyph);
}

// Appends a range, creating the array on first use, so a record without ranges keeps a null
// pointer. Call order matters, since the reverse lookup takes the earlier range. A dest above
// 0xFFFF holds two UTF-16 units, the first in the high half.
void AddRange(TFontRec& font, uint16_t from, uint16_t to, uint32_t dest) {
  if (!font.tounicode) font.tounicode = std::make_unique<TDynaArray<TToUnicodeRange>>();
  TToUnicodeRange* r = font.tounicode->Add();
  r->from = from;
  r->to = to;
  r->dest = dest;
}

}  // namespace

// An escape is "#" and three counted characters, read as octal: #101 is 1*64 + 0*8 + 1 = 65, "A".
// In #1a2 the "a" uses up a place without changing the value, which gives 1*8 + 2 = 10.
TEST(HashEscapes, DecodeOctalTriplesLeftToRight) {
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"##1", u"#1"},
      {u"#101", u"A"},
      {u"#000", Units({kZero})},
      {u"ab#1", u"ab"},               // an escape open at the end is dropped
      {u"#", u""},
      {u"x#1a2y", Units({u'x', 10, u'y'})},  // a non-digit counts but leaves the value
      {u"#12#101", u"#101"},          // "#" inside an escape gives "#" and ends it
      {u"#101#102", u"AB"},
      {u"#999", Units({static_cast<char16_t>(9 * 64 + 9 * 8 + 9)})},
  };
  // With a null font no encoding step applies, so the result shows the escape decoding alone.
  for (const Case& c : cases) EXPECT_EQ(DeMakeUpStrtt2tt2(c.in, nullptr, true), c.out);
  EXPECT_EQ(DeMakeUpStrtt2tt2(u"#101", nullptr, false), u"#101");
}

// Numbers count from 0. A valid one also moves the list's current-font pointer, which is why afont
// is checked beside the return value.
TEST(FontForNumber, SelectsOnlyValidNumbers) {
  TFontRec* afont = nullptr;
  TDynaArray<TFontRec> fonts(&afont);
  fonts.Add()->fonttype = 2;
  fonts.Add()->fonttype = 3;
  EXPECT_EQ(FontForNumber(fonts, 0)->fonttype, 2);
  EXPECT_EQ(afont, &fonts[0]);
  EXPECT_EQ(FontForNumber(fonts, 2), nullptr);
  EXPECT_EQ(FontForNumber(fonts, -1), nullptr);
  EXPECT_EQ(afont, &fonts[0]);  // an invalid number leaves the current font alone
  // The null returned for a bad number can be passed straight on: the text is still decoded, just
  // not mapped to a font's codes.
  EXPECT_EQ(DeMakeUpStrtt2tt2(u"#101", FontForNumber(fonts, 5), true), u"A");
}

TEST(MakeUpStr2tt2W, SimpleFontsShowCodesThroughEncodingAndDifferences) {
  EXPECT_EQ(MakeUpStr2tt2W(u"\x80\xE9", nullptr), u"\x80\xE9");

  TFontRec win = SimpleFont(kWinAnsiColumn);
  // 0x80 becomes the Euro sign. 0x81 has no WinAnsi glyph and 0x2022 is no single-byte code, so
  // both come through unchanged, as does kZero.
  EXPECT_EQ(MakeUpStr2tt2W(Units({0x80, 0xE9, 0x41, kZero, 0x2022, 0x81}), &win),
            Units({0x20AC, 0xE9, 0x41, kZero, 0x2022, 0x81}));
  TFontRec mac = SimpleFont(kMacRomanColumn);
  // 0xCA is MacRoman's second space and is shown as an ordinary one, so this code cannot be
  // recovered from the text.
  EXPECT_EQ(MakeUpStr2tt2W(Units({0x8E, 0xCA, 0xA5}), &mac), Units({0xE9, 0x20, 0x2022}));
  TFontRec standard = SimpleFont(kStandardColumn);
  EXPECT_EQ(MakeUpStr2tt2W(Units({0x27, 0x60, 0xA9}), &standard), Units({0x2019, 0x2018, 0x27}));

  // A /Differences glyph wins over the encoding, code 0 included.
  SetDifference(win, 0x80, "bullet");
  // Stored at index 0 but looked up from kZero in the string, so the unit has to be turned back
  // into code 0 before the table is read.
  SetDifference(win, 0, "A");
  EXPECT_EQ(MakeUpStr2tt2W(Units({0x80, kZero}), &win), Units({0x2022, 0x41}));

  // A Type1 font without ToUnicode keeps its codes.
  TFontRec type1 = SimpleFont(kWinAnsiColumn);
  type1.fonttype = 1;
  EXPECT_EQ(MakeUpStr2tt2W(u"\x80", &type1), u"\x80");
}

TEST(MakeUpStr2tt2, ResolvesBackslashEscapesUnlessHex) {
  TFontRec win = SimpleFont(kWinAnsiColumn);
  // The second argument is 1 for a literal string and 2 for a hex one. Escapes are resolved before
  // the encoding is applied: \200 is octal for 0x80, which WinAnsi then shows as the Euro sign.
  EXPECT_EQ(MakeUpStr2tt2(u"\\101\\200\\(", 1, &win), u"A\u20AC(");
  EXPECT_EQ(MakeUpStr2tt2(u"\\101", 2, &win), u"\\101");
}

TEST(ToUnicodeRanges, MapCodesIncludingTwoUnitDestinations) {
  TFontRec font = SimpleFont(kWinAnsiColumn);
  AddRange(font, 32, 126, 65);
  // The destination is dest plus the offset in the range: "!" is 33, so 65 + (33 - 32) = 66, "B".
  EXPECT_EQ(ProcessToUnicode(font, u"!"), u"B");

  TFontRec lig;
  lig.fonttype = 1;
  AddRange(lig, 5, 6, 0x00660069);  // code 5 is "fi", code 6 "fj"
  AddRange(lig, 7, 7, 0x41);
  // Having ranges is what makes this Type1 font map its codes at all. Code 8 lies in no range and
  // stays as it is.
  EXPECT_EQ(MakeUpStr2tt2W(Units({5, 7, 6, 8}), &lig), u"fiAfj\x08");
  // A two-unit destination is never typed back into its code.
  EXPECT_EQ(ProcessFROMUnicode(lig, u"fiA"), Units({u'f', u'i', 7}));
}

TEST(ToUnicodeRanges, FromUnicodeTakesTheEarlierRange) {
  TFontRec font;
  AddRange(font, 0x10, 0x1F, 0x41);  // A..P
  AddRange(font, 0x30, 0x30, 0x42);  // B again
  // "B" is 0x42, one past the first range's dest, so it gives 0x10 + 1 = 0x11 and not 0x30 from
  // the later range. "Z" lies beyond both and is kept.
  EXPECT_EQ(ProcessFROMUnicode(font, u"BZ"), Units({0x11, u'Z'}));
  TFontRec none;
  EXPECT_EQ(ProcessFROMUnicode(none, u"B"), u"B");
  EXPECT_EQ(ProcessToUnicode(none, u"B"), u"B");
}

// Typing the character a /Differences glyph shows gives that glyph's code, not the code the
// base encoding has for the character.
TEST(DeMakeUpStrtt2tt2, TypedCharactersFindTheirDifferencesCodes) {
  TFontRec font = SimpleFont(kWinAnsiColumn);
  SetDifference(font, 1, "Euro");
  SetDifference(font, 200, "eacute");
  EXPECT_EQ(DeMakeUpStrtt2tt2(u"\u20AC", &font, false), Units({1}));
  EXPECT_EQ(DeMakeUpStrtt2tt2(u"\u00E9", &font, false), Units({200}));
  EXPECT_EQ(DeMakeUpStrtt2tt2(u"A", &font, false), u"A");
  EXPECT_EQ(DeMakeUpStrtt2tt2(u"\u2022", &font, false), Units({149}));  // from WinAnsi
  // #351 is 3*64 + 5*8 + 1 = 233, eacute, which must be decoded before the /Differences lookup can
  // turn it into code 200.
  EXPECT_EQ(DeMakeUpStrtt2tt2(u"#351", &font, true), Units({200}));   // an escape is typed text too

  TFontRec zero = SimpleFont(kWinAnsiColumn);
  SetDifference(zero, 0, "Euro");
  EXPECT_EQ(DeMakeUpStrtt2tt2(u"\u20AC", &zero, false), Units({kZero}));  // code 0 as U+FFFF
}

// The /Differences glyphs are matched by the Unicode value typed, never by the code the base
// encoding gives it: in MacRoman, Egrave is code 233, which is also the Unicode value of eacute.
TEST(DeMakeUpStrtt2tt2, DifferencesAreNotMatchedByBaseEncodingCodes) {
  TFontRec font = SimpleFont(kMacRomanColumn);
  SetDifference(font, 7, "eacute");
  ASSERT_EQ(font.diffunicode[7], 0xE9);
  // Egrave becomes 233 and eacute becomes 7. Matching glyphs against already converted codes would
  // take that 233 for eacute and give 7 twice.
  const std::u16string typed = DeMakeUpStrtt2tt2(u"\u00C8\u00E9", &font, false);
  EXPECT_EQ(typed, Units({233, 7}));
  EXPECT_EQ(MakeUpStr2tt2W(typed, &font), u"\u00C8\u00E9");
}

TEST(DeMakeUpStrtt2tt2, FontKindsThatKeepTheText) {
  TFontRec type1 = SimpleFont(kWinAnsiColumn);
  type1.fonttype = 1;
  EXPECT_EQ(DeMakeUpStrtt2tt2(u"\u20AC", &type1, false), u"\u20AC");
  TFontRec cid;
  cid.fonttype = 4;
  cid.encodingindex = 4;
  cid.hasdescendant = true;
  cid.cmapencoded = true;
  EXPECT_EQ(DeMakeUpStrtt2tt2(u"\u20AC", &cid, false), u"\u20AC");
  // Once the same font has a range, typed text is mapped even for Type1: U+4E01 gives 0x100 + 1 =
  // 0x101, while "x" is outside the range and stays.
  AddRange(type1, 0x100, 0x1FF, 0x4E00);
  EXPECT_EQ(DeMakeUpStrtt2tt2(u"\u4E01x", &type1, false), u"\u0101x");
}

// Every glyph an encoding holds, typed and shown again, is the same text; and typing it gives
// the encoding's code.
TEST(DeMakeUpStrtt2tt2, RoundTripsEveryGlyphOfEachEncoding) {
  for (int column : {kStandardColumn, kMacRomanColumn, kWinAnsiColumn, kPdfDocColumn}) {
    TFontRec font = SimpleFont(column);
    std::u16string text;
    std::u16string codes;
    for (int r = 0; r < kCharsetRowCount; ++r) {
      uint16_t code = CharsetCode(r, column);
      // A zero in the column means that this encoding has no code for the row's glyph.
      if (code == 0) continue;
      char16_t unicode = CharsetCode(r, kUnicodeColumn);
      if (text.find(unicode) != std::u16string::npos) continue;  // MacRoman's second space
      // Both strings grow by one unit per glyph, so position i in one matches position i in the
      // other.
      text += unicode;
      codes += code;
    }
    std::u16string typed = DeMakeUpStrtt2tt2(text, &font, false);
    EXPECT_EQ(typed, codes) << "column " << column;
    EXPECT_EQ(MakeUpStr2tt2W(typed, &font), text) << "column " << column;
  }
}

TEST(DeMakeUpStrtt2tt2, RoundTripsThroughToUnicodeRanges) {
  TFontRec font;
  font.fonttype = 4;
  font.hasdescendant = true;
  font.cmapencoded = true;
  AddRange(font, 0x0003, 0x005E, 0x20);   // printable ASCII from code 3
  AddRange(font, 0x0100, 0x011F, 0x410);  // Cyrillic capitals
  AddRange(font, 0x0200, 0x0200, 0x00660069);
  std::u16string text = u"Hello \u0416\u0410!";
  std::u16string codes = DeMakeUpStrtt2tt2(text, &font, false);
  // "H" is 0x48 - 0x20 + 3 = 0x2B, and U+0416 is 0x100 + 6 = 0x106. No code here comes from a base
  // encoding.
  EXPECT_EQ(codes, Units({0x2B, 0x48, 0x4F, 0x4F, 0x52, 0x03, 0x106, 0x100, 0x04}));
  EXPECT_EQ(MakeUpStr2tt2W(codes, &font), text);
  EXPECT_EQ(MakeUpStr2tt2W(Units({0x200, 0x2B}), &font), u"fiH");
}

// Poppler reads the same codes through the same encodings: each code on its own line, labelled
// with its number in a plain font, and pdftotext's text compared with ours.
namespace {

std::string BuildPdf(const std::string& encoding, const std::vector<int>& codes) {
  std::string content = "BT\n";
  // The first baseline is 20 below the page top and the last one at 32: two codes give baselines
  // 44 and 32 on a page 64 high. All lines stay on the page however many codes there are.
  double y = 12.0 * codes.size() + 20;
  for (int code : codes) {
    char line[160];
    // The label has exactly three digits, so the parser finds "=" at index 3. Writing the code as
    // an octal escape spares parentheses and backslashes any special treatment.
    std::snprintf(line, sizeof line, "1 0 0 1 20 %d Tm /F0 10 Tf (%03d=) Tj /F1 10 Tf (\\%03o) Tj\n",
                  static_cast<int>(y), code, code);
    content += line;
    y -= 12;
  }
  content += "ET\n";
  // Position decides the object number, starting at 1, and the references in the dictionaries rely
  // on it; inserting an object means renumbering them.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 " + std::to_string(static_cast<int>(12.0 * codes.size() + 40)) +
          "] /Resources << /Font << /F0 4 0 R /F1 5 0 R >> >> /Contents 6 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding " + encoding + " >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  return minipdf::Build(objects);
}

// pdftotext's text per labelled code.
std::map<int, std::u16string> ExtractWithPoppler(const std::string& pdf) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "codes.pdf", pdf);
  auto result = testsupport::Run({"pdftotext", "-raw", "-enc", "UTF-8", (dir / "codes.pdf").string(), "-"});
  std::map<int, std::u16string> lines;
  std::u16string text = Utf8ToUtf16(result.out);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'\n', start);
    // The last line may lack a newline; taking the end of the text instead keeps it and lets the
    // loop finish.
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    // Lines without a label, such as the page end, are passed over.
    if (line.size() >= 4 && line[3] == u'=') {
      std::string number(line.begin(), line.begin() + 3);
      lines[std::stoi(number)] = line.substr(4);
    }
    start = end + 1;
  }
  return lines;
}

}  // namespace

TEST(EncodingOracle, PopplerReadsTheSameTextForEveryEncodedCode) {
  if (!testsupport::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  struct Encoding {
    const char* name;
    int column;
  } encodings[] = {
      {"/StandardEncoding", kStandardColumn},
      {"/MacRomanEncoding", kMacRomanColumn},
      {"/WinAnsiEncoding", kWinAnsiColumn},
  };
  for (const Encoding& enc : encodings) {
    std::vector<int> codes;
    // Keeps a code only if its glyph name leads back to the same code, so where a glyph has two
    // codes just one is tested.
    for (int code = 33; code < 256; ++code)
      if (GlyphNameToCharCode(CharCodeToGlyphName(code, enc.column), enc.column) == code) codes.push_back(code);
    auto poppler = ExtractWithPoppler(BuildPdf(std::string("<< /BaseEncoding ") + enc.name + " >>", codes));
    TFontRec font = SimpleFont(enc.column);
    int compared = 0;
    for (int code : codes) {
      std::u16string ours = MakeUpStr2tt2W(std::u16string(1, static_cast<char16_t>(code)), &font);
      if (ours == u"\u00A0" || ours == u" ") continue;  // blanks vanish at the end of a line
      auto it = poppler.find(code);
      // Stops the test here, because the iterator is dereferenced below.
      ASSERT_NE(it, poppler.end()) << enc.name << " code " << code;
      // Poppler spells the ligatures out.
      if (ours == u"\uFB01" && it->second == u"fi") continue;
      if (ours == u"\uFB02" && it->second == u"fl") continue;
      EXPECT_EQ(it->second, ours) << enc.name << " code " << code;
      ++compared;
    }
    // Guards against passing with hardly anything compared, should the filter or the skips above
    // drop too many codes.
    EXPECT_GT(compared, 140) << enc.name;
  }
}

TEST(EncodingOracle, TypedTextWithDifferencesShowsWhatWasTyped) {
  if (!testsupport::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext is not installed";
  TFontRec font = SimpleFont(kWinAnsiColumn);
  SetDifference(font, 1, "Euro");
  SetDifference(font, 200, "eacute");
  // Must agree with the /Differences array in the PDF below, where /Zcaron follows /eacute at 200
  // and so gets 201.
  SetDifference(font, 201, "Zcaron");
  std::u16string typed = DeMakeUpStrtt2tt2(u"\u20AC\u00E9\u017DA\u00FC", &font, false);
  std::vector<int> codes(typed.begin(), typed.end());
  // Codes 1, 200 and 201 come from /Differences, 65 and 252 from WinAnsi. The PDF is built from
  // these codes, so a wrong one ends the test first.
  ASSERT_EQ(codes, (std::vector<int>{1, 200, 201, 65, 252}));
  auto poppler = ExtractWithPoppler(
      BuildPdf("<< /BaseEncoding /WinAnsiEncoding /Differences [1 /Euro 200 /eacute /Zcaron] >>", codes));
  // Indexing the map yields an empty string for a label that was not extracted, so a missing line
  // fails the comparison.
  EXPECT_EQ(poppler[1], u"\u20AC");
  EXPECT_EQ(poppler[200], u"\u00E9");
  EXPECT_EQ(poppler[201], u"\u017D");
  EXPECT_EQ(poppler[65], u"A");
  EXPECT_EQ(poppler[252], u"\u00FC");
}
