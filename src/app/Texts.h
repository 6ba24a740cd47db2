// The program's texts as Qt strings: numbered messages and captions, translated through the
// dictionary into the current language.
#pragma once

#include <QString>

namespace vellumor {

// Message number n (1 to 196) in the current language; empty for other numbers.
QString Text(int number);
// Any English text in the current language; unknown texts are added to the dictionary.
QString Translate(const QString& text);
// The per-user settings folder (created on demand by its writers).
QString SettingsFolder();
// Loads the dictionary from the settings folder, else from the program folder; texts added later
// are written to the settings folder after a pause.
void InitProgramTexts(const QString& progpath);

}  // namespace vellumor
