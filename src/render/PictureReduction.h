// Large one-bit pictures drawn much smaller than their samples (scans, huge soft masks) are
// reduced straight from their packed bits to about their size on the device, each pixel the
// average of the samples it covers, instead of being widened to 8 and 32 bits at full size first.
#pragma once

#include <QImage>
#include <cstdint>

#include "images/PictureRec.h"
#include "platform/gdi/Canvas.h"

namespace vellumor {

// Whether a picture of d's size drawn over devw x devh device pixels is worth reducing first:
// one-bit, and at least twice as large as the device area in both directions.
bool WorthReducingBilevel(const dib& d, double devw, double devh);

// d reduced to w x h pixels (rows top-down, RGB32), each the palette colours of its box of
// samples weighed by their count; a null image for a picture that is not one-bit or a size < 1.
QImage ReduceBilevel(const dib& d, int32_t w, int32_t h);

// Draws `image` stretched over w x h logical units at (x, y) of the canvas (a negative size
// mirrors), sampled bilinearly between sample centres as other readers paint a picture marked
// /Interpolate: the canvas's own stretching keeps an enlarged picture's samples as sharp blocks.
void DrawSmoothlyEnlarged(gdi::TCanvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, const QImage& image);

}  // namespace vellumor
