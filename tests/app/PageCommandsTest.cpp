// Page commands: the rebuild through temporary files (append, remove marked pages) with its
// failures, the moves, and the turns. Written files are checked with qpdf, pdftotext and pdfinfo.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QToolButton>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <filesystem>
#include <numeric>
#include <set>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/PageValueDialogs.h"
#include "platform/widgets/RxSpinEdit.h"
#include "core/TempFolder.h"
#include "support/TestSupport.h"
#include "pages/EmptyPages.h"
#include "textedit/SearchForms.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::TempDir;
using R = TDocument::TRebuild;

namespace {

// One page per text, each reading its text in Helvetica; extra goes into every page dictionary.
std::string PagesReading(const std::vector<std::string>& texts, const std::string& extra = "",
                         const std::string& mediabox = "0 0 595 842") {
  std::vector<std::vector<std::tuple<int, int, std::string>>> placed;
  // One inner list makes one page, and it holds a single text placed at 72, 700. A page with
  // several texts would need more entries in that inner list, not another push_back.
  for (const std::string& t : texts) placed.push_back({{72, 700, t}});
  return minipdf::PlacedTextPages(placed, mediabox, extra);
}

// Pages that read "<prefix> k".
std::string TextPages(int n, const std::string& prefix = "page", const std::string& extra = "",
                      const std::string& mediabox = "0 0 595 842") {
  std::vector<std::string> texts;
  // The numbers are fixed when the pages are made, so after a move or a removal "page 3" still
  // names the page that stood third in the source.
  for (int i = 1; i <= n; ++i) texts.push_back(prefix + " " + std::to_string(i));
  return PagesReading(texts, extra, mediabox);
}

// Declared ahead because PageTurnQpdf uses it before its definition further down. The reopened
// unnamed namespaces of one source are the same namespace, so both refer to one function.
std::vector<int> PageRotations(const std::filesystem::path& pdf);

// The text of each page of a file, as pdftotext reads it, blanks trimmed.
std::vector<std::string> PageTexts(const fs::path& pdf) {
  std::vector<std::string> texts;
  // The page count comes from pdfinfo and pdftotext is run once per page, so a blank page keeps
  // its place as an empty string.
  const int n = testsupport::PdfinfoPages(pdf);
  for (int p = 1; p <= n; ++p) {
    std::string t = testsupport::Run({"pdftotext", "-f", std::to_string(p), "-l", std::to_string(p), pdf.string(), "-"}).out;
    // Line ends and the form feed go wherever they stand, not just at the end, so a page with two
    // lines would read as one joined string.
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '\n' || c == '\f' || c == '\r'; }), t.end());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    texts.push_back(t);
  }
  return texts;
}

