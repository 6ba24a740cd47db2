#include "interpret/ResourceRenaming.h"

#include <algorithm>
#include <functional>

namespace vellumor {

std::vector<uint8_t> ReplaceResourceName(const std::vector<uint8_t>& content, std::string_view oldname,
                                         std::string_view newname) {
  std::vector<uint8_t> out;
  if (oldname.empty()) return content;
  out.reserve(content.size() + 10000);
  const std::boyer_moore_horspool_searcher searcher(oldname.begin(), oldname.end());
  auto copied = content.begin();
  auto from = content.begin();
  while (from != content.end()) {
    auto hit = std::search(from, content.end(), searcher);
    if (hit == content.end()) break;
    auto after = hit + static_cast<std::ptrdiff_t>(oldname.size());
    if (after == content.end()) break;
    if (*after != ' ' && *after != '\n' && *after != '\r') {
      from = hit + 1;
      continue;
    }
    out.insert(out.end(), copied, hit);
    out.insert(out.end(), newname.begin(), newname.end());
    out.push_back(' ');
    copied = from = after + 1;
  }
  out.insert(out.end(), copied, content.end());
  return out;
}

}  // namespace vellumor
