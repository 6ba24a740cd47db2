// A changed picture written back as an inline image (ISO 32000-1, 8.9.7) in place of the one it
// came from: 1-bit pictures as CCITT group 4, palette pictures as indexed RGB with one byte per
// pixel, everything else as RGB, both deflated.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// The operator text "BI ... ID " + data + " EI " of `picture`, a stencil mask when imask. The
// picture is read only: its depth is raised on a copy of its pixels. False (out unchanged) when
// there is no picture or memory runs out.
bool EncodeInlineImage(const dib& picture, bool imask, std::vector<uint8_t>& out);

// Replaces bytes streampos to streamend (both included) of the first contentlen bytes of content
// by `image`, dropping anything after contentlen. False (content unchanged) when that range does
// not lie inside them.
bool SpliceInlineImage(std::vector<uint8_t>& content, int32_t contentlen, int32_t streampos, int32_t streamend,
                       const std::vector<uint8_t>& image);

}  // namespace vellumor
