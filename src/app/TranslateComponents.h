// Translation of the texts of a window tree: captions, tool tips, list items and column titles
// are replaced in place by their translations through TranslateText.
#pragma once

class QObject;
class QProgressBar;

namespace vellumor {

// Translates root's window title when root is a window, then walks the objects below root level
// by level (each object's children from the last to the first) and translates each by its class.
// With the application object as root the walk starts at the parentless top-level windows.
// progress, when given, shows how far the current object's children are done (0 to 100).
void TranslateComponents(QObject* root, QProgressBar* progress = nullptr);

}  // namespace vellumor
