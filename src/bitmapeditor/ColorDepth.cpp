/*
 * Converts a picture to fewer bits per pixel in two stages: first a colour table is settled,
 * either fixed or gathered by counting the picture's colours, then pixels are mapped to indexes in
 * it by threshold, nearest colour, ordered pattern or error diffusion. The order matters because
 * the mapping reads the table back from the new picture. Failure and a stop both show as a picture
 * without pixels, which callers have to test for. The ordered pattern depends on the exact layout
 * of the standard 256-colour table, so the two belong together. Palette files and colour counting
 * stand apart from the conversion.
 */
#include "bitmapeditor/ColorDepth.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <new>
#include <system_error>
#include <vector>

#include "images/Dithering.h"

namespace vellumor {

namespace {

PALETTEENTRY Entry(int32_t r, int32_t g, int32_t b) {
  return PALETTEENTRY{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 0};
}

// A new palette picture of di's size whose colour table holds the n entries.
dib NewPalettePicture(const dib& di, int32_t bits, const PALETTEENTRY* entries, int32_t n) {
  // When newdib yields no pixels, the empty picture is returned before its table is touched, and
  // the caller checks poi.
  dib out;
  newdib(out, DibWidth(di), DibHeight(di), bits);
  if (!out.poi) return out;
  for (int32_t i = 0; i < n; ++i) SetDibColor(out, i, entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
  out.pal.num = static_cast<uint16_t>(n);
  return out;
}

// The colour of pixel (x, y from the top) as red, green, blue, whatever the depth.
void PixelColour(const dib& d, int32_t x, int32_t y, int32_t& r, int32_t& g, int32_t& b) {
  const uint32_t v = getpixel(d, x, y);
  if (DibBitCount(d) <= 8) {
    const PALETTEENTRY& e = d.pal.rgb0[v & 255];
    r = e.peRed, g = e.peGreen, b = e.peBlue;
  } else {
    // Above 8 bits getpixel's value carries red in the lowest byte, the reverse of the blue-first
    // order in the row bytes.
    r = static_cast<int32_t>(v & 255), g = static_cast<int32_t>(v >> 8 & 255), b = static_cast<int32_t>(v >> 16 & 255);
  }
}

}  // namespace

const std::array<PALETTEENTRY, 16>& StandardPalette16() {
  static const std::array<PALETTEENTRY, 16> palette = {
      Entry(0, 0, 0),     Entry(128, 0, 0),   Entry(0, 128, 0),   Entry(128, 128, 0),
      Entry(0, 0, 128),   Entry(128, 0, 128), Entry(0, 128, 128), Entry(192, 192, 192),
      Entry(128, 128, 128), Entry(255, 0, 0), Entry(0, 255, 0),   Entry(255, 255, 0),
      Entry(0, 0, 255),   Entry(255, 0, 255), Entry(0, 255, 255), Entry(255, 255, 255)};
  return palette;
}

const std::array<PALETTEENTRY, 256>& StandardPalette256() {
  // Built once, on the first call. The groups are appended in index order and must total 256: 10
  // fixed colours, 13 greys and 6 dark colours fill 0-28, the cube adds 204, 13 greys fill 233-245
  // and 10 fixed colours end the table. One entry more or less would shift the last group or
  // overrun the array.
  static const std::array<PALETTEENTRY, 256> palette = [] {
    std::array<PALETTEENTRY, 256> p{};
    size_t i = 0;
    for (const PALETTEENTRY& e : {Entry(0, 0, 0), Entry(128, 0, 0), Entry(0, 128, 0), Entry(128, 128, 0), Entry(0, 0, 128),
                                  Entry(128, 0, 128), Entry(0, 128, 128), Entry(192, 192, 192), Entry(192, 220, 192),
                                  Entry(166, 202, 240)})
      p[i++] = e;
    for (int v : {4, 8, 12, 17, 22, 28, 34, 41, 85, 77, 66, 57, 129}) p[i++] = Entry(v, v, v);
    for (const PALETTEENTRY& e : {Entry(129, 0, 0), Entry(0, 129, 0), Entry(129, 129, 0), Entry(0, 0, 129),
                                  Entry(129, 0, 129), Entry(0, 129, 129)})
      p[i++] = e;
    auto corner = [](int v) { return v == 0 || v == 255; };
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) {
          const int R = 51 * r, G = 51 * g, B = 51 * b;
          // The eight corners, such as (255, 0, 0), already stand among the fixed colours, so
          // adding them here would only duplicate them.
          if (corner(R) && corner(G) && corner(B)) continue;
          // Dropping these four brings the cube from 208 to 204 entries; DepthDownTo sends such
          // colours to pure green or pure blue instead.
          if ((R == 51 && G == 255 && B == 0) || (R == 0 && G == 255 && B == 51) || (R == 51 && G == 0 && B == 255) ||
              (R == 0 && G == 51 && B == 255))
            continue;
          p[i++] = Entry(R, G, B);
        }
    for (int v : {193, 95, 119, 134, 150, 203, 178, 215, 221, 227, 234, 241, 248}) p[i++] = Entry(v, v, v);
    for (const PALETTEENTRY& e : {Entry(255, 251, 240), Entry(160, 160, 164), Entry(128, 128, 128), Entry(255, 0, 0),
                                  Entry(0, 255, 0), Entry(255, 255, 0), Entry(0, 0, 255), Entry(255, 0, 255),
                                  Entry(0, 255, 255), Entry(255, 255, 255)})
      p[i++] = e;
    return p;
  }();
  return palette;
}

int32_t Halftone8x8(int32_t x, int32_t y) {
  static constexpr uint8_t kThresholds[64] = {0,  38, 9,  47, 2,  40, 11, 50, 25, 12, 35, 22, 27, 15, 37, 24,
                                              6,  44, 3,  41, 8,  47, 5,  43, 31, 19, 28, 15, 34, 21, 31, 18,
                                              1,  39, 11, 49, 0,  39, 10, 48, 27, 14, 36, 23, 26, 13, 35, 23,
                                              7,  46, 4,  43, 7,  45, 3,  42, 33, 20, 30, 17, 32, 19, 29, 16};
  // x picks the group of eight and y the place within it, so (1, 2) reads element 10, which is 35.
  // The & 7 repeats the pattern every eight pixels.
  return kThresholds[8 * (x & 7) + (y & 7)];
}

void SortColorCounts(uint16_t* counts, uint16_t* keys, int32_t lo, int32_t hi) {
  // The recursion goes into the smaller part only: 32768 equal counts must not nest 32768 deep.
  while (lo < hi) {
    int32_t i = lo, j = hi;
    // The pivot is copied by value because the swaps below may move the element it came from.
    const uint16_t pivot = counts[(lo + hi) >> 1];
    do {
      while (counts[i] < pivot) ++i;
      while (pivot < counts[j]) --j;
      // Swapping equal counts too moves both indexes on, so a run of equal counts still splits
      // near the middle. Afterwards lo..j holds nothing above the pivot and i..hi nothing below
      // it.
      if (i <= j) {
        std::swap(counts[i], counts[j]);
        std::swap(keys[i], keys[j]);
        ++i, --j;
      }
    } while (i <= j);
    // The smaller part holds at most half the range, so 32768 counts nest about 15 calls deep; the
    // loop carries on with the larger part.
    if (j - lo < hi - i) {
      if (lo < j) SortColorCounts(counts, keys, lo, j);
      lo = i;
    } else {
      if (i < hi) SortColorCounts(counts, keys, i, hi);
      hi = j;
    }
  }
}

// Colours are counted under a 15-bit key of three 5-bit fields, so shift must be at least 3 and n
// at most 32768. When the picture has fewer distinct keys than n, the remaining entries come from
// keys with a count of zero.
void BuildPopularPalette(const dib& source, int32_t n, int32_t shift, PALETTEENTRY* out) {
  std::vector<uint16_t> counts(32768, 0), keys(32768);
  for (size_t k = 0; k < keys.size(); ++k) keys[k] = static_cast<uint16_t>(k);
  const int32_t w = DibWidth(source), h = DibHeight(source), bits = DibBitCount(source);
  for (int32_t y = 0; y < h && source.poi; ++y) {
    const uint8_t* row = DibRow(source, h - 1 - y);
    for (int32_t x = 0; x < w; ++x) {
      int32_t r, g, b;
      if (bits == 24) {
        b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      } else if (bits == 8) {
        const PALETTEENTRY& e = source.pal.rgb0[row[x]];
        r = e.peRed, g = e.peGreen, b = e.peBlue;
      } else {
        continue;
      }
      // Example with shift 4: (200, 100, 50) is cut to 12, 6, 3, key 12 x 1024 + 6 x 32 + 3 =
      // 12483, and comes back as (192, 96, 48).
      const auto key = static_cast<size_t>((r >> shift) * 1024 + (g >> shift) * 32 + (b >> shift));
      // Halving everything keeps the frequent colours ahead and makes room for the increment; a
      // colour seen once drops to 0.
      if (counts[key] == 65535)
        for (uint16_t& c : counts) c = static_cast<uint16_t>(c / 2);
      ++counts[key];
    }
  }
  SortColorCounts(counts.data(), keys.data(), 0, 32767);
  for (int32_t j = 0; j < n; ++j) {
    // The sort is ascending, so the most frequent key is the last one.
    const int32_t key = keys[static_cast<size_t>(32767 - j)];
    out[j] = Entry(key / 1024 << shift, key / 32 % 32 << shift, key % 32 << shift);
  }
}

dib DepthDownTo(const dib& di, const TDepthDownChoice& choice, const TPixelScope& scope) {
  const int32_t bits = DibBitCount(di), w = DibWidth(di), h = DibHeight(di);
  dib out;
  if (!di.poi || w <= 0 || h <= 0) return out;
  // Only a step down is accepted; a picture already at the wanted depth gives the empty result.
  const bool fromOk = choice.nbpp == 1   ? bits == 24 || bits == 8 || bits == 4
                      : choice.nbpp == 4 ? bits == 24 || bits == 8
                      : choice.nbpp == 8 ? bits == 24
                                         : false;
  if (!fromOk) return out;
  std::array<PALETTEENTRY, 256> palette{};
  int32_t count = 2;
  if (choice.nbpp == 1) {
    palette[0] = Entry(0, 0, 0), palette[1] = Entry(255, 255, 255);
  } else if (choice.nbpp == 4) {
    count = 16;
    if (choice.optimised) {
      const int32_t n = std::clamp(choice.colours, 1, 16);
      PALETTEENTRY popular[16];
      BuildPopularPalette(di, n, 5, popular);
      // Slots past n repeat the most frequent colour, so the table offers no colour beyond the n
      // chosen.
      std::fill(palette.begin(), palette.begin() + 16, popular[0]);
      std::copy(popular, popular + n, palette.begin());
    } else {
      std::copy(StandardPalette16().begin(), StandardPalette16().end(), palette.begin());
    }
  } else {
    count = 256;
    if (choice.optimised && choice.merge) {
      // The twenty system colours stay; fewer than 22 colours would leave the popular ones none.
      if (choice.colours < 22) return out;
      palette = StandardPalette256();
      // Only the middle is cleared; the fixed colours at 0-9 and 246-255 stay where they are.
      std::fill(palette.begin() + 10, palette.begin() + 246, Entry(0, 0, 0));
      // The twenty fixed colours count towards the wanted number: 100 leaves 80 popular ones in
      // entries 10-89, and 256 leaves 236, which fill 10-245 exactly.
      const int32_t n = std::min(choice.colours, 256) - 20;
      BuildPopularPalette(di, n, 4, palette.data() + 10);
    } else if (choice.optimised) {
      const int32_t n = std::clamp(choice.colours, 1, 256);
      PALETTEENTRY popular[256];
      BuildPopularPalette(di, n, 4, popular);
      palette.fill(popular[0]);
      std::copy(popular, popular + n, palette.begin());
    } else {
      palette = StandardPalette256();
    }
  }
  out = NewPalettePicture(di, choice.nbpp, palette.data(), count);
  if (!out.poi) return out;
  // Error diffusion serves all three target depths and reports its own progress, so it leaves
  // before the pixel loop.
  if (choice.method == TDepthMethod::floydsteinberg) {
    bool stopped = false;
    // The callback returns nothing, so a stop is only remembered and the result is freed once the
    // dithering has returned. After a stop, Report is not asked again.
    DitherToPalette(di, out, [&](int32_t percent) { stopped = stopped || !scope.Report(percent); });
    if (stopped) FreeDib(out);
    return out;
  }
  if (!scope.Report(0)) {
    FreeDib(out);
    return out;
  }
  // The ordered pattern rounds to steps of 51, which only the standard 256-colour table provides.
  // With another 4- or 8-bit table this choice falls through to the nearest colour.
  const bool ordered = choice.method == TDepthMethod::ordered && choice.nbpp == 8 && !choice.optimised;
  const PALETTEENTRY* pal = out.pal.rgb0;
  // The product is taken in 64 bits because width times height can pass the int32_t range.
  const bool cached = int64_t{w} * h >= kNearestCacheMinPixels;
  TNearestColourCache nearest(pal, count);
  for (int32_t y = 0; y < h; ++y) {
    if (!scope.ReportRow(y, h)) {
      FreeDib(out);
      return out;
    }
    for (int32_t x = 0; x < w; ++x) {
      int32_t r, g, b;
      PixelColour(di, x, y, r, g, b);
      uint32_t index;
      if (choice.nbpp == 1) {
        // A 24-bit source uses the plain mean, a palette source the weighted luminance, so pure
        // green is 85 and black from the first but 150 and white from the second.
        const int32_t level = bits == 24 ? (r + g + b) / 3 : (r * 30 + g * 59 + b * 11) / 100;
        index = level > 127 ? 1 : 0;
      } else if (ordered) {
        // Rows counted in storage order, from the bottom.
        const int32_t t = Halftone8x8(x, h - 1 - y);
        // Example: 100 is level 1 with remainder 49, so threshold 38 lifts it to level 2 (102) and
        // threshold 50 leaves it at 51. 255 has remainder 0 and stays at level 5, so no level
        // passes 5.
        auto level = [t](int32_t v) { return v / 51 + (v % 51 > t ? 1 : 0); };
        int32_t R = 51 * level(r), G = 51 * level(g), B = 51 * level(b);
        // The near-corners left out of the cube fall on the pure colours.
        if ((R == 51 && G == 255 && B == 0) || (R == 0 && G == 255 && B == 51)) R = 0, G = 255, B = 0;
        if ((R == 51 && G == 0 && B == 255) || (R == 0 && G == 51 && B == 255)) R = 0, G = 0, B = 255;
        // Every such colour stands in the table (the corners among the fixed colours).
        index = static_cast<uint32_t>(NearestPaletteIndex(pal, 256, R, G, B));
      } else {
        index = static_cast<uint32_t>(cached ? nearest.Index(r, g, b) : NearestPaletteIndex(pal, count, r, g, b));
      }
      setpixel(out, x, y, index);
    }
  }
  // The answer is ignored: the picture is complete, so a stop asked for now no longer discards it.
  scope.Report(0);
  return out;
}

bool ReadPaletteFile(const std::filesystem::path& file, LPAL& pal) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // One byte more than a valid file, so that a longer file shows up as 1029 bytes read and is
  // refused.
  uint8_t bytes[1029];
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  // pal is written only after the size and version checks, so a refused file leaves it unchanged.
  if (in.gcount() != 1028) return false;
  const uint16_t version = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  if (version != 768) return false;
  pal.ver = version;
  pal.num = static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
  for (int i = 0; i < 256; ++i)
    pal.rgb0[i] = PALETTEENTRY{bytes[4 + 4 * i], bytes[5 + 4 * i], bytes[6 + 4 * i], bytes[7 + 4 * i]};
  return true;
}

