// Reading routines of the rewriting pass and the string codecs its reader and writer share.
//
// The pass reads its own buffer (encfi, encflen, encfpos), never the document's; its tokens are
// those of the file tokenizer (ReadFileToken) run over that buffer. Reading at or beyond the end
// yields carriage returns (white space), so every loop that reads "while the cursor is not past
// the end" ends one byte past it.
#include <charconv>
#include <cstring>

#include "core/RewritePass.h"

#include "core/FileTokens.h"
#include "core/Limits.h"

namespace vellumor {

namespace {

// Used by both ReadEncByte and ReadEncBlock, so single bytes and blocks are padded alike beyond
// the end.
constexpr uint8_t kFiller = '\r';

}  // namespace

// ---- cursor and bytes ----

void TRewritePass::SetEncPos(int64_t position) {
  // Any out-of-range position, negative ones included, becomes encflen + 1, the state that stops
  // loops testing encfpos <= encflen. With encflen 100, 101 is kept while 102 and -1 both become
  // 101.
  if (position < 0 || position > static_cast<int64_t>(encflen) + 1)
    encfpos = encflen + 1;
  else
    encfpos = static_cast<int32_t>(position);
}

uint8_t TRewritePass::ReadEncByte() {
  int32_t p = encfpos;
  // The cursor must still advance when it stands at encflen, or such loops would never finish.
  // With encflen 3, the read at 3 returns the filler and moves to 4, where the cursor then stays.
  if (encfpos <= encflen) ++encfpos;  // never further than one past the end
  return (p >= 0 && p < encflen) ? encfi[p] : kFiller;
}

// The destination must have room for count bytes, since all of them are written even when the
// buffer runs out. With encflen 10, cursor 8 and count 5, two bytes are copied, three stay filler
// and the cursor ends at 11.
void TRewritePass::ReadEncBlock(uint8_t* destination, int32_t count) {
  if (count <= 0) return;
  // The sum is taken in 64 bits so that a large count near the end cannot overflow.
  int64_t from = encfpos;
  int64_t to = from + count;
  int64_t inTo = std::min<int64_t>(to, encflen);
  std::memset(destination, kFiller, static_cast<size_t>(count));
  if (from >= 0 && inTo > from) std::memcpy(destination, encfi + from, static_cast<size_t>(inTo - from));
  SetEncPos(std::min<int64_t>(to, static_cast<int64_t>(encflen) + 1));
}

std::string TRewritePass::ReadEncChars(int32_t count) {
  std::string s;
  for (int32_t i = 0; i < count; ++i) s.push_back(static_cast<char>(ReadEncByte()));
  return s;
}

bool TRewritePass::MatchEncText(std::string_view text) {
  bool same = true;
  // There is no early exit on a mismatch: the cursor moves over the full length of text (up to the
  // end limit) whatever the result, so a caller wanting to retry must restore the position itself.
  for (char c : text)
    if (ReadEncByte() != static_cast<uint8_t>(c)) same = false;
  return same;
}

void TRewritePass::StepBackToWord() { encfpos = StepBackOneWord(encfi, encflen, encfpos); }

// ---- tokens ----

void TRewritePass::ReadTokenCore(std::string& token, bool raw) {
  ReadFileToken(encfi, encflen, encfpos, token, {.comments = !raw});
}

std::string TRewritePass::ReadEncToken() {
  ReadTokenCore(token_, false);
  return token_;
}

// The returned view points into token_, which the next token read overwrites, including those
// inside ReadEncInt, ReadEncDict and SeekEncObject. ReadEncToken returns a copy instead.
std::string_view TRewritePass::ReadEncTokenRaw() {
  ReadTokenCore(token_, true);
  return token_;
}

std::string_view TRewritePass::ReadEncWord() {
  if (encfpos > encflen || encfpos < 0) {
    encfpos = encflen + 1;
    return {};
  }
  return ReadFileWord(encfi, encflen, encfpos);
}

int32_t TRewritePass::ReadEncInt() {
  ReadTokenCore(token_, false);
  auto v = rewrite::ParseInt(token_);
  // A token that is no whole number, such as "12.5", or that does not fit 32 bits gives 0, which
  // the caller cannot tell from a real 0.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return 0;
  return static_cast<int32_t>(*v);
}

// The cursor may stand at "<<" itself or at an object header before it: for "12 0 obj <<" the
// first three reads reach "obj" and the fourth gets "<<". Entries are appended to what the vector
// already holds, and encfailed is set only when no "<<" is found.
void TRewritePass::ReadEncDict(std::vector<TEncDictEntry>& into) {
  ReadTokenCore(token_, false);
  if (token_ != "<<" && token_ != "obj") ReadTokenCore(token_, false);
  if (token_ != "<<" && token_ != "obj") ReadTokenCore(token_, false);
  if (token_ == "obj") ReadTokenCore(token_, false);
  if (token_ != "<<") {
    encfailed = true;
    return;
  }
  // The opening "<<" is already consumed, so depth 0 means directly inside this dictionary and its
  // own ">>" brings the count to -1.
  int dictDepth = 0;
  int arrayDepth = 0;
  TEncDictEntry* current = nullptr;
  while (encfpos <= encflen) {
    int32_t before = encfpos;
    ReadTokenCore(token_, false);
    int32_t after = encfpos;
    if (token_.empty()) continue;
    if (token_ == "<<")
      ++dictDepth;
    else if (token_ == ">>")
      --dictDepth;
    else if (token_ == "[")
      ++arrayDepth;
    else if (token_ == "]")
      --arrayDepth;
    if (token_ == ">>" && dictDepth < 0) break;
    if (dictDepth == 0 && token_ != ">>") {
      // A name opens a new entry only once the current one has a value. In "/Type /Catalog
      // /Pages", "/Catalog" arrives while the entry holds just its key and so becomes the value;
      // "/Pages" then starts the next entry. Names inside arrays or nested dictionaries stay with
      // the entry that contains them.
      if (current == nullptr ||
          (current->tokens.size() > 1 && token_[0] == '/' && arrayDepth <= 0)) {
        into.emplace_back();
        // The pointer is taken again after each insertion because growth of the vector may move
        // its entries.
        current = &into.back();
        // keypos is the cursor before the key was read, so it may include white space ahead of the
        // key; valuepos is right behind the key.
        current->keypos = before;
        current->valuepos = after;
      }
    }
    if (current != nullptr) current->tokens.push_back(token_);
  }
}

bool TRewritePass::SeekEncObject(int32_t objectNumber) {
  if (objectNumber < 0 || objectNumber >= encaobs()) return false;
  SetEncPos(encobjs[static_cast<size_t>(objectNumber)].offset);
  // Skips the object number, generation and "obj" without checking them, leaving the cursor at the
  // object's body. This overwrites token_.
  for (int i = 0; i < 3; ++i) ReadTokenCore(token_, false);
  return true;
}

// Replaces each "n g R" triple with the tokens of the object it names, and does the same for
// references within them. If object 7 holds 128, "/Length 7 0 R" becomes "/Length 128". The result
// is built in a separate list, so the caller's tokens are unchanged when it returns false.
bool TRewritePass::ResolveEncRefs(std::vector<std::string>& tokens, int depth) {
  auto isNumber = [](const std::string& t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
  };
  std::vector<std::string> out;
  out.reserve(tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i + 2 < tokens.size() && tokens[i + 2] == "R" && isNumber(tokens[i]) && isNumber(tokens[i + 1])) {
      // Also ends chains in which objects refer to each other in a circle.
      if (depth >= limits::kMaxEncryptRefDepth) return false;
      const auto parsed = rewrite::ParseInt(tokens[i]);
      // A number too large for 32 bits becomes -1, which the range test below rejects before it
      // can index encobjs.
      const int32_t number = parsed && *parsed <= INT32_MAX ? static_cast<int32_t>(*parsed) : -1;
      // Offsets of objects inside object streams are not file offsets.
      if (number <= 0 || number >= encaobs() || !encobjs[static_cast<size_t>(number)].inuse ||
          encobjs[static_cast<size_t>(number)].kind == 2)
        return false;
      const int32_t saved = encfpos;
      std::vector<std::string> value;
      bool ended = false;
      if (SeekEncObject(number)) {
        // The object has to reach "endobj" or "stream" within the token limit; otherwise ended
        // stays false and the whole resolution fails, rather than using a cut-off value.
        for (int n = 0; n < limits::kMaxEncryptRefTokens && encfpos <= encflen; ++n) {
          ReadTokenCore(token_, false);
          if (token_ == "endobj" || token_ == "stream") {
            ended = true;
            break;
          }
          if (!token_.empty()) value.push_back(token_);
        }
      }
      // Restored before the recursion and on failure too, so resolving never disturbs the caller's
      // reading position. token_ is not restored.
      encfpos = saved;
      if (!ended || value.empty() || !ResolveEncRefs(value, depth + 1)) return false;
      out.insert(out.end(), value.begin(), value.end());
      // Together with the loop's own increment this passes all three tokens of the reference.
      i += 2;
    } else {
      out.push_back(tokens[i]);
    }
  }
  tokens = std::move(out);
  return true;
}

