// Text runs: what the string operands decode to, the advance of every character, the run's
// place and sizes, and the fonts behind them.
#include <gtest/gtest.h>

#include <cmath>

#include "interpret/InterpretHarness.h"

using namespace vellumor;
using vellumor::testsupport::InterpretHarness;

namespace {

const ttext& OnlyRun(const InterpretHarness& h) {
  const auto runs = h.Runs();
  EXPECT_EQ(runs.size(), 1u);
  static const ttext none;
  return runs.empty() ? none : *runs[0];
}

std::vector<float> Floats(std::initializer_list<float> v) { return v; }

}  // namespace

// Widths, spacing and TJ numbers, with a simple font whose glyphs are 500 units wide.
TEST(TextShowing, AdvancesFollowWidthsSpacingAndAdjustments) {
  struct Case {
    const char* content;
    std::u16string text;
    std::vector<float> wids, adds, gwids;
    float xp, wid;
  };
  const Case cases[] = {
      // 120 after A pulls B back by 1.2 at 10 points; the raw number is kept per character.
      {"BT /F1 10 Tf [(A) 120 (B)] TJ ET", u"AB", {5, 5}, {-1.2f, 0}, {120, 0}, 0, 8.8f},
      // A leading number moves the start, not the width; Tz scales the move and the advance.
      {"BT /F1 10 Tf 50 Tz [-500 (A)] TJ ET", u"A", {5}, {0}, {0}, 2.5f, 2.5f},
      // Tw widens blanks, Tc every character.
      {"BT /F1 10 Tf 1 Tc 2 Tw (a b) Tj ET", u"a b", {5, 5, 5}, {1, 3, 1}, {0, 0, 0}, 0, 20},
      // Two numbers in one gap: both pull back, the later one is the raw adjustment.
      {"BT /F1 10 Tf [(A) 100 200 (B)] TJ ET", u"AB", {5, 5}, {-3, 0}, {200, 0}, 0, 7},
      // A hex string of four digits in a one-byte font: two codes, one shown character. The
      // spacing of the shown blank lands on the first code; the second code has none of its own.
      {"BT /F1 10 Tf 0.5 Tc 3 Tw <0020> Tj ET", u" ", {5, 5}, {3.5f, 0.5f}, {0, 0}, 0, 14},
      // A negative size draws backwards with negative widths.
      {"BT /F1 -10 Tf (ab) Tj ET", u"ab", {-5, -5}, {0, 0}, {0, 0}, 0, -10},
  };
  for (const Case& c : cases) {
    InterpretHarness h;
    h.AddFont(u"/F1");
    h.Run(c.content);
    const ttext& r = OnlyRun(h);
    ASSERT_TRUE(r.textobj) << c.content;
    EXPECT_EQ(r.textobj->text, c.text) << c.content;
    ASSERT_EQ(r.wids.size(), c.wids.size()) << c.content;
    for (size_t i = 0; i < c.wids.size(); ++i) {
      EXPECT_NEAR(r.wids[i], c.wids[i], 1e-5) << c.content << " " << i;
      EXPECT_NEAR(r.adds[i], c.adds[i], 1e-5) << c.content << " " << i;
      EXPECT_NEAR(r.gwids[i], c.gwids[i], 1e-5) << c.content << " " << i;
    }
    EXPECT_NEAR(r.xp, c.xp, 1e-5) << c.content;
    EXPECT_NEAR(r.wid, c.wid, 1e-5) << c.content;
  }
}

