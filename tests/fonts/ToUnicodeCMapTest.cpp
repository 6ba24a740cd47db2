// The ToUnicode CMap reader on CMap text written here: bfchar and bfrange sections, array
// destinations, value widths, damaged maps, stopping; and the codespace check of embedded
// encoding CMaps. The loader's test compares whole maps of real files with pdftotext.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Limits.h"
#include "fonts/ToUnicode.h"

using namespace vellumor;

namespace {

// Each test hands CMap text to ParseToUnicodeCMap and checks the ranges that come back.
// ParseRanges and Show flatten them into one string of "(from,to,dest) " groups in hex, so a
// single comparison covers order, count and values. The case tables wrap their bodies in kHead and
// kTail, while the damaged inputs go in bare. The last test carries the parsed ranges on into a
// TFontRec and converts codes with ProcessToUnicode. The byte view owns nothing, so its string
// must outlive the parse call.
std::span<const uint8_t> ByteView(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Holds only the three numbers. The destext a range can carry is dropped, so a destination of more
// than two units shows here as its last eight digits.
struct R {
  uint32_t from, to, dest;
};

std::vector<R> ParseRanges(const std::string& cmap) {
  std::vector<R> out;
  for (const TToUnicodeRange& r : ParseToUnicodeCMap(ByteView(cmap))) out.push_back({r.from, r.to, r.dest});
  return out;
}

std::string Show(const std::vector<R>& ranges) {
  std::string s;
  // Three values of at most 8 hex digits, 5 fixed characters and the terminator need 30 bytes, so
  // 64 cannot truncate.
  char buf[64];
  for (const R& r : ranges) {
    std::snprintf(buf, sizeof buf, "(%X,%X,%X) ", r.from, r.to, r.dest);
    s += buf;
  }
  return s;
}

// The codespace declares two-byte codes, yet many cases use one-byte sources such as <01> and
// still expect a range. Its own <0000> <FFFF> pair must not turn up as one.
const std::string kHead =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
const std::string kTail = "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// Ranges are neither sorted nor merged: (3,5,61) stays ahead of (4,4,58) though both cover code 4.
// In the broken-entry case the lone <02> must not pair with the <05> of the next section.
TEST(ToUnicodeCMap, SectionsGiveRangesInStreamOrder) {
  struct Case {
    const char* name;
    std::string body;
    std::string expected;
  } cases[] = {
      {"bfchar with one- and two-unit destinations", "2 beginbfchar\n<01> <0041>\n<02> <D835DC00>\nendbfchar\n",
       "(1,1,41) (2,2,D835DC00) "},
      {"bfrange", "1 beginbfrange\n<20> <7E> <0020>\nendbfrange\n", "(20,7E,20) "},
      {"sections mixed, order kept",
       "1 beginbfrange <0003> <0005> <0061> endbfrange 1 beginbfchar <0004> <0058> endbfchar\n",
       "(3,5,61) (4,4,58) "},
      {"lower-case digits and blanks inside the value", "1 beginbfchar <00a9> <00 e9> endbfchar",
       "(A9,A9,E9) "},
      {"a source wider than 16 bits keeps its low 16", "1 beginbfchar <012345> <0041> endbfchar",
       "(2345,2345,41) "},
      {"a destination keeps its last eight digits", "1 beginbfchar <01> <0001D835DC00> endbfchar",
       "(1,1,D835DC00) "},
      {"numbers and names inside a section are no values", "1 beginbfchar 7 /x <01> <0041> endbfchar",
       "(1,1,41) "},
      {"values outside a section are ignored", "<01> <0041> 1 beginbfchar <02> <0042> endbfchar <03> <0043>",
       "(2,2,42) "},
      {"a map cut short keeps what was complete", "2 beginbfrange <10> <20> <0030> <21> <22>", "(10,20,30) "},
      {"an entry broken at a section's end costs only that section",
       "1 beginbfchar <01> <0041> <02> endbfchar 1 beginbfchar <05> <0045> endbfchar "
       "1 beginbfrange <06> <07> endbfrange 1 beginbfchar <08> <0048> endbfchar",
       "(1,1,41) (5,5,45) (8,8,48) "},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(ParseRanges(kHead + c.body + kTail)), c.expected) << c.name;
}

// A bfrange whose destination is an array maps code from + i to the i-th value, and the rest of
// the map is still read. (Maps from word processors use this for ligatures.)
TEST(ToUnicodeCMap, ArrayDestinationsMapCodeByCodeAndReadingGoesOn) {
  // Codes and values can run out separately. <01> <03> with one value gives only (1,1,41), leaving
  // 2 and 3 unmapped, and the entry after the array must still be read.
  struct Case {
    const char* name;
    std::string body;
    std::string expected;
  } cases[] = {
      {"array, then a later range and a later section",
       "2 beginbfrange\n<01> <02> [<0041> <0042>]\n<10> <11> <0061>\nendbfrange\n"
       "1 beginbfchar <20> <0020> endbfchar\n",
       "(1,1,41) (2,2,42) (10,11,61) (20,20,20) "},
      {"ligature values in an array", "1 beginbfrange <05> <06> [<00660066> <00660069>] endbfrange",
       "(5,5,660066) (6,6,660069) "},
      {"more values than codes: the extra ones map nothing",
       "2 beginbfrange <01> <01> [<0041> <0042>] <02> <02> <0043> endbfrange", "(1,1,41) (2,2,43) "},
      {"fewer values than codes", "2 beginbfrange <01> <03> [<0041>] <04> <04> <0044> endbfrange",
       "(1,1,41) (4,4,44) "},
      {"an array in a bfchar section maps nothing and the section goes on",
       "2 beginbfchar <01> [<0041>] <02> <0042> endbfchar", "(2,2,42) "},
      {"an array left open ends with its section", "1 beginbfrange <01> <02> [<0041> endbfrange "
                                                   "1 beginbfchar <03> <0043> endbfchar",
       "(1,1,41) (3,3,43) "},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(ParseRanges(kHead + c.body + kTail)), c.expected) << c.name;
}

TEST(ToUnicodeCMap, DamagedInputNeverFails) {
  // The NUL is appended as a char because a literal converted to std::string would end there, and
  // "\xff" is split from "41" so that the escape does not swallow those digits.
  const std::string inputs[] = {
      "",
      "beginbfchar",
      "beginbfrange [ [ [ ] ] ] <",
      "beginbfchar <",
      "beginbfchar <> <> <<>> >> endbfchar",
      std::string("beginbfchar <01") + '\0' + "> <00\xff" "41> endbfchar",
      "beginbfrange <FFFF> <0000> <0041> endbfrange",  // reversed: kept, never matches
      "(unterminated string beginbfchar <01> <0041>",
      "% comment only",
  };
  for (const std::string& in : inputs) {
    std::vector<R> ranges = ParseRanges(in);
    // A loose bound, since surviving the input is the main point; only the reversed range is
    // pinned exactly, below.
    EXPECT_LE(ranges.size(), 2u) << in;
  }
  EXPECT_EQ(Show(ParseRanges("beginbfrange <FFFF> <0000> <0041> endbfrange")), "(FFFF,0,41) ");
}

TEST(ToUnicodeCMap, StopsWhenAsked) {
  const std::string cmap = kHead + "3 beginbfchar <01> <0041> <02> <0042> <03> <0043> endbfchar" + kTail;
  EXPECT_TRUE(ParseToUnicodeCMap(ByteView(cmap), [] { return true; }).empty());
  // The callback lets four polls pass and stops at the fifth. With one poll per token that is
  // after <02>, whose value is still unread, so only the first entry is complete. Changing how
  // often the parser polls can change this count.
  int polls = 0;
  // Stopping after a few tokens keeps the ranges read so far.
  auto some = ParseToUnicodeCMap(ByteView("beginbfchar <01> <0041> <02> <0042> endbfchar"), [&] { return ++polls > 4; });
  // An assertion, because the next line indexes the first element.
  ASSERT_EQ(some.size(), 1u);
  EXPECT_EQ(some[0].dest, 0x41u);
}

TEST(ToUnicodeCMap, RangeCountIsBounded) {
  std::string body = "beginbfchar ";
  // Ten entries over the limit must give exactly the limit, not an empty result. All repeat code
  // 1, so this also relies on duplicates being kept.
  const uint32_t n = limits::kMaxToUnicodeRanges + 10;
  body.reserve(n * 12);
  for (uint32_t i = 0; i < n; ++i) body += "<01> <0041> ";
  EXPECT_EQ(ParseToUnicodeCMap(ByteView(body)).size(), limits::kMaxToUnicodeRanges);
}

TEST(ToUnicodeCMap, ParsedRangesMapCodesToText) {
  TFontRec font;
  font.tounicode = std::make_unique<TDynaArray<TToUnicodeRange>>();
  for (const TToUnicodeRange& r : ParseToUnicodeCMap(
           ByteView(kHead + "2 beginbfrange <03> <04> [<0066> <00660069>] <10> <12> <0061> endbfrange" + kTail)))
    *font.tounicode->Add() = r;
  // 03 gives "f" and 04 gives "fi" from the array, 10 gives "a", 12 gives 0x61 + 2 = "c", and 20
  // lies outside both ranges and passes unchanged.
  EXPECT_EQ(ProcessToUnicode(font, u"\x03\x04\x10\x12\x20"), u"ffia" u"c\x20");
}

}  // namespace
