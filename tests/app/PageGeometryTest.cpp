// Page boxes and content placed by one matrix: crop margins, a margin around every page, scaling
// and moving content, the white-margin and dark-part bounds, and centring arithmetic. Written
// files are checked with qpdf and pdfinfo.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/MiniPdf.h"
#include "pages/PageContentBounds.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

std::string OnePage(const std::string& extra = "", const std::string& mediabox = "0 0 595 842") {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [" + mediabox + "] /Resources << /Font << /F1 3 0 R >> >> " +
        "/Contents 5 0 R " + extra + " >>");
  d.Add(minipdf::Stream("", "BT /F1 24 Tf 72 700 Td (page 1) Tj ET"));
  return d.Build();
}

// A 24-bit bottom-up white picture with dark pixels at the given (x, row) places.
std::vector<uint8_t> Picture(int w, int h, std::initializer_list<std::pair<int, int>> dark, uint8_t grey = 0) {
  std::vector<uint8_t> px(static_cast<size_t>(w * h * 3), 255);
  for (auto [x, y] : dark)
    for (int k = 0; k < 3; ++k) px[static_cast<size_t>((y * w + x) * 3 + k)] = grey;
  return px;
}

}  // namespace

TEST(PageCropMargins, MarginsAgainstTheMediaBoxSize) {
  TempDir dir;
  struct Case {
    const char* media;
    double left, right;
    bool applied;
  };
  // A media box from 72 is no inch wider: its width counts, not its right edge.
  for (const Case& c : std::initializer_list<Case>{{"0 0 595 842", 4, 3.3, false},
                                                   {"0 0 595 842", 4, 3.2, true},
                                                   {"72 72 667 914", 4, 3.3, false},
                                                   {"72 72 667 914", 4, 3.2, true}}) {
    SCOPED_TRACE(std::string(c.media) + " " + std::to_string(c.right));
    testsupport::WriteBytes(dir / "a.pdf", OnePage("", c.media));
    testsupport::TRecordingDocument doc;
    ASSERT_TRUE(doc.openthePDFnow(dir / "a.pdf"));
    TDocument::TCropMargins m;
    m.left = c.left;
    m.right = c.right;
    EXPECT_EQ(doc.SetCropMargins(1, m), c.applied);
    EXPECT_EQ(doc.pages[0].hascropbox, c.applied);
  }
}

TEST(PageCropMargins, OneInchEverySideWritesTheCropBox) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdfinfo")) GTEST_SKIP();
  TempDir dir;
  const std::string source = OnePage();
  testsupport::WriteBytes(dir / "a.pdf", source);
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(dir / "a.pdf"));
  ASSERT_TRUE(doc.SetCropMargins(1, TDocument::TCropMargins{1, 1, 1, 1}));
  const TDocument::TCropMargins back = TDocument::CropMarginsOf(doc.pages[0]);
  EXPECT_NEAR(back.left, 1, 1e-4);
  EXPECT_NEAR(back.top, 1, 1e-4);
  doc.notrealsave = 1;
  ASSERT_EQ(doc.SavePDFNEW(dir / "out.pdf"), 1);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", (dir / "out.pdf").string()}).status, 0);
  const std::string info = testsupport::Run({"pdfinfo", "-box", (dir / "out.pdf").string()}).out;
  EXPECT_NE(info.find("CropBox:            72.00    72.00   523.00   770.00"), std::string::npos) << info;
  EXPECT_EQ(testsupport::ReadText(dir / "a.pdf"), source);
}

TEST(PageCropMargins, MarginAroundEveryPageMovesBothCropCorners) {
  TempDir dir;
  testsupport::WriteBytes(dir / "a.pdf", OnePage());
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(dir / "a.pdf"));
  const double m = 2 / 25.4 * 72;
  EXPECT_EQ(doc.AddCropMargin(m, m), 0);
  const TPageRec& p = doc.pages[0];
  EXPECT_NEAR(p.mediabox.x2, 595 + 2 * m, 1e-3);
  EXPECT_NEAR(p.mediabox.y2, 842 + 2 * m, 1e-3);
  EXPECT_NEAR(p.cropbox.x1, m, 1e-3);
  EXPECT_NEAR(p.cropbox.x2, 595 + m, 1e-3);
  EXPECT_NEAR(p.cropbox.y2, 842 + m, 1e-3);
  EXPECT_EQ(testsupport::PageContent(p).rfind("1 0 0 1 5.66929133858267", 0), 0u);
}

