// Justifying and merging through the window: the Text menu's four justifications line up the
// selected runs' edges (read back by pdftotext -bbox from the saved copy, within a view pixel),
// the add-text tool's "Center justify" and "Right justify" centre or end the new lines at the
// press, and "Merge text objects next to each other..." joins runs page by page, leaves a page
// where nothing joined byte for byte and stops between pages on Escape.
//
// Helvetica (not embedded, WinAnsi) on Letter pages, 100 %, 96 dpi: a view pixel is 0.75 pt.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "MiniPdf.h"
#include "app/AddTextForm.h"
#include "app/PageViewTestSupport.h"
#include "support/DocumentTestSupport.h"
#include "textedit/RunGeometry.h"

using namespace vellumor;

namespace {

constexpr double kJtPixel = 0.75;

std::string JtPdf(const std::vector<std::string>& contents) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t i = 0; i < contents.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (size_t i = 0; i < contents.size(); ++i) {
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
          std::to_string(5 + 2 * i) + " 0 R >>");
    d.Add(minipdf::Stream("", contents[i]));
  }
  return d.Build();
}

// Three lines; the first of two runs.
constexpr const char* kJtLines =
    "BT /F1 20 Tf 100 700 Td (Alpha) Tj ET\n"
    "BT /F1 20 Tf 300 700 Td (beta) Tj ET\n"
    "BT /F1 20 Tf 150 650 Td (Gamma) Tj ET\n"
    "BT /F1 20 Tf 72 600 Td (Delta epsilon) Tj ET\n";

struct TJtWord {
  std::string text;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  int page = 0;
};

std::vector<TJtWord> JtWords(const std::filesystem::path& file) {
  const std::string out = testsupport::Run({"pdftotext", "-bbox", file.string(), "-"}).out;
  std::vector<TJtWord> words;
  std::istringstream in(out);
  const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  int page = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    std::smatch m;
    if (std::regex_search(line, m, word))
      words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), page});
  }
  return words;
}

TJtWord JtFind(const std::vector<TJtWord>& words, const std::string& text) {
  for (const TJtWord& w : words)
    if (w.text == text) return w;
  ADD_FAILURE() << "no word " << text;
  return {};
}

// pdftotext -raw of one page without white space.
std::string JtRawText(const std::filesystem::path& file, int page) {
  std::string text =
      testsupport::Run({"pdftotext", "-raw", "-f", std::to_string(page), "-l", std::to_string(page), file.string(), "-"}).out;
  std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
  return text;
}

struct JtWindow : testsupport::PageViewWindow {
  std::function<int(TAddTextForm&)> addtext = [](TAddTextForm&) { return int(QDialog::Rejected); };
  std::vector<QString> messages;
  JtWindow() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Dialog) {
        auto* dialog = dynamic_cast<TAddTextForm*>(r.dialog);
        return dialog ? addtext(*dialog) : int(QDialog::Rejected);
      }
      messages.push_back(r.text);
      return QMessageBox::Ok;
    });
  }
  ~JtWindow() { SetModalResponder({}); }
  bool Open(const std::vector<std::string>& contents = {kJtLines}) { return OpenChecked(JtPdf(contents), "runs.pdf"); }
  std::string Content(int page = 1) { return testsupport::PageContent(form.pages[static_cast<uint32_t>(page - 1)]); }
  void SelectAllRuns() {
    for (uint32_t i = 0; i < form.texte.Count(); ++i)
      if (form.texte[i].page == 1 && form.texte[i].objtyp == kObjText) form.texte[i].selected = true;
    form.globalrrepage = 1;
  }
  int Runs(int page) {
    int n = 0;
    for (uint32_t i = 0; i < form.texte.Count(); ++i)
      n += form.texte[i].page == page && form.texte[i].objtyp == kObjText && form.texte[i].textobj &&
           !form.texte[i].textobj->ntext.empty();
    return n;
  }
  QPoint Pixel(double x, double y) {
    const TPageRec& p = form.pages[static_cast<uint32_t>(form.PageEdValue() - 1)];
    return QPoint(static_cast<int>(std::lround(x * S())), p.pixheight - static_cast<int>(std::lround(y * S())) - 1);
  }
  void Click(QPoint px, Qt::KeyboardModifiers keys) {
    const TPageRec& p = form.pages[static_cast<uint32_t>(form.PageEdValue() - 1)];
    const QPoint at =
        form.windowHandle()->mapFromGlobal(form.PaintBox1->mapToGlobal(px + QPoint(p.paintposx, p.paintposy)));
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, keys, at);
    QApplication::processEvents();
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, keys, at);
    QApplication::processEvents();
  }
};

