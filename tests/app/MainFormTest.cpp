// The main window's skeleton: its controls, the File menu's Open, and how openings that fail
// reach the user.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <vector>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "app/AppTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

using testsupport::Responder;

// The tests expect sample.pdf in the build directory; the expected window titles below depend on
// its file name.
std::string SamplePdf() { return std::string(VELLUMOR_BINARY_DIR) + "/sample.pdf"; }

}  // namespace

TEST(MainForm, SkeletonHasTheControlsOthersReferTo) {
  // Declared before the form, so it exists while the form is constructed and outlives it; the
  // closing check for no messages therefore covers the constructor too.
  Responder responder;
  TMainForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel Vellumor 5.0"));
  ASSERT_NE(form.FileMenu, nullptr);
  EXPECT_TRUE(form.FileMenu->actions().contains(form.FileOpen1));
  EXPECT_TRUE(form.FileMenu->actions().contains(form.FileQuit1));
  // A wrong count stops the test here, before tabs are looked up by index. Indexes start at 0, so
  // tabText(1) is the second tab.
  ASSERT_EQ(form.PageControl2->count(), 7);
  EXPECT_EQ(form.PageControl2->tabText(1), QStringLiteral("Edit"));
  EXPECT_EQ(form.PageControl2->tabText(2), QStringLiteral("Pages"));
  // isAncestorOf accepts any nesting depth, so the list may sit inside further containers on its
  // tab.
  EXPECT_TRUE(form.PageControl2->widget(2)->isAncestorOf(form.ListView1));
  EXPECT_TRUE(form.progpath.endsWith(QLatin1Char('/')));
  EXPECT_TRUE(responder.messages.empty());
}

TEST(MainForm, FileOpenReadsTheChosenFile) {
  Responder responder;
  TMainForm form;
  // Must be set before the trigger, which runs the whole opening before it returns.
  responder.fileToOpen = QString::fromStdString(SamplePdf());
  form.FileOpen1->trigger();
  EXPECT_TRUE(responder.messages.empty());
  EXPECT_EQ(form.afilename.filename().string(), "sample.pdf");
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel Vellumor 5.0 - [sample.pdf]"));
  EXPECT_FALSE(form.er);
  EXPECT_GT(form.ObjectsInUse(), 10);
}

TEST(MainForm, FileOpenCancelledChangesNothing) {
  Responder responder;
  TMainForm form;
  // With fileToOpen left unset, the file dialog counts as cancelled.
  form.FileOpen1->trigger();
  EXPECT_TRUE(form.afilename.empty());
  EXPECT_TRUE(responder.messages.empty());
}

TEST(MainForm, FailedOpeningsAreReportedOnceAndLeaveNoDocument) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "garbage.pdf", "this is no PDF file at all\n");
  struct Case {
    std::string file;
    // Number handed to Text() to look up the expected wording.
    int message;
  } cases[] = {
      {(dir / "garbage.pdf").string(), 26},
      {(dir / "missing.pdf").string(), 27},
  };
  for (const auto& c : cases) {
    // A fresh responder and form for each file keep the count of one message and the plain title
    // independent of the previous case.
    Responder responder;
    TMainForm form;
    EXPECT_FALSE(form.openthePDFnow(c.file)) << c.file;
    // Has to stop on a mismatch, since messages[0] is read next.
    ASSERT_EQ(responder.messages.size(), 1u) << c.file;
    // Compares only the beginning, so the message may carry details after the fixed wording.
    EXPECT_TRUE(responder.messages[0].text.startsWith(Text(c.message))) << c.file;
    EXPECT_EQ(responder.messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(form.afilename.empty());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel Vellumor 5.0"));
  }
}

TEST(MainForm, ModifiedMarkFollowsTheFileName) {
  Responder responder;
  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(SamplePdf()));
  form.SetStateToModified();
  EXPECT_TRUE(form.modifieddocument);
  // The asterisk goes inside the brackets, directly after the name.
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel Vellumor 5.0 - [sample.pdf*]"));
  form.SetStateToNotModified();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel Vellumor 5.0 - [sample.pdf]"));
}
