// Marked text in the page view: Shift with the arrows marks across runs and lines, Delete and
// typing replace the marking, Select all and Ctrl+C copy it as plain, HTML and RTF text, Ctrl+V
// types the clipboard in; "Edit text..." rewrites a page's strings through the grid. Saved
// copies are read back by qpdf and pdftotext.
//
// Helvetica (not embedded, WinAnsi) at 20 points on an unturned Letter page, 100 %, 96 dpi.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "platform/gdi/GdiFonts.h"
#include "render/PaintBox.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::Responder;
using testsupport::TempDir;

namespace {

// Three lines of a paragraph; the middle one an array with a number between its strings.
constexpr const char* kMarkLines =
    "BT /F1 20 Tf 72 700 Td (Alpha one) Tj ET\n"
    "BT /F1 20 Tf 72 678 Td [(abc) -20 (def)] TJ ET\n"
    "BT /F1 20 Tf 72 656 Td (Gamma three) Tj ET\n";

struct MarkView {
  Responder responder;
  TempDir dir;
  TMainForm form;
  bool opened = false;
  explicit MarkView(const std::string& content = kMarkLines) {
    gdi::SetScreenLogPixels(96);
    form.resize(1000, 900);
    form.show();
    form.PageControl2->setCurrentIndex(1);
    QApplication::processEvents();
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
          "/Contents 5 0 R >>");
    d.Add(minipdf::Stream("", content));
    const std::filesystem::path p = dir / "marking.pdf";
    testsupport::WriteBytes(p, d.Build());
    opened = form.openthePDFnow(p);
    form.PageControl2->setCurrentIndex(1);
    form.PaintBox1->repaint();
    QApplication::processEvents();
  }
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
    // A modifier left held by an earlier key must not keep an old anchor.
    form.CollapseMarking();
    form.FindMaxx(false, i, false, 0, 0, 0, 0);
    form.ScrollBox1->setFocus(Qt::OtherFocusReason);
    form.CalcAndSetNewCursorPos(false);
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(QApplication::focusWidget(), key, mods); }
  std::string Content() { return testsupport::PageContent(form.pages[0]); }
  std::string SavedText() {
    const std::filesystem::path out = testsupport::SaveCheckedCopy(form, dir / "saved.pdf");
    return testsupport::Run({"pdftotext", "-layout", out.string(), "-"}).out;
  }
};

// The glyphs `mutool trace` paints in the colour `color` and in any other, each in content
// order, spaces left out.
std::pair<std::string, std::string> MarkGlyphsByColour(const std::filesystem::path& pdf, const std::string& color) {
  const std::string trace = testsupport::Run({"mutool", "trace", pdf.string()}).out;
  std::string in, out;
  bool colored = false;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<fill_text ") != std::string::npos)
      colored = line.find(" color=\"" + color + "\"") != std::string::npos;
    const size_t u = line.find("<g unicode=\"");
    if (u == std::string::npos) continue;
    const char ch = line[u + 12];
    if (ch != ' ' && ch != '"') (colored ? in : out) += ch;
  }
  return {in, out};
}

// Shift+Right marks in one run; Delete takes exactly the marked characters; Undo gives the
// content back byte for byte.
TEST(MarkedText, ShiftArrowsMarkAndDeleteTakesTheMarking) {
  MarkView v;
  ASSERT_TRUE(v.opened);
  const std::string before = v.Content();
  v.form.FreeTextEditOneObject->setChecked(false);
  v.Caret(0, 4);  // after "Alpha"
  v.form.SaveForUndo(1);
  for (int i = 0; i < 4; ++i) v.Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(v.form.cursorpos2, 4);
  EXPECT_FALSE(v.form.MarkingEmpty());
  const ttext& run = v.form.texte[static_cast<uint32_t>(v.Run(0))];
  EXPECT_EQ(run.textobj->markfrom, 5);
  EXPECT_EQ(run.textobj->markto, 9);
  v.Key(Qt::Key_Delete);
  EXPECT_TRUE(v.form.MarkingEmpty());
  EXPECT_NE(v.Content().find("(Alpha) Tj"), std::string::npos) << v.Content();
  EXPECT_EQ(v.form.cursorpos, 4);
  const std::string text = v.SavedText();
  EXPECT_NE(text.find("Alpha"), std::string::npos);
  EXPECT_EQ(text.find("one"), std::string::npos) << text;
  EXPECT_NE(text.find("abc"), std::string::npos);
  v.Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(v.Content(), before);
}

