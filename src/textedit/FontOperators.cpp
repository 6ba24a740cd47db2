/*
 * Rewrites font selections in page content with one pass over its tokens. RewriteFontOperators
 * asks TokenEnd for each token's end and kind and remembers the previous two, so that on reaching
 * a Tf it already holds the operands. ParseNumber reads the old size and ContentNumber formats the
 * scaled one. Bytes outside the replaced operands are copied through unchanged.
 */
#include "textedit/FontOperators.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace vellumor {

namespace {

bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
         c == '/' || c == '%';
}

struct Token {
  size_t start = 0, end = 0;
  enum Kind { Name, Regular, Other } kind = Other;
};

// The end of the token that starts at i (i < size, not white space).
size_t TokenEnd(std::string_view s, size_t i, Token::Kind& kind) {
  const size_t n = s.size();
  kind = Token::Other;
  const char c = s[i];
  if (c == '(') {
    // Unescaped parentheses nest, so "(a(b)c)" is one token; a string that is never closed runs to
    // the end of the content.
    int depth = 0;
    for (; i < n; ++i) {
      if (s[i] == '\\') {
        ++i;  // the escaped byte, whatever it is
      } else if (s[i] == '(') {
        ++depth;
      } else if (s[i] == ')' && --depth == 0) {
        return i + 1;
      }
    }
    return n;
  }
  if (c == '<') {
    if (i + 1 < n && s[i + 1] == '<') return i + 2;
    const size_t close = s.find('>', i);
    return close == std::string_view::npos ? n : close + 1;
  }
  if (c == '>') return (i + 1 < n && s[i + 1] == '>') ? i + 2 : i + 1;
  if (c == '%') {
    const size_t eol = s.find_first_of("\r\n", i);
    return eol == std::string_view::npos ? n : eol;
  }
  if (c == '[' || c == ']' || c == '{' || c == '}' || c == ')') return i + 1;
  kind = c == '/' ? Token::Name : Token::Regular;
  ++i;
  while (i < n && !IsWhite(s[i]) && !IsDelimiter(s[i])) ++i;
  return i;
}

bool ParseNumber(std::string_view text, double& value) {
  // std::from_chars rejects a leading plus sign, so it is dropped first. The whole token must then
  // be consumed: "12x" is no number.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  return res.ec == std::errc() && res.ptr == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

std::string ContentNumber(double value) {
  if (!std::isfinite(value)) return "0";
  std::array<char, 64> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, 4);
  if (res.ec != std::errc()) return "0";
  std::string text(buf.data(), res.ptr);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

std::string RewriteFontOperators(std::string_view content, std::string_view fontname, double percent,
                                 int32_t& count) {
  count = 0;
  std::string out;
  out.reserve(content.size() + 16);
  // Everything before this offset is already in the output or replaced.
  size_t copied = 0;
  // The two tokens before the current one: the operands a Tf needs.
  std::array<Token, 2> last{};
  size_t seen = 0;
  for (size_t i = 0; i < content.size();) {
    if (IsWhite(content[i])) {
      ++i;
      continue;
    }
    Token t;
    t.start = i;
    t.end = TokenEnd(content, i, t.kind);
    i = t.end;
    if (t.kind == Token::Regular && content.substr(t.start, t.end - t.start) == "Tf" && seen >= 2 &&
        last[0].kind == Token::Name && last[1].kind == Token::Regular) {
      double size = 0;
      if (ParseNumber(content.substr(last[1].start, last[1].end - last[1].start), size)) {
        out.append(content.substr(copied, last[0].start - copied));
        // The replaced range includes the old name's slash, so fontname must bring its own.
        out.append(fontname);
        out += ' ';
        out += ContentNumber(size * percent / 100);
        // The white space and the Tf itself follow with the next append: "/F1 12 Tf" with "/F2"
        // and 50 percent gives "/F2 6 Tf".
        copied = last[1].end;
        ++count;
      }
    }
    last[0] = last[1];
    last[1] = t;
    ++seen;
  }
  out.append(content.substr(copied));
  return out;
}

}  // namespace vellumor
