// Faded text runs painted into the object layer only where their glyphs fall: every page is
// rendered twice, once with each faded run over the whole layer and once over its own box, and
// the two must agree pixel for pixel, whatever the run's matrix, mode, font or place.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "render/DibImage.h"
#include "render/PaintRun.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

const char* kFadedBackdrop =
    "1 0 0 rg 0 0 60 200 re f 0 0.6 0 rg 60 0 60 200 re f 0.2 0.2 1 rg 120 0 80 200 re f 0 g 0 90 200 4 re f ";

const char* kFadedFonts =
    "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> "
    "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 87 /LastChar 87 /Widths [0] >> "
    "/T3 6 0 R >> /ExtGState << /H << /ca 0.5 /CA 0.5 >> /M << /ca 0.3 /BM /Multiply >> >> ";

// A Type3 font whose one glyph, a box, reaches three sizes above and beside its origin.
const char* kFadedType3 =
    "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 3000 3000] /FontMatrix [0.001 0 0 0.001 0 0] "
    "/CharProcs << /box 7 0 R >> /Encoding << /Differences [65 /box] >> /FirstChar 65 /LastChar 65 "
    "/Widths [500] /Resources << >> >>";

// A 200 x 200 page over the backdrop: the fonts above, its content after the backdrop.
std::string FadedPage(const std::string& content) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + std::string(kFadedFonts) +
        " >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", kFadedBackdrop + content));
  d.Add("<< >>");
  d.Add(kFadedType3);
  d.Add(minipdf::Stream("", "500 0 0 0 3000 3000 d1 0 0 3000 3000 re f"));
  return d.Build();
}

struct FadedRenderer {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  FadedRenderer() { gdi::SetScreenLogPixels(96); }

  bool Open(const std::string& bytes) {
    const auto p = dir / "faded.pdf";
    testsupport::WriteBytes(p, bytes);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", p.string()}).status, 0);
    return form.openthePDFnow(p);
  }
  QImage Paint(bool wholelayer) {
    TextLayerPainting() = {};
    TextLayerPainting().whole = wholelayer;
    gdi::TCanvas nowhere;
    bool again = true;
    for (int pass = 0; again && pass < 3; ++pass)
      form.PaintPage(nowhere, 1, 100, false, 1, 0, 0, again, nullptr, false, true);
    const TTextLayerPainting counts = TextLayerPainting();
    TextLayerPainting() = {};
    last = counts;
    return DibImage(form.theconvertdib).convertToFormat(QImage::Format_RGB888);
  }
  TTextLayerPainting last;
};

int DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

}  // namespace

TEST(FadedTextLayer, OwnBoxPaintsAsTheWholeLayer) {
  struct Case {
    const char* name;
    std::string content;
    bool select;  // every object selected: the runs carry their marks
    // Whether every faded run keeps to its guessed box (false: some run is painted again over
    // the whole layer, which must give the same pixels too).
    bool guessholds;
  } cases[] = {
      {"plain", "/H gs 0 0 1 rg BT /F1 24 Tf 20 100 Td (Faded) Tj ET", false, true},
      {"plain, selected", "/H gs 0 0 1 rg BT /F1 24 Tf 20 100 Td (Faded) Tj ET", true, true},
      {"rotated", "/H gs 0.8 0 0.8 rg q 0.7071 0.7071 -0.7071 0.7071 100 40 cm BT /F1 20 Tf 0 0 Td (Turned) Tj ET Q",
       false, true},
      {"skewed and mirrored", "/H gs 0 0 0 rg BT /F1 18 Tf 1 0 0.6 -1 30 150 Tm (Slanted) Tj ET", false, true},
      {"stroked", "/H gs 0 0 1 RG 3 w BT 1 Tr /F1 40 Tf 10 60 Td (Out) Tj ET", false, true},
      {"filled and stroked", "/H gs 1 1 0 rg 0 0 0 RG 2 w BT 2 Tr /F1 40 Tf 10 120 Td (Both) Tj ET", true, true},
      {"Type3", "/H gs 0 1 0 rg BT /T3 20 Tf 40 40 Td (AA) Tj ET", false, false},
      // Three times as wide as its size and no advance: beyond the guess.
      {"a glyph reaching far beyond its size", "/H gs 0 0 0 rg BT /F2 30 Tf 300 Tz 60 80 Td (W) Tj ET", false, false},
      {"raised far above its line", "/H gs 0 0 0 rg BT /F1 12 Tf 40 20 Td 120 Ts (High) Tj ET", false, true},
      {"at the surface's edges",
       "/H gs 0 0 1 rg BT /F1 30 Tf -12 190 Td (Edge) Tj 150 -190 Td (Edge) Tj ET", true, true},
      {"overlapping runs",
       "/H gs 1 0 0 rg BT /F1 36 Tf 20 90 Td (ABC) Tj ET 0 0 1 rg BT /F1 36 Tf 30 95 Td (ABC) Tj ET "
       "/M gs 0 1 0 rg BT /F1 36 Tf 25 85 Td [(A) -200 (B) 300 (C)] TJ ET",
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FadedRenderer r;
    ASSERT_TRUE(r.Open(FadedPage(c.content)));
    if (c.select) {
      for (uint32_t i = 0; i < r.form.texte.Count(); ++i) r.form.texte[i].selected = r.form.texte[i].objtyp == kObjText;
      r.form.globalselected = true;
      // The marks take their places in a first paint.
      r.Paint(true);
    }
    const QImage whole = r.Paint(true);
    EXPECT_EQ(r.last.guessed, 0);
    const QImage own = r.Paint(false);
    EXPECT_GT(r.last.guessed, 0);
    if (c.guessholds) EXPECT_EQ(r.last.again, 0);
    else EXPECT_GT(r.last.again, 0);
    EXPECT_EQ(DifferingPixels(own, whole), 0);
  }
}
