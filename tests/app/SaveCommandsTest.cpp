// The save commands of the window: Save, Save as with its dialog, the close queries' Yes, the
// encrypted save from the security tab with its backup, and the copy other programs get.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "core/TempFolder.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempDir;

namespace {

// Drives a real main window through its save commands and checks each result twice, in the form's
// own flags and in the file on disk, mostly through qpdf. Each round builds a fresh Window, and
// Open writes a two-page PDF into its temporary folder and loads it. A test then sets its options
// and any dialog answer, which must be in place before the command because the command runs to its
// end within the call. Only afterwards are flags, bytes and leftover files compared.
struct Window {
  // Order matters: members are destroyed in reverse, so the form goes while its folder and the
  // responder still exist.
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  fs::path file;
  Window() {
    form.ShowPDFCheck->setChecked(false);  // no viewer is started by the tests
    // Off by default, so that only the tests which turn it on expect a __history folder.
    form.CreateBackupCopyCheck->setChecked(false);
  }
  // The extra text goes into the PDF's catalog. The file member is set even when opening fails, so
  // callers must assert the result.
  bool Open(const std::string& catalogextra = "") {
    file = dir / "doc.pdf";
    testsupport::WriteBytes(file, minipdf::Pages(2, catalogextra).Build());
    return form.openthePDFnow(file);
  }
};

// Gives only the exit status. With --check, 0 means neither errors nor warnings; with
// --is-encrypted, 0 means the file is encrypted.
int Qpdf(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"qpdf"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::Run(argv).status;
}

}  // namespace

TEST(SaveCommands, SaveWritesTheDocumentUnderItsName) {
  Window w;
  ASSERT_TRUE(w.Open());
  ASSERT_TRUE(w.form.Act(QStringLiteral("SaveAction"))->isEnabled());
  ASSERT_TRUE(w.form.Act(QStringLiteral("FileSaveas1"))->isEnabled());
  const std::string before = ReadText(w.file);
  w.form.SetStateToModified();
  w.form.Act(QStringLiteral("SaveAction"))->trigger();
  EXPECT_TRUE(w.form.SaveWasSuccessful);
  EXPECT_FALSE(w.form.modifieddocument);
  EXPECT_FALSE(w.form.insavedocument);
  // Only the modified mark was set, not the content, so differing bytes show that the file was
  // really rewritten.
  EXPECT_NE(ReadText(w.file), before);
  EXPECT_EQ(Qpdf({"--check", w.file.string()}), 0);
  EXPECT_EQ(testsupport::PdfinfoPages(w.file), 2);
}

TEST(SaveCommands, SaveAsTakesTheDialogsNameOrNothing) {
  for (bool cancel : {true, false}) {
    Window w;
    ASSERT_TRUE(w.Open());
    w.form.SetStateToModified();
    const fs::path target = w.dir / "other.pdf";
    w.responder.fileToOpen = cancel ? QString() : QString::fromStdString(target.string());
    w.form.SaveBtn->click();
    EXPECT_EQ(fs::exists(target), !cancel);
    // After Cancel the form still points at doc.pdf and stays modified; after a save it has moved
    // to other.pdf and the mark is gone.
    EXPECT_EQ(w.form.afilename, cancel ? w.file : target);
    EXPECT_EQ(w.form.modifieddocument, cancel);
    if (!cancel) {
      EXPECT_EQ(Qpdf({"--check", target.string()}), 0);
    }
  }
}

TEST(SaveCommands, CloseQueriesSaveOnYesAndStayWhenTheSaveFails) {
  for (bool fails : {false, true}) {
    Window w;
    ASSERT_TRUE(w.Open());
    w.form.SetStateToModified();
    // Changed after loading, so opening works and only the save fails: the folder "missing" is
    // never created.
    if (fails) w.form.afilename = w.dir / "missing" / "doc.pdf";
    w.responder.answer = QMessageBox::Yes;
    EXPECT_EQ(w.form.FormCloseQuery(), !fails);
    // "Close..." too: the document goes only when it was saved.
    w.form.SetStateToModified();
    w.form.CloseBtnExecute();
    // With a failing save both sides are false, because the two pages must still be there;
    // otherwise the page list must be empty.
    EXPECT_EQ(w.form.pages.Count() == 0, !fails) << fails;
    if (!fails) {
      EXPECT_EQ(Qpdf({"--check", w.file.string()}), 0);
    }
  }
}

