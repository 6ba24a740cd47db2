// "Add pages..." and "Insert pages from other pdf file..." as a user runs them: the menu command
// opens the dialog, a folder is chosen from its favourites, files are picked in its list, and the
// dialog is confirmed or cancelled. What the document then holds is saved under its own name and
// read back with pdfinfo, pdftotext and qpdf.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/ShellForms.h"
#include "core/TempFolder.h"
#include "platform/ModalHook.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Pages reading "<prefix> 1" ... "<prefix> n".
std::string AddDialogPagesReading(int n, const std::string& prefix) {
  std::vector<std::vector<std::tuple<int, int, std::string>>> placed;
  for (int i = 1; i <= n; ++i) placed.push_back({{72, 700, prefix + " " + std::to_string(i)}});
  return minipdf::PlacedTextPages(placed);
}

// Each page's text as pdftotext reads it, line ends and trailing blanks dropped.
std::vector<std::string> AddDialogPageTexts(const fs::path& pdf) {
  std::vector<std::string> texts;
  const int n = testsupport::PdfinfoPages(pdf);
  for (int p = 1; p <= n; ++p) {
    std::string t =
        testsupport::Run({"pdftotext", "-f", std::to_string(p), "-l", std::to_string(p), pdf.string(), "-"}).out;
    std::erase_if(t, [](char c) { return c == '\n' || c == '\f' || c == '\r'; });
    while (!t.empty() && t.back() == ' ') t.pop_back();
    texts.push_back(t);
  }
  return texts;
}

int AddDialogTempFiles() {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(PrivateTempFolder(), ec)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

// How the user picks in the dialog's file list.
enum class Pick { all, bad, folder };

struct AddDialogWindow {
  TempDir dir;
  TMainForm form;
  fs::path file;
  std::vector<ModalRequest> messages;
  int dialogs = 0;
  std::function<int(TAddPagesForm&)> fill;

  AddDialogWindow() {
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
    form.ShowPageSizeDialogCheck->setChecked(false);
    form.progpath = QString::fromStdString(VELLUMOR_BINARY_DIR);
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Dialog) {
        if (r.dialog != form.AddPagesForm || !fill) return QDialog::Rejected;
        ++dialogs;
        return fill(*form.AddPagesForm);
      }
      messages.push_back(r);
      return QMessageBox::Ok;
    });
    // The files to add: two good ones and a folder in one folder, a damaged one in another.
    fs::create_directories(dir / "add" / "sub");
    testsupport::WriteBytes(dir / "add" / "a.pdf", AddDialogPagesReading(2, "alpha"));
    testsupport::WriteBytes(dir / "add" / "b.pdf", AddDialogPagesReading(1, "beta"));
    testsupport::WriteBytes(dir / "add" / "sub" / "c.pdf", AddDialogPagesReading(1, "gamma"));
    fs::create_directories(dir / "damaged");
    testsupport::WriteBytes(dir / "damaged" / "bad.pdf", "%PDF-1.4\nthis is no document\n%%EOF\n");
  }
  ~AddDialogWindow() { SetModalResponder({}); }
  AddDialogWindow(const AddDialogWindow&) = delete;
  AddDialogWindow& operator=(const AddDialogWindow&) = delete;

  bool Open(int pages) {
    file = dir / "doc.pdf";
    testsupport::WriteBytes(file, AddDialogPagesReading(pages, "page"));
    return form.openthePDFnow(file);
  }
};

// Opens `folder` through the dialog's favourites and waits until its list shows `rows` entries.
bool ChooseFavourite(TAddPagesForm& dialog, const fs::path& folder, int rows) {
  const QString path = QString::fromStdString(folder.string());
  const QList<QListWidgetItem*> found = dialog.PrefListBox->findItems(path, Qt::MatchExactly);
  if (found.isEmpty()) return false;
  dialog.PrefListBox->setCurrentItem(found.first());
  emit dialog.PrefListBox->itemDoubleClicked(found.first());
  QListView* list = dialog.JamShellList1;
  const bool loaded = QTest::qWaitFor(
      [&] { return dialog.listmodel->rowCount(list->rootIndex()) == rows && dialog.listmodel->filePath(list->rootIndex()) == path; },
      10000);
  // The model sorts its rows once they are read.
  QTest::qWait(50);
  return loaded;
}

