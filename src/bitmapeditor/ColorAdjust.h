// The bitmap editor's colour adjustments: one rule per colour, applied to the palette of a 4- or
// 8-bit picture (its pixels keep their indexes, so a selection does not matter) or to the selected
// pixels of a 24-bit picture. None takes an undo point: the frame does before calling. Each
// returns false when the scope's progress asked it to stop; the frame then puts its undo point
// back. Pictures of 16 or 32 bits are left as they are: the editor keeps its pictures at 1, 4, 8
// or 24 bits.
#pragma once

#include <cstdint>

#include "bitmapeditor/PixelScope.h"

namespace vellumor {

// Luminance as the editor reckons it: (R x 30 + G x 59 + B x 11) div 100.
inline int32_t EditorLuminance(int32_t r, int32_t g, int32_t b) { return (r * 30 + g * 59 + b * 11) / 100; }

// c' = 255 - c; a 1-bit picture has every byte of every row inverted, selection ignored.
bool DibInvert(dib& di, const TPixelScope& scope);
// R' = G' = B' = luminance.
bool DibGrayscale(dib& di, const TPixelScope& scope);
// c' = 128 + (c - 128) x (sat + 100) div 100, sat -100..100.
bool Saettigung(dib& di, const TPixelScope& scope, int32_t sat);
// White at or above hi, black at or below sa, else every channel shifted by mi - 128.
bool HighMidShadow(dib& di, const TPixelScope& scope, int32_t hi, int32_t mi, int32_t sa);
// Each channel scaled by (amount + 100) / 100, amounts -100..100.
bool RedGreenBlue(dib& di, const TPixelScope& scope, int32_t red, int32_t green, int32_t blue);
// The hue and saturation given, the colour's own lightness.
bool Colorize(dib& di, const TPixelScope& scope, int32_t farbe, int32_t satt);
// c' = 2c - 256 x (c / 256)^gam, rounded; gam 0.1..8.9, 1 changes nothing.
bool Gamma(dib& di, const TPixelScope& scope, double gam);
// The luminance range found stretched over 0..255.
bool StretchHistogramm(dib& di, const TPixelScope& scope);
// The `faktor` low bits of every channel cleared (1..7).
bool DibPoster(dib& di, const TPixelScope& scope, int32_t faktor);
// Colours whose channels add up to at least 765 - 3 x faktor inverted.
bool DibSolar(dib& di, const TPixelScope& scope, int32_t faktor);
// c' = c + amount, -127..127; 1-bit palettes too.
bool Helligkeit(dib& di, const TPixelScope& scope, int32_t amount);
// Contrast 0..200 about 127, 100 changes nothing; 1-bit palettes too.
bool Kontrast(dib& di, const TPixelScope& scope, int32_t amount);

}  // namespace vellumor
