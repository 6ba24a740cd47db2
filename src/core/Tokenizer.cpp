// The in-memory file, its cursor and the tokenizers every reader goes through.
//
// All reads tolerate a cursor anywhere: a byte outside the buffer reads as CR (white space), so
// a token that runs to the end of the file ends there the same way every time, and no read
// touches memory outside fi. Every loop below consumes at least one byte per round.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "core/PdfFile.h"

#include "core/ContentTokens.h"
#include "core/FileTokens.h"

namespace vellumor {

namespace {

using namespace filesyntax;

inline bool IsWhite(uint8_t c) { return kClass[c] & kWhite; }
inline bool IsTokenDelim(uint8_t c) { return kClass[c] & kTokenDelim; }
inline bool IsHex(uint8_t c) { return kClass[c] & kHexDigit; }

constexpr uint8_t kFiller = '\r';

// The hexadecimal part of a content token (after its "<"): keeps hex digits and ">" up to the
// first ">" that no unescaped backslash precedes. Returns the position after that ">" (or
// end); `exact` tells whether nothing was dropped; with Build the kept bytes go to out.
template <bool Build>
int32_t ContentHex(const uint8_t* b, int32_t p, int32_t end, bool& exact, std::string* out) {
  bool escaped = false;
  while (p < end) {
    uint8_t ch = b[p++];
    if (ch == '>') {
      if constexpr (Build) out->push_back('>');
      if (!escaped) return p;
      escaped = false;
      continue;
    }
    if (IsHex(ch)) {
      if constexpr (Build) out->push_back(static_cast<char>(ch));
    } else {
      exact = false;
    }
    if (escaped)
      escaped = false;
    else if (ch == '\\')
      escaped = true;
  }
  return p;
}

// A zero byte is stored as "\000"; right after a backslash "000" alone completes that escape,
// so the string still means a zero byte.
inline void AppendContentByte(std::string* out, uint8_t ch, bool escaped) {
  if (ch == 0)
    out->append(escaped ? "000" : "\\000");
  else
    out->push_back(static_cast<char>(ch));
}

// A literal string of a content stream, p on its "(": up to the unescaped ")" that closes it.
template <bool Build>
int32_t ContentString(const uint8_t* b, int32_t p, int32_t end, bool& exact, std::string* out) {
  int depth = 0;
  bool escaped = false;
  while (p < end) {
    if constexpr (!Build) {
      // Plain runs need no attention; skip them fast.
      while (p < end && !(kClass[b[p]] & kStringSpecial)) {
        ++p;
        escaped = false;
      }
      if (p >= end) break;
    }
    uint8_t ch = b[p++];
    if constexpr (Build) AppendContentByte(out, ch, escaped);
    if (ch == 0) {
      exact = false;
      escaped = false;
    } else if (escaped) {
      escaped = false;
    } else if (ch == '\\') {
      escaped = true;
    } else if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      if (--depth <= 0) break;
    }
  }
  return p;
}

// An array of a content stream, p on its "[": every byte up to the first unescaped "]", with
// hexadecimal parts filtered and strings copied up to their first unescaped ")".
template <bool Build>
int32_t ContentArray(const uint8_t* b, int32_t p, int32_t end, bool& exact, std::string* out) {
  if constexpr (Build) out->push_back('[');
  ++p;
  bool escaped = false;
  bool instring = false;
  while (p < end) {
    uint8_t ch = b[p++];
    if (ch == 0) {
      exact = false;
      if constexpr (Build) AppendContentByte(out, ch, escaped);
      escaped = false;
      continue;
    }
    if (!escaped && !instring && ch == '<') {
      if constexpr (Build) out->push_back('<');
      p = ContentHex<Build>(b, p, end, exact, out);
      continue;
    }
    if constexpr (Build) out->push_back(static_cast<char>(ch));
    if (escaped) {
      escaped = false;
    } else if (ch == '\\') {
      escaped = true;
    } else if (instring) {
      if (ch == ')') instring = false;
    } else if (ch == '(') {
      instring = true;
    } else if (ch == ']') {
      break;
    }
  }
  return p;
}

}  // namespace

TPdfFile::TPdfFile() { dirs = &owndirs; }

TPdfFile::~TPdfFile() = default;

