// The file browser of the "Open PDF file" tab: which files the list shows, opening a file by
// double click or Enter, walking into a folder, and the reading options beside it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QListView>
#include <QThread>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/FileBrowser.h"
#include "app/MainForm.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

using testsupport::Responder;

// The file-system model reads folders on a thread of its own.
bool WaitFor(const std::function<bool()>& done) {
  // Returns false after ten seconds instead of hanging, so callers wrap it in ASSERT_TRUE. The
  // condition is tested before the clock, so one that already holds returns at once without
  // running any events.
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 10000) return false;
    // What the model's thread has read reaches the model through this thread's event loop; only
    // sleeping here would never let the list fill.
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
  return true;
}

// Reads the rows under the list's present root, so after a change of folder the same call gives
// the new folder's names.
std::vector<std::string> ListedNames(TMainForm& form) {
  std::vector<std::string> names;
  const QModelIndex root = form.JamShellList1->rootIndex();
  for (int r = 0; r < form.shelllistmodel->rowCount(root); ++r)
    names.push_back(form.shelllistmodel->fileName(form.shelllistmodel->index(r, 0, root)).toStdString());
  // Sorted by byte value, so the result doesn't depend on the view's row order. Capitals come
  // first: "B.PDF" stands before "a.pdf" in the expected lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Compares the name exactly, case included, and gives an invalid index when no row has it; Select
// turns that into a test failure.
QModelIndex ListItem(TMainForm& form, const std::string& name) {
  const QModelIndex root = form.JamShellList1->rootIndex();
  for (int r = 0; r < form.shelllistmodel->rowCount(root); ++r) {
    const QModelIndex i = form.shelllistmodel->index(r, 0, root);
    if (form.shelllistmodel->fileName(i).toStdString() == name) return i;
  }
  return {};
}

// A one-page classic PDF.
std::string OnePage() {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"};
  return minipdf::Build(objects);
}

// Members are destroyed in reverse order: the form goes first, while the folder it shows and the
// responder still exist. Keep form declared last.
struct Browser : ::testing::Test {
  Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  void SetUp() override {
    // Of these five names only a.pdf, B.PDF and a.pdf.~3~ are to be listed; notes.txt and
    // a.pdf.bak are there to be left out. All hold a valid page, so the name alone tells them
    // apart.
    for (const char* name : {"a.pdf", "B.PDF", "a.pdf.~3~", "notes.txt", "a.pdf.bak"})
      testsupport::WriteBytes(dir / name, OnePage());
    fs::create_directory(dir / "sub");
    testsupport::WriteBytes(dir / "sub" / "inner.pdf", OnePage());
    form.SetShellFolder(QString::fromStdString(dir.path().string()));
    // Three listed files plus the folder "sub" make 4. The tests may only look for rows once the
    // folder has been read.
    ASSERT_TRUE(WaitFor([&] { return ListedNames(form).size() == 4; }));
  }
  void Select(const std::string& name) {
    const QModelIndex i = ListItem(form, name);
    // ASSERT_TRUE can only be used in a function returning void, hence no result here.
    ASSERT_TRUE(i.isValid()) << name;
    form.JamShellList1->setCurrentIndex(i);
  }
};

}  // namespace

TEST_F(Browser, ListsPdfFilesTheirBackupCopiesAndFolders) {
  EXPECT_EQ(ListedNames(form), (std::vector<std::string>{"B.PDF", "a.pdf", "a.pdf.~3~", "sub"}));
  EXPECT_EQ(form.shelltreemodel->filePath(form.JamShellTree1->currentIndex()).toStdString(), dir.path().string());
}

TEST_F(Browser, DoubleClickOpensTheSelectedFile) {
  Select("a.pdf");
  // The handler is called directly, without a mouse event, and acts on the row that Select made
  // current.
  form.JamShellList1DblClick();
  EXPECT_EQ(form.afilename, dir / "a.pdf");
  EXPECT_EQ(form.lastfilename, dir / "a.pdf");
  // The one page shows that the file was really read, not just its name noted.
  EXPECT_EQ(form.pages.Count(), 1u);
  EXPECT_TRUE(responder.messages.empty());
}

