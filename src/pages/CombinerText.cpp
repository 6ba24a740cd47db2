// String and token-list helpers of the file combiner.
#include "pages/CombinerText.h"

#include <algorithm>

#include "core/Helpers.h"
#include "core/Limits.h"
#include "core/PdfFile.h"
#include "core/PdfStrings.h"
#include "core/RewritePass.h"

namespace vellumor {

// One pass with at most one byte written for each byte read, so the reserved size is enough.
// Parentheses are copied like other bytes: the caller has already taken off the outer pair.
std::string UnescapeLiteral(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  const size_t n = body.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = body[i];
    if (c == '\r') {
      // An unescaped line end stands for one line feed, whichever bytes end the line.
      if (i + 1 < n && body[i + 1] == '\n') ++i;
      out += '\n';
      continue;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= n) break;  // a lone backslash at the end stands for nothing
    const char e = body[i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case '\r':  // a continuation: the backslash and the line end stand for nothing
        if (i + 1 < n && body[i + 1] == '\n') ++i;
        break;
      case '\n': break;
      default:
        if (e >= '0' && e <= '7') {
          // One, two or three octal digits; the byte keeps the value's low eight bits.
          int value = e - '0';
          // Stops early at a byte that is no octal digit: "\101" gives 65 ("A"), while "\18" gives
          // byte 1 followed by a plain "8". "\777" is 511 and keeps 255.
          for (int k = 1; k < 3 && i + 1 < n && body[i + 1] >= '0' && body[i + 1] <= '7'; ++k)
            value = value * 8 + (body[++i] - '0');
          out += static_cast<char>(value & 0xFF);
        } else {
          // The escaped backslash and parentheses come through here too, as do "\8" and "\9",
          // which are no octal digits.
          out += e;
        }
    }
  }
  return out;
}

std::string EscapeLiteral(std::string_view bytes) { return rewrite::EscapeLiteralBytes(bytes); }

bool IsStringToken(std::string_view token) {
  // "<<" starts like a hexadecimal string but opens a dictionary, so it has to be ruled out.
  return !token.empty() && (token[0] == '(' || (token[0] == '<' && !token.starts_with("<<")));
}

// A token that is no string, such as a name or a number, comes back unchanged; an empty one gives
// no bytes.
std::string StringTokenBytes(std::string_view token) {
  if (token.empty()) return {};
  if (token[0] == '(') {
    std::string_view body = token.substr(1);
    if (!body.empty() && body.back() == ')') body.remove_suffix(1);
    return UnescapeLiteral(body);
  }
  if (token[0] != '<') return std::string(token);
  std::string out;
  // The first digit of a pair waits here, -1 meaning none. Blanks between digits are skipped
  // without disturbing it, so "<4 86 5>" reads as 48 65, "He".
  int high = -1;
  for (size_t i = 1; i < token.size() && token[i] != '>'; ++i) {
    const auto c = static_cast<unsigned char>(token[i]);
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0) continue;
    const int v = TPdfFile::HexDigitValue(static_cast<char>(c));
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  if (high >= 0) out += static_cast<char>(high * 16);  // an odd last digit is followed by 0
  return out;
}

std::string LiteralToken(std::string_view bytes) { return "(" + EscapeLiteral(bytes) + ")"; }

std::string TextStringLiteral(std::u16string_view text) {
  // The encoded text consists of escapes already; sending it through LiteralToken would escape
  // their backslashes a second time.
  return "(" + WideToByteString(EncodePdfUtf16OctalW(text)) + ")";
}

std::string PlainOrUnicodeLiteral(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char16_t u : text) {
    // One unit of 128 or more switches the whole text to the other form; the bytes gathered so far
    // are dropped, since the two forms cannot be mixed in one string.
    if (u >= 128) return TextStringLiteral(text);
    bytes += static_cast<char>(u);
  }
  return LiteralToken(bytes);
}