uint8_t TPdfFile::ReadFileByte() {
  int32_t p = fpos;
  if (fpos < INT32_MAX) ++fpos;
  return (p >= 0 && p < flen) ? fi[p] : kFiller;
}

void TPdfFile::ReadFileBlock(void* destination, int32_t count) {
  if (count <= 0) return;
  auto* out = static_cast<uint8_t*>(destination);
  int64_t from = fpos;
  int64_t to = from + count;
  int64_t inFrom = std::clamp<int64_t>(from, 0, flen);
  int64_t inTo = std::clamp<int64_t>(to, 0, flen);
  std::memset(out, kFiller, static_cast<size_t>(count));
  if (inTo > inFrom) std::memcpy(out + (inFrom - from), fi + inFrom, static_cast<size_t>(inTo - inFrom));
  fpos = static_cast<int32_t>(std::min<int64_t>(to, INT32_MAX));
}

std::string TPdfFile::ReadFileChars(int32_t count) {
  std::string s;
  if (count <= 0) return s;
  s.resize(static_cast<size_t>(count));
  ReadFileBlock(s.data(), count);
  return s;
}

bool TPdfFile::MatchFileText(std::string_view text) {
  bool same = true;
  for (char c : text)
    if (ReadFileByte() != static_cast<uint8_t>(c)) same = false;
  return same;
}

void TPdfFile::StepBackOneWord() { fpos = vellumor::StepBackOneWord(fi, flen, fpos); }

void ReadFileToken(const uint8_t* b, int32_t len, int32_t& pos, std::string& token, TFileTokenRules rules) {
  token.clear();
  int32_t p = pos;
  auto next = [&]() -> uint8_t {
    int32_t q = p++;  // callers only read while p <= len, so no overflow
    return (q >= 0 && q < len) ? b[q] : kFiller;
  };
  auto skipWhite = [&]() {
    if (p < 0) p = 0;  // everything before the buffer reads as white space
    while (p < len && IsWhite(b[p])) ++p;
  };
  const bool comments = rules.comments;
  auto ends = [comments](uint8_t d) { return IsTokenDelim(d) && (d != '%' || comments); };

  for (;;) {
    if (p > len) break;
    const int32_t start = p;
    bool comment = false;
    // Runs an ordinary token on; the byte that ends it is consumed when it is white space or a
    // comment's "%", and given back when it begins the next token.
    auto ordinary = [&](uint8_t ch) {
      for (;;) {
        if (IsWhite(ch)) return;
        if (ch == '%' && comments) {
          comment = true;
          return;
        }
        if (ends(ch)) {
          --p;
          return;
        }
        token.push_back(static_cast<char>(ch));
        if (p > len) return;
        // the common case: a run of plain bytes inside the buffer
        int32_t q = p;
        while (q < len && !ends(b[q])) ++q;
        token.append(reinterpret_cast<const char*>(b + p), static_cast<size_t>(q - p));
        p = q;
        ch = next();
      }
    };

    const uint8_t c = next();
    if (IsWhite(c)) {
      // a call at white space gives an empty token
    } else if (c == '%' && comments) {
      comment = true;
    } else if (c == '(') {
      token.push_back('(');
      int depth = 1;
      bool escaped = false;
      while (p <= len) {
        // a run of bytes with no meaning inside the string goes over at once
        if (p >= 0 && p < len && !(kClass[b[p]] & kStringSpecial)) {
          int32_t q = p;
          while (q < len && !(kClass[b[q]] & kStringSpecial)) ++q;
          token.append(reinterpret_cast<const char*>(b + p), static_cast<size_t>(q - p));
          escaped = false;
          p = q;
        }
        const uint8_t ch = next();
        if (ch == 0) {
          token.append(escaped ? "000" : "\\000");
          escaped = false;
          continue;
        }
        token.push_back(static_cast<char>(ch));
        if (escaped) {
          escaped = false;
        } else if (ch == '\\') {
          escaped = true;
        } else if (ch == '(') {
          ++depth;
        } else if (ch == ')') {
          if (--depth == 0) break;
        }
      }
    } else if (c == '[' || c == ']') {
      token.push_back(static_cast<char>(c));
    } else if (c == '<') {
      token.push_back('<');
      if (p <= len) {
        uint8_t ch = next();
        if (ch == '<') {
          token.push_back('<');
          if (p <= len) ordinary(next());
        } else {
          // hexadecimal string: digits and the closing ">" are kept, white space and
          // delimiters dropped, anything else kept as it stands
          for (;;) {
            if (ch == '>') {
              token.push_back('>');
              break;
            }
            if (!IsWhite(ch) && ch != '%' && ch != '[' && ch != ']' && ch != '/' && ch != '(' && ch != '<')
              token.push_back(static_cast<char>(ch));
            if (p > len) break;
            ch = next();
          }
        }
      }
    } else if (c == '>') {
      token.push_back('>');
      if (p <= len) {
        const uint8_t ch = next();
        if (ch == '>')
          token.push_back('>');
        else
          ordinary(ch);
      }
    } else {
      // An ordinary token (most of a dictionary). c came from inside the buffer, as a byte
      // outside reads as white space: one scan to the byte that ends the token and one copy.
      int32_t q = p;
      if (comments)
        while (q < len && !IsTokenDelim(b[q])) ++q;
      else
        while (q < len && !ends(b[q])) ++q;
      token.assign(reinterpret_cast<const char*>(b + start), static_cast<size_t>(q - start));
      if (q >= len)
        p = len + 1;  // the end reads as white space, which is eaten
      else if (IsWhite(b[q]))
        p = q + 1;
      else if (b[q] == '%' && comments) {
        comment = true;
        p = q + 1;
      } else {
        p = q;  // a delimiter begins the next token
      }
    }

    if (token.size() == 6 && std::string_view(token) == "stream") {
      // The data begins after the spaces and one line end: CR LF, LF or a lone CR.
      int32_t q = start + 6;
      while (q < len && b[q] == ' ') ++q;
      if (q < len && b[q] == '\r') {
        ++q;
        if (q < len && b[q] == '\n') ++q;
      } else if (q < len && b[q] == '\n') {
        ++q;
      }
      p = q;
      break;
    }
    if (comment) {
      while (p < len && b[p] != '\n' && b[p] != '\r') ++p;
      if (token.empty()) {
        skipWhite();
        continue;  // the comment stood where the token would begin: take the next one
      }
    }
    skipWhite();
    break;
  }
  pos = p;
}

