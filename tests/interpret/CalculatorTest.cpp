// The calculator of type 4 functions: each operator on its own, the stack rules of the program
// text, the faults that fail an evaluation, and Ghostscript running the same programs.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/Limits.h"
#include "interpret/Calculator.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// The stack bottom to top: booleans as "true"/"false", numbers in their shortest form.
std::vector<std::string> StackOf(const TCalculator& calc) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < calc.Depth(); ++i) {
    const TCalculator::TEntry& e = calc.Entry(i);
    if (e.token && e.token->isboolean) {
      out.push_back(e.token->text);
    } else {
      std::ostringstream s;
      s << e.number;
      out.push_back(s.str());
    }
  }
  return out;
}

// Runs a text as a function's program, in braces.
std::vector<std::string> RunText(const std::string& text, bool expectOk = true) {
  TCalculator calc;
  calc.Reset(0);
  EXPECT_EQ(calc.RunCalculator("{ " + text + " }"), expectOk) << text;
  return StackOf(calc);
}

using Stack = std::vector<std::string>;

}  // namespace

TEST(Calculator, OperatorsOnAnEmptyStack) {
  struct Case {
    const char* text;
    Stack stack;
  } cases[] = {
      {"-3.5 abs", {"3.5"}},
      {"2 3.5 add", {"5.5"}},
      {"8 2 sub", {"6"}},
      {"3 -4 mul", {"-12"}},
      {"7 2 div", {"3.5"}},
      {"7 2 idiv", {"3"}},
      {"-7 2 idiv", {"-3"}},
      {"-7 2 mod", {"-1"}},
      {"7 -2 mod", {"1"}},
      {"2 neg", {"-2"}},
      {"16 sqrt", {"4"}},
      {"2 3 exp", {"8"}},
      {"2 -2 exp", {"0.25"}},
      {"0 3 exp", {"0"}},
      {"5 0 exp", {"1"}},
      {"4 0.5 exp", {"2"}},
      {"1 ln", {"0"}},
      {"1000 log", {"3"}},
      {"90 sin", {"1"}},
      {"0 cos", {"1"}},
      // atan gives 0 to 360 degrees.
      {"0 1 atan", {"0"}},
      {"1 1 atan", {"45"}},
      {"-1 1 atan", {"315"}},
      {"1 0 atan", {"90"}},
      {"0 -1 atan", {"180"}},
      {"2.7 cvi", {"2"}},
      {"-2.7 cvi", {"-2"}},
      {"2.7 cvr", {"2.7"}},
      {"-2.7 truncate", {"-2"}},
      {"-2.5 floor", {"-3"}},
      {"2.2 ceiling", {"3"}},
      // round takes halves upward.
      {"2.5 round", {"3"}},
      {"3.5 round", {"4"}},
      {"-2.5 round", {"-2"}},
      {"2.49 round", {"2"}},
      {"1 1 eq", {"true"}},
      {"1 2 eq", {"false"}},
      {"true true eq", {"true"}},
      {"true false ne", {"true"}},
      {"1 2 ne", {"true"}},
      {"2 1 gt", {"true"}},
      {"1 1 ge", {"true"}},
      {"2 1 lt", {"false"}},
      {"1 1 le", {"true"}},
      {"true false and", {"false"}},
      {"true false or", {"true"}},
      {"true true xor", {"false"}},
      {"false not", {"true"}},
      {"12 10 and", {"8"}},
      {"12 10 or", {"14"}},
      {"12 10 xor", {"6"}},
      {"5 not", {"-6"}},
      {"1 4 bitshift", {"16"}},
      {"16 -2 bitshift", {"4"}},
      {"1 2 3 pop", {"1", "2"}},
      {"1 2 exch", {"2", "1"}},
      {"1 dup", {"1", "1"}},
      {"1 2 3 2 copy", {"1", "2", "3", "2", "3"}},
      {"1 2 3 0 copy", {"1", "2", "3"}},
      {"1 2 3 0 index", {"1", "2", "3", "3"}},
      {"1 2 3 2 index", {"1", "2", "3", "1"}},
      {"1 2 3 5 index", {"1", "2", "3"}},  // below the bottom: nothing
      {"1 2 3 3 1 roll", {"3", "1", "2"}},
      {"1 2 3 3 -1 roll", {"2", "3", "1"}},
      {"1 2 3 3 7 roll", {"3", "1", "2"}},
      {"1 2 3 2 0 roll", {"1", "2", "3"}},
      {"false { 1 } { 0 } ifelse", {"0"}},
      {"true { 1 } { 0 } ifelse", {"1"}},
      {"true { 1 } if", {"1"}},
      {"false { 1 } if", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RunText(c.text), c.stack) << c.text;
}

TEST(Calculator, StackRulesOfTheProgramText) {
  struct Case {
    const char* text;
    Stack stack;
  } cases[] = {
      // "true" ends before the brace, so the procedure runs.
      {"true{ 2 }if", {"2"}},
      {"0.3 dup 0.5 gt { pop 1 } { pop 0 } ifelse 5", {"0", "5"}},
      {"1 true { true { 2 } { 3 } ifelse } if", {"1", "2"}},
      // Underflow is absorbed: a missing number reads 1.
      {"1 pop pop", {}},
      {"3 mul", {"3"}},
      {"exch dup", {}},
      {"add", {"2"}},
      // A missing boolean is false, a missing procedure is empty.
      {"{ 1 } if", {}},
      {"if", {}},
      // A word the calculator does not know is a text; used as a number it reads 0.
      {"foo 1 add", {"1"}},
      // Whatever "if" runs that is no procedure runs as a text.
      {"true 5 if", {"5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(RunText(c.text), c.stack) << c.text;

  // A hundred and one pushes leave a hundred; on a full stack dup ends the run.
  std::string pushes;
  for (int i = 0; i < 101; ++i) pushes += std::to_string(i) + " ";
  Stack s = RunText(pushes);
  ASSERT_EQ(s.size(), 100u);
  EXPECT_EQ(s.back(), "99");
  s = RunText(pushes + "dup 7");
  ASSERT_EQ(s.size(), 100u);
  EXPECT_EQ(s.back(), "99");
  // Only the text that met the full stack ends (no "pop pop 7" inside); the enclosing one goes on
  // (its "pop").
  std::string pushes97;
  for (int i = 0; i < 97; ++i) pushes97 += "1 ";
  EXPECT_EQ(RunText(pushes97 + "true { dup dup dup dup pop pop 7 } if pop").size(), 99u);
  // No loops: "repeat" is a text.
  EXPECT_EQ(RunText("99 { 1 } repeat").size(), 3u);
}

TEST(Calculator, FaultsFailTheEvaluation) {
  std::string deep;
  for (int i = 0; i <= limits::kMaxCalculatorNesting + 1; ++i) deep += "true { ";
  for (int i = 0; i <= limits::kMaxCalculatorNesting + 1; ++i) deep += "} if ";
  const char* cases[] = {
      "1 0 div",   "1 0 idiv",      "1 0 mod",        "0 ln",         "-1 ln",        "0 log",
      "-4 sqrt",   "-8 0.5 exp",    "0 -1 exp",       "0 0 atan",     "1e30 cvi",     "1e30 1 and",
      "1e30 1 bitshift",            "3e38 10 mul",    "1e20 1e20 mul 1e20 mul",         "1 1e-40 div",
      "1 2 3 4 copy",               "1 2 -1 index",   "1 2 3 4 1 roll", "1 2 -1 1 roll",
  };
  for (const char* text : cases) RunText(text, false);
  RunText(deep, false);
  // A procedure that runs copies of itself: the nesting bound and the step budget end it.
  RunText("{ dup true exch if } dup true exch if", false);
  RunText("{ dup dup true exch if true exch if } dup true exch if", false);
}

TEST(Calculator, LongTokens) {
  // A word is cut at 256 characters; a procedure is not.
  const std::string digits(300, '1');
  Stack s = RunText("0." + digits);
  ASSERT_EQ(s.size(), 1u);
  std::string proc = "true { ";
  for (int i = 0; i < 200; ++i) proc += "1 pop ";
  proc += "2 } if";
  EXPECT_EQ(RunText(proc), Stack{"2"});
}

// Ghostscript runs each program with the same inputs; results agree within 1e-5.
TEST(CalculatorOracle, GhostscriptAgrees) {
  if (!testsupport::HaveTool("gs")) GTEST_SKIP() << "gs not installed";
  struct Case {
    std::vector<float> in;
    const char* program;
  } cases[] = {
      {{}, "-3.5 abs 2 3.5 add 8 2 sub 3 -4 mul 7 2 div"},
      {{}, "7 2 idiv -7 2 idiv -7 2 mod 7 -2 mod 2 neg 16 sqrt 2 sqrt"},
      {{}, "2 3 exp 2 -2 exp 0 3 exp 5 0 exp 4 0.5 exp 2.5 1.7 exp"},
      {{}, "1 ln 10 ln 1000 log 2 log"},
      {{}, "90 sin 30 sin 0 cos 60 cos 400 sin -45 cos"},
      {{}, "0 1 atan 1 1 atan -1 1 atan 1 0 atan 0 -1 atan -1 -1 atan 3 4 atan"},
      {{}, "2.7 cvi -2.7 cvi 2.7 cvr -2.7 truncate -2.5 floor 2.5 floor 2.2 ceiling -2.2 ceiling"},
      {{}, "2.5 round 3.5 round -2.5 round 2.49 round -0.5 round 0.5 round"},
      {{}, "1 1 eq 1 2 eq true true eq true false eq 1 2 ne false false ne"},
      {{}, "2 1 gt 1 1 gt 1 1 ge 2 1 lt 1 2 lt 1 1 le 2 1 le"},
      {{}, "true false and true true and true false or false false or true true xor true false xor"},
      {{}, "false not true not 12 10 and 12 10 or 12 10 xor 5 not"},
      {{}, "1 4 bitshift 16 -2 bitshift 255 -4 bitshift 3 0 bitshift"},
      {{}, "1 2 3 pop 4 5 exch 6 dup"},
      {{}, "1 2 3 2 copy 0 index 4 index"},
      {{}, "1 2 3 4 5 3 1 roll 4 -2 roll 5 7 roll"},
      {{}, "false { 1 } { 0 } ifelse true { 1 } { 0 } ifelse true { 2 } if false { 3 } if"},
      // Tint programs as producers write them: one ink to CMYK, two inks mixed, a curve, a
      // clamp, piecewise ramps, an angle.
      {{0.37f}, "dup 0.1 mul exch dup 0.9 mul exch dup 0.3 mul exch 0 mul"},
      {{0.8f}, "dup 0.1 mul exch dup 0.9 mul exch dup 0.3 mul exch 0 mul"},
      {{0.6f, 0.7f}, "2 copy add 1 gt { 2 copy add 1 exch div dup 3 1 roll mul 3 1 roll mul exch } if 0 0 4 2 roll"},
      {{0.2f, 0.3f}, "2 copy add 1 gt { 2 copy add 1 exch div dup 3 1 roll mul 3 1 roll mul exch } if 0 0 4 2 roll"},
      {{0.45f}, "2.2 exp 1 exch sub"},
      {{1.3f}, "dup 0 lt { pop 0 } if dup 1 gt { pop 1 } if"},
      {{-0.2f}, "dup 0 lt { pop 0 } if dup 1 gt { pop 1 } if"},
      {{0.2f}, "dup 0.33 lt { 3 mul 0 0 } { dup 0.66 lt { 0.33 sub 3 mul 1 exch 0 } "
               "{ 0.66 sub 3 mul 1 1 3 -1 roll } ifelse } ifelse"},
      {{0.5f}, "dup 0.33 lt { 3 mul 0 0 } { dup 0.66 lt { 0.33 sub 3 mul 1 exch 0 } "
               "{ 0.66 sub 3 mul 1 1 3 -1 roll } ifelse } ifelse"},
      {{0.9f}, "dup 0.33 lt { 3 mul 0 0 } { dup 0.66 lt { 0.33 sub 3 mul 1 exch 0 } "
               "{ 0.66 sub 3 mul 1 1 3 -1 roll } ifelse } ifelse"},
      {{0.25f}, "360 mul sin 1 add 2 div"},
      {{0.3f, -0.4f}, "exch atan 360 div"},
      {{0.4f, 0.5f, 0.6f}, "3 copy mul mul 4 1 roll add add 3 div 1 index 1 index sub abs"},
      {{0.4f}, "255 mul cvi 4 bitshift 255 and 255 div"},
      {{0.3f, 0.6f, 0.2f, 0.1f}, "4 -1 roll 0.5 mul 4 1 roll 3 index 3 index gt { exch } if 2 index 2 index ne"},
  };
  // One Ghostscript run for every case, each preceded by a marker line; one argument per case,
  // as Ghostscript takes a command line of about 2,000 characters.
  std::vector<std::string> argv = {"gs", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-q", "-c"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string ps = "(#case " + std::to_string(i) + ") = clear ";
    for (float v : cases[i].in) {
      std::ostringstream s;
      s.precision(9);
      s << v;
      ps += s.str() + " ";
    }
    argv.push_back(ps + "{ " + cases[i].program + " } exec pstack");
  }
  const testsupport::CommandResult gs = testsupport::Run(argv);
  ASSERT_EQ(gs.status, 0) << gs.out;
  std::vector<std::vector<std::string>> expected;
  std::istringstream lines(gs.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("#case")) {
      expected.emplace_back();
    } else if (!line.empty() && !expected.empty()) {
      expected.back().insert(expected.back().begin(), line);  // pstack prints the top first
    }
  }
  ASSERT_EQ(expected.size(), std::size(cases));

  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.program);
    TCalculator calc;
    calc.Start(c.in, static_cast<int32_t>(c.in.size()), 0);
    ASSERT_TRUE(calc.RunCalculator("{ " + std::string(c.program) + " }"));
    ASSERT_EQ(calc.Depth(), static_cast<int32_t>(expected[i].size()));
    for (int32_t j = 0; j < calc.Depth(); ++j) {
      const std::string& want = expected[i][static_cast<size_t>(j)];
      const TCalculator::TEntry& e = calc.Entry(j);
      if (want == "true" || want == "false") {
        ASSERT_TRUE(e.token && e.token->isboolean) << "entry " << j;
        EXPECT_EQ(e.token->text, want) << "entry " << j;
      } else {
        const double w = std::stod(want);
        EXPECT_NEAR(e.number, w, 1e-5 * std::max(1.0, std::fabs(w))) << "entry " << j << ": " << want;
      }
    }
  }
}