// A run of thousands of characters keeps the same per-character lists as a short one (its lists
// are built another way), and holds little room beyond them.
TEST(TextShowing, LongRunsAdvanceLikeShortOnes) {
  struct Case {
    const char* setup;    // before the repeated elements
    const char* element;  // one piece of the TJ array
    const char* op;       // the operator; "Tj" takes the pieces as one string
  };
  const Case cases[] = {
      {"1 Tc 2 Tw", "(A) 120 (b c) -40 ", "TJ"},
      // Numbers take most of the operand: far fewer characters than operand bytes.
      {"0.5 Tc", "(x) 10 20 30 40 50 ", "TJ"},
      {"1 Tc 2 Tw 50 Tz", "a b", "Tj"},
  };
  constexpr size_t kRepeats = 3000;
  for (const Case& c : cases) {
    const auto content = [&](size_t repeats) {
      std::string pieces;
      for (size_t i = 0; i < repeats; ++i) pieces += c.element;
      const std::string operand = std::string(c.op) == "TJ" ? "[" + pieces + "]" : "(" + pieces + ")";
      return std::string("BT /F1 10 Tf ") + c.setup + " " + operand + " " + c.op + " ET";
    };
    InterpretHarness shortrun, longrun;
    shortrun.AddFont(u"/F1");
    longrun.AddFont(u"/F1");
    shortrun.Run(content(1));
    longrun.Run(content(kRepeats));
    const ttext& a = OnlyRun(shortrun);
    const ttext& b = OnlyRun(longrun);
    const size_t n = a.wids.size();
    ASSERT_GT(n, 0u) << c.element;
    ASSERT_EQ(b.wids.size(), n * kRepeats) << c.element;
    ASSERT_EQ(b.adds.size(), n * kRepeats) << c.element;
    ASSERT_EQ(b.gwids.size(), n * kRepeats) << c.element;
    for (size_t i = 0; i < b.wids.size(); ++i) {
      ASSERT_EQ(b.wids[i], a.wids[i % n]) << c.element << " " << i;
      ASSERT_EQ(b.adds[i], a.adds[i % n]) << c.element << " " << i;
      ASSERT_EQ(b.gwids[i], a.gwids[i % n]) << c.element << " " << i;
    }
    EXPECT_NEAR(b.wid, a.wid * kRepeats, std::fabs(a.wid) * kRepeats * 1e-5) << c.element;
    EXPECT_LE(b.adds.capacity(), b.adds.size() * 5 / 4) << c.element;
    EXPECT_LE(b.gwids.capacity(), b.gwids.size() * 5 / 4) << c.element;
  }

  // A four-digit hex string in a one-byte font: two codes, one shown blank. The blanks' word
  // spacing fills the first half of the entries, the codes past them take Tc alone.
  InterpretHarness h;
  h.AddFont(u"/F1");
  std::string pieces;
  for (size_t i = 0; i < kRepeats; ++i) pieces += "<0020>";
  h.Run("BT /F1 10 Tf 0.5 Tc 3 Tw [" + pieces + "] TJ ET");
  const ttext& r = OnlyRun(h);
  ASSERT_EQ(r.adds.size(), 2 * kRepeats);
  ASSERT_EQ(r.gwids.size(), 2 * kRepeats);
  for (size_t i = 0; i < r.adds.size(); ++i) {
    ASSERT_EQ(r.adds[i], i < kRepeats ? 3.5f : 0.5f) << i;
    ASSERT_EQ(r.gwids[i], 0.0f) << i;
  }
}

TEST(TextShowing, HexAndLiteralStringsDecodeByTheFontsCodes) {
  struct Case {
    const char* content;
    bool twobyte;
    std::u16string codes, text;
    uint8_t smode;
  };
  const Case cases[] = {
      {"<41>", false, u"A", u"A", 2},
      {"<414>", false, u"A@", u"A@", 2},            // the odd digit is completed with 0
      {"<410>", false, u"A\uFFFF", u"A", 2},        // code 0 is held as U+FFFF
      {"<0041>", false, u"\uFFFFA", u"A", 2},
      {"<0000>", false, u"\uFFFF\uFFFF", u" ", 2},  // two zero codes in a row show a blank
      {"(a\\(b\\)\\101)", false, u"a(b)A", u"a(b)A", 1},
      {"(\\000A\\001B)", true, u"A\u0142", u"A\u0142", 4},  // byte pairs of a two-byte font
      {"(\\000A\\001)", true, u"A", u"A", 4},               // an odd last byte is dropped
      {"<00410042>", true, u"AB", u"AB", 3},
  };
  for (const Case& c : cases) {
    InterpretHarness h;
    h.AddFont(u"/F1").cmapencoded = c.twobyte;
    h.Run(std::string("BT /F1 10 Tf ") + c.content + " Tj ET");
    const ttext& r = OnlyRun(h);
    ASSERT_TRUE(r.textobj) << c.content;
    EXPECT_EQ(r.textobj->ntext, c.codes) << c.content;
    EXPECT_EQ(r.textobj->text, c.text) << c.content;
    EXPECT_EQ(r.smode, c.smode) << c.content;
    EXPECT_EQ(r.wids.size(), std::max(c.codes.size(), c.text.size())) << c.content;
  }
}

