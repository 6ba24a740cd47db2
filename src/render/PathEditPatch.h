// A point edit's rectangle waiting for the page view's next paint, which then renders that
// rectangle of the page alone over its kept rendering when nothing else changed meanwhile.
#pragma once

#include <cstdint>

namespace vellumor {

class TMainForm;

// Whether a point edit's rectangle waits for the next paint of the form's view.
bool PathPatchWaiting(const TMainForm& form);
// How many paints of the form's view showed a point edit by its rectangle alone.
uint64_t PathPatchPaints(const TMainForm& form);

}  // namespace vellumor
