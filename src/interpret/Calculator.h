// The PostScript calculator of type 4 functions (ISO 32000-1, 7.10.5).
//
// A program is split into its tokens once (TCalcProgram) and kept with its function, so an
// evaluation per pixel or sample only walks a list of operators. The stack keeps the language of
// the program text: an entry is a number or a token exactly as written (numbers not used yet,
// procedures, true and false), and a boolean is the text "true" or "false". Underflow is
// absorbed (a missing number reads 1, a missing boolean false); arithmetic faults, integers out of
// range, stack positions outside the stack and runaway nesting fail the evaluation instead, so the
// caller keeps its colour.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Limits.h"

namespace vellumor {

struct TCalcProc;

// One token of a program text that is pushed as a text.
struct TCalcToken {
  std::string text;
  float number = 0;         // the text read as a decimal number; 0 when it is none
  bool isboolean = false;   // the text is "true" or "false"
  bool istrue = false;      // the text is "true"
  const TCalcProc* proc = nullptr;  // a "{...}" token: its body, split into tokens
};

enum class TCalcOp : uint8_t {
  Push,  // pushes the token as a text
  Abs, Add, Sub, Mul, Div, Idiv, Mod, Neg, Sqrt, Exp, Ln, Log, Sin, Cos, Atan, Cvi, Cvr, Truncate,
  Floor, Round, Ceiling, Eq, Ne, Gt, Ge, Lt, Le, And, Or, Xor, Not, Bitshift, Pop, Exch, Dup, Copy,
  Index, Roll, If, IfElse
};

struct TCalcInstr {
  TCalcOp op = TCalcOp::Push;
  const TCalcToken* token = nullptr;  // for Push
};

// The operators of one text (a program or a procedure body), in order.
struct TCalcProc {
  std::vector<TCalcInstr> code;
};

// A program or procedure text split into tokens. Tokens are separated by space, tab, CR and LF;
// a "{" at the start of a token takes everything up to its matching "}" as one procedure token,
// and a "{" inside a token ends it; other tokens are cut at limits::kMaxCalculatorTokenChars.
class TCalcProgram {
 public:
  // The text's outer braces (its first "{" and last "}", wherever they stand) are removed first,
  // as for a procedure that runs.
  explicit TCalcProgram(std::string_view text);
  TCalcProgram(const TCalcProgram&) = delete;
  TCalcProgram& operator=(const TCalcProgram&) = delete;

  // False when procedures nest deeper than limits::kMaxCalculatorNesting: such a program
  // never runs.
  bool Valid() const { return valid_; }
  const TCalcProc& Main() const { return procs_.front(); }

 private:
  const TCalcProc* Compile(std::string_view text, int32_t level);

  std::deque<TCalcToken> tokens_;  // a deque keeps their addresses while it grows
  std::deque<TCalcProc> procs_;
  bool valid_ = true;
};

// The text without its first "{" and its last "}".
std::string StripProcBraces(std::string_view text);

// The operand stack of one evaluation and the runner of programs on it.
class TCalculator {
 public:
  // Left uninitialised on purpose: an evaluation per pixel clears only the entries it reads.
  struct TEntry {
    float number;               // a number, or the value of the text as a number
    const TCalcToken* token;    // a text; none for a number
  };

  // Empties the stack and gives the entries 0 .. slots - 1 the number 0 (an output read from an
  // entry the program never wrote reads 0).
  void Reset(int32_t slots);
  void PushNumber(float value);
  // Reset for a function's evaluation: values into entries 0 .. values.size() - 1, depth entries
  // on the stack, the entries up to slots cleared.
  void Start(std::span<const float> values, int32_t depth, int32_t slots);
  // Runs a text on the stack; false when the evaluation failed.
  bool RunCalculator(std::string_view text);
  // Runs a program on the stack; false when the evaluation failed.
  bool Run(const TCalcProgram& program);

  int32_t Depth() const { return depth_; }
  // Entry i from the bottom (0 .. limits::kMaxCalculatorStack - 1), which may lie above the top.
  const TEntry& Entry(int32_t i) const { return stack_[static_cast<size_t>(i)]; }
  // The entry's text: the token as written, or a number in its shortest form.
  std::string EntryText(int32_t i) const;

 private:
  bool Exec(const TCalcProc& proc, int32_t level);
  bool RunEntry(const TEntry& e, int32_t level);
  bool Push(TEntry e);
  bool PushResult(double value);
  bool PushBoolean(bool value);
  float PopNumber();
  bool PopInteger(int64_t& value);
  bool PopBoolean();
  TEntry PopEntry(bool& present);
  bool TopIsBoolean() const;

  std::array<TEntry, limits::kMaxCalculatorStack> stack_;
  int32_t depth_ = 0;
  int64_t steps_ = 0;
  // Programs made while running, from texts that were no procedure token; the stack may point
  // at their tokens until the evaluation ends.
  std::vector<std::unique_ptr<TCalcProgram>> made_;
};

}  // namespace vellumor
