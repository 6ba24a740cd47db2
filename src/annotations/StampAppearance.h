// The built appearance of a standard stamp (icon 7..20), the same for the page view and the
// saved file: a slanted frame and the stamp's word as stroked glyph outlines in its colour.
#pragma once

#include <cstdint>
#include <string>

namespace vellumor {

struct TComment;
class TPdfWriter;

// The appearance content of standard stamp c. W is the width the word and its margins take; the
// box is 0 0 W+200 1200.
std::string StampAppearanceContent(const TComment& c, int32_t& W);
// A save traces the stamp when it has no appearance of its own or was changed since it was read:
// a stamp read with its own picture keeps it.
bool StampNeedsTrace(const TComment& c);
// Writes the traced appearance of c as the form object `appobj`; nothing without one.
void WriteStampAppearance(TPdfWriter& w, const TComment& c);

}  // namespace vellumor
