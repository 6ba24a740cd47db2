// The drawing export commands from the menu: file dialog, options dialog, the files written and
// the message when a page has no vector objects.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QDoubleSpinBox>
#include <QRadioButton>

#include "AppTestSupport.h"
#include "MiniPdf.h"
#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "app/Texts.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// The responder is declared first, so it is in place before the form is built and outlives it. The
// constructor writes a document with one page for each content string and opens it.
struct DrawingExportWindow {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  explicit DrawingExportWindow(const std::vector<std::string>& contents) {
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    // Pages and contents alternate from object 3 on: page i is object 3 + 2i and its content 4 +
    // 2i. Three pages give the kids "3 0 R 5 0 R 7 0 R". The second loop must add them in exactly
    // that order.
    for (size_t i = 0; i < contents.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
    d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>");
    for (size_t i = 0; i < contents.size(); ++i) {
      d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(4 + 2 * i) + " 0 R >>");
      d.Add(minipdf::Stream("", contents[i]));
    }
    testsupport::WriteBytes(dir / "in.pdf", d.Build());
    // A constructor can't use the ASSERT macros, so a failed opening is reported and the test runs
    // on.
    EXPECT_TRUE(form.openthePDFnow(dir / "in.pdf"));
  }
};

}  // namespace

TEST(ExportDrawingCommands, DxfOfTheCurrentPageAndTheEmptyPageMessage) {
  DrawingExportWindow w({"1 0 0 RG 10 10 m 100 100 l S\n", ""});
  QAction* dxf = w.form.Act(QStringLiteral("ExportDXFAction"));
  ASSERT_NE(dxf, nullptr);
  EXPECT_TRUE(dxf->isEnabled());
  w.form.DXFExportForm->CurrentPageCheck->setChecked(true);
  w.responder.fileToOpen = QString::fromStdString((w.dir / "one.dxf").string());
  dxf->trigger();
  const std::string one = testsupport::ReadText(w.dir / "one.dxf");
  // Group code 62 is the colour number in DXF, and 1 is red, which is what "1 0 0 RG" set for the
  // line.
  EXPECT_NE(one.find("POLYLINE\r\n  62\r\n  1\r\n"), std::string::npos);
  EXPECT_TRUE(w.responder.messages.empty());

  w.form.pageed->setValue(2);
  w.responder.fileToOpen = QString::fromStdString((w.dir / "two.dxf").string());
  dxf->trigger();
  // The page without vector objects still gives a file; the message comes in addition to it.
  EXPECT_TRUE(std::filesystem::exists(w.dir / "two.dxf"));
  ASSERT_EQ(w.responder.messages.size(), 1u);
  EXPECT_EQ(w.responder.messages[0].text, Text(161));

  // Cancel in the file dialog: nothing written, nothing said.
  w.responder.fileToOpen.clear();
  dxf->trigger();
  // The one message is still that of the empty page, so the cancelled command added none.
  EXPECT_EQ(w.responder.messages.size(), 1u);
}

TEST(ExportDrawingCommands, SvgOfEveryPage) {
  DrawingExportWindow w({"0 0 1 rg 10 10 50 50 re f\n", "0 g 1 w 0 0 m 5 5 l S\n", ""});
  QAction* svg = w.form.Act(QStringLiteral("ExportAsSVGBtn"));
  ASSERT_NE(svg, nullptr);
  w.responder.fileToOpen = QString::fromStdString((w.dir / "p.svg").string());
  svg->trigger();
  // The page number goes in four digits between name and extension, so "p.svg" becomes
  // "p0001.svg". The third page has no content and gets its file all the same.
  for (const char* name : {"p0001.svg", "p0002.svg", "p0003.svg"})
    EXPECT_TRUE(std::filesystem::exists(w.dir / name)) << name;
  EXPECT_NE(testsupport::ReadText(w.dir / "p0001.svg").find("fill=\"rgb(0,0,255)\""), std::string::npos);
  EXPECT_EQ(w.form.PageEdValue(), 3);  // the view ends on the last page
}

