// Typing into page text through the keys of the page view: characters, Backspace and Delete
// across runs and line starts, Enter splitting a run onto a new line, the caret walking with the
// arrows, Home and End, Undo; the saved copies read back by qpdf and pdftotext.
//
// The fixture is Helvetica (not embedded, WinAnsi) at 20 points on an unturned Letter page, at
// 100 % and 96 dpi.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <string>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "platform/gdi/GdiFonts.h"
#include "render/PaintBox.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::Responder;
using testsupport::TempDir;

namespace {

constexpr const char* kTypingLines =
    "BT /F1 20 Tf 72 700 Td (Hello World) Tj ET\n"
    "BT /F1 20 Tf 72 670 Td [(Sec)-200(ond)] TJ ET\n"
    "BT /F1 20 Tf 300 700 Td (Right) Tj ET\n";

std::filesystem::path WriteTypingPdf(const TempDir& dir, const std::string& content = kTypingLines,
                                     const std::string& font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                                                               "/Encoding /WinAnsiEncoding >>") {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  d.Add(font);
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents 5 0 R >>");
  d.Add(minipdf::Stream("", content));
  const std::filesystem::path p = dir / "typing.pdf";
  testsupport::WriteBytes(p, d.Build());
  return p;
}

struct TypingView {
  Responder responder;
  TempDir dir;
  TMainForm form;
  bool opened = false;
  explicit TypingView(const std::string& content = kTypingLines) {
    gdi::SetScreenLogPixels(96);
    form.resize(1000, 900);
    form.show();
    form.PageControl2->setCurrentIndex(1);
    QApplication::processEvents();
    opened = form.openthePDFnow(WriteTypingPdf(dir, content));
    form.PageControl2->setCurrentIndex(1);
    form.PaintBox1->repaint();
    QApplication::processEvents();
  }
  // Text run n of page 1 (0-based among its text runs), as a list index.
  int Run(int n) {
    int count = 0;
    for (uint32_t i = 0; i < form.texte.Count(); ++i)
      if (form.texte[i].page == 1 && form.texte[i].objtyp == kObjText && count++ == n) return static_cast<int>(i);
    return -1;
  }
  void Caret(int run, int pos) {
    const int i = Run(run);
    ASSERT_GE(i, 0);
    form.SetCursorpage(1);
    form.SetCursorobj(form.TellMeCursorObjNr(i), false);
    form.SetCursorpos(pos, false);
    form.FindMaxx(false, i, false, 0, 0, 0, 0);
    form.ScrollBox1->setFocus(Qt::OtherFocusReason);
    form.CalcAndSetNewCursorPos(false);
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(QApplication::focusWidget(), key, mods); }
  // Each character as a key press with its text, as a keyboard of any layout sends it.
  void Type(const QString& text) {
    for (char32_t ch : text.toUcs4()) {
      const QString one = QString::fromUcs4(&ch, 1);
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
      QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
  }
  std::string Content() { return testsupport::PageContent(form.pages[0]); }
  std::string CaretText() {
    if (!form.gotocursorobj()) return {};
    const ttext& o = form.texte[static_cast<uint32_t>(form.renderedcursorobj)];
    return o.textobj ? QString::fromStdU16String(o.textobj->text).toStdString() : std::string();
  }
  // The saved copy's text, each line's words joined by single spaces.
  std::string SavedText() {
    const std::filesystem::path out = testsupport::SaveCheckedCopy(form, dir / "saved.pdf");
    return testsupport::Run({"pdftotext", "-layout", out.string(), "-"}).out;
  }
};

// Characters typed at the caret go into its run's operand; Backspace takes the one left of the
// caret; Undo gives the page's content back byte for byte.
TEST(TypingKeys, TypedCharactersBackspaceAndUndo) {
  TypingView v;
  ASSERT_TRUE(v.opened);
  const std::string before = v.Content();
  v.Caret(0, 4);
  v.form.SaveForUndo(1);
  v.Type(QStringLiteral("Zq9"));
  v.Key(Qt::Key_Backspace);
  EXPECT_EQ(v.CaretText(), "HelloZq World");
  EXPECT_EQ(v.form.cursorpos, 6);
  // The anchor follows the caret.
  EXPECT_EQ(v.form.cursorpos2, v.form.cursorpos);
  EXPECT_NE(v.Content().find("(HelloZq World) Tj"), std::string::npos) << v.Content();
  // The caret stands behind the last typed character, on the run's line.
  const QRect caret = v.form.CaretScreenRect();
  const std::vector<TMainForm::TCharBox> boxes = TMainForm::CharacterBoxes(
      v.form.texte[static_cast<uint32_t>(v.Run(0))], 96 / 72.0, v.form.pages[0].pixheight, 0, 0);
  ASSERT_GE(boxes.size(), 7u);
  EXPECT_NEAR(caret.left() - v.form.pages[0].paintposx, boxes[6].right, 1);
  const std::string text = v.SavedText();
  EXPECT_NE(text.find("HelloZq World"), std::string::npos) << text;
  EXPECT_NE(text.find("Sec"), std::string::npos) << text;
  // Ctrl+Z takes the typing back at once.
  v.Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(v.Content(), before);
}

// A Ctrl key's character is a command, not text; the same character typed by the paste is text.
TEST(TypingKeys, CtrlCharactersAreNotTyped) {
  TypingView v;
  ASSERT_TRUE(v.opened);
  v.Caret(0, 4);
  // Ctrl+V pastes the system clipboard: an earlier test's text must not be typed here.
  QApplication::clipboard()->clear();
  QKeyEvent ctrlv(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"));
  QApplication::sendEvent(QApplication::focusWidget(), &ctrlv);
  EXPECT_EQ(v.CaretText(), "Hello World");
  v.form.inpastetext = true;
  QApplication::sendEvent(QApplication::focusWidget(), &ctrlv);
  v.form.inpastetext = false;
  EXPECT_EQ(v.CaretText(), "Hellov World");
}

// Enter splits the run after the caret's character; the rest goes to the start of a new line
// below, and the caret before its first character.
TEST(TypingKeys, EnterSplitsTheRunOntoANewLine) {
  TypingView v;
  ASSERT_TRUE(v.opened);
  v.Caret(0, 4);
  v.Key(Qt::Key_Return);
  EXPECT_EQ(v.form.cursorpos, -1);
  EXPECT_EQ(v.CaretText(), " World");
  const TScreenRect first = v.form.texte[static_cast<uint32_t>(v.Run(0))].screenrre;
  const TScreenRect moved = v.form.texte[static_cast<uint32_t>(v.form.renderedcursorobj)].screenrre;
  // Interpreted again from the content, the second half lies on a line below, at the line's start.
  v.form.InterpretPageAgain(0);
  v.form.PaintBox1->repaint();
  int found = -1;
  for (uint32_t i = 0; i < v.form.texte.Count(); ++i) {
    const ttext& o = v.form.texte[i];
    if (o.page == 1 && o.objtyp == kObjText && o.textobj && o.textobj->text == u" World") found = static_cast<int>(i);
  }
  ASSERT_GE(found, 0);
  const TScreenRect r = v.form.texte[static_cast<uint32_t>(found)].screenrre;
  EXPECT_GT(r.top, first.bottom - 2);
  EXPECT_NEAR(r.left, first.left, 2);
  EXPECT_NEAR(r.top, moved.top, 2);
  const std::string text = v.SavedText();
  EXPECT_NE(text.find("Hello"), std::string::npos) << text;
  EXPECT_EQ(text.find("Hello World"), std::string::npos) << text;
  EXPECT_NE(text.find("World"), std::string::npos) << text;
}

// The caret walks through the runs of a line in reading order; Home and End go to the line's
// ends, Ctrl+Left and Ctrl+Right by words.
TEST(TypingKeys, ArrowsHomeEndAndWordWalks) {
  // "ab cd" is 48.92 points wide: the second run follows it closely, as runs of one line do.
  TypingView v("BT /F1 20 Tf 72 700 Td (ab cd) Tj ET\nBT /F1 20 Tf 123 700 Td (efg) Tj ET\n"
               "BT /F1 20 Tf 72 678 Td (hij) Tj ET\n");
  ASSERT_TRUE(v.opened);
  struct Step {
    const char* what;
    int run, pos;  // caret before the key
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int wantrun, wantpos;
  } steps[] = {
      {"right at the end goes behind the neighbour's first character", 0, 4, Qt::Key_Right, {}, 1, 0},
      {"left at the start goes before the neighbour's last", 1, -1, Qt::Key_Left, {}, 0, 3},
      {"left at the line's start stays", 0, -1, Qt::Key_Left, {}, 0, -1},
      {"home", 1, 1, Qt::Key_Home, {}, 0, -1},
      {"end", 0, 1, Qt::Key_End, {}, 1, 2},
      {"down goes to the start of the run below", 0, 2, Qt::Key_Down, {}, 2, -1},
      {"up on the first line stays", 0, 2, Qt::Key_Up, {}, 0, 2},
      {"ctrl+left stops behind the space", 0, 4, Qt::Key_Left, Qt::ControlModifier, 0, 2},
      {"ctrl+right stops before the next word", 0, -1, Qt::Key_Right, Qt::ControlModifier, 0, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    v.Caret(s.run, s.pos);
    v.Key(s.key, s.mods);
    EXPECT_EQ(v.form.renderedcursorobj, v.Run(s.wantrun));
    EXPECT_EQ(v.form.cursorpos, s.wantpos);
  }
}

// Backspace before a run's first character takes the last one of the run before it on the line;
// Delete behind a run's last character the first one of the next.
TEST(TypingKeys, BackspaceAndDeleteAcrossRuns) {
  // "abc" is 32.24 points wide.
  TypingView v("BT /F1 20 Tf 72 700 Td (abc) Tj ET\nBT /F1 20 Tf 106 700 Td (def) Tj ET\n");
  ASSERT_TRUE(v.opened);
  v.Caret(1, -1);
  v.Key(Qt::Key_Backspace);
  EXPECT_NE(v.Content().find("(ab) Tj"), std::string::npos) << v.Content();
  EXPECT_EQ(v.form.renderedcursorobj, v.Run(0));
  EXPECT_EQ(v.form.cursorpos, 1);
  v.Key(Qt::Key_Delete);
  EXPECT_NE(v.Content().find("(ef) Tj"), std::string::npos) << v.Content();
  const std::string text = v.SavedText();
  EXPECT_NE(text.find("ab"), std::string::npos) << text;
  EXPECT_NE(text.find("ef"), std::string::npos) << text;
}

// A character the run's font cannot show goes into a run of its own in an installed face that
// has it, embedded; one no face has is refused and named.
TEST(TypingKeys, MissingCharactersTakeAFallbackFaceOrAreRefused) {
  TypingView v;
  ASSERT_TRUE(v.opened);
  v.Caret(0, 4);
  v.Type(QString::fromUtf8("\xD0\x96"));  // U+0416, not in WinAnsi
  EXPECT_EQ(v.CaretText(), "\xD0\x96");
  v.Type(QString::fromUtf8("\xD0\x96"));
  EXPECT_EQ(v.CaretText(), "\xD0\x96\xD0\x96");
  const std::string content = v.Content();
  EXPECT_NE(content.find("(Hello) Tj"), std::string::npos) << content;
  EXPECT_NE(content.find("[( World)] TJ"), std::string::npos) << content;
  const std::filesystem::path out = testsupport::SaveCheckedCopy(v.form, v.dir / "fallback.pdf");
  const std::string text = testsupport::Run({"pdftotext", out.string(), "-"}).out;
  EXPECT_NE(text.find("Hello\xD0\x96\xD0\x96 World"), std::string::npos) << text;
  const std::string fonts = testsupport::Run({"pdffonts", out.string()}).out;
  EXPECT_NE(fonts.find("Identity-H"), std::string::npos) << fonts;
  // A private-use character of the last plane: no face gives it to typed text.
  const std::string kept = v.Content();
  const char32_t none = 0x10FFFD;
  v.Type(QString::fromUcs4(&none, 1));
  EXPECT_EQ(v.Content(), kept);
  EXPECT_TRUE(v.form.StatusPanel0->text().contains(QStringLiteral("U+10FFFD"))) << v.form.StatusPanel0->text().toStdString();
}

}  // namespace

namespace {

// A window point of page 1's pixel (x, y).
QPoint PagePoint(TMainForm& form, int x, int y) { return QPoint(form.pages[0].paintposx + x, form.pages[0].paintposy + y); }

std::vector<TMainForm::TCharBox> Boxes(TMainForm& form, int index) {
  return TMainForm::CharacterBoxes(form.texte[static_cast<uint32_t>(index)], 96 / 72.0, form.pages[0].pixheight, 0, 0);
}

// The left edge, in points, of the first word pdftotext finds that starts with `word`.
double WordLeft(const std::string& bbox, const std::string& word) {
  const std::string key = ">" + word;
  const size_t at = bbox.find(key);
  if (at == std::string::npos) return -1;
  const size_t x = bbox.rfind("xMin=\"", at);
  return std::stod(bbox.substr(x + 6));
}

}  // namespace

// "Edit text directly in the document...": a click puts the caret at the character's side;
// typing with "Try to reflow old text" moves the runs after it on the line by the typed advance.
TEST(TypingTools, EditDirectlyClickTypeAndReflow) {
  // "Hello " is 56.7 points wide at 20: "World" follows it as a run of its own.
  TypingView v("BT /F1 20 Tf 72 700 Td (Hello ) Tj ET\nBT /F1 20 Tf 128.7 700 Td (World) Tj ET\n");
  ASSERT_TRUE(v.opened);
  v.form.ToolCommand(v.form.Act(QStringLiteral("TextFreetextedit1")));
  ASSERT_TRUE(v.form.FreeTextEditOneObject->isChecked());
  const auto boxes = Boxes(v.form, v.Run(0));
  ASSERT_EQ(boxes.size(), 6u);
  // The right half of "o": the caret goes behind it.
  const QPoint at = PagePoint(v.form, boxes[4].right - 2, (boxes[4].top + boxes[4].bottom) / 2);
  QTest::mousePress(v.form.PaintBox1, Qt::LeftButton, {}, at);
  QTest::mouseRelease(v.form.PaintBox1, Qt::LeftButton, {}, at);
  EXPECT_EQ(v.form.renderedcursorobj, v.Run(0));
  EXPECT_EQ(v.form.cursorpos, 4);
  EXPECT_TRUE(v.form.ScrollBox1->hasFocus());
  const std::filesystem::path before = testsupport::SaveCheckedCopy(v.form, v.dir / "before.pdf");
  const double world0 = WordLeft(testsupport::Run({"pdftotext", "-bbox", before.string(), "-"}).out, "World");
  v.Type(QStringLiteral("WW"));
  EXPECT_EQ(v.CaretText(), "HelloWW ");
  const std::filesystem::path after = testsupport::SaveCheckedCopy(v.form, v.dir / "after.pdf");
  const std::string bbox = testsupport::Run({"pdftotext", "-bbox", after.string(), "-"}).out;
  // Two W of 944 thousandths at 20 points.
  EXPECT_NEAR(WordLeft(bbox, "World") - world0, 2 * 18.88, 0.8) << bbox;
  EXPECT_NE(bbox.find(">HelloWW<"), std::string::npos) << bbox;
}

// A double click on empty space with the pointer starts an empty run there for typing.
TEST(TypingTools, DoubleClickOnEmptySpaceStartsANewRun) {
  TypingView v;
  ASSERT_TRUE(v.opened);
  ASSERT_TRUE(v.form.Zeiger1Btn->isChecked());
  const QPoint at = PagePoint(v.form, 150, 500);
  QTest::mouseDClick(v.form.PaintBox1, Qt::LeftButton, {}, at);
  ASSERT_GE(v.form.renderedcursorobj, 0);
  EXPECT_EQ(v.form.cursorpos, -1);
  EXPECT_EQ(v.CaretText(), "");
  v.Type(QStringLiteral("Zq9"));
  EXPECT_EQ(v.CaretText(), "Zq9");
  EXPECT_NE(v.Content().find("(Zq9)"), std::string::npos) << v.Content();
  const std::string text = v.SavedText();
  EXPECT_NE(text.find("Zq9"), std::string::npos) << text;
  EXPECT_NE(text.find("Hello World"), std::string::npos) << text;
}

// "Split text object": a click splits the run at the character; the second half, written in
// place behind the first, is selected, and the text stays where it was.
TEST(TypingTools, SplitTextObjectAtAClick) {
  TypingView v;
  ASSERT_TRUE(v.opened);
  const std::filesystem::path before = testsupport::SaveCheckedCopy(v.form, v.dir / "before.pdf");
  const std::string bbox0 = testsupport::Run({"pdftotext", "-bbox", before.string(), "-"}).out;
  QAction* split = v.form.Act(QStringLiteral("Splittextobject1"));
  ASSERT_TRUE(split && split->isEnabled());
  split->trigger();
  ASSERT_TRUE(split->isChecked());
  const auto boxes = Boxes(v.form, v.Run(0));
  const QPoint at = PagePoint(v.form, boxes[6].right - 2, (boxes[6].top + boxes[6].bottom) / 2);
  QTest::mousePress(v.form.PaintBox1, Qt::LeftButton, {}, at);
  QTest::mouseRelease(v.form.PaintBox1, Qt::LeftButton, {}, at);
  EXPECT_NE(v.Content().find("(Hello W) Tj  [(orld)] TJ\r"), std::string::npos) << v.Content();
  const int second = v.Run(1);
  ASSERT_GE(second, 0);
  EXPECT_TRUE(v.form.texte[static_cast<uint32_t>(second)].selected);
  EXPECT_TRUE(v.form.Zeiger1Btn->isChecked());
  EXPECT_FALSE(v.form.caret.created);
  const std::filesystem::path after = testsupport::SaveCheckedCopy(v.form, v.dir / "after.pdf");
  const std::string bbox = testsupport::Run({"pdftotext", "-bbox", after.string(), "-"}).out;
  EXPECT_NEAR(WordLeft(bbox, "Sec"), WordLeft(bbox0, "Sec"), 0.01);
  EXPECT_NEAR(WordLeft(bbox, "Hello"), WordLeft(bbox0, "Hello"), 0.01);
  EXPECT_NE(bbox.find(">World<"), std::string::npos) << bbox;
}

// The caret turns with its run: upright and upside down it stands 2 pixels wide along the
// glyphs' height, turned a quarter it lies; typing moves it along the run's direction.
TEST(TypingCaret, TurnsWithTheRunAndFollowsTyping) {
  struct Case {
    const char* matrix;
    int rot;
    int dx, dy;  // the direction the caret moves as characters are typed
  } cases[] = {
      {"1 0 0 1 200 400", 0, 1, 0},
      {"0 1 -1 0 200 400", 90, 0, -1},
      {"-1 0 0 -1 200 400", 180, -1, 0},
      {"0 -1 1 0 200 400", 270, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.matrix);
    TypingView v(std::string("BT /F1 20 Tf ") + c.matrix + " Tm (abc) Tj ET\n");
    ASSERT_TRUE(v.opened);
    v.Caret(0, 0);
    EXPECT_EQ(v.form.caretrot, c.rot);
    const QRect before = v.form.CaretScreenRect();
    const bool lying = c.rot == 90 || c.rot == 270;
    EXPECT_EQ(lying ? before.height() : before.width(), 2);
    EXPECT_NEAR(lying ? before.width() : before.height(), 27, 1);
    v.Type(QStringLiteral("WW"));
    EXPECT_EQ(v.CaretText(), "aWWbc");
    const QRect after = v.form.CaretScreenRect();
    // Two W of 944 thousandths at 20 points: 50 pixels at 96 dpi.
    EXPECT_NEAR((after.left() - before.left()) * c.dx + (after.top() - before.top()) * c.dy, 50, 2);
    EXPECT_EQ((after.left() - before.left()) * c.dy, 0);
    const std::string text = v.SavedText();
    EXPECT_NE(text.find("aWWbc"), std::string::npos) << text;
  }
}

// Backspace before the first character of a line joins it to the end of the line above; Delete
// behind the last character of a line does the same with the line below.
TEST(TypingKeys, LinesJoinAtTheirEnds) {
  for (const bool backspace : {true, false}) {
    SCOPED_TRACE(backspace ? "backspace" : "delete");
    TypingView v("BT /F1 20 Tf 72 700 Td (abc) Tj ET\nBT /F1 20 Tf 72 678 Td (def) Tj ET\n");
    ASSERT_TRUE(v.opened);
    v.form.FreeTextEditOneObject->setChecked(true);
    if (backspace)
      v.Caret(1, -1);
    else
      v.Caret(0, 2);
    v.Key(backspace ? Qt::Key_Backspace : Qt::Key_Delete);
    const TScreenRect a = v.form.texte[static_cast<uint32_t>(v.Run(0))].screenrre;
    const TScreenRect d = v.form.texte[static_cast<uint32_t>(v.Run(1))].screenrre;
    // "def" now follows "abc" on its line.
    EXPECT_NEAR(d.top, a.top, 2);
    EXPECT_NEAR(d.left, a.right, 3);
    const std::string text = v.SavedText();
    EXPECT_NE(text.find("abcdef"), std::string::npos) << text;
  }
}
