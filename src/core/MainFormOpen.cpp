// The window's side of opening a file: the opening window, the Information tab and the security
// tab around the document's own opening (src/core/DocumentOpen.cpp), the page list and the
// first view of the opened document.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "app/EnterPassForm.h"
#include "app/MainForm.h"
#include "app/OpenPDFForm.h"
#include "document/DeferredLoading.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::PrepareOpening() {
  // A preview the page list asked for (Timer2) belongs to the document it was asked in; a failed
  // opening or a close asks for one when it empties the list. Fired after this opening, it would
  // render the new file's page into the preview and icon and leave the page's pixel size at the
  // icon's.
  if (Timer2) Timer2->stop();
  if (OpenPDFForm) OpenPDFForm->ShowForOpening(this);
  TDocument::PrepareOpening();
  // The spell check's candidates belong to the document they were found in; its answers go with
  // them, so each misspelled word is listed again when first met.
  falscheworter.clear();
  spellanswers.clear();
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->clear();
  const QDateTime now = QDateTime::currentDateTime();
  DateTimePicker1->setDate(now.date());
  DateTimePicker2->setTime(now.time());
  DateTimePicker3->setDate(now.date());
  DateTimePicker4->setTime(now.time());
  EditUndogobacktothesavedstate1->setEnabled(false);
}

void TMainForm::FillPageList() {
  ListView1->setUpdatesEnabled(false);
  ListView1->clear();
  QPixmap white(64, 64);
  white.fill(Qt::white);
  PageImageList.clear();
  const QString caption = RemoveUnd(Text(29));
  const QString state = Text(30);
  QList<QTreeWidgetItem*> items;
  for (uint32_t k = 1; k <= pages.Count(); ++k) {
    PageImageList.append(white);
    auto* item = new QTreeWidgetItem({caption + QString::number(k), state});
    item->setIcon(0, QIcon(white));
    items.append(item);
  }
  ListView1->addTopLevelItems(items);
  if (ListView1->topLevelItemCount() > 0) {
    ListView1->setCurrentItem(ListView1->topLevelItem(0));
    ListView1->topLevelItem(0)->setSelected(true);
  }
  ListView1->setUpdatesEnabled(true);
}

void TMainForm::FinishOpening(int32_t result, const std::filesystem::path& fn) {
  TDocument::FinishOpening(result, fn);
  ShowPageNumber();
  FillPageList();
  pageed->setValue(1);
  VertScrollbar->setValue(0);
  if (pages.Count() > 0) {
    // Page 1 becomes current; a very large page is shown whole across.
    const TPageRec& first = *pages.GetObject(0);
    if (first.mediabox.x2 > 1500 || first.mediabox.y2 > 1500) ZoomWidthBtnClick();
  }
  // The add-text dialog's font list, and the default font for new text.
  AddNewFontNow();
  // The picture resource of the chosen picture stamp belonged to the previous document.
  lasttimestampisok = false;

  if (result == 0) HideOpenPDFForm();
  inopenfile = false;
  isthispagepainted = false;
  // The second tab: the page view, so the opened document shows.
  if (pages.Count() > 0) PageControl2->setCurrentIndex(1);
  // The view paints later; its ranges are needed now for the horizontal position below.
  CalcScrollRange();
  PaintBox1->update();

  afilename = fn;
  SetStateToNotModified();
  ShowDocumentCommands();
  // The page view takes the keys (Page Down, the arrows) wherever the focus was.
  if (pages.Count() > 0 && keyedit) keyedit->setFocus(Qt::OtherFocusReason);
  // Nothing is selected yet: the selection's commands start disabled.
  PruefeObObjekteAusgewaehlt();
  ShowPageModeOfFile();
  StatusPanel0->setText(Text(65) + QStringLiteral(" ") + QString::number(ObjectsInUse()));
  QScrollBar* horizontal = ScrollBox1->horizontalScrollBar();
  horizontal->setValue(horizontal->maximum() / 2);
}

std::optional<std::u16string> TMainForm::AskForPassword(bool wrongBefore) {
  // A batch run has no one to ask: the passwords it was given, as a run without a window.
  if (BatchMode()) return TDocument::AskForPassword(wrongBefore);
  if (wrongBefore) ShowErrorMessage(Text(80));
  EnterPassForm->PassEd->clear();
  const int answer = ShowModal(EnterPassForm);
  const QString text = EnterPassForm->PassEd->text();
  EnterPassForm->PassEd->clear();
  if (answer != QDialog::Accepted) return std::nullopt;
  return text.toStdU16String();
}

void TMainForm::SecurityOfOpenedFile(const TRewriteSecurity& security) {
  EncryptCheck->setChecked(security.encrypted && !AutoDecryptCheck->isChecked());
  NoEncryptCheck->setChecked(!EncryptCheck->isChecked());
  if (EncryptCheck->isChecked()) {
    OPassED->setText(QString::fromStdU16String(security.ownerPassword));
    UPassEd->setText(QString::fromStdU16String(security.userPassword));
    const security::TPermissionFlags& p = security.permissions;
    const bool flags[] = {p.print, p.modify, p.copy, p.annotate, p.fillForms, p.accessibility, p.assemble,
                          p.highQualityPrint};
    for (int i = 0; i < 8; ++i) PermissionBox(i)->setChecked(flags[i]);
    bit128encCheck->setChecked(security.bit128);
  }
  RememberOpenedEncryption(security);
}

void TMainForm::DocumentOpened(const std::filesystem::path& fn) {
  if (!reopeningcopy) AddToLastOpenedFiles(QString::fromStdString(std::filesystem::absolute(fn).string()));
}

void TMainForm::NoDocumentOpened() {
  HideOpenPDFForm();
  ListView1->clear();
  TreeView1->clear();
  ShowDocumentCommands();
}

void TMainForm::ShowDocumentCommands() {
  const bool any = pages.Count() > 0;
  static constexpr const char* kCommands[] = {
      "SaveAction", "FileSaveas1", "Specialsaveasfunctions1", "CloseBtn", "Export1", "FlippagesBtn",
      "FileReducefilesize1", "FilePrint1", "FilePrintAcrobat1", "FileSendasemailattachment1",
      // whole menus: their items keep their own states for when a document is open
      "myedit7", "page3", "myselection1", "color1", "advanced1", "annotations1", "forms1", "text1",
      "pictures1", "graphics1", "stamps1"};
  for (const char* name : kCommands) {
    QAction* action = Act(QString::fromLatin1(name));
    if (!action)
      if (QMenu* menu = menusbyname.value(QString::fromLatin1(name))) action = menu->menuAction();
    if (!action || action->property("unbound").toBool()) continue;
    if (!any && action->isEnabled()) {
      action->setEnabled(false);
      action->setProperty("nodocument", true);
    } else if (any && action->property("nodocument").toBool()) {
      action->setEnabled(true);
      action->setProperty("nodocument", false);
    }
  }
  ShowPageNumber();
}

void TMainForm::DocumentError(const std::u16string& text) {
  // A first-page opening that wants a message is dropped; the whole opening shows it once.
  if (OpeningFirstPageOnly(*this)) {
    FirstPageOpeningSpoke(*this);
    return;
  }
  ShowErrorMessage(QString::fromStdU16String(text));
}

void TMainForm::SetOpenProgress(int32_t percent) {
  if (OpenPDFForm) OpenPDFForm->ProgressBar2->setValue(percent);
}

void TMainForm::KeepResponsive() { QCoreApplication::processEvents(); }

}  // namespace vellumor
