// Lowering the bitmap editor's colour depth with a chosen palette and method, the popularity
// palette, the two standard palettes, the palette file and the count of colours in use. Raising
// the depth is DepthUpTo (images/DepthPromotion.h).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "bitmapeditor/PixelScope.h"

namespace vellumor {

const std::array<PALETTEENTRY, 16>& StandardPalette16();
// Entries 0-9 and 246-255 are the twenty fixed system colours; 29-232 the 6 x 6 x 6 cube of steps
// of 51 but for its eight corners and four near-corners.
const std::array<PALETTEENTRY, 256>& StandardPalette256();
// The ordered-dithering threshold of pixel (x, y), 0..50.
int32_t Halftone8x8(int32_t x, int32_t y);

// Sorts the 32768 counts ascending, the keys moving with them (the order equal counts end in is
// the quicksort's own).
void SortColorCounts(uint16_t* counts, uint16_t* keys, int32_t lo, int32_t hi);
// The n most frequent colours of an 8- or 24-bit picture, each channel cut to 8 - shift bits:
// entries 0 .. n - 1 of out, most frequent first. A count about to pass 65535 halves every count.
void BuildPopularPalette(const dib& source, int32_t n, int32_t shift, PALETTEENTRY* out);

enum class TDepthMethod { nearest, floydsteinberg, ordered };
struct TDepthDownChoice {
  int32_t nbpp = 8;         // 1, 4 or 8
  int32_t colours = 256;    // colours of an optimised palette (2..256)
  bool optimised = false;   // the popularity palette, else the standard one
  bool merge = false;       // the twenty system colours kept around an optimised 8-bit palette
  TDepthMethod method = TDepthMethod::nearest;
};
// The picture at the lower depth, or a picture without pixels when the pair of depths is not one
// the editor converts, memory is short, or merging is asked with fewer than 22 colours (it would
// leave fewer than two for the popularity palette).
dib DepthDownTo(const dib& di, const TDepthDownChoice& choice, const TPixelScope& scope);

// The palette file: exactly 1028 bytes, version 768, a count and 256 entries (red, green, blue,
// flags). Reading refuses any other size or version; writing goes to a new file renamed over the
// target.
bool ReadPaletteFile(const std::filesystem::path& file, LPAL& pal);
bool WritePaletteFile(const std::filesystem::path& file, const LPAL& pal);

// Different colours (24 bits) or pixel values (other depths) among the selected pixels; -1 when
// the 2 MiB colour set cannot be had.
int64_t CountColors(const dib& di, const TPixelScope& scope);

}  // namespace vellumor
