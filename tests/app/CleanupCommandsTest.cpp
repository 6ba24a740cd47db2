// The window's commands that remove unused resources and objects: the file is named before any
// work, a cancelled dialog changes nothing, and the count of removed objects is shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>

#include <filesystem>
#include <string>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

// Runs each of the two commands twice on a fresh one-page file, once with the file dialog
// cancelled and once with an output path. The page lists two fonts but its content selects only
// /F1, and one object is referred to by nothing, so both commands have something to find. The
// document is marked as modified first, so the flag shows the outcome: a cancel must leave it set,
// a save must clear it and move the window to the new file. Either way the source keeps its bytes.
TEST(CleanupCommands, BothRemovalsAskForTheFileAndShowTheCount) {
  const struct {
    const char* action;
    bool cancel;
    int removed;  // as the message shows it
  } cases[] = {
      // The unused font and the orphan: the objects the saves write anew are no removal.
      {"FileReducefilesize1", true, 0},
      {"FileReducefilesize1", false, 2},
      {"AnalysePDFBtn", true, 0},
      {"AnalysePDFBtn", false, 1},  // the orphan
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + (c.cancel ? " cancelled" : ""));
    testsupport::Responder responder;
    testsupport::TempDir dir;
    const fs::path file = dir / "doc.pdf", out = dir / "out.pdf";
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
          "/Contents 4 0 R >>");
    d.Add(minipdf::Stream("", "BT /F1 12 Tf 10 10 Td (a) Tj ET"));
    d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    d.Add("<< /Orphan true >>");
    testsupport::WriteBytes(file, d.Build());
    const std::string source = testsupport::ReadText(file);
    TMainForm form;
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
    ASSERT_TRUE(form.openthePDFnow(file));
    form.SetStateToModified();
    // A null string is how the responder cancels; otherwise the dialog returns a path that does
    // not exist yet.
    responder.fileToOpen = c.cancel ? QString() : QString::fromStdString(out.string());
    QAction* action = form.Act(QString::fromLatin1(c.action));
    ASSERT_TRUE(action->isEnabled());
    action->trigger();

    EXPECT_EQ(testsupport::ReadText(file), source);
    EXPECT_FALSE(form.insavedocument);
    if (c.cancel) {
      EXPECT_TRUE(responder.messages.empty());
      EXPECT_FALSE(fs::exists(out));
      EXPECT_EQ(form.afilename, file);
      EXPECT_TRUE(form.modifieddocument);
      continue;
    }
    ASSERT_EQ(responder.messages.size(), 1u);
    const QString text = responder.messages[0].text;
    ASSERT_TRUE(text.startsWith(QStringLiteral("Number of removed objects: "))) << text.toStdString();
    // The count is the part after the last space, so "Number of removed objects: 2" gives 2.
    EXPECT_EQ(text.section(QLatin1Char(' '), -1).toInt(), c.removed);
    EXPECT_EQ(responder.messages[0].caption, QStringLiteral("Finished"));
    // Both sides are truth values: /Courier must be gone after FileReducefilesize1 and still be
    // there after AnalysePDFBtn.
    EXPECT_EQ(testsupport::ReadText(out).find("/Courier") == std::string::npos, c.action == std::string("FileReducefilesize1"));
    EXPECT_EQ(testsupport::ReadText(out).find("/Orphan"), std::string::npos);
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
    EXPECT_EQ(form.afilename, out);
    EXPECT_FALSE(form.modifieddocument);
    EXPECT_EQ(form.pages.Count(), 1u);
  }
}
