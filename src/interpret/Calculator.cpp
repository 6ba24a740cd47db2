// The calculator: splitting a program into tokens once, and running the operator lists on the
// stack of one evaluation. Operators follow ISO 32000-1, 7.10.5 and the PostScript Language
// Reference: atan answers 0 to 360 degrees, round takes halves upward.
#include "interpret/Calculator.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "core/Helpers.h"

namespace vellumor {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLog10OfE = 0.4342944920063019;

// PushBoolean puts pointers to these on the stack, so a computed boolean carries the same text and
// flags as one written in a program. Arithmetic on such an entry reads the number 0.
const TCalcToken kTrueToken{"true", 0, true, true, nullptr};
const TCalcToken kFalseToken{"false", 0, true, false, nullptr};

bool IsCalcSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct TOperatorName {
  const char* name;
  TCalcOp op;
};

// Names match exactly, case included. A word missing here is no error: Compile turns it into a
// pushed token, and that is also how true and false get their flags.
constexpr TOperatorName kOperators[] = {
    {"abs", TCalcOp::Abs},         {"add", TCalcOp::Add},     {"sub", TCalcOp::Sub},
    {"mul", TCalcOp::Mul},         {"div", TCalcOp::Div},     {"idiv", TCalcOp::Idiv},
    {"mod", TCalcOp::Mod},         {"neg", TCalcOp::Neg},     {"sqrt", TCalcOp::Sqrt},
    {"exp", TCalcOp::Exp},         {"ln", TCalcOp::Ln},       {"log", TCalcOp::Log},
    {"sin", TCalcOp::Sin},         {"cos", TCalcOp::Cos},     {"atan", TCalcOp::Atan},
    {"cvi", TCalcOp::Cvi},         {"cvr", TCalcOp::Cvr},     {"truncate", TCalcOp::Truncate},
    {"floor", TCalcOp::Floor},     {"round", TCalcOp::Round}, {"ceiling", TCalcOp::Ceiling},
    {"eq", TCalcOp::Eq},           {"ne", TCalcOp::Ne},       {"gt", TCalcOp::Gt},
    {"ge", TCalcOp::Ge},           {"lt", TCalcOp::Lt},       {"le", TCalcOp::Le},
    {"and", TCalcOp::And},         {"or", TCalcOp::Or},       {"xor", TCalcOp::Xor},
    {"not", TCalcOp::Not},         {"bitshift", TCalcOp::Bitshift},
    {"pop", TCalcOp::Pop},         {"exch", TCalcOp::Exch},   {"dup", TCalcOp::Dup},
    {"copy", TCalcOp::Copy},       {"index", TCalcOp::Index}, {"roll", TCalcOp::Roll},
    {"if", TCalcOp::If},           {"ifelse", TCalcOp::IfElse},
};

bool LookupOperator(std::string_view token, TCalcOp& op) {
  for (const TOperatorName& o : kOperators)
    if (token == o.name) {
      op = o.op;
      return true;
    }
  return false;
}

// A token read as a decimal number with a point; 0 when it is none or lies beyond a float.
float TextToNumber(std::string_view text) {
  double v = 0;
  try {
    v = StrToFloatChecked(text, 0);
  } catch (const std::runtime_error&) {
    return 0;
  }
  // The range test must come before the cast, as converting a double beyond float's range is
  // undefined. NaN fails the comparison too and gives 0.
  return std::fabs(v) <= FLT_MAX ? static_cast<float>(v) : 0;
}

// The shortest decimal form of a number, or, when that needs an exponent, 20 fixed decimals.
std::string NumberToText(float value) {
  // Fixed notation of the largest float needs a sign, 39 digits, a point and 20 decimals, so the
  // buffer cannot run out and r.ec needs no check.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, r.ptr);
  if (text.find('e') == std::string::npos) return text;
  // Values below about 5e-21 come out as all zeros here.
  r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 20);
  return std::string(buf, r.ptr);
}

}  // namespace

