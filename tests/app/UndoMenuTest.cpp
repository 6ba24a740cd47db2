// The Undo command as the user reaches it: Edit menu, "Undo", Ctrl+Z; taking a snapshot enables
// it, going back to a page's base state disables it.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <string>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"

using namespace vellumor;

namespace {

using testsupport::PageContent;
using testsupport::SetPageContent;

QAction* MenuAction(TMainForm& form, const QString& menu, const QString& item) {
  for (QAction* top : form.menuBar()->actions()) {
    if (top->text() != menu || !top->menu()) continue;
    for (QAction* a : top->menu()->actions())
      if (a->text() == item) return a;
  }
  return nullptr;
}

}  // namespace

TEST(UndoMenu, EditMenuUndoGoesBackToTheLastSnapshot) {
  testsupport::Responder responder;
  TMainForm form;
  QAction* undo = MenuAction(form, QStringLiteral("&Edit"), QStringLiteral("&Undo"));
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(undo, form.EditUndogobacktothesavedstate1);
  EXPECT_EQ(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
  EXPECT_FALSE(undo->isEnabled()) << "no document";

  TPageRec* p = form.pages.Add();
  form.InitPageRec(*p);
  SetPageContent(*p, "first");
  form.InterpretPageAgain(0);
  // The first snapshot is the base state: taking it enables the action, but the command finds no
  // level to go back to and changes nothing.
  undo->trigger();
  EXPECT_EQ(PageContent(form.pages[0]), "first");
  EXPECT_EQ(form.pages[0].undolevels, 1);
  EXPECT_FALSE(form.modifieddocument);
  SetPageContent(form.pages[0], "second");
  form.InterpretPageAgain(0);
  EXPECT_TRUE(undo->isEnabled());

  undo->trigger();
  EXPECT_EQ(PageContent(form.pages[0]), "first");
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(form.modifieddocument);
  undo->trigger();  // disabled: nothing happens
  EXPECT_EQ(PageContent(form.pages[0]), "first");
  EXPECT_TRUE(responder.messages.empty());
}
