// Floyd-Steinberg error diffusion along serpentine rows: a picture of any depth written into a
// palette picture of the same size, each pixel the nearest palette colour of its value plus the
// error its neighbours passed on.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// The entry of pal[0 .. count - 1] nearest to the colour: least squared distance in red, green
// and blue, the lowest index on a tie.
int32_t NearestPaletteIndex(const PALETTEENTRY* pal, int32_t count, int32_t r, int32_t g, int32_t b);

// Pictures of fewer pixels search directly: making the tables would outweigh them.
inline constexpr int64_t kNearestCacheMinPixels = int64_t{1} << 16;

// NearestPaletteIndex for many colours of one picture, the same answers: colours met before are
// remembered (a direct-mapped table of 65536 exact colours, kept over the whole picture), others
// are searched among the entries that can be nearest anywhere in their 16 x 16 x 16 cell of the
// colour cube. The tables are made when first asked; without them every call searches fully.
class TNearestColourCache {
 public:
  TNearestColourCache(const PALETTEENTRY* pal, int32_t count) : pal_(pal), count_(count) {}
  int32_t Index(int32_t r, int32_t g, int32_t b) {
    if (slots_.empty() && (unavailable_ || !Allocate())) return NearestPaletteIndex(pal_, count_, r, g, b);
    const auto key = static_cast<uint32_t>(r << 16 | g << 8 | b);
    TSlot& slot = slots_[(key * 2654435761u) >> 16];
    if (slot.key != key) slot = TSlot{key, Search(r, g, b)};
    return slot.index;
  }

 private:
  bool Allocate();
  int32_t Search(int32_t r, int32_t g, int32_t b) const;
  struct TSlot {
    uint32_t key = UINT32_MAX;  // no colour has this key
    int32_t index = 0;
  };
  const PALETTEENTRY* pal_;
  int32_t count_;
  bool unavailable_ = false;
  std::vector<TSlot> slots_;
  // Per cell (r / 16, g / 16, b / 16): its candidates' offsets into candidates_, in index order.
  std::vector<uint32_t> cellStart_;
  std::vector<uint8_t> candidates_;
};

// Writes every pixel of destination (1, 4 or 8 bits, its final palette in pal) from source.
// progress, when given, hears 0 first, then row y x 100 / (height - 1) before each row (for
// pictures over one row high), and 0 at the end. Either picture without pixels: nothing happens.
// Pictures of different sizes are dithered over the part they share.
void DitherToPalette(const dib& source, const dib& destination, const std::function<void(int32_t)>& progress = {});

}  // namespace vellumor