TEST(SaveCommands, EncryptedSaveFollowsTheSecurityTabAndBacksUpOnce) {
  for (bool saveas : {false, true}) {
    Window w;
    ASSERT_TRUE(w.Open());
    const fs::path target = saveas ? w.dir / "target.pdf" : w.file;
    // Save as needs an existing target, since the backup is of the overwritten file, not of the
    // opened one. This text is no PDF, so the backup has to be a plain byte copy.
    if (saveas) testsupport::WriteBytes(target, "old target");
    const std::string old = ReadText(target);
    w.form.EncryptCheck->setChecked(true);
    w.form.UPassEd->setText(QStringLiteral("user"));
    w.form.OPassED->setText(QStringLiteral("owner"));
    w.form.bit128encCheck->setChecked(true);
    // One box on and one off, so that the listing below must show one permission granted and
    // another refused.
    w.form.CheckBox2->setChecked(true);
    w.form.CheckBox4->setChecked(false);
    w.form.CreateBackupCopyCheck->setChecked(true);
    if (saveas) {
      w.responder.fileToOpen = QString::fromStdString(target.string());
      w.form.SaveBtnClick();
    } else {
      w.form.SaveActionExecute();
    }
    ASSERT_TRUE(w.form.SaveWasSuccessful) << saveas;
    EXPECT_EQ(Qpdf({"--is-encrypted", target.string()}), 0);
    EXPECT_EQ(Qpdf({"--check", "--password=user", target.string()}), 0);
    // The check above opened the file with the user password; this call uses the owner password,
    // so both are tried.
    const std::string shown = testsupport::Run({"qpdf", "--show-encryption", "--password=owner", target.string()}).out;
    EXPECT_NE(shown.find("R = 3"), std::string::npos) << shown;
    EXPECT_NE(shown.find("print low resolution: allowed"), std::string::npos) << shown;
    EXPECT_NE(shown.find("extract for any purpose: not allowed"), std::string::npos) << shown;
    // The old file, once, in __history; no plain copy left behind.
    const fs::path history = w.dir / "__history";
    int copies = 0;
    for (const auto& e : fs::directory_iterator(history)) {
      ++copies;
      EXPECT_EQ(ReadText(e.path()), old);
    }
    EXPECT_EQ(copies, 1);
    // rfind with position 0 matches only at the start of a name: "decrpt1" would give 0 and fail,
    // while other names give npos.
    for (const auto& e : fs::directory_iterator(PrivateTempFolder()))
      EXPECT_NE(e.path().filename().string().rfind("decrpt", 0), 0u) << e.path();
  }
}

TEST(SaveCommands, CopiesForOtherProgramsKeepNameAndModifiedMark) {
  Window w;
  ASSERT_TRUE(w.Open());
  // Asserted first because the member is called like a function below and may be empty.
  ASSERT_TRUE(w.form.WriteDocumentCopy);
  EXPECT_TRUE(w.form.Act(QStringLiteral("FilePrintAcrobat1"))->isEnabled());
  EXPECT_TRUE(w.form.Act(QStringLiteral("FileSendasemailattachment1"))->isEnabled());
  w.form.SetStateToModified();
  const fs::path copy = w.dir / "copy.pdf";
  ASSERT_EQ(w.form.WriteDocumentCopy(copy), 1);
  EXPECT_EQ(Qpdf({"--check", copy.string()}), 0);
  EXPECT_EQ(w.form.afilename, w.file);
  EXPECT_TRUE(w.form.modifieddocument);
  // Writing a copy must leave this at 0 again, along with the name and mark checked above.
  EXPECT_EQ(w.form.notrealsave, 0);
}

TEST(SaveCommands, ShowComboTakesTheFilesPageMode) {
  Window w;
  ASSERT_TRUE(w.Open("/PageMode /UseThumbs"));
  ASSERT_NE(w.form.PageModeCombo, nullptr);
  EXPECT_EQ(w.form.PageModeCombo->currentIndex(), 2);
  // "Full screen mode" reaches the saved catalog.
  w.form.PageModeCombo->setCurrentIndex(3);
  w.form.SaveActionExecute();
  // The search below needs qpdf's exact spacing, with one blank after the colon.
  const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=qpdf", w.file.string()}).out;
  EXPECT_NE(json.find("\"/PageMode\": \"/FullScreen\""), std::string::npos);
}

TEST(SaveCommands, EscapeStopsTheSaveAndLeavesFileNameAndMarkAsTheyWere) {
  for (bool encrypted : {false, true}) {
    Window w;
    ASSERT_TRUE(w.Open());
    w.form.EncryptCheck->setChecked(encrypted);
    w.form.UPassEd->setText(QStringLiteral("user"));
    w.form.CreateBackupCopyCheck->setChecked(true);
    w.form.SetStateToModified();
    // Cleared by hand, so that a true value after the stopped save could only come from that save.
    w.form.SaveWasSuccessful = false;
    const std::string before = ReadText(w.file);
    // The key waits in the queue as one pressed while the writer runs.
    QCoreApplication::postEvent(&w.form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // The posted key is delivered only when the save lets events run, so this also checks that it
    // does so before replacing the file.
    w.form.Act(QStringLiteral("SaveAction"))->trigger();
    EXPECT_FALSE(w.form.SaveWasSuccessful) << encrypted;
    EXPECT_TRUE(w.form.modifieddocument) << encrypted;
    EXPECT_FALSE(w.form.insavedocument);
    EXPECT_EQ(w.form.afilename, w.file);
    EXPECT_EQ(ReadText(w.file), before) << encrypted;
    // Nothing new beside the file but the backup of it, which holds the file as it was.
    for (const auto& e : fs::directory_iterator(w.dir.path())) {
      if (e.path() == w.file) continue;
      ASSERT_EQ(e.path().filename(), "__history") << e.path();
      // A backup may already exist when the save stops, so its presence is allowed but its bytes
      // must equal the untouched file.
      for (const auto& b : fs::directory_iterator(e.path())) EXPECT_EQ(ReadText(b.path()), before);
    }
    for (const auto& e : fs::directory_iterator(PrivateTempFolder()))
      EXPECT_NE(e.path().filename().string().rfind("decrpt", 0), 0u) << e.path();

    // An Escape that came before the command (the page view's) does not stop the next save.
    w.form.escapepressed = true;
    // The flag is already true here, so the save has to discard the old value before it watches
    // for a new Escape.
    w.form.SaveActionExecute();
    EXPECT_TRUE(w.form.SaveWasSuccessful) << encrypted;
    EXPECT_FALSE(w.form.modifieddocument);
    // The password is needed only in the encrypted round; qpdf accepts it for the plain file too,
    // so one check serves both.
    EXPECT_EQ(Qpdf({"--check", "--password=user", w.file.string()}), 0);
  }
}
