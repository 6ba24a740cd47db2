// A typed run's operand written anew, and the text position put around a run that moves: golden
// bytes of each splice, the offsets of the page's other objects after it, and typed pages saved
// and read back by qpdf and pdftotext.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "objectedit/ContentOperators.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "textedit/TextOperand.h"

using namespace vellumor;
using testsupport::PageContent;
using testsupport::TempDir;

namespace {

std::span<const uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::u16string Codes(std::initializer_list<char16_t> c) { return std::u16string(c); }

struct OperandCase {
  const char* what;
  std::string content;  // the run is everything up to and including the operator's first byte
  std::u16string codes;
  std::vector<float> adjust;
  float firstmove;
  uint8_t smode;
  std::vector<uint8_t> codebytes;
  std::string want;  // empty: refused
};

TEST(TypingOperand, RewritesOnlyTheRunsOwnOperandInItsForm) {
  const OperandCase cases[] = {
      {"literal", "(Hello) Tj", u"Hexlo", {}, 0, 1, {}, "(Hexlo) Tj"},
      {"nested parentheses are one operand", "(a(b)c) Tj", u"x", {}, 0, 1, {}, "(x) Tj"},
      {"an escaped parenthesis does not end it", "(a\\)b) Tj", u"x", {}, 0, 1, {}, "(x) Tj"},
      {"one after an escaped backslash does", "(a\\\\) Tj", u"x", {}, 0, 1, {}, "(x) Tj"},
      {"code 0 literal", "(a) Tj", Codes({0xFFFF}), {}, 0, 1, {}, "(\\000) Tj"},
      {"code 0 in hex of one byte", "<41> Tj", Codes({0xFFFF, u'A'}), {}, 0, 2, {}, "<0041> Tj"},
      {"code 0 in hex of two bytes", "<0041> Tj", Codes({0xFFFF}), {}, 0, 3, {}, "<0000> Tj"},
      {"escapes", "(a) Tj", Codes({10, 200, u'(', u')', u'\\'}), {}, 0, 1, {}, "(\\012\xC8\\(\\)\\\\) Tj"},
      {"two-byte literal, high byte first", "(\\000A) Tj", Codes({0x0128}), {}, 0, 4, {}, "(\\001\\() Tj"},
      {"array without adjustments", "[(ab)] TJ", u"abc", {0, 0, 0}, 0, 1, {}, "[(abc)] TJ"},
      {"array in hex", "[<6162>] TJ", u"abc", {0, 0, 0}, 0, 2, {}, "[<616263>] TJ"},
      {"adjustments after codes", "[(Ab)-120(c)] TJ", u"Abc", {0, -120, 0}, 0, 1, {}, "[(Ab)-120(c)] TJ"},
      {"a leading adjustment", "[(Abc)] TJ", u"Abc", {}, -250, 1, {}, "[()-250(Abc)] TJ"},
      {"numbers in front of the first string stay", "[-250(abc)] TJ", u"abx", {}, 0, 1, {}, "[-250 (abx)] TJ"},
      {"a bracket inside a string", "[(a]b)] TJ", u"x", {}, 0, 1, {}, "[(x)] TJ"},
      {"empty literal", "(a) Tj", u"", {}, 0, 1, {}, "() Tj"},
      {"empty hex", "<41> Tj", u"", {}, 0, 2, {}, "<> Tj"},
      {"empty array", "[(a)] TJ", u"", {}, 0, 1, {}, "[()] TJ"},
      {"the double quote's numbers stay", "1 2 (ab) \"", u"x", {}, 0, 1, {}, "1 2 (x) \""},
      // Only the run's own operand, even where its bytes reach over another.
      {"a second operand in range", "(a) Tj (b) Tj", u"x", {}, 0, 1, {}, "(x) Tj (b) Tj"},
      // Codes of a mixed one- and two-byte CMap take their own widths.
      {"mixed widths", "<20> Tj", Codes({0x20, 0x8140, 0x41}), {}, 0, 3, {1, 2, 1}, "<20814041> Tj"},
      // Never cut to the low byte, never spilled into a second code.
      {"a wide code in one-byte literal", "(a) Tj", Codes({0x141}), {}, 0, 1, {}, ""},
      {"a wide code in one-byte hex", "<41> Tj", Codes({0x141}), {}, 0, 2, {}, ""},
      {"a wide code in a one-byte codespace", "<20> Tj", Codes({0x141}), {}, 0, 3, {1}, ""},
  };
  for (const OperandCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string content = "q " + c.content + " Q";
    const int64_t from = 2;
    // The run's bytes end with the operator's first byte.
    const size_t op = content.find_last_of("jJ\"");
    TOperandText t;
    t.codes = c.codes;
    t.adjust = &c.adjust;
    t.firstmove = c.firstmove;
    t.smode = c.smode;
    t.codebytes = c.codebytes;
    std::vector<uint8_t> out;
    int64_t delta = 0;
    const TOperandError e = RewriteTextOperand(AsBytes(content), from, static_cast<int64_t>(op), t, out, delta);
    if (c.want.empty()) {
      EXPECT_EQ(e, TOperandError::codewidth);
      EXPECT_TRUE(out.empty());
      continue;
    }
    ASSERT_EQ(e, TOperandError::none);
    const std::string got(out.begin(), out.end());
    EXPECT_EQ(got, "q " + c.want + " Q");
    EXPECT_EQ(delta, static_cast<int64_t>(got.size()) - static_cast<int64_t>(content.size()));
  }
}

TEST(TypingOperand, RangesOutsideTheContentAreRefused) {
  const std::string content = "(ab) Tj";
  TOperandText t;
  t.codes = u"x";
  std::vector<uint8_t> out;
  int64_t delta = 0;
  struct Range {
    int64_t from, too;
    TOperandError want;
  } ranges[] = {{-1, 5, TOperandError::range},
                {3, 2, TOperandError::range},
                {0, 7, TOperandError::range},
                {5, 6, TOperandError::nooperand},
                {0, 6, TOperandError::none}};
  for (const Range& r : ranges) {
    EXPECT_EQ(RewriteTextOperand(AsBytes(content), r.from, r.too, t, out, delta), r.want) << r.from << " " << r.too;
    if (r.want != TOperandError::none) {
      EXPECT_TRUE(out.empty());
    }
  }
}

// A run as the interpreter leaves it: 10 units of advance in 4 characters, at the line's start.
ttext MovedRun(float hscale, float tfs, int32_t streampos, int32_t streamend, int32_t streamend2) {
  ttext r;
  r.objtyp = kObjText;
  r.textobj = std::make_unique<TTextObj>();
  r.textobj->text = r.textobj->ntext = u"abcd";
  r.textobj->hscale = hscale;
  r.textobj->leading = 14;
  r.wids = {2, 2, 2, 2};
  r.adds = {0.5f, 0.5f, 0.5f, 0.5f};
  r.fsizeTf = std::fabs(tfs);
  r.fsizeisnegativ = tfs < 0;
  r.matrix0 = IdentityMatrix();
  r.streampos = streampos;
  r.streamend = streamend;
  r.streamend2 = streamend2;
  return r;
}

TEST(TypingOperand, MovedRunGetsItsMatrixInFrontAndItsRealAdvanceBehind) {
  const std::string content = "BT /F1 12 Tf (abcd) Tj ET";
  const int32_t pos = 13, op = 20, end2 = 23;
  TMatrixx moved = IdentityMatrix();
  moved.e = 0;
  moved.f = -12;
  struct Case {
    const char* what;
    float hscale, tfs;
    double g;  // the TJ number that gives the line its position back
  } cases[] = {
      {"upright", 100, 12, -10 * 1000.0 / 12},
      // Tz scales the advance the number gives back as it scales the glyphs.
      {"Tz 50", 50, 12, -(10 * 0.5) * 1000 / (12 * 0.5)},
      // A negative size runs the advance backwards: the number keeps the size's sign.
      {"Tf -12", 100, -12, -10 * 1000.0 / -12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ttext run = MovedRun(c.hscale, c.tfs, pos, op, end2);
    TRunMove move;
    ASSERT_TRUE(MakeRunMove(AsBytes(content), run, moved, run.matrix0, false, false, 0, move));
    EXPECT_EQ(move.prefix, " 0 TL 1 0 0 1 0 -12 Tm\r");
    EXPECT_EQ(move.suffix, " 1 0 0 1 0 0 Tm\r[()" + std::string(PlainNumberText(static_cast<float>(c.g))) + "]TJ 14 TL\r");
    const std::vector<uint8_t> out = ApplyRunMove(AsBytes(content), move);
    EXPECT_EQ(std::string(out.begin(), out.end()),
              content.substr(0, pos) + move.prefix + content.substr(pos, end2 - pos) + move.suffix + content.substr(end2));
  }
  // Without size or scaling no advance can be given back: the run is not moved.
  TRunMove move;
  EXPECT_FALSE(MakeRunMove(AsBytes(content), MovedRun(0, 12, pos, op, end2), moved, IdentityMatrix(), false, false, 0, move));
  EXPECT_FALSE(MakeRunMove(AsBytes(content), MovedRun(100, 0, pos, op, end2), moved, IdentityMatrix(), false, false, 0, move));
  // Vertical writing gives the advance back along y, unscaled by Tz.
  ASSERT_TRUE(MakeRunMove(AsBytes(content), MovedRun(50, 12, pos, op, end2), moved, IdentityMatrix(), true, false, 0, move));
  const std::string back(PlainNumberText(static_cast<float>(-10 * 1000.0 / 12)));
  EXPECT_NE(move.suffix.find("[()" + back + "]TJ"), std::string::npos);
}

TEST(TypingOperand, DoubleQuoteRunsMoveWithTheirSpacingNumbers) {
  const std::string content = "BT 2 0.5 (abcd) \" ET";
  // The interpreter starts the run at its string.
  const ttext run = MovedRun(100, 12, 9, 16, 18);
  TRunMove move;
  ASSERT_TRUE(MakeRunMove(AsBytes(content), run, IdentityMatrix(), IdentityMatrix(), false, false, 0, move));
  EXPECT_EQ(move.from, 3);
  const std::vector<uint8_t> out = ApplyRunMove(AsBytes(content), move);
  const std::string text(out.begin(), out.end());
  EXPECT_EQ(text.substr(0, 3 + move.prefix.size()), "BT " + move.prefix);
  EXPECT_EQ(text.substr(3 + move.prefix.size(), 15), "2 0.5 (abcd) \" ");
}

// A document that counts the times it is marked modified.
struct TTypedDoc : TDocument {
  int modified = 0;
  void SetStateToModified() override { ++modified; }
};

// One page of Helvetica runs, opened and interpreted.
struct TypedPage {
  TempDir dir;
  TTypedDoc doc;
  bool Open(const std::string& content, const std::string& font = "<< /Type /Font /Subtype /Type1 /BaseFont "
                                                                   "/Helvetica /Encoding /WinAnsiEncoding >>") {
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    d.Add(font);
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
          "/Contents 5 0 R >>");
    d.Add(minipdf::Stream("", content));
    const std::filesystem::path in = dir / "in.pdf";
    testsupport::WriteBytes(in, d.Build());
    if (!doc.openthePDFnow(in)) return false;
    doc.InterpretPageAgain(0);
    return true;
  }
  int Run(int n) {
    int count = 0;
    for (uint32_t i = 0; i < doc.texte.Count(); ++i)
      if (doc.texte[i].page == 1 && doc.texte[i].objtyp == kObjText && count++ == n) return static_cast<int>(i);
    return -1;
  }
  std::string SavedText() {
    const std::filesystem::path out = testsupport::SaveCheckedCopy(doc, dir / "out.pdf");
    return testsupport::Run({"pdftotext", out.string(), "-"}).out;
  }
};

TEST(TypingOperand, TypedAndDeletedCharactersSaveAndOffsetsFollow) {
  TypedPage t;
  ASSERT_TRUE(t.Open("BT /F1 20 Tf 72 700 Td (Helo) Tj ET\nBT /F1 20 Tf 72 670 Td [(Wor)-200(d)] TJ ET\n"));
  const int first = t.Run(0), second = t.Run(1);
  ASSERT_GE(second, 0);
  const int32_t laterpos = t.doc.texte[static_cast<uint32_t>(second)].streampos;
  char16_t code = 0;
  ASSERT_TRUE(t.doc.CodeForCharacter(t.doc.texte[static_cast<uint32_t>(first)].fontnr, U'l', code));
  ASSERT_TRUE(t.doc.InsertOneCharacterOnPage(1, first, 3, code, false));
  // The later run moved by the one byte the first grew.
  EXPECT_EQ(t.doc.texte[static_cast<uint32_t>(second)].streampos, laterpos + 1);
  ASSERT_TRUE(t.doc.InsertOneCharacterOnPage(1, second, 3, u'l', false));
  // The adjustment stays after its code.
  EXPECT_NE(PageContent(t.doc.pages[0]).find("[(Wor)-200(ld)] TJ"), std::string::npos) << PageContent(t.doc.pages[0]);
  ASSERT_TRUE(t.doc.DelCharactersOnPage(1, second, 2, 1, false));
  EXPECT_NE(PageContent(t.doc.pages[0]).find("[(Wold)] TJ"), std::string::npos) << PageContent(t.doc.pages[0]);
  EXPECT_GT(t.doc.modified, 0);
  // A page read anew from the rewritten content has the same runs at the same offsets.
  std::vector<int32_t> offsets;
  for (int n = 0; n < 2; ++n) offsets.push_back(t.doc.texte[static_cast<uint32_t>(t.Run(n))].streampos);
  t.doc.InterpretPageAgain(0);
  for (int n = 0; n < 2; ++n) EXPECT_EQ(t.doc.texte[static_cast<uint32_t>(t.Run(n))].streampos, offsets[static_cast<size_t>(n)]);
  const std::string text = t.SavedText();
  EXPECT_NE(text.find("Hello"), std::string::npos) << text;
  EXPECT_NE(text.find("Wold"), std::string::npos) << text;
}

TEST(TypingOperand, RunsWhoseShownTextDoesNotMatchTheirCodesAreNotEdited) {
  // A hex string of a simple font: code 0 is not shown, so caret positions would miss codes.
  TypedPage t;
  ASSERT_TRUE(t.Open("BT /F1 20 Tf 72 700 Td <41004243> Tj ET\n"));
  const int run = t.Run(0);
  ASSERT_GE(run, 0);
  const std::string before = PageContent(t.doc.pages[0]);
  const ttext& o = t.doc.texte[static_cast<uint32_t>(run)];
  ASSERT_NE(o.textobj->text.size(), o.textobj->ntext.size());
  EXPECT_FALSE(t.doc.InsertOneCharacterOnPage(1, run, 1, u'x', false));
  EXPECT_FALSE(t.doc.DelCharactersOnPage(1, run, 0, 1, false));
  EXPECT_FALSE(t.doc.typingrefusal.empty());
  EXPECT_EQ(PageContent(t.doc.pages[0]), before);
  EXPECT_EQ(t.doc.modified, 0);
}

TEST(TypingOperand, ObjectsWhereTheSuffixGoesMovePastIt) {
  TypedPage t;
  // The second run's operation starts right where the first run's operator ends.
  ASSERT_TRUE(t.Open("BT /F1 20 Tf 72 700 Td (ab) Tj (cd) Tj ET\n"));
  const int first = t.Run(0), second = t.Run(1);
  ASSERT_GE(second, 0);
  const ttext& a = t.doc.texte[static_cast<uint32_t>(first)];
  ASSERT_EQ(a.streamend2, t.doc.texte[static_cast<uint32_t>(second)].streampos);
  TMatrixx to = a.matrix0;
  to.f -= 30;
  ASSERT_TRUE(t.doc.EditTextPositionWithoutInterpretOnPage(1, first, to, a.matrix0, false, 0));
  // The second run's next rewrite finds its own operand, not the suffix's empty string.
  ASSERT_TRUE(t.doc.InsertOneCharacterOnPage(1, second, 2, u'e', false));
  ASSERT_TRUE(t.doc.InsertOneCharacterOnPage(1, first, 2, u'x', false));
  const std::string content = PageContent(t.doc.pages[0]);
  EXPECT_NE(content.find("(abx) Tj"), std::string::npos) << content;
  EXPECT_NE(content.find("(cde) Tj"), std::string::npos) << content;
  EXPECT_NE(content.find("[()"), std::string::npos) << content;
  const std::string text = t.SavedText();
  EXPECT_NE(text.find("abx"), std::string::npos) << text;
  EXPECT_NE(text.find("cde"), std::string::npos) << text;
}

}  // namespace
