// Annotations on a page whose /Rotate is removed by turning its content: saved, their appearances
// must show as qpdf --flatten-rotation turns them, in Poppler's render of both files.
#include <gtest/gtest.h>

#include <QCheckBox>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

const std::string kRenderCompare = std::string(VELLUMOR_BINARY_DIR) + "/tests/rendercompare";

// One page, 300 x 200, turned by `rotate`: an L of page content, a square whose appearance is
// lopsided (so a stream left unturned shows), and a text field with an appearance of its own.
std::string TurnedPage(int rotate) {
  minipdf::Document d = minipdf::Pages(1, "/AcroForm << /Fields [6 0 R] >>", "0 0 300 200");
  d.objects[2].insert(d.objects[2].rfind(">>"), " /Rotate " + std::to_string(rotate) +
                                                     " /Contents 4 0 R /Annots [5 0 R 6 0 R] ");
  d.Add(minipdf::Stream("", "0 0 1 RG 4 w 20 20 m 20 120 l 80 120 l S"));  // 4
  d.Add("<< /Type /Annot /Subtype /Square /Rect [150 40 270 100] /C [1 0 0] /F 4 /AP << /N 7 0 R >> >>");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (t) /V (x) /F 4 /Rect [40 150 200 180] /AP << /N 8 0 R >> >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 120 60]",
                        "1 0 0 rg 0 0 40 60 re f 0 0.6 0 rg 40 45 80 15 re f"));  // 7
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 160 30]",
                        "0 0 0 RG 2 w 1 1 158 28 re S 0.5 g 2 2 30 26 re f"));  // 8
  return d.Build();
}

}  // namespace

TEST(TurnedAnnotations, AppearancesTurnAsQpdfFlattensTheRotation) {
  if (!testsupport::HaveTool("pdftoppm") || !fs::exists(kRenderCompare)) GTEST_SKIP() << "pdftoppm missing";
  testsupport::Responder responder;
  for (int rotate : {90, 180, 270}) {
    SCOPED_TRACE(rotate);
    testsupport::TempDir dir;
    const fs::path src = dir / "turned.pdf", ours = dir / "ours.pdf", theirs = dir / "qpdf.pdf";
    testsupport::WriteBytes(src, TurnedPage(rotate));
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", src.string()}).status, 0);
    ASSERT_EQ(testsupport::Run({"qpdf", "--flatten-rotation", src.string(), theirs.string()}).status, 0);
    TMainForm form;
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
    ASSERT_TRUE(form.openthePDFnow(src));
    form.pages.GetObject(0);
    EXPECT_EQ(form.RemoveLogicalRotation(), 0);
    ASSERT_EQ(form.SavePDFNEW(ours), 1);
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", ours.string()}).status, 0);
    for (const fs::path* f : {&ours, &theirs})
      testsupport::Run({"pdftoppm", "-r", "72", "-png", "-singlefile", f->string(), (dir / f->stem()).string()});
    const testsupport::CommandResult r =
        testsupport::Run({kRenderCompare, (dir / "ours.png").string(), (dir / "qpdf.png").string()});
    EXPECT_EQ(r.status, 0) << r.out;
  }
}
