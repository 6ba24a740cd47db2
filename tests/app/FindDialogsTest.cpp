// The find box of the two editors (letters a to z only ignore case, the search starts after the
// selection start, occurrences do not overlap, line breaks count two), the search dialogs'
// buttons, the search-result window and Ctrl+A in the memos.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "app/AppTestSupport.h"
#include "app/ErrorMessagesForm.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "textedit/SearchForms.h"
#include "textedit/SourceMemo.h"

using namespace vellumor;

TEST(FindDialogs, FindInLinesCases) {
  struct Case {
    const char* name;
    QStringList lines;
    const char* text;
    int64_t after;
    int64_t found;
  } cases[] = {
      {"ignores case of a-z", {QStringLiteral("q BT /F1 12 Tf")}, "bt", -1, 2},
      {"umlaut is exact", {QStringLiteral("\u00c4rger")}, "\u00e4", -1, -1},
      {"starts after the selection start", {QStringLiteral("ab ab")}, "ab", 0, 3},
      {"found at the very start only when after -1", {QStringLiteral("ab ab")}, "ab", -1, 0},
      {"no overlap: aa in aaa", {QStringLiteral("aaa")}, "aa", 0, -1},
      {"no overlap, second line", {QStringLiteral("aaa"), QStringLiteral("aa")}, "aa", 0, 5},
      {"line break counts two", {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("Tj")}, "tj", 0, 6},
      {"not found", {QStringLiteral("abc")}, "abd", -1, -1},
      {"empty text finds nothing", {QStringLiteral("abc")}, "", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindInLines(c.lines, QString::fromUtf8(c.text), c.after), c.found);
  }
}

TEST(FindDialogs, FindButtonSelectsNextOccurrenceInTheMemoAndSaysWhenThereIsNone) {
  testsupport::Responder responder;
  TMainForm form;
  const QString text = QStringLiteral("BT\nq BT Q\nbt");
  // Each memo as the find box sees it: put the text in with the caret at 0, read the selection
  // (its start as a position in which a line break counts one).
  struct Memo {
    TMemoFindForm* dialog;
    std::function<void()> load;
    std::function<std::pair<int64_t, QString>()> selection;
  };
  TSourceMemo* source = form.EditContentForm->Memo1;
  QPlainTextEdit* block = form.EditBlockForm->Memo1;
  const Memo memos[] = {
      {form.EditContentForm, [&] { source->setPlainText(text); },
       [&]() -> std::pair<int64_t, QString> {
         const TSourceMemo::TPos s = std::min(source->Cursor(), source->Anchor());
         int64_t pos = s.col;
         for (int64_t i = 0; i < s.line; ++i) pos += source->Lines().LineLength(i) + 1;
         return {pos, source->selectedText()};
       }},
      {form.EditBlockForm,
       [&] {
         block->setPlainText(text);
         block->setTextCursor(QTextCursor(block->document()));
       },
       [&]() -> std::pair<int64_t, QString> {
         return {block->textCursor().selectionStart(), block->textCursor().selectedText()};
       }},
  };
  for (const Memo& m : memos) {
    TMemoFindForm* dialog = m.dialog;
    SCOPED_TRACE(dialog->objectName().toStdString());
    responder.messages.clear();
    dialog->show();
    m.load();  // caret at 0: the occurrence at 0 is not after it
    QTest::keyClicks(dialog->SearchTextEd, QStringLiteral("bt"));
    const int expected[] = {5, 10};  // memo positions: a line break is one position there
    for (int pos : expected) {
      QTest::mouseClick(dialog->FindBtn, Qt::LeftButton);
      EXPECT_EQ(m.selection().first, pos);
      EXPECT_EQ(m.selection().second, pos == 5 ? QStringLiteral("BT") : QStringLiteral("bt"));
    }
    EXPECT_TRUE(responder.messages.empty());
    QTest::mouseClick(dialog->FindBtn, Qt::LeftButton);
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].text, Text(71));
    EXPECT_EQ(dialog->FindText, QStringLiteral("bt"));
    // An empty search text does nothing at all.
    dialog->SearchTextEd->clear();
    QTest::mouseClick(dialog->FindBtn, Qt::LeftButton);
    EXPECT_EQ(responder.messages.size(), 1u);
    dialog->hide();
  }
  EXPECT_EQ(form.EditContentForm->ChangeBtn->text(), QStringLiteral("Change content"));
}

