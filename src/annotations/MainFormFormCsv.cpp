// The form-data commands of the window: the CSV file dialogs around the document's export and
// import.
#include <QAction>
#include <QFileDialog>

#include "annotations/FormCsv.h"
#include "annotations/FormDataCommands.h"
#include "app/MainForm.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

// The file the user picks, or empty when the dialog is cancelled.
QString AskCsvFile(QWidget* parent, const char* name, bool save) {
  QFileDialog dialog(parent);
  dialog.setObjectName(QString::fromLatin1(name));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(QStringLiteral("CSV files (*.csv)"));
  dialog.setDefaultSuffix(QStringLiteral("csv"));
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

void ExportFormAsCSVExecute(TMainForm& form) {
  const QString file = AskCsvFile(&form, "SaveDialog5", true);
  if (!file.isEmpty()) ExportCSVFile(form, file.toStdString());
}

void ImportCSVExecute(TMainForm& form) {
  const QString file = AskCsvFile(&form, "OpenDialog3", false);
  if (!file.isEmpty()) ImportCSVFile(form, file.toStdString());
}

void BindFormDataCommands(TMainForm& form, QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { form.BindAction(bound, name, handler); };
  bind("ExportFormAsCSV", [&form] { ExportFormAsCSVExecute(form); });
  bind("ImportCSV", [&form] { ImportCSVExecute(form); });
}

}  // namespace vellumor
