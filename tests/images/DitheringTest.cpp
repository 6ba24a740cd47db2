// Error diffusion into a palette picture: exact colours carry no error, rows alternate their
// direction, error past a row's ends is dropped, and progress runs from 0 to 100 and back to 0.
#include "images/Dithering.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vellumor {
namespace {

// A 24-bit picture of greys given row by row from the top.
dib Greys(const std::vector<std::vector<int>>& rows) {
  dib d;
  newdib(d, static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 24);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      const auto v = static_cast<uint32_t>(rows[y][x]);
      setpixel(d, static_cast<int32_t>(x), static_cast<int32_t>(y), v | v << 8 | v << 16);
    }
  return d;
}

// Black (0) and white (1) pixels of the 1-bit result, row by row from the top, as "B" and "W".
std::string Dithered(const dib& source) {
  dib bw;
  newdib(bw, DibWidth(source), DibHeight(source), 1);
  DitherToPalette(source, bw);
  std::string s;
  for (int32_t y = 0; y < DibHeight(bw); ++y) {
    if (y) s += '/';
    for (int32_t x = 0; x < DibWidth(bw); ++x) s += getpixel(bw, x, y) ? 'W' : 'B';
  }
  return s;
}

TEST(Dithering, ErrorDiffusionByHand) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> rows;
    const char* expected;
  } cases[] = {
      // 130 is white (error -125), 130 - 54 = 76 black, 60 + 33 = 93 black.
      {"the first row runs left to right", {{130, 130, 60}}, "WBB"},
      // Over an exact white row, the second row starts at its right end: 60 black, 130 + 26 white,
      // 130 - 42 black.
      {"the second row runs right to left", {{255, 255, 255}, {130, 130, 60}}, "WWW/BWB"},
      // One pixel wide: only the 5 sixteenths below arrive (128 white, 128 - 39 black, 128 + 28 white ...).
      {"a single column passes error only downwards", {{128}, {128}, {128}, {128}, {128}}, "W/B/W/B/W"},
      {"exact colours carry no error", {{0, 255, 0, 255}, {255, 0, 255, 0}}, "BWBW/WBWB"},
  };
  for (const Case& c : cases) EXPECT_EQ(Dithered(Greys(c.rows)), c.expected) << c.what;
}

TEST(Dithering, PaletteSourcesAndDestinations) {
  // An 8-bit source reads its palette; a 4-bit destination takes the index of the nearest entry.
  dib source;
  newdib(source, 3, 1, 8);
  SetDibColor(source, 7, 250, 10, 10);
  SetDibColor(source, 9, 10, 10, 240);
  setpixel(source, 0, 0, 7);
  setpixel(source, 1, 0, 9);
  setpixel(source, 2, 0, 7);
  dib dest;
  newdib(dest, 3, 1, 4);
  for (int i = 0; i < 16; ++i) SetDibColor(dest, i, 128, 128, 128);
  SetDibColor(dest, 3, 255, 0, 0);
  SetDibColor(dest, 12, 0, 0, 255);
  DitherToPalette(source, dest);
  EXPECT_EQ(getpixel(dest, 0, 0), 3u);
  EXPECT_EQ(getpixel(dest, 1, 0), 12u);
  EXPECT_EQ(getpixel(dest, 2, 0), 3u);
}

TEST(Dithering, ProgressAndMissingPictures) {
  std::vector<int32_t> seen;
  const dib tall = Greys({{1}, {2}, {3}, {4}, {5}});
  dib bw;
  newdib(bw, 1, 5, 1);
  DitherToPalette(tall, bw, [&](int32_t p) { seen.push_back(p); });
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 0, 25, 50, 75, 100, 0}));

  seen.clear();
  dib flat;
  newdib(flat, 3, 1, 1);
  DitherToPalette(Greys({{1, 2, 3}}), flat, [&](int32_t p) { seen.push_back(p); });
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 0})) << "one row never moves the bar";

  seen.clear();
  DitherToPalette(dib{}, flat, [&](int32_t p) { seen.push_back(p); });
  DitherToPalette(tall, dib{}, [&](int32_t p) { seen.push_back(p); });
  EXPECT_TRUE(seen.empty());
}

TEST(Dithering, CachedNearestColourAnswersAsTheFullSearch) {
  // Duplicated entries and colours half way between two entries: the lowest index must win
  // through the table as in the search, on the first asking and on a remembered one.
  PALETTEENTRY pal[256]{};
  uint32_t state = 12345;
  auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16 & 255; };
  for (int i = 0; i < 256; ++i)
    pal[i] = PALETTEENTRY{static_cast<uint8_t>(next()), static_cast<uint8_t>(next()), static_cast<uint8_t>(next()), 0};
  pal[200] = pal[3];
  pal[10] = PALETTEENTRY{100, 100, 100, 0}, pal[11] = PALETTEENTRY{102, 100, 100, 0};
  for (const int count : {256, 16, 1}) {
    TNearestColourCache cache(pal, count);
    int differing = 0;
    for (int round = 0; round < 2; ++round) {
      state = 777;
      for (int i = 0; i < 20000; ++i) {
        const auto r = static_cast<int32_t>(next()), g = static_cast<int32_t>(next()), b = static_cast<int32_t>(next());
        differing += cache.Index(r, g, b) != NearestPaletteIndex(pal, count, r, g, b);
      }
      differing += cache.Index(101, 100, 100) != NearestPaletteIndex(pal, count, 101, 100, 100);
    }
    EXPECT_EQ(differing, 0) << count << " entries";
    if (count == 256) {
      EXPECT_EQ(cache.Index(101, 100, 100), 10) << "the tie goes to the lower index";
    }
  }
}

TEST(Dithering, LargePictureDithersAsASmallOne) {
  // Rows depend only on the rows above them: a picture just under the size that takes the colour
  // table (searching every pixel) must match the first rows of one that takes it.
  constexpr int32_t kWidth = 1024;
  const auto rows = static_cast<int32_t>(kNearestCacheMinPixels / kWidth);
  dib big, small;
  newdib(big, kWidth, rows, 24);
  newdib(small, kWidth, rows - 1, 24);
  for (int32_t y = 0; y < rows; ++y) {
    uint8_t* row = DibRow(big, rows - 1 - y);
    for (int32_t x = 0; x < kWidth; ++x) {
      row[3 * x] = static_cast<uint8_t>(x * 7 + y), row[3 * x + 1] = static_cast<uint8_t>(y * 3 ^ x);
      row[3 * x + 2] = static_cast<uint8_t>((x * y) >> 6);
    }
    if (y < rows - 1) std::memcpy(DibRow(small, rows - 2 - y), row, static_cast<size_t>(kWidth) * 3);
  }
  dib bigOut, smallOut;
  newdib(bigOut, kWidth, rows, 4);
  newdib(smallOut, kWidth, rows - 1, 4);
  for (dib* d : {&bigOut, &smallOut}) {
    for (int i = 0; i < 16; ++i)
      SetDibColor(*d, i, static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 13), static_cast<uint8_t>(i * 97));
  }
  DitherToPalette(big, bigOut);
  DitherToPalette(small, smallOut);
  int differing = 0;
  for (int32_t y = 0; y < rows - 1; ++y)
    differing += std::memcmp(DibRow(bigOut, rows - 1 - y), DibRow(smallOut, rows - 2 - y), static_cast<size_t>(kWidth) / 2) != 0;
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace vellumor
