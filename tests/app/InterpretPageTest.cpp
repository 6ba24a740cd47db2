// Pages interpreted through the main window: the resources of the open document, the
// error-message window of the View menu, the selection kept across a new interpretation, and
// runs that never nest.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// One page with a Helvetica font /F1, an ExtGState /G and the given content.
void OpenPage(TMainForm& form, const testsupport::TempDir& dir, const std::string& content) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
        "/ExtGState << /G 6 0 R >> >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add("<< /Type /ExtGState /CA 0.5 >>");
  const auto file = dir / "page.pdf";
  testsupport::WriteBytes(file, d.Build());
  const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", file.string()});
  ASSERT_EQ(check.status, 0) << check.out;
  ASSERT_TRUE(form.openthePDFnow(file));
  ASSERT_EQ(form.pages.Count(), 1u);
}

std::vector<const ttext*> RunsOf(const TMainForm& form) {
  std::vector<const ttext*> runs;
  for (uint32_t i = 0; i < form.texte.Count(); ++i)
    if (form.texte[i].objtyp == kObjText) runs.push_back(&form.texte[i]);
  return runs;
}

}  // namespace

TEST(InterpretPage, RunsUseTheDocumentsFontsAndResources) {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  OpenPage(form, dir, "/G gs BT /F1 10 Tf 72 700 Td (Hi) Tj ET");
  form.InterpretPageAgain(0);
  const auto runs = RunsOf(form);
  ASSERT_EQ(runs.size(), 1u);
  const ttext& r = *runs[0];
  EXPECT_EQ(r.textobj->text, u"Hi");
  ASSERT_GE(r.fontnr, 0);
  EXPECT_EQ(form.fonts[static_cast<uint32_t>(r.fontnr)].basefont, u"/Helvetica");
  // Helvetica's H is 722 and i 222 units wide.
  ASSERT_EQ(r.wids.size(), 2u);
  EXPECT_NEAR(r.wids[0], 7.22, 1e-5);
  EXPECT_NEAR(r.wids[1], 2.22, 1e-5);
  EXPECT_FLOAT_EQ(r.xp, 72);
  EXPECT_EQ(r.page, 1);
  EXPECT_EQ(r.gstatenr, 1);
  EXPECT_EQ(r.gstatename, u"/G");
}

TEST(InterpretPage, ErrorLinesReachTheWindowOnlyWhileTheOptionIsOn) {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  OpenPage(form, dir, "Q 12a w BT /F7 10 Tf ET");
  ASSERT_TRUE(form.ShowErrorMessagesCheck);
  EXPECT_TRUE(form.ViewMenu->actions().contains(form.ShowErrorMessagesCheck));
  EXPECT_EQ(form.ShowErrorMessagesCheck->text(), QStringLiteral("Show error &message window"));

  form.InterpretPageAgain(0);
  EXPECT_TRUE(form.ErrorMessagesForm->Memo1->toPlainText().isEmpty());

  form.ShowErrorMessagesCheck->trigger();
  EXPECT_TRUE(form.ErrorMessagesForm->isVisible());
  form.InterpretPageAgain(0);
  const QStringList lines = form.ErrorMessagesForm->Memo1->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("Unexpected Q operator (;;;;;;Q)"));
  EXPECT_EQ(lines[1], QStringLiteral("Exception StrToFloat error Str to Convert: 12a;110 0 12a"));
  EXPECT_EQ(lines[2], QStringLiteral("Could not found font:/F7"));

  form.ShowErrorMessagesCheck->trigger();
  EXPECT_FALSE(form.ErrorMessagesForm->isVisible());
}

TEST(InterpretPage, SelectionStaysAtItsPlaceFromTheEndOfThePage) {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  OpenPage(form, dir, "0 0 m 1 1 l S 0 0 m 2 2 l S 0 0 m 3 3 l S");
  form.InterpretPageAgain(0);
  ASSERT_EQ(form.texte.Count(), 3u);
  form.texte[1].selected = true;
  // Objects added at the start of the page: the selection keeps to the second-last object.
  TPageRec& page = form.pages[0];
  testsupport::SetPageContent(page, "0 0 m 9 9 l S q Q " + testsupport::PageContent(page));
  form.maintainselection = true;
  form.InterpretPageAgain(0);
  EXPECT_FALSE(form.maintainselection);
  ASSERT_EQ(form.texte.Count(), 6u);
  for (uint32_t i = 0; i < form.texte.Count(); ++i)
    EXPECT_EQ(form.texte[i].selected, i == 4) << i;
  EXPECT_EQ(form.globalrrepage, 1);
}

TEST(InterpretPage, ARunNeverStartsInsideAnother) {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  OpenPage(form, dir, "0 0 m 1 1 l S");
  form.InterpretPageAgain(0);
  ASSERT_EQ(form.texte.Count(), 1u);
  form.pages[0].interpreted = true;
  // A call while a run is in progress (a paint from inside a question of the run) does nothing
  // but note the page, which the end of the outer run sends back to the painter.
  form.interpretingnow = true;
  testsupport::SetPageContent(form.pages[0], "");
  form.InterpretPageAgain(0);
  EXPECT_EQ(form.texte.Count(), 1u);
  form.interpretingnow = false;
  std::vector<uint8_t> content;
  int32_t len = 0;
  ttext* cur = nullptr;
  TDynaArray<ttext> other{&cur};
  form.InterPretPage(content, len, 0, false, false, nullptr, other, form.Ltexte, false, false, 0, 0);
  EXPECT_FALSE(form.pages[0].interpreted);
  EXPECT_TRUE(form.skippedinterpretpages.empty());
  EXPECT_FALSE(form.interpretingnow);
}
