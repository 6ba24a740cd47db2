// Picture data through the filters named in its /Filter list.
#include "images/PictureFilters.h"

#include <algorithm>

#include "core/Filters.h"

namespace vellumor {

bool ApplyPictureFilters(std::vector<uint8_t>& data, const std::vector<std::string>& names, size_t count,
                         int32_t earlychange, std::string* unsupported, int64_t maxOutput) {
  count = std::min(count, names.size());
  for (size_t i = 0; i < count; ++i) {
    const std::string& n = names[i];
    if (n == "/RunLengthDecode" || n == "/RL") {
      RunLengthdecode(data, maxOutput);
    } else if (n == "/ASCII85Decode" || n == "/A85") {
      Ascii85decode(data, maxOutput);
    } else if (n == "/ASCIIHexDecode" || n == "/AHx") {
      AsciiHEXdecode(data);
    } else if (n == "/FlateDecode" || n == "/Fl") {
      FlateDecode(data, maxOutput);
    } else if (n == "/LZWDecode" || n == "/LZW") {
      LZWDecode(data, earlychange, maxOutput);
    } else {
      if (unsupported) *unsupported = n;
      return false;
    }
  }
  return true;
}

}  // namespace vellumor