// ---- predictors ----

uint8_t TRewritePass::PaethPredictor(int a, int b, int c) {
  // With the estimate p = a + b - c, these are the distances from p to a, b and c. For a = 10, b =
  // 20, c = 12 they are 8, 2 and 6, so b is chosen. Ties must go to a, then b, as PNG defines, or
  // the decoded bytes would differ from those encoded.
  int pa = std::abs(b - c);
  int pb = std::abs(a - c);
  int pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

// Decodes in place, treating each column as one byte. An incomplete last row is left as it is, as
// is all data for predictors other than 2 and those from 10 up.
void TRewritePass::UndoEncPredictor(std::vector<uint8_t>& data, int32_t predictor, int32_t columns) {
  if (columns <= 0) return;
  const size_t n = data.size();
  if (predictor == 2) {
    const size_t cols = static_cast<size_t>(columns);
    const size_t rows = n / cols;
    for (size_t r = 0; r < rows; ++r) {
      uint8_t* row = data.data() + r * cols;
      // Each byte is a difference from its already restored left neighbour: 5, 1, 2 becomes 5, 6,
      // 8.
      for (size_t i = 1; i < cols; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - 1]);
    }
    return;
  }
  if (predictor < 10) return;
  // Each row starts with a byte giving its filter type. These bytes remain in the data after
  // decoding, so the caller has to skip them.
  const size_t width = static_cast<size_t>(columns) + 1;
  const size_t rows = n / width;
  for (size_t r = 0; r < rows; ++r) {
    uint8_t* row = data.data() + r * width;
    // Points at the row already decoded, which is why rows must be handled from top to bottom.
    const uint8_t* prev = r > 0 ? row - width : nullptr;
    const uint8_t type = row[0];
    for (size_t i = 1; i < width; ++i) {
      // Index 0 is the filter type, not a pixel, so the first pixel has 0 as its left neighbour.
      int left = i > 1 ? row[i - 1] : 0;
      int up = prev ? prev[i] : 0;
      int upperLeft = (prev && i > 1) ? prev[i - 1] : 0;
      int add = 0;
      switch (type) {
        case 1: add = left; break;
        case 2: add = up; break;
        case 3: add = (left + up) / 2; break;
        case 4: add = PaethPredictor(left, up, upperLeft); break;
        default: break;
      }
      row[i] = static_cast<uint8_t>(row[i] + add);
    }
  }
}

