#include "app/Texts.h"

#include <QStandardPaths>

#include "core/Translation.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {
QString FromU16(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
void ShowTranslationMessage(const std::string& text) { ShowErrorMessage(QString::fromStdString(text)); }
}  // namespace

QString Text(int number) { return FromU16(TranslatedText(number)); }

QString Translate(const QString& text) {
  std::u16string result;
  TranslateText(result, std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                            static_cast<size_t>(text.size())));
  return FromU16(result);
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
