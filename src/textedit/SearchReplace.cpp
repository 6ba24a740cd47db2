// The search rules, kept apart from the documents and windows that use them so that they can be
// tested case by case: the replace inside a run, the price rule, the wildcard matchers and the
// exact replaces of source bytes and field values.
#include "textedit/SearchReplace.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/PdfStrings.h"

namespace vellumor {

namespace {

char16_t UpperOne(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// The arguments are not interchangeable: "?" is a wildcard in the search text, while a "?" in the
// document agrees with "?" or itself alone.
bool Agrees(char16_t searched, char16_t c) { return searched == u'?' || UpperOne(searched) == UpperOne(c); }

// The pattern's star positions and name positions the matching may go back to; "*" + wild + "*"
// uses two of them.
constexpr size_t kMaxWildcardLevels = 8;

}  // namespace

std::u16string UpperAZ(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = UpperOne(c);
  return out;
}

std::u16string WithoutSeparators(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char16_t c : s)
    if (c != kOperandSeparator) out += c;
  return out;
}

// Backtracking match without recursion. Each star is pushed with the name position it was met at
// and first matches nothing; on a mismatch the newest star takes one character more and matching
// resumes behind it. For wild "b" and name "abc" the pattern is "*b*": the first star takes "a",
// "b" agrees, and the last star takes "c".
bool CompareWildString(std::u16string_view wild, std::u16string_view name) {
  std::u16string pattern;
  pattern.reserve(wild.size() + 2);
  pattern += u'*';
  pattern += wild;
  pattern += u'*';
  std::vector<std::pair<size_t, size_t>> stack;  // (star position, name position)
  size_t p = 0, q = 0;
  const size_t pe = pattern.size(), qe = name.size();
  for (;;) {
    // Both ends must be reached together; a pattern used up too early counts as a mismatch and
    // makes the last star take more.
    if (p == pe && q == qe) return true;
    bool step = false;
    if (p < pe && pattern[p] == u'*') {
      // With the two added stars on the stack, six stars from the caller still fit.
      if (stack.size() == kMaxWildcardLevels)
        throw TWildcardError("CompareWildString(" + Utf16ToUtf8(wild) + ", " + Utf16ToUtf8(name) +
                             ")\r\ntoo many levels of '*'");
      stack.emplace_back(p, q);
      ++p;
      continue;
    }
    if (p < pe && pattern[p] == u'?')
      step = q < qe;
    else
      step = p < pe && q < qe && pattern[p] == name[q];
    if (step) {
      ++p, ++q;
      continue;
    }
    while (!stack.empty() && stack.back().second >= qe) stack.pop_back();
    // Stars that have already taken the rest of the name were dropped just above, so an empty
    // stack means that no choice is left.
    if (stack.empty()) return false;
    q = ++stack.back().second;
    p = stack.back().first + 1;
  }
}

// Case counts here, and "*" is an ordinary character. "b?" in "abc" fails at index 0 and matches
// at index 1, which gives 2.
int32_t poswildcard(std::u16string_view s1, std::u16string_view s2) {
  if (s1.size() > s2.size()) return 0;
  for (size_t i = 0; i + s1.size() <= s2.size(); ++i) {
    // Reached when both texts are empty; without it an empty s1 would be found in an empty s2.
    if (i >= s2.size()) break;
    size_t j = 0;
    while (j < s1.size() && (s1[j] == u'?' || s1[j] == s2[i + j])) ++j;
    if (j == s1.size()) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

bool ReplaceInJoinedText(std::u16string& s, std::u16string_view search, std::u16string_view replacement) {
  if (search.empty()) return false;
  bool replaced = false;
  // First pass: separators are characters like any other ("?" matches them too).
  for (size_t k = 0; k + search.size() <= s.size();) {
    size_t j = 0;
    while (j < search.size() && Agrees(search[j], s[k + j])) ++j;
    if (j < search.size()) {
      ++k;
      continue;
    }
    s.replace(k, search.size(), replacement);
    // Going on behind the inserted text keeps the loop finite when the replacement contains the
    // search text, as in "a" to "aa".
    k += replacement.size();
    replaced = true;
  }
  if (replaced) return true;
  // Second pass: a match may run across operands; the separators inside it stay where they are
  // and the replacement goes where the match began.
  for (size_t k = 0; k + search.size() <= s.size();) {
    // Indexes in s of the characters that agreed. The first may lie behind k, since separators at
    // k are skipped before the comparison.
    std::vector<size_t> matched;
    size_t pos = k;
    bool ok = true;
    for (char16_t c : search) {
      while (pos < s.size() && s[pos] == kOperandSeparator) ++pos;
      if (pos >= s.size() || !Agrees(c, s[pos])) {
        ok = false;
        break;
      }
      matched.push_back(pos++);
    }
    if (!ok) {
      ++k;
      continue;
    }
    std::u16string rebuilt(s, 0, matched.front());
    rebuilt += replacement;
    size_t next = matched.front() + replacement.size();
    for (size_t i = matched.front(); i < pos; ++i)
      if (s[i] == kOperandSeparator) rebuilt += s[i], ++next;
    rebuilt.append(s, pos, std::u16string::npos);
    s = std::move(rebuilt);
    // Behind the replacement and the separators kept after it, so neither is searched again in
    // this pass.
    k = next;
    replaced = true;
  }
  return replaced;
}

// Works on a copy and assigns s at the very end, so each false return leaves it untouched. With
// "." and a multiplier of 2, " 5.- " has one blank on either side, is read as 05.00 and becomes "
// 10.00 ".
bool ReplacePrice(std::u16string& s, bool usecomma, double multiplier) {
  const char16_t d = usecomma ? u',' : u'.';
  const std::u16string plain = WithoutSeparators(s);
  const size_t lead = plain.find_first_not_of(u' ');
  // The text is empty or all blanks; the trailing count below needs a character that is not blank.
  if (lead == std::u16string::npos) return false;
  const size_t trail = plain.size() - 1 - plain.find_last_not_of(u' ');
  const std::u16string rest = plain.substr(lead, plain.size() - lead - trail);
  const size_t n = rest.size();
  const size_t dot = rest.find(d);
  if (dot == std::u16string::npos) return false;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = rest[i];
    // The separator must have two characters behind it, or a single "-". Grouped thousands are
    // therefore refused: in "1.234.56" the first point has six characters behind it.
    const bool fits = (c >= u'0' && c <= u'9') || (c == d && n - i - 1 == 2) ||
                      (c == d && n - i - 1 == 1 && rest[i + 1] == u'-') ||
                      (c == u'-' && i == n - 1 && n > 2 && rest[i - 1] == d);
    if (!fits) return false;
  }
  // Digits only around the separator now; "-" stands for 00.
  std::string number = "0";
  for (size_t i = 0; i < dot; ++i) number += static_cast<char>(rest[i]);
  number += '.';
  // The loop above guarantees a character behind the separator, and a second one whenever the
  // first is not "-".
  number += rest[dot + 1] == u'-' ? std::string("00")
                                  : std::string{static_cast<char>(rest[dot + 1]), static_cast<char>(rest[dot + 2])};
  double value = 0;
  // from_chars and to_chars use "." whatever the locale is, so the comma is put in only at the
  // end. A number out of range ends here.
  if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc()) return false;
  const double product = value * multiplier;
  if (!std::isfinite(product)) return false;
  // The largest double has 309 digits before the point; with sign, point and two decimals it still
  // fits.
  char buffer[400];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, product, std::chars_format::fixed, 2);
  if (written.ec != std::errc()) return false;
  std::u16string price(buffer, written.ptr);
  if (usecomma) std::replace(price.begin(), price.end(), u'.', u',');
  s = std::u16string(lead, u' ') + price + std::u16string(trail, u' ');
  return true;
}

