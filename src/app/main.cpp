// Vellumor: creates the application and its main window and runs the message loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/FirstPageStart.h"
#include "app/MainForm.h"
#include "core/LargeBlocks.h"
#include "core/TempFolder.h"

int main(int argc, char** argv) {
  vellumor::KeepFreedHeapMemory();
  // Without a display the batch verbs still run, on Qt's offscreen platform.
  const bool nodisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM");
  if (nodisplay) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  QApplication app(argc, argv);
  // A window nobody can see would wait for ever: say why instead.
  if (nodisplay && !vellumor::TMainForm::IsBatchCommandLine(QCoreApplication::arguments())) {
    std::fputs("vellumor: no display to show the window on (DISPLAY is not set); start it in a desktop "
               "session or under xvfb-run. The batch verbs run without one.\n",
               stderr);
    return 2;
  }
  QApplication::setApplicationName(QStringLiteral("Vellumor"));
  QApplication::setApplicationDisplayName(QStringLiteral("Vellumor"));

  int result;
  {
    // The main window makes the program's other windows; its first show reads the options, the
    // "language" argument and the command line.
    // A file on the command line shows its first page before the rest is read.
    vellumor::AllowFirstPageStart(true);
    vellumor::TMainForm form;
    form.show();
    result = QApplication::exec();
  }
  vellumor::RemovePrivateTempFolder();
  return result;
}
