// Where a page's or a picture's content lies in a 24-bit picture (rows of blue-green-red triples,
// bottom-up, stride bytes apart), and the moves that centre it.
#pragma once

#include <cstdint>
#include <optional>

namespace vellumor {

// Columns and rows (from the bottom) that content touches, inclusive.
struct TPixelBounds {
  int32_t minx = 0, maxx = 0, miny = 0, maxy = 0;
};

// The pixels that are not pure white. None without such a pixel or without a picture.
std::optional<TPixelBounds> NonWhiteBounds(const uint8_t* rows, int32_t width, int32_t height, int64_t stride);

// The dark pixels: luminance (R x 30 + G x 59 + B x 11) / 100 below threshold. With ignorethin
// on, a column counts for minx and maxx only when it holds more than height / 20 dark pixels.
// None when nothing qualifies (no picture, nothing dark, no column dark enough).
std::optional<TPixelBounds> DarkBounds(const uint8_t* rows, int32_t width, int32_t height, int64_t stride,
                                       int32_t threshold, bool ignorethin);

// The move in view pixels that puts the dark part (b, in a w x h picture) of a picture shown at
// view rectangle x0, y0 (left, top) to x1, y1 (right, bottom) in the middle of a page of pagew x
// pageh view pixels; dy 0 when novertical. Integer arithmetic, divisions truncating.
struct TViewShift {
  int32_t dx = 0, dy = 0;
};
TViewShift ScannedPictureShift(const TPixelBounds& b, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                               int32_t y1, int32_t pagew, int32_t pageh, bool novertical);

// The translation (page units) that centres a selection of width x height whose top left corner
// lies left, top from the visible box's top left corner, in a visible box of boxw x boxh.
struct TPageShift {
  double tx = 0, ty = 0;
};
TPageShift CentringShift(double boxw, double boxh, double left, double top, double width, double height);

}  // namespace vellumor
