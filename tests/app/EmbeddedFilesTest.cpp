// "Embedded files..." and "JavaScript...": the rows the lists show, saving an entry's bytes
// (compared with pdfdetach), the name proposed to the save dialog for hostile names, marking and
// unmarking, adding files, and the scripts list.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>
#include <deque>
#include <fstream>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/Texts.h"
#include "pages/EmbeddedForm.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Answers file dialogs with a fixed path and records what they proposed.
struct FileDialogAnswer {
  QString path;  // empty: cancel
  // These are filled before the path is looked at, so a cancelled dialog still leaves its proposal
  // here, and a later file dialog overwrites what an earlier one proposed.
  QString proposedname, suffix;
  QStringList filters;
  std::vector<ModalRequest> messages;
  // The responder captures this object's address, so the object must stay in place while it is
  // installed. The tests declare it before the form, which means it is destroyed after the form.
  // Modal requests that are neither messages nor file dialogs are answered as rejected, so a
  // command that opens such a dialog returns at once.
  FileDialogAnswer() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Message) {
        messages.push_back(r);
        return QMessageBox::Ok;
      }
      auto* dialog = qobject_cast<QFileDialog*>(r.dialog);
      if (!dialog) return QDialog::Rejected;
      // The selection has to be read before selectFile below, which would replace the
      // application's proposal with the test's own path.
      const QStringList chosen = dialog->selectedFiles();
      proposedname = chosen.isEmpty() ? QString() : QFileInfo(chosen.first()).fileName();
      suffix = dialog->defaultSuffix();
      filters = dialog->nameFilters();
      if (path.isEmpty()) return QDialog::Rejected;
      dialog->selectFile(path);
      return QDialog::Accepted;
    });
  }
  // Installing an empty responder drops the lambda before the address it captured becomes invalid.
  ~FileDialogAnswer() { SetModalResponder({}); }
};

// Builds an entry whose bytes are already in memory, so saving it needs no document behind it. The
// argument `found` ends up in streamknown, which decides whether the list shows a row for the
// entry.
TNamedStream Entry(const std::u16string& name, const std::string& bytes, bool found, bool added = false) {
  TNamedStream e;
  e.name = name;
  e.data.assign(bytes.begin(), bytes.end());
  e.datalen = static_cast<int32_t>(bytes.size());
  e.length = e.datalen;
  e.datapresent = true;
  e.streamknown = found;
  e.added = added;
  return e;
}

// Sets both the current item and the selection, so the row counts as chosen whichever of the two
// the dialog reads. The row must exist, since topLevelItem gives null outside the range.
void Select(QTreeWidget* list, int row) {
  list->setCurrentItem(list->topLevelItem(row));
  list->topLevelItem(row)->setSelected(true);
}

// Joins name, size and state into one string, for example "first.txt|3|Not deleted", so that one
// comparison covers the three columns.
std::string Row(QTreeWidget* list, int row) {
  const QTreeWidgetItem* item = list->topLevelItem(row);
  return (item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2)).toStdString();
}

