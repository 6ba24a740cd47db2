// Picture data through the filters named in its /Filter list.
#include "images/PictureFilters.h"

#include "core/FilterNames.h"

namespace vellumor {

// These numbers match those in TBild::filter, which CompressionName switches on for the picture
// list, so both have to be renumbered together.
int32_t PictureFilterCode(TFilterKind kind) {
  switch (kind) {
    case TFilterKind::DCT: return 1;
    case TFilterKind::Flate: return 2;
    case TFilterKind::CCITTFax: return 3;
    case TFilterKind::LZW: return 4;
    case TFilterKind::RunLength: return 5;
    case TFilterKind::JPX: return 6;
    case TFilterKind::JBIG2: return 7;
    default: return 0;
  }
}

bool ApplyPictureFilters(std::vector<uint8_t>& data, const std::vector<std::string>& names, size_t count,
                         int32_t earlychange, std::string* unsupported, int64_t maxOutput) {
  // ApplyFilterNames takes unsupported ahead of earlychange, the reverse of the order here.
  return ApplyFilterNames(data, names, count, unsupported, earlychange, maxOutput);
}

}  // namespace vellumor
