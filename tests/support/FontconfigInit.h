// fontconfig loads its configuration once per process, and its XML parser drops a block on the
// way (unreachable, fontconfig's own). Programs without Qt (which loads it on its own terms) load
// it here first under the leak check, so the leak report keeps only what the code under test
// leaks: every later fontconfig call is still checked.
#pragma once

#include <fontconfig/fontconfig.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace testsupport {

inline void LoadFontconfigOutsideLeakCheck() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler fontconfigconfiguration;
  FcInit();
#endif
  // Without a leak check there is nothing to keep apart: fontconfig loads when a font is first
  // looked up, and a run that shows no text (a page of paths) never pays for it.
}

}  // namespace testsupport
