// Windows the main window makes at their first use: they come into being as start-up would have
// made them (owner, set-up, creation list, language) and exist once.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileSystemModel>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>
#include <functional>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/PageValueDialogs.h"
#include "app/ShellForms.h"
#include "app/ShowPicSizeForm.h"
#include "app/TranslateComponents.h"
#include "app/TranslateForm.h"
#include "core/Translation.h"
#include "pages/EmbeddedForm.h"
#include "stamps/StampForms.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

struct Case {
  const char* name;
  std::function<bool(TMainForm&)> made;
  std::function<QWidget*(TMainForm&)> use;
  // What its making must have set up beside the window itself.
  std::function<bool(TMainForm&)> setUp;
};

}  // namespace

TEST(OnDemandWindows, MadeOnceAtFirstUseWithTheirSetUp) {
  const Case cases[] = {
      {"rotate", [](TMainForm& f) { return f.RotateForm.Made(); }, [](TMainForm& f) -> QWidget* { return f.RotateForm; },
       [](TMainForm&) { return true; }},
      {"edit texts", [](TMainForm& f) { return f.EditTextsForm.Made(); },
       [](TMainForm& f) -> QWidget* { return f.EditTextsForm; },
       [](TMainForm& f) { return static_cast<bool>(f.EditTextsForm->ShowMissing); }},
      {"picture sizes", [](TMainForm& f) { return f.ShowPicSizeForm.Made(); },
       [](TMainForm& f) -> QWidget* { return f.ShowPicSizeForm; },
       [](TMainForm& f) { return f.ShowPicSizeForm->bilder == &f.bilder; }},
      {"edit stamps", [](TMainForm& f) { return f.EditStampsForm.Made(); },
       [](TMainForm& f) -> QWidget* { return f.EditStampsForm; },
       [](TMainForm& f) {
         return f.EditStampsForm->stampdialog == f.AddNewStampForm &&
                f.EditStampsForm->textdialog == f.AddNewTextStampForm && f.AddNewStampForm.Made();
       }},
      {"translation editor", [](TMainForm& f) { return f.TranslateForm.Made(); },
       [](TMainForm& f) -> QWidget* { return f.TranslateForm; }, [](TMainForm&) { return true; }},
      {"embedded files", [](TMainForm& f) { return f.EmbeddedForm.Made(); },
       [](TMainForm& f) -> QWidget* { return f.EmbeddedForm; },
       [](TMainForm& f) {
         const TNamedStreamAccess& a = f.EmbeddedForm->access;
         return a.size && a.load && a.modified;
       }},
      {"scripts", [](TMainForm& f) { return f.JavaScriptForm.Made(); },
       [](TMainForm& f) -> QWidget* { return f.JavaScriptForm; }, [](TMainForm&) { return true; }},
      // Its folder tree reads the disk from the root as it is made, as start-up made it.
      {"add pages", [](TMainForm& f) { return f.AddPagesForm.Made(); },
       [](TMainForm& f) -> QWidget* { return f.AddPagesForm; },
       [](TMainForm& f) { return f.AddPagesForm->treemodel->rootPath() == QDir::rootPath(); }},
  };
  testsupport::Responder responder;
  TMainForm form;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.made(form)) << "start-up does not need it";
    const qsizetype before = form.createdforms.size();
    QWidget* window = c.use(form);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(c.made(form));
    EXPECT_EQ(window->parentWidget(), &form);
    EXPECT_TRUE(c.setUp(form));
    EXPECT_EQ(c.use(form), window) << "one window for the run";
    EXPECT_EQ(form.createdforms.count(window), 1);
    EXPECT_GT(form.createdforms.size(), before);
  }
  EXPECT_TRUE(responder.messages.empty());
}

