// Vellumor: creates the application and its main window and runs the message loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/BatchVerbRun.h"
#include "app/FirstPageStart.h"
#include "app/MainForm.h"
#include "core/LargeBlocks.h"
#include "core/TempFolder.h"

int main(int argc, char** argv) {
  vellumor::KeepFreedHeapMemory();
  // Without a display the batch verbs still run, on Qt's offscreen platform.
  const bool nodisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM");
  if (nodisplay) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  // Qt's offscreen platform warns of every window it cannot size: the batch runs' standard error
  // is for the program's own messages.
  vellumor::QuietOffscreenWarnings();
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  // A command line that is neither a batch run nor a window's, where nobody sees a window, would
  // wait for ever: the usage instead.
  if (QGuiApplication::platformName() == QStringLiteral("offscreen") && vellumor::TMainForm::IsMistypedCommandLine(args)) {
    vellumor::PrintBatchUsage();
    return 2;
  }
  // A window nobody can see would wait for ever: say why instead.
  if (nodisplay && !vellumor::TMainForm::IsBatchCommandLine(args)) {
    std::fputs("vellumor: no display to show the window on (DISPLAY is not set); start it in a desktop "
               "session or under xvfb-run. The batch verbs run without one.\n",
               stderr);
    return 2;
  }
  // No display name: Qt would append it to every caption, which names the program already.
  QApplication::setApplicationName(QStringLiteral("Vellumor"));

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