// Only the outermost pair goes: "{1 {2} if}" becomes "1 {2} if", which leaves the inner braces for
// Compile. A brace that is not found is simply not removed.
std::string StripProcBraces(std::string_view text) {
  std::string s(text);
  const size_t open = s.find('{');
  if (open != std::string::npos) s.erase(open, 1);
  const size_t close = s.rfind('}');
  if (close != std::string::npos) s.erase(close, 1);
  return s;
}

// --- splitting a text into operators ---

TCalcProgram::TCalcProgram(std::string_view text) { Compile(StripProcBraces(text), 0); }

// Adds one procedure to procs_ and calls itself for each nested "{...}". The reference proc and
// the returned pointer survive that recursion because a deque does not move its elements when it
// grows at the end. The constructor's call comes first, so its procedure is the one Main returns.
const TCalcProc* TCalcProgram::Compile(std::string_view text, int32_t level) {
  TCalcProc& proc = procs_.emplace_back();
  if (level > limits::kMaxCalculatorNesting) {
    // Clearing valid_ also stops the loops of the calls further up, so a text nested too deeply is
    // not parsed to its end.
    valid_ = false;
    return &proc;
  }
  const size_t n = text.size();
  size_t p = 0;
  while (p < n && valid_) {
    if (IsCalcSpace(text[p])) {
      ++p;
      continue;
    }
    const size_t start = p;
    if (text[p] == '{') {
      // A procedure token: white space included, up to the "}" that balances its "{".
      int64_t depth = 0;
      // If the braces never balance, the token takes the rest of the text.
      while (p < n) {
        const char c = text[p++];
        if (c == '{') {
          ++depth;
        } else if (c == '}' && --depth == 0) {
          break;
        }
      }
      TCalcToken& t = tokens_.emplace_back();
      t.text = std::string(text.substr(start, p - start));
      // The body is compiled now, so running it later just follows the pointer. The token's text
      // keeps its braces, and its number stays 0.
      t.proc = Compile(StripProcBraces(t.text), level + 1);
      proc.code.push_back({TCalcOp::Push, &t});
      continue;
    }
    while (p < n && !IsCalcSpace(text[p]) && text[p] != '{') ++p;
    // p already stands behind the whole word, so the characters beyond the limit are dropped and
    // do not start another token.
    const std::string_view word = text.substr(start, std::min(p - start, limits::kMaxCalculatorTokenChars));
    TCalcOp op = TCalcOp::Push;
    // The shortest operator names have two characters, so a word like "1" skips the search.
    if (word.size() > 1 && LookupOperator(word, op)) {
      proc.code.push_back({op, nullptr});
      continue;
    }
    TCalcToken& t = tokens_.emplace_back();
    t.text = std::string(word);
    t.number = TextToNumber(word);
    t.isboolean = word == "true" || word == "false";
    t.istrue = word == "true";
    proc.code.push_back({TCalcOp::Push, &t});
  }
  return &proc;
}

// --- the stack ---

void TCalculator::Reset(int32_t slots) {
  depth_ = 0;
  steps_ = 0;
  made_.clear();
  const int32_t n = std::clamp(slots, 0, limits::kMaxCalculatorStack);
  for (int32_t i = 0; i < n; ++i) stack_[static_cast<size_t>(i)] = {0, nullptr};
}

// Values beyond depth are stored but lie above the top. With 3 values, depth 1 and 4 slots,
// entries 0 to 2 hold the values, entry 3 reads 0, and the next push overwrites entry 1.
void TCalculator::Start(std::span<const float> values, int32_t depth, int32_t slots) {
  const int32_t given = static_cast<int32_t>(std::min<size_t>(values.size(), limits::kMaxCalculatorStack));
  Reset(std::max(slots, given));
  for (int32_t i = 0; i < given; ++i) stack_[static_cast<size_t>(i)] = {values[static_cast<size_t>(i)], nullptr};
  depth_ = std::clamp(depth, 0, given);
}