bool WritePaletteFile(const std::filesystem::path& file, const LPAL& pal) {
  uint8_t bytes[1028];
  // Version 768 is 0x0300, stored low byte first, as ReadPaletteFile puts it together.
  bytes[0] = 0x00, bytes[1] = 0x03;
  bytes[2] = static_cast<uint8_t>(pal.num & 255), bytes[3] = static_cast<uint8_t>(pal.num >> 8);
  for (int i = 0; i < 256; ++i) {
    bytes[4 + 4 * i] = pal.rgb0[i].peRed, bytes[5 + 4 * i] = pal.rgb0[i].peGreen;
    bytes[6 + 4 * i] = pal.rgb0[i].peBlue, bytes[7 + 4 * i] = pal.rgb0[i].peFlags;
  }
  // Written beside the target and renamed over it: a failed write leaves the old file.
  std::filesystem::path temp = file;
  temp += ".new";
  {
    // The inner block closes the stream before the rename, which some systems refuse for an open
    // file.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(bytes), sizeof bytes) || !out.flush()) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

int64_t CountColors(const dib& di, const TPixelScope& scope) {
  const int32_t w = DibWidth(di), h = DibHeight(di), bits = DibBitCount(di);
  if (!di.poi || w <= 0 || h <= 0) return 0;
  int64_t count = 0;
  if (bits == 24) {
    std::vector<uint64_t> seen;
    try {
      // One bit for each of the 2^24 possible colours, in 262144 words of 64 bits.
      seen.assign((size_t{1} << 24) / 64, 0);
    } catch (const std::bad_alloc&) {
      return -1;
    }
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* p = DibRow(di, h - 1 - y);
      for (int32_t x = 0; x < w; ++x, p += 3) {
        if (scope.mask && !scope.Selected(x, y)) continue;
        // The channel order does not matter here; different colours only need different numbers.
        const uint32_t bit = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        // The upper bits choose the word and the low six the bit within it: colour number 130 is
        // bit 2 of word 2.
        uint64_t& word = seen[bit >> 6];
        const uint64_t mask = uint64_t{1} << (bit & 63);
        if (!(word & mask)) word |= mask, ++count;
      }
    }
    return count;
  }
  if (bits > 8) return 0;
  // Indexes are counted, not colours, so two palette entries of the same colour count as two when
  // both are used.
  bool seen[256] = {};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (scope.mask && !scope.Selected(x, y)) continue;
      const uint32_t v = getpixel(di, x, y) & 255;
      if (!seen[v]) seen[v] = true, ++count;
    }
  return count;
}

}  // namespace vellumor
