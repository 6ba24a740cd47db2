// The find box of the two editors (letters a to z only ignore case, the search starts after the
// selection start, occurrences do not overlap), the search dialogs' buttons, the search-result
// window and Ctrl+A in the memos.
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

TEST(FindDialogs, FindInSourceLinesCases) {
  using TPos = TSourceLines::TPos;
  // Lines and columns count from 0. Column -1 in after lies before the first character, so a match
  // at column 0 still counts; {-1, -1} in found means none. With "aa" in "aaa" after {0, 0}, the
  // match at column 0 uses up columns 0 and 1, and the single "a" left over can't match, so
  // nothing is found at column 1.
  struct Case {
    const char* name;
    const char* text;  // the lines, '\n' between them
    const char* find;
    TPos after;
    TPos found;
  } cases[] = {
      {"ignores case of a-z", "q BT /F1 12 Tf", "bt", {0, -1}, {0, 2}},
      {"umlaut is exact", "\u00c4rger", "\u00e4", {0, -1}, {-1, -1}},
      {"starts after the selection start", "ab ab", "ab", {0, 0}, {0, 3}},
      {"found at the very start only when after column -1", "ab ab", "ab", {0, -1}, {0, 0}},
      {"no overlap: aa in aaa", "aaa", "aa", {0, 0}, {-1, -1}},
      {"no overlap, second line", "aaa\naa", "aa", {0, 0}, {1, 0}},
      {"a later line from its start", "x\ny\nTj", "tj", {0, 0}, {2, 0}},
      {"an earlier line is not searched", "ab\nxab", "ab", {1, 0}, {1, 1}},
      {"not found", "abc", "abd", {0, -1}, {-1, -1}},
      {"empty text finds nothing", "abc", "", {0, -1}, {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSourceLines lines;
    // The cases are UTF-8 and the lines take UTF-16, so the umlaut is one column, not two.
    lines.SetText(QString::fromUtf8(c.text).toStdU16String());
    EXPECT_EQ(FindInSourceLines(lines, QString::fromUtf8(c.find), c.after), c.found);
  }
}

TEST(FindDialogs, FindButtonSelectsNextOccurrenceInTheMemoAndSaysWhenThereIsNone) {
  testsupport::Responder responder;
  TMainForm form;
  // Counted with one position for each line break, the occurrences start at 0, 5 and 10. Their
  // case differs, so the selected text also tells which one was found.
  const QString text = QStringLiteral("BT\nq BT Q\nbt");
  // Both editors' boxes: the selection's start as a position in which a line break counts one.
  auto selection = [](TSourceMemo* memo) -> std::pair<int64_t, QString> {
    // The caret may stand at either end of a selection; the smaller of the two positions is its
    // start.
    const TSourceMemo::TPos s = std::min(memo->Cursor(), memo->Anchor());
    int64_t pos = s.col;
    // Adds each earlier line's length plus one for its break. For the BT in the second line: 2 + 1
    // + column 2 = 5; for the last line: 3 + 6 + 1 = 10.
    for (int64_t i = 0; i < s.line; ++i) pos += memo->Lines().LineLength(i) + 1;
    return {pos, memo->selectedText()};
  };
  struct Memo {
    TMemoFindForm* dialog;
    TSourceMemo* memo;
  };
  // Both windows are handled through the same dialog type, but each has its own memo, so the whole
  // sequence runs once for each.
  const Memo memos[] = {{form.EditContentForm, form.EditContentForm->Memo1}, {form.EditBlockForm, form.EditBlockForm->Memo1}};
  for (const Memo& m : memos) {
    TMemoFindForm* dialog = m.dialog;
    SCOPED_TRACE(dialog->objectName().toStdString());
    // The responder serves both rounds; without clearing it, the message of the first would spoil
    // the counts of the second.
    responder.messages.clear();
    dialog->show();
    m.memo->setPlainText(text);  // caret at 0: the occurrence at 0 is not after it
    QTest::keyClicks(dialog->SearchTextEd, QStringLiteral("bt"));
    const int expected[] = {5, 10};  // memo positions: a line break is one position there
    // Each click goes on from the selection the previous one left, so the order of the positions
    // matters.
    for (int pos : expected) {
      QTest::mouseClick(dialog->FindBtn, Qt::LeftButton);
      EXPECT_EQ(selection(m.memo).first, pos);
      EXPECT_EQ(selection(m.memo).second, pos == 5 ? QStringLiteral("BT") : QStringLiteral("bt"));
    }
    EXPECT_TRUE(responder.messages.empty());
    // Nothing follows position 10, and the search does not go back to the occurrence at 0: it
    // reports instead.
    QTest::mouseClick(dialog->FindBtn, Qt::LeftButton);
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].text, Text(71));
    EXPECT_EQ(dialog->FindText, QStringLiteral("bt"));
    // An empty search text does nothing at all.
    dialog->SearchTextEd->clear();
    QTest::mouseClick(dialog->FindBtn, Qt::LeftButton);
    // Still the one message from before, so the click with an empty text added none.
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
    // Clearing first makes the starting state the same, whatever text the form came with.
    c.first->clear();
    EXPECT_FALSE(c.button->isEnabled());
    // The folder search has no second text field in this table, so that step is left out for it.
    if (c.other) {
      // Text in the other field must not enable the button while the first one is empty.
      QTest::keyClicks(c.other, QStringLiteral("x"));
      EXPECT_FALSE(c.button->isEnabled());
    }
    QTest::keyClicks(c.first, QStringLiteral("a"));
    EXPECT_TRUE(c.button->isEnabled());
    // Removes the only character, so the button has to go back to disabled and not merely switch
    // on once.
    QTest::keyClick(c.first, Qt::Key_Backspace);
    EXPECT_FALSE(c.button->isEnabled());
  }
  // "Replace all" answers 12.
  form.SearchReplaceForm->Edit1->setText(QStringLiteral("x"));
  form.SearchReplaceForm->show();
  EXPECT_EQ(form.SearchReplaceForm->focusWidget(), form.SearchReplaceForm->Edit1);
  // click() does nothing on a disabled button, so the text set above is needed for this to have an
  // effect.
  form.SearchReplaceForm->ReplaceAllBtn->click();
  EXPECT_EQ(form.SearchReplaceForm->result(), 12);
}