// ---- string codecs ----

namespace rewrite {

std::optional<int64_t> ParseInt(std::string_view t) {
  if (t.empty()) return std::nullopt;
  // std::from_chars accepts a leading minus but not a plus, so the plus is skipped here.
  size_t i = (t[0] == '+') ? 1 : 0;
  if (i == t.size()) return std::nullopt;
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(t.data() + i, t.data() + t.size(), v);
  // The whole text must be consumed and fit 64 bits; "12a" and "1.5" give no value.
  if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

// Removes the enclosing parentheses and line continuations but leaves other escapes for the
// Unescape functions. Tokens that do not start with "(" come back unchanged.
std::string UnwrapLiteral(std::string_view token) {
  if (token.size() <= 1 || token[0] != '(') return std::string(token);
  std::string_view body = token.substr(1, token.size() - 2);
  std::string out;
  out.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '\\' && i + 1 < body.size() && (body[i + 1] == '\n' || body[i + 1] == '\r')) {
      ++i;
      while (i < body.size() && (body[i] == '\n' || body[i] == '\r')) ++i;
      // The run of line ends is already passed, so one step back makes up for the loop's
      // increment, which would otherwise swallow the next character.
      --i;
      continue;
    }
    if (c == '\\' && i + 1 < body.size()) {
      // keep an escape whole so that "\\" followed by a line end is not a continuation
      out.push_back(c);
      out.push_back(body[++i]);
      continue;
    }
    out.push_back(c);
  }
  return out;
}

