// Text as outlines and the page source editor in the window, answered by the scripted
// responder: Cancel and an unchanged confirm leave the bytes (every byte value through the text
// box), an edit lands; the convert tool's press and "Convert all"; the vector-text tool caught by
// the edge of a run beside the press.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>
#include <cmath>
#include <regex>
#include <sstream>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/PageViewTestSupport.h"
#include "interaction/PressContext.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "textedit/SearchForms.h"
#include "textedit/SourceMemo.h"

using namespace vellumor;

namespace {

std::string OutlineFixture(const std::string& content, int pages = 1) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int p = 0; p < pages; ++p) kids += std::to_string(5 + 2 * p) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add("<< >>");
  for (int p = 0; p < pages; ++p) {
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [100 100 712 892] /Contents " + std::to_string(6 + 2 * p) +
          " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    d.Add(minipdf::Stream("", content));
  }
  return d.Build();
}

struct OutlineWindow : testsupport::PageViewWindow {
  std::string Content(int page = 0) const { return testsupport::PageContent(form.pages[static_cast<uint32_t>(page)]); }
  // Runs fn with every dialog answered by answer.
  void Answer(const std::function<int(QDialog*)>& answer, const std::function<void()>& fn) {
    SetModalResponder([&](const ModalRequest& r) -> int {
      if (r.kind != ModalRequest::Dialog) return QMessageBox::Ok;
      return answer(r.dialog);
    });
    fn();
    SetModalResponder({});
  }
  // A press at page pixel (x, y) of page 1 for the tools.
  TMainForm::TPressContext Press(int32_t x, int32_t y) {
    TMainForm::TPressContext pc;
    pc.X = x;
    pc.Y = y;
    pc.page = 1;
    pc.dpi = 96;
    pc.zoom = form.zoomed->value();
    pc.H = static_cast<int32_t>(std::lround(792 * S()));
    pc.W = static_cast<int32_t>(std::lround(612 * S()));
    return pc;
  }
};

}  // namespace

TEST(PageSourceEditor, CancelAndUnchangedConfirmKeepTheBytesAndAnEditLands) {
  OutlineWindow w;
  // Line feeds alone, a CR inside a string, an inline image whose data holds LF CR, and every byte
  // value in a comment.
  std::string every = "%";
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  const std::string content = "BT /F1 20 Tf 200 400 Td (a\rb) Tj ET\nq 10 0 0 10 300 300 cm BI /W 2 /H 1 /BPC 8 "
                              "/CS /G ID \n\r EI Q\n" + every + "\n";
  ASSERT_TRUE(w.OpenChecked(OutlineFixture(content), "source.pdf"));
  // The page as loaded (the loader may end it with a line break of its own).
  const std::string loaded = w.Content();
  ASSERT_EQ(loaded.substr(0, content.size()), content);
  w.form.modifieddocument = false;
  struct Case {
    const char* what;
    int result;
    std::function<void(TSourceMemo*)> edit;
  } cases[] = {
      {"cancel", QDialog::Rejected, [](TSourceMemo* m) { m->setPlainText(QStringLiteral("garbage")); }},
      {"unchanged", 4, [](TSourceMemo*) {}},
      {"typed and taken back", 4,
       [](TSourceMemo* m) {
         m->SetCursor(m->Lines().End());
         m->insertPlainText(QStringLiteral("x"));
         m->DeletePreviousChar();
       }},
      {"all retyped as it was", 4,
       [](TSourceMemo* m) {
         const QString text = m->toPlainText();
         m->selectAll();
         m->insertPlainText(text);
       }},
  };
  for (const Case& c : cases) {
    int shown = 0;
    w.Answer(
        [&](QDialog* d) {
          auto* editor = dynamic_cast<TEditContentForm*>(d);
          if (!editor) return int(QDialog::Rejected);
          ++shown;
          c.edit(editor->Memo1);
          return c.result;
        },
        [&] { w.form.EditBtnClick(); });
    EXPECT_EQ(shown, 1) << c.what;
    EXPECT_EQ(w.Content(), loaded) << c.what;
    EXPECT_FALSE(w.form.modifieddocument) << c.what;
  }
  // An edit through an escape: the run's first byte becomes 255; the rest stays as it was.
  w.Answer(
      [&](QDialog* d) {
        auto* editor = dynamic_cast<TEditContentForm*>(d);
        if (!editor) return int(QDialog::Rejected);
        QString text = editor->Memo1->toPlainText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("BT /F1 20 Tf 200 400 Td (a#015b) Tj ET\n")));
        text.replace(QStringLiteral("(a#015b)"), QStringLiteral("(#377#015b)"));
        editor->Memo1->setPlainText(text);
        return 4;
      },
      [&] { w.form.EditBtnClick(); });
  std::string edited = loaded;
  edited.replace(edited.find("(a"), 2, "(\xFF");
  EXPECT_EQ(w.Content(), edited);
  EXPECT_TRUE(w.form.modifieddocument);
  // A keystroke's worth, typed where the editor opens (the start), lands as well.
  w.Answer(
      [&](QDialog* d) {
        auto* editor = dynamic_cast<TEditContentForm*>(d);
        if (!editor) return int(QDialog::Rejected);
        EXPECT_EQ(editor->Memo1->Cursor(), TSourceMemo::TPos{});
        editor->Memo1->insertPlainText(QStringLiteral("q Q "));
        return 4;
      },
      [&] { w.form.EditBtnClick(); });
  EXPECT_EQ(w.Content(), "q Q " + edited);
  // The content's copy goes with the dialog.
  EXPECT_EQ(w.form.EditContentForm->Memo1->Lines().Count(), 1);
  EXPECT_EQ(w.form.EditContentForm->Memo1->Lines().LineLength(0), 0);
}

