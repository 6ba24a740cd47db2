// Forms > Export and Import of CSV files through the window: the dialogs, the modified mark, the
// undo command and the error box.
#include <gtest/gtest.h>

#include <QAction>
#include <filesystem>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempDir;

namespace {

// Drives the CSV commands end to end: Open writes and loads a small PDF form, and Run sets the
// answer the file dialog will get before it triggers the action by name. The tests then compare
// the bytes of the exported file, the modified mark and the messages the responder collected.
// Document state carries over from one Run to the next within a test, so an import is checked by
// exporting again.
struct FormWindow {
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  // A text field "name" and a check box "agree" on one page.
  bool Open() {
    minipdf::Document d = minipdf::Pages(1, "/AcroForm << /Fields [4 0 R 5 0 R] >>");
    // Index 2 is object 3, the page, so the fields added below become objects 4 and 5 and the
    // appearance object 6. Inserting before the last >> keeps /Annots inside the page dictionary.
    d.objects[2].insert(d.objects[2].rfind(">>"), " /Annots [4 0 R 5 0 R] ");
    d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ann) /Rect [50 700 250 720] >>");
    // The on state is called /Yes here, while the CSV says ON and OFF.
    d.Add("<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Off /AS /Off /Rect [50 660 70 680] "
          "/AP << /N << /Yes 6 0 R /Off 6 0 R >> >> >>");
    d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 m 10 10 l S"));
    testsupport::WriteBytes(dir / "form.pdf", d.Build());
    return form.openthePDFnow(dir / "form.pdf");
  }
  void Run(const char* action, const fs::path& file) {
    // An empty path gives a null string, the cancelled dialog; export takes its answer from this
    // field too.
    responder.fileToOpen = file.empty() ? QString() : QString::fromStdString(file.string());
    QAction* a = form.Act(QString::fromLatin1(action));
    // A failed ASSERT leaves only Run, and the calling test goes on.
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
  }
};

}  // namespace

TEST(FormDataCommands, ExportAndImportThroughTheirDialogs) {
  FormWindow w;
  ASSERT_TRUE(w.Open());
  w.Run("ExportFormAsCSV", w.dir / "out.csv");
  EXPECT_EQ(ReadText(w.dir / "out.csv"), "\"Ann\";\"OFF\"\r\n");
  EXPECT_FALSE(w.form.modifieddocument);

  testsupport::WriteBytes(w.dir / "in.csv", "\"Bea\";\"ON\"\r\n");
  w.Run("ImportCSV", w.dir / "in.csv");
  EXPECT_TRUE(w.form.modifieddocument);
  // Undo is offered exactly when there is a step to go back to.
  EXPECT_EQ(w.form.Act(QStringLiteral("EditUndogobacktothesavedstate1"))->isEnabled(), w.form.undopages.Count() > 0);
  w.Run("ExportFormAsCSV", w.dir / "after.csv");
  EXPECT_EQ(ReadText(w.dir / "after.csv"), "\"Bea\";\"ON\"\r\n");
  EXPECT_TRUE(w.responder.messages.empty());
}

TEST(FormDataCommands, CancelDoesNothingAndAMissingFileIsReported) {
  FormWindow w;
  ASSERT_TRUE(w.Open());
  w.Run("ImportCSV", {});
  w.Run("ExportFormAsCSV", {});
  EXPECT_FALSE(w.form.modifieddocument);
  EXPECT_TRUE(w.responder.messages.empty());

  w.Run("ImportCSV", w.dir / "missing.csv");
  EXPECT_FALSE(w.form.modifieddocument);
  // Exactly one message, since both cancelled dialogs above left the list empty.
  ASSERT_EQ(w.responder.messages.size(), 1u);
  EXPECT_EQ(w.responder.messages[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(w.responder.messages[0].text.startsWith(QStringLiteral("Error opening file  ")));
  EXPECT_TRUE(w.responder.messages[0].text.endsWith(QStringLiteral("missing.csv")));
}
