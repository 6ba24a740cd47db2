// Test main for window code: one QApplication on the offscreen platform, with the settings
// folder pointed at a private temporary folder so no test touches the user's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>

#include "support/TestSupport.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static testsupport::TempDir config;
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  QApplication app(argc, argv);
  std::setlocale(LC_ALL, "");
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::ApplyLocaleRerunFilter();
  return RUN_ALL_TESTS();
}