namespace {

// The token at pos when the general reader would give it as a plain slice of b, [pos, end), and
// the cursor it would leave, next. What needs more (the end of the buffer, a comment after the
// token, the keyword before stream data, a byte that joins "<<" or ">" to a word, a string with
// escapes, nesting or zero bytes) is left to the general reader.
inline bool PlainFileToken(const uint8_t* b, int32_t len, int32_t pos, int32_t& end, int32_t& next) {
  if (pos < 0 || pos >= len) return false;
  const uint8_t c = b[pos];
  int32_t q = pos + 1;
  if (!IsTokenDelim(c) || c == '/') {
    while (q < len && !IsTokenDelim(b[q])) ++q;
    if (q >= len || b[q] == '%') return false;
    if (q - pos == 6 && std::memcmp(b + pos, "stream", 6) == 0) return false;
  } else if (c == '[' || c == ']') {
    // one byte
  } else if (c == '<' || c == '>') {
    if (q >= len || b[q] != c) return false;
    ++q;
    if (c == '<' && (q >= len || !IsTokenDelim(b[q]) || b[q] == '%')) return false;
  } else if (c == '(') {
    while (q < len && !(kClass[b[q]] & kStringSpecial)) ++q;
    if (q >= len || b[q] != ')') return false;
    ++q;
  } else {
    return false;  // white space or a comment
  }
  end = q;
  while (q < len && IsWhite(b[q])) ++q;
  next = q;
  return true;
}

// The view reader's body, inlined into the dictionary reader's loop, where the call itself was a
// good part of a token's cost.
[[gnu::always_inline]] inline std::string_view FileTokenView(const uint8_t* b, int32_t len, int32_t& pos,
                                                             std::string& scratch) {
  int32_t end = 0, next = 0;
  if (PlainFileToken(b, len, pos, end, next)) {
    const std::string_view token(reinterpret_cast<const char*>(b + pos), static_cast<size_t>(end - pos));
    pos = next;
    return token;
  }
  ReadFileToken(b, len, pos, scratch);
  return scratch;
}

}  // namespace