void RenumberReferences(std::vector<std::string>& t, const TRenumber& renumber) {
  bool any = false;
  // A list without an "R" token is left as it is, which spares the copy below.
  for (size_t i = 2; i < t.size() && !any; ++i) any = t[i] == "R";
  if (!any) return;
  std::vector<std::string> out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    int32_t obj = 0, gen = 0;
    // Tested at each position before a token is moved out, so in "1 2 0 R" the 1 is copied and the
    // reference starts at the 2. With 2 becoming 9 the result is "1 9 0 R"; with no new number it
    // is "1 null", so the list can get shorter.
    if (i + 2 < t.size() && t[i + 2] == "R" && TPdfFile::ParseInteger(t[i], obj) && TPdfFile::ParseInteger(t[i + 1], gen)) {
      if (const std::optional<int32_t> n = renumber(obj)) {
        out.push_back(std::to_string(*n));
        out.push_back(std::move(t[i + 1]));
        out.push_back("R");
      } else {
        out.push_back("null");
      }
      i += 2;
      continue;
    }
    out.push_back(std::move(t[i]));
  }
  t = std::move(out);
}

// Walks the list once with a stack of open containers and replaces tokens in place, so the indices
// kept in the frames stay valid.
void RenameDestUses(std::vector<std::string>& t, const TDestRenames& renames) {
  if (renames.empty()) return;
  constexpr size_t npos = std::string::npos;
  // An open dictionary or array. In a dictionary, atkey tells whether the next token is a key or a
  // value; d and dest hold the positions of one-token values, npos when there is none.
  struct Frame {
    bool dict = false;
    bool atkey = true;
    std::string key;
    bool gotoaction = false;
    size_t d = npos, dest = npos;
  };
  auto rename = [&](size_t i) {
    std::string& tok = t[i];
    if (IsStringToken(tok)) {
      auto it = renames.strings.find(StringTokenBytes(tok));
      if (it != renames.strings.end()) tok = LiteralToken(it->second);
    } else if (!tok.empty() && tok[0] == '/') {
      auto it = renames.names.find(tok);
      if (it != renames.names.end()) tok = it->second;
    }
  };
  auto integer = [](const std::string& s) {
    int32_t v = 0;
    return TPdfFile::ParseInteger(s, v);
  };
  std::vector<Frame> stack;
  for (size_t i = 0; i < t.size(); ++i) {
    const std::string& tok = t[i];
    const bool opens = tok == "<<" || tok == "[";
    // Compared by its start, so a token with further bytes after ">>" still closes the dictionary.
    const bool closes = tok.starts_with(">>") || tok == "]";
    Frame* f = stack.empty() ? nullptr : &stack.back();
    if (f && f->dict && !closes && f->atkey) {
      f->key = tok;
      f->atkey = false;
      continue;
    }
    if (opens) {
      // Nesting beyond the limit ends the walk: dictionaries closed by then keep their renames,
      // those still open get none.
      if (stack.size() >= static_cast<size_t>(limits::kMaxNestingDepth)) return;
      Frame frame;
      frame.dict = tok == "<<";
      stack.push_back(std::move(frame));
      continue;
    }
    if (closes) {
      if (stack.empty()) continue;
      const Frame done = stack.back();
      stack.pop_back();
      if (done.dict) {
        // Renaming waits for the closing token because /S may follow /D. In "<< /D (a) /S /GoTo
        // >>" position 2 is remembered at "(a)" and renamed at ">>". A /D array never sets d, so
        // explicit destinations stay untouched.
        if (done.dest != npos) rename(done.dest);
        if (done.gotoaction && done.d != npos) rename(done.d);
      }
      // The container just closed was the value of the outer dictionary's current key, so a key
      // comes next.
      if (!stack.empty() && stack.back().dict) stack.back().atkey = true;
      continue;
    }
    if (!f || !f->dict) continue;
    // A value of one token, or a reference of three.
    if (i + 2 < t.size() && t[i + 2] == "R" && integer(tok) && integer(t[i + 1])) {
      i += 2;
    } else if (f->key == "/S") {
      f->gotoaction = tok == "/GoTo";
    } else if (f->key == "/D") {
      f->d = i;
    } else if (f->key == "/Dest") {
      f->dest = i;
    }
    f->atkey = true;
  }
}

std::string JoinTokens(const std::vector<std::string>& t) {
  std::string s;
  for (const std::string& tok : t) {
    s += tok;
    s += ' ';
  }
  return s;
}

