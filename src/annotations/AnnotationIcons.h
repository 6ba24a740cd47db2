// The page view's drawing of annotation icons and edit handles on a canvas, in pixels: the icons
// of text annotations with the canvas's pen and brush, the square handles of line ends and of
// the points of polylines, polygons and ink.
#pragma once

#include <QPoint>
#include <cstdint>
#include <vector>

#include "interpret/PageObject.h"
#include "platform/gdi/Canvas.h"

namespace vellumor {

// Icon kind (0 "/Comment" .. 6 "/Help") into rre; other kinds draw nothing. Texts take the
// brush colour; icons 0 and 2 leave their pen width, 5 and 6 their brush on the canvas.
void DrawAnnotationIcon(gdi::TCanvas& canvas, const TScreenRect& rre, int32_t kind);
// The handles of a line's two ends and, with withline, the line between them (opaque red).
void DrawLineHandles(gdi::TCanvas& canvas, float x1, float y1, float x2, float y2, bool withline);
// A chain of points with a handle on each; a polygon's chain is closed.
void DrawPointChain(gdi::TCanvas& canvas, const std::vector<QPoint>& points, bool polygon);

}  // namespace vellumor
