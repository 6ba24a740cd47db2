// Test main for code without a window: takes the locale from the environment, so the same
// tests also run under a German locale.
#include <gtest/gtest.h>

#include <clocale>

#include "support/FontconfigInit.h"
#include "support/TestSupport.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  testsupport::LoadFontconfigOutsideLeakCheck();
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::ApplyLocaleRerunFilter();
  return RUN_ALL_TESTS();
}
