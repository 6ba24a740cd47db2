// The sRGB profile a PDF/A-1 output intent embeds: ICC version 2 (PDF/A-1 predates version 4),
// with a fixed creation time so that the same document is written as the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace vellumor {

// The profile's bytes; empty when Little CMS cannot make it.
std::vector<uint8_t> SrgbProfileVersion2();

}  // namespace vellumor