std::string_view ReadFileTokenView(const uint8_t* b, int32_t len, int32_t& pos, std::string& scratch) {
  return FileTokenView(b, len, pos, scratch);
}

std::string TPdfFile::ReadToken() {
  int32_t end = 0, next = 0;
  if (PlainFileToken(fi, flen, fpos, end, next)) {
    std::string token(reinterpret_cast<const char*>(fi + fpos), static_cast<size_t>(end - fpos));
    fpos = next;
    return token;
  }
  std::string token;
  ReadFileToken(fi, flen, fpos, token);
  return token;
}

std::string TPdfFile::ReadWord() {
  if (fpos >= 0 && fpos <= flen) return std::string(ReadFileWord(fi, flen, fpos));
  ReadFileByte();  // outside the buffer: a filler byte, which ends the word at once
  return {};
}

bool TPdfFile::ParseInteger(std::string_view text, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}

int32_t TPdfFile::ReadIntToken() {
  int32_t v = 0;
  std::string scratch;
  return ParseInteger(ReadFileTokenView(fi, flen, fpos, scratch), v) ? v : 0;
}

namespace {

// Past white space and comments: a "%" outside strings begins a comment that runs to the end of
// its line and separates tokens like white space, even right after an operator ("re% x").
int32_t SkipContentWhiteAndComments(const uint8_t* b, int32_t end, int32_t p) {
  while (p < end) {
    if (IsWhite(b[p])) {
      ++p;
    } else if (b[p] == '%') {
      while (p < end && b[p] != '\r' && b[p] != '\n') ++p;
    } else {
      break;
    }
  }
  return p;
}

}  // namespace

std::string_view TPdfFile::ReadContentToken() {
  if (fpos < 0) fpos = 0;
  if (fpos < flen && fi[fpos] == '%') fpos = SkipContentWhiteAndComments(fi, flen, fpos);
  if (fpos >= flen) return {};
  const uint8_t* b = fi;
  const int32_t end = flen;
  const int32_t start = fpos;
  int32_t p = start;
  std::string_view result;
  uint8_t c = b[p];
  bool exact = true;

  switch (c) {
    case '(':
      p = ContentString<false>(b, p, end, exact, nullptr);
      if (!exact) {
        contenttoken_.clear();
        ContentString<true>(b, start, end, exact, &contenttoken_);
      }
      break;
    case '<':
      p = ContentHex<false>(b, p + 1, end, exact, nullptr);
      if (!exact) {
        contenttoken_.assign(1, '<');
        ContentHex<true>(b, start + 1, end, exact, &contenttoken_);
      }
      break;
    case '[':
      p = ContentArray<false>(b, p, end, exact, nullptr);
      if (!exact) {
        contenttoken_.clear();
        ContentArray<true>(b, start, end, exact, &contenttoken_);
      }
      break;
    default:
      if (IsWhite(c)) {
        // the cursor stood on white space: an empty token
        ++p;
        break;
      }
      // a name ("/" begins it) or any other run up to white space or / ( < [
      ++p;
      while (p < end && !(kClass[b[p]] & kContentDelim)) ++p;
      break;
  }
  if (exact && !IsWhite(c)) result = std::string_view(reinterpret_cast<const char*>(b + start), static_cast<size_t>(p - start));
  else if (!exact) result = contenttoken_;
  if (result == "ID") {
    // Inline image data follows: a "%" there is a data byte.
    while (p < end && IsWhite(b[p])) ++p;
    fpos = p;
  } else {
    fpos = SkipContentWhiteAndComments(b, end, p);
  }
  return result;
}

namespace {

// The bytes at which a name scan must look: those that begin a name, a string, an array or a "<"
// part, and the "B" of "BI".
constexpr std::array<bool, 256> MakeNameScanStops() {
  std::array<bool, 256> t{};
  for (uint8_t c : {uint8_t{'/'}, uint8_t{'('}, uint8_t{'<'}, uint8_t{'['}, uint8_t{'B'}, uint8_t{'%'}}) t[c] = true;
  return t;
}
constexpr std::array<bool, 256> kNameScanStops = MakeNameScanStops();

}  // namespace

