// Comb fields saved with appearances the program makes, and drawn by the program when they have
// none: one character centred in each of the /MaxLen cells, placed by the quadding, where Poppler
// reads them in the flattened page and where the painted picture shows them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>

#include <cmath>
#include <sstream>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "platform/gdi/GdiFonts.h"
#include "render/DibImage.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// One comb field of five cells, 100 points wide from x = 100, without an appearance.
std::string CombForm(int quadding, const std::string& value, const std::string& flags, bool need = false) {
  minipdf::Document d = minipdf::Pages(1, std::string("/AcroForm << /Fields [4 0 R] ") +
                                              (need ? "/NeedAppearances true " : "") +
                                              "/DR << /Font << /Helv 5 0 R >> >> >>");
  d.objects[2].insert(d.objects[2].rfind(">>"), " /Annots [4 0 R] ");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (code) /F 4 /Ff " + flags + " /MaxLen 5 /Q " +
        std::to_string(quadding) + " /V (" + value + ") /DA (/Helv 12 Tf 0 g) /Rect [100 700 200 720] >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return d.Build();
}

// The centres of the words pdftotext -bbox finds, left to right.
std::vector<double> WordCentres(const fs::path& pdf) {
  std::istringstream html(testsupport::Run({"pdftotext", "-bbox", pdf.string(), "-"}).out);
  std::vector<double> centres;
  std::string line;
  while (std::getline(html, line)) {
    const size_t a = line.find("xMin=\""), b = line.find("xMax=\"");
    if (line.find("<word") == std::string::npos || a == std::string::npos || b == std::string::npos) continue;
    centres.push_back((std::stod(line.substr(a + 6)) + std::stod(line.substr(b + 6))) / 2);
  }
  return centres;
}

}  // namespace

TEST(CombFields, SavedAppearanceCentresOneCharacterPerCell) {
  struct Case {
    const char* label;
    int quadding;
    const char* value;
    const char* flags;
    std::vector<double> centres;
  };
  const Case cases[] = {
      {"left", 0, "abc", "16777216", {110, 130, 150}},
      {"centred", 1, "abc", "16777216", {130, 150, 170}},
      {"right", 2, "ab", "16777216", {170, 190}},
      {"longer than the cells", 0, "abcdefg", "16777216", {110, 130, 150, 170, 190}},
      // A multi-line field ignores the comb flag: its value stays one word.
      {"multi-line", 0, "abc", "16781312", {}},
  };
  testsupport::Responder responder;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    testsupport::TempDir dir;
    const fs::path src = dir / "comb.pdf", out = dir / "saved.pdf", flat = dir / "flat.pdf";
    testsupport::WriteBytes(src, CombForm(k.quadding, k.value, k.flags));
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", src.string()}).status, 0);
    TMainForm form;
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
    ASSERT_TRUE(form.openthePDFnow(src));
    ASSERT_EQ(form.SavePDFNEW(out), 1);
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
    const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=qpdf", out.string()}).out;
    EXPECT_NE(json.find("\"/MaxLen\": 5"), std::string::npos) << "the cell count is kept";
    ASSERT_EQ(testsupport::Run({"qpdf", "--flatten-annotations=all", out.string(), flat.string()}).status, 0);
    const std::vector<double> got = WordCentres(flat);
    if (k.centres.empty()) {
      EXPECT_EQ(got.size(), 1u);
      continue;
    }
    ASSERT_EQ(got.size(), k.centres.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], k.centres[i], 1.0) << i;
  }
}

// Without an appearance the program draws the field itself: the dark columns of the field's band
// gather around the cell centres.
TEST(CombFields, DrawnFieldSpreadsOverTheCells) {
  struct Case {
    int quadding;
    const char* value;
    std::vector<int> centres;  // pixels at 72 dpi
  };
  const Case cases[] = {{0, "111", {110, 130, 150}}, {1, "11", {130, 150}}, {2, "1", {190}}};
  testsupport::Responder responder;
  gdi::SetScreenLogPixels(96);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.quadding);
    testsupport::TempDir dir;
    testsupport::WriteBytes(dir / "comb.pdf", CombForm(k.quadding, k.value, "16777216", true));
    TMainForm form;
    form.ShowPDFCheck->setChecked(false);
    ASSERT_TRUE(form.openthePDFnow(dir / "comb.pdf"));
    gdi::TCanvas nowhere;
    bool again = true;
    for (int pass = 0; again && pass < 3; ++pass)
      form.PaintPage(nowhere, 1, 72 / 96.0f * 100, false, 1, 0, 0, again, nullptr, false, true);
    const QImage page = DibImage(form.theconvertdib).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(page.width(), 612);
    // Runs of columns holding a dark pixel inside the field (x 100 to 200, y 792 - 720 to
    // 792 - 700), clear of the dotted frame the view draws around fields.
    std::vector<int> got;
    int start = -1;
    for (int x = 102; x <= 198; ++x) {
      bool dark = false;
      for (int y = 75; x < 198 && y < 89 && !dark; ++y) dark = qGray(page.pixel(x, y)) < 128;
      if (dark && start < 0) start = x;
      if (!dark && start >= 0) {
        got.push_back((start + x - 1) / 2);
        start = -1;
      }
    }
    ASSERT_EQ(got.size(), k.centres.size());
    // The view lays the cells over the field's inner box, two pixels in from each side.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], k.centres[i], 3) << i;
  }
}
