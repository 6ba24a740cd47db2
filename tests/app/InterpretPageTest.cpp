// Pages interpreted through the main window: the resources of the open document, the
// error-message window of the View menu, the selection kept across a new interpretation, and
// runs that never nest.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <utility>

#include "app/AppTestSupport.h"
#include "app/ErrorMessagesForm.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "interpret/Functions.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// One page with a Helvetica font /F1, an ExtGState /G, the further resources given (their
// objects follow as 7, 8, ...) and the given content.
void OpenPage(TMainForm& form, const testsupport::TempDir& dir, const std::string& content,
              const std::string& resources = "", const std::vector<std::string>& objects = {}) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
        "/ExtGState << /G 6 0 R >> " + resources + " >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add("<< /Type /ExtGState /CA 0.5 >>");
  for (const std::string& o : objects) d.Add(o);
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

// The colour-space record the page knows under name.
TTColor* ColorSpaceNamed(TMainForm& form, const std::u16string& name) {
  for (uint32_t i = 0; i < form.colors.Count(); ++i)
    for (uint32_t j = 0; form.colors[i].pages && j < form.colors[i].pages->Count(); ++j)
      if ((*form.colors[i].pages)[j].name == name) return &form.colors[i];
  return nullptr;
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

// Lab colours and tints go through the window's converters: L* 50 through the sRGB curve, and
// a Separation's function evaluated for its tint. The space records are filled here as their
// reader would fill them.
TEST(InterpretPage, LabAndTintColoursUseTheWindowsConverters) {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  OpenPage(form, dir,
           "/L CS 50 0 0 SC /S cs 0.5 sc 0 0 m 1 1 l B /S cs 2 sc 0 0 m 1 1 l f "
           "/N cs 0.5 sc 0 0 m 1 1 l f /N cs 0 sc 0 0 m 1 1 l f",
           "/ColorSpace << /L [/Lab << /WhitePoint [0.9505 1 1.089] >>] /S [/Separation /Spot /DeviceRGB 7 0 R] "
           "/N [/Separation /None /DeviceRGB 8 0 R] >>",
           {"<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>",
            "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N -1 >>"});
  TTColor* lab = ColorSpaceNamed(form, u"/L");
  ASSERT_TRUE(lab);
  lab->kind = 5;
  for (auto [name, obj] : {std::pair{u"/S", 7}, std::pair{u"/N", 8}}) {
    TTColor* sep = ColorSpaceNamed(form, name);
    ASSERT_TRUE(sep);
    sep->kind = 1;
    sep->n = 1;
    sep->sepcol = 0x123456;
    sep->func = ReadAFunction(form, true, obj, 0);
    ASSERT_TRUE(sep->func);
  }
  form.InterpretPageAgain(0);
  ASSERT_EQ(form.texte.Count(), 4u);
  EXPECT_EQ(form.texte[0].col1, 119u * 0x010101u);
  EXPECT_EQ(form.texte[0].col2, 255u | 128u << 8 | 128u << 16);  // 127.5 to the even 128
  EXPECT_EQ(form.texte[1].col2, 255u);                           // the tint clipped to the domain
  EXPECT_EQ(form.texte[2].col2, 0xFFFFFFu);                      // 0.5 to the power -1 is 2: white
  EXPECT_EQ(form.texte[3].col2, 0x123456u);  // 0 to the power -1 fails: the colorant's colour stays
}

// "Only hold objects of one page in memory": a run first drops what earlier runs made, unless the
// painter keeps the objects it is painting.
TEST(InterpretPage, OnlyOnePagesObjectsStayWhenTheOptionIsOn) {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R >>");
  d.Add(minipdf::Stream("", "0 0 10 10 re f"));
  d.Add(minipdf::Stream("", "0 0 m 5 5 l S 1 1 m 2 2 l S"));
  const auto file = dir / "two.pdf";
  testsupport::WriteBytes(file, d.Build());
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(file));
  ASSERT_EQ(form.pages.Count(), 2u);
  auto objectsOf = [&](int32_t page) {
    int n = 0;
    for (uint32_t i = 0; i < form.texte.Count(); ++i) n += form.texte[i].page == page;
    return n;
  };

  ASSERT_TRUE(form.OnlyHoldOneCopyCheck);
  EXPECT_EQ(form.OnlyHoldOneCopyCheck->text(), QStringLiteral("&Only hold objects of one page in memory"));
  EXPECT_FALSE(form.OnlyHoldOneCopyCheck->isChecked());
  form.InterpretPageAgain(0);
  form.InterpretPageAgain(1);
  EXPECT_EQ(objectsOf(1), 1);
  EXPECT_EQ(objectsOf(2), 2);

  form.OnlyHoldOneCopyCheck->trigger();
  ASSERT_TRUE(form.OnlyHoldOneCopyCheck->isChecked());
  form.pages[1].interpreted = true;
  form.InterpretPageAgain(0);
  EXPECT_EQ(objectsOf(1), 1);
  EXPECT_EQ(objectsOf(2), 0);
  EXPECT_FALSE(form.pages[1].interpreted);  // the next paint interprets it again

  form.donotfreeobjects = true;
  form.InterpretPageAgain(1);
  EXPECT_EQ(objectsOf(1), 1);
  EXPECT_EQ(objectsOf(2), 2);
  form.donotfreeobjects = false;
  // A glyph or appearance run (its own list) while the painter walks the page keeps the page's.
  std::vector<uint8_t> glyph{'0', ' ', '0', ' ', 'm'};
  int32_t len = static_cast<int32_t>(glyph.size());
  ttext* cur = nullptr;
  TDynaArray<ttext> other{&cur};
  form.InterPretPage(glyph, len, 0, false, false, nullptr, other, form.Ltexte, false, false, 0, 0);
  form.InterPretPage(glyph, len, 1, false, false, nullptr, other, form.Ltexte, true, false, 0, 0);
  EXPECT_EQ(objectsOf(1), 1);
  EXPECT_EQ(objectsOf(2), 2);
  form.OnlyHoldOneCopyCheck->trigger();
  form.InterpretPageAgain(0);
  EXPECT_EQ(objectsOf(2), 2);
}