TEST(TextShowing, FontKindsGiveTheirWidths) {
  // Type3 widths go through the font matrix (0.001 without one).
  {
    InterpretHarness h;
    TFontRec& f = h.AddFont(u"/T3");
    f.istype3 = true;
    h.Run("BT /T3 12 Tf (A) Tj ET");
    EXPECT_FLOAT_EQ(OnlyRun(h).wids[0], 6);
    h.fonts[0].hasfontmatrix = true;
    h.fonts[0].fontmatrix = {0.002f, 0, 0, 0.002f, 0, 0};
    h.Run("BT /T3 12 Tf (A) Tj ET");
    EXPECT_FLOAT_EQ(OnlyRun(h).wids[0], 12);
  }
  // CID widths by code less the font's first CID, the default width for the rest.
  {
    InterpretHarness h;
    TFontRec& f = h.AddFont(u"/C0");
    f.cmapencoded = f.hasdescendant = f.hascidwidths = true;
    f.cidwidths = std::make_unique<TCIDWidths>();
    f.cidwidths->Set(0x41, 700);
    h.Run("BT /C0 10 Tf <00410042> Tj ET");
    EXPECT_EQ(OnlyRun(h).wids, Floats({7, 10}));
    h.fonts[0].cidwidthoffset = 1;
    h.Run("BT /C0 10 Tf <0042> Tj ET");
    EXPECT_EQ(OnlyRun(h).wids, Floats({7}));
  }
  // Without widths: MissingWidth, the Courier rule, then the measuring font.
  {
    InterpretHarness h;
    TFontRec& f = h.AddFont(u"/F1");
    f.haswidth.fill(false);
    f.missingwidth = 300;
    f.hasmissingwidth = true;
    TFontRec& c = h.AddFont(u"/Cour");
    c.haswidth.fill(false);
    c.facename = u"Courier";
    std::u16string measuredface;
    h.options.textwidth = [&](const std::u16string& face, bool, bool, char16_t) {
      measuredface = face;
      return 800.0;
    };
    h.options.defaultface = u"Dialog face";
    h.Run("BT /F1 10 Tf (A) Tj /Cour 10 Tf (A) Tj /None 10 Tf ET");
    auto runs = h.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FLOAT_EQ(runs[0]->wids[0], 3);
    EXPECT_FLOAT_EQ(runs[1]->wids[0], 6);
    EXPECT_TRUE(measuredface.empty());
    // No font found before: the dialog's face measures; the run has no font number.
    h.Run("BT /None 10 Tf (A) Tj ET");
    EXPECT_FLOAT_EQ(OnlyRun(h).wids[0], 8);
    EXPECT_EQ(OnlyRun(h).fontnr, -1);
    EXPECT_EQ(measuredface, u"Dialog face");
  }
}

