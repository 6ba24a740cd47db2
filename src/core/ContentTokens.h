// Finding the tokens of content bytes that a name scan needs without making the others: the
// tokens are split exactly as TPdfFile::ReadContentToken splits them.
#pragma once

#include <cstdint>

namespace vellumor {

// From p (where a token or white space begins), the start of the next token of b[0, len) that is
// a name (b[at] is "/") or the operator "BI" (b[at] is "B"), passing over every other token whole:
// strings, arrays and "<" parts to their ends, numbers and other operators to white space or
// "/", "(", "<", "[". len when there is none.
int32_t NextContentNameOrInlineImage(const uint8_t* b, int32_t len, int32_t p);

// The end of the name whose "/" is at b[at]: the first white space or "/", "(", "<", "[" after it.
int32_t ContentNameEnd(const uint8_t* b, int32_t len, int32_t at);

// The first byte at or after p that is no white space (len at the end).
int32_t SkipContentWhite(const uint8_t* b, int32_t len, int32_t p);

}  // namespace vellumor
