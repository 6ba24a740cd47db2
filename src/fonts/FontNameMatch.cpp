/*
 * Picks the listed font name closest to a wanted one. MostSimilarFontName scores candidates
 * through FontNameSimilarity, which can fold case and divides the edit distance by the longer
 * length, while IsSymbolFaceName keeps symbol faces from standing in for other names.
 */
#include "fonts/FontNameMatch.h"

#include <algorithm>

namespace vellumor {

namespace {

char16_t LowerUnit(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  // 0xD7 is the multiplication sign; adding 32 would turn it into the division sign.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // Latin-1 capitals
  return c;
}

}  // namespace

int32_t Min3(int32_t a, int32_t b, int32_t c) { return std::min(a, std::min(b, c)); }

int32_t EditDistance(std::u16string_view a, std::u16string_view b) {
  std::u16string_view l = a.size() >= b.size() ? a : b;
  std::u16string_view s = a.size() >= b.size() ? b : a;
  // l is never shorter than s, so testing s alone for empty is enough.
  while (!s.empty() && s.front() == l.front()) {
    s.remove_prefix(1);
    l.remove_prefix(1);
  }
  while (!s.empty() && s.back() == l.back()) {
    s.remove_suffix(1);
    l.remove_suffix(1);
  }
  if (s.empty()) return static_cast<int32_t>(l.size());
  const size_t m = s.size();
  // One row of the distance table is enough: r[j] holds the previous row's value until
  // overwritten, left is the value just written and diagonal the previous row's r[j - 1].
  std::vector<int32_t> r(m + 1);
  for (size_t j = 0; j <= m; ++j) r[j] = static_cast<int32_t>(j);
  for (size_t i = 1; i <= l.size(); ++i) {
    int32_t left = static_cast<int32_t>(i);
    int32_t diagonal = static_cast<int32_t>(i - 1);
    for (size_t j = 1; j <= m; ++j) {
      int32_t value;
      // A swapped pair takes the diagonal unchanged: for "ab" and "ba" the first row gives 1 and
      // 1, and the swap found at i = 2, j = 2 keeps the 1.
      if (l[i - 1] == s[j - 1] || (i > 1 && j > 1 && l[i - 1] == s[j - 2] && s[j - 1] == l[i - 2]))
        value = diagonal;
      else
        value = Min3(left, diagonal, r[j]) + 1;
      diagonal = r[j];
      r[j] = value;
      left = value;
    }
  }
  return r[m];
}

double FontNameSimilarity(std::u16string_view a, std::u16string_view b, bool ignorecase) {
  const size_t m = std::max(a.size(), b.size());
  if (m == 0) return 1;
  if (!ignorecase) return 1 - static_cast<double>(EditDistance(a, b)) / m;
  std::u16string la(a), lb(b);
  for (auto& c : la) c = LowerUnit(c);
  for (auto& c : lb) c = LowerUnit(c);
  return 1 - static_cast<double>(EditDistance(la, lb)) / m;
}

bool IsSymbolFaceName(std::u16string_view name) {
  std::u16string lower(name);
  for (auto& c : lower) c = LowerUnit(c);
  for (std::u16string_view mark : {u"symbol", u"dingbat", u"wingding", u"webding", u"d050000l"})
    if (lower.find(mark) != std::u16string::npos) return true;
  return false;
}

// A near miss is not enough for a symbol face: "Symbl" scores about 0.83 against "Symbol", yet
// that candidate is skipped.
std::u16string MostSimilarFontName(std::u16string_view face, const std::vector<std::u16string>& names) {
  // "SymbolMT" is the PostScript name of the Windows Symbol font.
  if (FontNameSimilarity(face, u"SymbolMT", true) == 1) face = u"Symbol";
  double best = 0;
  std::u16string chosen(face);
  for (const auto& name : names) {
    // A symbol face stands in only for itself: a text font whose name merely contains "Symbol"
    // would show Greek letters and signs instead of its text.
    if (IsSymbolFaceName(name) && FontNameSimilarity(name, face, true) < 1) continue;
    const double similarity = FontNameSimilarity(name, face, true);
    if (similarity > best) {
      best = similarity;
      chosen = name;
    }
  }
  return chosen;
}

}  // namespace vellumor