void SelectInList(TAddPagesForm& dialog, const fs::path& entry) {
  const QModelIndex index = dialog.listmodel->index(QString::fromStdString(entry.string()));
  dialog.JamShellList1->selectionModel()->select(index, QItemSelectionModel::Select);
}

}  // namespace

// Each row: a command from the menus, the file list picked in the dialog, the dialog's answer, and
// what the document then reads. Ctrl+A picks every entry of the folder: both files, in the
// list's order, and the sub-folder, which adds nothing.
TEST(PageAddDialogs, AddAndInsertThroughTheDialog) {
  struct Case {
    const char* name;
    const char* action;
    Pick pick;
    int result;
    int pagebox;      // the page number box before the command
    int pagesrow;     // a page-list row selected on the "Pages" tab (1-based), 0 for none
    std::vector<std::string> texts;
    size_t newmessages;
    bool changed;
  };
  const std::vector<std::string> unchanged = {"page 1", "page 2", "page 3"};
  const Case cases[] = {
      {"add at the end", "AddPagesBtn", Pick::all, QDialog::Accepted, 1, 0,
       {"page 1", "page 2", "page 3", "alpha 1", "alpha 2", "beta 1"}, 0, true},
      {"insert before the page box's page", "InsertPages", Pick::all, QDialog::Accepted, 2, 0,
       {"page 1", "alpha 1", "alpha 2", "beta 1", "page 2", "page 3"}, 0, true},
      {"insert before the page chosen in the page list", "InsertPages", Pick::all, QDialog::Accepted, 1, 3,
       {"page 1", "page 2", "alpha 1", "alpha 2", "beta 1", "page 3"}, 0, true},
      {"insert at page 1", "InsertPages", Pick::all, QDialog::Accepted, 1, 0,
       {"alpha 1", "alpha 2", "beta 1", "page 1", "page 2", "page 3"}, 0, true},
      {"insert before the last page", "InsertPages", Pick::all, QDialog::Accepted, 3, 0,
       {"page 1", "page 2", "alpha 1", "alpha 2", "beta 1", "page 3"}, 0, true},
      {"cancel adds nothing", "AddPagesBtn", Pick::all, QDialog::Rejected, 1, 0, unchanged, 0, false},
      {"cancel inserts nothing", "InsertPages", Pick::all, QDialog::Rejected, 2, 0, unchanged, 0, false},
      {"a file that does not open", "AddPagesBtn", Pick::bad, QDialog::Accepted, 1, 0, unchanged, 2, false},
      {"a file that does not open, inserted", "InsertPages", Pick::bad, QDialog::Accepted, 2, 0, unchanged, 2, false},
      {"only a folder", "AddPagesBtn", Pick::folder, QDialog::Accepted, 1, 0, unchanged, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddDialogWindow w;
    ASSERT_TRUE(w.Open(3));
    const std::string source = testsupport::ReadText(w.file);
    w.form.PrefListBox->addItem(QString::fromStdString((w.dir / "add").string()));
    w.form.PrefListBox->addItem(QString::fromStdString((w.dir / "damaged").string()));
    w.form.pageed->setValue(c.pagebox);
    if (c.pagesrow > 0) {
      w.form.PageControl2->setCurrentIndex(2);
      w.form.ListView1->clearSelection();
      w.form.PageItem(c.pagesrow - 1)->setSelected(true);
    }
    const int temps = AddDialogTempFiles();
    bool listed = false;
    w.fill = [&](TAddPagesForm& dialog) {
      if (c.pick == Pick::bad) {
        listed = ChooseFavourite(dialog, w.dir / "damaged", 1);
        SelectInList(dialog, w.dir / "damaged" / "bad.pdf");
      } else {
        listed = ChooseFavourite(dialog, w.dir / "add", 3);
        if (c.pick == Pick::all)
          QTest::keyClick(dialog.JamShellList1, Qt::Key_A, Qt::ControlModifier);
        else
          SelectInList(dialog, w.dir / "add" / "sub");
      }
      return c.result;
    };
    // The command as the menu holds it.
    QAction* action = w.form.Act(QString::fromLatin1(c.action));
    ASSERT_TRUE(action);
    bool inmenu = false;
    for (QObject* o : action->associatedObjects()) inmenu = inmenu || qobject_cast<QMenu*>(o);
    EXPECT_TRUE(inmenu);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();

    EXPECT_EQ(w.dialogs, 1);
    EXPECT_TRUE(listed);
    std::string said;
    for (const ModalRequest& m : w.messages) said += m.text.toStdString() + " | ";
    EXPECT_EQ(w.messages.size(), c.newmessages) << said;
    // Each thing is said once.
    for (size_t i = 1; i < w.messages.size(); ++i) EXPECT_NE(w.messages[i].text, w.messages[i - 1].text) << said;
    EXPECT_EQ(w.form.pages.Count(), c.texts.size());
    EXPECT_EQ(w.form.afilename, w.file);
    EXPECT_EQ(w.form.modifieddocument, c.changed);
    EXPECT_EQ(AddDialogTempFiles(), temps);
    // Only Save writes the user's file.
    EXPECT_EQ(testsupport::ReadText(w.file), source);
    if (!c.changed) continue;
    EXPECT_TRUE(w.form.windowTitle().contains(QStringLiteral("doc.pdf*")));
    w.form.Act(QStringLiteral("SaveAction"))->trigger();
    ASSERT_TRUE(w.form.SaveWasSuccessful);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", w.file.string()}).status, 0);
    EXPECT_EQ(AddDialogPageTexts(w.file), c.texts);
  }
}

// The sub-folder double-clicked in the list opens it there; a file double-clicked confirms the
// dialog with that file.
TEST(PageAddDialogs, DoubleClicksWalkIntoFoldersAndConfirmAFile) {
  AddDialogWindow w;
  ASSERT_TRUE(w.Open(1));
  w.form.PrefListBox->addItem(QString::fromStdString((w.dir / "add").string()));
  bool listed = false;
  w.fill = [&](TAddPagesForm& dialog) {
    listed = ChooseFavourite(dialog, w.dir / "add", 3);
    dialog.JamShellList1->setCurrentIndex(dialog.listmodel->index(QString::fromStdString((w.dir / "add" / "sub").string())));
    dialog.JamShellList1DblClick();
    const QString sub = QString::fromStdString((w.dir / "add" / "sub").string());
    listed = listed && QTest::qWaitFor([&] {
               return dialog.listmodel->filePath(dialog.JamShellList1->rootIndex()) == sub &&
                      dialog.listmodel->rowCount(dialog.JamShellList1->rootIndex()) == 1;
             }, 10000);
    const QModelIndex gamma = dialog.listmodel->index(sub + QStringLiteral("/c.pdf"));
    dialog.JamShellList1->setCurrentIndex(gamma);
    dialog.JamShellList1DblClick();
    return dialog.result();
  };
  w.form.Act(QStringLiteral("AddPagesBtn"))->trigger();
  EXPECT_TRUE(listed);
  ASSERT_EQ(w.form.pages.Count(), 2u);
  w.form.Act(QStringLiteral("SaveAction"))->trigger();
  ASSERT_TRUE(w.form.SaveWasSuccessful);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", w.file.string()}).status, 0);
  EXPECT_EQ(AddDialogPageTexts(w.file), (std::vector<std::string>{"page 1", "gamma 1"}));
}
