// The file-syntax tokenizer over a byte buffer, shared by the document reader (TPdfFile) and the
// rewriting pass, which reads a buffer of its own with the same token rules.
#pragma once

#include <cstdint>
#include <string>

namespace vellumor {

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

}  // namespace vellumor