namespace {

template <typename Out>
void Unescape(std::string_view text, Out&& put) {
  // A state machine that hands each decoded character to put as an int. An octal escape can exceed
  // a byte (\777 is 511), so narrowing is left to the callback.
  enum { kPlain, kEscape, kOctal } state = kPlain;
  int value = 0;
  int digits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (state == kOctal) {
      if (c >= '0' && c <= '7') {
        value = value * 8 + (c - '0');
        // Three digits at most belong to an escape: \1234 gives 83 followed by a plain "4".
        if (++digits == 3) {
          put(value);
          state = kPlain;
        }
        continue;
      }
      // A shorter escape ends at the first non-octal character, which still has to go through the
      // plain branch below because it may itself be a backslash. \53x gives 43 and then "x".
      put(value);
      state = kPlain;
      // the character that ended the escape is read as plain text
    }
    if (state == kEscape) {
      state = kPlain;
      switch (c) {
        case 'n': put('\n'); break;
        case 'r': put('\r'); break;
        case 't': put('\t'); break;
        case 'b': put('\b'); break;
        case 'f': put('\f'); break;
        default:
          if (c >= '0' && c <= '7') {
            state = kOctal;
            value = c - '0';
            digits = 1;
          } else {
            put(static_cast<uint8_t>(c));
          }
      }
      continue;
    }
    if (c == '\\')
      state = kEscape;
    else
      put(static_cast<uint8_t>(c));
  }
  // Delivers an octal escape cut short by the end of the text; a lone final backslash yields
  // nothing.
  if (state == kOctal) put(value);
}

}  // namespace

std::u16string UnescapeLiteralWide(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  Unescape(text, [&](int v) { out.push_back(static_cast<char16_t>(v)); });
  return out;
}

std::string UnescapeLiteralToBuffer(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Octal values above 255 keep only their low byte: \501 is 321 and becomes 65. The wide variant
  // keeps 321.
  Unescape(text, [&](int v) { out.push_back(static_cast<char>(v & 0xFF)); });
  return out;
}

namespace {

template <typename Str, typename Ch>
void EscapeInto(Str& out, Ch c) {
  const unsigned v = static_cast<unsigned>(c);
  switch (v) {
    case '\\': case '(': case ')':
      out.push_back('\\');
      out.push_back(static_cast<typename Str::value_type>(v));
      return;
    case '\n': out.push_back('\\'); out.push_back('n'); return;
    case '\r': out.push_back('\\'); out.push_back('r'); return;
    case '\t': out.push_back('\\'); out.push_back('t'); return;
    case '\b': out.push_back('\\'); out.push_back('b'); return;
    case '\f': out.push_back('\\'); out.push_back('f'); return;
    default: break;
  }
  // Always three digits, so that a digit following in the text is not taken into the escape. Value
  // 1 before "7" is written \0017, whereas \17 would read back as 15.
  if (v < 32) {
    out.push_back('\\');
    out.push_back(static_cast<typename Str::value_type>('0' + v / 64));
    out.push_back(static_cast<typename Str::value_type>('0' + v / 8 % 8));
    out.push_back(static_cast<typename Str::value_type>('0' + v % 8));
    return;
  }
  out.push_back(static_cast<typename Str::value_type>(c));
}

}  // namespace