TEST(ExportDrawingCommands, EmfOfTheCurrentPage) {
  DrawingExportWindow w({"1 w 10 10 m 100 100 l S\n"});
  QAction* emf = w.form.Act(QStringLiteral("ExportASEMF"));
  ASSERT_NE(emf, nullptr);
  w.form.OutputResForm->ResEd->setValue(200);
  w.responder.fileToOpen = QString::fromStdString((w.dir / "page.emf").string());
  emf->trigger();
  const std::vector<uint8_t> bytes = testsupport::ReadBytes(w.dir / "page.emf");
  // Guards the reads below, which reach up to byte 43.
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(bytes[0], 1);                                     // the header record
  // The signature is stored at offset 40 as a space followed by "EMF", so the comparison starts at
  // 41.
  EXPECT_EQ(std::string(bytes.begin() + 41, bytes.begin() + 44), "EMF");  // its signature
}

TEST(ExportDrawingCommands, FlipPagesSite) {
  DrawingExportWindow w({"0 0 1 rg 10 10 50 50 re f\n", "", "1 0 0 rg 0 0 200 200 re f\n"});
  // The site's template is looked for from this folder; the last part of the test points it at an
  // empty one.
  w.form.progpath = QString::fromStdString(VELLUMOR_BINARY_DIR);
  const auto site = w.dir / "site";
  // An empty result means success, otherwise the text is the message.
  ASSERT_EQ(w.form.WriteFlipPagesSite(site, 50, 1, 3), u"");
  // Three pages: four pictures, the fourth white; blank covers 0 and 5, flip picture 5.
  for (const char* name : {"catalog.htm", "catalogpage0.jpg", "catalogpage1.jpg", "catalogpage4.jpg",
                           "catalogpageflip4.jpg", "catalogpage5.jpg", "catalogpageflip5.jpg", "vcr-next.gif",
                           "magnifying-glass-minus.gif"})
    EXPECT_TRUE(std::filesystem::exists(site / name)) << name;
  EXPECT_FALSE(std::filesystem::exists(site / "catalogpageflip0.jpg"));
  // The numbers run from 0 to 5: four pictures and two covers. Six pictures, two to a spread, are
  // the 3 spreads looked for in the page below.
  EXPECT_FALSE(std::filesystem::exists(site / "catalogpage6.jpg"));
  const std::string html = testsupport::ReadText(site / "catalog.htm");
  EXPECT_NE(html.find("var spreads = 3;"), std::string::npos);
  // The placeholder of the template must have been replaced.
  EXPECT_EQ(html.find("%%ANZPAGES%%"), std::string::npos);
  EXPECT_EQ(html.find("http"), std::string::npos);  // nothing fetched
  // 50 dpi: a page of 200 units is 139 pixels wide.
  const QImage first(QString::fromStdString((site / "catalogpage1.jpg").string()));
  // 200 units at 72 to the inch and 50 dots to the inch are 200 * 50 / 72 = 138.9, rounded to 139.
  EXPECT_EQ(first.width(), 139);
  EXPECT_GT(qBlue(first.pixel(70, 70)), 150);   // the blue square, shaded
  EXPECT_LT(qRed(first.pixel(2, 70)), 200);     // the spine, blended towards grey

  // A range beyond the document is clamped; an empty one makes no site.
  EXPECT_EQ(w.form.WriteFlipPagesSite(w.dir / "five", 50, 3, 9), u"");
  // Pages 3 to 9 of a three-page document shrink to page 3 alone, which is filled up to an even
  // count, so picture 2 exists.
  EXPECT_TRUE(std::filesystem::exists(w.dir / "five" / "catalogpage2.jpg"));
  // Page 5 lies past the end and leaves nothing to export: the result is a message, not an empty
  // site.
  EXPECT_FALSE(w.form.WriteFlipPagesSite(w.dir / "none", 50, 5, 5).empty());
  EXPECT_FALSE(std::filesystem::exists(w.dir / "none" / "catalog.htm"));

  // Without the template: a message, no site.
  testsupport::TempDir empty;
  w.form.progpath = QString::fromStdString(empty.path().string());
  // The message names the template that was not found.
  EXPECT_NE(w.form.WriteFlipPagesSite(w.dir / "bare", 50, 1, 3).find(u"flippages.htm"), std::u16string::npos);
  EXPECT_FALSE(std::filesystem::exists(w.dir / "bare" / "catalog.htm"));
}

TEST(ExportDrawingCommands, FlipPagesWithoutAFolder) {
  DrawingExportWindow w({""});
  // No folder was given to the responder.
  w.form.FlippagesBtnExecute();  // the folder dialog is cancelled: nothing happens
  EXPECT_TRUE(w.responder.messages.empty());
}
