// Annotations and form fields moved and reshaped by their handles: the rectangle arithmetic of a
// handle drag, the move's start and feedback, and the release that commits it.
#pragma once

#include <cstdint>

#include "app/MainForm.h"
#include "interaction/PressContext.h"

namespace vellumor {

struct TComment;

// An annotation rectangle in inches (x from the page origin, y down from the page top).
struct TAnnotInchRect {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Applies handle `code` (1..8 corners and edge middles, 9 move) to the rectangle `cur` of an
// annotation whose rectangle was `start` when the drag began. (dx, dy): for 1..8 the new place
// of the grabbed corner of the rectangle grown by 10 pixels, for 9 the displacement, page
// pixels. f: page pixels per inch; mleft: the page box's left edge (units); grid: the form grid
// width in inches, 0 or less for none. Returns the code after the drag (an edge dragged past
// the opposite one turns into the mirrored handle). Other codes change nothing.
int32_t DragAnnotRect(int32_t code, const TAnnotInchRect& start, TAnnotInchRect& cur, int32_t dx, int32_t dy, double f,
                      float mleft, double grid);

// The line's rectangle becomes the box of its two end points, whose `lline` (relative to the
// rectangle at the drag start, ox1/oy1) is made relative to the new corner.
void FitRectToLine(TComment& c);

// The handle drag of the current annotation (acom) for the pointer at page pixels (x, y), from
// the rectangle and points it had at the press; may turn dragmod into its mirror.
void dragit(TMainForm& f, int32_t x, int32_t y);

// The move's steps of an annotation drag: the start once the pointer left the press by more
// than 5 pixels, and the live outline while it runs. True when the move was taken.
bool AnnotDragMove(TMainForm& f, const TMainForm::TPressContext& pc);

// The release of an annotation drag at page pixels pc.X, pc.Y: commits the rectangles, points
// and pop-ups, takes one undo level of the page and marks the document modified. A release
// without a move in between changes nothing.
void CommitAnnotDrag(TMainForm& f, const TMainForm::TPressContext& pc);

}  // namespace vellumor
