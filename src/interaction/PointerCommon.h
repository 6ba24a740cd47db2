// Small things the pointer's press, move and release code share.
#pragma once

#include <QAction>
#include <cstdint>

#include "interpret/PageObject.h"

namespace vellumor::pointer {

inline bool IsChecked(const QAction* a) { return a && a->isChecked(); }
// The save and restore entries of a clip are no object a user can select.
inline bool IsClipEntry(const ttext& o) { return o.saveclippath || o.restoreclippath; }
// The kinds a selection takes (the filters).
inline constexpr uint32_t kText = 1, kPaths = 2, kPictures = 4, kAnnots = 8;
// Qt's own cursors by their numbers in CursorNumber.
inline constexpr int32_t crArrow = -2, crCross = -3, crIBeam = -4, crSizeNS = -7, crSizeWE = -9;

}  // namespace vellumor::pointer
