// The string operands of text runs: the scanner's view of literals, hex strings and
// dictionaries, and strings read through their runs' fonts and written back, golden bytes on
// small pages with a simple font and an Identity-H font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "textedit/RunStrings.h"

using namespace vellumor;
using testsupport::PageContent;
using testsupport::TempDir;

namespace {

std::span<const uint8_t> StrBytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

struct ScanCase {
  const char* what;
  std::string content;
  // Each found string as "(" or "<", its body bytes after escapes, and where it starts.
  std::vector<std::tuple<char, std::string, int64_t>> want;
};

TEST(RunStrings, ScannerFindsEachStringOnceAndNothingElse) {
  const ScanCase cases[] = {
      {"escaped parenthesis", "(a\\)b) Tj", {{'(', "a)b", 0}}},
      {"nested pair", "(a(b)c) Tj", {{'(', "a(b)c", 0}}},
      {"escaped and nested", "(a\\)b(c)d) Tj", {{'(', "a)b(c)d", 0}}},
      {"escaped backslash closes", "(a\\\\) Tj (b) Tj", {{'(', "a\\", 0}, {'(', "b", 9}}},
      {"octal and named escapes", "(\\101\\n\\0\\53x) Tj", {{'(', std::string("A\n\0+x", 5), 0}}},
      {"line continuation", "(ab\\\ncd) Tj", {{'(', "abcd", 0}}},
      {"hex with white space and odd digit", "<41 42\n4> Tj", {{'<', "AB@", 0}}},
      {"dictionary is no string", "/P <</MCID 0>> BDC (x) Tj EMC", {{'(', "x", 19}}},
      {"TJ array", "[(abc) -20 (def)] TJ", {{'(', "abc", 1}, {'(', "def", 11}}},
      {"an unclosed string is none", "(abc Tj", {}},
      {"a bracket inside a literal", "[(a]b)] TJ", {{'(', "a]b", 1}}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto ops = FindStringOperands(StrBytes(c.content), {{0, static_cast<int64_t>(c.content.size()) - 1}});
    ASSERT_EQ(ops.size(), c.want.size());
    for (size_t i = 0; i < ops.size(); ++i) {
      EXPECT_EQ(ops[i].hex, std::get<0>(c.want[i]) == '<');
      EXPECT_EQ(ops[i].bytes, std::get<1>(c.want[i]));
      EXPECT_EQ(ops[i].begin, std::get<2>(c.want[i]));
      EXPECT_EQ(c.content[static_cast<size_t>(ops[i].end)], ops[i].hex ? '>' : ')');
    }
  }
}

TEST(RunStrings, ScannerKeepsToItsRanges) {
  const std::string content = "(a) Tj (b) Tj (c) Tj";
  const auto ops = FindStringOperands(StrBytes(content), {{7, 12}, {14, 19}});
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].bytes, "b");
  EXPECT_EQ(ops[1].bytes, "c");
  // A string that runs past its range is not taken.
  EXPECT_TRUE(FindStringOperands(StrBytes(content), {{0, 1}}).empty());
}

TEST(RunStrings, OperandTextsEscape) {
  EXPECT_EQ(LiteralOperand(std::string("a(b)c\\\n\x01\x80", 9)), "(a\\(b\\)c\\\\\\012\\001\x80)");
  EXPECT_EQ(HexOperand(std::string("\x00\xAB", 2)), "<00AB>");
  EXPECT_EQ(LiteralOperand(""), "()");
}

TEST(RunStrings, JoinedTextSplitsBackIntoItsStrings) {
  const std::u16string sep(1, kStringSeparator);
  struct Case {
    std::u16string joined;
    size_t count;
    std::vector<std::u16string> want;
  } cases[] = {
      {u"x" + sep + u"y", 3, {u"x", u"y", u""}},
      // Text past the last separator stays with the last string.
      {u"x" + sep + u"y" + sep + u"z", 2, {u"x", u"yz"}},
      {u"abc", 1, {u"abc"}},
      {u"", 2, {u"", u""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitJoinedText(c.joined, c.count), c.want);
}

// One page with font /F1 (object 3) and the objects it refers to after it, content `content`.
bool OpenPage(TDocument& doc, const TempDir& dir, const std::string& f1, const std::vector<std::string>& more,
              const std::string& content) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  const int page = static_cast<int>(4 + more.size());
  d.Add("<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  d.Add(f1);
  for (const std::string& o : more) d.Add(o);
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>");
  d.Add(minipdf::Stream("", content));
  const std::filesystem::path in = dir / "strings.pdf";
  testsupport::WriteBytes(in, d.Build());
  if (testsupport::Run({"qpdf", "--check", in.string()}).status != 0) return false;
  if (!doc.openthePDFnow(in)) return false;
  doc.InterpretPageAgain(0);
  return true;
}

// Rewrites every string of page 1 whose text is a key of `edits` and returns the content, or
// "missing U+XXXX" for the first character refused.
std::string Rewrite(TDocument& doc, const std::vector<std::pair<std::u16string, std::u16string>>& edits,
                    int32_t fontnr2 = -1) {
  const TPageRec& page = doc.pages[0];
  const auto strings = ReadRunStrings(doc, 1, {{0, page.contentlen - 1}}, -1);
  std::vector<TStringOperand> ops;
  std::vector<std::optional<std::string>> repl;
  for (const TRunString& s : strings) {
    ops.push_back(s.op);
    std::u16string text = s.text;
    for (const auto& [from, to] : edits)
      if (text == from) text = to;
    std::optional<TMissingCharacter> missing;
    repl.push_back(EncodeRunString(doc, s, text, fontnr2, missing));
    if (missing) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(missing->ch));
      return std::string("missing ") + buf;
    }
  }
  const auto out = ReplaceStringOperands(StrBytes(PageContent(page)), ops, repl);
  return {out.begin(), out.end()};
}

