// A text run's operand written anew over arbitrary content: the bytes in front of the run and
// behind it come through unchanged, the change in length is told right, and a refused rewrite
// leaves nothing. The first bytes choose the run's range, the string mode and the codes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "textedit/TextOperand.h"

using namespace vellumor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > (1u << 16)) return 0;
  const uint8_t smode = static_cast<uint8_t>(data[0] % 5);
  const size_t ncodes = data[1] % 16;
  const int64_t from = static_cast<int64_t>(data[2] | (data[3] << 8)) - 4;
  const int64_t too = static_cast<int64_t>(data[4] | (data[5] << 8)) - 4;
  const float firstmove = static_cast<float>(static_cast<int8_t>(data[6]));
  size_t pos = 8;
  std::u16string codes;
  std::vector<float> adjust;
  for (size_t i = 0; i < ncodes && pos + 1 < size; ++i, pos += 2) {
    codes.push_back(static_cast<char16_t>(data[pos] << 8 | data[pos + 1]));
    adjust.push_back(data[7] & (1u << (i % 8)) ? -120.5f : 0.0f);
  }
  const std::span<const uint8_t> content(data + pos, size - pos);
  TOperandText t;
  t.codes = codes;
  t.adjust = &adjust;
  t.firstmove = firstmove;
  t.smode = smode;
  if (data[7] & 1) t.codebytes.assign(codes.size(), static_cast<uint8_t>(1 + (data[7] >> 1) % 2));
  std::vector<uint8_t> out;
  int64_t delta = 0;
  const TOperandError e = RewriteTextOperand(content, from, too, t, out, delta);
  const int64_t n = static_cast<int64_t>(content.size());
  if (e != TOperandError::none) {
    fuzzcheck::Check(out.empty());
    return 0;
  }
  fuzzcheck::Check(0 <= from && from <= too && too < n);
  fuzzcheck::Check(static_cast<int64_t>(out.size()) == n + delta);
  // Only the run's bytes change.
  for (int64_t i = 0; i < from; ++i) fuzzcheck::Check(out[static_cast<size_t>(i)] == content[static_cast<size_t>(i)]);
  for (int64_t i = too + 1; i < n; ++i)
    fuzzcheck::Check(out[static_cast<size_t>(i + delta)] == content[static_cast<size_t>(i)]);
  return 0;
}
