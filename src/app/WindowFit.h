// Every window the program shows fits the screen it opens on: a remembered placement from a
// larger screen, or a dialog whose controls ask for more room than the screen has, would leave
// controls beyond its edge.
#pragma once

class QWidget;

namespace vellumor {

// Shrinks and moves `window` into the available area of its screen.
void FitWindowToScreen(QWidget* window);
// From now on every top-level window is fitted as it is shown (once per process).
void FitEveryWindowToScreen();

}  // namespace vellumor
