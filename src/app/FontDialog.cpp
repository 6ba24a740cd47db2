#include "app/FontDialog.h"

#include "platform/ModalHook.h"

namespace vellumor {

TFontDialog::TFontDialog(QWidget* parent) : QFontDialog(parent) {
  setOption(QFontDialog::ScalableFonts);
}

bool TFontDialog::Execute() {
  setCurrentFont(Font);
  return ShowModal(this) == QDialog::Accepted;
}

void TFontDialog::done(int result) {
  if (result == QDialog::Accepted) Font = currentFont();
  QFontDialog::done(result);
}

}  // namespace vellumor
