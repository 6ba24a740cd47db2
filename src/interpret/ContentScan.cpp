#include "interpret/ContentScan.h"

#include <algorithm>

#include "core/PdfFile.h"
#include "interpret/InlineImageDict.h"

namespace vellumor {

void ForEachContentToken(TPdfFile& scratch, const uint8_t* content, int32_t len,
                         const std::function<void(std::string_view token, int32_t offset, bool isoperator)>& each) {
  if (!content || len <= 0) return;
  TBufferSwap swap(scratch, content, len);
  while (scratch.fpos < scratch.flen) {
    const int32_t at = scratch.fpos;
    const std::string_view t = scratch.ReadContentToken();
    if (t.empty()) continue;
    const unsigned char c = static_cast<unsigned char>(t[0]);
    const bool isoperator = ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'' || c == '"') &&
                            t != "true" && t != "false" && t != "null";
    each(t, at, isoperator);
    if (!isoperator || t != "BI") continue;
    TInlineImageDict d;
    if (!ReadInlineImageDict(scratch, d)) break;
    const int32_t start = InlineImageDataStart(content, len, scratch.fpos);
    const TInlineImageData data =
        FindInlineImageData(content, len, start, !d.filters.empty(), InlineImageExpectedSize(d));
    scratch.fpos = std::max(data.next, scratch.fpos);
  }
}

int32_t UnmatchedSaves(TPdfFile& scratch, const uint8_t* content, int32_t len) {
  int32_t open = 0;
  ForEachContentToken(scratch, content, len, [&](std::string_view t, int32_t, bool isoperator) {
    if (!isoperator) return;
    if (t == "q") ++open;
    if (t == "Q" && open > 0) --open;
  });
  return open;
}

}  // namespace vellumor
