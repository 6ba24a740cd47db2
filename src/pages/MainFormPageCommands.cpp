// The window's page commands. Adding and removing pages rebuilds the document through the
// temporary files of DocumentPageCommands.cpp; here are the dialogs, the page list and the
// messages around it. A command that fails leaves the document, its name, marks and modified mark
// as they were and says why.
#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QProgressBar>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListView>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/PageValueDialogs.h"
#include "app/ShellForms.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/BitmapPart.h"
#include "pages/EmptyPages.h"
#include "pages/PageSmallCommands.h"
#include "pages/PageSplitLevels.h"
#include "platform/gdi/Canvas.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "render/PaintBox.h"
#include "textedit/SearchForms.h"

namespace vellumor {

namespace fs = std::filesystem;

namespace {

// Index of the page list's tab in PageControl2. Only while that tab is in front does InsertionPage
// take its page from the selected rows, and only then does RepaintAfterTurn paint PaintBox2.
constexpr int kPagesTab = 2;

}  // namespace

void TMainForm::BindPageCommands(QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("AddPagesBtn", [this] { AddPagesBtnClick(); });
  bind("AddPagesOnlyFilesBtn", [this] { AddPagesOnlyFilesBtnExecute(); });
  bind("AddOnlySomePages", [this] { AddOnlySomePagesExecute(); });
  bind("PagesAddnewandemptypage1", [this] { PagesAddnewandemptypage1Click(); });
  bind("AddaNumberOfNewPagesBtn", [this] { AddaNumberOfNewPagesBtnExecute(); });
  bind("FileNewandemptyPDFfile1", [this] { FileNewandemptyPDFfile1Click(); });
  bind("InsertPages", [this] { InsertPagesExecute(); });
  bind("InsertOnlySomePages", [this] { InsertOnlySomePagesExecute(); });
  bind("InsertNewPage", [this] { InsertNewPageExecute(); });
  bind("InsertANumberofnewpagesBtn", [this] { InsertANumberofnewpagesBtnExecute(); });
  bind("DeleteMarkedPages", [this] { DeleteMarkedPagesExecute(); });
  bind("DelPageBtn", [this] { DelPageBtnExecute(); });
  bind("DeletePagesWhichContainsTextString", [this] { DeletePagesWhichContainsTextStringExecute(); });
  bind("DelEmptyPagesBtn", [this] { DelEmptyPagesBtnExecute(); });
  bind("DelEmptyPagesnotonlymarkAction", [this] { DelEmptyPagesnotonlymarkActionExecute(); });
  bind("PagesMovebackxtimes1", [this] { PagesMovebackxtimes1Click(); });
  bind("PagesMoveforwardsxtimes1", [this] { PagesMoveforwardsxtimes1Click(); });
  bind("RotPagesLeftBtn", [this] { RotPagesLeftBtnClick(); });
  bind("RotPagesRightBtn", [this] { RotPagesRightBtnClick(); });
  bind("PageRotate1", [this] { PageRotate1Click(); });
  bind("RemovePageRotation", [this] { RemovePageRotationExecute(); });
  bind("SplitPDFBtn", [this] { SplitPDFBtnClick(); });
  bind("SplitFavBtn", [this] {
    SplitFavBtnExecute(*this, [this] { return AskSaveAsName(); });
    ShowPageMarks();
  });
  bind("SplitDoublePagesBtn", [this] { SplitDoublePagesBtnExecute(); });
  bind("AlternateMixAction", [this] { AlternateMixActionExecute(); });
  BindPageGeometryCommands(bound);
  // The small commands are handed FinishRebuild as a callback, so their rebuilds end with the same
  // messages, page marks and modified state as the ones here.
  BindPageSmallCommands(*this, bound, [this](TRebuild r, bool wasmodified) { return FinishRebuild(r, wasmodified); });
}

// ---- the rebuild's frame

fs::path TMainForm::EmptyPageTemplate() {
  // An empty result means the message has already been shown, so callers just return. Passing an
  // error code makes a failing file query count as a missing file instead of throwing.
  const fs::path file = fs::path(progpath.toStdString()) / "empty.dat";
  std::error_code ec;
  // Missing: said now, before anything is written or closed.
  if (!fs::is_regular_file(file, ec)) {
    ShowErrorMessage(Text(70) + QStringLiteral(" ") + QString::fromStdString(file.string()));
    return {};
  }
  return file;
}

// Writes the state column of the page list from the deleted flags. It has to be called after code
// that changes those flags directly, since nothing else here keeps the two in step. Pages without
// a row are skipped.
void TMainForm::ShowPageMarks() {
  for (uint32_t i = 0; i < pages.Count(); ++i)
    if (QTreeWidgetItem* item = PageItem(static_cast<int32_t>(i))) item->setText(1, Text(pages[i].deleted ? 51 : 30));
}

// Common end of the rebuilds. The caller must read wasmodified before it starts the rebuild,
// because after notopened or lost that value decides which state is set again. Any other failure
// only gives its message, if it has a text, and leaves marks and modified state to the caller. The
// result is true only for done.
bool TMainForm::FinishRebuild(TRebuild r, bool wasmodified) {
  if (r == TRebuild::done) {
    ShowPageMarks();
    SetStateToModified();
    return true;
  }
  const std::u16string why = RebuildFailureText(r);
  if (!why.empty()) ShowErrorMessage(Translate(QString::fromStdU16String(why)));
  if (r == TRebuild::notopened || r == TRebuild::lost) {
    // Opened again from its copy: as modified as before.
    ShowPageMarks();
    if (wasmodified)
      SetStateToModified();
    else
      SetStateToNotModified();
  }
  return false;
}

bool TMainForm::AddPagesList(const std::vector<fs::path>& list) {
  // Read in a statement of its own: as a second argument beside the append call it could be
  // evaluated after the append, since C++ does not fix the order of arguments.
  const bool wasmodified = modifieddocument;
  return FinishRebuild(AppendFilesToDocument(list), wasmodified);
}

bool TMainForm::AddFileToCurrentFile(const fs::path& newfile) { return AddPagesList({newfile}); }

void TMainForm::DeleteMarkedPagesExecute() {
  // Nothing marked: nothing to rebuild.
  if (std::none_of(pages.Data(), pages.Data() + pages.Count(), [](const TPageRec& p) { return p.deleted; })) return;
  const bool wasmodified = modifieddocument;
  if (!FinishRebuild(RemoveMarkedPages(), wasmodified)) return;
  PaintBox1->update();
}

// Makes num rows from the zero-based row first the whole selection and scrolls to the last of
// them. With 10 pages, first 7 and num 3 select rows 7, 8 and 9. inopenfile is true while the rows
// change and false afterwards, whatever it was before.
void TMainForm::SelectPageRows(int32_t first, int32_t num) {
  inopenfile = true;
  ListView1->clearSelection();
  for (int32_t i = first; i < first + num; ++i)
    if (QTreeWidgetItem* item = PageItem(i)) item->setSelected(true);
  if (QTreeWidgetItem* last = PageItem(first + num - 1)) {
    // NoUpdate moves the current item without touching the selection; the plain call would select
    // the last row alone and drop the others.
    ListView1->setCurrentItem(last, 0, QItemSelectionModel::NoUpdate);
    ListView1->scrollToItem(last);
  }
  inopenfile = false;
}

// Brings the page list into the order PermutePages was given, so both must get the same vector.
// order[k] is the old index of what now stands at k, and each value must lie between 0 and the row
// count less one, because rows is indexed with it unchecked. An order of another length than the
// list is ignored.
void TMainForm::ApplyPageOrder(const std::vector<int32_t>& order) {
  const int count = ListView1->topLevelItemCount();
  if (static_cast<int>(order.size()) != count) return;
  struct TRow {
    QString caption, state;
    bool selected;
  };
  // The rows are copied first because the items stay in place and are overwritten one after
  // another. With the order 2, 0, 1, row 0 takes the old row 2, and row 1 then needs the old row
  // 0, which is already gone from the list.
  std::vector<TRow> rows;
  rows.reserve(order.size());
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    rows.push_back({item->text(0), item->text(1), item->isSelected()});
  }
  // A copy holding the old order: the first write to PageImageList detaches it from this one. The
  // image list may be shorter than the page list, which is why both indices are checked below.
  QList<QPixmap> icons = PageImageList;
  inopenfile = true;
  ListView1->setUpdatesEnabled(false);
  for (int k = 0; k < count; ++k) {
    const auto old = static_cast<size_t>(order[static_cast<size_t>(k)]);
    QTreeWidgetItem* item = ListView1->topLevelItem(k);
    item->setText(0, rows[old].caption);
    item->setText(1, rows[old].state);
    item->setSelected(rows[old].selected);
    if (static_cast<qsizetype>(old) < icons.size() && k < PageImageList.size()) PageImageList[k] = icons[old];
  }
  ShowPageIcons();
  ListView1->setUpdatesEnabled(true);
  inopenfile = false;
  DelAllPageBits();
  PaintBox1->update();
}