TEST(FindDialogs, SearchButtonsFollowTheFirstSearchText) {
  testsupport::Responder responder;
  TMainForm form;
  struct Case {
    const char* name;
    QLineEdit* first;
    QLineEdit* other;  // another search text that re-tests the first
    QPushButton* button;
  } cases[] = {
      {"page text", form.SearchReplaceForm->Edit1, form.SearchReplaceForm->Edit2, form.SearchReplaceForm->ReplaceAllBtn},
      {"raw content", form.SearchReplaceSourceForm->Edit1, form.SearchReplaceSourceForm->Edit2,
       form.SearchReplaceSourceForm->ReplaceAllBtn},
      {"folder replace", form.BatchSearchForm->Edit1, form.BatchSearchForm->Edit4, form.BatchSearchForm->ReplaceAllBtn},
      {"folder search", form.SearchAllFilesForm->Edit1, nullptr, form.SearchAllFilesForm->SearchBtn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.first->clear();
    EXPECT_FALSE(c.button->isEnabled());
    if (c.other) {
      QTest::keyClicks(c.other, QStringLiteral("x"));
      EXPECT_FALSE(c.button->isEnabled());
    }
    QTest::keyClicks(c.first, QStringLiteral("a"));
    EXPECT_TRUE(c.button->isEnabled());
    QTest::keyClick(c.first, Qt::Key_Backspace);
    EXPECT_FALSE(c.button->isEnabled());
  }
  // "Replace all" answers 12.
  form.SearchReplaceForm->Edit1->setText(QStringLiteral("x"));
  form.SearchReplaceForm->show();
  EXPECT_EQ(form.SearchReplaceForm->focusWidget(), form.SearchReplaceForm->Edit1);
  form.SearchReplaceForm->ReplaceAllBtn->click();
  EXPECT_EQ(form.SearchReplaceForm->result(), 12);
}

TEST(FindDialogs, ResultWindowCloseStopsTheSearchAndOpenNeedsARow) {
  testsupport::Responder responder;
  TMainForm form;
  TSearchResultForm* w = form.SearchResultForm;
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  w->show();
  form.escapepressed = false;
  w->BitBtn2->click();  // no row: nothing is opened, nothing asked
  EXPECT_TRUE(form.afilename.empty());
  EXPECT_TRUE(responder.messages.empty());
  QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
  EXPECT_TRUE(form.escapepressed);
  EXPECT_FALSE(w->isVisible());
}

TEST(FindDialogs, CtrlASelectsTheWholeMemo) {
  testsupport::Responder responder;
  TMainForm form;
  QPlainTextEdit* messages = form.ErrorMessagesForm->Memo1;
  TSourceMemo* source = form.EditContentForm->Memo1;
  struct Case {
    const char* name;
    QWidget* window;
    QWidget* memo;
    std::function<void(const QString&)> set;
    std::function<QString()> selected;
  } cases[] = {{"error messages", form.ErrorMessagesForm, messages,
                [&](const QString& t) { messages->setPlainText(t); },
                [&] { return messages->textCursor().selectedText().replace(QChar(0x2029), u'\n'); }},
               {"page content", form.EditContentForm, source, [&](const QString& t) { source->setPlainText(t); },
                [&] { return source->selectedText(); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.window->show();
    c.set(QStringLiteral("first line\nsecond line"));
    c.memo->setFocus();
    QTest::keyClick(c.memo, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(c.selected(), QStringLiteral("first line\nsecond line"));
    c.window->hide();
  }
}
