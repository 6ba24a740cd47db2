// Rewriting the font operators ("name size Tf") of a stretch of page content: the font of
// text runs changed in place. Data in, content out; nothing outside the stretch changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vellumor {

// A size as content text: a point, at most four decimals, no exponent.
std::string ContentNumber(double value);

// `content` with every "name size Tf" that starts and ends inside it written as
// "fontname size x percent / 100 Tf" (the sign of a negative size kept); `count` receives how
// many were rewritten. Strings, comments and dictionaries are skipped, so a "Tf" inside a
// string is no operator.
std::string RewriteFontOperators(std::string_view content, std::string_view fontname, double percent,
                                 int32_t& count);

}  // namespace vellumor
