// The grey and black-and-white conversions: a stencil mask's fill colour converts with the rest
// of the page (Poppler's render as the oracle), and Escape part way brings the document back as
// it was, pictures, pages and modified mark.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/SettingsDialogs.h"
#include "platform/ModalHook.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// A blue stencil (an all-painted 8 x 8 mask) at 50,50 to 150,150 beside a red rectangle, and an
// RGB picture at 0,0 to 40,40.
std::string BlueStencilPdf() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
        "/Resources << /XObject << /Im1 5 0 R /Im2 6 0 R >> >> >>");
  d.Add(minipdf::Stream("", "1 0 0 rg 160 160 30 30 re f\n"
                            "q 0 0 1 rg 100 0 0 100 50 50 cm /Im1 Do Q\n"
                            "q 40 0 0 40 0 0 cm /Im2 Do Q\n"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1",
                        std::string(8, '\0')));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                        std::string("\xFF\x00\x00\x00\xFF\x00", 6)));
  return d.Build();
}

QImage RenderPageOne(const fs::path& pdf, const fs::path& dir) {
  EXPECT_EQ(testsupport::Run({"pdftoppm", "-r", "72", "-png", "-singlefile", pdf.string(), (dir / "render").string()}).status, 0);
  return QImage(QString::fromStdString((dir / "render.png").string()));
}

struct GreyConversionResponder {
  int threshold = 50;
  GreyConversionResponder() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (auto* bw = dynamic_cast<TBlackWhiteTresholdForm*>(r.dialog)) {
        bw->TrennED->setValue(threshold);
        return QDialog::Accepted;
      }
      return r.kind == ModalRequest::Dialog ? int(QDialog::Rejected) : int(QMessageBox::Ok);
    });
  }
  ~GreyConversionResponder() { SetModalResponder({}); }
};

}  // namespace

TEST(PictureConversion, StencilFillColourConverts) {
  // Pure blue: luminance 29; black below the 50 % threshold.
  const struct {
    bool grey;
    int level;
  } cases[] = {{true, 29}, {false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grey ? "grey" : "black and white");
    GreyConversionResponder responder;
    TMainForm form;
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir / "s.pdf", BlueStencilPdf());
    ASSERT_TRUE(form.openthePDFnow(dir / "s.pdf"));
    if (c.grey) form.Action2Execute();
    else form.ConvertToBlackWhiteExecute();
    const fs::path saved = testsupport::SaveCheckedCopy(form, dir / "converted.pdf");
    const QImage page = RenderPageOne(saved, dir.path());
    ASSERT_EQ(page.size(), QSize(200, 200));
    // The stencil (y from the top), the rectangle and the picture: all grey now.
    for (QPoint at : {QPoint(100, 100), QPoint(60, 140), QPoint(175, 25), QPoint(10, 190), QPoint(30, 190)}) {
      const QRgb px = page.pixel(at);
      EXPECT_TRUE(qRed(px) == qGreen(px) && qGreen(px) == qBlue(px)) << at.x() << "," << at.y() << " " << std::hex << px;
    }
    EXPECT_NEAR(qRed(page.pixel(100, 100)), c.level, 2);
    // Still a stencil: pdfimages lists it as one.
    EXPECT_NE(testsupport::Run({"pdfimages", "-list", saved.string()}).out.find("stencil"), std::string::npos);
  }
}

TEST(PictureConversion, EscapePartWayRestoresTheDocument) {
  GreyConversionResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "s.pdf", BlueStencilPdf());
  ASSERT_TRUE(form.openthePDFnow(dir / "s.pdf"));
  form.InterpretPageAgain(0);
  const std::string before = testsupport::PageContent(form.pages[0]);
  std::vector<uint32_t> firstpixels;
  for (uint32_t i = 0; i < form.bilder.Count(); ++i) {
    form.DecodePictureOnDemand(i);
    firstpixels.push_back(form.bilder[i].di.poi ? getpixel(form.bilder[i].di, 0, 0) : 0);
  }
  // Escape as soon as a picture was converted.
  QTimer escape;
  escape.setInterval(0);
  QObject::connect(&escape, &QTimer::timeout, [&form] {
    for (uint32_t i = 0; i < form.bilder.Count(); ++i)
      if (form.bilder[i].changed) form.escapepressed = true;
  });
  escape.start();
  form.Action2Execute();
  escape.stop();
  EXPECT_EQ(testsupport::PageContent(form.pages[0]), before);
  // The pictures hold their own pixels again (decoded anew where the pass dropped them).
  for (uint32_t i = 0; i < form.bilder.Count(); ++i) {
    EXPECT_FALSE(form.bilder[i].changed) << i;
    form.DecodePictureOnDemand(i);
    EXPECT_EQ(form.bilder[i].di.poi ? getpixel(form.bilder[i].di, 0, 0) : 0, firstpixels[i]) << i;
  }
  EXPECT_FALSE(form.modifieddocument);
  // The same document saved renders its colours.
  const QImage page = RenderPageOne(testsupport::SaveCheckedCopy(form, dir / "kept.pdf"), dir.path());
  EXPECT_EQ(page.pixel(100, 100) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(page.pixel(10, 190) & 0xFFFFFF, 0xFF0000u);
}