TEST(TextShowing, RunsCarryPlaceSizesAndState) {
  InterpretHarness h;
  h.AddFont(u"/F1");
  h.Run("2 0 0 2 10 20 cm 1 0 0 RG 0 0 1 rg BT /F1 12 Tf 3 Tr 2 Ts 5 TL 1 0 0 1 100 200 Tm (ab) Tj ET");
  const ttext& r = OnlyRun(h);
  EXPECT_EQ(r.fontnr, 0);
  EXPECT_FLOAT_EQ(r.fsizeTf, 12);
  EXPECT_FLOAT_EQ(r.fsize, 24);
  EXPECT_FLOAT_EQ(r.hoch, 24);
  EXPECT_FLOAT_EQ(r.breit, 24);
  EXPECT_FLOAT_EQ(r.xp, 210);
  EXPECT_FLOAT_EQ(r.yp, 420 + 4 + 24);  // the rise, then the top of the run
  EXPECT_FLOAT_EQ(r.matrix2.a, 2);
  EXPECT_FLOAT_EQ(r.matrix2.e, 210);
  EXPECT_FLOAT_EQ(r.matrix1.e, 10);
  EXPECT_FLOAT_EQ(r.matrix0.e, 100);
  EXPECT_EQ(r.col1, 0x0000FFu);
  EXPECT_EQ(r.col2, 0xFF0000u);
  EXPECT_EQ(r.textcommand, u"(ab) Tj");
  EXPECT_EQ(r.textobj->rendermode, 3);  // invisible text is a run like any other
  EXPECT_FLOAT_EQ(r.textobj->rise, 2);
  EXPECT_FLOAT_EQ(r.textobj->leading, 5);
  EXPECT_FLOAT_EQ(r.textobj->descent, -200);
  EXPECT_FLOAT_EQ(r.wid, 12);

  // "'" moves down by the leading first; the double quote takes its character spacing.
  h.Run("BT /F1 10 Tf 14 TL 0 0 Td (a) ' 1 2 (b) \" ET");
  auto runs = h.Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FLOAT_EQ(runs[0]->matrix0.f, -14);
  EXPECT_FLOAT_EQ(runs[1]->matrix0.f, -28);
  EXPECT_FLOAT_EQ(runs[1]->adds[0], 2);
  EXPECT_FLOAT_EQ(runs[1]->textobj->wordspace, 1);  // the double quote's word spacing counts too
  EXPECT_EQ(runs[1]->textcommand, u"(b) \"");

  // A font size below 0 turns the run upside down but keeps its size.
  h.Run("BT /F1 -12 Tf (a) Tj ET");
  EXPECT_TRUE(OnlyRun(h).fsizeisnegativ);
  EXPECT_FLOAT_EQ(OnlyRun(h).fsizeTf, 12);
  EXPECT_FLOAT_EQ(OnlyRun(h).matrix2.d, -1);
  EXPECT_FLOAT_EQ(OnlyRun(h).matrix0.d, 1);
}

TEST(TextShowing, FontsResolveByPageAndNameAndMissingOnesAreReported) {
  InterpretHarness h;
  h.AddFont(u"/F1");
  h.Run("BT /F1 10 Tf (a) Tj /F9 10 Tf (b) Tj /R1 10 Tf ET");
  // The missing font is reported once; /R1, the initial name, never. The run after it keeps the
  // font number of the last font found.
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0], u"Could not found font:/F9");
  auto runs = h.Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1]->fontnr, 0);
  // Without the message option nothing is written.
  h.messageson = false;
  h.Run("BT /F9 10 Tf ET");
  EXPECT_TRUE(h.messages.empty());

  // A code page converts the bytes of the codes.
  InterpretHarness j;
  j.AddFont(u"/J").codepage = 932;
  j.Run("BT /J 10 Tf (\\202\\240) Tj ET");
  EXPECT_EQ(OnlyRun(j).textobj->text, u"\u3042");
  EXPECT_EQ(OnlyRun(j).codepage, 932);
}

TEST(TextShowing, DamagedOperandsMakeWhatTheyCan) {
  struct Case {
    const char* content;
    const char* kinds;    // B, E: text object markers; T: text run
    std::u16string text;  // of the last run
  };
  const Case cases[] = {
      {"BT /F1 10 Tf (abc", "B", u""},           // the string takes in the rest: no operator
      {"BT /F1 10 Tf [(abc) 100", "B", u""},     // the array, too
      {"BT /F1 10 Tf 5 Tj ET", "BTE", u""},       // no string: an empty run
      {"BT /F1 10 Tf [(a) x (b)] TJ ET", "BTE", u"ab"},  // a number that is none is skipped
      {"BT /F1 10 Tf [(a) <4>] TJ ET", "BTE", u"a@"},    // an odd hex digit
      {"(a) Tj BT ET", "TBE", u"a"},              // a run outside a text object too, as others paint it
      {"BT (a) Tj ET", "BTE", u"a"},              // no font: WinAnsi, measured widths
  };
  for (const Case& c : cases) {
    InterpretHarness h;
    h.AddFont(u"/F1");
    h.Run(c.content);
    EXPECT_EQ(h.Kinds(), c.kinds) << c.content;
    const auto runs = h.Runs();
    if (!runs.empty()) {
      EXPECT_EQ(runs.back()->textobj->text, c.text) << c.content;
    }
  }
}