// Over three lines: the middle run's strings become empty literals (its operators and numbers
// stay), the end runs lose their marked parts, and typing replaces the marking.
TEST(MarkedText, MarkingOverThreeLinesEmptiesTheMiddle) {
  MarkView v;
  ASSERT_TRUE(v.opened);
  v.form.FreeTextEditOneObject->setChecked(false);
  v.Caret(0, 4);  // after "Alpha"
  v.Key(Qt::Key_Down, Qt::ShiftModifier);
  v.Key(Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_FALSE(v.form.MarkingEmpty());
  v.Key(Qt::Key_X);
  const std::string c = v.Content();
  EXPECT_NE(c.find("[() -20 ()] TJ"), std::string::npos) << c;
  EXPECT_EQ(c.find("one"), std::string::npos) << c;
  EXPECT_NE(c.find("(Alphax"), std::string::npos) << c;
  EXPECT_TRUE(v.form.MarkingEmpty());
  EXPECT_NE(testsupport::Run({"qpdf", "--check", testsupport::SaveCheckedCopy(v.form, v.dir / "m.pdf").string()}).out.find(
                "No syntax or stream encoding errors"),
            std::string::npos);
}

// A deletion over several lines is one undo step, with reflow on and off: the runs emptied whole
// and the shortened end runs come back together, byte for byte.
TEST(MarkedText, DeletionOverLinesIsOneUndoStep) {
  for (const bool reflow : {false, true}) {
    SCOPED_TRACE(reflow ? "reflow" : "no reflow");
    MarkView v;
    ASSERT_TRUE(v.opened);
    const std::string before = v.Content();
    v.form.FreeTextEditOneObject->setChecked(reflow);
    v.Caret(1, 1);
    v.form.SaveForUndo(1);
    v.form.SelectAllText();
    ASSERT_FALSE(v.form.MarkingEmpty());
    v.Key(Qt::Key_Delete);
    ASSERT_NE(v.Content(), before);
    v.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(v.Content(), before);
  }
}

// Select all marks the three lines; Ctrl+C puts them on the clipboard one line each, with HTML
// and RTF beside the plain text.
TEST(MarkedText, SelectAllAndCopy) {
  MarkView v;
  ASSERT_TRUE(v.opened);
  v.Caret(1, 1);
  v.form.SelectAllText();
  EXPECT_FALSE(v.form.MarkingEmpty());
  v.Key(Qt::Key_C, Qt::ControlModifier);
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->text(), QStringLiteral("Alpha one\nabcdef\nGamma three"));
  EXPECT_TRUE(mime->html().contains(QStringLiteral("Gamma three")));
  EXPECT_TRUE(mime->data(QStringLiteral("text/rtf")).contains("\\par"));
  // The page keeps every run in its order.
  EXPECT_EQ(v.Run(2) > v.Run(1), true);
  EXPECT_GE(v.Run(2), 0);
}

// LibreOffice reads the copied HTML and RTF to the same lines as the plain copy.
TEST(MarkedText, CopiedHtmlAndRtfReadAsThePlainCopy) {
  if (!testsupport::HaveTool("soffice")) GTEST_SKIP() << "no LibreOffice";
  MarkView v;
  ASSERT_TRUE(v.opened);
  v.Caret(1, 1);
  v.form.SelectAllText();
  v.Key(Qt::Key_C, Qt::ControlModifier);
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  const std::string plain = mime->text().toStdString();
  ASSERT_FALSE(plain.empty());
  // Two names: LibreOffice names each text after its input.
  const std::filesystem::path html = v.dir / "copy-html.html", rtf = v.dir / "copy-rtf.rtf";
  testsupport::WriteBytes(html, mime->html().toStdString());
  testsupport::WriteBytes(rtf, mime->data(QStringLiteral("text/rtf")).toStdString());
  const auto r = testsupport::Run({"soffice", "-env:UserInstallation=file://" + (v.dir / "lo").string(), "--headless",
                                   "--convert-to", "txt:Text (encoded):UTF8", "--outdir", (v.dir / "lo-out").string(),
                                   html.string(), rtf.string()});
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* name : {"copy-html.txt", "copy-rtf.txt"}) {
    SCOPED_TRACE(name);
    std::string text = testsupport::ReadText(v.dir / "lo-out" / name);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    std::erase(text, '\r');
    while (!text.empty() && text.back() == '\n') text.pop_back();
    EXPECT_EQ(text, plain);
  }
}

