// Commands on whole text runs through the window: Delete empties one run's strings and nothing
// else, Replace text types new text at the run's start (Cancel gives the old text back), the
// text tool's choices reach the same commands, and "Count characters..." counts every run's
// characters, naming the pages when Escape stops it. Saved copies are checked by qpdf and read
// by pdftotext.
//
// Helvetica (not embedded, WinAnsi) at 20 points on Letter pages, 100 %, 96 dpi.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <string>

#include "MiniPdf.h"
#include "app/AddTextForm.h"
#include "app/PageViewTestSupport.h"

using namespace vellumor;

namespace {

constexpr const char* kTcLines =
    "BT /F1 20 Tf 72 700 Td (Alpha one) Tj ET\n"
    "BT /F1 20 Tf 72 600 Td [(Gam) -20 (ma) 10 (three)] TJ ET\n"
    "BT /F1 20 Tf 72 500 Td (Zeta) Tj ET\n";

std::string TcPdf(const std::vector<std::string>& contents) {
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

struct TcWindow : testsupport::PageViewWindow {
  // Answers the add-text dialog; other dialogs are cancelled.
  std::function<int(TAddTextForm&)> addtext = [](TAddTextForm&) { return int(QDialog::Rejected); };
  int addtextshown = 0;
  // Answers the "Edit text" grid; by default Cancel.
  std::function<int(QTableWidget&)> grid = [](QTableWidget&) { return int(QDialog::Rejected); };
  std::vector<QString> messages, captions;
  TcWindow() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Dialog) {
        if (auto* table = r.dialog->findChild<QTableWidget*>(QStringLiteral("StringGrid1"))) return grid(*table);
        auto* dialog = dynamic_cast<TAddTextForm*>(r.dialog);
        if (!dialog) return QDialog::Rejected;
        ++addtextshown;
        return addtext(*dialog);
      }
      messages.push_back(r.text);
      captions.push_back(r.caption);
      return QMessageBox::Ok;
    });
  }
  ~TcWindow() { SetModalResponder({}); }
  bool Open(const std::vector<std::string>& contents = {kTcLines}) { return OpenChecked(TcPdf(contents), "runs.pdf"); }
  // Index in texte of the n-th text run of page 1.
  int Run(int n) {
    int count = 0;
    for (uint32_t i = 0; i < form.texte.Count(); ++i)
      if (form.texte[i].page == 1 && form.texte[i].objtyp == kObjText && count++ == n) return static_cast<int>(i);
    return -1;
  }
  std::string Content() { return testsupport::PageContent(form.pages[0]); }
  std::string SavedText() {
    const std::filesystem::path out = SaveChecked("saved.pdf");
    return testsupport::Run({"pdftotext", "-layout", out.string(), "-"}).out;
  }
  void PressOn(const ttext& o) {
    const TScreenRect& r = o.screenrre;
    const TPageRec& p = form.pages[0];
    const QPoint px((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const QPoint at = form.windowHandle()->mapFromGlobal(
        form.PaintBox1->mapToGlobal(px + QPoint(p.paintposx, p.paintposy)));
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
  }
};

// The middle run with its three strings, emptied: each string becomes its advance (Helvetica's
// widths of "Gam", "ma", "three"), every other byte of the page stays.
std::string MiddleEmptied(std::string s) {
  s.replace(s.find("[(Gam) -20 (ma) 10 (three)]"), 27, "[-2167 -20 -1389 10 -2279]");
  return s;
}

// Delete from the context menu and from the text tool's choice empty the run's strings only;
// the other runs keep their text in the saved copy.
TEST(TextCommands, DeleteEmptiesOneRunsStringsOnly) {
  for (const bool bytool : {false, true}) {
    SCOPED_TRACE(bytool ? "tool" : "menu");
    TcWindow w;
    ASSERT_TRUE(w.Open());
    const std::string before = w.Content();
    const int run = w.Run(1);
    ASSERT_GE(run, 0);
    if (bytool) {
      w.Tool("Textlschen1");
      ASSERT_TRUE(w.form.Act(QStringLiteral("Textlschen1"))->isEnabled());
      w.PressOn(w.form.texte[static_cast<uint32_t>(run)]);
    } else {
      w.form.popupobjnr = run;
      QAction* del = w.form.Act(QStringLiteral("DeleteTextInplce"));
      ASSERT_NE(del, nullptr);
      ASSERT_TRUE(del->isEnabled());
      del->trigger();
    }
    EXPECT_EQ(w.Content(), MiddleEmptied(before));
    const std::string text = w.SavedText();
    EXPECT_EQ(text.find("Gam"), std::string::npos) << text;
    EXPECT_NE(text.find("Alpha one"), std::string::npos) << text;
    EXPECT_NE(text.find("Zeta"), std::string::npos) << text;
  }
}

// "Change (original word breaks)" from the text tool shows only the pressed run's strings in the
// grid and writes back the one the user changed.
TEST(TextCommands, OriginalWordBreaksEditsThePressedRunsStrings) {
  TcWindow w;
  ASSERT_TRUE(w.Open());
  const std::string before = w.Content();
  QStringList seen;
  w.grid = [&](QTableWidget& table) {
    for (int row = 1; row < table.rowCount(); ++row)
      if (table.item(row, 1)) seen << table.item(row, 1)->text();
    table.item(2, 1)->setText(QStringLiteral("MA"));
    return 4;
  };
  w.Tool("Textndern1");
  const int run = w.Run(1);
  ASSERT_GE(run, 0);
  w.PressOn(w.form.texte[static_cast<uint32_t>(run)]);
  EXPECT_EQ(seen, (QStringList{QStringLiteral("Gam"), QStringLiteral("ma"), QStringLiteral("three")}));
  std::string want = before;
  want.replace(want.find("(ma)"), 4, "(MA)");
  EXPECT_EQ(w.Content(), want);
  EXPECT_NE(w.SavedText().find("GamMAthree"), std::string::npos);
}

// No object under the menu, or a stale index, changes nothing.
TEST(TextCommands, InvalidPopupObjectDoesNothing) {
  TcWindow w;
  ASSERT_TRUE(w.Open());
  const std::string before = w.Content();
  for (const int bad : {-1, static_cast<int>(w.form.texte.Count())}) {
    w.form.popupobjnr = bad;
    w.form.Act(QStringLiteral("DeleteTextInplce"))->trigger();
    w.form.Act(QStringLiteral("ReplaceTextInplace"))->trigger();
  }
  EXPECT_EQ(w.Content(), before);
  EXPECT_EQ(w.addtextshown, 0);
}

// A deleted run leaves the runs after it in its text object where they were, whatever operator
// shows it and whatever spacing it had: pdftotext's word places before and after.
TEST(TextCommands, DeleteKeepsTheRunsAfterItInPlace) {
  const struct {
    const char* what;
    const char* content;
  } cases[] = {
      {"Tj then Tj", "BT /F1 20 Tf 72 400 Td (Gone) Tj ( Stays) Tj ET\n"},
      {"spacing and a space", "BT /F1 20 Tf 3 Tc 7 Tw 72 400 Td (Gone now) Tj ( Stays) Tj ET\n"},
      {"quote", "BT /F1 20 Tf 24 TL 72 424 Td (Above) Tj (Gone) ' ( Stays) Tj ET\n"},
      {"TJ array", "BT /F1 20 Tf 72 400 Td [(Go) -100 (ne)] TJ [( Stays)] TJ ET\n"},
      {"scaled", "BT /F1 20 Tf 150 Tz 72 400 Td (Gone) Tj ( Stays) Tj ET\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TcWindow w;
    ASSERT_TRUE(w.Open({c.content}));
    const std::filesystem::path before = w.SaveChecked("before.pdf");
    int gone = -1;
    for (int n = 0; gone < 0 && w.Run(n) >= 0; ++n) {
      const ttext& o = w.form.texte[static_cast<uint32_t>(w.Run(n))];
      if (o.textobj && o.textobj->text.starts_with(u"Go")) gone = w.Run(n);
    }
    ASSERT_GE(gone, 0);
    w.form.popupobjnr = gone;
    w.form.Act(QStringLiteral("DeleteTextInplce"))->trigger();
    const std::filesystem::path after = w.SaveChecked("after.pdf");
    const auto old = testsupport::WordLefts(before), now = testsupport::WordLefts(after);
    ASSERT_TRUE(old.count("Stays"));
    ASSERT_TRUE(now.count("Stays")) << "the next run is gone";
    EXPECT_NEAR(now.at("Stays"), old.at("Stays"), 0.01);
    EXPECT_FALSE(now.count("Gone") || now.count("Gone now") || now.count("Go")) << "the run is not deleted";
  }
}

// Replace text: OK writes the typed text at the run's start in place of the old; Cancel brings
// the old text back byte for byte, whether from the menu or the tool.
TEST(TextCommands, ReplaceWritesNewTextAndCancelRestores) {
  struct Case {
    bool accept;
    bool bytool;
  } cases[] = {{false, false}, {false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.accept ? "ok" : "cancel") + (c.bytool ? " tool" : " menu"));
    TcWindow w;
    ASSERT_TRUE(w.Open());
    const std::string before = w.Content();
    const int run = w.Run(1);
    ASSERT_GE(run, 0);
    const float x = w.form.texte[static_cast<uint32_t>(run)].xp;
    bool deletedwhileshown = false;
    w.addtext = [&](TAddTextForm& dialog) {
      deletedwhileshown = w.Content() == MiddleEmptied(before);
      if (!c.accept) return int(QDialog::Rejected);
      dialog.Memo1->setPlainText(QStringLiteral("Omega"));
      return int(QDialog::Accepted);
    };
    if (c.bytool) {
      w.Tool("TextReplacetext1");
      w.PressOn(w.form.texte[static_cast<uint32_t>(run)]);
    } else {
      w.form.popupobjnr = run;
      w.form.Act(QStringLiteral("ReplaceTextInplace"))->trigger();
    }
    EXPECT_EQ(w.addtextshown, 1);
    EXPECT_TRUE(deletedwhileshown);
    const std::string text = w.SavedText();
    if (!c.accept) {
      EXPECT_EQ(w.Content(), before);
      EXPECT_NE(text.find("Gam"), std::string::npos) << text;
      continue;
    }
    const std::string after = w.Content();
    EXPECT_NE(after.find("[-2167 -20 -1389 10 -2279] TJ"), std::string::npos) << after;
    EXPECT_NE(after.find("(Alpha one) Tj"), std::string::npos) << after;
    EXPECT_EQ(text.find("Gam"), std::string::npos) << text;
    EXPECT_NE(text.find("Omega"), std::string::npos) << text;
    // The new text starts where the old run did.
    bool found = false;
    for (uint32_t i = 0; i < w.form.texte.Count(); ++i) {
      const ttext& o = w.form.texte[i];
      if (o.objtyp == kObjText && o.textobj && o.textobj->text == u"Omega") {
        found = true;
        EXPECT_NEAR(o.xp, x, 0.5);
      }
    }
    EXPECT_TRUE(found);
  }
}

// Every character of every run counts, spaces included; a page without text adds nothing.
// Escape on the way to page 2 stops the count and the box names the pages it covers.
TEST(TextCommands, CountCharactersOverPagesAndStoppedByEscape) {
  TcWindow w;
  ASSERT_TRUE(w.Open({"BT /F1 20 Tf 72 700 Td (A) Tj ET\nBT /F1 20 Tf 72 600 Td [(B) -30 ( C)] TJ ET\n",
                      "0 0 1 rg 72 72 100 100 re f\n", "BT /F1 20 Tf 72 700 Td (xy) Tj ET\n"}));
  w.form.Act(QStringLiteral("CountCharacterAction"))->trigger();
  ASSERT_EQ(w.messages.size(), 1u);
  EXPECT_EQ(w.messages[0], QStringLiteral("The number of characters is: 6"));
  EXPECT_EQ(w.captions[0], QStringLiteral("Number of characters"));
  EXPECT_EQ(w.form.PageEdValue(), 1);

  QObject::connect(w.form.pageed, &QDoubleSpinBox::valueChanged, &w.form, [&](double v) {
    if (std::lround(v) == 2) w.form.escapepressed = true;
  });
  w.form.Act(QStringLiteral("CountCharacterAction"))->trigger();
  ASSERT_EQ(w.messages.size(), 2u);
  EXPECT_EQ(w.messages[1], QStringLiteral("The number of characters is: 4 (stopped: pages 1 to 1 of 3 counted)"));
  EXPECT_EQ(w.form.PageEdValue(), 1);
}

}  // namespace