// One depth counter serves both bracket kinds. For "[ 1 [ 2 ] ]" from 0 it returns to zero at
// index 5 and the result is 6. An unclosed container, or an i beyond the list, gives t.size().
size_t ValueEnd(const std::vector<std::string>& t, size_t i) {
  if (i >= t.size()) return t.size();
  if (t[i] == "<<" || t[i] == "[") {
    int64_t depth = 0;
    for (size_t j = i; j < t.size(); ++j) {
      if (t[j] == "<<" || t[j] == "[")
        ++depth;
      else if (t[j].starts_with(">>") || t[j] == "]")
        --depth;
      if (depth == 0) return j + 1;
    }
    return t.size();
  }
  int32_t a = 0, b = 0;
  if (i + 2 < t.size() && t[i + 2] == "R" && TPdfFile::ParseInteger(t[i], a) && TPdfFile::ParseInteger(t[i + 1], b))
    return i + 3;
  return i + 1;
}

std::vector<TKeyTokens> SplitDictionary(const std::vector<std::string>& t) {
  std::vector<TKeyTokens> entries;
  if (t.empty() || t[0] != "<<") return entries;
  const size_t end = ValueEnd(t, 0);
  // Leaves out the closing token; a dictionary cut off before it is read to the end of the list.
  const size_t last = end > 0 && end <= t.size() && t[end - 1].starts_with(">>") ? end - 1 : end;
  size_t i = 1;
  while (i < last) {
    if (t[i].empty() || t[i][0] != '/') {
      ++i;  // no key: damage
      continue;
    }
    TKeyTokens e;
    e.key = t[i];
    const size_t v = ValueEnd(t, i + 1);
    // A key without a value just before ">>" would take that token as its value. In "<< /A >>" v
    // is 3 and last is 2, so /A gets an empty value.
    const size_t stop = std::min(v, last);
    e.value.assign(t.begin() + static_cast<std::ptrdiff_t>(i + 1), t.begin() + static_cast<std::ptrdiff_t>(stop));
    entries.push_back(std::move(e));
    i = std::max(stop, i + 1);
  }
  return entries;
}

std::vector<std::string> ObjectValueTokens(TPdfFile& f, int32_t obj, int32_t gen) {
  std::vector<std::string> t;
  const int32_t saved = f.fpos;
  if (!f.findobjstart(obj, gen)) {
    f.fpos = saved;
    return t;
  }
  // The first value: a dictionary or an array up to its end (an object never ends inside one),
  // a reference, or one token.
  int64_t depth = 0;
  while (f.fpos <= f.flen) {
    std::string tok = f.ReadToken();
    if (tok.empty()) continue;
    if (tok == "endobj" || tok == "obj" || tok == "stream") break;
    const bool first = t.empty();
    if (tok == "<<" || tok == "[") {
      // Stops with the containers still open; the list then lacks their closing tokens, which
      // ValueEnd and SplitDictionary accept.
      if (depth >= limits::kMaxNestingDepth) break;
      ++depth;
    } else if (tok.starts_with(">>") || tok == "]") {
      --depth;
    }
    t.push_back(std::move(tok));
    if (depth > 0) continue;
    if (first) {
      int32_t v = 0;
      // An integer may begin a reference, so two more tokens are tried: "12 0 R" is returned as
      // three tokens, not followed, and "12 endobj" as "12" alone.
      if (TPdfFile::ParseInteger(t[0], v)) {
        const int32_t back = f.fpos;
        std::string g = f.ReadToken(), r = f.ReadToken();
        if (TPdfFile::ParseInteger(g, v) && r == "R") {
          t.push_back(std::move(g));
          t.push_back(std::move(r));
        } else {
          f.fpos = back;
        }
      }
    }
    break;
  }
  f.fpos = saved;
  return t;
}

std::u16string TokenLines(const std::vector<std::string>& t) {
  std::u16string out;
  for (const std::string& tok : t) {
    // The cast through unsigned char keeps byte 0xE9 as unit 0x00E9; a signed char would widen to
    // 0xFFE9.
    for (char c : tok) out += static_cast<char16_t>(static_cast<unsigned char>(c));
    out += u'\r';
  }
  return out;
}

}  // namespace vellumor