// The iterators are no strings themselves, so the braces pick the vector's range constructor.
// Calling a function also puts the commas inside parentheses, where they do not split the
// arguments of EXPECT_EQ.
std::vector<std::string> Texts(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

// The temporary files a command left in the private folder.
int TempFilesLeft() {
  int n = 0;
  // With the error code, a folder that cannot be opened gives an empty range and the count is 0.
  // Tests compare the count before and after a command, so files already lying there do not
  // matter.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(PrivateTempFolder(), ec)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

// What the document holds as a list of page texts: saved as a copy, then read by pdftotext.
std::vector<std::string> DocumentTexts(TDocument& doc, const fs::path& out) {
  // notrealsave is raised for this one write and lowered at once, even when the write fails, so
  // the document is back in its usual mode before the caller goes on.
  doc.notrealsave = 1;
  const int32_t written = doc.SavePDFNEW(out);
  doc.notrealsave = 0;
  // A failed write answers with a text that no expected list holds, so the caller's comparison
  // fails and prints the reason.
  if (written != 1) return {"not written"};
  // EXPECT and not ASSERT, because gtest's fatal checks return without a value and this function
  // returns one.
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  return PageTexts(out);
}

// The main window with a folder of its own and answered dialogs. The members are built in this
// order and destroyed in reverse, so the form goes before the folder that holds its file and while
// the responder still stands.
struct PagesWindow {
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  fs::path file;
  PagesWindow() {
    // The three options are set before a document is opened, so a test does not depend on their
    // defaults.
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
    form.ShowPageSizeDialogCheck->setChecked(false);
    // The program folder of the build, where empty.dat lies.
    form.progpath = QString::fromStdString(VELLUMOR_BINARY_DIR);
  }
  bool Open(const std::string& bytes) {
    // The path is kept so that tests can compare it with afilename and read the file's bytes again
    // after a command.
    file = dir / "doc.pdf";
    testsupport::WriteBytes(file, bytes);
    return form.openthePDFnow(file);
  }
  // Puts another file beside the document and returns its path, ready for the append commands. The
  // names doc.pdf and check.pdf are taken by Open and Texts.
  fs::path Write(const std::string& name, const std::string& bytes) {
    testsupport::WriteBytes(dir / name, bytes);
    return dir / name;
  }
  // Inside the struct this hides the free function Texts. It writes check.pdf again at each call,
  // so a test can ask before and after a command without touching doc.pdf.
  std::vector<std::string> Texts() { return DocumentTexts(form, dir / "check.pdf"); }
  // Replaces the selection. Rows are page numbers from 1 up to the page count; beyond it
  // topLevelItem gives null and the call would crash.
  void Select(std::initializer_list<int> rows) {
    form.ListView1->clearSelection();
    for (int r : rows) form.ListView1->topLevelItem(r - 1)->setSelected(true);
  }
};

// A document whose openings can be made to fail, and whose combine can be stopped.
class TFaultyDocument : public testsupport::TRecordingDocument {
 public:
  // Counts the test's own first opening too, so tests set it back to 0 before the command they
  // examine.
  int opens = 0;
  int failopens = 0;      // the first failopens openings lose their last page
  bool stopcombine = false;
  void FinishOpening(int32_t result, const fs::path& fn) override {
    TRecordingDocument::FinishOpening(result, fn);
    // The page is cut after the base class has finished, so the opening itself succeeds but the
    // page count is one short. With failopens = 1 the first opening after a reset is cut (1 <= 1)
    // and the second is left whole (2 > 1). The counter moves even when there are no pages to cut.
    if (++opens <= failopens && pages.Count() > 0) pages.Truncate(pages.Count() - 1);
  }
  void KeepResponsive() override {
    // Raised from inside the hook, so a running combine meets the stop midway. Setting BreakingNow
    // before the command would not test the same path.
    if (stopcombine) BreakingNow = true;
  }
};

}  // namespace

TEST(PageCommands, AppendKeepsTheNameAndTheSourceAndLeavesNoTemporaryFile) {
  PagesWindow w;
  // The bytes are kept in memory so that the file on disk can be compared after the append.
  const std::string source = TextPages(2);
  ASSERT_TRUE(w.Open(source));
  const fs::path other = w.Write("other.pdf", TextPages(3, "other"));
  // Counted after the opening, so files which the opening itself may have made are not blamed on
  // the append.
  const int before = TempFilesLeft();
  ASSERT_TRUE(w.form.AddPagesList({other}));
  EXPECT_EQ(w.form.pages.Count(), 5u);
  EXPECT_EQ(w.form.afilename, w.file);
  EXPECT_TRUE(w.form.modifieddocument);
  EXPECT_TRUE(w.form.windowTitle().contains(QStringLiteral("doc.pdf*")));
  EXPECT_EQ(TempFilesLeft(), before);
  // The append changes the open document alone: the user's file keeps its bytes although the title
  // already carries the star.
  EXPECT_EQ(testsupport::ReadText(w.file), source);
  EXPECT_EQ(w.Texts(), Texts({"page 1", "page 2", "other 1", "other 2", "other 3"}));
  // A second copy of its own file.
  ASSERT_TRUE(w.form.AddFileToCurrentFile(w.file));
  // Nothing was saved, so the file on disk still has its 2 pages: 5 + 2 = 7. Copying the open
  // document instead would give 10.
  EXPECT_EQ(w.form.pages.Count(), 7u);
}

TEST(PageCommands, AppendKeepsTheMarksOfTheOldPages) {
  PagesWindow w;
  ASSERT_TRUE(w.Open(TextPages(3)));
  // Page 2 is marked in the model directly, before the append replaces the page list. The mark
  // must then be found both in the new list and in the text of its row.
  w.form.pages[1].deleted = true;
  ASSERT_TRUE(w.form.AddPagesList({w.Write("other.pdf", TextPages(1, "other"))}));
  ASSERT_EQ(w.form.pages.Count(), 4u);
  EXPECT_TRUE(w.form.pages[1].deleted);
  EXPECT_EQ(w.form.PageItem(1)->text(1), QStringLiteral("Deleted"));
  EXPECT_FALSE(w.form.pages[3].deleted);
  // Carrying out the removal shows that the kept mark is a working one and still belongs to page
  // 2: of 4 pages, the three others remain.
  w.form.DeleteMarkedPagesExecute();
  EXPECT_EQ(w.Texts(), Texts({"page 1", "page 3", "other 1"}));
}

// "Add only some pages...": each round appends a file and removes the rows marked "Deleted" in
// the dialog; "Ok, and add more..." (12) goes round again, Cancel keeps every appended page. A
// mark the user set before on an old page stays a mark: only the dialog's rows are removed.
TEST(PageCommands, AddingOnlySomePagesRemovesTheRowsMarkedInTheDialog) {
  // One pass through the file dialog and the row dialog that follows it.
  struct Round {
    const char* file;
    std::vector<int> remove;  // dialog rows marked "Deleted" (0-based)
    int result;
  };
  struct Case {
    const char* name;
    std::vector<Round> rounds;
    std::vector<std::string> texts;
  };
  // Rows count from 0 within the appended file. In the first case row 1 of a.pdf is "alpha 2", so
  // alpha 1 and alpha 3 stay and b.pdf is added whole. In the second, a round that removes its
  // three rows still lets the next one add b.pdf, of which row 0, "beta 1", goes. In the last,
  // rows 0 and 2 are marked, yet Cancel drops those marks.
  const Case cases[] = {
      {"two rounds", {{"a.pdf", {1}, 12}, {"b.pdf", {}, QDialog::Accepted}},
       {"page 1", "page 2", "alpha 1", "alpha 3", "beta 1", "beta 2"}},
      {"every row of a round", {{"a.pdf", {0, 1, 2}, 12}, {"b.pdf", {0}, QDialog::Accepted}},
       {"page 1", "page 2", "beta 2"}},
      {"cancel keeps the appended pages", {{"a.pdf", {0, 2}, QDialog::Rejected}},
       {"page 1", "page 2", "alpha 1", "alpha 2", "alpha 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PagesWindow w;
    ASSERT_TRUE(w.Open(TextPages(2)));
    w.Write("a.pdf", TextPages(3, "alpha"));
    w.Write("b.pdf", TextPages(2, "beta"));
    // The user's own mark on page 1, set before the command. It has to survive each round without
    // taking the page away.
    w.form.pages[0].deleted = true;
    const int temps = TempFilesLeft();
    size_t round = 0;
    int dialogs = 0;
    // Takes over from the window's responder and plays the user in turn: a file dialog gets the
    // file of the current round, the row dialog gets its marks and its answer, and a message gets
    // Ok.
    vellumor::SetModalResponder([&](const ModalRequest& r) -> int {
      if (auto* files = qobject_cast<QFileDialog*>(r.dialog)) {
        // After the last round the open dialog is cancelled.
        if (round >= c.rounds.size()) return QDialog::Rejected;
        files->selectFile(QString::fromStdString((w.dir / c.rounds[round].file).string()));
        return QDialog::Accepted;
      }
      if (r.kind == ModalRequest::Dialog && r.dialog == w.form.AddOnlySomeForm.get()) {
        ++dialogs;
        TAddOnlySomeForm* form = w.form.AddOnlySomeForm.get();
        form->ListView1->clearSelection();
        for (int row : c.rounds[round].remove) form->ListView1->topLevelItem(row)->setSelected(true);
        // The button acts on the selected rows, so it is left alone when the round removes
        // nothing.
        if (!c.rounds[round].remove.empty()) form->BitBtn3->click();
        // The round moves on here and not in the file dialog, because both dialogs of a round must
        // read the same entry.
        return c.rounds[round++].result;
      }
      return QMessageBox::Ok;
    });
    w.form.Act(QStringLiteral("AddOnlySomePages"))->trigger();
    // The responder refers to locals of this loop pass, so it is taken off before they go out of
    // scope.
    vellumor::SetModalResponder({});
    EXPECT_EQ(dialogs, static_cast<int>(c.rounds.size()));
    ASSERT_GT(w.form.pages.Count(), 0u);
    EXPECT_TRUE(w.form.pages[0].deleted);
    EXPECT_EQ(w.form.PageItem(0)->text(1), QStringLiteral("Deleted"));
    // From index 1 on, neither the old page 2 nor an appended page may keep a mark from the
    // dialog.
    for (uint32_t i = 1; i < w.form.pages.Count(); ++i) EXPECT_FALSE(w.form.pages[i].deleted) << i;
    EXPECT_EQ(w.form.afilename, w.file);
    EXPECT_TRUE(w.form.modifieddocument);
    EXPECT_EQ(TempFilesLeft(), temps);
    // Cleared so that the expected list can name page 1, whatever the writer does with marked
    // pages.
    w.form.pages[0].deleted = false;
    EXPECT_EQ(w.Texts(), c.texts);
  }
}

TEST(PageCommands, RemovingMarkedPagesNeverLeavesADocumentWithoutPages) {
  PagesWindow w;
  ASSERT_TRUE(w.Open(TextPages(5)));
  // The page box stands on page 5, a number that no longer exists once 3 pages remain, so the
  // removal also has to cope with that.
  w.form.pageed->setValue(5);
  // Indices 1 and 3 are pages 2 and 4.
  for (int i : {1, 3}) w.form.pages[static_cast<uint32_t>(i)].deleted = true;
  w.form.Act(QStringLiteral("DeleteMarkedPages"))->trigger();
  EXPECT_EQ(w.Texts(), Texts({"page 1", "page 3", "page 5"}));
  EXPECT_EQ(w.form.afilename, w.file);

  // Every page marked: refused with a message, the pages and marks stay.
  const size_t messages = w.responder.messages.size();
  for (uint32_t i = 0; i < w.form.pages.Count(); ++i) w.form.pages[i].deleted = true;
  w.form.DeleteMarkedPagesExecute();
  EXPECT_EQ(w.form.pages.Count(), 3u);
  EXPECT_TRUE(w.form.pages[0].deleted);
  // Exactly one more message than before: the refusal is neither silent nor said twice.
  EXPECT_EQ(w.responder.messages.size(), messages + 1);
}

// Each way the rebuild can fail leaves the document with its pages, name and marks, and the
// private folder as it was.
TEST(PageCommands, FailuresLeaveTheDocumentAsItWas) {
  // One fault per row; the other switches stay off, so the expected answer can come from that
  // fault alone.
  struct Case {
    const char* name;
    int failopens;
    bool stop;
    bool badfile;
    R expected;
  };
  const Case cases[] = {
      {"result does not open", 1, false, false, R::notopened},
      {"cancel during the combine", 0, true, false, R::stopped},
      {"file to add unreadable", 0, false, true, R::nothingadded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "doc.pdf";
    testsupport::WriteBytes(file, TextPages(3));
    const fs::path other = dir / "other.pdf";
    // The damaged file starts like a PDF but holds no objects, so a look at its first bytes would
    // not turn it away.
    testsupport::WriteBytes(other, c.badfile ? std::string("%PDF-1.4 nothing") : TextPages(2, "other"));
    TFaultyDocument doc;
    ASSERT_TRUE(doc.openthePDFnow(file));
    doc.pages[1].deleted = true;
    // The opening above was already counted. Without the reset the next one would be number 2, and
    // a failopens of 1 would never strike.
    doc.opens = 0;
    doc.failopens = c.failopens;
    doc.stopcombine = c.stop;
    const int before = TempFilesLeft();
    EXPECT_EQ(doc.AppendFilesToDocument({other}), c.expected);
    // For the result that does not open, just one opening is cut, so bringing the old document
    // back can succeed and must give all 3 pages.
    EXPECT_EQ(doc.pages.Count(), 3u);
    EXPECT_TRUE(doc.pages[1].deleted);
    EXPECT_EQ(doc.afilename, file);
    EXPECT_EQ(TempFilesLeft(), before);
    // The mark was checked above; it is cleared so that page 2 is expected in the written copy as
    // well.
    doc.pages[1].deleted = false;
    EXPECT_EQ(DocumentTexts(doc, dir / "check.pdf"), Texts({"page 1", "page 2", "page 3"}));
  }
}

TEST(PageCommands, RemovalThatDoesNotOpenBringsTheDocumentBack) {
  TempDir dir;
  const fs::path file = dir / "doc.pdf";
  testsupport::WriteBytes(file, TextPages(3));
  TFaultyDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(file));
  doc.opens = 0;
  // One bad opening: the result of the removal fails, and the next opening, of the document as it
  // was, succeeds.
  doc.failopens = 1;
  doc.pages[0].deleted = true;
  EXPECT_EQ(doc.RemoveMarkedPages(), R::notopened);
  EXPECT_EQ(doc.pages.Count(), 3u);
  EXPECT_EQ(doc.afilename, file);

  // Neither opens: no name is left on the empty model, so Save cannot write over the file. The
  // document as it was stays behind as one file in the private folder; it goes here, so that
  // later tests of this process find that folder as they expect it.
  std::set<fs::path> before;
  // Paths are noted rather than a count, because the one new file has to be found and removed by
  // name.
  for (const auto& e : fs::directory_iterator(PrivateTempFolder())) before.insert(e.path());
  doc.opens = 0;
  // Two bad openings: the result and then the old document. The counter was used by the first
  // half, so it starts from 0 again.
  doc.failopens = 2;
  doc.pages[0].deleted = true;
  EXPECT_EQ(doc.RemoveMarkedPages(), R::lost);
  EXPECT_TRUE(doc.afilename.empty());
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(PrivateTempFolder()))
    if (!before.count(e.path())) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  // An empty file would satisfy the count but save nothing of the user's pages.
  EXPECT_GT(fs::file_size(kept[0]), 0u);
  fs::remove(kept[0]);
}

// The writer refuses the document (here: it holds no file data to copy): nothing is rebuilt.
TEST(PageCommands, DocumentTheWriterRefusesIsNotRebuilt) {
  PagesWindow w;
  ASSERT_TRUE(w.Open(TextPages(2)));
  const int before = TempFilesLeft();
  // The length is kept and put back after the two commands, so that the form ends with a
  // consistent document.
  const int32_t length = w.form.flen;
  w.form.flen = 0;
  EXPECT_FALSE(w.form.AddPagesList({w.Write("other.pdf", TextPages(1, "other"))}));
  w.form.pages[1].deleted = true;
  w.form.DeleteMarkedPagesExecute();
  w.form.flen = length;
  EXPECT_EQ(w.form.pages.Count(), 2u);
  EXPECT_TRUE(w.form.pages[1].deleted);
  // Refused commands must not flag the document as changed. Marking a page by hand in the model,
  // as above, does not set the flag either.
  EXPECT_FALSE(w.form.modifieddocument);
  EXPECT_EQ(TempFilesLeft(), before);
  // One message for the append and one for the removal.
  EXPECT_EQ(w.responder.messages.size(), 2u);
}

TEST(PageCommands, MissingTemplateIsReportedBeforeAnythingChanges) {
  PagesWindow w;
  ASSERT_TRUE(w.Open(TextPages(2)));
  // This folder holds doc.pdf and no empty.dat, so both commands miss the template.
  w.form.progpath = QString::fromStdString(w.dir.path().string());
  w.form.Act(QStringLiteral("PagesAddnewandemptypage1"))->trigger();
  w.form.Act(QStringLiteral("FileNewandemptyPDFfile1"))->trigger();
  EXPECT_EQ(w.responder.messages.size(), 2u);
  EXPECT_EQ(w.form.pages.Count(), 2u);
  // The command for a new file has to look for the template before it lets go of the open
  // document; otherwise the name would be lost here.
  EXPECT_EQ(w.form.afilename, w.file);
}

TEST(PageCommands, InsertingEmptyPagesPutsThemBeforeTheCurrentPage) {
  struct Case {
    int at, n;
    std::vector<std::string> texts;
  };
  // The new pages read as empty strings. At 2 with 3 pages, three of them stand between page 1 and
  // page 2; at 1 the new page comes first.
  const Case cases[] = {
      {2, 3, {"page 1", "", "", "", "page 2", "page 3"}},
      {1, 1, {"", "page 1", "page 2", "page 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    PagesWindow w;
    ASSERT_TRUE(w.Open(TextPages(3)));
    w.form.PageControl2->setCurrentIndex(1);
    w.form.pageed->setValue(c.at);
    w.form.NumberofPagesForm.get()->RxSpinEdit1->setValue(c.n);
    // The responder cancels dialogs; the number dialog is answered by its value here.
    vellumor::SetModalResponder([&](const ModalRequest& r) -> int {
      // Both arms are made int because the two answers belong to different enum types.
      return r.kind == ModalRequest::Dialog ? int{QDialog::Accepted} : int{QMessageBox::Ok};
    });
    // A single page goes through its own command and several through the one that asks for a
    // number, so the two rows cover both ways.
    if (c.n == 1)
      w.form.InsertNewPageExecute();
    else
      w.form.InsertANumberofnewpagesBtnExecute();
    EXPECT_EQ(w.Texts(), c.texts);
    EXPECT_EQ(w.form.afilename, w.file);
    EXPECT_TRUE(w.form.modifieddocument);
  }
}

TEST(PageCommands, MoveLastPagesMovesTheBlockInOneStep) {
  struct Case {
    int num, apag;
    std::vector<std::string> texts;
  };
  // The block is put before page apag. With 2 pages of 5 the block starts at page 4, so 1 and 3
  // move it, while 4 is where it already stands and changes nothing. Page 9 lies beyond the end
  // and moves nothing either.
  const Case cases[] = {
      {2, 1, {"page 4", "page 5", "page 1", "page 2", "page 3"}},
      {2, 3, {"page 1", "page 2", "page 4", "page 5", "page 3"}},
      {2, 4, {"page 1", "page 2", "page 3", "page 4", "page 5"}},
      {1, 9, {"page 1", "page 2", "page 3", "page 4", "page 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.apag);
    PagesWindow w;
    ASSERT_TRUE(w.Open(TextPages(5)));
    w.form.MoveLastPages(c.num, c.apag);
    EXPECT_EQ(w.Texts(), c.texts);
    // The moved pages are the selection, wherever they went.
    int selected = 0;
    for (int i = 0; i < 5; ++i) selected += w.form.ListView1->topLevelItem(i)->isSelected() ? 1 : 0;
    // The count holds for the rows that move nothing too: the block is selected even when it stays
    // in place.
    EXPECT_EQ(selected, c.num);
  }
}

TEST(PageCommands, DeletingTheCurrentPage) {
  struct Case {
    int pages, current;
    std::vector<std::string> texts;
    int currentafter;
  };
  // The sole page of a document is kept without a question. Deleting page 1 of 5 leaves the box at
  // 1, now on the old page 2; deleting the last one takes the box back to 4.
  const Case cases[] = {
      {1, 1, {"page 1"}, 1},
      {5, 1, {"page 2", "page 3", "page 4", "page 5"}, 1},
      {5, 5, {"page 1", "page 2", "page 3", "page 4"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    PagesWindow w;
    // The deletion asks first, and this is the answer that lets it go on.
    w.responder.answer = QMessageBox::Yes;
    ASSERT_TRUE(w.Open(TextPages(c.pages)));
    w.form.pageed->setValue(c.current);
    w.form.Act(QStringLiteral("DelPageBtn"))->trigger();
    EXPECT_EQ(w.Texts(), c.texts);
    EXPECT_EQ(w.form.PageEdValue(), c.currentafter);
    EXPECT_EQ(w.responder.messages.size(), c.pages > 1 ? 1u : 0u);
  }
}

TEST(PageCommands, DeletingPagesThatHoldAText) {
  struct Case {
    const char* name;
    QString typed;
    int result;  // of the dialog: 12 searches
    std::vector<std::string> texts;
  };
  // The search ignores case and finds parts of words: "beta" hits "BETA word" and also
  // "alphabetamax". A text made of arrows alone finds nothing, so the four pages stay.
  const Case cases[] = {
      {"found in any case", QStringLiteral("beta"), 12, {"Alpha", "gamma"}},
      {"cancel removes nothing", QStringLiteral("beta"), QDialog::Rejected, {"Alpha", "BETA word", "gamma", "alphabetamax"}},
      {"only arrows", QStringLiteral("\u2194\u2194"), 12, {"Alpha", "BETA word", "gamma", "alphabetamax"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PagesWindow w;
    ASSERT_TRUE(w.Open(PagesReading({"Alpha", "BETA word", "gamma", "alphabetamax"})));
    vellumor::SetModalResponder([&](const ModalRequest& r) -> int {
      if (r.kind != ModalRequest::Dialog) return QMessageBox::Ok;
      // Typed while the dialog is up, so nothing the command does to the field beforehand can
      // overwrite it.
      w.form.SearchReplaceForm.get()->Edit1->setText(c.typed);
      return c.result;
    });
    w.form.Act(QStringLiteral("DeletePagesWhichContainsTextString"))->trigger();
    EXPECT_EQ(w.Texts(), c.texts);
    // The form is not on screen now, so isVisible would be false in any case. isVisibleTo tells
    // whether Edit2 would show together with its form, which must hold for the next use.
    EXPECT_TRUE(w.form.SearchReplaceForm.get()->Edit2->isVisibleTo(w.form.SearchReplaceForm.get()));
  }
}

TEST(EmptyPages, OnePercentOfDarkPixels) {
  struct Case {
    const char* name;
    int dark;            // pixels painted
    uint8_t b, g, r;     // their colour
    bool empty;
  };
  // Of 100 x 100 = 10000 pixels, one percent is 100: that many dark pixels still count as empty,
  // 101 do not. A pixel is dark when one of its channels is below 200, so a page full of 200 is
  // empty while 101 pixels with green at 199 are not.
  const Case cases[] = {
      {"white", 0, 0, 0, 0, true},
      {"one percent", 100, 0, 0, 0, true},
      {"one pixel more", 101, 0, 0, 0, false},
      {"light grey scan", 10000, 200, 200, 200, true},
      {"one channel below 200", 101, 255, 199, 255, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 100 x 100 pixels, rows padded to 304 bytes.
    std::vector<uint8_t> bits(304 * 100, 255);
    for (int k = 0; k < c.dark; ++k) {
      // Pixel k lies in row k / 100 at column k % 100. Pixel 100 therefore starts at byte 304, not
      // at 300, which stays padding.
      uint8_t* p = bits.data() + (k / 100) * 304 + (k % 100) * 3;
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
    EXPECT_EQ(PageLooksEmpty(bits.data(), 100, 100, 304), c.empty);
  }
  // Without a bitmap the answer is "not empty", the one that does not offer the page for deletion.
  EXPECT_FALSE(PageLooksEmpty(nullptr, 0, 0, 0));
}

TEST(PageCommands, DeletingEmptyPages) {
  PagesWindow w;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  // Objects are numbered in the order they are added. The loop below adds a page and then its
  // content, so the pages are 3, 5 and 7 and their contents 4, 6 and 8. Changing the order breaks
  // these references.
  d.Add("<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>");
  // A black square of 200 x 200 points covers about 8 percent of the page, well over the limit.
  // The 2 x 2 grey one covers far less than one percent, so its page counts as empty although
  // something is painted on it.
  const char* contents[] = {"0 0 0 rg 72 72 200 200 re f", "", "0.5 g 300 300 2 2 re f"};
  for (int i = 0; i < 3; ++i) {
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
    d.Add(minipdf::Stream("", contents[i]));
  }
  ASSERT_TRUE(w.Open(d.Build()));
  w.form.pages[0].deleted = true;  // an earlier mark is cleared, and its row says so
  w.form.Act(QStringLiteral("DelEmptyPagesBtn"))->trigger();
  EXPECT_FALSE(w.form.pages[0].deleted);
  EXPECT_EQ(w.form.PageItem(0)->text(1), QStringLiteral("Not deleted"));
  EXPECT_TRUE(w.form.pages[1].deleted);
  EXPECT_TRUE(w.form.pages[2].deleted);
  // The command before this one just sets marks. The pages go here, and the one with the large
  // square remains.
  w.form.DeleteMarkedPagesExecute();
  EXPECT_EQ(w.form.pages.Count(), 1u);
}

TEST(PageCommands, ShiftedOrders) {
  struct Case {
    std::vector<int> selected;  // 1-based
    int pages, delta;
    std::vector<int> first;     // 1-based old pages at the start of the new order
  };
  // The selected pages move by one common step, cut short where the block meets an edge, so the
  // gaps between them stay. For 3 and 5 with -10 the step becomes -2: page 3 goes to place 1, page
  // 5 to place 3, and the others fill in as 3, 1, 5, 2. For 1 and 2 of 4 with +10 it becomes +2.
  // Page 10 of 10 cannot move on.
  const Case cases[] = {
      {{7}, 10, -10, {7, 1, 2}},
      {{3, 5}, 10, -10, {3, 1, 5, 2}},
      {{10}, 10, 5, {1, 2, 3}},
      {{1, 2}, 4, 10, {3, 4, 1, 2}},
      {{2, 4}, 5, -1, {2, 1, 4, 3, 5}},
  };
  for (const Case& c : cases) {
    std::vector<bool> sel(static_cast<size_t>(c.pages));
    for (int s : c.selected) sel[static_cast<size_t>(s - 1)] = true;
    const std::vector<int32_t> order = TDocument::ShiftedOrder(sel, c.delta);
    // The order holds old positions counted from 0, hence the + 1. Just the places listed in first
    // are compared.
    for (size_t k = 0; k < c.first.size(); ++k) EXPECT_EQ(order[k] + 1, c.first[k]) << k;
  }
}

TEST(PageCommands, MoveToTheStartCarriesTheSelection) {
  PagesWindow w;
  ASSERT_TRUE(w.Open(TextPages(6)));
  w.Select({3, 5});
  w.form.MoveTotheStart->click();
  // The same rule as in ShiftedOrders: page 3 reaches the start and page 5 keeps its distance of
  // two, so the selected rows are now 0 and 2.
  EXPECT_EQ(w.Texts(), Texts({"page 3", "page 1", "page 5", "page 2", "page 4", "page 6"}));
  EXPECT_TRUE(w.form.ListView1->topLevelItem(0)->isSelected());
  EXPECT_TRUE(w.form.ListView1->topLevelItem(2)->isSelected());
  // Already at the end: nothing moves.
  w.Select({6});
  w.form.MoveToTheEnd->click();
  EXPECT_EQ(w.Texts().back(), "page 6");
}

TEST(PageTurn, NumbersAndBoxesOfAQuarterTurn) {
  // Numbers are written with a fixed count of decimals, also when they are whole, and the checks
  // below look for exactly these strings.
  EXPECT_EQ(TDocument::PageMatrixNumber(421), "421.00000000000000000");
  EXPECT_EQ(TDocument::PageMatrixNumber(-297.5), "-297.50000000000000000");

  TempDir dir;
  testsupport::WriteBytes(dir / "a4.pdf", TextPages(1));
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(dir / "a4.pdf"));
  const std::string before = testsupport::PageContent(doc.pages[0]);
  ASSERT_TRUE(doc.PageRotatePhysical(1, 90, false));
  const std::string after = testsupport::PageContent(doc.pages[0]);
  // The turn writes its operators in front of the old content, so the growth in length is what was
  // added.
  const std::string prefix = after.substr(0, after.size() - before.size());
  // Matrices written first apply last. The closing "-297.5 -421" brings the middle of the 595 x
  // 842 page to the origin, the turn follows, and this first line moves it to the middle of the
  // new 842 x 595 page: 421, 297.5.
  EXPECT_EQ(prefix.substr(0, prefix.find("\r\n")), "1 0 0 1 421.00000000000000000 297.50000000000000000 cm");
  // Sine values of exactly 1 and -1, with no rounding rest in the last decimals.
  EXPECT_NE(prefix.find(" 1.00000000000000000 -1.00000000000000000 "), std::string::npos);
  EXPECT_NE(prefix.find("1 0 0 1 -297.50000000000000000 -421.00000000000000000 cm\r\n"), std::string::npos);
  EXPECT_NEAR(doc.pages[0].mediabox.x2, 842, 0.01);
  EXPECT_NEAR(doc.pages[0].mediabox.y2, 595, 0.01);
  EXPECT_TRUE(doc.pages[0].changed);

  // 45 degrees: the square around the turned page.
  ASSERT_TRUE(doc.openthePDFnow(dir / "a4.pdf"));
  ASSERT_TRUE(doc.PageRotatePhysical(1, 45, false));
  // At 45 degrees both sides become (595 + 842) x 0.7071 = 1016.1.
  EXPECT_NEAR(doc.pages[0].mediabox.x2, 1016.1, 0.5);
  EXPECT_NEAR(doc.pages[0].mediabox.y2, 1016.1, 0.5);
}

TEST(PageTurn, TurnStartsFromTheCropBoxAndDropsIt) {
  TempDir dir;
  testsupport::WriteBytes(dir / "crop.pdf", TextPages(1, "page", "/CropBox [100 100 400 300]", "72 72 595 842"));
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(dir / "crop.pdf"));
  ASSERT_TRUE(doc.PageRotatePhysical(1, 90, false));
  EXPECT_FALSE(doc.pages[0].hascropbox);
  // The crop box is 300 wide and 200 high, so a quarter turn gives 200 x 300. The larger media box
  // plays no part.
  EXPECT_NEAR(doc.pages[0].mediabox.x2, 200, 0.01);
  EXPECT_NEAR(doc.pages[0].mediabox.y2, 300, 0.01);
  // The middle of the crop box: (100 + 400) / 2 = 250 and (100 + 300) / 2 = 200.
  EXPECT_NE(testsupport::PageContent(doc.pages[0]).find("1 0 0 1 -250.00000000000000000 -200.00000000000000000 cm"),
            std::string::npos);
}

TEST(PageTurn, UndecodedContentKeepsBoxesAndRotation) {
  TempDir dir;
  testsupport::WriteBytes(dir / "r.pdf", TextPages(1, "page", "/Rotate 90"));
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(dir / "r.pdf"));
  doc.pages[0].contentdecoded = false;
  // Cleared so that the two refusals below are the only entries counted.
  doc.errors.clear();
  const TPageBox box = doc.pages[0].mediabox;
  EXPECT_FALSE(doc.PageRotatePhysical(1, 90, false));
  // The answer is 1 when the page could not be turned; a full success gives 0, as
  // SaveUnrotatedBesideQpdf expects.
  EXPECT_EQ(doc.RemoveLogicalRotation(), 1);
  // Dropping /Rotate without rewriting the content would show the page turned, so the two must
  // change together or not at all.
  EXPECT_EQ(doc.pages[0].rotate, 90);
  EXPECT_EQ(doc.pages[0].mediabox.x2, box.x2);
  EXPECT_EQ(doc.pages[0].mediabox.y2, box.y2);
  ASSERT_EQ(doc.errors.size(), 2u);
  EXPECT_EQ(doc.errors[0], TDocument::MessageText(53));
}

TEST(PageTurn, LogicalTurnSteps) {
  struct Case {
    int from, step, to;
  };
  // A step is a quarter turn. Going forward from 270 gives 360 and not 0, and 360 then behaves
  // like 0: one step on is 90, one step back is 270.
  for (const Case& c : std::initializer_list<Case>{{0, 1, 90}, {270, 1, 360}, {360, 1, 90}, {0, -1, 270}, {90, -1, 0},
                                                   {360, -1, 270}})
    EXPECT_EQ(TDocument::TurnedRotate(c.from, c.step), c.to) << c.from << " " << c.step;
}

namespace {

// Opens in, removes its /Rotate and saves it as ours (checked by qpdf); qpdf flattens the same
// rotation of in into theirs.
void SaveUnrotatedBesideQpdf(const fs::path& in, const fs::path& ours, const fs::path& theirs) {
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(in));
  EXPECT_EQ(doc.RemoveLogicalRotation(), 0);
  doc.notrealsave = 1;
  // A fatal check leaves this function but not the calling test, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(doc.SavePDFNEW(ours), 1);
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", ours.string()}).status, 0);
  ASSERT_EQ(testsupport::Run({"qpdf", in.string(), "--flatten-rotation", theirs.string()}).status, 0);
}

}  // namespace

// Removing /Rotate paints the page as qpdf --flatten-rotation does: same size, same pixels.
TEST(PageTurnQpdf, RemovedRotationLooksAsBefore) {
  if (!testsupport::HaveTool("pdftoppm") || !testsupport::HaveTool("qpdf")) GTEST_SKIP();
  for (int rotate : {90, 180, 270}) {
    SCOPED_TRACE(rotate);
    TempDir dir;
    const fs::path in = dir / "in.pdf";
    testsupport::WriteBytes(in, TextPages(2, "page", "/Rotate " + std::to_string(rotate)));
    const fs::path ours = dir / "ours.pdf", theirs = dir / "theirs.pdf";
    ASSERT_NO_FATAL_FAILURE(SaveUnrotatedBesideQpdf(in, ours, theirs));
    const std::string info = testsupport::Run({"pdfinfo", "-f", "1", "-l", "2", ours.string()}).out;
    EXPECT_EQ(PageRotations(ours), (std::vector<int>{0, 0})) << info;
    auto render = [&](const fs::path& pdf) {
      // Without an output name pdftoppm writes the picture to standard output. At 18 dpi an A4
      // page is about 149 x 211 grey pixels, one byte each, which keeps the comparison quick.
      return testsupport::Run({"pdftoppm", "-r", "18", "-gray", "-f", "1", "-l", "1", pdf.string()}).out;
    };
    const std::string a = render(ours), b = render(theirs);
    ASSERT_EQ(a.size(), b.size());
    size_t differ = 0;
    // The bytes are read as unsigned first, because a signed char would turn white, 255, into -1.
    // Small differences from edge smoothing pass; a step of more than 64 counts.
    for (size_t i = 0; i < a.size(); ++i) differ += std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i]))) > 64 ? 1 : 0;
    EXPECT_LT(differ, a.size() / 100);
  }
}

namespace {

// The /Rect of the file's first annotation of a subtype, measured from its page's media box
// corner (qpdf's flattened boxes need not start at 0 0), as qpdf reads it.
std::vector<double> AnnotRectFromCorner(const fs::path& pdf, const char* subtype) {
  const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=qpdf", pdf.string()}).out;
  const QJsonArray parts = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().value("qpdf").toArray();
  // qpdf's second JSON version gives an array: a header first, the objects second. Output that
  // cannot be read ends as an empty object and so as an empty result.
  const QJsonObject objects = parts.size() > 1 ? parts[1].toObject() : QJsonObject();
  QJsonArray rect, media;
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    const QJsonObject v = it.value().toObject().value("value").toObject();
    // Only objects of their own are seen, not dictionaries written inside another one. Annotations
    // are not matched to their pages, so the file should have one page and one annotation of the
    // subtype.
    if (v.value("/Subtype").toString() == QString::fromLatin1(subtype)) rect = v.value("/Rect").toArray();
    if (v.value("/Type").toString() == QStringLiteral("/Page")) media = v.value("/MediaBox").toArray();
  }
  if (rect.size() != 4 || media.size() != 4) return {};
  std::vector<double> r;
  // i % 2 takes the corner's x for entries 0 and 2 and its y for 1 and 3.
  for (int i = 0; i < 4; ++i) r.push_back(rect[i].toDouble() - media[i % 2].toDouble());
  return r;
}

}  // namespace

// Removing /Rotate puts an annotation's rectangle where qpdf --flatten-rotation puts it.
TEST(PageTurnQpdf, AnnotationsFollowTheRemovedRotation) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP();
  for (int rotate : {90, 180, 270}) {
    SCOPED_TRACE(rotate);
    TempDir dir;
    const fs::path in = dir / "in.pdf";
    // The rectangle is 100 x 50 and off the middle of the page, so a wrong direction or swapped
    // sides would show in the numbers.
    testsupport::WriteBytes(in, TextPages(1, "page", "/Rotate " + std::to_string(rotate) +
                                                         " /Annots [<< /Type /Annot /Subtype /Square /Rect [100 100 200 150] >>]"));
    const fs::path ours = dir / "ours.pdf", theirs = dir / "theirs.pdf";
    ASSERT_NO_FATAL_FAILURE(SaveUnrotatedBesideQpdf(in, ours, theirs));
    const std::vector<double> a = AnnotRectFromCorner(ours, "/Square"), b = AnnotRectFromCorner(theirs, "/Square");
    // An annotation that was not found gives an empty list; stopping here keeps the loop from
    // reading past its end.
    ASSERT_EQ(a.size(), 4u);
    ASSERT_EQ(b.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)], 0.01) << i;
  }
}

