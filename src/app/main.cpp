// Vellumor: creates the application and its main window and runs the message loop.
#include <QApplication>
#include <cstdlib>

#include "app/MainForm.h"
#include "core/LargeBlocks.h"
#include "core/TempFolder.h"

int main(int argc, char** argv) {
  vellumor::KeepFreedHeapMemory();
  // Without a display the program still runs (batch verbs, CI) on Qt's offscreen platform.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vellumor"));
  QApplication::setApplicationDisplayName(QStringLiteral("Vellumor"));

  int result;
  {
    // The main window makes the program's other windows; its first show reads the options, the
    // "language" argument and the command line.
    vellumor::TMainForm form;
    form.show();
    result = QApplication::exec();
  }
  vellumor::RemovePrivateTempFolder();
  return result;
}
