// "Add word to word list...": adding typed and unrecognised words, loading and saving the list
// as a text file, and the word list written back to the settings folder on OK (through a new
// file renamed over the old).
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "support/TestSupport.h"
#include "textedit/AddWordForm.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Clearing the tree deletes its old items, and each new item belongs to the tree it is built on,
// so nothing here needs freeing.
void FillList(TAddWordForm* w, const QStringList& words) {
  w->ListView1->clear();
  for (const QString& word : words) new QTreeWidgetItem(w->ListView1, QStringList{word});
}

}  // namespace

// One form serves all the cases. That works because each case first resets both the memo and the
// unrecognised list, and sets the edit before pressing "Add word".
TEST(WordList, AddingWordsCases) {
  testsupport::Responder responder;
  TMainForm form;
  TAddWordForm* w = form.AddWordForm;
  struct Case {
    const char* name;
    QStringList memo;
    const char* typed;           // nullptr: "Add word" not pressed
    QStringList unrecognised;
    std::vector<int> selected;   // rows of the unrecognised list to add
    QStringList words;           // the memo afterwards
    QStringList left;            // rows left in the list
  } cases[] = {
      {"selected words arrive last row first", {QStringLiteral("x")}, nullptr,
       {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}, {0, 1},
       {QStringLiteral("x"), QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c")}},
      {"typed word appended", {QStringLiteral("x")}, "new", {}, {}, {QStringLiteral("x"), QStringLiteral("new")}, {}},
      {"empty edit appends an empty line", {QStringLiteral("x")}, "", {}, {}, {QStringLiteral("x"), QString()}, {}},
      {"into an empty list", {}, "first", {}, {}, {QStringLiteral("first")}, {}},
      {"empty word into an empty list", {}, "", {}, {}, {QString()}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w->SetWords(c.memo);
    FillList(w, c.unrecognised);
    for (int row : c.selected) w->ListView1->topLevelItem(row)->setSelected(true);
    // The pointer is tested, not the text: nullptr skips the button, while "" still presses it
    // with an empty edit.
    if (c.typed) {
      w->Edit1->setText(QString::fromUtf8(c.typed));
      QTest::mouseClick(w->BitBtn2, Qt::LeftButton);
      EXPECT_EQ(w->Edit1->text(), QString::fromUtf8(c.typed));  // the edit keeps its text
    }
    // In the first case rows 0 ("b") and 1 ("a") are selected. Row 1 is added before row 0, so the
    // memo reads x, a, b and only "c" stays in the list.
    if (!c.selected.empty()) QTest::mouseClick(w->AddWordsBtn, Qt::LeftButton);
    // An empty memo and a memo with one empty line must stay distinct: the last case starts from
    // {} and expects a list holding one empty string.
    EXPECT_EQ(w->Words(), c.words);
    QStringList left;
    for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i) left << w->ListView1->topLevelItem(i)->text(0);
    EXPECT_EQ(left, c.left);
  }
}

TEST(WordList, LoadReplacesTheMemoAndSaveWritesItsLines) {
  testsupport::Responder responder;
  TMainForm form;
  testsupport::TempDir dir;
  TAddWordForm* w = form.AddWordForm;
  testsupport::WriteBytes(dir / "in.txt", "alpha\r\nbeta\r\n");
  w->SetWords({QStringLiteral("typed"), QStringLiteral("before")});
  responder.fileToOpen = QString::fromStdString((dir / "in.txt").string());
  QTest::mouseClick(w->LoadBtn, Qt::LeftButton);
  // The line break after "beta" ends that line and must not produce a third, empty word.
  EXPECT_EQ(w->Words(), (QStringList{QStringLiteral("alpha"), QStringLiteral("beta")}));
  // Saving over an existing file replaces it whole.
  testsupport::WriteBytes(dir / "out.txt", "a much longer old list that must vanish\r\n");
  // The responder's one path answers the save dialog as well as the open dialog, so it has to be
  // changed before each click.
  responder.fileToOpen = QString::fromStdString((dir / "out.txt").string());
  QTest::mouseClick(w->SaveBtn, Qt::LeftButton);
  // The last word gets a line break too, so a saved list has the same form as the one loaded.
  EXPECT_EQ(testsupport::ReadText(dir / "out.txt"), "alpha\r\nbeta\r\n");
  EXPECT_TRUE(responder.messages.empty());
  // Cancelled dialogs change nothing.
  responder.fileToOpen.clear();
  QTest::mouseClick(w->LoadBtn, Qt::LeftButton);
  EXPECT_EQ(w->Words().size(), 2);
}

// This test installs its own responder because it has to work inside the dialog while the command
// is still waiting for it.
TEST(WordList, CommandWritesTheListOnOkAndTheSpellCheckKnowsTheWords) {
  TMainForm form;
  const fs::path file = fs::path(form.GetProgramDir(true).toStdString()) / "wordlist.txt";
  testsupport::WriteBytes(file, "old\r\n");
  // The form already exists when the file is written, so the list in memory is set by hand to
  // match it.
  form.wortliste = {QStringLiteral("old")};
  form.falscheworter = {QStringLiteral("b"), QStringLiteral("a")};
  int shown = 0;
  SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.kind != ModalRequest::Dialog || r.dialog != form.AddWordForm) return QMessageBox::Ok;
    // The first showing adds the words and accepts; the second is cancelled untouched.
    if (++shown > 1) return QDialog::Rejected;
    EXPECT_EQ(form.AddWordForm->Words(), QStringList{QStringLiteral("old")});
    EXPECT_EQ(form.AddWordForm->ListView1->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) form.AddWordForm->ListView1->topLevelItem(i)->setSelected(true);
    form.AddWordForm->AddWordsBtnClick();
    return QDialog::Accepted;
  });
  form.Act(QStringLiteral("AddwordAction"))->trigger();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(testsupport::ReadText(file), "old\r\na\r\nb\r\n");
  // The list holds "a", yet "A" passes as well: the new words count at once, and a capital does
  // not make them wrong.
  EXPECT_FALSE(form.istrechtschreibfehler(u"A"));
  // Cancelled: the file stays as it was.
  form.falscheworter = {QStringLiteral("zz")};
  form.AddwordActionExecute();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(testsupport::ReadText(file), "old\r\na\r\nb\r\n");
  // The responder holds references to locals of this test, so it must be removed before they go
  // out of scope.
  SetModalResponder({});
}
