// Drawings whose pixels follow their shape alone: an annotation's square or circle is drawn by the
// same calls at every whole-pixel place, so its pixels are those of its first drawing shifted.
// Each layer (one drawing call) is kept as the stamp that call leaves on a transparent image and
// replayed as the painter blends it; a shape whose replay does not give the calls' pixels over
// several backgrounds is drawn by the calls, as is one the canvas does not show whole and one
// seen for the first time (its stamp is made when it is seen again).
#pragma once

#include <QPainter>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>

#include "platform/gdi/Canvas.h"

namespace vellumor {

// Everything the layers' pixels depend on besides their whole-pixel place.
using TShapeStampKey = std::array<uint64_t, 8>;

// Draws `layers` layers onto the canvas from the stamps kept under key: draw(painter, layer)
// draws one with the painter as the caller's own drawing has it (antialiased, in the canvas's
// world coordinates, composing source over). `reach` holds every pixel the calls can touch, in
// world coordinates. False, with nothing drawn, where stamps cannot stand for the calls (the
// canvas is no plain 32-bit image under a whole-pixel shift, reach is not wholly on it and inside
// its clip, or is too large); the caller then draws.
bool PaintShapeStamped(gdi::TCanvas& canvas, const QRect& reach, const TShapeStampKey& key, int layers,
                       const std::function<void(QPainter&, int)>& draw);

// graphics.FillPath(colour, 255, path), graphics drawing on canvas, of a small opaque fill of at most six straight elements
// (a rectangle, a triangle), from stamps of its shape: the path's points, kept exactly relative
// to whole pixels, and its fill rule. False, with nothing drawn, where stamps cannot stand for
// the call (the graphics object transforms or clips, or does not antialias; see above).
bool FillSmallPathStamped(gdi::TGraphics& graphics, gdi::TCanvas& canvas, gdi::COLORREF colour,
                          const gdi::TGraphicsPath& path);

// How many shapes this thread has drawn from stamps.
uint64_t ShapesStamped();

}  // namespace vellumor
