// The page source editor's text box by keys and the mouse: typing, line breaks made and joined,
// selections replaced, the column kept over short lines, one undo step per typed run, the
// clipboard, a click that puts the caret, and surrogate pairs and wide letters.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "app/AppTestSupport.h"
#include "textedit/SourceMemo.h"

using namespace vellumor;

namespace {

using P = TSourceMemo::TPos;

// Sends the first key binding the platform has for a standard command, so the cases hold no key
// names that differ between systems. Without a binding value(0) is an empty sequence and nothing
// is typed.
void Keys(TSourceMemo* m, QKeySequence::StandardKey key) {
  QTest::keySequence(m, QKeySequence::keyBindings(key).value(0));
}

}  // namespace

// One memo serves the whole table. Each case sets text and caret, sends its keys, then compares
// both, so a case needs only its own row to be understood.
TEST(SourceMemo, KeysEditAndMoveAsInATextBox) {
  TSourceMemo memo;
  memo.resize(400, 300);
  memo.show();
  memo.setFocus();
  struct Case {
    const char* what;
    const char* text;
    // Positions are line and column, both from 0. Columns count UTF-16 units, which is why a
    // surrogate pair takes two of them.
    P at;
    std::function<void(TSourceMemo*)> keys;
    const char* after;
    P caret;
  } cases[] = {
      {"typing", "ab\ncd", {0, 1}, [](TSourceMemo* m) { QTest::keyClicks(m, QStringLiteral("x#y")); }, "ax#yb\ncd",
       {0, 4}},
      {"return breaks the line", "ab\ncd", {0, 1}, [](TSourceMemo* m) { QTest::keyClick(m, Qt::Key_Return); },
       "a\nb\ncd", {1, 0}},
      {"backspace at a line's start joins", "ab\ncd", {1, 0},
       [](TSourceMemo* m) { QTest::keyClick(m, Qt::Key_Backspace); }, "abcd", {0, 2}},
      {"delete at a line's end joins", "ab\ncd", {0, 2}, [](TSourceMemo* m) { QTest::keyClick(m, Qt::Key_Delete); },
       "abcd", {0, 2}},
      {"delete at the very end does nothing", "ab\ncd", {1, 2}, [](TSourceMemo* m) { QTest::keyClick(m, Qt::Key_Delete); },
       "ab\ncd", {1, 2}},
      {"backspace at the very start does nothing", "ab", {0, 0},
       [](TSourceMemo* m) { QTest::keyClick(m, Qt::Key_Backspace); }, "ab", {0, 0}},
      {"a selection is replaced by what is typed", "abcd", {0, 1},
       [](TSourceMemo* m) {
         // From column 1 two steps with Shift select "bc"; the Z takes its place, and the caret
         // stands behind it at column 2.
         QTest::keyClick(m, Qt::Key_Right, Qt::ShiftModifier);
         QTest::keyClick(m, Qt::Key_Right, Qt::ShiftModifier);
         QTest::keyClicks(m, QStringLiteral("Z"));
       },
       "aZd", {0, 2}},
      {"the column is kept over a short line", "abcdef\nx\nabcdef", {0, 4},
       [](TSourceMemo* m) {
         // The first step lands on "x", which has no column 4. The second must return to column 4
         // and not stay at the short line's end, so the mark falls between d and e.
         QTest::keyClick(m, Qt::Key_Down);
         QTest::keyClick(m, Qt::Key_Down);
         QTest::keyClick(m, Qt::Key_Exclam);
       },
       "abcdef\nx\nabcd!ef", {2, 5}},
      {"to the end and back to the start", "ab\ncd", {0, 1},
       [](TSourceMemo* m) {
         // The two digits show where the caret stood: the 1 goes behind "cd", the 2 before "ab".
         Keys(m, QKeySequence::MoveToEndOfDocument);
         QTest::keyClick(m, Qt::Key_1);
         Keys(m, QKeySequence::MoveToStartOfDocument);
         QTest::keyClick(m, Qt::Key_2);
       },
       "2ab\ncd1", {0, 1}},
      {"a typed run is one undo step; redo puts it back", "ab", {0, 2},
       [](TSourceMemo* m) {
         // Three steps come about here: the run "xyz", the line break and the run "uv". Three
         // undos therefore reach "ab", and one redo brings back only the first run.
         QTest::keyClicks(m, QStringLiteral("xyz"));
         QTest::keyClick(m, Qt::Key_Return);
         QTest::keyClicks(m, QStringLiteral("uv"));
         Keys(m, QKeySequence::Undo);
         Keys(m, QKeySequence::Undo);
         Keys(m, QKeySequence::Undo);
         EXPECT_EQ(m->toPlainText(), QStringLiteral("ab"));
         Keys(m, QKeySequence::Redo);
       },
       "abxyz", {0, 5}},
      {"copy and paste over a line break", "ab\ncd", {0, 1},
       [](TSourceMemo* m) {
         QTest::keyClick(m, Qt::Key_Down, Qt::ShiftModifier);
         Keys(m, QKeySequence::Copy);
         Keys(m, QKeySequence::MoveToEndOfDocument);
         Keys(m, QKeySequence::Paste);
       },
       "ab\ncdb\nc", {2, 1}},
      {"a click puts the caret", "ab\ncdef", {0, 0},
       [](TSourceMemo* m) {
         const QFontMetrics fm(m->font());
         // Three letter widths and one pixel more fall just behind the third letter, so the caret
         // goes to column 3. One and a half line heights down is the middle of the second line.
         const QPoint at(4 + 3 * fm.horizontalAdvance(QLatin1Char('c')) + 1, 4 + fm.lineSpacing() * 3 / 2);
         QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, at);
       },
       "ab\ncdef", {1, 3}},
      // A surrogate pair is one character to the keys; a line of wide letters is measured.
      {"right steps over a surrogate pair", "\u4E2Da\U0001F600b", {0, 2},
       [](TSourceMemo* m) { QTest::keyClick(m, Qt::Key_Right); }, "\u4E2Da\U0001F600b", {0, 4}},
      {"left steps over a surrogate pair", "\u4E2Da\U0001F600b", {0, 4},
       [](TSourceMemo* m) { QTest::keyClick(m, Qt::Key_Left); }, "\u4E2Da\U0001F600b", {0, 2}},
      {"backspace takes a whole pair", "\u4E2Da\U0001F600b", {0, 4},
       [](TSourceMemo* m) { QTest::keyClick(m, Qt::Key_Backspace); }, "\u4E2Dab", {0, 2}},
      {"delete takes a whole pair", "\u4E2Da\U0001F600b", {0, 2},
       [](TSourceMemo* m) { QTest::keyClick(m, Qt::Key_Delete); }, "\u4E2Dab", {0, 2}},
      {"a click among wide letters", "\u4E2D\u4E2D\u4E2Dab", {0, 0},
       [](TSourceMemo* m) {
         const QFontMetricsF fm(m->font());
         // The real advance of the first four characters is measured, since a wide letter takes
         // more room than a Latin one. A column worked out from a single letter width would miss
         // the place behind the "a".
         const double x = fm.horizontalAdvance(QString::fromUtf8("\u4E2D\u4E2D\u4E2Da"));
         QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, QPoint(4 + static_cast<int>(x) + 1, 4 + fm.lineSpacing() / 2));
       },
       "\u4E2D\u4E2D\u4E2Dab", {0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memo.setPlainText(QString::fromUtf8(c.text));
    // The caret is placed after the text is set, because the position refers to the new lines.
    memo.SetCursor(c.at);
    c.keys(&memo);
    EXPECT_EQ(memo.toPlainText(), QString::fromUtf8(c.after));
    EXPECT_EQ(memo.Cursor(), c.caret) << memo.Cursor().line << ":" << memo.Cursor().col;
  }
}

// The end of a line of wide letters can be scrolled to: the line is as wide as it measures.
TEST(SourceMemo, EndOfAWideLineScrollsIntoView) {
  TSourceMemo memo;
  memo.resize(200, 100);
  memo.show();
  memo.setFocus();
  // Each letter is one UTF-16 unit, so the end of the line is column 40. In a box 200 pixels wide
  // the line has to scroll.
  const QString line = QString(40, QChar(0x4E2D));
  memo.setPlainText(QStringLiteral("ab\n") + line);
  memo.SetCursor({1, 0});
  QTest::keyClick(&memo, Qt::Key_End);
  EXPECT_EQ(memo.Cursor(), (P{1, 40}));
  const double end = QFontMetricsF(memo.font()).horizontalAdvance(line);
  // Scroll position plus viewport width is the rightmost visible pixel. It must reach the measured
  // end of the text; a scroll range based on narrow letters would stop short of it.
  EXPECT_GE(memo.horizontalScrollBar()->value() + memo.viewport()->width(), end);
}
