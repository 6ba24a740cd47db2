// Splitting form XObjects into page content: the form content made ready for its new
// place (every "q" closed), and the marking of the renamed resources it brings along, which the
// writer then writes as resources of the page.

#include "document/Document.h"
#include "interpret/ContentScan.h"
#include "interpret/ResourceIndex.h"

namespace vellumor {

bool TDocument::SplitThisForm(const TBild& form) {
  if (SplitFormForRedaction(form)) return true;
  // Without a window nobody is asked, and forms stay forms.
  firsthint = false;
  return false;
}

void TDocument::GleicheSaveundRestoreAus(std::vector<uint8_t>& buf, int32_t& len, const TInlineColorSpaces& spaces) {
  len = std::clamp<int32_t>(len, 0, static_cast<int32_t>(std::min<size_t>(buf.size(), INT32_MAX)));
  TPdfFile scratch;
  const int32_t open = UnmatchedSaves(scratch, buf.data(), len, spaces);
  if (open <= 0) return;
  static constexpr char kClose[] = "\r\nQ\r\n";
  const int64_t grown = int64_t{len} + int64_t{open} * 5;
  if (grown > limits::kMaxDecodedStreamBytes) return;
  buf.resize(static_cast<size_t>(len));
  for (int32_t i = 0; i < open; ++i) buf.insert(buf.end(), kClose, kClose + 5);
  len = static_cast<int32_t>(buf.size());
}

void TDocument::ActivateRessourcenForSaveing(const uint8_t* buf, int32_t len, const TInlineColorSpaces& spaces) {
  if (ress.Count() == 0) return;
  std::unordered_map<std::string, std::vector<uint32_t>> byname;
  std::string narrow;
  for (uint32_t i = 0; i < ress.Count(); ++i)
    if (NarrowName(ress[i].newname, narrow)) byname[narrow].push_back(i);
  TPdfFile scratch;
  ForEachContentName(scratch, buf, len, [&](std::string_view t) {
    auto it = byname.find(std::string(t));
    if (it == byname.end()) return;
    for (uint32_t i : it->second) ress[i].used = true;
  }, spaces);
}

}  // namespace vellumor
