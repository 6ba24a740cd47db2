// The save dialog the export commands ask for their target with: it asks before overwriting and
// goes through the modal hook.
#pragma once

#include <QString>

class QWidget;

namespace vellumor {

// The file the user picks (`name` is the dialog's object name); empty after Cancel.
QString AskSaveFileName(QWidget* parent, const char* name, const QString& filter, const QString& suffix);

}  // namespace vellumor
