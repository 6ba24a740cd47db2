// The text-block editor: a text object listed as tagged text, read back from its tags, and
// written anew through "Edit text block". Saved copies are read back by qpdf and pdftotext.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <regex>
#include <string>

#include "MiniPdf.h"
#include "app/PageViewTestSupport.h"
#include "core/Helpers.h"
#include "support/DocumentTestSupport.h"
#include "textedit/SourceMemo.h"
#include "textedit/TextBlockTags.h"

using namespace vellumor;

namespace {

TBlockRun BlockRun(float x, float y, const std::u16string& text, float size = 12, const std::u16string& font = u"/F1",
                   uint32_t colour = 0, float angle = 0) {
  TBlockRun r;
  r.state.x = x;
  r.state.y = y;
  r.state.size = size;
  r.state.font = font;
  r.state.colour = colour;
  r.state.angle = angle;
  r.text = text;
  return r;
}

void ExpectSameRuns(const std::vector<TBlockRun>& got, const std::vector<TBlockRun>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_FLOAT_EQ(got[i].state.x, want[i].state.x);
    EXPECT_FLOAT_EQ(got[i].state.y, want[i].state.y);
    EXPECT_FLOAT_EQ(got[i].state.size, want[i].state.size);
    EXPECT_EQ(got[i].state.colour, want[i].state.colour);
    EXPECT_FLOAT_EQ(got[i].state.angle, want[i].state.angle);
    EXPECT_EQ(got[i].state.font, want[i].state.font);
  }
}

}  // namespace

