// Decoding a stream by the names of its /Filter list where no decode parameters apply: lookup
// tables, tiling patterns, form contents, inline images. Five filters are known by their full and
// abbreviated names (ISO 32000-1, 7.4 and table 94); the others need data the callers do not have
// or belong to image decoders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Limits.h"

namespace vellumor {

// Whether the name is one of /RunLengthDecode, /ASCII85Decode, /ASCIIHexDecode, /FlateDecode,
// /LZWDecode or their abbreviations /RL, /A85, /AHx, /Fl, /LZW.
bool IsKnownFilterName(const std::string& name);

// Applies one such filter; false, and the data unchanged, for any other name. LZW takes
// earlychange; every decoder stops at maxOutput bytes.
bool ApplyFilterName(std::vector<uint8_t>& data, const std::string& name, int32_t earlychange = 1,
                     int64_t maxOutput = limits::kMaxDecodedStreamBytes);

// Applies names[0 .. count) in order. At the first unknown name it stops, stores that name in
// unsupported (when given) and returns false; the data are then decoded as far as the names
// before it went.
bool ApplyFilterNames(std::vector<uint8_t>& data, const std::vector<std::string>& names, size_t count,
                      std::string* unsupported = nullptr, int32_t earlychange = 1,
                      int64_t maxOutput = limits::kMaxDecodedStreamBytes);

}  // namespace vellumor