namespace {

// Three pages, each a red square (as RGB or CMYK) and a line of invisible text.
std::string ColourPagesPdf(const std::string& fill) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  for (int i = 0; i < 3; ++i)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(6 + i) +
          " 0 R /Resources << /Font << /F1 9 0 R >> >> >>");
  for (int i = 0; i < 3; ++i)
    d.Add(minipdf::Stream("", fill + " 20 20 60 60 re f\nBT /F1 12 Tf 3 Tr 20 150 Td (Hidden " +
                                  std::to_string(i + 1) + ") Tj ET\n"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return d.Build();
}

struct RepairConversionCase {
  const char* action;
  const char* fill;     // the square's colour operator in the file
  const char* written;  // what each page's content holds once converted
  bool cmykbefore, cmykafter;  // "Use CMYK colors" before and after
};

const RepairConversionCase kRepairConversions[] = {
    {"ConvertToCMYK", "1 0 0 rg", "0 1 1 0 k", false, true},
    {"ConvertToRGB", "0 1 1 0 k", "1 0 0 rg", true, false},
    {"Action20", "1 0 0 rg", "0 Tr", true, true},
};

// The case's colour pages opened, with "Use CMYK colors" as the case starts it.
bool OpenColourPages(TMainForm& form, const testsupport::TempDir& dir, const RepairConversionCase& c) {
  testsupport::WriteBytes(dir / "c.pdf", ColourPagesPdf(c.fill));
  if (!form.openthePDFnow(dir / "c.pdf")) return false;
  form.UseCMYK->setChecked(c.cmykbefore);
  return true;
}

}  // namespace

TEST(PictureConversion, RepairConversionsConvertEveryPage) {
  for (const RepairConversionCase& c : kRepairConversions) {
    SCOPED_TRACE(c.action);
    GreyConversionResponder responder;
    TMainForm form;
    testsupport::TempDir dir;
    ASSERT_TRUE(OpenColourPages(form, dir, c));
    QAction* command = form.Act(QString::fromLatin1(c.action));
    ASSERT_TRUE(command && command->isEnabled());
    command->trigger();
    for (uint32_t i = 0; i < form.pages.Count(); ++i)
      EXPECT_NE(testsupport::PageContent(form.pages[i]).find(c.written), std::string::npos) << i;
    EXPECT_EQ(form.UseCMYK->isChecked(), c.cmykafter);
    EXPECT_TRUE(form.modifieddocument);
    const fs::path saved = testsupport::SaveCheckedCopy(form, dir / "converted.pdf");
    EXPECT_NE(testsupport::Run({"pdftotext", saved.string(), "-"}).out.find("Hidden"), std::string::npos);
  }
}

TEST(PictureConversion, RepairConversionsPutPagesBackOnEscape) {
  for (const RepairConversionCase& c : kRepairConversions) {
    SCOPED_TRACE(c.action);
    GreyConversionResponder responder;
    TMainForm form;
    testsupport::TempDir dir;
    ASSERT_TRUE(OpenColourPages(form, dir, c));
    std::vector<std::string> before;
    for (uint32_t i = 0; i < form.pages.Count(); ++i) {
      form.InterpretPageAgain(static_cast<int32_t>(i));
      before.push_back(testsupport::PageContent(form.pages[i]));
    }
    const int32_t levels = form.pages[0].undolevels;
    const uint32_t entries = form.undopages.Count();
    // Escape once the first page holds its new content: the pass stops before the second.
    QTimer escape;
    escape.setInterval(0);
    bool pressed = false;
    QObject::connect(&escape, &QTimer::timeout, [&] {
      if (form.pages[0].changed && !pressed) pressed = form.escapepressed = true;
    });
    escape.start();
    form.Act(QString::fromLatin1(c.action))->trigger();
    escape.stop();
    ASSERT_TRUE(pressed);
    for (uint32_t i = 0; i < form.pages.Count(); ++i) {
      EXPECT_EQ(testsupport::PageContent(form.pages[i]), before[i]) << i;
      EXPECT_FALSE(form.pages[i].changed) << i;
    }
    EXPECT_FALSE(form.modifieddocument);
    EXPECT_FALSE(form.escapepressed);
    EXPECT_EQ(form.UseCMYK->isChecked(), c.cmykbefore);
    // The pass leaves no undo level behind: an edit made now and undone gives back the page as
    // it was, not the cancelled conversion's content.
    EXPECT_EQ(form.undopages.Count(), entries);
    TPageRec& first = form.pages[0];
    EXPECT_EQ(first.undolevels, levels);
    if (first.undolevels == 0) form.SaveForUndo(1);
    TDocument::WrapPageContent(first, "q ", " Q");
    form.SaveForUndo(1);
    form.ReStoreFromUndo();
    EXPECT_EQ(testsupport::PageContent(first), before[0]);
    // Saved, the file still holds the colour it had.
    const fs::path saved = testsupport::SaveCheckedCopy(form, dir / "kept.pdf");
    const QImage page = RenderPageOne(saved, dir.path());
    const QRgb red = page.pixel(50, 150);
    EXPECT_TRUE(qRed(red) > 200 && qGreen(red) < 60 && qBlue(red) < 60) << std::hex << red;
  }
}
