/*
 * Splits file syntax into tokens and works out from them where objects, dictionaries and
 * references lie. The lexer gives offsets only, and Text turns them back into bytes for
 * comparison. The object search follows dictionary and array depth token by token, leaves the
 * lexer at "stream", since stream data is not syntax, and returns to it behind "endstream". Tokens
 * read ahead without use are given back through Seek. The buffer is never changed: a wrong or
 * absent /Length is only reported as a position for the copy to patch.
 */
#include "writer/ObjectExtent.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace vellumor {

namespace {

// The whole text must be one integer: "12.5", an empty text or a value beyond 64 bits gives
// nothing. from_chars takes a minus but no plus, so the plus is stepped over first.
std::optional<int64_t> IntegerOf(std::string_view s) {
  int64_t v = 0;
  const char* first = s.data();
  if (!s.empty() && s[0] == '+') ++first;
  auto [p, ec] = std::from_chars(first, s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

bool IsEol(uint8_t c) { return c == 10 || c == 13; }

// The lexer's byte classes, as IsWhite and IsDelimiter give them: one load a byte in the loops
// that every kept object and every annotation of a save runs through.
enum : uint8_t { kRegular, kWhite, kDelimiter };
// Built on the first call and shared by all later ones.
const std::array<uint8_t, 256>& ByteClasses() {
  static const std::array<uint8_t, 256> classes = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<uint8_t>(c);
      t[b] = TPdfLexer::IsWhite(b) ? kWhite : TPdfLexer::IsDelimiter(b) ? kDelimiter : kRegular;
    }
    return t;
  }();
  return classes;
}

}  // namespace

// A sign counts only in front and at least one digit is needed, so "-.5" passes and "." does not.
// Passing does not make it an integer; IntegerOf decides that.
bool TPdfLexer::IsNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digits = false;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      digits = true;
    else if (s[i] != '.')
      return false;
  }
  return digits;
}

TPdfLexToken TPdfLexer::Next() {
  const std::array<uint8_t, 256>& classes = ByteClasses();
  TPdfLexToken t;
  for (;;) {
    while (pos_ < end_ && classes[d_[pos_]] == kWhite) ++pos_;
    // The comment stops before its end of line, which the next round skips as white space; the
    // loop repeats because comments and white space may alternate.
    if (pos_ < end_ && d_[pos_] == '%') {
      while (pos_ < end_ && !IsEol(d_[pos_])) ++pos_;
      continue;
    }
    break;
  }
  t.start = pos_;
  if (pos_ >= end_) {
    t.kind = TPdfLexToken::kEnd;
    t.stop = pos_;
    return t;
  }
  const uint8_t c = d_[pos_];
  if (c == '(') {
    int depth = 0;
    // The opening parenthesis is read by this loop too, so "(a(b)c)" takes depth through 1, 2, 1,
    // 0 and ends at the last byte. A backslash takes the next byte with it, so an escaped
    // parenthesis does not count.
    while (pos_ < end_) {
      const uint8_t b = d_[pos_++];
      if (b == '\\') {
        if (pos_ < end_) ++pos_;
      } else if (b == '(') {
        ++depth;
      } else if (b == ')') {
        if (--depth == 0) break;
      }
    }
    t.kind = TPdfLexToken::kString;
  } else if (c == '<' && pos_ + 1 < end_ && d_[pos_ + 1] == '<') {
    pos_ += 2;
    t.kind = TPdfLexToken::kDictOpen;
  } else if (c == '>' && pos_ + 1 < end_ && d_[pos_ + 1] == '>') {
    pos_ += 2;
    t.kind = TPdfLexToken::kDictClose;
  } else if (c == '<') {
    while (pos_ < end_ && d_[pos_] != '>') ++pos_;
    if (pos_ < end_) ++pos_;
    t.kind = TPdfLexToken::kHexString;
  } else if (c == '[' || c == '{') {
    // Braces share the array kinds, so one depth counter covers both.
    ++pos_;
    t.kind = TPdfLexToken::kArrayOpen;
  } else if (c == ']' || c == '}') {
    ++pos_;
    t.kind = TPdfLexToken::kArrayClose;
  } else if (c == '/') {
    ++pos_;
    while (pos_ < end_ && classes[d_[pos_]] == kRegular) ++pos_;
    t.kind = TPdfLexToken::kName;
  } else if (c == '>' || c == ')') {
    ++pos_;  // a stray delimiter: a keyword of one byte, so the reader moves on
    t.kind = TPdfLexToken::kKeyword;
  } else {
    while (pos_ < end_ && classes[d_[pos_]] == kRegular) ++pos_;
    // The first byte is regular here, so the token is never empty and the lexer moves on. Text
    // uses only the offsets; the kind passed to it has no effect.
    t.kind = IsNumber(Text({TPdfLexToken::kEnd, t.start, pos_})) ? TPdfLexToken::kNumber : TPdfLexToken::kKeyword;
  }
  t.stop = pos_;
  return t;
}

