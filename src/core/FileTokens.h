// The file-syntax tokenizer over a byte buffer, shared by the document reader (TPdfFile) and the
// rewriting pass, which reads a buffer of its own with the same token rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellumor {

// Byte classes of the file syntax (ISO 32000-1, 7.2.2), one table for every scanner.
namespace filesyntax {

enum : uint8_t {
  kWhite = 1,         // NUL, TAB, LF, FF, CR, space
  kTokenDelim = 2,    // ends a file-syntax token: white space, % ( < > [ ] /
  kWordDelim = 4,     // ends a word (ReadWord, the repair scan): white space, [ <
  kContentDelim = 8,  // ends a content token: white space, / ( < [ and a comment's %
  kHexDigit = 16,
  kStringSpecial = 32,  // bytes a literal-string scan must look at: NUL \ ( )
};

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> t{};
  for (uint8_t c : std::array<uint8_t, 6>{0, 9, 10, 12, 13, 32}) t[c] |= kWhite | kTokenDelim | kWordDelim | kContentDelim;
  for (uint8_t c : std::array<uint8_t, 7>{'%', '(', '<', '>', '[', ']', '/'}) t[c] |= kTokenDelim;
  for (uint8_t c : std::array<uint8_t, 2>{'[', '<'}) t[c] |= kWordDelim;
  for (uint8_t c : std::array<uint8_t, 5>{'/', '(', '<', '[', '%'}) t[c] |= kContentDelim;
  for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] |= kHexDigit;
  for (int c = 'a'; c <= 'f'; ++c) t[static_cast<size_t>(c)] |= kHexDigit;
  for (int c = 'A'; c <= 'F'; ++c) t[static_cast<size_t>(c)] |= kHexDigit;
  for (uint8_t c : {uint8_t{0}, uint8_t{'\\'}, uint8_t{'('}, uint8_t{')'}}) t[c] |= kStringSpecial;
  return t;
}

inline constexpr std::array<uint8_t, 256> kClass = MakeClasses();

}  // namespace filesyntax

constexpr bool IsFileWhite(uint8_t c) { return (filesyntax::kClass[c] & filesyntax::kWhite) != 0; }
constexpr bool IsFileTokenDelim(uint8_t c) { return (filesyntax::kClass[c] & filesyntax::kTokenDelim) != 0; }
constexpr bool IsFileWordDelim(uint8_t c) { return (filesyntax::kClass[c] & filesyntax::kWordDelim) != 0; }

// The word of b[0, len) at pos, up to white space, "[" or "<" (or the end); pos is left past the
// delimiter, at most len + 1. pos must lie in [0, len].
inline std::string_view ReadFileWord(const uint8_t* b, int32_t len, int32_t& pos) {
  const int32_t start = pos;
  int32_t p = start;
  while (p < len && !IsFileWordDelim(b[p])) ++p;
  pos = p + 1;  // the delimiter (or the end) is eaten
  return {reinterpret_cast<const char*>(b + start), static_cast<size_t>(p - start)};
}

// The cursor one word before pos (clamped to [0, len]), words parted by CR, LF and spaces: back
// over line ends and spaces, then over the word; after a space the cursor stands on that space.
inline int32_t StepBackOneWord(const uint8_t* b, int32_t len, int32_t pos) {
  auto lineOrSpace = [b](int32_t p) { return b[p] == '\n' || b[p] == '\r' || b[p] == ' '; };
  int32_t p = pos < 0 ? 0 : pos > len ? len : pos;
  while (p > 0 && lineOrSpace(p - 1)) --p;
  while (p > 0 && !lineOrSpace(p - 1)) --p;
  if (p > 0 && b[p - 1] == ' ') --p;
  return p;
}

struct TFileTokenRules {
  // "%" begins a comment that runs to the end of the line; when clear it is an ordinary byte
  // (the rewriting pass copies object bodies that way).
  bool comments = true;
};

// One token of b[0, len) read at pos: literal strings to their balancing parenthesis with their
// escapes kept, hexadecimal strings without white space, "<<" ">>" "[" "]", names and other
// words; white space after the token is skipped, and after "stream" one end of line. A call at
// white space gives an empty token; a zero byte in a literal string is stored as "\000" (right
// after a backslash the "000" alone completes that escape, so the string still means a zero byte); at pos > len nothing is read. Bytes outside the buffer read
// as CR, so pos ends at most one past len.
void ReadFileToken(const uint8_t* b, int32_t len, int32_t& pos, std::string& token, TFileTokenRules rules = {});

// ReadFileToken with comments, the token given as a view: into b when it is a plain slice of it
// (names, numbers, keywords, "<<", ">>", "[", "]", strings without escapes), else into scratch,
// which then holds it. Same token and cursor as ReadFileToken; the view lasts until scratch or b
// changes. Most tokens of a dictionary take the first way, with no copy.
std::string_view ReadFileTokenView(const uint8_t* b, int32_t len, int32_t& pos, std::string& scratch);

}  // namespace vellumor
