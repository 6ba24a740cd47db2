// Pages interpreted through the main window: the error-message window of the View menu, the
// "Only hold objects of one page in memory" option, and inline images compared with a pdftoppm
// render read through QImage.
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
#include "platform/pixtrel3/Pixtrel3.h"
#include "support/TestSupport.h"
#include "support/PagePdfs.h"

using namespace vellumor;
using testsupport::OpenPage;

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
