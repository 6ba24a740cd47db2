// "Remove white margins" on pages shown turned: the crop box lands around the content on the
// unturned page whatever the page's /Rotate.
#include <gtest/gtest.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <filesystem>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

TEST(PageWhiteMargins, CropBoxAroundTheContentOfTurnedPages) {
  for (int rotate : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotate);
    testsupport::Responder responder;
    testsupport::TempDir dir;
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Rotate " + std::to_string(rotate) +
          " /Contents 4 0 R >>");
    // A black block from 100, 500 to 300, 600: off-centre both ways, so a wrong turn shows.
    d.Add(minipdf::Stream("", "0 g 100 500 200 100 re f"));
    testsupport::WriteBytes(dir / "a.pdf", d.Build());
    TMainForm form;
    ASSERT_TRUE(form.openthePDFnow(dir / "a.pdf"));
    form.pageed->setValue(1);
    form.Act(QStringLiteral("RemoveWhiteMarginsAction"))->trigger();
    EXPECT_TRUE(responder.messages.empty());
    const TPageRec& page = form.pages[0];
    ASSERT_TRUE(page.hascropbox);
    EXPECT_NEAR(page.cropbox.x1, 100, 2);
    EXPECT_NEAR(page.cropbox.y1, 500, 2);
    EXPECT_NEAR(page.cropbox.x2, 300, 2);
    EXPECT_NEAR(page.cropbox.y2, 600, 2);
    EXPECT_EQ(page.rotate, rotate);
  }
}
