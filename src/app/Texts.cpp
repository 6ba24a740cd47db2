#include "app/Texts.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include "core/Translation.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {
void ShowTranslationMessage(const std::string& text) { ShowErrorMessage(QString::fromStdString(text)); }

// New texts come in bursts (a window translated, a menu opened): the file is written once the
// burst is over; what is still waiting at the end of the run is written then (the main window's end).
constexpr int kTranslationSavePauseMs = 2000;
void ScheduleTranslationSave() {
  if (QCoreApplication::instance())
    QTimer::singleShot(kTranslationSavePauseMs, QCoreApplication::instance(), [] { SaveAddedTranslations(); });
}
}  // namespace

QString Text(int number) { return QString::fromStdU16String(TranslatedText(number)); }

QString Translate(const QString& text) {
  std::u16string result;
  TranslateText(result, text.toStdU16String());
  return QString::fromStdU16String(result);
}

QString SettingsFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Quorvel/Vellumor 3");
}

void InitProgramTexts(const QString& progpath) {
  SetTranslationMessageHandler(ShowTranslationMessage);
  SetTranslationAddedHandler(ScheduleTranslationSave);
  InitTranslations(progpath.toStdString(), SettingsFolder().toStdString());
}

}  // namespace vellumor
