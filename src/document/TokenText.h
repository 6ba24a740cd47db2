// Small conversions the document readers share: file tokens (bytes) as the program's 16-bit text,
// and dictionary entries as the line-per-token texts the editors and the writer read back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

// One unit per byte, so the string decoders see the token exactly as the file has it.
inline std::u16string BytesToUnits(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

// Every token followed by the line end `eol` ("\r\n" or "\r"), appended to out in one step:
// the readers turn every dictionary entry into such lines.
inline void AppendTokensAsLines(std::u16string& out, const std::vector<std::string>& tokens, std::u16string_view eol) {
  size_t size = 0;
  for (const std::string& t : tokens) size += t.size() + eol.size();
  const size_t at = out.size();
  out.resize(at + size);
  char16_t* o = out.data() + at;
  const bool crlf = eol == u"\r\n";  // nearly every caller's: two stores, not a loop
  for (const std::string& t : tokens) {
    for (char c : t) *o++ = static_cast<char16_t>(static_cast<unsigned char>(c));
    if (crlf) {
      o[0] = u'\r';
      o[1] = u'\n';
      o += 2;
    } else {
      for (char16_t e : eol) *o++ = e;
    }
  }
}

inline std::u16string TokensAsLines(const std::vector<std::string>& tokens, std::u16string_view eol) {
  std::u16string out;
  AppendTokensAsLines(out, tokens, eol);
  return out;
}

}  // namespace vellumor
