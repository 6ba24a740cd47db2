// Choosing an installed face for a font name the document gives: the edit distance between two
// names (insertions, deletions, substitutions and adjacent transpositions, each counting one) and
// the similarity made from it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>
#include <string>

namespace vellumor {

int32_t Min3(int32_t a, int32_t b, int32_t c);

// Edit distance of two names; the common prefix and suffix are dropped first.
int32_t EditDistance(std::u16string_view a, std::u16string_view b);

// 1 - EditDistance / (length of the longer name); 1 for two empty names.
double FontNameSimilarity(std::u16string_view a, std::u16string_view b, bool ignorecase);

// True for the names of symbol and dingbat faces (Symbol, Standard Symbols PS, ZapfDingbats,
// Wingdings ...), whose glyphs are no letters.
bool IsSymbolFaceName(std::u16string_view name);

// The first name of `names` that is more similar to `face` than every name before it (starting
// from similarity 0), or `face` itself when no name scores above 0. A symbol face is chosen only
// for its own name ("SymbolMT" counts as "Symbol").
std::u16string MostSimilarFontName(std::u16string_view face, const std::vector<std::u16string>& names);

}  // namespace vellumor
