// The editor's tool cursors 1001 to 1018, drawn once: a cross-hair (or the tool's own point) with
// the tool's small sign beside it, black on a white rim so they show on any picture.
#pragma once

#include <QCursor>
#include <cstdint>

namespace vellumor {

// The cursor of that number; 1000 and unknown numbers give the arrow.
QCursor EditorCursor(int32_t number);

}  // namespace vellumor
