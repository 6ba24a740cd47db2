/*
 * Resolves filter names to kinds and runs the matching decoders on one buffer, each reading the
 * previous one's output.
 */
#include "core/FilterNames.h"

#include <algorithm>

#include "core/Filters.h"

namespace vellumor {

bool IsKnownFilterName(const std::string& name) { return FilterKindOf(name, kByteFilters) != TFilterKind::Unknown; }

bool ApplyFilterName(std::vector<uint8_t>& data, const std::string& name, int32_t earlychange, int64_t maxOutput) {
  return DecodeByteFilter(data, FilterKindOf(name, kByteFilters), earlychange, maxOutput);
}

bool ApplyFilterNames(std::vector<uint8_t>& data, const std::vector<std::string>& names, size_t count,
                      std::string* unsupported, int32_t earlychange, int64_t maxOutput) {
  // A count past the end of the list is cut to its size.
  count = std::min(count, names.size());
  for (size_t i = 0; i < count; ++i) {
    // False means only an unknown name; a decoder that fails on bad data still counts as applied,
    // and the chain goes on.
    if (ApplyFilterName(data, names[i], earlychange, maxOutput)) continue;
    if (unsupported) *unsupported = names[i];
    return false;
  }
  return true;
}

}  // namespace vellumor