// Each Text menu justification lines up the three lines' edges; the two runs of the first line
// move together.
TEST(JustifyText, MenuCommandsLineUpTheSelectedLines) {
  const struct {
    const char* action;
    const char* what;
  } cases[] = {
      {"TextLeftjustifyselectedtext1", "left"},
      {"TextRightjustifyselectedtext1", "right"},
      {"TextCenterjustifytext1", "centre"},
      {"TextJustifyselectedtextonbothsides1", "both sides"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JtWindow w;
    ASSERT_TRUE(w.Open());
    const auto before = JtWords(w.SaveChecked("before.pdf"));
    const double L0 = JtFind(before, "Delta").xmin, R0 = JtFind(before, "beta").xmax;
    const double pairgap = JtFind(before, "beta").xmin - JtFind(before, "Alpha").xmin;
    w.SelectAllRuns();
    QAction* action = w.form.Act(QString::fromLatin1(c.action));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_TRUE(w.messages.empty());
    w.Repaint();
    const auto words = JtWords(w.SaveChecked("after.pdf"));
    // Each line's extent over its words (stretched lines fall apart into letters).
    std::map<long, std::pair<double, double>> lines;
    for (const TJtWord& word : words) {
      auto it = lines.try_emplace(std::lround(word.ymax), word.xmin, word.xmax).first;
      it->second.first = std::min(it->second.first, word.xmin);
      it->second.second = std::max(it->second.second, word.xmax);
    }
    ASSERT_EQ(lines.size(), 3u);
    const std::string what = c.what;
    for (const auto& [y, extent] : lines) {
      SCOPED_TRACE(y);
      if (what == "left" || what == "both sides") {
        EXPECT_NEAR(extent.first, L0, kJtPixel);
      }
      if (what == "right" || what == "both sides") {
        EXPECT_NEAR(extent.second, R0, kJtPixel);
      }
      if (what == "centre") {
        EXPECT_NEAR((extent.first + extent.second) / 2, (L0 + R0) / 2, kJtPixel);
      }
    }
    if (what != "both sides") {
      EXPECT_NEAR(JtFind(words, "beta").xmin - JtFind(words, "Alpha").xmin, pairgap, 0.01);
    }
    EXPECT_NE(JtRawText(w.SaveChecked("text.pdf"), 1).find("AlphabetaGammaDeltaepsilon"), std::string::npos);
    for (uint32_t i = 0; i < w.form.texte.Count(); ++i) EXPECT_FALSE(w.form.texte[i].selected);
  }
}

// Without a selected run the command says so and writes nothing.
TEST(JustifyText, NothingSelectedIsRefused) {
  JtWindow w;
  ASSERT_TRUE(w.Open());
  const std::string before = w.Content();
  w.form.Act(QStringLiteral("TextLeftjustifyselectedtext1"))->trigger();
  ASSERT_EQ(w.messages.size(), 1u);
  EXPECT_EQ(w.messages[0], QStringLiteral("You need to select the text objects with the pointer or select tool first."));
  EXPECT_EQ(w.Content(), before);
}

// The add-text tool's centred and right-justified lines centre on or end at the press; text put
// behind the other objects is found at the front of the list, and the page's own runs stay.
TEST(JustifyText, AddedLinesCentreOnOrEndAtThePress) {
  const struct {
    const char* what;
    bool centre, inback;
  } cases[] = {
      {"centre", true, false},
      {"right", false, false},
      {"right, in the back", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JtWindow w;
    ASSERT_TRUE(w.Open());
    const TJtWord delta0 = JtFind(JtWords(w.SaveChecked("before.pdf")), "Delta");
    w.addtext = [&](TAddTextForm& d) {
      d.Memo1->setPlainText(QStringLiteral("Short\nA much longer line"));
      d.FontSizeEd->setValue(12);
      (c.centre ? d.CenterJustifyCheck : d.RightJustifyCheck)->setChecked(true);
      d.PasteinBackCheck->setChecked(c.inback);
      return int(QDialog::Accepted);
    };
    w.form.ToolCommand(w.form.Act(QStringLiteral("TextAusgeben1")));
    // Shift: exactly at the press, no alignment.
    w.Click(w.Pixel(400, 300), Qt::ShiftModifier);
    const auto words = JtWords(w.SaveChecked("added.pdf"));
    const TJtWord shortw = JtFind(words, "Short"), a = JtFind(words, "A"), line = JtFind(words, "line");
    if (c.centre) {
      EXPECT_NEAR((shortw.xmin + shortw.xmax) / 2, 400, kJtPixel);
      EXPECT_NEAR((a.xmin + line.xmax) / 2, 400, kJtPixel);
    } else {
      EXPECT_NEAR(shortw.xmax, 400, kJtPixel);
      EXPECT_NEAR(line.xmax, 400, kJtPixel);
    }
    const TJtWord delta = JtFind(words, "Delta");
    EXPECT_NEAR(delta.xmin, delta0.xmin, 0.01) << "the page's own text stays";
  }
}

// Pages 1 and 3 have runs that join, page 2 only runs on separate lines: after the merge the
// joined pages hold one run a line and read as before, page 2 keeps its bytes.
TEST(JustifyText, MergeJoinsRunsPageByPage) {
  const std::vector<std::string> pages = {
      "BT /F1 20 Tf 72 700 Td (Hel) Tj 33.37 0 Td (lo) Tj 40 0 Td (world) Tj ET\n"
      "BT /F1 20 Tf 72 650 Td (Second) Tj ET BT /F1 20 Tf 160.5 650 Td (line) Tj ET\n",
      "BT /F1 20 Tf 72 700 Td (One) Tj 0 -40 Td (Two) Tj ET\n",
      "BT /F1 12 Tf 100 500 Td (ab) Tj 20 0 Td (cd) Tj ET\n",
  };
  JtWindow w;
  ASSERT_TRUE(w.Open(pages));
  const std::filesystem::path source = w.SaveChecked("source.pdf");
  const std::string page2 = w.Content(2);
  w.form.Act(QStringLiteral("MergeTextAction"))->trigger();
  EXPECT_EQ(w.Content(2), page2);
  const std::filesystem::path out = w.SaveChecked("merged.pdf");
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(JtRawText(out, p), JtRawText(source, p)) << "page " << p;
  w.form.pageed->setValue(1);
  w.form.InterpretPageAgain(0);
  EXPECT_EQ(w.Runs(1), 2);
  w.form.pageed->setValue(3);
  w.form.InterpretPageAgain(2);
  EXPECT_EQ(w.Runs(3), 1);
}

// The merge holds every page packed but the one it reads, and the save writes the bytes of a page
// joined on as they were packed: reopened, each joined page reads as the window held it, and the
// page where nothing joined reads as before.
TEST(JustifyText, MergedPagesAreHeldPackedAndSavedAsHeld) {
  const std::string joinable = "BT /F1 20 Tf 72 700 Td (Hel) Tj 33.37 0 Td (lo) Tj 40 0 Td (world) Tj ET\n";
  JtWindow w;
  ASSERT_TRUE(w.Open({joinable, "BT /F1 20 Tf 72 700 Td (One) Tj 0 -40 Td (Two) Tj ET\n", joinable, joinable}));
  const std::string page2 = w.Content(2);
  w.form.Act(QStringLiteral("MergeTextAction"))->trigger();
  int packed = 0;
  for (uint32_t p = 0; p < 4; ++p) packed += w.form.pages[p].content.Packed();
  EXPECT_GE(packed, 3) << "only the page in view may have been read again";
  const std::filesystem::path out = w.SaveChecked("merged.pdf");
  testsupport::TRecordingDocument reopened;
  ASSERT_TRUE(reopened.openthePDFnow(out));
  ASSERT_EQ(reopened.pages.Count(), 4u);
  for (int p : {1, 3, 4}) {
    // The loader ends each stream it reads with a line end.
    EXPECT_EQ(testsupport::PageContent(reopened.pages[static_cast<uint32_t>(p - 1)]), w.Content(p) + "\n") << p;
    EXPECT_EQ(w.Content(p), w.Content(1)) << "the same runs joined the same way";
  }
  EXPECT_EQ(testsupport::PageContent(reopened.pages[1]), page2) << "its stream copied as it was";
  EXPECT_EQ(w.Content(2), page2);
}

// Escape pressed while page 2 is worked on stops the merge before page 3.
TEST(JustifyText, MergeStopsBetweenPagesOnEscape) {
  const std::string joinable = "BT /F1 20 Tf 72 700 Td (Hel) Tj 33.37 0 Td (lo) Tj ET\n";
  JtWindow w;
  ASSERT_TRUE(w.Open({joinable, joinable, joinable}));
  const std::string page3 = w.Content(3);
  const std::string page1 = w.Content(1);
  QObject::connect(w.form.statusBar(), &QStatusBar::messageChanged, [&](const QString& m) {
    if (m == QStringLiteral("2 / 3")) w.form.escapepressed = true;
  });
  w.form.Act(QStringLiteral("MergeTextAction"))->trigger();
  EXPECT_NE(w.Content(1), page1);
  EXPECT_NE(w.Content(2), page1);
  EXPECT_EQ(w.Content(3), page3);
  w.SaveChecked("stopped.pdf");
}

}  // namespace

namespace {

// Justifying and merging a page are each taken back by one Undo.
TEST(JustifyText, OneUndoTakesTheCommandBack) {
  for (const char* action : {"TextRightjustifyselectedtext1", "MergeTextAction"}) {
    SCOPED_TRACE(action);
    JtWindow w;
    ASSERT_TRUE(w.Open({"BT /F1 20 Tf 72 700 Td (Hel) Tj 33.37 0 Td (lo) Tj ET\nBT /F1 20 Tf 72 650 Td (Hi) Tj ET\n"}));
    const std::string before = w.Content();
    w.SelectAllRuns();
    w.form.Act(QString::fromLatin1(action))->trigger();
    ASSERT_NE(w.Content(), before);
    ASSERT_TRUE(w.form.EditUndogobacktothesavedstate1->isEnabled());
    w.form.EditUndogobacktothesavedstate1->trigger();
    EXPECT_EQ(w.Content(), before);
  }
}

}  // namespace

namespace {

// Justifying lines that are justified already changes nothing: the second run of each command
// leaves the bytes, the page's objects and its text as the first left them. Runs in one text
// object and in several, and a line of two runs.
TEST(JustifyText, JustifyingTwiceChangesTheContentOnce) {
  const std::string lines =
      "BT /F1 20 Tf 100 700 Td (Alpha) Tj 200 0 Td (beta) Tj 0 -50 Td (Gamma) Tj ET\n"
      "BT /F1 20 Tf 72 600 Td (Delta epsilon) Tj ET\n"
      "BT /F1 14 Tf 150 560 Td (Zeta eta theta) Tj ET\n";
  for (const char* action : {"TextLeftjustifyselectedtext1", "TextRightjustifyselectedtext1",
                             "TextCenterjustifytext1", "TextJustifyselectedtextonbothsides1"}) {
    SCOPED_TRACE(action);
    JtWindow w;
    ASSERT_TRUE(w.Open({lines}));
    w.SelectAllRuns();
    w.form.Act(QString::fromLatin1(action))->trigger();
    w.Repaint();
    const std::string once = w.Content();
    const uint32_t objects = w.form.texte.Count();
    const std::string text = JtRawText(w.SaveChecked("once.pdf"), 1);
    w.SelectAllRuns();
    w.form.Act(QString::fromLatin1(action))->trigger();
    w.Repaint();
    EXPECT_EQ(w.form.texte.Count(), objects);
    EXPECT_EQ(w.Content(), once);
    EXPECT_EQ(JtRawText(w.SaveChecked("twice.pdf"), 1), text);
    EXPECT_TRUE(w.messages.empty());
  }
}

}  // namespace

namespace {

// The document's own walk and justification, measured at 96 dpi and zoom 100 without a view,
// write the bytes the window's commands write at that scale: pages whose runs must join and
// pages whose runs must stay apart, and each of the four justifications.
TEST(JustifyText, WithoutAWindowTheDocumentWritesTheWindowsBytes) {
  const struct {
    const char* content;
    bool joins;
  } pages[] = {
      {"BT /F1 20 Tf 72 700 Td (Hel) Tj 33.37 0 Td (lo) Tj ET BT /F1 20 Tf 150.3 700 Td (there) Tj ET\n", true},
      {"BT /F1 20 Tf 72 700 Td [(ab) -300 (c) 120] TJ ET BT /F1 20 Tf 170.1 700 Td (de) Tj ET\n", true},
      {"BT /F1 20 Tf -1 0 0 -1 400 300 Tm (ab) Tj 50.5 0 Td (cd) Tj ET\n", true},
      {"BT /F1 20 Tf 0 1 -1 0 300 200 Tm (ab) Tj 44.4 0 Td (cd) Tj ET\n", true},
      {"BT /F1 20 Tf 72 700 Td (abc) Tj 1 0 0 rg 100 0 Td (de) Tj ET\n", false},
      {"BT /F1 20 Tf 72 700 Td (abc) Tj 100 0.0001 Td (de) Tj ET\n", false},
      {"BT /F1 20 Tf 72 700 Td (One) Tj 0 -40 Td (Two) Tj ET\n", false},
  };
  std::vector<std::string> contents;
  std::vector<int32_t> joining;
  for (const auto& p : pages) {
    contents.push_back(p.content);
    if (p.joins) joining.push_back(static_cast<int32_t>(contents.size()));
  }
  JtWindow w;
  ASSERT_TRUE(w.Open(contents));
  std::vector<std::string> before;
  for (size_t p = 1; p <= contents.size(); ++p) before.push_back(w.Content(static_cast<int>(p)));
  w.form.Act(QStringLiteral("MergeTextAction"))->trigger();
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(w.file));
  EXPECT_EQ(doc.MergeTextRunsOfAllPages(doc.MergeWalkWithoutView()), joining);
  EXPECT_EQ(doc.texte.Count(), 0u) << "every page given back";
  for (size_t p = 1; p <= contents.size(); ++p) {
    EXPECT_EQ(testsupport::PageContent(doc.pages[static_cast<uint32_t>(p - 1)]), w.Content(static_cast<int>(p))) << p;
    const bool joins = std::find(joining.begin(), joining.end(), static_cast<int32_t>(p)) != joining.end();
    EXPECT_EQ(w.Content(static_cast<int>(p)) != before[p - 1], joins) << p;
  }

  for (int32_t mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    JtWindow jw;
    ASSERT_TRUE(jw.Open());
    jw.SelectAllRuns();
    if (mode == 3)
      jw.form.TextJustifyselectedtextonbothsides1Click();
    else
      jw.form.JustifyText(mode);
    testsupport::TRecordingDocument d;
    ASSERT_TRUE(d.openthePDFnow(jw.file));
    d.InterpretPageAgain(0);
    std::vector<int32_t> runs;
    for (uint32_t i = 0; i < d.texte.Count(); ++i)
      if (d.texte[i].page == 1 && d.texte[i].objtyp == kObjText) runs.push_back(static_cast<int32_t>(i));
    // Named in another order: the lines still form in list order.
    std::reverse(runs.begin(), runs.end());
    const std::string unjustified = testsupport::PageContent(d.pages[0]);
    MeasurePageRunRects(d.pages, d.texte, 1, kHeadlessDpi, kHeadlessZoom);
    EXPECT_EQ(d.JustifyRuns(1, runs, mode, false, ViewUnits(kHeadlessDpi, kHeadlessZoom)), 4);
    EXPECT_NE(testsupport::PageContent(d.pages[0]), unjustified);
    EXPECT_EQ(testsupport::PageContent(d.pages[0]), jw.Content());
  }
}

}  // namespace
