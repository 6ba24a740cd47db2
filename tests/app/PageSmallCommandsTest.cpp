// The page list's selection commands, "Remove page open actions...", the appearances' rebuild,
// the options file's removal and the tab commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QTabWidget>
#include <QTreeWidget>
#include <filesystem>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

std::string SmallTextPages(int n, const std::string& extra = "") {
  std::vector<std::vector<std::tuple<int, int, std::string>>> placed;
  for (int i = 1; i <= n; ++i) placed.push_back({{72, 700, "page " + std::to_string(i)}});
  return minipdf::PlacedTextPages(placed, "0 0 595 842", extra);
}

struct SmallWindow {
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  fs::path file;
  SmallWindow() {
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
  }
  bool Open(const std::string& bytes) {
    file = dir / "doc.pdf";
    testsupport::WriteBytes(file, bytes);
    return form.openthePDFnow(file);
  }
  std::vector<int> Selected() {
    std::vector<int> rows;
    for (int i = 0; i < form.ListView1->topLevelItemCount(); ++i)
      if (form.ListView1->topLevelItem(i)->isSelected()) rows.push_back(i + 1);
    return rows;
  }
  // The document saved as a copy, uncompressed by qpdf: what a page dictionary holds.
  std::string SavedQdf() {
    const fs::path out = dir / "copy.pdf";
    form.notrealsave = 1;
    const int32_t written = form.SavePDFNEW(out);
    form.notrealsave = 0;
    if (written != 1) return "not written";
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
    return testsupport::Run({"qpdf", "--qdf", "--object-streams=disable", out.string(), "-"}).out;
  }
};

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(PageSmallCommands, SelectingOddEvenAndAllPages) {
  struct Case {
    const char* action;
    std::vector<int> expected;
  };
  // Pages 2 and 3 are selected before each command.
  const Case cases[] = {
      {"Action14", {1, 3, 5}},
      {"Action15", {2, 4}},
      {"Action16", {1, 2, 3, 4, 5}},
  };
  SmallWindow w;
  ASSERT_TRUE(w.Open(SmallTextPages(5)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    w.form.ListView1->clearSelection();
    for (int r : {2, 3}) w.form.ListView1->topLevelItem(r - 1)->setSelected(true);
    w.form.Act(QString::fromLatin1(c.action))->trigger();
    EXPECT_EQ(w.Selected(), c.expected);
  }
}

TEST(PageSmallCommands, RemovingPageOpenActionsLeavesTheDocumentModified) {
  SmallWindow w;
  const std::string source = SmallTextPages(3, "/AA << /O << /S /JavaScript /JS (app.alert\\(1\\);) >> >>");
  ASSERT_TRUE(w.Open(source));
  // The fixture's pages carry the actions through a plain save.
  ASSERT_EQ(Count(w.SavedQdf(), "/AA"), 3u);
  w.form.pages[1].deleted = true;
  w.form.Act(QStringLiteral("RemovePageActions"))->trigger();
  EXPECT_FALSE(w.form.removeopenaction);
  // The marked page went, as in every rebuild; the name stays and the file is untouched.
  EXPECT_EQ(w.form.pages.Count(), 2u);
  EXPECT_EQ(w.form.afilename, w.file);
  EXPECT_EQ(testsupport::ReadText(w.file), source);
  // Neither the removal nor the deleted page is in the file yet.
  EXPECT_TRUE(w.form.modifieddocument);
  EXPECT_TRUE(w.form.windowTitle().contains(QStringLiteral("doc.pdf*")));
  const std::string saved = w.SavedQdf();
  EXPECT_EQ(Count(saved, "/AA"), 0u);
  EXPECT_EQ(Count(saved, "/Type /Page\n"), 2u);
}

TEST(PageSmallCommands, RecreatingAppearancesMarksEveryAnnotation) {
  SmallWindow w;
  ASSERT_TRUE(w.Open(SmallTextPages(
      2, "/Annots [<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] >> << /Type /Annot /Subtype /Text "
         "/Rect [300 300 320 320] /Contents (note) >>]")));
  size_t annots = 0;
  for (uint32_t p = 0; p < w.form.pages.Count(); ++p)
    if (w.form.pages[p].annots) annots += w.form.pages[p].annots->Count();
  ASSERT_EQ(annots, 4u);
  w.form.Act(QStringLiteral("RecreateAppearance"))->trigger();
  for (uint32_t p = 0; p < w.form.pages.Count(); ++p)
    for (uint32_t k = 0; k < w.form.pages[p].annots->Count(); ++k) EXPECT_TRUE((*w.form.pages[p].annots)[k].comchanged);
}

// The options file goes only on Yes, and only once the close query let the program end; closing
// does not write it again.
TEST(PageSmallCommands, DeletingTheConfiguration) {
  struct Case {
    const char* name;
    QMessageBox::StandardButton question;  // the answer to "delete the configuration file?"
    bool modified;
    QMessageBox::StandardButton closequery;
    bool gone;
  };
  const Case cases[] = {
      {"no", QMessageBox::No, false, QMessageBox::No, false},
      {"cancel", QMessageBox::Cancel, false, QMessageBox::No, false},
      {"yes, cancel at the close query", QMessageBox::Yes, true, QMessageBox::Cancel, false},
      {"yes, changes dropped", QMessageBox::Yes, true, QMessageBox::No, true},
      {"yes", QMessageBox::Yes, false, QMessageBox::No, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallWindow w;
    ASSERT_TRUE(w.Open(SmallTextPages(1)));
    if (c.modified) w.form.SetStateToModified();
    const QString options = w.form.GetProgramDir(true) + QStringLiteral("veloptions.dat");
    w.form.SaveOptions();
    ASSERT_TRUE(QFile::exists(options));
    std::vector<QString> asked;
    SetModalResponder([&](const ModalRequest& r) -> int {
      asked.push_back(r.text);
      return asked.size() == 1 ? c.question : c.closequery;
    });
    w.form.Act(QStringLiteral("DeleteConfigBtn"))->trigger();
    SetModalResponder({});
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], QStringLiteral("Do you want to delete the configuration file?"));
    EXPECT_EQ(asked.size(), c.question == QMessageBox::Yes && c.modified ? 2u : 1u);
    EXPECT_EQ(QFile::exists(options), !c.gone);
    EXPECT_EQ(w.form.isinclosemode, c.gone);
    // The unsaved document was never written to its file.
    EXPECT_EQ(testsupport::ReadText(w.file), SmallTextPages(1));
    QFile::remove(options);
  }
}

TEST(PageSmallCommands, TabCommands) {
  SmallWindow w;
  ASSERT_TRUE(w.Open(SmallTextPages(4)));
  w.form.PageControl2->setCurrentIndex(1);
  w.form.Act(QStringLiteral("PageMoretoolsjumptotabsheetpages1"))->trigger();
  EXPECT_EQ(w.form.PageControl2->currentIndex(), 2);
  // The bookmark tab's page box follows the page box when the tab is opened.
  w.form.pageed->setValue(3);
  w.form.PageControl2->setCurrentIndex(3);
  EXPECT_EQ(static_cast<int>(w.form.PageEd3->value()), 3);
}