bool SuchundErsetz(std::u16string& s, const TSearchRule& rule) {
  // With prices set, search and replacement are not looked at, and a price counts as rewritten
  // even if its text comes out the same.
  if (rule.prices) return ReplacePrice(s, rule.usecomma, rule.multiplier);
  return ReplaceInJoinedText(s, rule.search, rule.replacement);
}

size_t ReplaceBytes(std::vector<uint8_t>& bytes, std::u16string_view search, std::u16string_view replacement) {
  if (search.empty()) return 0;
  std::string needle;
  for (char16_t c : search) {
    // One such character rules out a match anywhere, so the bytes need not be searched.
    if (c > 255) return 0;
    needle += static_cast<char>(c);
  }
  std::string inserted;
  for (char16_t c : replacement) inserted += static_cast<char>(c & 0xFF);
  const char* begin = reinterpret_cast<const char*>(bytes.data());
  // A view into bytes, valid because the result is collected in out and bytes is not touched until
  // the loop is done.
  const std::string_view hay(begin, bytes.size());
  size_t count = 0, from = 0;
  std::vector<uint8_t> out;
  for (size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, from)) {
    if (count++ == 0) out.reserve(bytes.size() + bytes.size() / 8);
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    out.insert(out.end(), inserted.begin(), inserted.end());
    // Everything before from has been copied or replaced. "aa" in "aaa" matches at 0, from becomes
    // 2, and the last "a" is copied as the tail.
    from = at + needle.size();
  }
  if (count == 0) return 0;
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
  bytes = std::move(out);
  return count;
}

// Same scheme as ReplaceBytes: s stays as it is during the search and is exchanged at the end, so
// inserted text cannot match.
size_t ReplaceExact(std::u16string& s, std::u16string_view search, std::u16string_view replacement) {
  if (search.empty()) return 0;
  size_t count = 0, from = 0;
  std::u16string out;
  for (size_t at = s.find(search); at != std::u16string::npos; at = s.find(search, from)) {
    out.append(s, from, at - from);
    out += replacement;
    from = at + search.size();
    ++count;
  }
  if (count == 0) return 0;
  out.append(s, from, std::u16string::npos);
  s = std::move(out);
  return count;
}

// "(see e.g. page 5)" gives see, e, g, page and 5. Hyphen and apostrophe are not in the list, so
// "don't" stays one word.
std::vector<std::u16string> SpellCheckWords(std::u16string_view shown) {
  static constexpr std::u16string_view kSeparators = u"\uFFFF .;,!?()[]{}:\u00BB\u00AB\"\u201E\u201C";
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : shown) {
    if (kSeparators.find(c) == std::u16string_view::npos) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has an unspecified value; clearing it makes it a proper empty word
      // again.
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool IsNumberLikeWord(std::u16string_view word) {
  static constexpr std::u16string_view kPunctuation = u",.:+-=(){}[];?!*#";
  // all_of is true for an empty range, which covers the empty word. "3.50" passes, "A4" fails at
  // its letter.
  return std::all_of(word.begin(), word.end(), [](char16_t c) {
    return (c >= u'0' && c <= u'9') || kPunctuation.find(c) != std::u16string_view::npos;
  });
}

}  // namespace vellumor
