// The stream filters a picture's data goes through before its image decoder, by name: the five
// that need no parameters (ISO 32000-1, 7.4), in full and abbreviated spelling.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Filters.h"
#include "core/Limits.h"

namespace vellumor {

// Applies names[0 .. count) in order. At a name it cannot apply it stops, stores that name in
// unsupported (when given) and returns false; the data are then decoded as far as the names
// before it went. LZW takes earlychange; every decoder stops at maxOutput bytes.
// A picture record's filter code for an image decoder's filter: 1 DCT, 2 Flate, 3 CCITTFax, 4 LZW,
// 5 RunLength, 6 JPX, 7 JBIG2; 0 for any other kind.
int32_t PictureFilterCode(TFilterKind kind);

bool ApplyPictureFilters(std::vector<uint8_t>& data, const std::vector<std::string>& names, size_t count,
                         int32_t earlychange, std::string* unsupported,
                         int64_t maxOutput = limits::kMaxDecodedStreamBytes);

}  // namespace vellumor
