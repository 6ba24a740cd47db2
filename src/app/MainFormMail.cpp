// Sending the document as an e-mail attachment, the help file and the tutorials page. The mail
// client gets a written copy through xdg-email (the compose window of the user's mail program);
// it reads the file after xdg-email has returned, so the copy is deleted when the program ends,
// not at once. Help is a local HTML file in the program folder.
#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QUrl>

#include "app/MainForm.h"
#include "app/SettingsDialogs.h"
#include "app/Texts.h"
#include "core/Helpers.h"
#include "platform/ModalHook.h"
#include "platform/WebAddress.h"

namespace vellumor {

void TMainForm::FileSendasemailattachment1Click() {
  if (pages.Count() == 0 || !WriteDocumentCopy) return;
  const QString xdgemail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
  if (xdgemail.isEmpty()) return;
  std::string stem = afilename.stem().string();
  if (stem.empty()) stem = "email";
  std::filesystem::path file;
  try {
    file = UniqueTempFileName(stem, ".pdf");
  } catch (const std::exception&) {
    return;
  }
  if (WriteDocumentCopy(file) != 1) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return;
  }
  QString subject, text;
  if (PDFSubjectLineForm->RadioButton1->isChecked()) {
    subject = Text(118);
    text = Text(119);
  } else {
    subject = PDFSubjectLineForm->Edit1->text();
    text = PDFSubjectLineForm->Edit2->text();
  }
  // Every value is one argument: quotes, semicolons or spaces in the subject reach the mail
  // program as they are, and a subject starting with "-" is not taken as an option.
  QProcess::startDetached(xdgemail, {QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                                     QStringLiteral("--body"), text, QStringLiteral("--attach"),
                                     QString::fromStdString(file.string())});
  tempfiles.append(QString::fromStdString(file.string()));
}

void TMainForm::SetupSubjectLineActionExecute() {
  // The dialog has only OK: the options are written however it was closed.
  ShowModal(PDFSubjectLineForm);
  SaveOptions();
}

void TMainForm::ImageBtn1Click() {
  const QString help = progpath + QStringLiteral("vellumor.html");
  if (QFileInfo::exists(help)) QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void TMainForm::HelpTutorials2Click() { OpenWebAddress(Text(66).toStdU16String()); }

}  // namespace vellumor
