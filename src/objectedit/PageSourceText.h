// The page source editor's text: a page's content bytes one character each, with the bytes a
// text box cannot hold written as escapes ("#" and three octal digits, "##" for "#"), and back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

// A byte range, both ends included (an inline image's data and operators).
struct TSourceRange {
  int64_t first = 0, last = 0;
};

// The line break the content writes (CR LF, LF or CR: the one met most often outside the
// ranges); CR LF for a content without one.
std::string ContentLineBreak(const std::vector<uint8_t>& content, const std::vector<TSourceRange>& images);

// The text shown for content: the content's own line breaks become '\n'; any other byte below
// 32 (every one inside an image range, line breaks of another kind too) becomes "#ooo"; "#"
// becomes "##"; every other byte the character of its code.
std::u16string PageSourceText(const std::vector<uint8_t>& content, const std::vector<TSourceRange>& images,
                              std::string_view linebreak);

// The bytes of edited text: a line break ('\n', CR LF, CR, U+2028, U+2029) gives `linebreak`;
// "#" and three characters give the byte of the octal number (each decimal digit counts with its
// value, anything else as 0; modulo 256); "##" (or "#" within an escape) gives "#"; an escape left
// unfinished at the end gives nothing; any other character gives the low byte of its code.
std::vector<uint8_t> PageSourceBytes(std::u16string_view text, std::string_view linebreak);

}  // namespace vellumor
