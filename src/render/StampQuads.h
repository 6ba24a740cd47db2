// A stamp layer's pixels regrouped for replay four at a time: each row's pixels go into runs of
// four neighbours (a gap inside a run holds 0, which leaves its surface pixel exactly as it was),
// each pixel in exactly one run. Replaying the runs blends every pixel as the pixel-by-pixel
// replay does (PixelOver), with one vector operation per run where the processor has them.
#pragma once

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/PixelBlend.h"

namespace vellumor {

struct TStampQuad {
  int32_t row = 0, col = 0;  // in the stamp
  std::array<uint32_t, 4> v{};
};

using TStampQuads = std::vector<TStampQuad>;

// From pixels given as (offset in rows of `side` pixels, premultiplied value) in increasing
// order; side at least 4.
template <typename Pixels>
TStampQuads StampQuadsOf(const Pixels& pixels, int32_t side) {
  TStampQuads quads;
  for (const auto& [at, v] : pixels) {
    const auto row = static_cast<int32_t>(at / static_cast<uint32_t>(side));
    const auto col = static_cast<int32_t>(at % static_cast<uint32_t>(side));
    if (quads.empty() || quads.back().row != row || col >= quads.back().col + 4) {
      // A run reaching past the row's end starts earlier: the columns it shares with the run
      // before it stay 0, as the pixels come in order.
      quads.push_back(TStampQuad{row, std::min(col, side - 4), {}});
    }
    quads.back().v[static_cast<size_t>(col - quads.back().col)] = v;
  }
  return quads;
}

// Replays the runs over the surface whose stamp's first pixel is at bits.
inline void ReplayStampQuads(uchar* bits, qsizetype stride, const TStampQuads& quads) {
#if defined(__SSE2__)
  const __m128i colormask = _mm_set1_epi32(0x00ff00ff);
  const __m128i half = _mm_set1_epi16(0x80);
  for (const TStampQuad& q : quads) {
    uchar* at = bits + q.row * stride + static_cast<qsizetype>(q.col) * 4;
    const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q.v.data()));
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // 255 - the source's alpha, in both 16-bit halves of each pixel.
    __m128i ia = _mm_srli_epi32(src, 24);
    ia = _mm_sub_epi16(colormask, _mm_or_si128(ia, _mm_slli_epi32(ia, 16)));
    __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(dst, 8), ia);
    __m128i rb = _mm_mullo_epi16(_mm_and_si128(dst, colormask), ia);
    rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
    ag = _mm_andnot_si128(colormask, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_add_epi32(src, _mm_or_si128(ag, rb)));
  }
#else
  for (const TStampQuad& q : quads) {
    auto* d = reinterpret_cast<uint32_t*>(bits + q.row * stride) + q.col;
    for (size_t i = 0; i < 4; ++i) d[i] = PixelOver(q.v[i], d[i]);
  }
#endif
}

}  // namespace vellumor
