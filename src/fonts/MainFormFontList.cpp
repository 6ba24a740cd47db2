// The font list of the document.
#include "app/MainForm.h"

namespace vellumor {}  // namespace vellumor
