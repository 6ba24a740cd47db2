// The vertex markers of a selected path: a 6-pixel square at each point, filled at half opacity
// and outlined in black. A page with everything selected shows thousands of them on every repaint,
// so they are blitted from stamps rendered once per sub-pixel place instead of rasterized each time.
#pragma once

#include <QPoint>
#include <array>

#include "platform/gdi/Canvas.h"

namespace vellumor {

// One marker with its top left at (x, y), GDI+ device points of the canvas, filled with `fill`.
// The pixels are those of gdi::TGraphics filling and then outlining the square with antialiasing.
void DrawVertexMarker(gdi::TCanvas& canvas, float x, float y, gdi::COLORREF fill);

// How many markers this thread has drawn from stamps.
uint64_t VertexMarkersStamped();

// The translucent quadrilateral over a selected text run: corners in outline order, whole device
// points of the canvas; filled yellow at half opacity (a quarter with mode 1) and outlined
// dash-dot in black (a quarter opaque with mode 1). The pixels are those of gdi::TGraphics
// filling and then outlining it with antialiasing; they come from stamps kept per shape, as a
// repaint draws the same marks again.
void DrawTextMarkQuad(gdi::TCanvas& canvas, const std::array<QPoint, 4>& corners, int32_t mode);

// How many text marks this thread has drawn from stamps.
uint64_t TextMarksStamped();
// How many of them had their outline from stamps too.
uint64_t TextMarkOutlinesStamped();

}  // namespace vellumor
