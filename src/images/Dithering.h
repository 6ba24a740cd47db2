// Floyd-Steinberg error diffusion along serpentine rows: a picture of any depth written into a
// palette picture of the same size, each pixel the nearest palette colour of its value plus the
// error its neighbours passed on.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// The entry of pal[0 .. count - 1] nearest to the colour: least squared distance in red, green
// and blue, the lowest index on a tie.
int32_t NearestPaletteIndex(const PALETTEENTRY* pal, int32_t count, int32_t r, int32_t g, int32_t b);

// Writes every pixel of destination (1, 4 or 8 bits, its final palette in pal) from source.
// progress, when given, hears 0 first, then row y x 100 / (height - 1) before each row (for
// pictures over one row high), and 0 at the end. Either picture without pixels: nothing happens.
// Pictures of different sizes are dithered over the part they share.
void DitherToPalette(const dib& source, const dib& destination, const std::function<void(int32_t)>& progress = {});

}  // namespace vellumor