// A file whose embedded file is attached by qpdf under `name`.
fs::path AttachWithQpdf(const testsupport::TempDir& dir, const std::string& name, const std::string& bytes) {
  // The payload lies on disk as data.bin whatever the attachment is called. A name such as
  // "../../x.txt" therefore exists only inside the PDF and is not used as a path here.
  testsupport::WriteBytes(dir / "plain.pdf",
                          minipdf::Build({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"}));
  testsupport::WriteBytes(dir / "data.bin", bytes);
  const fs::path out = dir / "attached.pdf";
  // Key and file name get the same value, so the result doesn't depend on which of the two the
  // application reads as the name. The closing "--" ends qpdf's attachment options.
  const auto r = testsupport::Run({"qpdf", (dir / "plain.pdf").string(), out.string(), "--add-attachment",
                                   (dir / "data.bin").string(), "--key=" + name, "--filename=" + name, "--"});
  // EXPECT is used because the ASSERT macros return without a value and don't compile in a
  // function that returns one.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  return out;
}

}  // namespace

// Both kinds of slash cut the name down to its last part, control characters become underscores,
// and a name with nothing usable left turns into "embedded".
TEST(EmbeddedFiles, SaveNameIsABaseNameWithoutControlCharacters) {
  struct Case {
    // Two of the names need care in their spelling. "\x01" is a literal of its own because a
    // following b would be read as a further hex digit. The name with a zero inside is built with
    // its length, 8 + 1 + 4 = 13, or the constructor would stop at the zero and the "junk" part
    // would not be tested.
    std::u16string name;
    const char* base;
    const char* ext;
  } cases[] = {
      {u"report.txt", "report.txt", ".txt"},
      {u"../../x.txt", "x.txt", ".txt"},
      {u"C:\\Windows\\evil.exe", "evil.exe", ".exe"},
      {u"/etc/passwd", "passwd", ""},
      {u"a\x01" u"b\nc.pdf", "a_b_c.pdf", ".pdf"},
      {u"..", "embedded", ""},
      {u"dir/", "embedded", ""},
      {u"", "embedded", ""},
      {std::u16string(u"name.png\0junk", 13), "name.png", ".png"},
      {u"archive.tar.gz", "archive.tar.gz", ".gz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testsupport::ShowUtf16(c.name));
    const QString base = EmbeddedSaveName(c.name);
    EXPECT_EQ(base.toStdString(), c.base);
    // The extension is taken from the cleaned name, not from the raw one, and starts at the last
    // dot: "archive.tar.gz" gives ".gz".
    EXPECT_EQ(NameExtension(base).toStdString(), c.ext);
  }
}

// The middle of three entries has no row, so row 1 stands for entry 2. Code that used the row
// number as an index into the list would act on "lost.txt" and fail the checks below.
TEST(EmbeddedFiles, RowsOnlyForFoundOrAddedEntriesAndButtonsActOnTheirOwnEntry) {
  FileDialogAnswer answer;
  TMainForm form;
  testsupport::TempDir dir;
  form.EmbeddedFiles.Add();
  form.EmbeddedFiles[0] = Entry(u"first.txt", "one", true);
  form.EmbeddedFiles.Add();
  form.EmbeddedFiles[1] = Entry(u"lost.txt", "", false);  // stream not located: no row
  form.EmbeddedFiles.Add();
  form.EmbeddedFiles[2] = Entry(u"third.txt", "three!", true);
  TEmbeddedForm* dialog = form.EmbeddedForm;
  dialog->Fill(&form.EmbeddedFiles);
  // This must stop the test when it fails, because the rows are dereferenced further down.
  ASSERT_EQ(dialog->ListView1->topLevelItemCount(), 2);
  EXPECT_EQ(Row(dialog->ListView1, 0), "first.txt|3|Not deleted");
  EXPECT_EQ(Row(dialog->ListView1, 1), "third.txt|6|Not deleted");

  // Without a selected row, nothing happens (no dialog, no mark).
  answer.path = QString::fromStdString((dir / "never.txt").string());
  // The responder would accept a save dialog at this point and supply a path, so the missing file
  // shows that no save took place, not that a dialog was cancelled.
  dialog->BitBtn2Click();
  dialog->BitBtn3Click();
  EXPECT_FALSE(fs::exists(dir / "never.txt"));
  EXPECT_FALSE(form.EmbeddedFiles[0].deleted);
  EXPECT_FALSE(form.modifieddocument);

  // The second row saves the third entry, proposing its name, extension and filter.
  Select(dialog->ListView1, 1);
  answer.path = QString::fromStdString((dir / "out.txt").string());
  dialog->BitBtn2Click();
  EXPECT_EQ(answer.proposedname, QStringLiteral("third.txt"));
  // The dialog holds the suffix without its dot, unlike NameExtension, which returns ".txt".
  EXPECT_EQ(answer.suffix, QStringLiteral("txt"));
  EXPECT_EQ(answer.filters, QStringList{QStringLiteral("*.txt (*.txt)")});
  EXPECT_EQ(testsupport::ReadText(dir / "out.txt"), "three!");

  // Delete, then undelete: the state column and the flag follow, and end as they began; a mark
  // that changes something makes the document modified (a save writes the list).
  struct Step {
    // The steps build on each other. The second one presses delete on an entry that is already
    // marked, which must leave the modified flag alone; the third takes the mark back and counts
    // as a change again.
    QPushButton* button;
    bool deleted;
    const char* state;
    bool modifies;
  } steps[] = {{dialog->BitBtn3, true, "Deleted", true}, {dialog->BitBtn3, true, "Deleted", false},
               {dialog->BitBtn5, false, "Not deleted", true}};
  for (const Step& s : steps) {
    // Cleared before each press, so the flag shows what this step did and not what an earlier one
    // left behind.
    form.modifieddocument = false;
    // Going through click() also tests the connection from the button to its handler, and a
    // disabled button would do nothing.
    s.button->click();
    EXPECT_EQ(form.modifieddocument, s.modifies) << s.state;
    EXPECT_EQ(form.EmbeddedFiles[2].deleted, s.deleted);
    EXPECT_EQ(dialog->ListView1->topLevelItem(1)->text(2).toStdString(), s.state);
    EXPECT_FALSE(form.EmbeddedFiles[0].deleted);
  }
  EXPECT_TRUE(answer.messages.empty());
}

TEST(EmbeddedFiles, SavingReplacesThroughANewFileAndReportsFailure) {
  FileDialogAnswer answer;
  TMainForm form;
  testsupport::TempDir dir;
  form.EmbeddedFiles.Add();
  // The length is given because the data starts with a zero byte. Code that treated the bytes as a
  // C string would save an empty file.
  form.EmbeddedFiles[0] = Entry(u"data.bin", std::string("\0\x01\x02zz", 5), true);
  form.EmbeddedForm->Fill(&form.EmbeddedFiles);
  Select(form.EmbeddedForm->ListView1, 0);
  // Over an existing file: the new bytes replace it and no stray file stays in the folder.
  testsupport::WriteBytes(dir / "old.bin", "older and longer content");
  answer.path = QString::fromStdString((dir / "old.bin").string());
  form.EmbeddedForm->BitBtn2Click();
  // The old content has 24 bytes and the new one 5, so writing in place without truncating would
  // leave a tail of 19 old bytes.
  EXPECT_EQ(testsupport::ReadText(dir / "old.bin"), std::string("\0\x01\x02zz", 5));
  // The folder held one file before the save, so a temporary file left behind would make the count
  // 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  EXPECT_TRUE(answer.messages.empty());
  // Into a folder that does not exist: message 27 with the name.
  answer.path = QString::fromStdString((dir / "missing" / "x.bin").string());
  // The row selected above is still selected, so this save differs from the successful one in its
  // target alone.
  form.EmbeddedForm->BitBtn2Click();
  ASSERT_EQ(answer.messages.size(), 1u);
  EXPECT_TRUE(answer.messages[0].text.startsWith(Text(27)));
  EXPECT_TRUE(answer.messages[0].text.contains(QStringLiteral("x.bin")));
}

TEST(EmbeddedFiles, AddFileAppendsAnEntryAndRefusesOneTooLongForItsLength) {
  FileDialogAnswer answer;
  TMainForm form;
  testsupport::TempDir dir;
  // The dialog gets the address of the list while it is still empty. The entries added through the
  // dialog are then checked in form.EmbeddedFiles itself.
  form.EmbeddedForm->Fill(&form.EmbeddedFiles);
  struct Case {
    const char* name;
    // An empty file is a valid attachment: it must get an entry of length 0 and a row, and must
    // not be mistaken for a failed read.
    std::string bytes;
  } cases[] = {{"empty.dat", ""}, {"some.txt", "hello"}};
  for (const Case& c : cases) {
    testsupport::WriteBytes(dir / c.name, c.bytes);
    answer.path = QString::fromStdString((dir / c.name).string());
    form.EmbeddedForm->BitBtn4->click();
  }
  ASSERT_EQ(form.EmbeddedFiles.Count(), 2u);
  EXPECT_EQ(form.EmbeddedFiles[0].length, 0);
  EXPECT_TRUE(form.EmbeddedFiles[0].added);
  EXPECT_EQ(form.EmbeddedFiles[1].name, u"some.txt");
  EXPECT_EQ(form.EmbeddedFiles[1].length, 5);
  EXPECT_EQ(Row(form.EmbeddedForm->ListView1, 0), "empty.dat|0|Not deleted");
  EXPECT_EQ(Row(form.EmbeddedForm->ListView1, 1), "some.txt|5|Not deleted");
  EXPECT_TRUE(form.modifieddocument);
  // Reset after the two additions, so the check at the end of the test covers both the refused
  // file and the cancelled dialog.
  form.modifieddocument = false;

  // 2^31 bytes (a sparse file): refused with a message, nothing appended or read.
  {
    // The inner scope closes the stream before the file is resized through its path.
    std::ofstream big(dir / "big.bin");
  }
  // 2^31 is 2147483648, one more than the largest int32_t, the type the lengths are cast to in
  // Entry. The shift is done on a 64-bit value because an int can't hold the result.
  fs::resize_file(dir / "big.bin", uint64_t{1} << 31);
  answer.path = QString::fromStdString((dir / "big.bin").string());
  form.EmbeddedForm->BitBtn4->click();
  EXPECT_EQ(form.EmbeddedFiles.Count(), 2u);
  EXPECT_EQ(form.EmbeddedForm->ListView1->topLevelItemCount(), 2);
  ASSERT_EQ(answer.messages.size(), 1u);
  EXPECT_TRUE(answer.messages[0].text.contains(QStringLiteral("big.bin")));
  // Cancelled: nothing.
  answer.path.clear();
  form.EmbeddedForm->BitBtn4->click();
  EXPECT_EQ(form.EmbeddedFiles.Count(), 2u);
  EXPECT_FALSE(form.modifieddocument);
}

TEST(EmbeddedFilesOracle, SavedBytesEqualPdfdetach) {
  if (!testsupport::HaveTool("pdfdetach")) GTEST_SKIP() << "pdfdetach missing";
  const fs::path file = testsupport::Corpus("py-pdf/025-attachment_with-attachment.pdf");
  if (!fs::exists(file)) GTEST_SKIP() << "corpus missing";
  FileDialogAnswer answer;
  TMainForm form;
  testsupport::TempDir dir;
  ASSERT_TRUE(form.openthePDFnow(file));
  // The list is read after the command has returned: its rows stay in the form once the dialog is
  // closed.
  form.EmbeddedActionExecute();
  ASSERT_EQ(form.EmbeddedForm->ListView1->topLevelItemCount(), 1);
  EXPECT_EQ(form.EmbeddedForm->ListView1->topLevelItem(0)->text(0), QStringLiteral("image.png"));
  Select(form.EmbeddedForm->ListView1, 0);
  answer.path = QString::fromStdString((dir / "ours.png").string());
  form.EmbeddedForm->BitBtn2Click();
  // pdfdetach counts attachments from 1, so its number 1 is row 0 of the list.
  ASSERT_EQ(testsupport::Run({"pdfdetach", "-save", "1", "-o", (dir / "theirs.png").string(), file.string()}).status, 0);
  const auto ours = testsupport::ReadBytes(dir / "ours.png");
  // Checked before the comparison, because two empty results would be equal and prove nothing.
  EXPECT_FALSE(ours.empty());
  EXPECT_EQ(ours, testsupport::ReadBytes(dir / "theirs.png"));
  EXPECT_EQ(form.EmbeddedForm->ListView1->topLevelItem(0)->text(1), QString::number(ours.size()));
}

// Opening only locates an embedded file: the list sizes it by counting, and its bytes are
// decoded when "Save file..." asks for them. qpdf compresses the attachment, so its /Length is
// not the size shown.
TEST(EmbeddedFilesQpdf, DecodedWhenAskedForNotAtOpening) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdfdetach")) GTEST_SKIP() << "qpdf or pdfdetach missing";
  std::string bytes;
  // The number in each line jumps about, for example 13 * 7919 % 100003 = 2944, so the text
  // compresses but isn't a plain repetition. The loop ends with the first line that brings the
  // text to 300000 bytes or more.
  for (int i = 0; bytes.size() < 300000; ++i) bytes += "line " + std::to_string(i * 7919 % 100003) + " of the attachment\n";
  testsupport::TempDir dir;
  const fs::path file = AttachWithQpdf(dir, "big.txt", bytes);
  FileDialogAnswer answer;
  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(file));
  ASSERT_EQ(form.EmbeddedFiles.Count(), 1u);
  // A reference, so the checks after the dialog and after the save see what those steps did to the
  // entry itself.
  TNamedStream& entry = form.EmbeddedFiles[0];
  EXPECT_TRUE(entry.streamknown);
  EXPECT_FALSE(entry.datapresent);
  // Capacity is checked instead of size because a buffer that was filled and then cleared would
  // have size 0 and still hold its memory.
  EXPECT_EQ(entry.data.capacity(), 0u);
  // Until the data is decoded, the entry's length is that of the compressed stream.
  EXPECT_LT(entry.length, static_cast<int32_t>(bytes.size()));

  form.EmbeddedActionExecute();
  ASSERT_EQ(form.EmbeddedForm->ListView1->topLevelItemCount(), 1);
  EXPECT_EQ(Row(form.EmbeddedForm->ListView1, 0), "big.txt|" + std::to_string(bytes.size()) + "|Not deleted");
  EXPECT_EQ(entry.data.capacity(), 0u);  // sized without a copy

  Select(form.EmbeddedForm->ListView1, 0);
  answer.path = QString::fromStdString((dir / "ours.txt").string());
  form.EmbeddedForm->BitBtn2Click();
  ASSERT_EQ(testsupport::Run({"pdfdetach", "-save", "1", "-o", (dir / "theirs.txt").string(), file.string()}).status, 0);
  EXPECT_EQ(testsupport::ReadText(dir / "ours.txt"), testsupport::ReadText(dir / "theirs.txt"));
  // Comparing with the original text as well as with the tool's output catches the case where both
  // decoders agree on a wrong result.
  EXPECT_EQ(testsupport::ReadText(dir / "ours.txt"), bytes);
  // After the save the entry counts as having its data, so decoding changes its state, while the
  // listing above did not.
  EXPECT_TRUE(entry.datapresent);
  EXPECT_TRUE(answer.messages.empty());
}

// A file of a document that encrypts only its attachments: "Save file..." asks for the password
// first; the right one saves qpdf's bytes, a wrong one or Cancel shows no save dialog and saves
// nothing (message 80 for the wrong one, nothing for Cancel).
TEST(EmbeddedFilesQpdf, LockedFileAsksItsPasswordBeforeSaving) {
  const fs::path file = testsupport::Corpus("qpdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf");
  if (!fs::exists(file) || !testsupport::HaveTool("qpdf")) GTEST_SKIP() << "corpus or qpdf missing";
  const struct {
    // The answers for the password dialog. An empty queue stands for Cancel.
    std::deque<QString> passwords;
    bool saved;
    int wrongMessages;
  } cases[] = {{{QStringLiteral("attachment")}, true, 0}, {{QStringLiteral("wrong")}, false, 1}, {{}, false, 0}};
  for (const auto& c : cases) {
    // Folder, responder and form are made anew for each case, so a password accepted in one can't
    // unlock the file in the next.
    testsupport::TempDir dir;
    testsupport::Responder responder;
    responder.passwords = c.passwords;
    // A target is supplied in the failing cases too. A missing file then means that the password
    // step stopped the save, not that the save dialog was cancelled.
    responder.fileToOpen = QString::fromStdString((dir / "out.bin").string());
    TMainForm form;
    ASSERT_TRUE(form.openthePDFnow(file));
    form.EmbeddedForm->Fill(&form.EmbeddedFiles);
    ASSERT_GE(form.EmbeddedForm->ListView1->topLevelItemCount(), 1);
    Select(form.EmbeddedForm->ListView1, 0);
    form.EmbeddedForm->BitBtn2Click();
    // One dialog in each case: a wrong password ends this save and is not asked for a second time.
    EXPECT_EQ(responder.passwordDialogs, 1);
    EXPECT_EQ(fs::exists(dir / "out.bin"), c.saved);
    EXPECT_EQ(static_cast<int>(responder.messages.size()), c.wrongMessages);
    if (c.saved) {
      const std::string name = QString::fromStdU16String(form.EmbeddedFiles[0].name).toStdString();
      // qpdf finds an attachment by its key, so this comparison relies on the entry's name being
      // equal to that key.
      const auto r = testsupport::Run({"qpdf", "--password=attachment", "--show-attachment=" + name, file.string()});
      EXPECT_EQ(testsupport::ReadText(dir / "out.bin"), r.out);
    }
  }
}

TEST(EmbeddedFilesQpdf, HostileNamesProposeABaseNameOnly) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  struct Case {
    std::string name;
    const char* proposed;
  } cases[] = {{"../../x.txt", "x.txt"}, {std::string("bad\x07name\x1f.txt"), "bad_name_.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The path stays empty, so the responder records the proposal and then cancels, and no file is
    // written under a hostile name.
    FileDialogAnswer answer;
    TMainForm form;
    testsupport::TempDir dir;
    ASSERT_TRUE(form.openthePDFnow(AttachWithQpdf(dir, c.name, "payload")));
    form.EmbeddedActionExecute();
    ASSERT_EQ(form.EmbeddedForm->ListView1->topLevelItemCount(), 1);
    Select(form.EmbeddedForm->ListView1, 0);
    form.EmbeddedForm->BitBtn2Click();  // cancelled: only the proposal is looked at
    EXPECT_EQ(answer.proposedname.toStdString(), c.proposed);
    EXPECT_EQ(answer.suffix, QStringLiteral("txt"));
  }
}

TEST(EmbeddedFiles, ScriptsAreListedFromTheNameTree) {
  testsupport::Responder responder;
  TMainForm form;
  testsupport::TempDir dir;
  // Objects are numbered from 1 in the order they are added, and the references in the strings
  // below are written for that order. Inserting an object in between would shift them.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /Names << /JavaScript << /Names [(first) 4 0 R (second) 5 0 R] >> >> >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  // The inner parentheses are escaped because the script is itself a PDF string in parentheses.
  d.Add("<< /S /JavaScript /JS (app.alert\\(1\\);) >>");
  d.Add("<< /S /JavaScript /JS 6 0 R >>");
  d.Add(minipdf::Stream("", "var x = 2;"));
  testsupport::WriteBytes(dir / "js.pdf", d.Build());
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", (dir / "js.pdf").string()}).status, 0);
  ASSERT_TRUE(form.openthePDFnow(dir / "js.pdf"));
  form.JavaScriptActionExecute();
  QTreeWidget* list = form.JavaScriptForm->ListView1;
  // Only the script in its own stream has a located stream: the inline one gets no row.
  ASSERT_EQ(list->topLevelItemCount(), 1);
  // The size is that of the stream's text: "var x = 2;" has 10 characters.
  EXPECT_EQ(Row(list, 0), "second|10|Not deleted");
}
