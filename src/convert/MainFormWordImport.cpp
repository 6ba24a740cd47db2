// File > "Import Word file...": one import window per use; the PDF file it wrote becomes the
// document when it closes with the OK result.
#include <QLineEdit>
#include <QTabWidget>
#include <memory>

#include "app/MainForm.h"
#include "convert/WordToPDFForm.h"
#include "platform/ModalHook.h"

namespace vellumor {

void TMainForm::BindWordImportCommands(QSet<QString>& bound) {
  BindAction(bound, "FileImportWordfile1", [this] { FileImportWordfile1Click(); });
}

void TMainForm::FileImportWordfile1Click() {
  auto form = std::make_unique<TWordToPDFForm>(this, GetProgramDir(false), progpath);
  form->PageControl2->setCurrentIndex(0);
  if (ShowModal(form.get()) != QDialog::Accepted) return;
  const QString destination = form->FilenameEdit2->text();
  form.reset();
  openthePDFnow(std::filesystem::path(destination.toStdU16String()));
}

}  // namespace vellumor