int32_t NextContentNameOrInlineImage(const uint8_t* b, int32_t len, int32_t p) {
  p = std::max(p, 0);
  // Where the last string, array or "<" part ended: a token begins there whatever byte follows.
  int32_t boundary = p;
  while (p < len) {
    // Every other byte is a number, an operator or white space, which no token of interest
    // shares: the token boundaries among them need not be known.
    while (p < len && !kNameScanStops[b[p]]) ++p;
    if (p >= len) break;
    bool exact = true;
    switch (b[p]) {
      case '/':
        return p;
      case '(':
        p = boundary = ContentString<false>(b, p, len, exact, nullptr);
        break;
      case '<':
        p = boundary = ContentHex<false>(b, p + 1, len, exact, nullptr);
        break;
      case '[':
        p = boundary = ContentArray<false>(b, p, len, exact, nullptr);
        break;
      case '%':
        p = boundary = SkipContentWhiteAndComments(b, len, p);
        break;
      default:  // "B": the operator "BI" when it is a whole token
        if (p + 1 < len && b[p + 1] == 'I' && (p + 2 == len || (kClass[b[p + 2]] & kContentDelim)) &&
            (p == boundary || IsWhite(b[p - 1])))
          return p;
        ++p;
        break;
    }
  }
  return len;
}

int32_t ContentNameEnd(const uint8_t* b, int32_t len, int32_t at) {
  int32_t p = std::max(at, 0) + 1;
  while (p < len && !(kClass[b[p]] & kContentDelim)) ++p;
  return p;
}

int32_t SkipContentWhite(const uint8_t* b, int32_t len, int32_t p) {
  p = std::max(p, 0);
  while (p < len && IsWhite(b[p])) ++p;
  return p;
}

namespace {

// Token tests of the dictionary reader: they look at the length first, so most tokens are told
// apart without a string comparison.
inline bool IsWord(std::string_view token, std::string_view word) { return token == word; }
inline bool IsByte(std::string_view token, char c) { return token.size() == 1 && token[0] == c; }
inline bool BeginsWithTwo(std::string_view token, char c) {
  return token.size() >= 2 && token[0] == c && token[1] == c;
}

}  // namespace

void TPdfFile::ReadDictToDirs() {
  if (!dirs) dirs = &owndirs;
  // Tokens are views into the file where they are plain slices of it, else into one buffer
  // that keeps its room for the next: a stored token is copied once, at its exact size.
  std::string scratch;
  std::string_view token = ReadFileTokenView(fi, flen, fpos, scratch);
  if (IsWord(token, "null")) return;
  for (int i = 0; i < 2 && !IsWord(token, "<<") && !IsWord(token, "obj"); ++i)
    token = ReadFileTokenView(fi, flen, fpos, scratch);
  if (IsWord(token, "obj")) token = ReadFileTokenView(fi, flen, fpos, scratch);
  if (!IsWord(token, "<<")) {
    er = true;
    return;
  }

  // The cursor lives in a local while the loop runs (the file's bytes may alias the member);
  // fpos is brought up to date wherever other code reads it.
  const uint8_t* const b = fi;
  const int32_t len = flen;
  int32_t pos = fpos;
  int dictDepth = 0;
  int arrayDepth = 0;
  int64_t current = -1;  // index of the entry this call fills
  // The entry at current; Add may move the records, so it is taken again after each Add.
  TDirEntry* entry = nullptr;
  int32_t closeStart = -1;
  while (pos <= len) {
    const int32_t tokenStart = pos;
    token = FileTokenView(b, len, pos, scratch);
    if (token.empty()) continue;  // white space at the cursor or the end of the buffer
    const char first = token[0];
    // An object header or end never stands inside a dictionary: a dictionary that lacks its
    // ">>" ends with its object instead of taking in the rest of the file.
    if ((first == 'e' || first == 'o') && (IsWord(token, "endobj") || IsWord(token, "obj"))) {
      closeStart = tokenStart;
      break;
    }
    // A ">" right after a string counts as ">>" (a dictionary closed as "(x)>" by some writers).
    // The token before is the last one stored: every token up to here was stored.
    bool closing = false;
    if (first == '>') {
      closing = token.size() >= 2 && token[1] == '>';
      if (!closing && entry && !entry->tokens.empty()) {
        const std::string& previous = entry->tokens.back();
        const size_t n = previous.size();
        closing = previous[n - 1] == ')' || (n >= 2 && previous[n - 2] == ')');
      }
    }
    if (closing && dictDepth == 0) {
      closeStart = tokenStart;
      break;
    }
    if (dictDepth == 0 && !closing &&
        (!entry || (entry->tokens.size() >= 2 && first == '/' && arrayDepth <= 0))) {
      if (entry) entry->endpos = tokenStart;
      fpos = pos;
      const int64_t added = StartDirEntry(tokenStart);
      if (added < 0) break;
      current = added;
      entry = &(*dirs)[static_cast<uint32_t>(current)];
    }
    if (closing)
      --dictDepth;
    else if (BeginsWithTwo(token, '<'))
      ++dictDepth;
    else if (IsByte(token, '['))
      ++arrayDepth;
    else if (IsByte(token, ']'))
      --arrayDepth;
    entry->tokens.emplace_back(token);
    entry->endpos = pos;
  }
  fpos = pos;
  if (current >= 0) {
    TDirEntry* e = dirs->GetObject(static_cast<uint32_t>(current));
    if (closeStart >= 0) e->endpos = closeStart;
  }
}

