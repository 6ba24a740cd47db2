// The VIEWER start: the window shows the named file for reading only.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>

#include "AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// A null action counts as hidden here and is not dereferenced.
bool Shown(QAction* a) { return a && a->isVisible(); }

}  // namespace

TEST(ViewerStart, ShowsTheFileForReadingOnly) {
  testsupport::TempDir dir;
  const std::filesystem::path file = dir / "Viewed.PDF";  // the extension in any case
  testsupport::WriteBytes(file, minipdf::HelveticaPage("BT /F1 24 Tf 72 700 Td (Viewed) Tj ET\n"));
  struct Case {
    const char* what;
    QStringList arguments;
    bool viewer, nofilemenu;
  } cases[] = {
      {"viewer", {QStringLiteral("viewer"), QString::fromStdString(file.string())}, true, false},
      {"without file menu",
       {QStringLiteral("Viewer"), QString::fromStdString(file.string()), QStringLiteral("nofilemenu")},
       true,
       true},
      {"a file that is no PDF", {QStringLiteral("VIEWER"), QString::fromStdString((dir / "x.txt").string())}, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::Responder responder;
    // The list starts with the program name, as on a command line, and the start word follows it.
    // The cases "viewer" and "Viewer" both have to work, so its letter case does not matter.
    TMainForm form(nullptr, QStringList{QStringLiteral("vellumor")} + c.arguments);
    form.show();
    EXPECT_EQ(form.NOEDITMode, c.viewer);
    // The text file is refused by its name, so the window comes up in its ordinary state: no page
    // is open and the first tab is still there. The checks below hold for a viewer only.
    if (!c.viewer) {
      EXPECT_EQ(form.pages.Count(), 0u);
      EXPECT_TRUE(form.PageControl2->isTabVisible(0));
      continue;
    }
    ASSERT_EQ(form.pages.Count(), 1u);  // opened
    // Only the tab at index 1 may remain; the index is printed on failure to tell which tab was
    // wrong.
    for (int i = 0; i < form.PageControl2->count(); ++i) EXPECT_EQ(form.PageControl2->isTabVisible(i), i == 1) << i;
    EXPECT_FALSE(form.LeftToolPanel->isVisible());
    EXPECT_FALSE(form.RightSidePanel->isVisible());
    EXPECT_FALSE(form.statusBar()->isVisible());
    EXPECT_TRUE(form.Act(QStringLiteral("HandBtn"))->isChecked());
    // The menu is asked through its action, because a QMenu is a popup and is itself invisible
    // until someone opens it.
    EXPECT_FALSE(form.menusbyname.value(QStringLiteral("myedit7"))->menuAction()->isVisible());
    for (const char* name : {"FileOpen1", "FileSaveas1", "SaveAction", "FileExportastextfile1"})
      EXPECT_FALSE(Shown(form.Act(QString::fromLatin1(name)))) << name;
    // With nofilemenu the whole menu bar goes, printing with it, and Panel18 shrinks from 150 to
    // 90.
    EXPECT_EQ(form.menuBar()->isVisible(), !c.nofilemenu);
    EXPECT_EQ(Shown(form.Act(QStringLiteral("FilePrint1"))), !c.nofilemenu);
    EXPECT_EQ(form.Panel18->width(), c.nofilemenu ? 90 : 150);
    form.close();
  }
}
