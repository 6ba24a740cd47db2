// Raising the colour depth of a bitmap in place, keeping every pixel's colour: for consumers
// that take only 24-bit pictures or only 8-bit palette pictures.
#pragma once

#include <cstdint>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// Replaces `di` by a new picture of nbpp bits (24, 8 or 4) with the same pixels. Pairs (target,
// source): (4, 1), (8, 4), (8, 1), (24, 1), (24, 4), (24, 8), (24, 16), (24, 32); palette sources take
// their colours from `pal`. Palette entries of a 4- or 8-bit result that no pixel uses get arbitrary
// colours. A 24-bit source, any other pair and a failed allocation leave `di` unchanged.
void DepthUpTo(dib& di, int32_t nbpp);

}  // namespace vellumor