TEST(TextToOutlinesCommands, ThePressConvertsTheRunUnderItAndConvertAllTheRest) {
  OutlineWindow w;
  const std::string content = "BT /F1 20 Tf 200 400 Td (Hello) Tj ET\nBT /F1 20 Tf 200 300 Td (World) Tj ET\n";
  ASSERT_TRUE(w.OpenChecked(OutlineFixture(content, 2), "convert.pdf"));
  w.form.TextToVectorBtnExecute();
  EXPECT_TRUE(w.form.Act(QStringLiteral("TextToVectorBtn"))->isChecked());
  w.Repaint();
  const ttext* hello = nullptr;
  for (uint32_t i = 0; i < w.form.texte.Count(); ++i)
    if (w.form.texte[i].objtyp == kObjText && w.form.texte[i].page == 1 && !hello) hello = &w.form.texte[i];
  ASSERT_NE(hello, nullptr);
  const TScreenRect r = hello->screenrre;
  TMainForm::TPressContext pc = w.Press((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  w.form.TextEditToolClick(pc);
  EXPECT_EQ(w.Content().find("(Hello) Tj"), std::string::npos) << w.Content();
  EXPECT_NE(w.Content().find("(World) Tj"), std::string::npos);
  EXPECT_TRUE(w.form.modifieddocument);

  // The walk's own call: the run it has just passed, and its cursor left where it was.
  int32_t cursor = -1;
  w.form.texte.First();
  while (w.form.texte.WhileNext()) {
    const ttext* o = w.form.texte.Current();
    if (o->objtyp != kObjText || o->page != 1 || !o->textobj || o->textobj->ntext.empty()) continue;
    cursor = w.form.texte.CurrentIndex();
    w.form.TextToVectorDo();
    EXPECT_EQ(w.form.texte.CurrentIndex(), cursor);
    break;
  }
  ASSERT_GT(cursor, 0);
  EXPECT_EQ(w.Content().find("(World) Tj"), std::string::npos) << w.Content();

  w.form.Act(QStringLiteral("ConvertAllTextToVectorBtn"))->trigger();
  for (int page = 0; page < 2; ++page) {
    EXPECT_EQ(w.Content(page).find("(World) Tj"), std::string::npos) << page;
    EXPECT_EQ(w.Content(page).find("(Hello) Tj"), std::string::npos) << page;
  }
  EXPECT_EQ(w.form.outlineskept, 0);
  const auto saved = w.SaveChecked("converted.pdf");
  const auto words = testsupport::Run({"pdftotext", saved.string(), "-"});
  EXPECT_EQ(std::regex_replace(words.out, std::regex(R"(\s+)"), ""), "");
}

TEST(VectorTextTool, ThePressTakesTheEdgeOfTheRunBesideItUnlessShiftIsHeld) {
  OutlineWindow w;
  ASSERT_TRUE(w.OpenChecked(OutlineFixture("BT /F1 20 Tf 200 400 Td (Hello) Tj ET\n"), "vector.pdf"));
  w.Tool("AddVectorText");
  const ttext* run = nullptr;
  for (uint32_t i = 0; i < w.form.texte.Count(); ++i)
    if (w.form.texte[i].objtyp == kObjText) run = &w.form.texte[i];
  ASSERT_NE(run, nullptr);
  const double s = w.S();
  const float edge = run->xp, base = run->yp - run->hoch;
  const int32_t H = static_cast<int32_t>(std::lround(792 * s));
  const int32_t X = static_cast<int32_t>(std::lround((edge - 100) * s)) + 6;
  const int32_t Y = H - static_cast<int32_t>(std::lround((base - 100) * s)) - 3;
  struct Case {
    Qt::KeyboardModifiers keys;
    bool caught;
  } cases[] = {{Qt::NoModifier, true}, {Qt::ShiftModifier, false}};
  for (const Case& c : cases) {
    TMainForm::TPressContext pc = w.Press(X, Y);
    pc.shift = c.keys;
    const std::string before = w.Content();
    w.Answer(
        [&](QDialog* d) {
          auto* form = dynamic_cast<TAddVectorTextForm*>(d);
          if (!form) return int(QDialog::Rejected);
          form->Memo1->setPlainText(QStringLiteral("Vec"));
          form->FontSizeEd->setValue(24);
          return int(QDialog::Accepted);
        },
        [&] { w.form.AddVectorTextToolClick(pc); });
    const std::string added = w.Content().substr(before.size());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(added, m, std::regex(R"(\r\n(\S+) (\S+) (\S+) (\S+) (\S+) (\S+) cm\r\n)"))) << added;
    const double e = std::stod(m[5].str()), f = std::stod(m[6].str());
    EXPECT_NEAR(std::stod(m[1].str()), 0.024, 1e-6);
    if (c.caught) {
      EXPECT_NEAR(e, edge, 1e-3);
      EXPECT_NEAR(f, base, 1e-3);
    } else {
      EXPECT_NEAR(e, edge + 6 / s, 1.0 / s);
      EXPECT_NEAR(f, base + 3 / s, 1.5 / s);
    }
  }
  // Cancel adds nothing.
  const std::string before = w.Content();
  TMainForm::TPressContext pc = w.Press(X, Y);
  w.Answer([](QDialog*) { return int(QDialog::Rejected); }, [&] { w.form.AddVectorTextToolClick(pc); });
  EXPECT_EQ(w.Content(), before);
}

// Escape during "Convert all" puts back every page converted before it.
TEST(TextToOutlinesCommands, EscapePutsBackThePagesDone) {
  OutlineWindow w;
  ASSERT_TRUE(w.OpenChecked(OutlineFixture("BT /F1 20 Tf 200 400 Td (Hello) Tj ET\n", 3), "three.pdf"));
  w.form.modifieddocument = false;
  std::vector<std::string> before;
  for (int i = 0; i < 3; ++i) before.push_back(w.Content(i));
  // Escape comes once page 1 is done, while the command asks for events before page 2.
  QTimer watch;
  watch.setInterval(0);
  int pagesdone = 0;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (w.Content(0) != before[0]) {
      pagesdone = 1;
      w.form.escapepressed = true;
      watch.stop();
    }
  });
  watch.start();
  w.form.ConvertAllTextToVectorBtnExecute();
  watch.stop();
  EXPECT_EQ(pagesdone, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.Content(i), before[static_cast<size_t>(i)]) << i;
  EXPECT_FALSE(w.form.modifieddocument);
}