// Ctrl+V types the clipboard at the caret: CR LF is one Enter, which splits the run.
TEST(MarkedText, PasteTypesTheClipboard) {
  MarkView v;
  ASSERT_TRUE(v.opened);
  v.Caret(0, 4);
  QApplication::clipboard()->setText(QStringLiteral("XY\r\nZ"));
  v.Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_FALSE(v.form.inpastetext);
  const std::string text = v.SavedText();
  EXPECT_NE(text.find("AlphaXY"), std::string::npos) << text;
  EXPECT_NE(text.find("Z one"), std::string::npos) << text;
}

// The corners of every word pdftotext finds, in its order.
static std::vector<double> PasteWordBoxes(const std::string& bbox) {
  std::vector<double> out;
  std::istringstream lines(bbox);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<word ") == std::string::npos) continue;
    for (const char* key : {"xMin=\"", "yMin=\"", "xMax=\"", "yMax=\""})
      if (const size_t at = line.find(key); at != std::string::npos) out.push_back(std::stod(line.substr(at + 6)));
  }
  return out;
}

// A paste gives what typing the same keys gives: the same caret and text in the same places, over
// line breaks of every kind, an empty line, and characters the run's font cannot show (set in a
// fallback face, or refused when none has them). Without reflow the content is the same byte for
// byte; with it, typing moves the neighbours once a key where the paste moves them once a line.
TEST(MarkedText, PasteEqualsTypingTheSameText) {
  const QString text = QStringLiteral("ab\u20ACcd\u03C9ef\r\nsecond line\n\u03C9 lead\r\rend \U0001F600!");
  for (const bool reflow : {false, true}) {
    SCOPED_TRACE(reflow ? "reflow" : "no reflow");
    auto result = [&](bool paste) {
      MarkView v;
      EXPECT_TRUE(v.opened);
      v.form.FreeTextEditOneObject->setChecked(reflow);
      v.Caret(0, 4);  // after "Alpha"
      if (paste) {
        QApplication::clipboard()->setText(text);
        v.Key(Qt::Key_V, Qt::ControlModifier);
        // The paste paints the page once at its end: what it shows is the page painted anew.
        const QImage shown = v.form.PaintBox1->grab().toImage();
        v.form.pages[0].repaintneeded = true;
        v.form.PaintBox1->repaint();
        EXPECT_TRUE(shown == v.form.PaintBox1->grab().toImage());
      } else {
        // Line by line as keys: CR LF, CR and LF each one Enter.
        const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                      .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                      .split(QLatin1Char('\n'));
        for (qsizetype l = 0; l < lines.size(); ++l) {
          if (l > 0) v.Key(Qt::Key_Return);
          for (char32_t ch : lines[l].toUcs4()) v.form.TypeCharacter(ch);
        }
      }
      const std::filesystem::path saved = testsupport::SaveCheckedCopy(v.form, v.dir / "typed.pdf");
      return std::make_tuple(v.Content(), v.form.cursorobj, v.form.cursorpos,
                             testsupport::Run({"pdftotext", "-layout", saved.string(), "-"}).out,
                             PasteWordBoxes(testsupport::Run({"pdftotext", "-bbox", saved.string(), "-"}).out));
    };
    const auto typed = result(false), pasted = result(true);
    if (!reflow) {
      EXPECT_EQ(std::get<0>(pasted), std::get<0>(typed));
    }
    EXPECT_EQ(std::get<1>(pasted), std::get<1>(typed));
    EXPECT_EQ(std::get<2>(pasted), std::get<2>(typed));
    EXPECT_EQ(std::get<3>(pasted), std::get<3>(typed));
    EXPECT_NE(std::get<3>(pasted).find("Alphaab\xE2\x82\xAC"), std::string::npos) << std::get<3>(pasted);
    EXPECT_NE(std::get<3>(pasted).find("second line"), std::string::npos) << std::get<3>(pasted);
    const std::vector<double>& a = std::get<4>(pasted);
    const std::vector<double>& b = std::get<4>(typed);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_GE(a.size(), 4u * 8);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 0.5) << i;
  }
  QApplication::clipboard()->clear();
}

