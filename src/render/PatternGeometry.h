// Small geometry of tiling patterns: the linear part of a pattern matrix applied to vectors and
// box corners, and the modulus that places a device pixel within its cell.
#pragma once

#include <cstdint>

#include "interpret/PageObject.h"

namespace vellumor {

// (a x + c y, b x + d y): the matrix without its translation.
inline void TransformVector(float x, float y, const TMatrixx& m, float& ox, float& oy) {
  ox = m.a * x + m.c * y;
  oy = m.b * x + m.d * y;
}

// Both corners (x1, y1), (x2, y2) of a box through TransformVector.
inline void TransformRectVectors(const float box[4], const TMatrixx& m, float out[4]) {
  TransformVector(box[0], box[1], m, out[0], out[1]);
  TransformVector(box[2], box[3], m, out[2], out[3]);
}

// The matrix that maps by `first`, then by `second`.
inline TMatrixx ThenMatrix(const TMatrixx& first, const TMatrixx& second) {
  return TMatrixx{first.a * second.a + first.b * second.c,
                  first.a * second.b + first.b * second.d,
                  first.c * second.a + first.d * second.c,
                  first.c * second.b + first.d * second.d,
                  first.e * second.a + first.f * second.c + second.e,
                  first.e * second.b + first.f * second.d + second.f};
}

// v mod m in 0 .. m - 1 for m > 0, also for negative v; 0 for m <= 0.
inline int32_t PositiveMod(int32_t v, int32_t m) {
  if (m <= 0) return 0;
  return ((v % m) + m) % m;
}

}  // namespace vellumor
