// Test main for code without a window: takes the locale from the environment, so the same
// tests also run under a German locale.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <clocale>

#include "support/TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  {
    // fontconfig loads its configuration once per process, and its XML parser drops a block on
    // the way (unreachable, fontconfig's own). Loading it here keeps that out of the leak report
    // while every later fontconfig call of the code under test is still checked.
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler fontconfigconfiguration;
#endif
    FcInit();
  }
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::ApplyLocaleRerunFilter();
  return RUN_ALL_TESTS();
}
