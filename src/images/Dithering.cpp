// Errors are kept in sixteenths of a colour step in two rows of width + 2 entries (one guard at
// each end for error pushed past the row); the rows swap after every row. The nearest colour is
// the smallest squared distance in red, green and blue, the lowest index on a tie.
#include "images/Dithering.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

namespace vellumor {

namespace {

using Error = std::array<int32_t, 3>;  // blue, green, red

// The colour of source pixel x on the row `row` (in memory) as blue, green, red.
void SourceColour(const dib& s, int32_t bits, const uint8_t* row, int32_t x, int32_t y, int32_t c[3]) {
  if (bits == 24 || bits == 32) {
    const uint8_t* p = row + static_cast<int64_t>(x) * (bits / 8);
    c[0] = p[0], c[1] = p[1], c[2] = p[2];
    return;
  }
  if (bits == 16) {
    const uint32_t v = getpixel(s, x, y);  // red in the low byte
    c[0] = static_cast<int32_t>(v >> 16 & 255), c[1] = static_cast<int32_t>(v >> 8 & 255), c[2] = static_cast<int32_t>(v & 255);
    return;
  }
  const uint32_t index = bits == 8 ? row[x] : getpixel(s, x, y);
  const PALETTEENTRY& e = s.pal.rgb0[index & 255];
  c[0] = e.peBlue, c[1] = e.peGreen, c[2] = e.peRed;
}

}  // namespace

int32_t NearestPaletteIndex(const PALETTEENTRY* pal, int32_t count, int32_t r, int32_t g, int32_t b) {
  int32_t best = 0;
  int64_t bestDistance = INT64_MAX;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t db = b - pal[i].peBlue, dg = g - pal[i].peGreen, dr = r - pal[i].peRed;
    const int64_t d = db * db + dg * dg + dr * dr;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

bool TNearestColourCache::Allocate() {
  // Palettes of more than 256 entries do not fit the byte lists: those keep searching fully.
  if (count_ < 1 || count_ > 256) {
    unavailable_ = true;
    return false;
  }
  try {
    cellStart_.assign(4097, 0);
    candidates_.clear();
    for (int32_t cell = 0; cell < 4096; ++cell) {
      const int32_t lo[3] = {(cell >> 8) * 16, (cell >> 4 & 15) * 16, (cell & 15) * 16};
      // Squared distances from each entry to the cell's nearest and farthest points.
      auto span = [&lo](int32_t channel, int32_t v, bool farthest) {
        const int32_t a = lo[channel], z = a + 15;
        const int32_t d = farthest ? std::max(std::abs(v - a), std::abs(v - z)) : v < a ? a - v : v > z ? v - z : 0;
        return d * d;
      };
      auto bound = [&](int32_t i, bool farthest) {
        return span(0, pal_[i].peRed, farthest) + span(1, pal_[i].peGreen, farthest) + span(2, pal_[i].peBlue, farthest);
      };
      int32_t limit = INT32_MAX;
      for (int32_t i = 0; i < count_; ++i) limit = std::min(limit, bound(i, true));
      // An entry farther than `limit` from the whole cell loses to the entry that set it
      // everywhere in the cell, ties included.
      for (int32_t i = 0; i < count_; ++i)
        if (bound(i, false) <= limit) candidates_.push_back(static_cast<uint8_t>(i));
      cellStart_[static_cast<size_t>(cell) + 1] = static_cast<uint32_t>(candidates_.size());
    }
    slots_.assign(size_t{1} << 16, TSlot{});
  } catch (const std::bad_alloc&) {
    slots_.clear();
    unavailable_ = true;
    return false;
  }
  return true;
}

int32_t TNearestColourCache::Search(int32_t r, int32_t g, int32_t b) const {
  const auto cell = static_cast<size_t>((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
  int32_t best = 0, bestDistance = INT32_MAX;
  for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
    const int32_t i = candidates_[k];
    const int32_t dr = r - pal_[i].peRed, dg = g - pal_[i].peGreen, db = b - pal_[i].peBlue;
    const int32_t d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return best;
}

void DitherToPalette(const dib& source, const dib& destination, const std::function<void(int32_t)>& progress) {
  if (!source.poi || !source.pmi || !destination.poi || !destination.pmi) return;
  const int32_t width = std::min(DibWidth(source), DibWidth(destination));
  const int32_t height = std::min(DibHeight(source), DibHeight(destination));
  const int32_t bits = DibBitCount(source), dbits = DibBitCount(destination);
  if (width <= 0 || height <= 0 || dbits > 8) return;
  // The palette as the destination's count word gives it, within what its depth can index.
  const int32_t count = std::clamp<int32_t>(destination.pal.num, 1, 1 << dbits);
  auto report = [&](int32_t percent) {
    if (progress) progress(percent);
  };
  std::vector<Error> rowA, rowB;
  try {
    rowA.assign(static_cast<size_t>(width) + 2, Error{});
    rowB.assign(static_cast<size_t>(width) + 2, Error{});
  } catch (const std::bad_alloc&) {
    return;
  }
  report(0);
  std::vector<Error>* here = &rowB;  // error arriving for the current row
  std::vector<Error>* below = &rowA;
  const PALETTEENTRY* pal = destination.pal.rgb0;
  const bool cached = int64_t{width} * height >= kNearestCacheMinPixels;
  TNearestColourCache nearest(pal, count);
  for (int32_t y = 0; y < height; ++y) {
    if (height > 1) report(static_cast<int32_t>(int64_t{y} * 100 / (height - 1)));
    std::swap(here, below);
    const bool forward = (y & 1) == 0;
    const int32_t dir = forward ? 1 : -1;
    const int32_t first = forward ? 0 : width - 1;
    // Entry x + 1 belongs to pixel x. The entry below the first pixel gets no share from a
    // pixel before it; the guards are only written.
    (*below)[static_cast<size_t>(first + 1)] = Error{};
    (*below)[0] = (*below)[static_cast<size_t>(width) + 1] = Error{};
    const uint8_t* row = DibRow(source, DibHeight(source) - 1 - y);
    Error* cur = here->data() + 1;
    Error* next = below->data() + 1;
    for (int32_t i = 0, x = first; i < width; ++i, x += dir) {
      int32_t c[3];
      SourceColour(source, bits, row, x, y, c);
      for (int ch = 0; ch < 3; ++ch) {
        const int32_t acc = cur[x][static_cast<size_t>(ch)];
        c[ch] = std::clamp(c[ch] + (acc + 8) / 16, 0, 255);
      }
      const int32_t index = cached ? nearest.Index(c[2], c[1], c[0]) : NearestPaletteIndex(pal, count, c[2], c[1], c[0]);
      setpixel(destination, x, y, static_cast<uint32_t>(index));
      const int32_t chosen[3] = {pal[index].peBlue, pal[index].peGreen, pal[index].peRed};
      for (size_t ch = 0; ch < 3; ++ch) {
        const int32_t e = c[ch] - chosen[ch];
        cur[x + dir][ch] += 7 * e;
        next[x - dir][ch] += 3 * e;
        next[x][ch] += 5 * e;
        next[x + dir][ch] = e;
      }
    }
  }
  report(0);
}

}  // namespace vellumor