// Copy and Paste are one pair of commands: with the caret in the view (keys or menu) they take
// the marked text and the system clipboard and leave the object clipboard alone; elsewhere they
// copy and paste the selected objects. The keys leave the actions as enabled as they found them.
TEST(MarkedText, CopyAndPasteTakeTextWhileTypingAndObjectsOtherwise) {
  MarkView v;
  ASSERT_TRUE(v.opened);
  QAction* copy = v.form.Act(QStringLiteral("EditCopy1"));
  QAction* paste = v.form.Act(QStringLiteral("EditPaste1"));
  ASSERT_TRUE(copy && paste);
  copy->setEnabled(false);
  paste->setEnabled(false);
  v.Caret(0, 1);
  v.form.SelectAllText();
  v.Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Alpha one\nabcdef\nGamma three"));
  EXPECT_FALSE(copy->isEnabled());
  EXPECT_EQ(v.form.copytexte.Count(), 0u);

  v.Caret(0, 4);
  QApplication::clipboard()->setText(QStringLiteral("XY"));
  v.Key(Qt::Key_V, Qt::ControlModifier);
  // No objects copied: Paste is off again.
  EXPECT_FALSE(paste->isEnabled());
  paste->setEnabled(true);
  paste->trigger();
  const size_t runs = [&] {
    size_t n = 0;
    for (uint32_t i = 0; i < v.form.texte.Count(); ++i) n += v.form.texte[i].objtyp == kObjText;
    return n;
  }();
  EXPECT_NE(v.SavedText().find("AlphaXYXY one"), std::string::npos) << v.SavedText();

  // Out of typing: the selected run is copied and pasted as an object, the system clipboard unused.
  v.form.keyedit->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  const int gamma = v.Run(2);
  ASSERT_GE(gamma, 0);
  v.form.texte[static_cast<uint32_t>(gamma)].selected = true;
  v.form.globalrrepage = 1;
  copy->setEnabled(true);
  copy->trigger();
  EXPECT_EQ(v.form.copytexte.Count(), 1u);
  EXPECT_TRUE(paste->isEnabled());
  paste->trigger();
  size_t after = 0;
  for (uint32_t i = 0; i < v.form.texte.Count(); ++i) after += v.form.texte[i].objtyp == kObjText;
  EXPECT_EQ(after, runs + 1);
  const std::string content = v.Content();
  EXPECT_EQ(content.find("XYXYXY"), std::string::npos) << content;
  EXPECT_NE(content.find("(Gamma three)"), content.rfind("(Gamma three)")) << content;
  EXPECT_NE(v.SavedText().find("Gamma three"), std::string::npos);
  QApplication::clipboard()->clear();
}

// "Edit text...": the grid lists every string of the page; a changed cell is written in place,
// the rest byte for byte; Cancel writes nothing.
TEST(MarkedText, EditTextGridRewritesChangedStringsOnly) {
  MarkView v;
  ASSERT_TRUE(v.opened);
  const std::string before = v.Content();
  QStringList seen;
  int answer = 2;
  SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.kind != ModalRequest::Dialog) return QMessageBox::Ok;
    auto* grid = r.dialog->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
    if (!grid) return QDialog::Rejected;
    seen.clear();
    for (int row = 1; row < grid->rowCount(); ++row) seen << grid->item(row, 1)->text();
    if (answer == 4) grid->item(3, 1)->setText(QStringLiteral("d(e)f"));
    return answer;
  });
  v.form.Act(QStringLiteral("TextEdittexts1"))->trigger();
  EXPECT_EQ(seen, (QStringList{QStringLiteral("Alpha one"), QStringLiteral("abc"), QStringLiteral("def"),
                               QStringLiteral("Gamma three")}));
  EXPECT_EQ(v.Content(), before);
  answer = 4;
  v.form.Act(QStringLiteral("EditTextsBtn"))->trigger();  // the Edit menu's entry
  std::string want = before;
  want.replace(want.find("(def)"), 5, "(d\\(e\\)f)");
  EXPECT_EQ(v.Content(), want);
  EXPECT_NE(v.SavedText().find("abcd(e)f"), std::string::npos);
}


