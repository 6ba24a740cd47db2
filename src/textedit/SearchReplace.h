// The search and replace rules every search command shares: matching with "?" and "*", the
// replace inside one run's joined text (its string operands separated by U+2194), the price
// rule, and the exact replaces of page-source bytes and of field values. Qt-free: the run
// rewriter binds SuchundErsetz as its hook, the document and the probe call the rest directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

// Stands between two string operands in a run's joined text.
inline constexpr char16_t kOperandSeparator = u'\u2194';

// Only the letters a to z become capitals; every other character stays as it is.
std::u16string UpperAZ(std::u16string_view s);
std::u16string WithoutSeparators(std::u16string_view s);

// Raised by CompareWildString for a pattern with too many stars.
class TWildcardError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when `name` contains a stretch that matches `wild` ("*" any run of characters, "?" any
// one character); exact comparison. Throws TWildcardError when the matching reaches a ninth
// star of "*" + wild + "*".
bool CompareWildString(std::u16string_view wild, std::u16string_view name);

// The first position (from 1) at which s1 lies inside s2, "?" in s1 matching any character;
// 0 when there is none. An empty s1 gives 1 for a non-empty s2.
int32_t poswildcard(std::u16string_view s1, std::u16string_view s2);

// What SuchundErsetz does to a run's text.
struct TSearchRule {
  std::u16string search;       // "?" matches any character; letters a-z compare without case
  std::u16string replacement;
  bool prices = false;         // the price rule instead of search and replace
  bool usecomma = false;       // prices: "," is the decimal separator, else "."
  double multiplier = 1;       // prices: the factor
};

// Rewrites `s` by the rule; true when s shall be written back. An empty search text changes
// nothing and gives false.
bool SuchundErsetz(std::u16string& s, const TSearchRule& rule);

// The two passes of the replace: first inside each operand's text with the separators as plain
// characters, then, when that found nothing, across separators (the replacement lands in the
// operand where the match began). True when something was replaced.
bool ReplaceInJoinedText(std::u16string& s, std::u16string_view search, std::u16string_view replacement);

// The price rule: a text that is only a price ("19.99", "5.-", blanks around it kept) becomes the
// price times `multiplier` with two decimals; separators are removed. False, s unchanged, for
// anything else.
bool ReplacePrice(std::u16string& s, bool usecomma, double multiplier);

// Replaces every occurrence of `search` in the bytes (each character its code; a character
// above 255 never matches) by `replacement` reduced to low bytes, left to right, the inserted
// bytes not searched again. Returns the number of replacements; an empty search changes nothing.
size_t ReplaceBytes(std::vector<uint8_t>& bytes, std::u16string_view search, std::u16string_view replacement);

// Replaces every occurrence of `search` in `s` exactly and case-sensitively, left to right
// without overlap. Returns the number of replacements; an empty search changes nothing.
size_t ReplaceExact(std::u16string& s, std::u16string_view search, std::u16string_view replacement);

// The words the spell check looks up: the text cut at blanks, the listed punctuation, quotation
// marks and U+FFFF; empty pieces dropped.
std::vector<std::u16string> SpellCheckWords(std::u16string_view shown);

// A word made only of digits and the punctuation , . : + - = ( ) { } [ ] ; ? ! * # is never
// misspelled (page numbers, prices); an empty word neither.
bool IsNumberLikeWord(std::u16string_view word);

}  // namespace vellumor