// The callers ignore the result: a push onto a full stack drops the entry and the run goes on.
bool TCalculator::Push(TEntry e) {
  if (depth_ >= limits::kMaxCalculatorStack) return false;  // a full stack takes no more
  stack_[static_cast<size_t>(depth_++)] = e;
  return true;
}

void TCalculator::PushNumber(float value) { Push({value, nullptr}); }

// A result that is no finite 32-bit number (an overflow) fails the evaluation.
bool TCalculator::PushResult(double value) {
  // Operators compute in double and are narrowed here: 1e30 times 1e30 is 1e60 and fails. The
  // negated comparison also catches NaN, which a plain "greater than" would let through.
  if (!(std::fabs(value) <= FLT_MAX)) return false;
  Push({static_cast<float>(value), nullptr});
  return true;
}

bool TCalculator::PushBoolean(bool value) {
  const TCalcToken* t = value ? &kTrueToken : &kFalseToken;
  Push({t->number, t});
  return true;
}

// An empty stack stays empty and yields 1. With just 5 on the stack, "sub" reads b = 5, then a =
// 1, and leaves -4.
float TCalculator::PopNumber() {
  if (depth_ == 0) return 1.0f;
  return stack_[static_cast<size_t>(--depth_)].number;
}

// A number truncated toward zero; false when it does not fit 64 bits.
bool TCalculator::PopInteger(int64_t& value) {
  const float x = PopNumber();
  // The bounds are -2^63, which fits, and 2^63, which is the first value that does not, hence the
  // unequal comparisons. NaN fails both, and the cast below would be undefined for any value
  // refused here.
  if (!(x >= -9.2233720368547758e18f && x < 9.2233720368547758e18f)) return false;
  value = static_cast<int64_t>(x);
  return true;
}

// Nothing but a true token counts as true; a 1 reads false, whether computed or written.
bool TCalculator::PopBoolean() {
  if (depth_ == 0) return false;
  const TEntry& e = stack_[static_cast<size_t>(--depth_)];
  return e.token && e.token->istrue;
}

// present tells a missing entry from a real number 0, which looks the same.
TCalculator::TEntry TCalculator::PopEntry(bool& present) {
  present = depth_ > 0;
  if (!present) return {0, nullptr};
  return stack_[static_cast<size_t>(--depth_)];
}

bool TCalculator::TopIsBoolean() const {
  if (depth_ == 0) return false;
  const TEntry& e = stack_[static_cast<size_t>(depth_ - 1)];
  return e.token && e.token->isboolean;
}

std::string TCalculator::EntryText(int32_t i) const {
  const TEntry& e = Entry(i);
  return e.token ? e.token->text : NumberToText(e.number);
}

// --- running ---

bool TCalculator::RunCalculator(std::string_view text) {
  // The program stays in made_ after the run because entries left on the stack may point at its
  // tokens, which EntryText reads later.
  made_.push_back(std::make_unique<TCalcProgram>(text));
  return Run(*made_.back());
}

// Entries left on the stack point at the program's tokens, so the caller must keep it alive while
// reading them. steps_ is not cleared here: several runs after one Reset share a single budget.
bool TCalculator::Run(const TCalcProgram& program) {
  if (!program.Valid()) return false;
  return Exec(program.Main(), 0);
}

// Runs what "if" or "ifelse" took from the stack: a procedure token runs its body; any other
// entry (a word, a number) runs as a text of its own.
bool TCalculator::RunEntry(const TEntry& e, int32_t level) {
  if (e.token && e.token->proc) return Exec(*e.token->proc, level + 1);
  const std::string text = e.token ? e.token->text : NumberToText(e.number);
  // Splitting a text costs time by its length, so its characters are charged to the step budget
  // before it is compiled.
  steps_ += static_cast<int64_t>(text.size());
  if (steps_ > limits::kMaxCalculatorSteps) return false;
  made_.push_back(std::make_unique<TCalcProgram>(text));
  const TCalcProgram& p = *made_.back();
  return p.Valid() && Exec(p.Main(), level + 1);
}

