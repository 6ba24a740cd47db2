#include "bitmapeditor/window/ImageCommands.h"

namespace vellumor {

QStringList ImageCommandNames() { return {}; }

bool ImageCommandEnabled(const QString&, const TPictureFrame*) { return false; }

bool RunImageCommand(const QString&, TPictureFrame&, QWidget*) { return false; }

bool RunEditorTextDialog(TPictureFrame&, QWidget*) { return false; }

}  // namespace vellumor