TEST(FindDialogs, ResultWindowCloseStopsTheSearchAndOpenNeedsARow) {
  testsupport::Responder responder;
  TMainForm form;
  TSearchResultForm* w = form.SearchResultForm;
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  w->show();
  // Set to false here so that the true expected below can only come from the clicks that follow.
  form.escapepressed = false;
  w->BitBtn2->click();  // no row: nothing is opened, nothing asked
  EXPECT_TRUE(form.afilename.empty());
  EXPECT_TRUE(responder.messages.empty());
  // Closing has two effects to check: the flag that stops a running search is set, and the window
  // disappears.
  QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
  EXPECT_TRUE(form.escapepressed);
  EXPECT_FALSE(w->isVisible());
}

TEST(FindDialogs, CtrlASelectsTheWholeMemo) {
  testsupport::Responder responder;
  TMainForm form;
  QPlainTextEdit* messages = form.ErrorMessagesForm->Memo1;
  TSourceMemo* source = form.EditContentForm->Memo1;
  TSourceMemo* block = form.EditBlockForm->Memo1;
  // The error messages are in a QPlainTextEdit and the other two in a TSourceMemo, which are set
  // and read in different ways; the two functions hide that from the loop.
  struct Case {
    const char* name;
    QWidget* window;
    QWidget* memo;
    std::function<void(const QString&)> set;
    // Has to give line breaks as '\n' for every memo. QTextCursor returns U+2029 between
    // paragraphs, which the error-messages case therefore replaces.
    std::function<QString()> selected;
  } cases[] = {{"error messages", form.ErrorMessagesForm, messages,
                [&](const QString& t) { messages->setPlainText(t); },
                [&] { return messages->textCursor().selectedText().replace(QChar(0x2029), u'\n'); }},
               {"page content", form.EditContentForm, source, [&](const QString& t) { source->setPlainText(t); },
                [&] { return source->selectedText(); }},
               {"text block", form.EditBlockForm, block, [&](const QString& t) { block->setPlainText(t); },
                [&] { return block->selectedText(); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.window->show();
    // Two lines, so that selecting only the caret's line would not pass.
    c.set(QStringLiteral("first line\nsecond line"));
    // The window is shown before this, since a widget in a hidden window can't take the keyboard
    // focus.
    c.memo->setFocus();
    QTest::keyClick(c.memo, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(c.selected(), QStringLiteral("first line\nsecond line"));
    c.window->hide();
  }
}
