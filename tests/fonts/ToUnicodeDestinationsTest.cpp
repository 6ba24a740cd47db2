// ToUnicode destinations of several characters: ligatures and decomposed accents read whole from
// bfchar, bfrange and array entries, every character given back for a code, the bfrange step on
// the last unit, and typed text never mapped back onto such a code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/ToUnicode.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::ShowUtf16;

namespace {

std::span<const uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::string ShowRanges(const std::vector<TToUnicodeRange>& ranges) {
  std::string s;
  char buf[64];
  for (const TToUnicodeRange& r : ranges) {
    std::snprintf(buf, sizeof buf, "(%X,%X,%X", r.from, r.to, r.dest);
    s += buf;
    if (!r.destext.empty()) s += "," + ShowUtf16(r.destext);
    s += ") ";
  }
  return s;
}

TFontRec FontWith(const std::string& cmap) {
  TFontRec font;
  font.tounicode = std::make_unique<TDynaArray<TToUnicodeRange>>();
  for (TToUnicodeRange& r : ParseToUnicodeCMap(AsBytes(cmap))) *font.tounicode->Add() = std::move(r);
  return font;
}

// dest keeps what it always kept (the last eight digits); the whole destination rides beside it
// only when it has more than two units.
TEST(ToUnicodeDestinations, LongDestinationsAreKeptWhole) {
  struct Case {
    const char* name;
    std::string body;
    std::string expected;
  } cases[] = {
      {"bfchar ligature", "1 beginbfchar <01> <006600660069> endbfchar", "(1,1,660069,ffi) "},
      {"bfrange with a three-letter start", "1 beginbfrange <10> <12> <004100420043> endbfrange",
       "(10,12,420043,ABC) "},
      {"array element with a ligature, others plain",
       "1 beginbfrange <20> <22> [<0041> <006600660069> <0043>] endbfrange",
       "(20,20,41) (21,21,660069,ffi) (22,22,43) "},
      {"two surrogate pairs", "1 beginbfchar <04> <D835DC00D835DC01> endbfchar",
       "(4,4,D835DC01,<D835><DC00><D835><DC01>) "},
      {"one and two units need nothing beside dest",
       "2 beginbfchar <01> <0041> <02> <0066006C> endbfchar", "(1,1,41) (2,2,66006C) "},
      {"leading zero units drop as the number drops them",
       "2 beginbfchar <01> <0000000000410042> <02> <000000000000> endbfchar", "(1,1,410042) (2,2,0) "},
      {"blanks and lower case inside the value", "1 beginbfchar <01> <0066 0066 006c> endbfchar",
       "(1,1,66006C,ffl) "},
      {"digits group in fours from the end", "1 beginbfchar <01> <123456789> endbfchar",
       "(1,1,23456789,<0001><2345><6789>) "},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowRanges(ParseToUnicodeCMap(AsBytes(c.body))), c.expected) << c.name;
}

TEST(ToUnicodeDestinations, EveryCharacterOfACodeIsGiven) {
  const TFontRec font = FontWith(
      "4 beginbfchar <01> <006600660069> <02> <006F03080301> <03> <> <04> <D835DC00D835DC01> endbfchar\n"
      "2 beginbfrange <10> <12> <004100420043> <20> <22> [<0041> <006600660069> <0043>] endbfrange\n"
      "1 beginbfrange <41> <5A> <0061> endbfrange");
  struct Case {
    const char* name;
    std::u16string codes;
    std::u16string text;
  } cases[] = {
      {"ligature, and the codes after it still convert", u"\x01\x41\x42", u"ffiab"},
      {"decomposed accents", u"\x02", u"o\u0308\u0301"},
      {"the bfrange steps its last unit", u"\x10\x11\x12", u"ABCABDABE"},
      {"array element with a ligature", u"\x20\x21\x22", u"AffiC"},
      {"surrogate pairs stay whole", u"\x04", u"\U0001D400\U0001D401"},
      {"an empty destination shows nothing", u"\x41\x03\x42", u"ab"},
      {"codes outside every range stay", u"\x7F", u"\x7F"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowUtf16(ProcessToUnicode(font, c.codes)), ShowUtf16(c.text)) << c.name;
}

TEST(ToUnicodeDestinations, TypedTextNeverMapsOntoALongDestination) {
  // The ligature's dest alone reads as "i"; only the plain entry may give the code for it.
  const TFontRec font = FontWith("2 beginbfchar <01> <006600000069> <02> <0069> endbfchar");
  ASSERT_EQ(font.tounicode->Count(), 2u);
  EXPECT_EQ((*font.tounicode)[0].dest, 0x69u);
  EXPECT_EQ(ProcessFROMUnicode(font, u"i"), u"\x02");
  EXPECT_EQ(ProcessToUnicode(font, u"\x01\x02"), u"fii");
}

}  // namespace
