// The main window's own commands that are not tied to a document feature (open through the file
// dialog, show pictures, the maker's panel, about, quit) and the end of the program: the close
// query that protects unsaved changes, the close handler that stores the options, and the
// releases at destruction.
#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <utility>

#include "app/MainForm.h"
#include "app/FormStorage.h"
#include "app/ShellForms.h"
#include "app/Texts.h"
#include "app/TranslateComponents.h"
#include "core/Translation.h"
#include "platform/ModalHook.h"
#include "platform/WebAddress.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::FileOpen1Click() {
  QFileDialog dialog(this, QStringLiteral("Open"));
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters({QStringLiteral("PDF files (*.pdf)"), Text(68) + QStringLiteral(" (*)")});
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  openthePDFnow(dialog.selectedFiles().first().toStdString());
  PaintBox1->update();
}

void TMainForm::ViewShowpictures1Click() {
  // The check mark flipped with the trigger; the painters read it.
  DelAllPageBits();
  if (PageControl2->currentIndex() == 1) PaintBox1->update();
}

void TMainForm::ShowQuorvelPanelExecute() { Panel7->setVisible(ShowQuorvelPanel->isChecked()); }

void TMainForm::wwwBtnClick() { OpenWebAddress(Text(3).toStdU16String()); }

void TMainForm::ueberbtnClick() {
  TAboutBox about(this);
  TranslateComponents(&about);
  ShowModal(&about);
}

void TMainForm::EndeBtnClick() { close(); }

void TMainForm::CreateMakersPanel() {
  Panel7 = new QWidget(this);
  Panel7->setObjectName(QStringLiteral("Panel7"));
  auto* row = new QHBoxLayout(Panel7);
  row->setContentsMargins(4, 2, 4, 2);
  auto button = [&](const char* name, const QString& caption, auto handler) {
    auto* b = new QPushButton(caption, Panel7);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  QPushButton* www = button("wwwBtn", QStringLiteral("www.quorvel.com"), [this] { wwwBtnClick(); });
  www->setFlat(true);
  row->addWidget(www);
  row->addStretch();
  row->addWidget(button("AboutBtn", QStringLiteral("About"), [this] { ueberbtnClick(); }));
  QPushButton* help = button("HelpBtn", QStringLiteral("Help"), [this] { ImageBtn1Click(); });
  help->setEnabled(false);  // the help viewer comes with the help commands
  row->addWidget(help);
  row->addWidget(button("QuitBtn", QStringLiteral("Quit"), [this] { EndeBtnClick(); }));
  Panel7->hide();
  static_cast<QBoxLayout*>(centralWidget()->layout())->addWidget(Panel7);
}

bool TMainForm::FormCloseQuery() {
  if (insavedocument) return false;
  if (!modifieddocument) return true;
  switch (ShowMessage(Text(157), Text(2), QMessageBox::Information,
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
      SaveWasSuccessful = false;
      SaveActionExecute();
      return SaveWasSuccessful;
    case QMessageBox::No:
      return true;
    default:
      return false;
  }
}

void TMainForm::FormClose() {
  isinclosemode = true;
  SaveFormPlacement(this);
  SaveOptions();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TMainForm::FormDestroy() {
  inopenfile = true;
  // Keys arriving while the window goes down find no typing hub.
  delete std::exchange(typinghub, nullptr);
  // Texts added since the last pause.
  SaveAddedTranslations();
  // Temporary files another program still holds stay behind, silently.
  for (const QString& file : std::as_const(tempfiles)) QFile::remove(file);
  tempfiles.clear();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  donotpaintthenext = false;
  isthispagepainted = false;
  reallydonotpaintthenext = false;
  if (PaintBox1) PaintBox1->update();
}

}  // namespace vellumor