void TPdfFile::ReadArrayToDirs() {
  if (!dirs) dirs = &owndirs;
  if (ReadToken() != "[") {
    er = true;
    return;
  }
  int depth = 0;
  int64_t current = -1;
  while (fpos <= flen) {
    int32_t tokenStart = fpos;
    std::string token = ReadToken();
    if (token.empty()) continue;
    if (token == "]" && depth == 0) break;
    bool newEntry = current < 0;
    if (!newEntry)
      newEntry = token[0] == '/' && depth == 0 && (*dirs)[static_cast<uint32_t>(current)].tokens.size() >= 2;
    if (newEntry) {
      const int64_t added = StartDirEntry(tokenStart);
      if (added < 0) break;
      current = added;
    }
    if (token == "[")
      ++depth;
    else if (token == "]")
      --depth;
    (*dirs)[static_cast<uint32_t>(current)].tokens.push_back(std::move(token));
  }
}

int64_t TPdfFile::StartDirEntry(int32_t keypos) {
  TDirEntry* e = dirs->Add();
  if (!e) {
    er = true;
    return -1;
  }
  e->keypos = keypos;
  e->valuepos = fpos;
  if (!sparetokens_.empty()) {
    e->tokens = std::move(sparetokens_.back());
    sparetokens_.pop_back();
  }
  // Most entries are a key and a value or a key and a reference: one block for both.
  if (e->tokens.capacity() < 4) e->tokens.reserve(4);
  return dirs->Count() - 1;
}

namespace {

// A kept list holds the tokens of one ordinary entry; a long array's list is not kept.
constexpr size_t kSpareTokenLists = 256;
constexpr size_t kSpareTokenRoom = 16;

}  // namespace

void TPdfFile::ClearDirs() {
  if (!dirs) return;
  for (uint32_t i = 0; i < dirs->Count() && sparetokens_.size() < kSpareTokenLists; ++i) {
    std::vector<std::string>& tokens = (*dirs)[i].tokens;
    if (tokens.capacity() == 0 || tokens.capacity() > kSpareTokenRoom) continue;
    tokens.clear();
    sparetokens_.push_back(std::move(tokens));
  }
  dirs->Clear();
}

int TPdfFile::HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

int TPdfFile::DecimalDigitValue(char c) { return (c >= '0' && c <= '9') ? c - '0' : 0; }

std::string TPdfFile::UnescapeName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '#') {
      if (i + 2 >= name.size()) break;  // cut short: nothing
      out.push_back(static_cast<char>(16 * HexDigitValue(name[i + 1]) + HexDigitValue(name[i + 2])));
      i += 2;
    } else if (c == '\\') {
      if (i + 3 >= name.size()) break;
      out.push_back(static_cast<char>(100 * DecimalDigitValue(name[i + 1]) + 10 * DecimalDigitValue(name[i + 2]) +
                                      DecimalDigitValue(name[i + 3])));
      i += 3;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace vellumor
