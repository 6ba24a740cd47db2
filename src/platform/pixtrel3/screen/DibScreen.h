// The imaging library's calls that draw on the screen: a picture's rectangle stretched into a
// rectangle of a painter, and an ellipse outline in the painter's current pen (rubber bands).
#pragma once

#include <QPainter>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// Draws the source rectangle of the picture (left, start row counted from the bottom row, width,
// height) into the destination rectangle, nearest neighbour, with the picture's own colours.
// Destination pixels whose source lies outside the picture are left as they are. Only as many
// pixels as the destination has are converted, whatever the zoom. `unused` and `rop` stand for
// the platform's arguments: every caller copies.
void StretchDrawDib(QPainter& painter, int32_t destLeft, int32_t destTop, int32_t destWidth, int32_t destHeight,
                    const dib& d, int32_t srcLeft, int32_t srcBottomRow, int32_t srcWidth, int32_t srcHeight,
                    int32_t unused = 0, int32_t rop = 0);

// The outline of the ellipse in the box from (x1, y1) to (x2, y2), in the painter's pen and
// composition mode (XOR for rubber bands), no fill.
void ScreenEllipse(QPainter& painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

}  // namespace vellumor
