// Whether the selection frames of a page's objects are those a paint would give now: the
// commands that measure the selection (rotate about its centre, align its edges) need a paint
// only when the view or the page's objects changed since the last one.
#pragma once

#include <cstdint>

namespace vellumor {

class TMainForm;

// Notes that the view just painted page nr (from 1) as the current page.
void NotePaintedFrames(TMainForm& form, int32_t nr);
// True when the last paint showed page nr as the current page with the view, zoom and object
// list it has now, and every selected text run of it has its frame.
bool PaintedFramesCurrent(TMainForm& form, int32_t nr);

}  // namespace vellumor