TEST_F(Browser, EnterOpensAltEnterDoesNot) {
  Select("a.pdf.~3~");
  // Alt+Enter goes first, while no file is open: had it opened the backup copy, afilename would no
  // longer be empty.
  QKeyEvent altEnter(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
  QCoreApplication::sendEvent(form.JamShellList1, &altEnter);
  EXPECT_TRUE(form.afilename.empty());
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(form.JamShellList1, &enter);
  EXPECT_EQ(form.afilename, dir / "a.pdf.~3~");

  // The handler takes the key by reference and reports through it: unchanged means passed on, 0
  // means used up.
  int key = 'a';
  form.JamShellList1KeyPress(key);
  EXPECT_EQ(key, 'a') << "other keys pass on";
  key = 13;
  form.JamShellList1KeyPress(key);
  EXPECT_EQ(key, 0) << "Enter is consumed";
}

TEST_F(Browser, DoubleClickOnAFolderShowsIt) {
  Select("sub");
  form.JamShellList1DblClick();
  // A folder must not be taken for a file to open, so the name stays empty and only the tree
  // moves.
  EXPECT_TRUE(form.afilename.empty());
  EXPECT_EQ(form.shelltreemodel->filePath(form.JamShellTree1->currentIndex()).toStdString(),
            (dir / "sub").string());
  // The new folder is read on the model's thread too; Select would find no row for inner.pdf
  // before that.
  ASSERT_TRUE(WaitFor([&] { return ListedNames(form) == std::vector<std::string>{"inner.pdf"}; }));
  Select("inner.pdf");
  form.JamShellList1DblClick();
  EXPECT_EQ(form.afilename, dir / "sub" / "inner.pdf");
}

TEST(FileBrowser, ZipArchivesAreRecognisedAsFiles) {
  testsupport::TempDir dir;
  // Two bytes are enough, so no complete archive is needed, and the capital suffix has to count as
  // well. The directory folder.zip and the absent missing.zip show that a matching name alone
  // isn't enough.
  testsupport::WriteBytes(dir / "pack.ZIP", "PK");
  fs::create_directory(dir / "folder.zip");
  testsupport::WriteBytes(dir / "plain.pdf", "x");
  EXPECT_TRUE(IsZipArchiveFolder(QString::fromStdString((dir / "pack.ZIP").string())));
  EXPECT_FALSE(IsZipArchiveFolder(QString::fromStdString((dir / "folder.zip").string())));
  EXPECT_FALSE(IsZipArchiveFolder(QString::fromStdString((dir / "plain.pdf").string())));
  EXPECT_FALSE(IsZipArchiveFolder(QString::fromStdString((dir / "missing.zip").string())));
}

TEST(FileBrowser, TheReadingOptionsOfTheTab) {
  Responder responder;
  TMainForm form;
  QWidget* tab = form.findChild<QWidget*>(QStringLiteral("TabSheet2"));
  ASSERT_NE(tab, nullptr);
  struct Box {
    QCheckBox* box;
    const char* name;
    const char* caption;
    bool checked;
  };
  // The states expected of a newly built form, before anything is clicked: three options on,
  // splitting off.
  const Box boxes[] = {{form.ReadPicsCheck, "ReadPicsCheck", "Read in pictures", true},
                       {form.readformfieldscheck, "readformfieldscheck", "Read in form fields and annotations", true},
                       {form.ReadType3Check, "ReadType3Check", "Read in Type3 Fonts", true},
                       {form.DivideFormsCheck, "DivideFormsCheck", "Split form XObjects", false}};
  for (const Box& b : boxes) {
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(b.box, nullptr) << b.name;
    EXPECT_EQ(b.box->objectName().toStdString(), b.name);
    EXPECT_EQ(b.box->text().toStdString(), b.caption);
    EXPECT_EQ(b.box->isChecked(), b.checked) << b.name;
    EXPECT_TRUE(tab->isAncestorOf(b.box)) << b.name;
  }
  EXPECT_TRUE(tab->isAncestorOf(form.JamShellTree1));
  EXPECT_TRUE(tab->isAncestorOf(form.JamShellList1));
}