std::string EscapeLiteralBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  for (char c : bytes) EscapeInto(out, static_cast<uint8_t>(c));
  return out;
}

std::u16string EscapeLiteralWide(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + 8);
  for (char16_t c : text) EscapeInto(out, c);
  return out;
}

std::string BytesToHexText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(bytes.size() * 2, '0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Without the unsigned cast, bytes from 0x80 up could be negative and index outside kDigits.
    const auto v = static_cast<uint8_t>(bytes[i]);
    out[2 * i] = kDigits[v >> 4];
    out[2 * i + 1] = kDigits[v & 15];
  }
  return out;
}

// Other characters count as 0, just like the digit "0"; callers that must tell them apart test
// IsHexDigit first.
int HexCharValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

namespace {
bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
}  // namespace

std::string HexPairsToChars(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2);
  int pending = -1;
  for (char c : text) {
    if (!IsHexDigit(c)) {
      // A non-hex character discards a half-read pair: "4 142" yields just 0x14, since the first 4
      // is dropped at the space and the last 2 has no partner.
      pending = -1;
      continue;
    }
    if (pending < 0) {
      pending = HexCharValue(c);
    } else {
      out.push_back(static_cast<char>(pending * 16 + HexCharValue(c)));
      pending = -1;
    }
  }
  return out;
}

namespace {

template <typename Put>
void HexTokenBytes(std::string_view token, Put&& put) {
  // Starts behind "<" and pairs characters by position, so the digits must stand without white
  // space. With an odd count the closing ">" serves as a final 0: "<414>" gives 0x41, 0x40.
  for (size_t i = 1; i + 1 < token.size(); i += 2)
    put(static_cast<uint8_t>(HexCharValue(token[i]) * 16 + HexCharValue(token[i + 1])));
}

}  // namespace

// Decodes a token starting with "<"; for any other the caller's already unescaped text is
// returned. Zero bytes become the four characters \000, while the rest, backslashes included, are
// copied raw.
std::string HexTokenToText(std::string_view token, std::string_view unescaped) {
  if (token.empty() || token[0] != '<') return std::string(unescaped);
  std::string out;
  HexTokenBytes(token, [&](uint8_t b) {
    if (b == 0)
      out.append("\\000");
    else
      out.push_back(static_cast<char>(b));
  });
  return out;
}

// Doubles backslashes as well, so that a later unescape does not take a data byte for the start of
// an escape: "<005C41>" gives \000\\A.
std::string HexTokenToEscapedText(std::string_view token, std::string_view unwrapped) {
  if (token.empty() || token[0] != '<') return std::string(unwrapped);
  std::string out;
  HexTokenBytes(token, [&](uint8_t b) {
    if (b == 0)
      out.append("\\000");
    else if (b == '\\')
      out.append("\\\\");
    else
      out.push_back(static_cast<char>(b));
  });
  return out;
}

std::u16string BytesToWide(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');
  // The unsigned cast prevents sign extension: byte 0xE9 becomes 0x00E9 and not 0xFFE9.
  for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<uint8_t>(bytes[i]);
  return out;
}

std::string WideToBytes(std::u16string_view text) {
  std::string out(text.size(), '\0');
  // Reverses BytesToWide; for units above 0xFF the high byte is lost.
  for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i] & 0xFF);
  return out;
}

}  // namespace rewrite

}  // namespace vellumor
