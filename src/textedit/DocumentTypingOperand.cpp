// A text run's operand written anew from its codes, and a run's text position rewritten around
// it: the byte splices typing makes in a page's decoded content.
#include <algorithm>
#include <cmath>

#include "core/Helpers.h"
#include "core/Limits.h"
#include "fonts/EncodingCMap.h"
#include "fonts/FontCodes.h"
#include "fonts/FontRec.h"
#include "objectedit/ContentOperators.h"
#include "textedit/TextOperand.h"

namespace vellumor {

namespace {

bool IsWhite(uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; }

// These end a number when RunOperationStart searches backwards, besides white space.
bool IsDelimiter(uint8_t c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// Writes one text operand at the end of a buffer. Both the buffer and the text are held by
// reference and must outlive the writer. After a false return the buffer holds a half-written
// operand, which the caller has to discard.
class TOperandWriter {
 public:
  TOperandWriter(std::vector<uint8_t>& out, const TOperandText& t) : out_(out), t_(t) {}

  // The new operand for an old one of kind 1 literal, 2 hex, 3 array; `lead` the numbers an old
  // array had in front of its first string.
  bool Write(int kind, std::string_view lead) {
    // Matters for arrays alone: a lone string keeps the form of the one it replaces.
    const bool literal = t_.smode == 1 || t_.smode == 4;
    // A lone string has no place for numbers, so neither firstmove nor the adjustments are written
    // here.
    if (kind == 1) {
      out_.push_back('(');
      if (!Codes(true)) return false;
      out_.push_back(')');
      return true;
    }
    if (kind == 2) {
      out_.push_back('<');
      if (!Codes(false)) return false;
      out_.push_back('>');
      return true;
    }
    out_.push_back('[');
    // Old numbers in front of the first string stay, so the text starts where it did.
    out_.insert(out_.end(), lead.begin(), lead.end());
    const uint8_t open = literal ? '(' : '<', close = literal ? ')' : '>';
    out_.push_back(open);
    float first = t_.firstmove;
    for (size_t j = 0; j < t_.codes.size(); ++j) {
      // The first move goes out once, by closing the still empty string: a move of -120 before AB
      // gives [()-120(AB)].
      if (first != 0) {
        Number(close, first, open);
        first = 0;
      }
      if (!Code(j, literal)) return false;
      const float adj = t_.adjust && j < t_.adjust->size() ? (*t_.adjust)[j] : 0.0f;
      // An adjustment belongs behind its code: -80 after A gives (A)-80(B), and after the last
      // code it leaves an empty string at the end.
      if (adj != 0) Number(close, adj, open);
    }
    // No code left: the move still stands, so what follows keeps its place.
    if (first != 0) Number(close, first, open);
    out_.push_back(close);
    out_.push_back(']');
    return true;
  }

 private:
  void Number(uint8_t close, float v, uint8_t open) {
    out_.push_back(close);
    // The content accepts only a point as decimal sign, whatever the text conversion delivers.
    const std::string n = CommaToPoint(FloatToPlainText(v));
    out_.insert(out_.end(), n.begin(), n.end());
    out_.push_back(open);
  }

  bool Codes(bool literal) {
    for (size_t j = 0; j < t_.codes.size(); ++j)
      if (!Code(j, literal)) return false;
    return true;
  }

  int Width(size_t j) const {
    // A byte count recorded for the code goes before the width its mode implies.
    if (j < t_.codebytes.size() && t_.codebytes[j] >= 1) return t_.codebytes[j];
    return t_.smode == 3 || t_.smode == 4 ? 2 : 1;
  }

  void LiteralByte(uint8_t b) {
    // An unescaped parenthesis or backslash would change where the string ends or what follows it.
    if (b == '(' || b == ')' || b == '\\') {
      out_.push_back('\\');
      out_.push_back(b);
    } else if (b < 32) {
      // Always three octal digits, so that a digit following in the text is not read as part of
      // the escape: byte 13 becomes \015.
      out_.push_back('\\');
      out_.push_back(static_cast<uint8_t>('0' + b / 64));
      out_.push_back(static_cast<uint8_t>('0' + (b / 8) % 8));
      out_.push_back(static_cast<uint8_t>('0' + b % 8));
    } else {
      out_.push_back(b);
    }
  }

  // A code in exactly its width: never cut to its low byte, never spilling into a second code.
  bool Code(size_t j, bool literal) {
    const char16_t unit = t_.codes[j];
    uint32_t code = unit == kCodeZeroUnit ? 0 : unit;
    int wide = 0;
    if (t_.cmap) code = t_.cmap->CodeOfUnit(code, wide);
    const int w = Width(j);
    // Code 0x141 is refused in one byte because it is above 255. Four bytes hold any value, and a
    // shift by 32 bits would be undefined.
    if (w < 4 && code >= (1u << (8 * w))) return false;
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The high byte goes first: 0x0141 in two bytes is 01 41.
    for (int k = w - 1; k >= 0; --k) {
      const uint8_t b = static_cast<uint8_t>((code >> (8 * k)) & 0xFF);
      if (literal) {
        LiteralByte(b);
      } else {
        out_.push_back(static_cast<uint8_t>(kHex[b >> 4]));
        out_.push_back(static_cast<uint8_t>(kHex[b & 15]));
      }
    }
    return true;
  }

  std::vector<uint8_t>& out_;
  const TOperandText& t_;
};

}  // namespace

// Replaces the first string or array found between from and too, both included, and copies all
// other bytes unchanged. delta is the growth, negative when the content shrinks. On any error out
// is empty and delta 0.
TOperandError RewriteTextOperand(std::span<const uint8_t> content, int64_t from, int64_t too,
                                 const TOperandText& text, std::vector<uint8_t>& out, int64_t& delta) {
  out.clear();
  delta = 0;
  const int64_t n = static_cast<int64_t>(content.size());
  if (from < 0 || too < from || too >= n) return TOperandError::range;
  // Worst case a code takes four escaped bytes per byte, a number 20 bytes per code.
  const int64_t most = n + static_cast<int64_t>(text.codes.size()) * 40 + 64;
  if (most > limits::kMaxDecodedStreamBytes) return TOperandError::toolarge;
  // The estimate can be far above the real need, so only a modest extra is reserved and the buffer
  // grows if it must.
  out.reserve(static_cast<size_t>(std::min<int64_t>(most, n + 4096)));
  out.insert(out.end(), content.begin(), content.begin() + from);
  TOperandWriter writer(out, text);
  int kind = 0, depth = 0;
  bool escaped = false, done = false;
  int64_t operandstart = -1, leadend = -1;
  for (int64_t i = from; i <= too; ++i) {
    const uint8_t c = content[static_cast<size_t>(i)];
    // Kind 0 means the operand has not begun. Bytes in front of it, such as spacing numbers, and
    // those behind it are copied as they are.
    if (done || kind == 0) {
      if (!done && (c == '(' || c == '<' || c == '[')) {
        kind = c == '(' ? 1 : c == '<' ? 2 : 3;
        operandstart = i;
        depth = 0;
        escaped = false;
        continue;
      }
      out.push_back(c);
      continue;
    }
    // The byte behind a backslash is skipped, so \) does not end the string.
    if (escaped) {
      escaped = false;
      continue;
    }
    // A backslash escapes only inside a literal string, alone or in an array.
    if (c == '\\' && (kind == 1 || depth > 0)) {
      escaped = true;
      continue;
    }
    // The first string of an array ends the stretch of leading numbers.
    if (kind == 3 && depth == 0 && leadend < 0 && (c == '(' || c == '<')) leadend = i;
    bool closes = false;
    if (kind == 1) {
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        // Balanced parentheses may stand unescaped in a string: in (a(b)c) the inner pair raises
        // and lowers the depth, and only the last one closes.
        if (depth == 0)
          closes = true;
        else
          --depth;
      }
    } else if (kind == 2) {
      closes = c == '>';
    } else {
      // Here the depth counts the string's own parenthesis too, so a bracket inside a string does
      // not end the array.
      if (c == '(') {
        ++depth;
      } else if (c == ')' && depth > 0) {
        --depth;
      } else if (c == ']' && depth == 0) {
        closes = true;
      }
    }
    // Bytes of the old operand are dropped; the new one is written when its end is reached.
    if (!closes) continue;
    std::string lead;
    if (kind == 3) {
      // An array without any string keeps all its content as leading numbers: [-120] gives -120
      // followed by a space.
      const int64_t end = leadend < 0 ? i : leadend;
      for (int64_t k = operandstart + 1; k < end; ++k) lead.push_back(static_cast<char>(content[static_cast<size_t>(k)]));
      // Only numbers: what stands in front of the first string moves the text; a lone space is dropped.
      if (lead.find_first_not_of(" \r\n\t") == std::string::npos) lead.clear();
      else if (!lead.empty() && !IsWhite(static_cast<uint8_t>(lead.back()))) lead.push_back(' ');
    }
    if (!writer.Write(kind, lead)) {
      out.clear();
      return TOperandError::codewidth;
    }
    kind = 0;
    done = true;  // only the run's own operand
  }
  // Also reached when the operand began but did not close within the range.
  if (!done) {
    out.clear();
    return TOperandError::nooperand;
  }
  out.insert(out.end(), content.begin() + too + 1, content.end());
  // The estimate does not cover everything, so the real size is checked once more.
  if (static_cast<int64_t>(out.size()) > limits::kMaxDecodedStreamBytes) {
    out.clear();
    return TOperandError::toolarge;
  }
  delta = static_cast<int64_t>(out.size()) - n;
  return TOperandError::none;
}

// Makes an array operand by itself, without leading numbers. If a code does not fit its width, out
// keeps its old content.
bool TextArrayOperand(const TOperandText& text, std::string& out) {
  std::vector<uint8_t> bytes;
  TOperandWriter writer(bytes, text);
  if (!writer.Write(3, {})) return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

// Chooses between form 1, literal with one byte per code, and form 3, hexadecimal with two by
// default. The encoding map decides where there is one; without a font the form is 1.
uint8_t StringModeOfFont(const TFontRec* font) {
  if (!font) return 1;
  if (font->encodingcmap) return font->encodingcmap->SingleByte() ? 1 : 3;
  return CodeFormOf(*font) == TCodeForm::literal ? 1 : 3;
}

// Gives one byte count per unit, in the order of the codes. Without an encoding map the list is
// empty and the mode decides the width.
std::vector<uint8_t> CodeBytesOf(std::u16string_view codes, const TFontRec* font) {
  std::vector<uint8_t> bytes;
  if (!font || !font->encodingcmap) return bytes;
  bytes.reserve(codes.size());
  for (char16_t u : codes) {
    int n = 2;
    font->encodingcmap->CodeOfUnit(u == kCodeZeroUnit ? 0 : u, n);
    bytes.push_back(static_cast<uint8_t>(n));
  }
  return bytes;
}

// The codes must be the same as t.codes, since the counts are matched by index. The map is only
// borrowed, so the font has to outlive t.
void SetCodeBytes(TOperandText& t, std::u16string_view codes, const TFontRec* font) {
  t.codebytes = CodeBytesOf(codes, font);
  t.cmap = font ? font->encodingcmap.get() : nullptr;
}

// Gives the first byte of the run's whole operation. That is streampos, except for the operator ",
// whose two numbers stand in front of the string.
int64_t RunOperationStart(std::span<const uint8_t> content, const ttext& run) {
  const int64_t n = static_cast<int64_t>(content.size());
  int64_t start = std::clamp<int64_t>(run.streampos, 0, n);
  const int64_t op = run.streamend;
  if (op < 0 || op >= n || content[static_cast<size_t>(op)] != '"') return start;
  // aw ac (string) ": the two numbers go with the operation.
  int64_t p = start;
  // Goes back over two numbers: for 2 0.5 (Hi) " it first finds 0.5, then 2, and returns the place
  // of the 2.
  for (int k = 0; k < 2; ++k) {
    int64_t q = p;
    while (q > 0 && IsWhite(content[static_cast<size_t>(q - 1)])) --q;
    int64_t t = q;
    while (t > 0) {
      const uint8_t c = content[static_cast<size_t>(t - 1)];
      if (IsWhite(c) || IsDelimiter(c)) break;
      --t;
    }
    // If either number is absent or is not a plain number, the untouched start is returned, never
    // a place between the two.
    if (t == q) return start;
    for (int64_t i = t; i < q; ++i) {
      const uint8_t c = content[static_cast<size_t>(i)];
      if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+')) return start;
    }
    p = t;
  }
  return p;
}

// Works out the bytes around a run: the prefix sets the new matrix, the suffix restores the old
// state and position, so that text behind the run does not move. It only fills move; ApplyRunMove
// makes the splice.
bool MakeRunMove(std::span<const uint8_t> content, const ttext& run, const TMatrixx& matrixnew,
                 const TMatrixx& matrixold, bool vertical, bool setcharspace, float charspace, TRunMove& move) {
  if (!run.textobj) return false;
  const TTextObj& t = *run.textobj;
  const int64_t n = static_cast<int64_t>(content.size());
  // Both are divisors below.
  if (t.hscale == 0 || run.fsizeTf == 0) return false;
  const size_t count = std::min(t.text.size(), t.ntext.size());
  double W = 0;
  for (size_t k = 0; k < count; ++k) {
    if (k < run.wids.size()) W += run.wids[k];
    if (k < run.adds.size()) W += run.adds[k];
  }
  const double s = t.startx;
  const double th = t.hscale / 100.0;
  const double tfs = run.fsizeisnegativ ? -static_cast<double>(run.fsizeTf) : run.fsizeTf;
  // The TJ number that brings the line's position to where the run left it: horizontally its
  // advance is scaled by Tz, and a number moves by -g / 1000 x Tfs x Th; vertically by
  // -g / 1000 x Tfs along y.
  const double g = vertical ? -(W + s) * 1000 / tfs : -(W * th + s) * 1000 / (tfs * th);
  // The run begins startx along the old matrix's x direction, so the new origin is shifted by as
  // much: 100 with startx 10 and an entry of 1 becomes 110.
  const double e = matrixnew.e + s * matrixold.a, f = matrixnew.f + s * matrixold.b;
  if (!std::isfinite(g) || !std::isfinite(e) || !std::isfinite(f) || !std::isfinite(matrixnew.a) ||
      !std::isfinite(matrixnew.b) || !std::isfinite(matrixnew.c) || !std::isfinite(matrixnew.d))
    return false;
  move.from = RunOperationStart(content, run);
  // The end is held between the start and the content's length, so the splice cannot run backwards
  // or past the end.
  move.too = std::clamp<int64_t>(run.streamend2, move.from, n);
  // The content's short numbers: a matrix and spacing are single precision where they are read.
  auto num = [](double v) { return std::string(PlainNumberText(static_cast<float>(v))); };
  // The operators ' and " go to the next line before they show text. A leading of 0 makes that
  // step empty, so the text stays where the new matrix puts it.
  move.prefix = " 0 TL " + num(matrixnew.a) + " " + num(matrixnew.b) + " " + num(matrixnew.c) + " " +
                num(matrixnew.d) + " " + num(e) + " " + num(f) + " Tm\r";
  if (setcharspace) move.prefix += num(charspace) + " Tc\r";
  // The empty string in the array shows nothing; only the number moves the position. The leading
  // set to 0 in the prefix gets its old value back last.
  move.suffix = " " + num(matrixold.a) + " " + num(matrixold.b) + " " + num(matrixold.c) + " " + num(matrixold.d) +
                " " + num(matrixold.e) + " " + num(matrixold.f) + " Tm\r[()" + num(g) + "]TJ " + num(t.leading) +
                " TL\r";
  if (setcharspace) move.suffix += num(t.charspace) + " Tc\r";
  return true;
}

// Needs from no greater than too and both within the content, as MakeRunMove leaves them. The
// result is a separate buffer, so content may be a view of the page's own bytes.
std::vector<uint8_t> ApplyRunMove(std::span<const uint8_t> content, const TRunMove& move) {
  std::vector<uint8_t> out;
  out.reserve(content.size() + move.prefix.size() + move.suffix.size());
  out.insert(out.end(), content.begin(), content.begin() + move.from);
  out.insert(out.end(), move.prefix.begin(), move.prefix.end());
  out.insert(out.end(), content.begin() + move.from, content.begin() + move.too);
  out.insert(out.end(), move.suffix.begin(), move.suffix.end());
  out.insert(out.end(), content.begin() + move.too, content.end());
  return out;
}

}  // namespace vellumor