TEST(PageContentPlacing, ScaleAndMovePrefixes) {
  TempDir dir;
  testsupport::WriteBytes(dir / "a.pdf", OnePage());
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(dir / "a.pdf"));
  ASSERT_TRUE(doc.ScalePageContent(1, 0.5));
  EXPECT_NEAR(doc.pages[0].mediabox.x2, 297.5, 1e-4);
  EXPECT_NEAR(doc.pages[0].mediabox.y2, 421, 1e-4);
  EXPECT_EQ(testsupport::PageContent(doc.pages[0]).rfind("0.50000000000000000 0 0 0.50000000000000000 0 0 cm\r\n", 0),
            0u);
  ASSERT_TRUE(doc.MovePageContent(1, 10 / 25.4 * 72, -10 / 25.4 * 72));
  EXPECT_EQ(testsupport::PageContent(doc.pages[0]).rfind("1 0 0 1 28.34645669291338", 0), 0u);
  EXPECT_NEAR(doc.pages[0].mediabox.x2, 297.5, 1e-4);
}

// A page whose content is not decoded keeps its boxes: new boxes around unmoved content would
// show it displaced.
TEST(PageContentPlacing, UndecodedContentKeepsBoxes) {
  TempDir dir;
  testsupport::WriteBytes(dir / "a.pdf", OnePage());
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(dir / "a.pdf"));
  doc.pages[0].contentdecoded = false;
  doc.errors.clear();
  EXPECT_FALSE(doc.ScalePageContent(1, 0.5));
  EXPECT_FALSE(doc.MovePageContent(1, 10, 10));
  EXPECT_EQ(doc.AddCropMargin(10, 10), 1);
  EXPECT_EQ(doc.pages[0].mediabox.x2, 595);
  EXPECT_FALSE(doc.pages[0].hascropbox);
  ASSERT_EQ(doc.errors.size(), 3u);
  EXPECT_EQ(doc.errors[0], TDocument::MessageText(53));
}

TEST(PageCropToPixels, MapsThroughTheVisibleBox) {
  TempDir dir;
  // The visible box starts at 72: the picture's pixel 0 is page unit 72.
  testsupport::WriteBytes(dir / "a.pdf", OnePage("/CropBox [72 72 372 472]"));
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(dir / "a.pdf"));
  ASSERT_TRUE(doc.CropToPixels(1, 300, 400, 28, 127, 28, 227));
  EXPECT_NEAR(doc.pages[0].cropbox.x1, 100, 1e-3);
  EXPECT_NEAR(doc.pages[0].cropbox.x2, 200, 1e-3);
  EXPECT_NEAR(doc.pages[0].cropbox.y1, 100, 1e-3);
  EXPECT_NEAR(doc.pages[0].cropbox.y2, 300, 1e-3);
  EXPECT_FALSE(doc.CropToPixels(1, 300, 400, 10, 5, 0, 10));
}

TEST(PageContentBounds, NonWhiteAndDark) {
  const auto px = Picture(10, 8, {{2, 1}, {7, 5}}, 254);
  const auto b = NonWhiteBounds(px.data(), 10, 8, 30);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->minx, 2);
  EXPECT_EQ(b->maxx, 7);
  EXPECT_EQ(b->miny, 1);
  EXPECT_EQ(b->maxy, 5);
  // Light grey is not dark at a threshold of 50 % (127); nothing dark and no picture give none.
  EXPECT_FALSE(DarkBounds(px.data(), 10, 8, 30, 127, false));
  const auto white = Picture(10, 8, {});
  EXPECT_FALSE(NonWhiteBounds(white.data(), 10, 8, 30));
  EXPECT_FALSE(DarkBounds(nullptr, 0, 0, 0, 127, false));
  // A thin column is ignored only when asked; with only thin columns nothing qualifies.
  const auto thin = Picture(10, 40, {{1, 3}, {5, 3}, {5, 4}, {5, 5}});
  EXPECT_EQ(DarkBounds(thin.data(), 10, 40, 30, 127, false)->minx, 1);
  EXPECT_EQ(DarkBounds(thin.data(), 10, 40, 30, 127, true)->minx, 5);
  const auto onlythin = Picture(10, 40, {{1, 3}});
  EXPECT_FALSE(DarkBounds(onlythin.data(), 10, 40, 30, 127, true));
}

TEST(PageCentring, ShiftsUseTheBoxSize) {
  // A box from 72 that is 451 wide: centring is measured within its width, not up to its edge.
  const TPageShift s = CentringShift(451, 698, 10, 20, 100, 200);
  EXPECT_DOUBLE_EQ(s.tx, (451 - 100) / 2.0 - 10);
  EXPECT_DOUBLE_EQ(s.ty, 20 - (698 - 200) / 2.0);
  // Dark part in the left half of a picture filling a 200 x 100 page: moved right only.
  const TViewShift v = ScannedPictureShift(TPixelBounds{0, 49, 0, 99}, 200, 100, 0, 0, 200, 100, 200, 100, true);
  EXPECT_GT(v.dx, 0);
  EXPECT_EQ(v.dy, 0);
}