int32_t FindBytes(const uint8_t* data, int32_t from, int32_t to, std::string_view word) {
  if (from < 0 || to - from < static_cast<int32_t>(word.size())) return -1;
  const auto* first = reinterpret_cast<const char*>(data) + from;
  const auto* last = reinterpret_cast<const char*>(data) + to;
  const char* hit = std::search(first, last, word.begin(), word.end());
  return hit == last ? -1 : static_cast<int32_t>(hit - reinterpret_cast<const char*>(data));
}

// The depth for "<< /A << >> >>" runs 1, 2, 1, 0, and the last token's stop is returned. Any other
// first token leaves the depth at 0 or below and gives -1, as does running into limit.
int32_t DictionaryEnd(const uint8_t* data, int32_t start, int32_t limit) {
  TPdfLexer lex(data, start, limit);
  int depth = 0;
  for (;;) {
    const TPdfLexToken t = lex.Next();
    if (t.kind == TPdfLexToken::kEnd) return -1;
    if (t.kind == TPdfLexToken::kDictOpen) ++depth;
    if (t.kind == TPdfLexToken::kDictClose && --depth <= 0) return depth == 0 ? t.stop : -1;
    if (depth == 0) return -1;
  }
}

// Without a valid header, found stays false and end is limit. Otherwise the tokens are walked
// until "endobj", the next object's header, a cross-reference keyword, the limit or "stream"; only
// the last goes on to the data part below.
TObjectExtent FindObjectExtent(const uint8_t* data, int32_t start, int32_t limit, const TIndirectInt& resolve) {
  TObjectExtent x;
  x.end = limit;
  TPdfLexer lex(data, start, limit);
  const TPdfLexToken n = lex.Next();
  const TPdfLexToken g = lex.Next();
  const TPdfLexToken o = lex.Next();
  if (n.kind != TPdfLexToken::kNumber || g.kind != TPdfLexToken::kNumber || o.kind != TPdfLexToken::kKeyword ||
      lex.Text(o) != "obj")
    return x;
  const auto nv = IntegerOf(lex.Text(n));
  const auto gv = IntegerOf(lex.Text(g));
  if (!nv || !gv || *nv < 0 || *nv > INT32_MAX || *gv < 0 || *gv > 65535) return x;
  x.found = true;
  x.number = static_cast<int32_t>(*nv);
  x.gen = static_cast<int32_t>(*gv);
  x.bodystart = o.stop;

  int dictdepth = 0;
  int arraydepth = 0;
  std::optional<int64_t> declared;  // the stream dictionary's /Length
  bool haslength = false;
  int32_t lengthstart = -1, lengthend = -1;
  int32_t outerclose = -1;  // the ">>" that closes the outermost dictionary
  // Two number tokens back: a header "n g obj" without "endobj" before it ends the object there.
  TPdfLexToken back1, back2;
  for (;;) {
    const TPdfLexToken t = lex.Next();
    if (t.kind == TPdfLexToken::kEnd) {
      x.end = limit;
      return x;
    }
    if (t.kind == TPdfLexToken::kDictOpen) {
      ++dictdepth;
    } else if (t.kind == TPdfLexToken::kDictClose) {
      // Tested before the depth drops: at depth 1 this is the outermost dictionary's own close.
      if (dictdepth == 1 && arraydepth == 0) outerclose = t.start;
      if (dictdepth > 0) --dictdepth;
    } else if (t.kind == TPdfLexToken::kArrayOpen) {
      ++arraydepth;
    } else if (t.kind == TPdfLexToken::kArrayClose) {
      // Stray closers in a damaged object must not push a depth below zero, or later depth tests
      // would fail.
      if (arraydepth > 0) --arraydepth;
    } else if (t.kind == TPdfLexToken::kName && dictdepth == 1 && arraydepth == 0 && lex.Text(t) == "/Length") {
      // Exactly /Length: /Length1 and the like are other keys.
      const int32_t after = lex.Position();
      const TPdfLexToken v = lex.Next();
      if (v.kind == TPdfLexToken::kNumber) {
        haslength = true;
        lengthstart = v.start;
        lengthend = v.stop;
        // Taken as a direct length for now; only the next two tokens tell whether it is the object
        // number of a reference.
        declared = IntegerOf(lex.Text(v));
        const int32_t afterv = lex.Position();
        const TPdfLexToken v2 = lex.Next();
        const TPdfLexToken v3 = lex.Next();
        if (v2.kind == TPdfLexToken::kNumber && v3.kind == TPdfLexToken::kKeyword && lex.Text(v3) == "R") {
          // For "/Length 12 0 R" the range covers the whole reference, so a replacement puts a
          // plain number in its place.
          lengthend = v3.stop;
          const auto ro = IntegerOf(lex.Text(v));
          const auto rg = IntegerOf(lex.Text(v2));
          // The 12 was an object number, not a length. If it cannot be resolved, declared stays
          // empty and the data's end is searched for.
          declared.reset();
          if (ro && rg && resolve && *ro >= 0 && *ro <= INT32_MAX && *rg >= 0 && *rg <= INT32_MAX)
            declared = resolve(static_cast<int32_t>(*ro), static_cast<int32_t>(*rg));
        } else {
          // The two tokens may be a key or the closing ">>", which the main loop has to see to
          // keep its depths right.
          lex.Seek(afterv);
        }
      } else {
        haslength = true;  // a value that is no number: left as it is, the true one goes in front
        lex.Seek(after);
      }
      back1 = back2 = TPdfLexToken{};
      continue;
    } else if (t.kind == TPdfLexToken::kKeyword) {
      const std::string_view k = lex.Text(t);
      if (k == "endobj") {
        x.end = t.stop;
        x.endobj = true;
        return x;
      }
      if (k == "obj" && back1.kind == TPdfLexToken::kNumber && back2.kind == TPdfLexToken::kNumber) {
        // In "5 0 obj << >> 6 0 obj" the second "obj" finds 0 in back1 and 6 in back2, so the
        // object ends where the 6 starts. Its own header was read before the loop and cannot match
        // here.
        x.end = back2.start;  // the next object's header: this one never closed
        return x;
      }
      if (dictdepth == 0 && arraydepth == 0 && (k == "xref" || k == "trailer" || k == "startxref")) {
        x.end = t.start;
        return x;
      }
      // Counts only once the dictionary is closed; the lexer then stands right behind the keyword.
      if (k == "stream" && dictdepth == 0) break;
    }
    back2 = back1;
    back1 = t;
  }

  // Stream data starts after the end of line that follows "stream" (CR LF or LF; a lone CR is
  // taken too, as readers do).
  x.stream = true;
  int32_t p = lex.Position();
  if (p < limit && data[p] == 13) ++p;
  if (p < limit && data[p] == 10) ++p;
  x.datastart = p;
  int32_t afterdata = -1;
  // Compared with the room left rather than added to p first, so a huge /Length cannot overflow
  // the 32-bit offset.
  if (declared && *declared >= 0 && *declared <= limit - p) {
    int32_t q = p + static_cast<int32_t>(*declared);
    int32_t r = q;
    while (r < limit && TPdfLexer::IsWhite(data[r])) ++r;
    // The window is just the nine letters of "endstream", so a hit means the word stands exactly
    // at r. A length confirmed this way wins over a search, which would stop at the same word
    // inside the data.
    if (FindBytes(data, r, std::min(limit, r + 9), "endstream") == r) {
      x.datalength = static_cast<int32_t>(*declared);
      afterdata = r + 9;
    }
  }
  // The declared length is absent or not confirmed, so the first "endstream" after the data's
  // start decides.
  if (afterdata < 0) {
    const int32_t e = FindBytes(data, p, limit, "endstream");
    if (e < 0) {
      // No end at all: the copy closes the stream and the object. A /Length that fits is what
      // every reader takes; only without one does the data run to the limit (damage after the
      // data, zeros to the next table, would otherwise be kept as stream bytes).
      int32_t end = limit;
      while (end > p && IsEol(data[end - 1])) --end;
      if (declared && *declared >= 0 && *declared <= end - p) end = p + static_cast<int32_t>(*declared);
      x.datalength = end - p;
      x.end = limit;
      x.endstream = false;
      if (!declared || *declared != x.datalength) {
        x.lengthstart = lengthstart;
        x.lengthend = lengthend;
        if (!haslength) x.lengthinsert = outerclose;
      }
      return x;
    }
    int32_t end = e;
    // One end of line before "endstream" is not data. With p at 100 and "abc", CR, LF before the
    // word at 105, end becomes 103 and the length 3. The pair is tested first, or its CR would
    // stay in the data.
    if (end - 2 >= p && data[end - 2] == 13 && data[end - 1] == 10)
      end -= 2;
    else if (end - 1 >= p && IsEol(data[end - 1]))
      --end;
    x.datalength = end - p;
    afterdata = e + 9;
  }
  x.endstream = true;
  // A confirmed length equals datalength and needs no patch. A differing one is replaced in its
  // range; where the key is absent, the place for a new one is given.
  if (!declared || *declared != x.datalength) {
    x.lengthstart = lengthstart;
    x.lengthend = lengthend;
    if (!haslength) x.lengthinsert = outerclose;
  }
  // The lexer still stands before the data. Without "endobj" as the next token, the object ends
  // right behind "endstream" and what follows is left out.
  lex.Seek(afterdata);
  const TPdfLexToken t = lex.Next();
  if (t.kind == TPdfLexToken::kKeyword && lex.Text(t) == "endobj") {
    x.end = t.stop;
    x.endobj = true;
  } else {
    x.end = afterdata;
  }
  return x;
}

// Keeps the last two tokens: in "[3 0 R 4 0 R]" the second "R" finds 0 in back1 and 4 in back2,
// and found gets (4, 0).
void ForEachReference(const uint8_t* data, int32_t from, int32_t to, const std::function<void(int32_t, int32_t)>& found) {
  TPdfLexer lex(data, from, to);
  TPdfLexToken back1, back2;
  for (;;) {
    const TPdfLexToken t = lex.Next();
    if (t.kind == TPdfLexToken::kEnd) return;
    if (t.kind == TPdfLexToken::kKeyword && lex.Text(t) == "R" && back1.kind == TPdfLexToken::kNumber &&
        back2.kind == TPdfLexToken::kNumber) {
      const auto o = IntegerOf(lex.Text(back2));
      const auto g = IntegerOf(lex.Text(back1));
      // Object 0 is the head of the free list and can be no target, so it is not reported.
      if (o && g && *o > 0 && *o <= INT32_MAX && *g >= 0 && *g <= INT32_MAX)
        found(static_cast<int32_t>(*o), static_cast<int32_t>(*g));
    }
    back2 = back1;
    back1 = t;
  }
}

}  // namespace vellumor