// Recolouring splits the marking's end runs so that exactly the marked text is whole runs, and
// hands each of them, last first, to the run recolouring.
TEST(MarkedText, RecolourSplitsToTheMarkedRuns) {
  struct Case {
    const char* what;
    int run, pos;
    std::vector<std::pair<Qt::Key, int>> keys;  // key, times (with Shift)
    std::vector<std::string> want;             // each recoloured run's bytes hold this text
    std::string red;                           // the glyphs mutool paints red, spaces left out
  } cases[] = {
      {"inside one run", 0, 4, {{Qt::Key_Right, 2}}, {" o"}, "o"},
      {"into the next line", 0, 4, {{Qt::Key_Down, 1}, {Qt::Key_Right, 2}}, {"ab", " one"}, "oneab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MarkView v;
    ASSERT_TRUE(v.opened);
    v.Caret(c.run, c.pos);
    for (const auto& [key, times] : c.keys)
      for (int i = 0; i < times; ++i) v.Key(key, Qt::ShiftModifier);
    const std::string before = v.Content();
    v.form.SetSelTextColor(0x0000FF);
    const std::string content = v.Content();
    ASSERT_NE(content, before);
    // Each marked piece is a run of its own, painted in red: a red fill stands before its string
    // inside its text object.
    for (const std::string& want : c.want) {
      const size_t at = content.find("(" + want);
      ASSERT_NE(at, std::string::npos) << want << " in " << content;
      const size_t bt = content.rfind("BT", at);
      const size_t red = content.rfind("1 0 0 rg", at);
      EXPECT_TRUE(red != std::string::npos && (bt == std::string::npos || red > bt || content.rfind("ET", at) < red))
          << want << " in " << content;
    }
    // The text reads as before; only the marked glyphs are painted red, the rest as before.
    const std::string text = v.SavedText();
    EXPECT_NE(text.find("Alpha one"), std::string::npos) << text;
    const auto [red, other] = MarkGlyphsByColour(v.dir / "saved.pdf", "1 0 0");
    EXPECT_EQ(red, c.red);
    EXPECT_EQ(red.size() + other.size(), std::string("AlphaoneabcdefGammathree").size()) << other;
  }
}

// The quiet modes of the rewriter: deletion, the search-and-replace hand-over (text past the last
// separator stays with the last string; a character the font lacks skips the run and is
// counted) and reading only.
TEST(MarkedText, RewriterQuietModes) {
  MarkView v;
  ASSERT_TRUE(v.opened);
  const ttext& arr = v.form.texte[static_cast<uint32_t>(v.Run(1))];
  const int32_t from = arr.streampos, too = arr.streamend, font = arr.fontnr;
  const int32_t len = v.form.pages[0].contentlen;
  const std::string before = v.Content();
  // Reading only: the joined text, nothing written.
  EXPECT_FALSE(v.form.EditTextFromTo(from, too, len - 1, font, font, false, true, false, false, false, true));
  EXPECT_EQ(v.form.thedecodedtext, QString::fromUtf8("abc\xE2\x86\x94" "def"));
  EXPECT_EQ(v.Content(), before);
  // Search and replace: "x↔y↔z" into two strings keeps "yz" together.
  v.form.searchandreplace = [](const QString&) { return QString::fromUtf8("x\xE2\x86\x94y\xE2\x86\x94z"); };
  EXPECT_TRUE(v.form.EditTextFromTo(from, too, len - 1, font, font, false, true, false, false, false, false));
  std::string want = before;
  want.replace(want.find("[(abc) -20 (def)]"), 17, "[(x) -20 (yz)]");
  EXPECT_EQ(v.Content(), want);
  // A rule result the font cannot show: the run stays, the skip is counted, no message.
  v.form.InterpretPageAgain(0);
  const ttext& again = v.form.texte[static_cast<uint32_t>(v.Run(1))];
  v.form.searchandreplace = [](const QString&) { return QString::fromUtf8("\xD0\x96"); };
  const size_t messages = v.responder.messages.size();
  EXPECT_FALSE(v.form.EditTextFromTo(again.streampos, again.streamend, 0, font, font, false, true, false, false, false, false));
  EXPECT_EQ(v.form.searchskippedruns, 1);
  EXPECT_EQ(v.responder.messages.size(), messages);
  EXPECT_EQ(v.Content(), want);
  // The rule off again.
  v.form.searchandreplace = {};
  // Deletion empties every string into its advance ("x", "yz" in Helvetica); operators and
  // numbers stay. A run whose text went into the one before it is emptied without its advance.
  const std::string kept = v.Content();
  EXPECT_TRUE(v.form.EditTextFromTo(again.streampos, again.streamend, 0, font, font, true, true, true, false, false, false));
  EXPECT_NE(v.Content().find("[-500 -20 -1000] TJ"), std::string::npos) << v.Content();
  testsupport::SetPageContent(v.form.pages[0], kept);
  v.form.InterpretPageAgain(0);
  const ttext& merged = v.form.texte[static_cast<uint32_t>(v.Run(1))];
  EXPECT_TRUE(v.form.EditTextFromTo(merged.streampos, merged.streamend, 0, font, font, true, true, true, false, false,
                                    false, false));
  EXPECT_NE(v.Content().find("[() -20 ()] TJ"), std::string::npos) << v.Content();
  EXPECT_NE(v.Content().find("(Alpha one) Tj"), std::string::npos);
}

// In the grid a character the run's font cannot show writes nothing and says which and where.
TEST(MarkedText, EditTextRefusesMissingCharacters) {
  MarkView v;
  ASSERT_TRUE(v.opened);
  const std::string before = v.Content();
  SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.kind == ModalRequest::Message) {
      v.responder.messages.push_back(r);
      return QMessageBox::Ok;
    }
    auto* grid = r.dialog->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
    if (!grid) return QDialog::Rejected;
    grid->item(1, 1)->setText(QString::fromUtf8("Alpha \xD0\x96"));
    return 4;
  });
  v.form.Act(QStringLiteral("TextEdittexts1"))->trigger();
  EXPECT_EQ(v.Content(), before);
  ASSERT_FALSE(v.responder.messages.empty());
  const QString text = v.responder.messages.back().text;
  EXPECT_TRUE(text.contains(QStringLiteral("U+0416"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Helvetica"))) << text.toStdString();
}

// A run's position rewritten with a new Tc: Tc in front and the old one behind; the advance
// given back is the run's real one under Tz 50 (the second run starts 5.56 units in, its own
// advance is 5.28: (5.56 + 5.28) x 1000 / (10 x 0.5) = 2168).
TEST(MarkedText, RunPositionWithCharacterSpacing) {
  MarkView v("BT /F1 10 Tf 50 Tz 72 700 Td (ab) Tj (cd) Tj ET\n");
  ASSERT_TRUE(v.opened);
  const int i = v.Run(1);
  ASSERT_GE(i, 0);
  v.form.atext = v.form.texte.GetObject(static_cast<uint32_t>(i));
  const ttext& run = *v.form.atext;
  v.form.EditTextPosition(run.streampos, run.streamend2, v.form.pages[0].contentlen, run.matrix0, false, true, true,
                          2, false);
  const std::string c = v.Content();
  EXPECT_NE(c.find("\r2 Tc\r"), std::string::npos) << c;
  EXPECT_NE(c.find("\r0 Tc\r"), std::string::npos) << c;
  EXPECT_NE(c.find("[()-2168]TJ"), std::string::npos) << c;
  const std::string text = v.SavedText();
  EXPECT_NE(text.find("abcd"), std::string::npos) << text;
}

}  // namespace
