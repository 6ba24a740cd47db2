// GetGlyphOutlineW on FreeType: a glyph's metrics and its outline in the native form, as the
// font selected into a context has it at that font's pixel height.
//
// The native buffer is a sequence of contours. Each opens with a 16-byte header (its byte size,
// TT_POLYGON_TYPE, the start point), followed by curve records of 4 bytes (kind, point count)
// and 8 bytes per point. Points are 16.16 fixed-point numbers, y up from the baseline. Straight
// runs are TT_PRIM_LINE records; quadratic curves TT_PRIM_QSPLINE records whose on-curve points
// between two controls are implied (their midpoint); cubic faces give TT_PRIM_CSPLINE records.
// Everything is little-endian.
#pragma once

#include <cstdint>

#include "platform/gdi/GdiFonts.h"

namespace vellumor::gdi {

inline constexpr uint32_t GGO_METRICS = 0;
inline constexpr uint32_t GGO_NATIVE = 2;
inline constexpr uint32_t TT_POLYGON_TYPE = 24;
inline constexpr uint16_t TT_PRIM_LINE = 1;
inline constexpr uint16_t TT_PRIM_QSPLINE = 2;
inline constexpr uint16_t TT_PRIM_CSPLINE = 3;

struct GLYPHMETRICS {
  uint32_t gmBlackBoxX = 0;
  uint32_t gmBlackBoxY = 0;
  POINT gmptGlyphOrigin;  // upper-left corner of the black box, y up from the baseline
  int16_t gmCellIncX = 0;
  int16_t gmCellIncY = 0;
};

// A 16.16 fixed-point number as the outline stores it.
struct FIXED {
  uint16_t fract = 0;
  int16_t value = 0;
};

struct MAT2 {
  FIXED eM11{0, 1}, eM12{0, 0}, eM21{0, 0}, eM22{0, 1};
};

// GGO_METRICS: fills metrics, returns 0 on success. GGO_NATIVE: with size 0 or buffer nullptr
// returns the buffer size the outline needs; else writes the outline when size covers it and
// returns its size. GDI_ERROR without a selected scalable font, for a character the face cannot
// load, or for a transform other than the identity.
uint32_t GetGlyphOutlineW(HDC dc, uint32_t ch, uint32_t format, GLYPHMETRICS* metrics, uint32_t size, void* buffer,
                          const MAT2* transform);

}  // namespace vellumor::gdi
