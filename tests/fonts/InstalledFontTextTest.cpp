// The names and dictionary text of fonts added from installed fonts: PDF name escaping, the
// descriptor flags, and the dictionary text parsed back token by token.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fonts/InstalledFontText.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// Checks the dictionary text built from font metrics, mostly by parsing it back instead of
// comparing whole strings. Narrow turns the UTF-16 text into bytes, Tokens splits it, and Entries
// groups the tokens of one nesting level by key; a nested dictionary is read by a second call to
// Entries on the tokens between its delimiters. SampleMetrics and SampleWidths supply the input of
// the outline tests. The helpers report malformed text through EXPECT, so the running test fails
// but parsing continues.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    EXPECT_LT(c, 0x80) << "dictionary text must be ASCII";
    out += static_cast<char>(c);
  }
  return out;
}

// PDF tokens of a dictionary text: names, numbers and the delimiters [ ] << >>.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  // strchr also matches the terminating null, so a zero byte does not count as regular. The casts
  // matter because isspace is undefined for negative char values.
  auto regular = [](char c) { return !std::isspace(static_cast<unsigned char>(c)) && !std::strchr("/[]<>()%{}", c); };
  while (i < text.size()) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '<' || c == '>') {
      // A lone angle bracket fails the test but is still stored doubled. At the end of the text i
      // then passes size(), which the loop condition tolerates.
      EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == c) << "lone " << c << " at " << i;
      out.push_back(std::string(2, c));
      i += 2;
    } else if (c == '[' || c == ']') {
      out.push_back(std::string(1, c));
      ++i;
    } else if (c == '/') {
      size_t j = i + 1;
      while (j < text.size() && regular(text[j])) ++j;
      // The slash stays in the token and also ends the name before it, so "/Type/FontDescriptor"
      // gives two tokens.
      out.push_back(text.substr(i, j - i));
      i = j;
    } else {
      size_t j = i;
      while (j < text.size() && regular(text[j])) ++j;
      EXPECT_GT(j, i) << "unexpected character at " << i << " in " << text;
      // Stepping over an unexpected character such as '(' keeps the loop from running forever.
      if (j == i) ++j;
      out.push_back(text.substr(i, j - i));
      i = j;
    }
  }
  return out;
}

// Key -> value tokens of one nesting level, with arrays and dictionaries as one joined value.
std::map<std::string, std::vector<std::string>> Entries(const std::vector<std::string>& tokens, size_t from,
                                                        size_t to) {
  std::map<std::string, std::vector<std::string>> out;
  size_t i = from;
  while (i < to) {
    const std::string key = tokens[i++];
    EXPECT_EQ(key[0], '/') << "key expected, got " << key;
    std::vector<std::string> value;
    int depth = 0;
    // A plain value ends after one token because depth is still 0. An opening delimiter keeps the
    // loop going to its partner, so "[ 1 2 ]" is stored as four tokens, delimiters included.
    do {
      // A key with nothing after it gets an empty value instead of a read past the range.
      if (i >= to) break;
      const std::string& t = tokens[i++];
      if (t == "[" || t == "<<") ++depth;
      if (t == "]" || t == ">>") --depth;
      value.push_back(t);
    } while (depth > 0);
    out[key] = value;
  }
  return out;
}

gdi::OUTLINETEXTMETRICW SampleMetrics() {
  gdi::OUTLINETEXTMETRICW otm;
  otm.otmSize = sizeof otm;
  otm.otmTextMetrics.tmFirstChar = 32;
  // Above the one-byte range on purpose: the simple font's /LastChar is expected to be 255, not
  // the low byte 0xFC.
  otm.otmTextMetrics.tmLastChar = 0xFFFC;
  otm.otmTextMetrics.tmPitchAndFamily = gdi::TMPF_FIXED_PITCH | gdi::TMPF_TRUETYPE | gdi::FF_ROMAN;
  otm.otmTextMetrics.tmCharSet = gdi::ANSI_CHARSET;
  otm.otmTextMetrics.tmItalic = 1;
  // /FontBBox wants left, bottom, right, top, so the expected array is -569 -216 1328 1098.
  otm.otmrcFontBox = {-569, 1098, 1328, -216};  // left, top, right, bottom
  otm.otmAscent = 891;
  otm.otmDescent = -216;
  otm.otmItalicAngle = -155;
  return otm;
}

