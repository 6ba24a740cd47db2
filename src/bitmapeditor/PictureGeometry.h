// The bitmap editor's pixel moves: mirrored and turned copies, resizing, perspective, skew and
// bulge. The copies are new pictures (without pixels when one cannot be made); the editor window
// decides what they replace and takes the undo point.
#pragma once

#include <cstdint>

#include "bitmapeditor/PixelScope.h"

namespace vellumor {

// A new picture of di's size, depth and colour table, its pixels 0; without pixels on failure.
dib NewPictureLike(const dib& di, int32_t width, int32_t height);

dib FlipDibH(const dib& di);  // left to right
dib FlipDibV(const dib& di);  // top to bottom
dib RotLeft(const dib& di);   // 90 degrees counter-clockwise
dib RotRight(const dib& di);  // 90 degrees clockwise
dib Rot180(const dib& di);

// A new picture of breit x hoch (1..32767) from di: nearest pixel, or bilinear for a 24-bit
// picture that grows both ways when interpol is set (weights 1024 - f and f: white stays white).
dib Resize(const dib& di, int32_t breit, int32_t hoch, bool interpol);

// Redraws the 24-bit di from the unchanged copy `from`: first the selected pixels (all without a
// selection) in the background colour col2 (0x00BBGGRR), then every pixel of `from` at its place
// in the perspective (Persp: columns squeezed toward the middle row when Horz, rows toward the
// middle column otherwise, by up to |stark| percent) or the skew (stark percent of the width).
// Other depths, and a picture one pixel wide or high, stay as they are. False: stopped.
bool Perspektive(dib& di, const dib& from, const TPixelScope& scope, uint32_t col2, int32_t stark, bool Horz, bool Persp);

// Redraws the selected pixels of the 24-bit di from `from`, bulged outwards (wert > 1) or inwards
// (wert < 1) along the axes asked for; an axis one pixel long is left alone. False: stopped.
bool Woelben(dib& di, const dib& from, const TPixelScope& scope, double wert, bool horz, bool vert);

}  // namespace vellumor