// Runs the list in order, with nested procedures going through RunEntry and back into this method.
// A false return unwinds all of them and leaves the stack as it stood at the fault, so its entries
// are then no result.
bool TCalculator::Exec(const TCalcProc& proc, int32_t level) {
  // The nesting of the text does not bound this recursion: {dup true exch if}, started with a copy
  // of itself on the stack, runs itself again and again.
  if (level > limits::kMaxCalculatorNesting) return false;
  for (const TCalcInstr& in : proc.code) {
    // A procedure may start several others, so the work can multiply with each level. The depth
    // limit alone would not contain that; this count does.
    if (++steps_ > limits::kMaxCalculatorSteps) return false;
    switch (in.op) {
      case TCalcOp::Push:
        // The token travels with its number, so the text as written survives until an operator
        // replaces the entry with a computed result.
        Push({in.token->number, in.token});
        break;
      case TCalcOp::Abs:
        if (!PushResult(std::fabs(PopNumber()))) return false;
        break;
      case TCalcOp::Add: {
        // Declarators are evaluated from left to right, so b takes the top and a the entry below.
        // The other two-operand cases rely on this order too.
        const double b = PopNumber(), a = PopNumber();
        if (!PushResult(a + b)) return false;
        break;
      }
      case TCalcOp::Sub: {
        const double b = PopNumber(), a = PopNumber();
        if (!PushResult(a - b)) return false;
        break;
      }
      case TCalcOp::Mul: {
        const double b = PopNumber(), a = PopNumber();
        if (!PushResult(a * b)) return false;
        break;
      }
      case TCalcOp::Div: {
        const double b = PopNumber(), a = PopNumber();
        if (b == 0 || !PushResult(a / b)) return false;
        break;
      }
      case TCalcOp::Idiv:
      case TCalcOp::Mod: {
        int64_t b = 0, a = 0;
        // Division truncates toward zero and the remainder takes the sign of a: for -7 and 2, idiv
        // gives -3 and mod gives -1.
        if (!PopInteger(b) || !PopInteger(a) || b == 0) return false;
        if (b == -1) {  // INT64_MIN / -1 overflows; the remainder is 0 anyway
          if (in.op == TCalcOp::Idiv && a == INT64_MIN) return false;
          if (!PushResult(in.op == TCalcOp::Idiv ? static_cast<double>(-a) : 0.0)) return false;
          break;
        }
        if (!PushResult(static_cast<double>(in.op == TCalcOp::Idiv ? a / b : a % b))) return false;
        break;
      }
      case TCalcOp::Neg:
        // Subtracting from 0 keeps 0 positive, where a unary minus would make a -0 that
        // NumberToText writes as "-0".
        if (!PushResult(0.0 - PopNumber())) return false;
        break;
      case TCalcOp::Sqrt: {
        const double x = PopNumber();
        if (x < 0 || !PushResult(std::sqrt(x))) return false;
        break;
      }
      case TCalcOp::Exp: {
        const double b = PopNumber(), a = PopNumber();
        double r = 1;
        // The order of these tests matters. Exponent 0 comes first, so 0 to the power 0 is 1. A
        // negative base is accepted with a whole exponent, as in -2 to the power 3 = -8, and the
        // logarithm below sees positive bases only.
        if (b == 0) {
          r = 1;
        } else if (a == 0) {
          if (b < 0) return false;  // a division by zero
          r = 0;
        } else if (b == std::trunc(b)) {
          r = std::pow(a, b);
        } else {
          if (a < 0) return false;  // no real root
          r = std::exp(b * std::log(a));
        }
        if (!PushResult(r)) return false;
        break;
      }
      case TCalcOp::Ln:
      case TCalcOp::Log: {
        const double x = PopNumber();
        if (x <= 0) return false;
        if (!PushResult(in.op == TCalcOp::Ln ? std::log(x) : std::log(x) * kLog10OfE)) return false;
        break;
      }
      case TCalcOp::Sin:
        if (!PushResult(std::sin(PopNumber() / 180.0 * kPi))) return false;
        break;
      case TCalcOp::Cos:
        if (!PushResult(std::cos(PopNumber() / 180.0 * kPi))) return false;
        break;
      case TCalcOp::Atan: {
        // The denominator is on top. For 1 and 0 the angle is 90; for -1 and 0 atan2 gives -90,
        // which becomes 270.
        const double den = PopNumber(), num = PopNumber();
        if (num == 0 && den == 0) return false;
        double deg = std::atan2(num, den) * 180.0 / kPi;
        if (deg < 0) deg += 360.0;
        if (!PushResult(deg)) return false;
        break;
      }
      case TCalcOp::Cvi: {
        int64_t v = 0;
        if (!PopInteger(v) || !PushResult(static_cast<double>(v))) return false;
        break;
      }
      case TCalcOp::Cvr:
        // Each entry already carries its value as a float, so there is nothing to convert, and a
        // token keeps its text.
        break;
      case TCalcOp::Truncate:
        if (!PushResult(std::trunc(static_cast<double>(PopNumber())))) return false;
        break;
      case TCalcOp::Floor:
        if (!PushResult(std::floor(static_cast<double>(PopNumber())))) return false;
        break;
      case TCalcOp::Round:
        // The sum is formed in double: in float, the largest value below 0.5 plus 0.5 would round
        // to 1 and give 1 instead of 0. -2.5 becomes -2.
        if (!PushResult(std::floor(static_cast<double>(PopNumber()) + 0.5))) return false;
        break;
      case TCalcOp::Ceiling:
        if (!PushResult(std::ceil(static_cast<double>(PopNumber())))) return false;
        break;
      case TCalcOp::Eq:
      case TCalcOp::Ne: {
        bool same = false;
        // The top entry alone chooses the kind of comparison. With 1 below true, the 1 pops as
        // false, so eq gives false.
        if (TopIsBoolean()) {
          const bool b = PopBoolean(), a = PopBoolean();
          same = a == b;
        } else {
          const float b = PopNumber(), a = PopNumber();
          same = a == b;
        }
        PushBoolean(in.op == TCalcOp::Eq ? same : !same);
        break;
      }
      case TCalcOp::Gt:
      case TCalcOp::Ge:
      case TCalcOp::Lt:
      case TCalcOp::Le: {
        const float b = PopNumber(), a = PopNumber();
        const bool r = in.op == TCalcOp::Gt   ? a > b
                       : in.op == TCalcOp::Ge ? a >= b
                       : in.op == TCalcOp::Lt ? a < b
                                              : a <= b;
        PushBoolean(r);
        break;
      }
      case TCalcOp::And:
      case TCalcOp::Or:
      case TCalcOp::Xor: {
        if (TopIsBoolean()) {
          const bool b = PopBoolean(), a = PopBoolean();
          PushBoolean(in.op == TCalcOp::And ? (a && b) : in.op == TCalcOp::Or ? (a || b) : (a != b));
          break;
        }
        // Entries are floats, so whole numbers beyond 2^24 may have been rounded before their bits
        // are combined.
        int64_t b = 0, a = 0;
        if (!PopInteger(b) || !PopInteger(a)) return false;
        const int64_t r = in.op == TCalcOp::And ? (a & b) : in.op == TCalcOp::Or ? (a | b) : (a ^ b);
        if (!PushResult(static_cast<double>(r))) return false;
        break;
      }
      case TCalcOp::Not: {
        if (TopIsBoolean()) {
          PushBoolean(!PopBoolean());
          break;
        }
        int64_t v = 0;
        // The complement of v is -v - 1, so 52 gives -53.
        if (!PopInteger(v) || !PushResult(static_cast<double>(~v))) return false;
        break;
      }
      case TCalcOp::Bitshift: {
        int64_t shift = 0, a = 0;
        if (!PopInteger(shift) || !PopInteger(a)) return false;
        // Shifting unsigned values fills with zeros from the right-hand shift's top end, also for
        // a negative a. The remainder by 64 keeps the count in the range C++ defines. 7 shifted by
        // 3 gives 56, and 142 shifted by -3 gives 17.
        const uint64_t ua = static_cast<uint64_t>(a);
        const uint64_t us = static_cast<uint64_t>(shift);
        const uint64_t r = shift > 0 ? ua << (us % 64) : ua >> ((0 - us) % 64);
        if (!PushResult(static_cast<double>(static_cast<int64_t>(r)))) return false;
        break;
      }
      case TCalcOp::Pop:
        if (depth_ > 0) --depth_;
        break;
      case TCalcOp::Exch:
        if (depth_ >= 2) std::swap(stack_[static_cast<size_t>(depth_ - 1)], stack_[static_cast<size_t>(depth_ - 2)]);
        break;
      case TCalcOp::Dup:
        if (depth_ >= limits::kMaxCalculatorStack) return true;  // a full stack ends this text's run
        if (depth_ > 0) Push(stack_[static_cast<size_t>(depth_ - 1)]);
        break;
      case TCalcOp::Copy: {
        int64_t n = 0;
        if (!PopInteger(n)) return false;
        if (n <= 0) break;
        if (n > depth_) return false;  // more entries than the stack holds
        // base is fixed before the loop because each Push moves depth_. For a b c and n = 2 it is
        // 1, and the result is a b c b c.
        const int32_t base = depth_ - static_cast<int32_t>(n);
        for (int32_t i = 0; i < n; ++i) Push(stack_[static_cast<size_t>(base + i)]);
        break;
      }
      case TCalcOp::Index: {
        int64_t n = 0;
        if (!PopInteger(n) || n < 0) return false;  // a negative n names no entry of the stack
        // n = 0 names the top. For a b c and n = 1, the position is 3 - 1 - 1 = 1, which is b.
        const int64_t pos = int64_t{depth_} - n - 1;
        if (pos >= 0) Push(stack_[static_cast<size_t>(pos)]);
        break;
      }
      case TCalcOp::Roll: {
        int64_t j = 0, n = 0;
        if (!PopInteger(j) || !PopInteger(n)) return false;
        if (n < 0 || n > depth_) return false;  // more entries than the stack holds
        if (n == 0) break;
        // The remainder of a negative j is negative, so it is lifted into 0 .. n - 1. For a b c
        // with n = 3 and j = -1, r is 2 and the rotation gives b c a. The test for n == 0 above
        // keeps this division defined.
        int64_t r = j % n;
        if (r < 0) r += n;
        TEntry* last = stack_.data() + depth_;
        std::rotate(last - n, last - r, last);
        break;
      }
      case TCalcOp::If: {
        bool present = false;
        // The entry is a copy, because the body may overwrite its old slot while it runs. The
        // condition is popped before that, so the body sees just what lay below it.
        const TEntry proc1 = PopEntry(present);
        const bool cond = PopBoolean();
        if (cond && present && !RunEntry(proc1, level)) return false;
        break;
      }
      case TCalcOp::IfElse: {
        bool present2 = false, present1 = false;
        // The top entry is the branch for false, the one below it the branch for true. A branch
        // missing from the stack counts as run.
        const TEntry proc2 = PopEntry(present2);
        const TEntry proc1 = PopEntry(present1);
        const bool cond = PopBoolean();
        if (cond ? (present1 && !RunEntry(proc1, level)) : (present2 && !RunEntry(proc2, level))) return false;
        break;
      }
    }
  }
  return true;
}

}  // namespace vellumor