// Inline images take what their named colour space says: an Indexed space's table over a Lab or
// RGB base (indexes of 2 bits stay indexes) and an ICC-based space's three components. pdftoppm
// paints the page at ten pixels a sample; each sample is read at its middle.
TEST(InterpretPage, InlineImagesTakeTheirNamedColourSpaces) {
  if (!testsupport::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
  testsupport::Responder responder;
  testsupport::TempDir dir;
  const std::string content = std::string("q 4 0 0 1 0 0 cm BI /W 4 /H 1 /BPC 8 /CS /IL ID\n") +
                              std::string("\x00\x01\x02\x03", 4) +
                              "\nEI Q\nq 4 0 0 1 0 1 cm BI /W 4 /H 1 /BPC 2 /CS /IR ID\n\x1B\nEI Q\n"
                              "q 2 0 0 1 0 2 cm BI /W 2 /H 1 /BPC 8 /CS /ICC ID\n\x20\x80\xC0\xFF\x10\x60\nEI Q\n";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 4 3] /Contents 4 0 R /Resources << /ColorSpace << "
        "/IL [/Indexed [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] 3 "
        "<FF8080 80C83C 3C64C8 C81EE6>] /IR [/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF 808000>] "
        "/ICC [/ICCBased 5 0 R] >> >> >>");
  d.Add(minipdf::Stream("", content));
  d.Add(minipdf::Stream("/N 3", "no profile"));
  const auto file = dir / "inline.pdf";
  testsupport::WriteBytes(file, d.Build());
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
  ASSERT_EQ(testsupport::Run({"pdftoppm", "-r", "720", "-png", "-singlefile", file.string(), (dir / "inline").string()})
                .status,
            0);
  const QImage page = QImage(QString::fromStdString((dir / "inline.png").string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(page.size(), QSize(40, 30));

  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(file));
  form.InterpretPageAgain(0);
  std::vector<const ttext*> pictures;
  for (uint32_t i = 0; i < form.texte.Count(); ++i)
    if (form.texte[i].objtyp == kObjPicture) pictures.push_back(&form.texte[i]);
  ASSERT_EQ(pictures.size(), 3u);
  const int widths[] = {4, 4, 2};
  // The Lab table's a* and b* are scaled in integers (truncated), which moves a saturated colour by
  // a few levels; the other two are exact.
  const int tolerances[] = {12, 2, 2};
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(pictures[k]->bilddi && pictures[k]->bilddi->poi) << k;
    const dib& di = *pictures[k]->bilddi;
    ASSERT_EQ(DibWidth(di), widths[k]);
    for (int x = 0; x < widths[k]; ++x) {
      uint32_t ours = getpixel(di, x, 0);
      if (DibBitCount(di) <= 8) {
        const RGBQUAD& q = di.pmi->bmiColors[ours];
        ours = q.rgbRed | q.rgbGreen << 8 | q.rgbBlue << 16;
      }
      const QRgb theirs = page.pixel(10 * x + 5, 10 * (2 - k) + 5);  // the first image lies at the bottom
      EXPECT_NEAR(static_cast<int>(ours & 0xFF), qRed(theirs), tolerances[k]) << k << " " << x;
      EXPECT_NEAR(static_cast<int>(ours >> 8 & 0xFF), qGreen(theirs), tolerances[k]) << k << " " << x;
      EXPECT_NEAR(static_cast<int>(ours >> 16 & 0xFF), qBlue(theirs), tolerances[k]) << k << " " << x;
    }
  }
}