// The listing names only what differs from the run before; reading it back gives the runs.
TEST(TextBlockTags, ListingWritesDifferencesAndReadsBack) {
  struct Case {
    const char* name;
    std::vector<TBlockRun> runs;
    std::vector<std::u16string> lines;  // empty: only read back
  };
  const std::vector<Case> cases = {
      {"one run", {BlockRun(100, 700, u"Hello")}, {u"<deltax:100><deltay:-700><fon:/F1>", u"Hello"}},
      {"same baseline",
       {BlockRun(100, 700, u"a"), BlockRun(150, 700, u"b")},
       {u"<deltax:100><deltay:-700><fon:/F1>", u"a", u"<deltax:50>", u"b"}},
      {"next line, all that differs",
       {BlockRun(100, 700, u"a"), BlockRun(90.5f, 680, u"b", 18, u"/F2", 255, 90)},
       {u"<deltax:100><deltay:-700><fon:/F1>", u"a", u"<deltax:-9.5><deltay:20><fon:/F2><siz:18><col:255><rot:90>",
        u"b"}},
      {"a run with nothing new", {BlockRun(0, 0, u"x", 12, u"/Arial")}, {u"x"}},
      {"a < in the text", {BlockRun(0, 0, u"a<b<", 12, u"/Arial")}, {u"a<lt:>b<lt:>"}},
      {"fractions",
       {BlockRun(72.3f, 700.7f, u"a"), BlockRun(172.9f, 650.1f, u"b")},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::u16string> lines = ListTextBlock(c.runs);
    if (!c.lines.empty()) {
      EXPECT_EQ(lines, c.lines);
    }
    const TBlockParse back = ParseTextBlock(lines);
    EXPECT_EQ(back.unclosedline, -1);
    ExpectSameRuns(back.runs, c.runs);
  }
}

// Edited tags: a state holds until a tag changes it, text without a tag joins the run before,
// "<" always opens a tag, and values that are no finite number change nothing.
TEST(TextBlockTags, ReadingEditedTags) {
  struct Case {
    const char* name;
    std::vector<std::u16string> lines;
    std::vector<TBlockRun> runs;
  };
  const std::vector<Case> cases = {
      {"size holds for later runs",
       {u"<deltax:10><siz:18>", u"a", u"<deltax:5>", u"b"},
       {BlockRun(10, 0, u"a", 18, u"/Arial"), BlockRun(15, 0, u"b", 18, u"/Arial")}},
      {"a deleted tag line joins the texts", {u"<deltax:10>", u"a", u"b"}, {BlockRun(10, 0, u"ab", 12, u"/Arial")}},
      {"positive deltay moves down", {u"<deltay:-700>", u"a", u"<deltay:20>b"},
       {BlockRun(0, 700, u"a", 12, u"/Arial"), BlockRun(0, 680, u"b", 12, u"/Arial")}},
      {"x and y set the place", {u"<deltax:10><x:50><y:60>a"}, {BlockRun(50, 60, u"a", 12, u"/Arial")}},
      {"< in text opens a tag", {u"a<b>c"}, {BlockRun(0, 0, u"a", 12, u"/Arial"), BlockRun(0, 0, u"c", 12, u"/Arial")}},
      {"lt writes < inside the run", {u"a<lt:>c"}, {BlockRun(0, 0, u"a<c", 12, u"/Arial")}},
      {"bad numbers change nothing",
       {u"<siz:abc><siz:inf><siz:nan><siz:1e5><siz:99999999999999999999999999999999999999999><col:-1><col:4294967296>"
        u"<rot:>a"},
       {BlockRun(0, 0, u"a", 12, u"/Arial")}},
      {"colour and angle", {u"<col:16711680><rot:-45>a"}, {BlockRun(0, 0, u"a", 12, u"/Arial", 16711680, -45)}},
      {"empty text writes no run", {u"<deltax:10>", u"", u"<siz:9>"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TBlockParse got = ParseTextBlock(c.lines);
    EXPECT_EQ(got.unclosedline, -1);
    ExpectSameRuns(got.runs, c.runs);
  }
}

// A tag never closed: where it opened, and the text after it is no run.
TEST(TextBlockTags, UnclosedTagIsReportedWhereItOpens) {
  const TBlockParse got = ParseTextBlock({u"<deltax:10>", u"abc", u"de<siz:18", u"more text"});
  EXPECT_EQ(got.unclosedline, 2);
  EXPECT_EQ(got.unclosedcolumn, 2);
  ExpectSameRuns(got.runs, {BlockRun(10, 0, u"abcde", 12, u"/Arial")});
}

// The page matrix through the inverse CTM: under a CTM that scales by 0.1 the matrix scales by
// 10, so the run still lands at the page point; a singular CTM counts as the identity.
TEST(TextBlockTags, RunMatrixThroughTheInverseCtm) {
  struct Case {
    const char* name;
    float angle, x, y;
    TMatrixx ctm;
    std::array<double, 6> want;
  };
  const std::vector<Case> cases = {
      {"identity", 0, 100, 700, IdentityMatrix(), {1, 0, 0, 1, 100, 700}},
      {"scaled by 0.1", 0, 100, 700, {0.1f, 0, 0, 0.1f, 0, 0}, {10, 0, 0, 10, 1000, 7000}},
      {"moved", 0, 100, 700, {1, 0, 0, 1, 50, -20}, {1, 0, 0, 1, 50, 720}},
      {"turned a quarter", 0, 100, 700, {0, 1, -1, 0, 0, 0}, {0, -1, 1, 0, 700, -100}},
      {"singular", 0, 100, 700, {0, 0, 0, 0, 5, 5}, {1, 0, 0, 1, 100, 700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::array<double, 6> m = BlockRunMatrix(c.angle, c.x, c.y, c.ctm);
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(m[i], c.want[i], 1e-3) << i;
  }
  // At 90 degrees the cosine is not exactly 0: written in the fixed form.
  const std::array<double, 6> m = BlockRunMatrix(90, 0, 0, IdentityMatrix());
  EXPECT_EQ(FloatToPlainText(static_cast<float>(m[0])), "0.0000000000");
  EXPECT_EQ(FloatToPlainText(static_cast<float>(m[1])), "1");
  EXPECT_EQ(FloatToPlainText(static_cast<float>(m[2])), "-1");
}

namespace {

// Two text objects: two runs on one line, and one drawn under a CTM that scales by 0.1.
constexpr const char* kBlocks =
    "BT /F1 20 Tf 72 700 Td (Alpha one) Tj 100 0 Td (two) Tj ET\n"
    "q 0.1 0 0 0.1 0 0 cm BT /F1 200 Tf 1000 6000 Td (Scaled) Tj ET Q\n";

struct BlockView : testsupport::PageViewWindow {
  bool opened = false;
  int dialogs = 0;
  QStringList listings;
  // Each dialog in turn: the text to put into Memo1 (empty: leave it) and the answer.
  std::vector<std::pair<QString, int>> script;
  QPoint caret{-1, -1};  // line and column of Memo1's caret at the last dialog
  explicit BlockView(const std::string& content = kBlocks) {
    opened = OpenChecked(minipdf::HelveticaPage(content), "blocks.pdf");
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind != ModalRequest::Dialog) {
        responder.messages.push_back(r);
        return QMessageBox::Ok;
      }
      auto* memo = r.dialog->findChild<TSourceMemo*>(QStringLiteral("Memo1"));
      if (!memo) return QDialog::Rejected;
      caret = QPoint(static_cast<int>(memo->Cursor().line), static_cast<int>(memo->Cursor().col));
      listings << memo->toPlainText();
      const size_t step = static_cast<size_t>(dialogs++);
      if (step >= script.size()) return QDialog::Rejected;
      if (!script[step].first.isEmpty()) memo->setPlainText(script[step].first);
      return script[step].second;
    });
  }
  // Begin and end markers of the n-th text object.
  std::pair<int, int> Block(int n) {
    int bt = -1, count = 0;
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      if (form.texte[i].page != 1) continue;
      if (form.texte[i].objtyp == kObjBT) bt = static_cast<int>(i);
      if (form.texte[i].objtyp == kObjET && count++ == n) return {bt, static_cast<int>(i)};
    }
    return {-1, -1};
  }
  void Edit(int n) {
    const auto [bt, et] = Block(n);
    ASSERT_GE(bt, 0);
    form.EditTextBlock(form.texte[static_cast<uint32_t>(bt)].streampos, form.texte[static_cast<uint32_t>(et)].streamend,
                       bt + 1, et + 1);
  }
  std::string Content() { return testsupport::PageContent(form.pages[0]); }
  std::string SavedText(const char* name, bool bbox = false) {
    const std::filesystem::path out = SaveChecked(name);
    return testsupport::Run({"pdftotext", bbox ? "-bbox" : "-layout", out.string(), "-"}).out;
  }
};

// The box pdftotext -bbox gives a word: xMin, yMin, xMax, yMax.
std::array<double, 4> WordBox(const std::string& html, const std::string& word) {
  const std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">" + word + "</word>");
  std::smatch m;
  if (!std::regex_search(html, m, re)) return {-1, -1, -1, -1};
  return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

}  // namespace

// Cancel and an unchanged OK leave the content byte for byte; the listing is in tags.
TEST(TextBlockEditor, CancelAndUnchangedOkWriteNothing) {
  BlockView v;
  ASSERT_TRUE(v.opened);
  const std::string before = v.Content();
  std::vector<int> order;
  for (uint32_t i = 0; i < v.form.texte.Count(); ++i) order.push_back(v.form.texte[i].streampos);
  v.script = {{QString(), QDialog::Rejected}, {QString(), QDialog::Accepted}};
  v.form.modifieddocument = false;
  v.Edit(0);
  ASSERT_EQ(v.listings.size(), 1);
  EXPECT_EQ(v.listings[0], QStringLiteral("<deltax:72><deltay:-700><fon:/F1><siz:20>\nAlpha one\n<deltax:100>\ntwo"));
  EXPECT_EQ(v.Content(), before);
  // Cancel still counts as a change of the document.
  EXPECT_TRUE(v.form.modifieddocument);
  v.Edit(0);
  EXPECT_EQ(v.Content(), before);
  // The listing sorted a copy: the objects keep their stream order.
  std::vector<int> after;
  for (uint32_t i = 0; i < v.form.texte.Count(); ++i) after.push_back(v.form.texte[i].streampos);
  EXPECT_EQ(after, order);
}

// An edited block is written anew: the other object stays byte for byte, the new text shows,
// a "<" of the text comes out as written.
TEST(TextBlockEditor, EditedTextIsWrittenAnew) {
  BlockView v;
  ASSERT_TRUE(v.opened);
  const std::string before = v.Content();
  const std::string second = before.substr(before.find("q 0.1"));
  v.script = {{QStringLiteral("<deltax:72><deltay:-700><fon:/F1><siz:20>\nAlpha one\n<deltax:150><siz:10>\nb<lt:>c"),
               QDialog::Accepted}};
  v.Edit(0);
  const std::string now = v.Content();
  ASSERT_NE(now, before);
  EXPECT_EQ(now.substr(now.size() - second.size()), second);
  EXPECT_NE(now.find("/F1 10 Tf\r\n1 0 0 1 222 700  Tm\r\n"), std::string::npos) << now;
  EXPECT_NE(now.find("(b<c) Tj\r\n"), std::string::npos) << now;
  const std::string text = v.SavedText("edited.pdf");
  EXPECT_NE(text.find("Alpha one"), std::string::npos) << text;
  EXPECT_NE(text.find("b<c"), std::string::npos) << text;
  EXPECT_EQ(text.find("two"), std::string::npos) << text;
  EXPECT_NE(text.find("Scaled"), std::string::npos) << text;
}

// Under "0.1 0 0 0.1 0 0 cm" a rewritten run stays where it was and keeps its size.
TEST(TextBlockEditor, ScaledBlockKeepsItsPlace) {
  BlockView v;
  ASSERT_TRUE(v.opened);
  const std::array<double, 4> was = WordBox(v.SavedText("before.pdf", true), "Scaled");
  ASSERT_GE(was[0], 0);
  v.script = {{QStringLiteral("<deltax:100><deltay:-600><fon:/F1><siz:20>\nScaledX"), QDialog::Accepted}};
  v.Edit(1);
  const std::array<double, 4> now = WordBox(v.SavedText("after.pdf", true), "ScaledX");
  ASSERT_GE(now[0], 0);
  EXPECT_NEAR(now[0], was[0], 0.5);
  EXPECT_NEAR(now[1], was[1], 0.5);
  EXPECT_NEAR(now[3], was[3], 0.5);
}

// A tag left open, a font the page has not, or a character its font cannot show: a message, and the dialog comes back with the
// caret there; Cancel then writes nothing.
TEST(TextBlockEditor, BadTagsKeepTheDialogOpen) {
  struct Case {
    const char* name;
    QString text;
    QPoint caret;  // line, column
  };
  const std::vector<Case> cases = {
      {"unclosed tag", QStringLiteral("<deltax:72><deltay:-700><fon:/F1><siz:20>\nAlpha one\n<deltax:100\ntwo"), {2, 0}},
      {"unclosed tag within a line",
       QStringLiteral("<deltax:72><deltay:-700><fon:/F1><siz:20>\nAlpha one\n<deltax:100><siz:12\ntwo"), {2, 12}},
      {"unknown font", QStringLiteral("<deltax:72><deltay:-700><fon:/F1><siz:20>\nAlpha one\n<fon:/F9>\ntwo"), {3, 0}},
      {"a character the font cannot show",
       QStringLiteral("<deltax:72><deltay:-700><fon:/F1><siz:20>\nAlpha one\n<deltax:100>\nt\u4E2Do"), {3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockView v;
    ASSERT_TRUE(v.opened);
    const std::string before = v.Content();
    v.script = {{c.text, QDialog::Accepted}, {QString(), QDialog::Rejected}};
    v.Edit(0);
    EXPECT_EQ(v.dialogs, 2);
    EXPECT_EQ(v.responder.messages.size(), 1u);
    EXPECT_EQ(v.caret, c.caret);
    EXPECT_EQ(v.listings.value(1), c.text);
    EXPECT_EQ(v.Content(), before);
  }
}

// The block tool's Change: a press into a painted block opens it in the editor.
TEST(TextBlockEditor, BlockToolChangeOpensTheEditor) {
  BlockView v;
  ASSERT_TRUE(v.opened);
  v.Tool("Textblockndern1");
  const auto [bt, et] = v.Block(1);
  ASSERT_GE(bt, 0);
  const TScreenRect r = v.form.texte[static_cast<uint32_t>(bt + 1)].screenrre;
  ASSERT_LT(r.left, r.right);
  const TPageRec& page = v.form.pages[0];
  QWindow* window = v.form.windowHandle();
  const QPoint at = window->mapFromGlobal(
      v.form.PaintBox1->mapToGlobal(QPoint((r.left + r.right) / 2 + page.paintposx, (r.top + r.bottom) / 2 + page.paintposy)));
  QTest::mouseClick(window, Qt::LeftButton, {}, at);
  QApplication::processEvents();
  ASSERT_EQ(v.listings.size(), 1);
  EXPECT_EQ(v.listings[0], QStringLiteral("<deltax:100><deltay:-600><fon:/F1><siz:20>\nScaled"));
}

// A run turned a quarter keeps its angle, place and size when its text changes.
TEST(TextBlockEditor, TurnedRunKeepsItsAngle) {
  BlockView v("BT /F1 20 Tf 0 1 -1 0 300 400 Tm (Up) Tj ET\n");
  ASSERT_TRUE(v.opened);
  const std::array<double, 4> was = WordBox(v.SavedText("before.pdf", true), "Up");
  ASSERT_GE(was[0], 0);
  v.script = {{QStringLiteral("<deltax:300><deltay:-400><fon:/F1><siz:20><rot:90>\nUpper"), QDialog::Accepted}};
  v.Edit(0);
  ASSERT_EQ(v.listings.size(), 1);
  EXPECT_EQ(v.listings[0], QStringLiteral("<deltax:300><deltay:-400><fon:/F1><siz:20><rot:90>\nUp"));
  EXPECT_NE(v.Content().find("0.0000000000 1 -1 0.0000000000 300 400  Tm\r\n"), std::string::npos) << v.Content();
  const std::array<double, 4> now = WordBox(v.SavedText("after.pdf", true), "Upper");
  ASSERT_GE(now[0], 0);
  EXPECT_NEAR(now[0], was[0], 0.5);
  EXPECT_NEAR(now[2], was[2], 0.5);
  EXPECT_NEAR(now[3], was[3], 0.5);
}