const char* const kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

TEST(RunStrings, SimpleFontRunsAreRewrittenInPlace) {
  const std::string content =
      "BT /F1 12 Tf 72 700 Td [(abc) -20 (def)] TJ 0 -14 Td (a\\)b(c)d) Tj 0 -14 Td <4142> Tj "
      "/P <</MCID 0>> BDC 0 -14 Td (x\\(y) Tj EMC ET";
  struct Case {
    const char* what;
    std::vector<std::pair<std::u16string, std::u16string>> edits;
    std::string want;
  } cases[] = {
      {"nothing changed: byte for byte", {}, content},
      {"one string of an array",
       {{u"abc", u"xyz"}},
       "BT /F1 12 Tf 72 700 Td [(xyz) -20 (def)] TJ 0 -14 Td (a\\)b(c)d) Tj 0 -14 Td <4142> Tj "
       "/P <</MCID 0>> BDC 0 -14 Td (x\\(y) Tj EMC ET"},
      {"nested and escaped parentheses",
       {{u"a)b(c)d", u"(q)"}},
       "BT /F1 12 Tf 72 700 Td [(abc) -20 (def)] TJ 0 -14 Td (\\(q\\)) Tj 0 -14 Td <4142> Tj "
       "/P <</MCID 0>> BDC 0 -14 Td (x\\(y) Tj EMC ET"},
      {"a hex string of a simple font becomes a literal; the dictionary stays",
       {{u"AB", u"A#B"}, {u"x(y", u"\u00e9"}},
       "BT /F1 12 Tf 72 700 Td [(abc) -20 (def)] TJ 0 -14 Td (a\\)b(c)d) Tj 0 -14 Td (A#B) Tj "
       "/P <</MCID 0>> BDC 0 -14 Td (\xE9) Tj EMC ET"},
      {"a character WinAnsi lacks is refused", {{u"def", u"d\u0416f"}}, "missing U+0416"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDocument doc;
    ASSERT_TRUE(OpenPage(doc, dir, kHelvetica, {}, content));
    // The page's stream ends with a line feed.
    EXPECT_EQ(Rewrite(doc, c.edits), c.want.starts_with("missing") ? c.want : c.want + "\n");
  }
}

TEST(RunStrings, IdentityHStringsKeepTheirCodesAndForm) {
  // Codes 0041 and 0042 show "A" and "B"; code 0000 nothing the map names.
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def "
      "1 begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfchar "
      "<0041> <0041> <0042> <0042> endbfchar endcmap end end";
  const std::string type0 =
      "<< /Type /Font /Subtype /Type0 /BaseFont /Ident /Encoding /Identity-H /DescendantFonts [4 0 R] "
      "/ToUnicode 5 0 R >>";
  const std::vector<std::string> more = {
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Ident /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> /FontDescriptor 6 0 R /DW 500 >>",
      minipdf::Stream("", cmap),
      "<< /Type /FontDescriptor /FontName /Ident /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 900 "
      "/Descent -200 /CapHeight 700 /StemV 80 >>"};
  const std::string content = "BT /F1 12 Tf 72 700 Td <004100000042> Tj 0 -14 Td (\\000A\\000B) Tj ET";
  TempDir dir;
  TDocument doc;
  // The Type0 font is /F1: the helper puts the first object at 3 and the rest after it.
  ASSERT_TRUE(OpenPage(doc, dir, type0, more, content));
  const auto strings = ReadRunStrings(doc, 1, {{0, doc.pages[0].contentlen - 1}}, -1);
  ASSERT_EQ(strings.size(), 2u);
  EXPECT_EQ(strings[0].codes, (std::u16string{u'A', 0xFFFF, u'B'}));
  EXPECT_EQ(strings[1].codes, u"AB");
  EXPECT_TRUE(strings[0].twobyte);
  // Unchanged: nothing written; swapped: the codes the strings showed, hex stays hex with its
  // zero code, a literal stays a literal of two bytes a code.
  EXPECT_EQ(Rewrite(doc, {}), content + "\n");
  const std::u16string first = strings[0].text;
  std::u16string swapped = first;
  std::swap(swapped.front(), swapped.back());
  EXPECT_EQ(Rewrite(doc, {{first, swapped}, {u"AB", u"BA"}}),
            "BT /F1 12 Tf 72 700 Td <004200000041> Tj 0 -14 Td (\\000B\\000A) Tj ET\n");
  // A character no code of the font shows is never written as a cut code.
  EXPECT_EQ(Rewrite(doc, {{u"AB", u"AZ"}}), "missing U+005A");
}

}  // namespace
