// Test main for window code: one QApplication on the offscreen platform, with the settings
// folder pointed at a private temporary folder so no test touches the user's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "support/TestSupport.h"

namespace {

// Each test starts with an empty settings folder and no keys held, as in a process of its own: a
// window that closes stores its options and placement there, which the next test's window would read.
class FreshStart : public ::testing::EmptyTestEventListener {
 public:
  explicit FreshStart(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void OnTestStart(const ::testing::TestInfo&) override {
    // A test's last key or button event with Shift or Alt leaves those held for the next test
    // (the offscreen platform reports the last event's modifiers); a key release with none
    // lets them go, as a real keyboard would.
    if (QGuiApplication::queryKeyboardModifiers() != Qt::NoModifier) {
      QWidget sink;
      QTest::keyRelease(&sink, Qt::Key_Alt, Qt::NoModifier);
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
      std::filesystem::remove_all(entry.path(), ec);
    }
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static testsupport::TempDir config;
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  QApplication app(argc, argv);
  std::setlocale(LC_ALL, "");
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::ApplyLocaleRerunFilter();
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart(config.path()));
  return RUN_ALL_TESTS();
}
