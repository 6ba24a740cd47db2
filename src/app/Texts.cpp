#include "app/Texts.h"

#include <QStandardPaths>

#include "core/Translation.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {
void ShowTranslationMessage(const std::string& text) { ShowErrorMessage(QString::fromStdString(text)); }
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
  InitTranslations(progpath.toStdString(), SettingsFolder().toStdString());
}

}  // namespace vellumor
