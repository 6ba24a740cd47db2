// The answer of "Change graphics area" in plain values, for callers that hand it to the path
// rewriter (whose own record of the change has the same name as the dialog's).
#pragma once

#include <cstdint>

namespace vellumor {

class TMainForm;

struct TChangeGraphicsAnswer {
  float zoom = 100, winkel = 0;  // percent; degrees, turning left
  bool setwidth = false, setline = false, setfill = false;
  float width = 1;
  uint32_t line = 0, fill = 0;  // 0x00BBGGRR
};

// Shows the dialog; false for any answer but OK.
bool AskChangeGraphics(TMainForm& f, TChangeGraphicsAnswer& answer);

}  // namespace vellumor
