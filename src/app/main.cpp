// Vellumor: creates the application and its main window and runs the message loop.
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/MainForm.h"
#include "core/TempFolder.h"
#include "core/Translation.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  // Without a display the program still runs (batch verbs, CI) on Qt's offscreen platform.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vellumor"));
  QApplication::setApplicationDisplayName(QStringLiteral("Vellumor"));

  int result;
  {
    vellumor::TMainForm form;
    QStringList args = QApplication::arguments();
    // "language" n chooses the interface language; numbers without a language are ignored.
    if (args.size() > 2 && args[1] == QStringLiteral("language")) {
      bool ok = false;
      int language = args[2].toInt(&ok);
      if (ok && vellumor::IsValidLanguage(language)) form.languagesetto = language;
    }
    form.show();
    if (args.size() > 1 && args[1].endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
      // A path without a folder is taken relative to the program folder.
      fs::path fn = args[1].toStdString();
      if (!fn.has_parent_path()) fn = fs::path(form.progpath.toStdString()) / fn;
      QTimer::singleShot(0, &form, [&form, fn] { form.openthePDFnow(fn); });
    }
    result = QApplication::exec();
  }
  vellumor::RemovePrivateTempFolder();
  return result;
}
