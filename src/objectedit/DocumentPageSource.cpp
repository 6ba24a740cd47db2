// The page source editor's escapes. Text and bytes must make the way there and back unchanged
// when nothing is edited, so a line break shown as one is only ever the content's own kind: a
// lone LF in a CR LF content (inside a string, say) is shown escaped and comes back as LF.
#include <algorithm>

#include "objectedit/PageSourceText.h"

namespace vellumor {

namespace {

bool InRanges(const std::vector<TSourceRange>& ranges, int64_t at) {
  return std::any_of(ranges.begin(), ranges.end(), [at](const TSourceRange& r) { return r.first <= at && at <= r.last; });
}

bool StartsWith(const std::vector<uint8_t>& content, size_t at, std::string_view what) {
  if (what.empty() || at + what.size() > content.size()) return false;
  return std::equal(what.begin(), what.end(), content.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

}  // namespace

std::string ContentLineBreak(const std::vector<uint8_t>& content, const std::vector<TSourceRange>& images) {
  // The kind written most often outside inline images; CR LF, then LF, on a tie.
  int64_t crlf = 0, lf = 0, cr = 0;
  for (size_t i = 0; i < content.size(); ++i) {
    const uint8_t c = content[i];
    if (c != 13 && c != 10) continue;
    if (!images.empty() && InRanges(images, static_cast<int64_t>(i))) continue;
    if (c == 10) {
      ++lf;
    } else if (i + 1 < content.size() && content[i + 1] == 10 &&
               (images.empty() || !InRanges(images, static_cast<int64_t>(i + 1)))) {
      ++crlf;
      ++i;
    } else {
      ++cr;
    }
  }
  if (crlf == 0 && lf == 0 && cr == 0) return "\r\n";
  if (crlf >= lf && crlf >= cr) return "\r\n";
  return lf >= cr ? "\n" : "\r";
}

std::u16string PageSourceText(const std::vector<uint8_t>& content, const std::vector<TSourceRange>& images,
                              std::string_view linebreak) {
  std::u16string text;
  text.reserve(content.size() + content.size() / 16);
  for (size_t i = 0; i < content.size();) {
    const uint8_t c = content[i];
    const bool image = !images.empty() && InRanges(images, static_cast<int64_t>(i));
    if (!image && (c == 13 || c == 10) && StartsWith(content, i, linebreak) &&
        (linebreak.size() == 1 || !InRanges(images, static_cast<int64_t>(i + 1)))) {
      text += u'\n';
      i += linebreak.size();
      continue;
    }
    if (c < 32) {
      text += u'#';
      text += static_cast<char16_t>(u'0' + c / 64);
      text += static_cast<char16_t>(u'0' + c / 8 % 8);
      text += static_cast<char16_t>(u'0' + c % 8);
    } else if (c == '#') {
      text += u"##";
    } else {
      text += static_cast<char16_t>(c);
    }
    ++i;
  }
  return text;
}

std::vector<uint8_t> PageSourceBytes(std::u16string_view text, std::string_view linebreak) {
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size());
  bool escape = false;
  int digits = 0;
  uint32_t value = 0;
  auto put = [&](char16_t ch) {
    if (ch == u'#') {
      if (escape) {
        bytes.push_back('#');
        escape = false;
      } else {
        escape = true;
        digits = 0;
        value = 0;
      }
      return;
    }
    if (!escape) {
      bytes.push_back(static_cast<uint8_t>(ch & 0xFF));
      return;
    }
    if (ch >= u'0' && ch <= u'9') value = (value * 8 + static_cast<uint32_t>(ch - u'0')) % 256;
    if (++digits == 3) {
      bytes.push_back(static_cast<uint8_t>(value));
      escape = false;
    }
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    const bool cr = ch == u'\r';
    if (ch == u'\n' || cr || ch == u'\u2028' || ch == u'\u2029') {
      if (cr && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      for (char b : linebreak) put(static_cast<char16_t>(static_cast<uint8_t>(b)));
      continue;
    }
    put(ch);
  }
  return bytes;
}

}  // namespace vellumor
