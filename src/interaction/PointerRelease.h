// The release on the page view, and the mouse move's steps of the gestures it commits.
#pragma once

#include <Qt>
#include <cstdint>

namespace vellumor {

class TMainForm;
struct TScreenRect;
namespace gdi {
class TCanvas;
}

// The page view's release; x, y are window pixels of PaintBox1. The first gesture flag of the
// chain that is set finishes its gesture: selection drags become one matrix applied to the
// selected objects, the rubber band selects what it catches, a dragged path point is written back.
void PaintBox1MouseUp(TMainForm& f, Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y);
// The move's steps of the gestures the release commits (arming a selection move, the selection
// frame, the dragged path point, the tools' outlines, the rubber band, the hand); true when one
// took the move.
bool DragGestureMove(TMainForm& f, Qt::KeyboardModifiers shift, int32_t x, int32_t y);
// New frames (selectedhhrect) for the selected objects of the current page after the page was
// interpreted again: pictures and paths from their geometry, text runs left for the painter.
void RenderSelectionFrames(TMainForm& f);
// Moves rre onto edges of the current page's text runs within 2 pixels (10 inside the frame);
// draws the snap lines on canvas when one is given.
void SnapRectToObjects(TMainForm& f, gdi::TCanvas* canvas, TScreenRect& rre);

}  // namespace vellumor
