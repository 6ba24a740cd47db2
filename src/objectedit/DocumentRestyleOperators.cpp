// Operator text of restyled objects. A text run is given its own text object so that a colour,
// state or font set for it ends with it: everything else in the enclosing text object stays as
// it was, and the empty TJ after it puts the text position where the run left it. A run alone in
// its text object needs none of that: the object itself goes into q ... Q.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "objectedit/ContentOperators.h"
#include "objectedit/RestyleOperators.h"

namespace vellumor {

namespace {

constexpr const char* kCr = "\r";

bool IsWhiteByte(uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; }
bool IsDelimiterByte(uint8_t c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// The content's short number form: a run's values are single precision where they were read.
std::string Num(double v) { return std::string(PlainNumberText(static_cast<float>(v))); }

// Where the token in front of pos starts (pos itself when there is none).
int32_t TokenBefore(const std::vector<uint8_t>& content, int32_t pos) {
  int32_t end = pos;
  while (end > 0 && IsWhiteByte(content[static_cast<size_t>(end - 1)])) --end;
  int32_t start = end;
  while (start > 0 && !IsWhiteByte(content[static_cast<size_t>(start - 1)]) &&
         !IsDelimiterByte(content[static_cast<size_t>(start - 1)]))
    --start;
  return start < end ? start : pos;
}

// The numbers a TJ array holds in front of its first string: the interpreter moved the run's
// start by them, and showing the array again moves it by them once more.
double LeadingTJNumbers(const std::vector<uint8_t>& content, int32_t pos, int32_t end) {
  double sum = 0;
  size_t k = static_cast<size_t>(pos);
  if (k >= content.size() || content[k] != '[') return 0;
  ++k;
  while (k < static_cast<size_t>(end) && k < content.size()) {
    const uint8_t c = content[k];
    if (c == '(' || c == '<' || c == ']') break;
    if (IsWhiteByte(c)) {
      ++k;
      continue;
    }
    std::string token;
    while (k < content.size() && !IsWhiteByte(content[k]) && !IsDelimiterByte(content[k]) && token.size() < 64)
      token += static_cast<char>(content[k++]);
    if (token.empty()) break;
    char* stop = nullptr;
    const double v = std::strtod(token.c_str(), &stop);
    if (stop && *stop == 0 && std::isfinite(v)) sum += v;
  }
  return sum;
}

std::string MatrixLine(double a, double b, double c, double d, double e, double f) {
  return Num(a) + " " + Num(b) + " " + Num(c) + " " + Num(d) + " " + Num(e) + " " + Num(f) + " Tm" + kCr;
}

// Whether the text object ends right after byte pos: the next token is ET.
bool TextObjectEndsAt(const std::vector<uint8_t>& content, int32_t pos) {
  size_t k = static_cast<size_t>(pos);
  while (k < content.size() && IsWhiteByte(content[k])) ++k;
  return k + 1 < content.size() && content[k] == 'E' && content[k + 1] == 'T' &&
         (k + 2 == content.size() || IsWhiteByte(content[k + 2]) || IsDelimiterByte(content[k + 2]));
}

}  // namespace

TRunRefusal IsolateTextRun(const ttext& run, const std::vector<uint8_t>& content, const std::string& fontname,
                           const TRunChange& change, TRunIsolation& out, bool endsafter) {
  const int32_t length = static_cast<int32_t>(content.size());
  if (!run.textobj || run.streampos < 0 || run.streampos >= run.streamend || run.streamend > run.streamend2 ||
      run.streamend2 > length || run.streamend >= length)
    return TRunRefusal::noplace;
  const TTextObj& t = *run.textobj;
  if (t.rendermode >= 4 && t.rendermode <= 7) return TRunRefusal::clipping;
  const double size = run.fsizeisnegativ ? -double(run.fsizeTf) : double(run.fsizeTf);
  const double tz = t.hscale;
  if (size == 0 || tz == 0 || !std::isfinite(size) || !std::isfinite(tz)) return TRunRefusal::zeroscale;

  const uint8_t op = content[static_cast<size_t>(run.streamend)];
  const bool quote = op == '"';
  const bool tj = op == 'T' && run.streamend + 1 < length && content[static_cast<size_t>(run.streamend + 1)] == 'J';
  out.from = run.streampos;
  // aw ac string ": the two numbers belong to the operator and move with it.
  if (quote) out.from = TokenBefore(content, TokenBefore(content, run.streampos));
  out.too = run.streamend2;

  // The run's advance in text space, and the position it starts at before a TJ's leading numbers.
  const size_t n = std::min({t.text.size(), t.ntext.size(), run.wids.size(), run.adds.size()});
  float sum = 0;
  for (size_t i = 0; i < n; ++i) sum += run.wids[i] + run.adds[i];
  if (!std::isfinite(sum)) sum = 0;
  double s = t.startx;
  if (tj) s += LeadingTJNumbers(content, run.streampos, run.streamend) * std::fabs(size) / 1000 * tz / 100;
  const double end = double(t.startx) + double(sum) * tz / 100;
  const TMatrixx& m = run.matrix0;
  const double e1 = double(m.e) + s * m.a, f1 = double(m.f) + s * m.b;
  const double adj = (0 - end) * 100 / tz * 1000 / size;
  const double fsize = size * change.sizefactor;
  if (!std::isfinite(e1) || !std::isfinite(f1) || !std::isfinite(adj) || !std::isfinite(fsize))
    return TRunRefusal::zeroscale;

  // The text state (Tc, Tw, Tz, TL, Tf) outlives ET and BT: only what changes is written, and
  // a leading of 0 keeps the T* of ' and " from moving the run off its place.
  std::string& A = out.A;
  A = " ET q BT ";
  const std::array<double, 4> abcd = change.matrix.value_or(std::array<double, 4>{m.a, m.b, m.c, m.d});
  A += MatrixLine(abcd[0], abcd[1], abcd[2], abcd[3], e1, f1);
  if (change.charspace) A += Num(*change.charspace) + " Tc" + kCr;
  if (change.wordspace) A += Num(*change.wordspace) + " Tw" + kCr;
  if (change.hscale) A += Num(*change.hscale) + " Tz" + kCr;
  if (quote || op == '\'') A += std::string("0 TL") + kCr;
  if (!change.coloroperator.empty()) A += change.coloroperator + kCr;
  if (!change.gsname.empty()) A += change.gsname + " gs" + kCr;
  if (change.kind == TRunChange::font) A += fontname + " " + Num(fsize) + " Tf" + kCr;

  std::string& B = out.B;
  B = " ET Q BT ";
  // The spacing '"' set stays in force after it; Q took it back.
  const std::string spacing = quote ? Num(t.charspace) + " Tc" + kCr + Num(t.wordspace) + " Tw" + kCr : "";
  // Where the text object ends with the run, nothing follows that needs the text position.
  if (endsafter || TextObjectEndsAt(content, out.too)) {
    B += spacing;
    return TRunRefusal::none;
  }
  B += MatrixLine(m.a, m.b, m.c, m.d, m.e, m.f);
  B += spacing;
  B += "[()" + Num(adj) + "]TJ" + kCr;
  return TRunRefusal::none;
}

namespace {

// Operators that only place the next run: their effect ends with the text object.
bool PlacesRun(std::string_view op) { return op == "Td" || op == "TD" || op == "Tm" || op == "T*"; }

// Operators whose state outlives the text object and may stand inside one.
bool SetsLastingState(std::string_view op) {
  static constexpr std::string_view kLasting[] = {"Tf", "Tc", "Tw", "Tz", "TL", "Tr", "Ts", "g",   "G",   "rg",
                                                  "RG", "k",  "K",  "cs", "CS", "sc", "SC", "scn", "SCN", "gs",
                                                  "w",  "J",  "j",  "M",  "d",  "ri", "i"};
  return std::find(std::begin(kLasting), std::end(kLasting), op) != std::end(kLasting);
}

// The lasting operators of content [from, to) with their operands, each ended by CR; false when
// the range holds anything but numbers, names, arrays of them, and the operators above.
bool LastingOperators(const std::vector<uint8_t>& content, size_t from, size_t to, std::string& lasting) {
  size_t k = from, group = from;
  while (k < to) {
    const uint8_t c = content[k];
    if (IsWhiteByte(c) || c == '[' || c == ']') {
      if (k == group && IsWhiteByte(c)) ++group;
      ++k;
      continue;
    }
    if (c != '/' && IsDelimiterByte(c)) return false;  // strings, dictionaries, comments
    const size_t start = k++;
    while (k < to && !IsWhiteByte(content[k]) && !IsDelimiterByte(content[k])) ++k;
    if (c == '/' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) continue;
    const std::string_view op(reinterpret_cast<const char*>(content.data()) + start, k - start);
    if (SetsLastingState(op))
      lasting.append(content.begin() + static_cast<std::ptrdiff_t>(group), content.begin() + static_cast<std::ptrdiff_t>(k)) += kCr;
    else if (!PlacesRun(op))
      return false;
    group = k;
  }
  return group >= k;
}

}  // namespace

bool WrapLoneTextRun(const ttext& run, const std::vector<uint8_t>& content, int32_t bt, int32_t et,
                     const TRunChange& change, TLoneRunWrap& out) {
  const auto length = static_cast<int32_t>(content.size());
  if (change.kind == TRunChange::font || !run.textobj) return false;
  if (bt < 0 || bt + 2 > run.streampos || run.streampos >= run.streamend || run.streamend > run.streamend2 ||
      run.streamend2 > et || et + 2 > length)
    return false;
  auto at = [&](int32_t p) { return content[static_cast<size_t>(p)]; };
  auto ends = [&](int32_t p) { return p >= length || IsWhiteByte(at(p)) || IsDelimiterByte(at(p)); };
  if (at(bt) != 'B' || at(bt + 1) != 'T' || !ends(bt + 2) || at(et) != 'E' || at(et + 1) != 'T' || !ends(et + 2))
    return false;
  // What an isolation refuses stays refused: the counts of runs left alone do not change.
  const TTextObj& t = *run.textobj;
  if ((t.rendermode >= 4 && t.rendermode <= 7) || run.fsizeTf == 0 || t.hscale == 0 || !std::isfinite(run.fsizeTf) ||
      !std::isfinite(t.hscale))
    return false;
  // '"' sets spacing that outlives the object.
  const uint8_t op = at(run.streamend);
  if (op != '\'' && !(op == 'T' && (at(run.streamend + 1) == 'j' || at(run.streamend + 1) == 'J'))) return false;
  for (int32_t p = run.streamend2; p < et; ++p)
    if (!IsWhiteByte(at(p))) return false;
  std::string lasting;
  if (!LastingOperators(content, static_cast<size_t>(bt + 2), static_cast<size_t>(run.streampos), lasting))
    return false;
  out.bt = bt;
  out.from = run.streampos;
  out.etend = et + 2;
  out.open = std::string(" q") + kCr;
  out.change.clear();
  if (!change.coloroperator.empty()) out.change += " " + change.coloroperator + kCr;
  if (!change.gsname.empty()) out.change += " " + change.gsname + " gs" + kCr;
  out.close = std::string(" Q") + kCr + lasting;
  return true;
}

bool PathIsClosed(const ttext& path) {
  if (!path.path) return false;
  for (uint32_t i = 0; i < path.path->Count(); ++i)
    if ((*path.path)[i].closep) return true;
  return false;
}

std::string FillModeOperator(const ttext& path, int32_t mode) {
  if (path.objtyp != kObjPath || path.saveclippath || path.restoreclippath || path.issh) return {};
  const bool closed = PathIsClosed(path);
  const bool evenodd = path.fill == 2;
  switch (mode) {
    case 0:
      if (path.stroke && path.fill == 0) return {};
      return closed ? "s\r\n" : "S\r\n";
    case 1:
      if (!path.stroke && path.fill != 0) return {};
      if (closed) return evenodd ? "f*\r\n" : "f\r\n";
      return evenodd ? "f*\r\n" : "F\r\n";
    case 2:
      if (path.stroke && path.fill != 0) return {};
      if (closed) return evenodd ? "b*\r\n" : "b\r\n";
      return evenodd ? "B*\r\n" : "B\r\n";
    default: return {};
  }
}

std::string FillRuleOperator(const ttext& path, bool evenodd) {
  const bool closed = PathIsClosed(path);
  std::string op;
  if (path.fill == 0)
    op = closed ? "s" : "S";
  else if (path.stroke)
    op = closed ? "b" : "B";
  else
    op = closed || evenodd ? "f" : "F";
  if (evenodd && path.fill != 0) op += '*';
  return op + "\r\n";
}

double PathWidthScale(const TMatrixx& m) {
  return (std::fabs(double(m.a) + m.c) + std::fabs(double(m.b) + m.d)) / 2;
}

std::string ClipAgainText(const ttext& path, const std::vector<uint8_t>& content) {
  if (path.objtyp != kObjPath || path.setclip == 0) return {};
  const int32_t from = path.streamend2, op = path.streampos;
  if (from < 0 || from > op || static_cast<size_t>(op) > content.size()) return {};
  // The construction up to the painting operator holds the W itself.
  std::string text(content.begin() + from, content.begin() + op);
  while (!text.empty() && IsWhiteByte(static_cast<uint8_t>(text.back()))) text.pop_back();
  if (text.empty()) return {};
  return text + " n\r";
}

}  // namespace vellumor