namespace {

// /Rotate of each page as pdfinfo reads it.
std::vector<int> PageRotations(const fs::path& pdf) {
  const int n = testsupport::PdfinfoPages(pdf);
  // With a page range pdfinfo prints a size and a "rot:" line for each page, where without one it
  // would describe the first page alone.
  const std::string info =
      testsupport::Run({"pdfinfo", "-f", "1", "-l", std::to_string(n), pdf.string()}).out;
  std::vector<int> rotations;
  for (size_t at = info.find("rot:"); at != std::string::npos; at = info.find("rot:", at + 1))
    rotations.push_back(std::atoi(info.c_str() + at + 4));
  return rotations;
}

}  // namespace

// The probe's page steps give what qpdf's page selection, rotation and joining give.
TEST(PageCommandsQpdf, ProbeStepsMatchQpdf) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdftotext")) GTEST_SKIP();
  TempDir dir;
  const fs::path in = dir / "in.pdf", other = dir / "other.pdf";
  const std::string source = TextPages(4);
  testsupport::WriteBytes(in, source);
  testsupport::WriteBytes(other, TextPages(1, "other", "/Rotate 270"));
  const fs::path empty = fs::path(VELLUMOR_BINARY_DIR) / "empty.dat";
  ASSERT_TRUE(fs::exists(empty));

  // Each step works on the result of the one before. Pages 1 2 3 4 become 1 2 4, then 4 1 2; page
  // 4, now first, is turned; the other file is added at the end and an empty page goes to place 2:
  // 4, empty, 1, 2, other.
  const std::string ops = "delete:3;move:3>1;rotate:1:+90;append:" + other.string() + ";insert-empty:2";
  const auto probe = testsupport::Run({(fs::path(VELLUMOR_BINARY_DIR) / "tests" / "pdfprobe").string(), "--pageop", ops,
                                       "--save", (dir / "out").string(), in.string()});
  ASSERT_EQ(probe.status, 0);
  EXPECT_NE(probe.out.find("\"pageop\":{\"ok\":true"), std::string::npos) << probe.out;
  const fs::path ours = dir / "out" / "in-pageop.pdf";

  const fs::path a = dir / "a.pdf", b = dir / "b.pdf", theirs = dir / "theirs.pdf";
  // qpdf reaches the same order by another way: "4,1,2" does the deletion and the move in one
  // selection.
  ASSERT_EQ(testsupport::Run({"qpdf", in.string(), "--pages", in.string(), "4,1,2", "--", a.string()}).status, 0);
  ASSERT_EQ(testsupport::Run({"qpdf", a.string(), "--rotate=+90:1", b.string()}).status, 0);
  // The empty page is put between page 1 and the rest, "2-z" being page 2 to the last, and the
  // other file follows.
  ASSERT_EQ(testsupport::Run({"qpdf", "--empty", "--pages", b.string(), "1", empty.string(), b.string(), "2-z",
                              other.string(), "--", theirs.string()})
                .status,
            0);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", ours.string()}).status, 0);
  EXPECT_EQ(testsupport::PdfinfoPages(ours), testsupport::PdfinfoPages(theirs));
  EXPECT_EQ(PageTexts(ours), PageTexts(theirs));
  EXPECT_EQ(PageRotations(ours), PageRotations(theirs));
  EXPECT_EQ(testsupport::ReadText(in), source);
}