// Moves the last num pages in front of the one-based page apag, an apag below 1 counting as 1. The
// rows are selected before the move, so ApplyPageOrder carries the selection along and the moved
// pages end up selected.
void TMainForm::MoveLastPages(int32_t num, int32_t apag) {
  const auto count = static_cast<int32_t>(pages.Count());
  if (num <= 0 || num > count) return;
  apag = std::max(apag, 1);
  SelectPageRows(count - num, num);
  // Pages past the end stay where they are.
  const int32_t k = count - num - apag + 1;
  if (k <= 0) return;
  std::vector<int32_t> order(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  std::rotate(order.begin() + (count - num - k), order.begin() + (count - num), order.end());
  PermutePages(order);
  ApplyPageOrder(order);
  SetStateToModified();
}

// ---- adding and inserting

std::vector<fs::path> TMainForm::ChosenAddFiles() {
  std::vector<fs::path> files;
  if (!AddPagesForm) return files;
  // The selection model gives one index for each selected cell and promises no row order. Sorting
  // by row makes the files follow the order on screen, and keeping column 0 alone stops a file
  // from being added once per column.
  QModelIndexList chosen = AddPagesForm->JamShellList1->selectionModel()->selectedIndexes();
  std::sort(chosen.begin(), chosen.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  for (const QModelIndex& index : chosen) {
    if (index.column() != 0 || AddPagesForm->listmodel->isDir(index)) continue;
    files.emplace_back(AddPagesForm->listmodel->filePath(index).toStdString());
  }
  return files;
}

void TMainForm::AddPagesBtnClick() {
  if (!AddPagesForm) return;
  if (shelltreemodel && JamShellTree1 && JamShellTree1->currentIndex().isValid())
    AddPagesForm->SelectFolder(shelltreemodel->filePath(JamShellTree1->currentIndex()));
  // The dialog's folder list is filled anew from the window's own list at each call, so entries
  // changed since the last call are shown and none appear twice.
  AddPagesForm->PrefListBox->clear();
  for (int i = 0; PrefListBox && i < PrefListBox->count(); ++i) AddPagesForm->PrefListBox->addItem(PrefListBox->item(i)->text());
  if (ShowModal(AddPagesForm) != QDialog::Accepted) return;
  const std::vector<fs::path> files = ChosenAddFiles();
  // Only folders chosen: nothing to add, and nothing is rebuilt for it.
  if (files.empty()) return;
  AddPagesList(files);
}

namespace {

// The open dialog of PDF files; several files when many is set. Empty when cancelled.
QStringList ChoosePdfFiles(QWidget* parent, bool many) {
  QFileDialog dialog(parent, QStringLiteral("Open"));
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  dialog.setFileMode(many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (ShowModal(&dialog) != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace

void TMainForm::AddPagesOnlyFilesBtnExecute() {
  const QStringList chosen = ChoosePdfFiles(this, true);
  if (chosen.isEmpty()) return;
  // The dialog lists the last-clicked file first.
  std::vector<fs::path> files;
  for (auto it = chosen.crbegin(); it != chosen.crend(); ++it) files.emplace_back(it->toStdString());
  AddPagesList(files);
}

// Each round appends one whole file and then removes the pages marked in the dialog. Result 12
// removes them and asks for the next file, Accepted removes them and ends. Any other result ends
// at once and leaves all the appended pages in the document.
void TMainForm::AddOnlySomePagesExecute() {
  for (;;) {
    const QStringList chosen = ChoosePdfFiles(this, false);
    if (chosen.isEmpty()) return;
    const auto oldnum = static_cast<int32_t>(pages.Count());
    if (!AddFileToCurrentFile(chosen.first().toStdString())) return;
    TAddOnlySomeForm* form = AddOnlySomeForm.get();
    form->theoldnum = oldnum;
    form->ShowPage = [this](int32_t n) { pageed->setValue(n); };
    form->ListView1->clear();
    for (int32_t k = 1; k <= rebuildaddedpages; ++k)
      form->ListView1->addTopLevelItem(new QTreeWidgetItem({QString::number(k), Text(30)}));
    const int result = ShowModal(form);
    if (result != QDialog::Accepted && result != 12) return;
    bool any = false;
    for (uint32_t i = static_cast<uint32_t>(oldnum); i < pages.Count(); ++i) {
      // Row r stands for the added page at index oldnum + r. With 5 old pages, index 7 is row 2,
      // which is captioned 3. Any state text other than Text(30) counts as marked.
      QTreeWidgetItem* row = form->ListView1->topLevelItem(static_cast<int>(i) - oldnum);
      if (row && row->text(1) != Text(30)) {
        pages[i].deleted = true;
        any = true;
      }
    }
    if (any) {
      // Only the rows marked in the dialog go; marks of old pages were kept through the append.
      std::vector<bool> oldmarks(static_cast<size_t>(oldnum));
      for (int32_t i = 0; i < oldnum; ++i) {
        oldmarks[static_cast<size_t>(i)] = pages[static_cast<uint32_t>(i)].deleted;
        pages[static_cast<uint32_t>(i)].deleted = false;
      }
      const bool wasmodified = modifieddocument;
      const TRebuild r = RemoveMarkedPages();
      // The old marks go back by index, which still fits after a successful removal because the
      // old pages stand before the added ones and none of them was marked. This comes before
      // FinishRebuild, which writes the marks into the list. After notopened or lost the document
      // was opened again, so the saved marks are not applied.
      if (r != TRebuild::notopened && r != TRebuild::lost)
        for (int32_t i = 0; i < oldnum && static_cast<uint32_t>(i) < pages.Count(); ++i)
          pages[static_cast<uint32_t>(i)].deleted = oldmarks[static_cast<size_t>(i)];
      // When the removal fails, the added pages stay, and their marks are taken off so that a
      // later removal of marked pages does not take them along.
      if (!FinishRebuild(r, wasmodified)) {
        for (uint32_t i = static_cast<uint32_t>(oldnum); i < pages.Count(); ++i) pages[i].deleted = false;
        ShowPageMarks();
        return;
      }
    }
    if (result != 12) return;
  }
}

// True means that the last n pages are the new ones and their rows are selected; the insert
// commands rely on this when they call MoveLastPages. A missing template, an n below 1 or a failed
// rebuild gives false.
bool TMainForm::AddEmptyPages(int32_t n) {
  const fs::path empty = EmptyPageTemplate();
  if (empty.empty() || n <= 0) return false;
  // n pages are one rebuild.
  const std::vector<fs::path> list(static_cast<size_t>(n), empty);
  if (!AddPagesList(list)) return false;
  const auto count = static_cast<int32_t>(pages.Count());
  SelectPageRows(count - n, n);
  if (ShowPageSizeDialogCheck && ShowPageSizeDialogCheck->isChecked()) ChangeSizeBtnClick();
  for (uint32_t i = 0; i < pages.Count(); ++i) pages[i].repaintneeded = true;
  PaintBox1->update();
  return true;
}

void TMainForm::PagesAddnewandemptypage1Click() {
  // With no page open there is nothing to append to, so the template is opened as a new document
  // instead.
  if (pages.Count() == 0) {
    FileNewandemptyPDFfile1Click();
    return;
  }
  AddEmptyPages(1);
}

void TMainForm::AddaNumberOfNewPagesBtnExecute() {
  if (pages.Count() == 0) {
    FileNewandemptyPDFfile1Click();
    return;
  }
  TNumberofPagesForm* form = NumberofPagesForm.get();
  if (ShowModal(form) != QDialog::Accepted) return;
  AddEmptyPages(static_cast<int32_t>(form->RxSpinEdit1->value()));
}

// The template is looked for before the user is asked about unsaved changes, so a missing one
// costs nothing. Cancel, or a save that does not succeed, leaves the open document in place.
void TMainForm::FileNewandemptyPDFfile1Click() {
  const fs::path empty = EmptyPageTemplate();
  if (empty.empty()) return;
  if (modifieddocument) {
    const auto answer = ShowMessage(Text(157), Text(82), QMessageBox::Information,
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) return;
    if (answer == QMessageBox::Yes) {
      // Reset first, so that the flag tells about this save. A true left from an earlier one would
      // let the new document replace changes that were never written.
      SaveWasSuccessful = false;
      SaveActionExecute();
      if (!SaveWasSuccessful) return;
    }
  }
  if (openfilenow(empty) != 0 || pages.Count() == 0) {
    afilename.clear();
    SetStateToNotModified();
    return;
  }
  // The document must not go by the template's path, or a later save under its name could write
  // over the template.
  afilename.clear();
  SetStateToNotModified();
  SelectPageRows(0, 1);
  ChangeSizeBtnClick();
  for (uint32_t i = 0; i < pages.Count(); ++i) pages[i].repaintneeded = true;
  PaintBox1->update();
}

// Returns the one-based page the new pages go in front of. On the page list's tab the topmost
// selected row wins and becomes the current page; without a selection, or on another tab, the
// current page counts. Call it before pages are added, because adding them can change the
// selection.
int32_t TMainForm::InsertionPage() {
  if (PageControl2->currentIndex() == kPagesTab) {
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
      if (ListView1->topLevelItem(i)->isSelected()) {
        pageed->setValue(i + 1);
        break;
      }
  }
  return PageEdValue();
}

void TMainForm::InsertPagesExecute() {
  const int32_t apag = InsertionPage();
  const auto before = static_cast<int32_t>(pages.Count());
  AddPagesBtnClick();
  // The count tells what happened, since the add command returns nothing: 0 after a cancel or a
  // failure. If the document was empty before, the added pages are all there is and need no move.
  const int32_t added = static_cast<int32_t>(pages.Count()) - before;
  if (added > 0 && before > 0) MoveLastPages(added, apag);
  pageed->setValue(apag);
  // Interpreted objects carry the number of their page, and the move has changed those numbers, so
  // they are dropped and read again when needed.
  deinterpretall();
  PaintBox1->update();
}

void TMainForm::InsertOnlySomePagesExecute() {
  const int32_t apag = InsertionPage();
  const auto before = static_cast<int32_t>(pages.Count());
  AddOnlySomePagesExecute();
  const int32_t added = static_cast<int32_t>(pages.Count()) - before;
  if (added > 0 && before > 0) MoveLastPages(added, apag);
  pageed->setValue(apag);
  deinterpretall();
  PaintBox1->update();
}

void TMainForm::InsertNewPageExecute() {
  const int32_t apag = InsertionPage();
  if (pages.Count() == 0) {
    FileNewandemptyPDFfile1Click();
    return;
  }
  if (!AddEmptyPages(1)) return;
  MoveLastPages(1, apag);
  pageed->setValue(apag);
  deinterpretall();
  PaintBox1->update();
}

void TMainForm::InsertANumberofnewpagesBtnExecute() {
  if (pages.Count() == 0) {
    FileNewandemptyPDFfile1Click();
    return;
  }
  TNumberofPagesForm* form = NumberofPagesForm.get();
  if (ShowModal(form) != QDialog::Accepted) return;
  // Asked after the dialog was accepted, so a cancel leaves the current page as it is, but before
  // the pages are added.
  const int32_t apag = InsertionPage();
  const auto n = static_cast<int32_t>(form->RxSpinEdit1->value());
  // One rebuild and one move for all of them.
  if (!AddEmptyPages(n)) return;
  MoveLastPages(n, apag);
  pageed->setValue(apag);
  deinterpretall();
  PaintBox1->update();
}

// ---- deleting

void TMainForm::DelPageBtnExecute() {
  // The last remaining page cannot be removed this way.
  if (pages.Count() <= 1) return;
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  const auto answer = ShowMessage(Text(184) + QStringLiteral(" ") + QString::number(p), Text(55),
                                  QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer != QMessageBox::Yes) return;
  // Only this page goes; the other marks come back if the removal fails.
  std::vector<bool> marks(pages.Count());
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    marks[i] = pages[i].deleted;
    pages[i].deleted = static_cast<int32_t>(i) == p - 1;
  }
  const bool wasmodified = modifieddocument;
  const TRebuild r = RemoveMarkedPages();
  // After these failures the same pages are still open, so the saved marks fit by index. They go
  // back before FinishRebuild.
  if (r != TRebuild::done && r != TRebuild::notopened && r != TRebuild::lost)
    for (uint32_t i = 0; i < pages.Count(); ++i) pages[i].deleted = marks[i];
  if (!FinishRebuild(r, wasmodified)) return;
  // The page before the removed one is shown: after removing page 5, page 4. After removing page 1
  // it is the new page 1.
  pageed->setValue(p > 1 ? p - 1 : 1);
  PaintBox1->update();
}

// Sets or clears one page's mark by its text, so an earlier mark on a page without the text is
// lost. The text must come in upper case, because only the page's strings are raised before
// comparing. A match has to lie within a single text run.
bool TMainForm::MarkPageWithText(int32_t page, const QString& text) {
  if (page < 1 || static_cast<uint32_t>(page) > pages.Count()) return false;
  TPageRec& rec = pages[static_cast<uint32_t>(page - 1)];
  rec.deleted = false;
  if (!rec.interpreted) InterpretPageAgain(page - 1);
  auto holds = [&](const std::u16string& s) { return QString::fromStdU16String(s).toUpper().contains(text); };
  for (uint32_t k = 0; k < texte.Count(); ++k) {
    const ttext& t = texte[k];
    if (t.objtyp != kObjText || t.page != page || !t.textobj) continue;
    // ProcessToUnicode gets only the string and not the font, so the run's font is fetched before
    // it. A font number outside the list is skipped.
    if (t.fontnr >= 0 && static_cast<uint32_t>(t.fontnr) < fonts.Count()) fonts.GetObject(static_cast<uint32_t>(t.fontnr));
    if (holds(ProcessToUnicode(t.textobj->ntext)) || holds(t.textobj->text) || holds(t.textobj->ntext) ||
        holds(t.textobj->ctext)) {
      rec.deleted = true;
      return true;
    }
  }
  return false;
}

void TMainForm::DeletePagesWhichContainsTextStringExecute() {
  if (pages.Count() == 0) return;
  TSearchReplaceForm* form = SearchReplaceForm.get();
  QWidget* replacelabel = nullptr;
  if (auto* layout = qobject_cast<QFormLayout*>(form->layout())) replacelabel = layout->labelForField(form->Edit2);
  if (replacelabel) replacelabel->hide();
  form->Edit2->hide();
  // The search dialog is borrowed: its replace field is hidden and its button renamed. Both are
  // put back straight after it closes, before any return, so that the ordinary search finds it
  // unchanged.
  const QString caption = form->ReplaceAllBtn->text();
  form->ReplaceAllBtn->setText(Text(139));
  form->ReplaceAllBtn->setEnabled(!form->Edit1->text().isEmpty());
  const int result = ShowModal(form);
  if (replacelabel) replacelabel->show();
  form->Edit2->show();
  form->ReplaceAllBtn->setText(caption);
  // Cancel removes nothing, not even pages marked before.
  if (result != 12) return;
  const QString text = form->Edit1->text().remove(QChar(0x2194));
  form->Edit1->setText(text);
  // An empty text would be found on every page.
  if (text.isEmpty()) return;
  const QString upper = text.toUpper();
  escapepressed = false;
  // The search runs from the current page to the end. Earlier pages are not searched and keep
  // their marks, so one marked there before goes too in the final removal. Escape only ends the
  // search; the pages marked by then are still removed.
  const int32_t start = std::max(1, PageEdValue());
  for (int32_t i = start; static_cast<uint32_t>(i) <= pages.Count(); ++i) {
    QCoreApplication::processEvents();
    if (escapepressed) break;
    // One page's objects at a time.
    deinterpretall();
    MarkPageWithText(i, upper);
  }
  deinterpretall();
  ShowPageMarks();
  DeleteMarkedPagesExecute();
}

// Leaves the page's picture in theconvertdib, which the caller must free; the one-pixel canvas
// only serves the call. PaintPage may ask for another pass, at most four in all, and each pass
// first frees the bitmap of the one before. The result tells only whether there is a bitmap.
bool TMainForm::PaintPageToConvertDib(int32_t p, float zoom) {
  QImage scratch(1, 1, QImage::Format_RGB32);
  gdi::TCanvas canvas(&scratch);
  for (int pass = 0; pass < 4; ++pass) {
    bool again = false;
    FreeDib(theconvertdib);
    donotpaintthenext = false;
    isthispagepainted = false;
    PaintPage(canvas, p, zoom, false, 1.0f, 0, 0, again, PaintBox1, false, true);
    if (!again) break;
  }
  canvas.ReleasePainter();
  isthispagepainted = false;
  return theconvertdib.poi != nullptr;
}

// Marks empty pages without removing them. All earlier marks are cleared first, so after Escape
// the pages not yet reached are unmarked.
void TMainForm::DelEmptyPagesBtnExecute() {
  for (uint32_t i = 0; i < pages.Count(); ++i) pages[i].deleted = false;
  escapepressed = false;
  // At least 1, as the zoom divides by it. At 96 dpi the zoom is 54, and 54 percent of 96/72 is
  // the 0.72 named below.
  const int32_t dpi = std::max(1, ViewDpi());
  // 0.72 pixel per page unit: an A4 page is about 428 x 606 pixels.
  const auto zoom = static_cast<float>(5184.0 / dpi);
  const auto count = static_cast<int32_t>(pages.Count());
  for (int32_t i = 1; i <= count; ++i) {
    QCoreApplication::processEvents();
    if (escapepressed) break;
    if (PageEdValue() != i) {
      deinterpretall();
      pageed->setValue(i);
    }
    ProgressBar1->setValue(static_cast<int>(int64_t{i} * 100 / count));
    // The paint call must stand first: when it leaves no bitmap, the test is skipped and never
    // gets a null pointer.
    if (PaintPageToConvertDib(i, zoom) && PageLooksEmpty(theconvertdib.poi, DibWidth(theconvertdib), DibHeight(theconvertdib),
                                            DibRowBytes(theconvertdib)))
      pages[static_cast<uint32_t>(i - 1)].deleted = true;
    FreeDib(theconvertdib);
  }
  ProgressBar1->setValue(0);
  deinterpretall();
  // Cleared marks show as cleared too.
  ShowPageMarks();
  PaintBox1->update();
}

void TMainForm::DelEmptyPagesnotonlymarkActionExecute() {
  DelEmptyPagesBtnExecute();
  DeleteMarkedPagesExecute();
}

// ---- moving

void TMainForm::ShiftSelectedPages(int32_t delta) {
  // A negative delta moves the selected pages towards the start, a positive one towards the end.
  std::vector<bool> selected(pages.Count());
  for (uint32_t i = 0; i < pages.Count(); ++i)
    if (QTreeWidgetItem* item = PageItem(static_cast<int32_t>(i))) selected[i] = item->isSelected();
  const std::vector<int32_t> order = ShiftedOrder(selected, delta);
  bool moves = false;
  // An order equal to the present one, as when nothing is selected, ends here, so the document is
  // not marked modified for a move that changes nothing.
  for (size_t k = 0; k < order.size(); ++k) moves = moves || order[k] != static_cast<int32_t>(k);
  if (!moves) return;
  PermutePages(order);
  ApplyPageOrder(order);
  SetStateToModified();
}

// The page count is more than any page can travel, so it asks for the farthest move possible.
void TMainForm::MoveTotheStartClick() { ShiftSelectedPages(-static_cast<int32_t>(pages.Count())); }

void TMainForm::MoveToTheEndClick() { ShiftSelectedPages(static_cast<int32_t>(pages.Count())); }

void TMainForm::PagesMovebackxtimes1Click() {
  TMovePageXTimesForm* form = MovePageXTimesForm.get();
  if (ShowModal(form) != QDialog::Accepted) return;
  const double n = std::trunc(form->RxSpinEdit1->value());
  // Fractions are cut off, so 2.9 moves by 2 and 0.5 does nothing. The limit is applied before the
  // conversion, because a double too large for int32_t must not be cast.
  if (n >= 1) ShiftSelectedPages(-static_cast<int32_t>(std::min<double>(n, pages.Count())));
}

void TMainForm::PagesMoveforwardsxtimes1Click() {
  TMovePageXTimesForm* form = MovePageXTimesForm.get();
  if (ShowModal(form) != QDialog::Accepted) return;
  const double n = std::trunc(form->RxSpinEdit1->value());
  if (n >= 1) ShiftSelectedPages(static_cast<int32_t>(std::min<double>(n, pages.Count())));
}

// ---- turning

void TMainForm::RepaintAfterTurn() {
  DelAllPageBits();
  // Callers do not say which pages turned, so all are flagged.
  for (uint32_t i = 0; i < pages.Count(); ++i) pages[i].repaintneeded = true;
  if (PageControl2->currentIndex() == kPagesTab) PaintBox2Paint();
  PaintBox1->update();
}

namespace {

// /Rotate of every page whose row is selected, one step left (-1) or right (1).
void TurnSelectedPages(TMainForm& form, int step) {
  for (uint32_t i = 0; i < form.pages.Count(); ++i)
    if (QTreeWidgetItem* item = form.PageItem(static_cast<int32_t>(i)); item && item->isSelected())
      form.pages[i].rotate = TDocument::TurnedRotate(form.pages[i].rotate, step);
}

}  // namespace

void TMainForm::RotPagesLeftBtnClick() {
  TurnSelectedPages(*this, -1);
  RepaintAfterTurn();
  SetStateToModified();
}

void TMainForm::RotPagesRightBtnClick() {
  TurnSelectedPages(*this, 1);
  RepaintAfterTurn();
  SetStateToModified();
}

void TMainForm::PageRotate1Click() {
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  TRotateForm* form = RotateForm.get();
  // The angle starts at 0 each time, so the previous turn is not repeated by just confirming the
  // dialog.
  form->WinkelEd->setValue(0);
  if (ShowModal(form) != QDialog::Accepted) return;
  if (!PageRotatePhysical(p, static_cast<float>(form->WinkelEd->value()), true)) return;
  RepaintAfterTurn();
  // The turned content is a change the file does not hold yet.
  SetStateToModified();
}

void TMainForm::RemovePageRotationExecute() {
  if (pages.Count() == 0) return;
  bool any = false;
  // Gathered before the rotations are removed, since it asks about their old values. A document
  // without any keeps its modified state.
  for (uint32_t i = 0; i < pages.Count(); ++i) any = any || pages[i].rotate != 0;
  RemoveLogicalRotation();
  RepaintAfterTurn();
  if (any) SetStateToModified();
}

}  // namespace vellumor