// The commands of windows made late show them the first time they are given, after the first
// show as a user gives them; the embedded-file list reaches the document through what its making
// set up (a file attached from the list modifies the document).
TEST(OnDemandWindows, TheirCommandsShowThemTheFirstTime) {
  testsupport::TempDir dir;
  const std::filesystem::path attached = dir / "note.txt";
  testsupport::WriteBytes(attached, "note");
  std::vector<QString> shown;
  vellumor::SetModalResponder([&](const vellumor::ModalRequest& r) -> int {
    if (r.kind != vellumor::ModalRequest::Dialog) return QMessageBox::Ok;
    shown.push_back(r.dialog->objectName());
    if (auto* list = dynamic_cast<TEmbeddedForm*>(r.dialog)) list->AddFile(QString::fromStdString(attached.string()));
    return QDialog::Rejected;
  });
  TMainForm form;
  form.FormShow();
  const std::pair<const char*, const char*> commands[] = {
      {"EmbeddedAction", "EmbeddedForm"}, {"JavaScriptAction", "JavaScriptForm"}, {"AddPagesBtn", "AddPagesForm"}};
  for (const auto& [action, window] : commands) {
    SCOPED_TRACE(action);
    shown.clear();
    ASSERT_NE(form.Act(QString::fromLatin1(action)), nullptr);
    form.Act(QString::fromLatin1(action))->trigger();
    EXPECT_EQ(shown, std::vector<QString>{QString::fromLatin1(window)});
  }
  EXPECT_EQ(form.EmbeddedFiles.Count(), 1u);
  EXPECT_TRUE(form.modifieddocument);
  vellumor::SetModalResponder({});
}

// The add-pages window's panels take the sizes the options keep whether it is made before the
// first show (which lays them out) or at its first use afterwards, and the sizes a user drags
// are kept for the options.
TEST(OnDemandWindows, AddPagesPanelsTakeTheKeptSizesWhenMadeLate) {
  testsupport::Responder responder;
  auto sizes = [](TAddPagesForm& w) { return std::pair(w.Splitter1->sizes(), w.Splitter2->sizes()); };
  TMainForm early;
  TAddPagesForm& before = *early.AddPagesForm;
  const auto unlaid = sizes(before);
  early.FormShow();
  TMainForm late;
  late.FormShow();
  EXPECT_FALSE(late.AddPagesForm.Made());
  TAddPagesForm& after = *late.AddPagesForm;
  EXPECT_EQ(sizes(after), sizes(before));
  EXPECT_NE(sizes(before), unlaid) << "the first show lays them out";
  after.Splitter1->splitterMoved(120, 1);
  EXPECT_EQ(late.panelsizes[4], after.JamShellTree1->width());
}

// In a translated interface a window made before the first show is translated there with all
// the others (the walk over every window stands for it here), one made afterwards as it is made:
// both end in the chosen language, translated once.
TEST(OnDemandWindows, TranslatedLikeTheWindowsMadeAtStart) {
  testsupport::TempDir dir;
  testsupport::Responder responder;
  TMainForm form;
  form.FormShow();
  EXPECT_TRUE(form.windowstranslated) << "the first show has translated what exists";
  form.windowstranslated = false;
  std::filesystem::create_directories(dir / "program");
  testsupport::WriteBytes(dir / "program" / "translate.dat",
                          testsupport::GermanDictionary({{u"Rotate", u"Drehen"},
                                                         {u"Skew", u"Neigen"},
                                                         {u"Cancel", u"Abbrechen"},
                                                         {u"Abbrechen", u"Twice translated"}}));
  InitTranslations(dir / "program", dir / "settings");
  SetCurrentLanguage(1);
  TSkewForm* early = form.SkewForm;
  EXPECT_EQ(early->windowTitle(), QStringLiteral("Skew"));
  TranslateComponents(early);
  form.windowstranslated = true;
  TRotateForm* late = form.RotateForm;
  for (TValueDialog* dialog : {static_cast<TValueDialog*>(early), static_cast<TValueDialog*>(late)})
    EXPECT_EQ(dialog->CancelBtn->text(), QStringLiteral("Abbrechen"));
  EXPECT_EQ(early->windowTitle(), QStringLiteral("Neigen"));
  EXPECT_EQ(late->windowTitle(), QStringLiteral("Drehen"));
  SetCurrentLanguage(0);
  InitTranslations({}, {});
}