// Entry i belongs to code 32 + i and its three parts add up to 250 + i. Since no two widths are
// equal, a list shifted by one code fails the test.
std::vector<gdi::ABC> SampleWidths(int count) {
  std::vector<gdi::ABC> abc;
  for (int i = 0; i < count; ++i) abc.push_back({10, static_cast<uint32_t>(200 + i), 40});
  return abc;
}

}  // namespace

// The resource name drops spaces and ignores the style, so regular and bold italic Times New Roman
// share one. The base font name keeps spaces as #20 and appends the style after a comma.
TEST(InstalledFontNames, ResourceAndBaseFontNamesEscapeAsPdfNames) {
  struct Case {
    std::u16string face;
    bool bold, italic;
    std::string resname, basefont;
  };
  const Case cases[] = {
      {u"Arial", false, false, "/Arial", "/Arial"},
      {u"Times New Roman", false, false, "/TimesNewRoman", "/Times#20New#20Roman"},
      {u"Times New Roman", true, true, "/TimesNewRoman", "/Times#20New#20Roman,BoldItalic"},
      {u"Courier New", false, true, "/CourierNew", "/Courier#20New,Italic"},
      {u"Verdana", true, false, "/Verdana", "/Verdana,Bold"},
      // The eleven delimiters become #xx, never a backslash.
      {u"A%B(C)D<E>F[G]H{I}J/K#L", false, false, "/A#25B#28C#29D#3CE#3EF#5BG#5DH#7BI#7DJ#2FK#23L",
       "/A#25B#28C#29D#3CE#3EF#5BG#5DH#7BI#7DJ#2FK#23L"},
      // Units outside 33..126: dropped from the resource name, escaped in the base font name;
      // unit 0 dropped from both.
      {std::u16string(u"A\tB\x7F\xE9") + char16_t(0) + u"C", false, false, "/ABC", "/A#09B#7F#E9C"},
      // Beyond Latin-1 the name holds the character's UTF-8 bytes.
      {u"\xFF2D\xFF33 Gothic", false, false, "/Gothic", "/#EF#BC#AD#EF#BC#B3#20Gothic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::ShowUtf16(c.face));
    const std::string resname = Narrow(InstalledFontResourceName(c.face));
    const std::string basefont = Narrow(InstalledFontBaseFontName(c.face, c.bold, c.italic));
    EXPECT_EQ(resname, c.resname);
    EXPECT_EQ(basefont, c.basefont);
    for (const std::string& name : {resname, basefont}) {
      EXPECT_EQ(name.find('\\'), std::string::npos);
      // One name token: nothing after the slash ends it.
      EXPECT_EQ(Tokens(name).size(), 1u) << name;
    }
  }
}

TEST(InstalledFontNames, DescriptorFlags) {
  struct Case {
    uint8_t pitchandfamily;
    uint8_t charset;
    uint8_t italic;
    int32_t flags;
  };
  const uint8_t variable = gdi::TMPF_FIXED_PITCH;  // set means variable pitch
  // The sums use the PDF descriptor bits: 1 fixed pitch, 2 serif, 4 symbolic, 8 script, 32
  // nonsymbolic, 64 italic. FF_MODERN without the variable bit gives 1 + 2 + 32 = 35.
  const Case cases[] = {
      {variable | gdi::FF_SWISS, gdi::ANSI_CHARSET, 0, 32},
      {variable | gdi::FF_ROMAN, gdi::ANSI_CHARSET, 0, 2 + 32},
      {variable | gdi::FF_ROMAN, gdi::ANSI_CHARSET, 1, 2 + 32 + 64},
      {gdi::FF_MODERN, gdi::ANSI_CHARSET, 0, 1 + 2 + 32},
      {variable | gdi::FF_SCRIPT, gdi::ANSI_CHARSET, 0, 8 + 32},
      // Symbolic and Nonsymbolic never together.
      {variable | gdi::FF_DECORATIVE, gdi::SYMBOL_CHARSET, 0, 2 + 4 + 8},
      {variable | gdi::FF_DONTCARE, gdi::SYMBOL_CHARSET, 1, 4 + 64},
  };
  for (const Case& c : cases) {
    gdi::TEXTMETRICW tm;
    tm.tmPitchAndFamily = c.pitchandfamily;
    tm.tmCharSet = c.charset;
    tm.tmItalic = c.italic;
    const int32_t flags = InstalledFontFlags(tm);
    EXPECT_EQ(flags, c.flags) << int(c.pitchandfamily) << " " << int(c.charset);
    // The masked value equals 36 only when both bits are set.
    EXPECT_NE(flags & (4 | 32), 4 | 32);
  }
}

TEST(InstalledFontText, SimpleFontHasWidthsAndDescriptor) {
  const gdi::OUTLINETEXTMETRICW otm = SampleMetrics();
  const auto abc = SampleWidths(255 - 32 + 1);
  const InstalledFontText text = BuildOutlineFontText(otm, abc, u"/Times#20New#20Roman,Italic", false, false);
  const std::string dict = Narrow(text.dicttext);
  // The writer replaces the final ">> " with the font file reference.
  ASSERT_GE(dict.size(), 3u);
  EXPECT_EQ(dict.substr(dict.size() - 3), ">> ");

  const auto tokens = Tokens(dict);
  // The map forgets the order of the keys, so only the check of the last three characters above
  // shows that the text ends by closing a dictionary.
  auto top = Entries(tokens, 0, tokens.size());
  EXPECT_EQ(top["/FirstChar"], std::vector<std::string>{"32"});
  EXPECT_EQ(top["/LastChar"], std::vector<std::string>{"255"});
  const auto& widths = top["/Widths"];
  // The two extra tokens are the brackets. ASSERT is needed because the loop indexes the list.
  ASSERT_EQ(widths.size(), 224u + 2);
  for (int c = 32; c <= 255; ++c) {
    const int expected = 10 + 200 + (c - 32) + 40;
    // The opening bracket is element 0, so code 65 is element 34, with width 10 + 233 + 40 = 283.
    EXPECT_EQ(widths[c - 32 + 1], std::to_string(expected));
    EXPECT_TRUE(text.haswidth[c]);
    EXPECT_EQ(text.widths[c], expected);
  }
  EXPECT_FALSE(text.haswidth[31]);

  const auto& descriptor = top["/FontDescriptor"];
  // A missing key yields an empty vector, whose size() - 1 would wrap around below.
  ASSERT_GE(descriptor.size(), 2u);
  // Leaves out the outer << and >>.
  auto desc = Entries(descriptor, 1, descriptor.size() - 1);
  EXPECT_EQ(desc["/Type"], std::vector<std::string>{"/FontDescriptor"});
  EXPECT_EQ(desc["/FontName"], std::vector<std::string>{"/Times#20New#20Roman,Italic"});
  EXPECT_EQ(desc["/MissingWidth"], std::vector<std::string>{"1000"});
  EXPECT_EQ(desc["/FontBBox"], (std::vector<std::string>{"[", "-569", "-216", "1328", "1098", "]"}));
  EXPECT_EQ(desc["/Flags"], std::vector<std::string>{std::to_string(2 + 32 + 64)});
  EXPECT_EQ(desc["/Ascent"], std::vector<std::string>{"891"});
  EXPECT_EQ(desc["/Descent"], std::vector<std::string>{"-216"});
  // Tenths of a degree in the metrics, degrees in the descriptor.
  EXPECT_EQ(desc["/ItalicAngle"], std::vector<std::string>{"-15.5"});
  EXPECT_EQ(text.descent, -216);
}

TEST(InstalledFontText, UnicodeAndJapaneseVariants) {
  gdi::OUTLINETEXTMETRICW otm = SampleMetrics();
  otm.otmItalicAngle = -120;
  otm.otmTextMetrics.tmLastChar = 0x7E;
  const auto abc = SampleWidths(0x7E - 32 + 1);

  // The Unicode variant writes no widths, so an empty list is enough.
  const std::string unicode = Narrow(BuildOutlineFontText(otm, {}, u"/F", true, false).dicttext);
  EXPECT_TRUE(unicode.starts_with("/FontDescriptor")) << unicode;
  EXPECT_EQ(unicode.find("/Widths"), std::string::npos);
  EXPECT_NE(unicode.find("/ItalicAngle -12>> "), std::string::npos) << unicode;

  const InstalledFontText japanese = BuildOutlineFontText(otm, abc, u"/F", false, true);
  const std::string w = Narrow(japanese.dicttext);
  EXPECT_TRUE(w.starts_with("/W [ 32 [250 251 ")) << w;
  EXPECT_TRUE(w.ends_with("] ] "));
  const auto tokens = Tokens(w);
  // /W, the outer bracket, 32 and the inner bracket, then 95 widths and two closing brackets: 101
  // tokens.
  EXPECT_EQ(tokens.size(), 1u + 1 + 1 + 1 + (0x7E - 32 + 1) + 2);
  EXPECT_TRUE(japanese.haswidth[0x41]);

  // With both flags set the text is empty.
  EXPECT_EQ(BuildOutlineFontText(otm, {}, u"/F", true, true).dicttext, u"");
}

TEST(InstalledFontText, FontWithoutOutlineMetrics) {
  gdi::TEXTMETRICW tm;
  tm.tmFirstChar = 0x20;
  // Here the low byte counts: 0x22 is 34, so codes 32 to 34 match the three widths.
  tm.tmLastChar = 0x2122;  // low byte 0x22
  tm.tmHeight = 1150;
  tm.tmMaxCharWidth = 2000;
  tm.tmAscent = 900;
  // Given as a positive distance; the text and the descent field both hold -250.
  tm.tmDescent = 250;
  const std::vector<int32_t> widths = {278, 333, 444};
  const InstalledFontText text = BuildTextMetricFontText(tm, widths, u"/Old");
  EXPECT_EQ(Narrow(text.dicttext),
            "/FontDescriptor <</Type/FontDescriptor /FontName /Old /MissingWidth 1000 /FontBBox[0 1150 2000 0] "
            "/Flags 4/Ascent 900/Descent -250>> /FirstChar 32 /LastChar 34 /Widths [278 333 444 ] ");
  EXPECT_EQ(text.descent, -250);
  // Code 33 is the second from 32, hence the second width.
  EXPECT_EQ(text.widths[33], 333);
}

TEST(InstalledFontText, CodesAboveAsciiAreMeasuredThroughWinAnsi) {
  EXPECT_EQ(InstalledFontCodeUnit(0x41), u'A');
  // 0x80 and 0x96 differ between Windows-1252 and Latin-1, while 0x41 and 0xE9 are the same in
  // both.
  EXPECT_EQ(InstalledFontCodeUnit(0x80), u'\x20AC');  // Euro
  EXPECT_EQ(InstalledFontCodeUnit(0x96), u'\x2013');  // en dash
  EXPECT_EQ(InstalledFontCodeUnit(0xE9), u'\xE9');
}

TEST(InstalledFontText, NumbersPrintWithAPoint) {
  EXPECT_EQ(PdfNumberText(-15.5), "-15.5");
  EXPECT_EQ(PdfNumberText(-12), "-12");
  EXPECT_EQ(PdfNumberText(0), "0");
  // A tiny value prints as plain 0, with no exponent, which PDF numbers do not allow.
  EXPECT_EQ(PdfNumberText(1e-9), "0");
  // Needs eleven significant digits, so a default six-digit format would fail here.
  EXPECT_EQ(PdfNumberText(123456789.25), "123456789.25");
}