// The probe's geometry steps: the boxes pdfinfo reads, the text still on its page.
TEST(PageCommandsQpdf, ProbeGeometrySteps) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdfinfo")) GTEST_SKIP();
  TempDir dir;
  const fs::path in = dir / "in.pdf";
  testsupport::WriteBytes(in, TextPages(3));
  struct Case {
    const char* ops;
    std::vector<double> media, crop;  // of page 1
  };
  // The crop values are inches from left, top, right and bottom: 0.5 x 72 = 36, 842 - 36 = 806,
  // 595 - 144 = 451. Scaling halves both boxes. A shift moves the content and leaves the boxes.
  // The margin is added on both sides, 595 + 20 = 615 and 842 + 40 = 882, while the crop box still
  // frames the old page, now starting at 10, 20.
  const Case cases[] = {
      {"crop:1:0.5,0.5,2,0", {0, 0, 595, 842}, {36, 0, 451, 806}},
      {"scale:1:0.5", {0, 0, 297.5, 421}, {0, 0, 297.5, 421}},
      {"shift:1:10,-20", {0, 0, 595, 842}, {0, 0, 595, 842}},
      {"margin:10,20", {0, 0, 615, 882}, {10, 20, 605, 862}},
  };
  // A box of page 1 as pdfinfo -box prints it.
  auto box = [](const std::string& info, const std::string& name) {
    // Starts at -1, which no expected box holds, so a missing line or number fails the comparison.
    std::vector<double> v(4, -1);
    const size_t at = info.find(name + ":");
    if (at != std::string::npos)
      std::sscanf(info.c_str() + at + name.size() + 1, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]);
    return v;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ops);
    const fs::path outdir = dir / "out";
    const auto probe = testsupport::Run({(fs::path(VELLUMOR_BINARY_DIR) / "tests" / "pdfprobe").string(), "--pageop",
                                         c.ops, "--save", outdir.string(), in.string()});
    // The cases share one output folder, so this stops a failed step before a file left by the
    // previous case could be checked in its place.
    ASSERT_NE(probe.out.find("\"pageop\":{\"ok\":true"), std::string::npos) << probe.out;
    const fs::path ours = outdir / "in-pageop.pdf";
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", ours.string()}).status, 0);
    const std::string info = testsupport::Run({"pdfinfo", "-box", ours.string()}).out;
    EXPECT_EQ(box(info, "MediaBox"), c.media) << info;
    EXPECT_EQ(box(info, "CropBox"), c.crop) << info;
    EXPECT_EQ(PageTexts(ours), Texts({"page 1", "page 2", "page 3"}));
  }
  // Bad numbers stop the steps with a reason.
  const auto bad = testsupport::Run({(fs::path(VELLUMOR_BINARY_DIR) / "tests" / "pdfprobe").string(), "--pageop",
                                     "scale:1:x", "--save", (dir / "bad").string(), in.string()});
  // The reason names the whole step as it was given, so the user can tell which one of a list
  // stopped.
  EXPECT_NE(bad.out.find("\"failure\":\"scale:1:x: bad scale\""), std::string::npos) << bad.out;
}
