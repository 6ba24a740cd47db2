#include "core/FilterNames.h"

#include <algorithm>

#include "core/Filters.h"

namespace vellumor {

bool IsKnownFilterName(const std::string& name) {
  return name == "/RunLengthDecode" || name == "/RL" || name == "/ASCII85Decode" || name == "/A85" ||
         name == "/ASCIIHexDecode" || name == "/AHx" || name == "/FlateDecode" || name == "/Fl" ||
         name == "/LZWDecode" || name == "/LZW";
}

bool ApplyFilterName(std::vector<uint8_t>& data, const std::string& name, int32_t earlychange, int64_t maxOutput) {
  if (name == "/RunLengthDecode" || name == "/RL") {
    RunLengthdecode(data, maxOutput);
  } else if (name == "/ASCII85Decode" || name == "/A85") {
    Ascii85decode(data, maxOutput);
  } else if (name == "/ASCIIHexDecode" || name == "/AHx") {
    AsciiHEXdecode(data);
  } else if (name == "/FlateDecode" || name == "/Fl") {
    FlateDecode(data, maxOutput);
  } else if (name == "/LZWDecode" || name == "/LZW") {
    LZWDecode(data, earlychange, maxOutput);
  } else {
    return false;
  }
  return true;
}

bool ApplyFilterNames(std::vector<uint8_t>& data, const std::vector<std::string>& names, size_t count,
                      std::string* unsupported, int32_t earlychange, int64_t maxOutput) {
  count = std::min(count, names.size());
  for (size_t i = 0; i < count; ++i) {
    if (ApplyFilterName(data, names[i], earlychange, maxOutput)) continue;
    if (unsupported) *unsupported = names[i];
    return false;
  }
  return true;
}

}  // namespace vellumor
