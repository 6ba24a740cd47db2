// Graphics state dictionaries applied one after another: each "gs" changes only the keys its
// dictionary holds, so alphas, blend mode and soft mask set earlier stay in force until changed
// or until "Q". Every square of one page is compared with Poppler's render at its centre.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "render/DibImage.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// Half-transparent fills, a blend mode, line width only, a weaker fill alpha, the normal mode,
// a soft mask of half luminance, and the removal of the soft mask.
const char* kResources =
    "/ExtGState << /A << /ca 0.5 /CA 0.5 >> /B << /BM /Multiply >> /W << /LW 3 >> /C << /ca 0.25 >> "
    "/N << /BM /Normal >> /S << /SMask << /S /Luminosity /G 5 0 R >> >> /Z << /SMask /None >> >>";

struct Case {
  const char* name;
  const char* state;  // the operators between "q" and the fill
};

const Case kCases[] = {
    {"alpha, then a blend mode alone", "/A gs /B gs"},
    {"alpha, then a line width alone", "/A gs /W gs"},
    {"alpha replaced by a later one", "/A gs /C gs"},
    {"blend mode, then alpha alone", "/B gs /A gs"},
    {"blend mode replaced by Normal", "/A gs /B gs /N gs"},
    {"alpha ended by Q", "q /A gs Q /B gs"},
    {"soft mask, then a line width alone", "/S gs /W gs"},
    {"soft mask, then alpha alone", "/S gs /C gs"},
    {"soft mask removed", "/S gs /A gs /Z gs"},
};

std::string Document() {
  std::string content = "1 0 0 rg 0 0 400 40 re f\n";
  for (size_t i = 0; i < std::size(kCases); ++i)
    content += "q " + std::string(kCases[i].state) + " 0.2 0.6 1 rg " + std::to_string(5 + 40 * i) + " 5 30 30 re f Q\n";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 40] /Resources << " + std::string(kResources) +
        " >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 400 40] /Group << /S /Transparency /CS /DeviceRGB >>",
                        "0.5 g 0 0 400 40 re f"));
  return d.Build();
}

}  // namespace

TEST(ExtGStateSequence, EachStateChangesOnlyItsKeysLikePoppler) {
  if (!testsupport::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  testsupport::Responder responder;
  TempDir dir;
  const auto pdf = dir / "states.pdf";
  testsupport::WriteBytes(pdf, Document());
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", pdf.string()}).status, 0);

  TMainForm form;
  gdi::SetScreenLogPixels(96);
  ASSERT_TRUE(form.openthePDFnow(pdf));
  gdi::TCanvas nowhere;
  bool again = true;
  for (int pass = 0; again && pass < 3; ++pass)
    form.PaintPage(nowhere, 1, 75, false, 1, 0, 0, again, nullptr, false, true);
  const QImage ours = DibImage(form.theconvertdib).convertToFormat(QImage::Format_RGB888);

  const auto stem = dir / "poppler";
  ASSERT_EQ(testsupport::Run({"pdftoppm", "-r", "72", "-png", "-singlefile", pdf.string(), stem.string()}).status, 0);
  const QImage poppler = QImage(QString::fromStdString(stem.string() + ".png")).convertToFormat(QImage::Format_RGB888);
  ASSERT_FALSE(ours.isNull());
  ASSERT_EQ(ours.size(), poppler.size());

  for (size_t i = 0; i < std::size(kCases); ++i) {
    const QPoint centre(static_cast<int>(20 + 40 * i), 20);
    const QRgb a = ours.pixel(centre), b = poppler.pixel(centre);
    const int diff = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    EXPECT_LE(diff, 8) << kCases[i].name << ": ours " << qRed(a) << "," << qGreen(a) << "," << qBlue(a) << " Poppler "
                       << qRed(b) << "," << qGreen(b) << "," << qBlue(b);
  }
}
