// Floyd-Steinberg error diffusion along serpentine rows: a picture of any depth written into a
// palette picture of the same size, each pixel the nearest palette colour of its value plus the
// error its neighbours passed on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// The entry of pal[0 .. count - 1] nearest to the colour: least squared distance in red, green
// and blue, the lowest index on a tie.
int32_t NearestPaletteIndex(const PALETTEENTRY* pal, int32_t count, int32_t r, int32_t g, int32_t b);

// NearestPaletteIndex remembered per exact colour over one picture's work: the same answers, each
// colour searched once. The table (16 MiB of indexes and a 2 MiB bit set of those known) is
// taken when first asked; without it every call searches.
// Pictures of fewer pixels search directly: the table would outweigh them.
inline constexpr int64_t kNearestCacheMinPixels = int64_t{1} << 20;

class TNearestColourCache {
 public:
  TNearestColourCache(const PALETTEENTRY* pal, int32_t count) : pal_(pal), count_(count) {}
  int32_t Index(int32_t r, int32_t g, int32_t b) {
    if (!known_ && (unavailable_ || !Allocate())) return NearestPaletteIndex(pal_, count_, r, g, b);
    const auto key = static_cast<uint32_t>(r << 16 | g << 8 | b);
    uint64_t& word = known_[key >> 6];
    const uint64_t bit = uint64_t{1} << (key & 63);
    if (!(word & bit)) {
      index_[key] = static_cast<uint8_t>(NearestPaletteIndex(pal_, count_, r, g, b));
      word |= bit;
    }
    return index_[key];
  }

 private:
  bool Allocate();
  const PALETTEENTRY* pal_;
  int32_t count_;
  bool unavailable_ = false;
  std::unique_ptr<uint8_t[]> index_;
  std::unique_ptr<uint64_t[]> known_;
};

// Writes every pixel of destination (1, 4 or 8 bits, its final palette in pal) from source.
// progress, when given, hears 0 first, then row y x 100 / (height - 1) before each row (for
// pictures over one row high), and 0 at the end. Either picture without pixels: nothing happens.
// Pictures of different sizes are dithered over the part they share.
void DitherToPalette(const dib& source, const dib& destination, const std::function<void(int32_t)>& progress = {});

}  // namespace vellumor
