/*
 * Runs a Qt file dialog modally and reduces its outcome to one path or an empty string.
 */
#include "app/SaveFileDialog.h"

#include <QFileDialog>

#include "platform/ModalHook.h"

namespace vellumor {

QString AskSaveFileName(QWidget* parent, const char* name, const QString& filter, const QString& suffix) {
  QFileDialog dialog(parent);
  dialog.setObjectName(QString::fromLatin1(name));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(filter);
  // Qt appends this when the typed name has no suffix.
  dialog.setDefaultSuffix(suffix);
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace vellumor
