/*
 * Walks content bytes token by token through a borrowed file cursor, stepping over the inline
 * image after each "BI"; the count of open "q" operators runs on top of the token scan.
 */
#include "interpret/ContentScan.h"

#include "core/PdfFile.h"
#include "interpret/InlineImageDict.h"

namespace vellumor {

void ForEachContentToken(TPdfFile& scratch, const uint8_t* content, int32_t len,
                         const std::function<void(std::string_view token, int32_t offset, bool isoperator)>& each,
                         const TInlineColorSpaces& spaces) {
  if (!content || len <= 0) return;
  TBufferSwap swap(scratch, content, len);
  while (scratch.fpos < scratch.flen) {
    const int32_t at = scratch.fpos;
    const std::string_view t = scratch.ReadContentToken();
    if (t.empty()) continue;
    const unsigned char c = static_cast<unsigned char>(t[0]);
    // Judged by the first character alone, so the three keywords that begin with a letter must be
    // ruled out as operands.
    const bool isoperator = ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '\'' || c == '"') &&
                            t != "true" && t != "false" && t != "null";
    // The callback must not move the scratch cursor: the scan resumes from it.
    each(t, at, isoperator);
    if (!isoperator || t != "BI") continue;
    TInlineImageDict d;
    // On failure the scan ends, since image bytes could otherwise be read as tokens.
    if (!PassInlineImage(scratch, d, spaces)) break;
  }
}

void ForEachContentName(TPdfFile& scratch, const uint8_t* content, int32_t len,
                        const std::function<void(std::string_view name)>& each, const TInlineColorSpaces& spaces) {
  if (!content || len <= 0) return;
  TBufferSwap swap(scratch, content, len);
  while (scratch.fpos < scratch.flen) {
    const std::string_view t = scratch.ReadContentToken();
    if (t.empty()) continue;
    if (t[0] == '/') each(t);
    if (t != "BI") continue;
    // An inline image's colour space may be a resource of the page.
    TInlineImageDict d;
    // The result is tested only after the name is reported, so a colour space found before a
    // failure still counts.
    const bool passed = PassInlineImage(scratch, d, spaces);
    if (!d.colorspacename.empty()) each(d.colorspacename);
    if (!passed) break;
  }
}

int32_t UnmatchedSaves(TPdfFile& scratch, const uint8_t* content, int32_t len, const TInlineColorSpaces& spaces) {
  int32_t open = 0;
  ForEachContentToken(scratch, content, len, [&](std::string_view t, int32_t, bool isoperator) {
    if (!isoperator) return;
    if (t == "q") ++open;
    // A "Q" with nothing open is ignored: "Q q q Q" gives 1, not 0.
    if (t == "Q" && open > 0) --open;
  }, spaces);
  return open;
}

}  // namespace vellumor
