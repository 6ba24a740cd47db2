// Painting text runs: runs built from fixture fonts (an embedded program through FreeType, an
// installed font drawn with TextOutW or loaded as the font's program, Type3 glyph procedures)
// are painted into a page image and compared with pdftoppm's rendering of a one-line PDF that
// shows the same text with the same font at the same resolution. The comparison is of ink
// masks: each image's ink must lie within a pixel of the other's.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <QImage>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "fonts/FontNameMatch.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/GdiFonts.h"
#include "render/BitmapPart.h"
#include "render/LayerCompositing.h"
#include "support/FontFiles.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::kLiberationSans;
using testsupport::Run;
using testsupport::TempDir;

namespace {


constexpr int kDpi = 144;           // two pixels per page unit
constexpr double kPageWidth = 400;  // page units
constexpr double kPageHeight = 160;

// Widths (1/1000 em) and metrics of a font file, read with FreeType.
struct FontMetrics {
  std::vector<float> widths = std::vector<float>(256, 0.0f);  // by code (WinAnsi = ASCII here)
  double winascent = 0;                                        // per em
  bool ok = false;

  explicit FontMetrics(const std::filesystem::path& file) {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return;
    if (FT_New_Face(lib, file.c_str(), 0, &face) == 0) {
      for (int c = 32; c < 127; ++c)
        if (FT_Load_Char(face, c, FT_LOAD_NO_SCALE) == 0)
          widths[c] = static_cast<float>(std::round(face->glyph->metrics.horiAdvance * 1000.0 / face->units_per_EM));
      auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      winascent = os2 ? os2->usWinAscent / static_cast<double>(face->units_per_EM) : 0.9;
      ok = true;
      FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
  }
};

// How a run stands on the page: the text matrix (Tm x CTM, without the font size), the Tf size
// and the horizontal scaling.
struct RunPlacement {
  const char* name;
  TMatrixx matrix;
  float tf;
  float tz;
};

const RunPlacement kPlacements[] = {
    {"plain", {1, 0, 0, 1, 20, 60}, 24, 100},
    {"rotated", {0.8660254f, 0.5f, -0.5f, 0.8660254f, 60, 20}, 20, 100},
    {"scaled", {1.5f, 0, 0, 1.5f, 20, 50}, 16, 100},
    {"small", {1, 0, 0, 1, 20, 60}, 7, 100},
    {"stretched", {1, 0, 0, 1, 20, 60}, 20, 140},
};

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s = buf;
  for (auto& c : s)
    if (c == ',') c = '.';  // the German rerun prints a comma
  return s;
}

// A one-page PDF showing `text` in Liberation Sans, embedded or (embed false) named Arial.
// Objects 1 to 4 of a one-page PDF showing `text` placed as `at` in font /F1, object 5.
void AddLinePage(minipdf::Document& d, const RunPlacement& at, const std::string& text) {
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Num(kPageWidth) + " " + Num(kPageHeight) +
        "] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>");
  const TMatrixx& m = at.matrix;
  d.Add(minipdf::Stream("", "q " + Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " + Num(m.e) +
                                " " + Num(m.f) + " cm BT /F1 " + Num(at.tf) + " Tf " + Num(at.tz) + " Tz 0 0 Td (" +
                                text + ") Tj ET Q"));
}

std::string OneLinePdf(const FontMetrics& metrics, const RunPlacement& at, const std::string& text, bool embed) {
  minipdf::Document d;
  AddLinePage(d, at, text);
  std::string widths;
  for (int c = 32; c < 127; ++c) widths += std::to_string(static_cast<int>(metrics.widths[c])) + " ";
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /" + std::string(embed ? "LiberationSans" : "Arial") +
        " /FirstChar 32 /LastChar 126 /Widths [" + widths + "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>");
  d.Add("<< /Type /FontDescriptor /FontName /" + std::string(embed ? "LiberationSans" : "Arial") +
        " /Flags 32 /FontBBox [-1000 -300 3000 1100] /ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 700"
        " /StemV 80" + std::string(embed ? " /FontFile2 7 0 R" : "") + " >>");
  if (embed) {
    const std::vector<uint8_t> bytes = testsupport::ReadBytes(kLiberationSans);
    d.Add(minipdf::Stream("/Length1 " + std::to_string(bytes.size()), std::string(bytes.begin(), bytes.end())));
  }
  return d.Build();
}

// pdftoppm's rendering in grey; a null image when it cannot run.
QImage Oracle(const std::string& pdf) {
  TempDir dir;
  testsupport::WriteBytes(dir / "line.pdf", pdf);
  if (Run({"qpdf", "--check", (dir / "line.pdf").string()}).status != 0) return {};
  const auto r = Run({"pdftoppm", "-r", std::to_string(kDpi), "-gray", "-singlefile", (dir / "line.pdf").string(),
                      (dir / "out").string()});
  if (r.status != 0) return {};
  QImage image(QString::fromStdString((dir / "out.pgm").string()));
  return image.convertToFormat(QImage::Format_Grayscale8);
}

// Ink agreement of two grey images of one size: the share of each image's ink pixels that have
// ink of the other within one pixel, the smaller of the two; and the ink pixel counts.
struct InkMatch {
  double overlap = 0;
  int64_t inka = 0, inkb = 0;
};

InkMatch CompareInk(const QImage& a, const QImage& b) {
  InkMatch m;
  if (a.size() != b.size()) return m;
  auto ink = [](const QImage& img, int x, int y) { return img.constScanLine(y)[x] < 160; };
  auto near = [&](const QImage& img, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int xx = x + dx, yy = y + dy;
        if (xx >= 0 && yy >= 0 && xx < img.width() && yy < img.height() && ink(img, xx, yy)) return true;
      }
    return false;
  };
  int64_t hitsa = 0, hitsb = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (ink(a, x, y)) {
        ++m.inka;
        if (near(b, x, y)) ++hitsa;
      }
      if (ink(b, x, y)) {
        ++m.inkb;
        if (near(a, x, y)) ++hitsb;
      }
    }
  if (m.inka == 0 || m.inkb == 0) return m;
  m.overlap = std::min(static_cast<double>(hitsa) / m.inka, static_cast<double>(hitsb) / m.inkb);
  return m;
}

void ExpectSameInk(const QImage& ours, const QImage& oracle, const std::string& what) {
  ASSERT_FALSE(oracle.isNull()) << "pdftoppm and qpdf are needed";
  const InkMatch m = CompareInk(ours.convertToFormat(QImage::Format_Grayscale8), oracle);
  EXPECT_GT(m.inkb, 100) << what;
  EXPECT_GE(m.overlap, 0.9) << what << ": ink " << m.inka << " vs " << m.inkb;
  EXPECT_NEAR(static_cast<double>(m.inka) / std::max<int64_t>(m.inkb, 1), 1.0, 0.3) << what;
}

struct Painter {
  testsupport::Responder responder;
  TMainForm form;
  FontMetrics metrics{kLiberationSans};

  Painter() { gdi::SetScreenLogPixels(96); }

  int32_t AddFont(const std::u16string& facename) {
    TFontRec* font = form.fonts.Add();
    font->facename = facename;
    font->fonttype = 2;
    font->istruetype = true;
    font->hasencoding = true;
    font->encodingindex = 2;
    font->bboxwidth = font->bboxheight = 1;
    font->resnames = std::make_unique<TDynaArray<std::u16string>>(&form.aname);
    font->usepages = std::make_unique<TDynaArray<int32_t>>(&form.afpage);
    font->glyphprocs = std::make_unique<TDynaArray<TGlyphProc>>(&form.achar);
    font->tounicode = std::make_unique<TDynaArray<TToUnicodeRange>>(&form.aunicode);
    for (int c = 0; c < 256; ++c) {
      font->widths[c] = metrics.widths[c];
      font->haswidth[c] = c >= 32 && c < 127;
    }
    return static_cast<int32_t>(form.fonts.Count() - 1);
  }

  // The embedded program of Liberation Sans, opened the way embedded programs are.
  int32_t AddEmbeddedFont() {
    const int32_t nr = AddFont(u"LiberationSans");
    TFontRec* font = form.fonts.GetObject(static_cast<uint32_t>(nr));
    const std::vector<uint8_t> bytes = testsupport::ReadBytes(kLiberationSans);
    auto program = std::make_shared<std::vector<uint8_t>>(bytes);
    font->program = program;
    font->programlen = static_cast<int32_t>(bytes.size());
    font->hasprogramlen = true;
    font->embedded = true;
    form.LoadFontFaceNow(program);
    return nr;
  }

  ttext* AddRun(int32_t fontnr, const std::u16string& codes, const RunPlacement& at, bool withwidths = true) {
    ttext* run = form.texte.Add();
    run->objtyp = 0;
    run->textobj = std::make_unique<TTextObj>();
    run->textobj->ntext = codes;
    run->textobj->text = codes;
    run->textobj->hscale = at.tz;
    run->fontnr = fontnr;
    run->fsizeTf = at.tf;
    const float scale = std::sqrt(std::fabs(at.matrix.a * at.matrix.d - at.matrix.b * at.matrix.c));
    run->fsize = at.tf * scale;
    run->hoch = static_cast<float>(run->fsize * metrics.winascent);
    run->alpha = static_cast<float>(std::atan2(at.matrix.b, at.matrix.a) * 180 / M_PI);
    run->matrix2 = at.matrix;
    if (withwidths) {
      for (char16_t c : codes) run->wids.push_back(metrics.widths[c & 0xFF] / 1000 * at.tf);
      run->adds.assign(codes.size(), 0.0f);
    }
    return run;
  }

  // Paints the run at kDpi onto a white page image, reference point (e, f + hoch).
  QImage Paint(ttext* run, QImage image = {}) {
    if (image.isNull()) {
      image = QImage(static_cast<int>(kPageWidth * kDpi / 72), static_cast<int>(kPageHeight * kDpi / 72),
                     QImage::Format_ARGB32);
      image.fill(Qt::white);
    }
    gdi::TCanvas canvas(&image);
    form.atext = run;
    const float xpp = run->matrix2.e, ypp = run->matrix2.f + run->hoch;
    form.OutText(canvas, 100, image.height(), kDpi, xpp, ypp, 0, 0, 0, -1, false, nullptr, false, false, 0, 0, 0, 0,
                 xpp, ypp);
    return image;
  }

  void SetEmbeddedFonts(bool on) { form.EmbFontCheck->setChecked(on); }
};

const std::u16string kLine = u"Hamburgefonstiv 0123";

}  // namespace

TEST(TextPaintingOracle, EmbeddedProgramThroughFreeTypeMatchesPdftoppm) {
  Painter p;
  ASSERT_TRUE(p.metrics.ok) << "fonts-liberation2 is needed";
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = p.AddEmbeddedFont();
  ASSERT_TRUE(p.form.fonts[fontnr].hasface);
  for (const RunPlacement& at : kPlacements) {
    ttext* run = p.AddRun(fontnr, kLine, at);
    const QImage ours = p.Paint(run);
    ExpectSameInk(ours, Oracle(OneLinePdf(p.metrics, at, "Hamburgefonstiv 0123", true)), at.name);
  }
}

TEST(TextPaintingOracle, InstalledFontWithTextOutMatchesPdftoppm) {
  // Without embedded fonts every run is drawn with the installed face of its name.
  Painter p;
  ASSERT_TRUE(p.metrics.ok) << "fonts-liberation2 is needed";
  p.SetEmbeddedFonts(false);
  const int32_t fontnr = p.AddEmbeddedFont();  // its program is not used
  for (const RunPlacement& at : kPlacements) {
    if (at.tz != 100) continue;  // the Windows way places characters but does not stretch them
    p.form.fonts[fontnr].facename = u"Arial";
    ttext* run = p.AddRun(fontnr, kLine, at);
    const QImage ours = p.Paint(run);
    ExpectSameInk(ours, Oracle(OneLinePdf(p.metrics, at, "Hamburgefonstiv 0123", true)), at.name);
  }
}

TEST(TextPaintingOracle, InstalledFontWithoutWidthsIsDrawnInOneGo) {
  Painter p;
  ASSERT_TRUE(p.metrics.ok);
  p.SetEmbeddedFonts(false);
  const int32_t fontnr = p.AddFont(u"Arial");
  const RunPlacement at = kPlacements[0];
  ttext* run = p.AddRun(fontnr, kLine, at, false);
  const QImage ours = p.Paint(run);
  ExpectSameInk(ours, Oracle(OneLinePdf(p.metrics, at, "Hamburgefonstiv 0123", true)), "without widths");
  // The marking is as long as the string measured in the run font.
  const double s = kDpi / 72.0;
  double expected = 0;
  for (char16_t c : kLine) expected += p.metrics.widths[c] / 1000.0 * at.tf;
  EXPECT_NEAR((run->screenrre.right - run->screenrre.left) / s, expected, 2.5);
}

TEST(TextPaintingOracle, InstalledProgramBecomesTheFontsFace) {
  // A font without a program gets the installed font's file as its face and takes the FreeType
  // way from the first run on.
  Painter p;
  ASSERT_TRUE(p.metrics.ok);
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = p.AddFont(u"Arial");
  for (const RunPlacement& at : {kPlacements[0], kPlacements[1]}) {
    ttext* run = p.AddRun(fontnr, kLine, at);
    const QImage ours = p.Paint(run);
    const TFontRec& font = p.form.fonts[fontnr];
    ASSERT_TRUE(font.hasface);
    EXPECT_TRUE(font.frominstalled);
    EXPECT_FALSE(font.installfailed);
    EXPECT_EQ(font.programlen, static_cast<int32_t>(std::filesystem::file_size(kLiberationSans)));
    ExpectSameInk(ours, Oracle(OneLinePdf(p.metrics, at, "Hamburgefonstiv 0123", true)), at.name);
  }
}

TEST(TextPaintingOracle, TheComparisonSeesAWrongRun) {
  // The check itself: a run painted elsewhere or with other text does not pass.
  Painter p;
  ASSERT_TRUE(p.metrics.ok);
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = p.AddEmbeddedFont();
  const QImage oracle = Oracle(OneLinePdf(p.metrics, kPlacements[0], "Hamburgefonstiv 0123", true));
  ASSERT_FALSE(oracle.isNull());
  RunPlacement moved = kPlacements[0];
  moved.matrix.e += 3;
  const QImage shifted = p.Paint(p.AddRun(fontnr, kLine, moved));
  EXPECT_LT(CompareInk(shifted.convertToFormat(QImage::Format_Grayscale8), oracle).overlap, 0.8);
  RunPlacement larger = kPlacements[0];
  larger.tf = 26;
  const QImage other = p.Paint(p.AddRun(fontnr, kLine, larger));
  EXPECT_LT(CompareInk(other.convertToFormat(QImage::Format_Grayscale8), oracle).overlap, 0.8);
}

TEST(TextPaintingOracle, OutlinesInAPathBracketFillLikeTheGlyphs) {
  // With addpath nothing is drawn as pixels: the glyph outlines become the canvas's path, which
  // filled gives the text again.
  Painter p;
  ASSERT_TRUE(p.metrics.ok);
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = p.AddEmbeddedFont();
  const RunPlacement& at = kPlacements[1];
  ttext* run = p.AddRun(fontnr, kLine, at);
  QImage image(static_cast<int>(kPageWidth * kDpi / 72), static_cast<int>(kPageHeight * kDpi / 72),
               QImage::Format_ARGB32);
  image.fill(Qt::white);
  const QImage blank = image;
  gdi::TCanvas canvas(&image);
  p.form.atext = run;
  const float xpp = run->matrix2.e, ypp = run->matrix2.f + run->hoch;
  canvas.BeginPath();
  p.form.OutText(canvas, 100, image.height(), kDpi, xpp, ypp, 0, 0, 0, -1, false, nullptr, true, false, 0, 0, 0, 0,
                 xpp, ypp);
  canvas.EndPath();
  EXPECT_EQ(image, blank);
  ASSERT_FALSE(canvas.Path().isEmpty());
  canvas.SetBrushColor(gdi::RGB(0, 0, 0));
  canvas.SetPen(gdi::RGB(0, 0, 0));
  canvas.FillPath();
  ExpectSameInk(image, Oracle(OneLinePdf(p.metrics, at, "Hamburgefonstiv 0123", true)), "outlines");
}

TEST(TextPainting, FreeTypeBlendsEveryPixelOfTheGlyphBox) {
  // Coverage 0 still turns white (255) into 254 on the canvas; full coverage gives the text
  // colour exactly.
  Painter p;
  ASSERT_TRUE(p.metrics.ok);
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = p.AddEmbeddedFont();
  const QImage image = p.Paint(p.AddRun(fontnr, u"W", kPlacements[0])).convertToFormat(QImage::Format_RGB32);
  int64_t white = 0, almostwhite = 0, black = 0, other = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int v = qRed(image.pixel(x, y));
      (v == 255 ? white : v == 254 ? almostwhite : v == 0 ? black : other)++;
    }
  EXPECT_GT(almostwhite, 0);
  EXPECT_GT(black, 0);
  EXPECT_GT(white, image.width() * image.height() / 2);
}

TEST(TextPainting, BitmapBlendMarksCoveredPixels) {
  // Straight into the page bitmap: rows and columns are taken relative to the window's start,
  // column 0 is never written, every pixel of a glyph's box takes the blend and the fourth byte
  // takes the glyph's coverage as the page's alpha (LayerCompositing.h): over bare paper it
  // rises where the glyph covers the pixel and stays where it does not.
  Painter p;
  ASSERT_TRUE(p.metrics.ok);
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = p.AddEmbeddedFont();
  RunPlacement at = kPlacements[0];
  at.matrix.e = 0;  // the first glyph starts at the page's left edge
  ttext* run = p.AddRun(fontnr, u"HH", at);

  TBitmapPart bit;
  bit.SetPhysicalWidth(200);
  bit.SetPhysicalHeight(150);
  bit.SetLogicalWidth(800);
  bit.SetLogicalHeight(320);
  bit.SetStartPosX(4);  // the H's first columns fall on physical columns -1, 0, 1 ...
  bit.SetStartPosY(100);
  // The fourth byte is a marker QImage::fill would overwrite on this format: set it byte by byte.
  for (int y = 0; y < bit.PhysicalHeight(); ++y) {
    uint8_t* row = bit.GetScanline(y);
    for (int x = 0; x < bit.PhysicalWidth(); ++x)
      row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 255, row[x * 4 + 3] = kPaper;
  }
  p.form.atext = run;
  const float xpp = run->matrix2.e, ypp = run->matrix2.f + run->hoch;
  p.form.OutText(bit.Canvas(), 100, 320, kDpi, xpp, ypp, 0, 0, 0, -1, true, &bit, false, false, 0, 0, 0, 0, xpp,
                 ypp);

  int64_t covered = 0, uncovered = 0, untouched = 0;
  for (int y = 0; y < bit.PhysicalHeight(); ++y) {
    const uint8_t* row = bit.GetScanline(y);
    for (int x = 0; x < bit.PhysicalWidth(); ++x) {
      const uint8_t* px = row + x * 4;
      if (px[3] > kPaper) {
        ++covered;
        EXPECT_LT(px[0], 255);
      } else if (px[0] < 255) {  // 255 x 255 >> 8 per glyph box: in a box, not covered
        ++uncovered;
        EXPECT_GE(px[0], 253);
        EXPECT_EQ(px[3], kPaper);
      } else {
        ++untouched;
        EXPECT_EQ(px[3], kPaper);
        EXPECT_EQ(px[0], 255);
      }
    }
  }
  EXPECT_GT(covered, 100);
  EXPECT_GT(uncovered, 0);
  EXPECT_GT(untouched, 0);
  // The baseline lies at logical row 320 - 60 x 2 = 200, physical row 100; the H stands on it.
  auto rowcovered = [&](int y) {
    const uint8_t* row = bit.GetScanline(y);
    for (int x = 0; x < bit.PhysicalWidth(); ++x)
      if (row[x * 4 + 3] > kPaper) return true;
    return false;
  };
  EXPECT_TRUE(rowcovered(98));
  EXPECT_FALSE(rowcovered(103));
  // Column 0 of the bitmap is never written.
  for (int y = 0; y < bit.PhysicalHeight(); ++y) EXPECT_EQ(bit.GetScanline(y)[0], 255);
}

TEST(TextPainting, InvisibleRunsAreMarkedButDrawnOnlyOnRequest) {
  Painter p;
  ASSERT_TRUE(p.metrics.ok);
  for (bool embedded : {true, false}) {
    p.SetEmbeddedFonts(embedded);
    const int32_t fontnr = p.AddEmbeddedFont();
    ttext* run = p.AddRun(fontnr, kLine, kPlacements[0]);
    run->textobj->rendermode = 3;
    p.form.showinvisibletext = false;
    QImage blank(static_cast<int>(kPageWidth * 2), static_cast<int>(kPageHeight * 2), QImage::Format_ARGB32);
    blank.fill(Qt::white);
    const QImage image = p.Paint(run, blank);
    EXPECT_EQ(image, blank) << embedded;
    EXPECT_LT(run->screenrre.left, run->screenrre.right) << embedded;
    p.form.showinvisibletext = true;
    EXPECT_NE(p.Paint(run, blank), blank) << embedded;
  }
}

TEST(TextPainting, RunsWithoutCodesOrNotTextChangeLittle) {
  Painter p;
  ASSERT_TRUE(p.metrics.ok);
  const int32_t fontnr = p.AddEmbeddedFont();
  ttext* empty = p.AddRun(fontnr, u"", kPlacements[0]);
  empty->screenrre = TScreenRect{1, 2, 3, 4};
  p.Paint(empty);
  EXPECT_EQ(empty->screenrre.left, 1);
  EXPECT_EQ(empty->screenrre.bottom, 4);

  ttext* path = p.form.texte.Add();
  path->objtyp = 2;
  p.Paint(path);
  EXPECT_EQ(path->screenrre.left, 99999999);
  EXPECT_EQ(path->screenrre.right, -99999999);
}

TEST(TextPainting, MarkingFollowsTheRunsAdvance) {
  // The marking quadrilateral runs along the text direction for the sum of the advances; the
  // screen rectangle holds its corners, moved by the page's pixel offsets.
  Painter p;
  ASSERT_TRUE(p.metrics.ok);
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = p.AddEmbeddedFont();
  ttext* run = p.AddRun(fontnr, u"HH", kPlacements[0]);
  p.form.divx = 5;
  p.form.divy = 7;
  p.Paint(run);
  const double s = kDpi / 72.0;
  const double advance = 2 * p.metrics.widths['H'] / 1000.0 * 24;
  const TTextMarkInt& m = run->selectedhhrect;
  EXPECT_NEAR(m.x4, 20 * s, 1);                   // start on the baseline
  EXPECT_NEAR(m.y4, (kPageHeight - 60) * s, 1);
  EXPECT_NEAR(m.x1 - m.x4, advance * s, 1);       // end on the baseline
  EXPECT_NEAR(m.y4 - m.y2, 24 * s, 1);            // the Tf size high
  EXPECT_EQ(run->screenrre.left, std::min(m.x4, m.x2) - 5);
  EXPECT_EQ(run->screenrre.bottom, std::max(m.y4, m.y1) - 7);
}

namespace {

// A Type3 font glyph: its code (named by /Differences as the same letter), its width in glyph
// units and its procedure (nullptr: named, but without a procedure).
struct PathGlyph {
  char code;
  int width;
  const char* proc;
};

// A Type3 font of those glyphs in a glyph space of `units` per em.
int32_t AddType3Font(Painter& p, float units, std::initializer_list<PathGlyph> glyphs) {
  const int32_t nr = p.AddFont(u"");
  TFontRec* font = p.form.fonts.GetObject(static_cast<uint32_t>(nr));
  font->istype3 = true;
  font->fonttype = 3;
  font->hascharprocs = true;
  font->hasfontmatrix = true;
  font->fontmatrix = {1 / units, 0, 0, 1 / units, 0, 0};
  font->bboxheight = units;
  for (const PathGlyph& g : glyphs) {
    const auto c = static_cast<unsigned char>(g.code);
    font->hasdiffname[c] = true;
    font->diffnames[c] = std::string(1, g.code);
    font->widths[c] = static_cast<float>(g.width);
    if (!g.proc) continue;
    TGlyphProc* proc = font->glyphprocs->Add();
    proc->name = u"/" + std::u16string(1, static_cast<char16_t>(g.code));
    proc->data.assign(g.proc, g.proc + std::strlen(g.proc));
    proc->datalen = static_cast<int32_t>(proc->data.size());
    proc->objects = std::make_unique<TDynaArray<ttext>>(&p.form.atext);
  }
  return nr;
}

// A Type3 font whose codes a, b, c are named /a, /b, /c by /Differences, with glyph procedures
// for /a and /b only, which show text in their own font again. Each glyph's object list starts
// with one marker object, so a test sees which glyphs were interpreted anew (interpretation
// refills the list).
int32_t AddType3Font(Painter& p) {
  const char* self = "500 0 d0 BT /F1 1 Tf (ab) Tj ET";
  return AddType3Font(p, 1000, {{'a', 500, self}, {'b', 500, self}, {'c', 500, nullptr}});
}

constexpr int32_t kMarkerPos = -4711;

void MarkGlyphLists(TFontRec& font) {
  for (uint32_t g = 0; g < font.glyphprocs->Count(); ++g) {
    auto& objects = *(*font.glyphprocs)[g].objects;
    objects.Clear();
    ttext* marker = objects.Add();
    marker->objtyp = 2;
    marker->streampos = kMarkerPos;
  }
}

// Interpretation replaces the list's objects, the marker with them.
bool Reinterpreted(TFontRec& font, uint32_t glyph) {
  const auto& objects = *(*font.glyphprocs)[glyph].objects;
  for (uint32_t i = 0; i < objects.Count(); ++i)
    if (objects[i].streampos == kMarkerPos) return false;
  return true;
}

}  // namespace

TEST(TextPaintingType3, MissingGlyphsAdvanceWithoutDrawing) {
  Painter p;
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = AddType3Font(p);
  RunPlacement at{"type3", {1, 0, 0, 1, 20, 60}, 20, 100};
  ttext* run = p.AddRun(fontnr, u"abca", at);
  run->wids.assign(4, 10.0f);  // 500 x 0.001 x 20
  MarkGlyphLists(p.form.fonts[fontnr]);
  p.Paint(run);
  EXPECT_TRUE(Reinterpreted(p.form.fonts[fontnr], 0));
  EXPECT_TRUE(Reinterpreted(p.form.fonts[fontnr], 1));
  EXPECT_FALSE(p.form.isintype3display);
  EXPECT_FALSE(p.form.nosaveundo);
  EXPECT_EQ(p.form.atext, run);
  // All four characters advance, the c without a procedure too (a space outside FirstChar to
  // LastChar takes its word spacing so): 4 x 500 / 1000 x 20 units.
  const double s = kDpi / 72.0;
  EXPECT_NEAR(run->selectedhhrect.x1 - run->selectedhhrect.x4, 40 * s, 1);
  // The marking is the Tf size x bbox height x font matrix d high.
  EXPECT_NEAR(run->selectedhhrect.y4 - run->selectedhhrect.y2, 20 * s, 1);
}

// Render mode 3 hides Type3 glyphs as it hides the others; the run still takes its width.
TEST(TextPaintingType3, InvisibleRunsAreNotDrawn) {
  Painter p;
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = AddType3Font(p, 1000, {{'a', 500, "500 0 d0 0 0 500 700 re f"}});
  RunPlacement at{"type3", {1, 0, 0, 1, 20, 60}, 20, 100};
  ttext* run = p.AddRun(fontnr, u"aa", at);
  run->wids.assign(2, 10.0f);
  run->textobj->rendermode = 3;
  p.form.showinvisibletext = false;
  QImage blank(static_cast<int>(kPageWidth * 2), static_cast<int>(kPageHeight * 2), QImage::Format_ARGB32);
  blank.fill(Qt::white);
  EXPECT_EQ(p.Paint(run, blank), blank);
  EXPECT_NEAR(run->selectedhhrect.x1 - run->selectedhhrect.x4, 20 * kDpi / 72.0, 1);
  p.form.showinvisibletext = true;
  EXPECT_NE(p.Paint(run, blank), blank);
}

TEST(TextPaintingType3, GlyphsDrawingThemselvesStopAtTheNestingLimit) {
  Painter p;
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = AddType3Font(p);
  RunPlacement at{"type3", {1, 0, 0, 1, 20, 60}, 20, 100};
  ttext* run = p.AddRun(fontnr, u"ab", at);
  run->wids.assign(2, 10.0f);
  TFontRec& font = p.form.fonts[fontnr];

  // A glyph already being drawn further out is not drawn inside itself: its objects stay.
  MarkGlyphLists(font);
  ASSERT_TRUE(p.form.type3nesting.Enter(fontnr, 0));
  p.Paint(run);
  EXPECT_FALSE(Reinterpreted(font, 0));
  EXPECT_TRUE(Reinterpreted(font, 1));
  p.form.type3nesting.Leave();

  // With the nesting limit reached no glyph is drawn, but the run still advances.
  MarkGlyphLists(font);
  for (int32_t level = 0; level < limits::kMaxType3Depth; ++level)
    ASSERT_TRUE(p.form.type3nesting.Enter(1000 + level, 0));
  EXPECT_FALSE(p.form.type3nesting.Enter(2000, 0));
  p.Paint(run);
  EXPECT_FALSE(Reinterpreted(font, 0));
  EXPECT_FALSE(Reinterpreted(font, 1));
  const double s = kDpi / 72.0;
  EXPECT_NEAR(run->selectedhhrect.x1 - run->selectedhhrect.x4, 20 * s, 1);
  for (int32_t level = 0; level < limits::kMaxType3Depth; ++level) p.form.type3nesting.Leave();

  // Glyph procedures that show their own font end, and leave nothing open behind them.
  MarkGlyphLists(font);
  p.Paint(run);
  EXPECT_EQ(p.form.type3nesting.Depth(), 0);
  EXPECT_TRUE(Reinterpreted(font, 0));
}

namespace {

// A Type3 font whose glyphs are drawn with paths, in a glyph space of 100 units per em. The
// uncoloured /a fills a frame with a hole (even-odd) and says white, which must not show; the
// coloured /b fills a triangle almost white (no ink) and strokes a thick blue bar; /c draws a
// filled square under a cm inside q ... Q and a stroke outside it; /d is a filled curve.
const PathGlyph kPathGlyphs[] = {
    {'a', 60, "60 0 0 0 55 70 d1 1 1 1 rg 5 0 45 70 re 15 15 m 15 55 l 35 55 l 35 15 l h f*"},
    {'b', 70, "70 0 d0 0.95 g 5 0 m 65 0 l 35 70 l f 0 0 1 RG 8 w 1 J 10 35 m 60 35 l S"},
    {'c', 80, "80 0 d0 q 0.5 0 0 0.5 5 5 cm 0 0 100 100 re f Q 4 w 5 60 m 75 60 l 75 0 l S"},
    {'d', 70, "70 0 d0 0 0 m 0 70 70 70 70 0 c h f"},
};

int32_t AddPathType3Font(Painter& p) {
  return AddType3Font(p, 100, {kPathGlyphs[0], kPathGlyphs[1], kPathGlyphs[2], kPathGlyphs[3]});
}

// A one-page PDF showing `text` in that font.
std::string Type3LinePdf(const RunPlacement& at, const std::string& text) {
  minipdf::Document d;
  AddLinePage(d, at, text);
  std::string procs, names, widths;
  int obj = 6;
  for (const PathGlyph& g : kPathGlyphs) {
    procs += "/" + std::string(1, g.code) + " " + std::to_string(obj++) + " 0 R ";
    names += "/" + std::string(1, g.code) + " ";
    widths += std::to_string(g.width) + " ";
  }
  d.Add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 0.01 0 0] /CharProcs << " +
        procs + ">> /Encoding << /Type /Encoding /Differences [97 " + names + "] >> /FirstChar 97 /LastChar 100" +
        " /Widths [" + widths + "] /Resources << >> >>");
  for (const PathGlyph& g : kPathGlyphs) d.Add(minipdf::Stream("", g.proc));
  return d.Build();
}

// A Type3 run as the interpreter makes it: widths from the font, the run as high as its size.
ttext* AddType3Run(Painter& p, int32_t fontnr, const std::u16string& codes, const RunPlacement& at) {
  ttext* run = p.AddRun(fontnr, codes, at, false);
  for (char16_t c : codes) run->wids.push_back(p.form.fonts[fontnr].widths[c & 0xFF] * 0.01f * at.tf);
  run->adds.assign(codes.size(), 0.0f);
  run->fsize = run->hoch = std::fabs(at.tf * (at.matrix.d + at.matrix.b));
  return run;
}

// Painted the way the page painter paints: the view's resolution (96) at the zoom that gives kDpi.
QImage PaintAtViewResolution(Painter& p, ttext* run) {
  QImage image(static_cast<int>(kPageWidth * kDpi / 72), static_cast<int>(kPageHeight * kDpi / 72),
               QImage::Format_ARGB32);
  image.fill(Qt::white);
  gdi::TCanvas canvas(&image);
  p.form.atext = run;
  const float xpp = run->xp = run->matrix2.e, ypp = run->yp = run->matrix2.f + run->hoch;
  p.form.OutText(canvas, 100.0f * kDpi / 96, image.height(), 96, xpp, ypp, 0, 0, 0, -1, false, nullptr, false, false,
                 0, 0, 0, 0, xpp, ypp);
  return image;
}

}  // namespace

TEST(TextPaintingType3Oracle, PathGlyphsMatchPdftoppm) {
  Painter p;
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = AddPathType3Font(p);
  for (const RunPlacement& at : {kPlacements[0], kPlacements[1], kPlacements[2]}) {
    ttext* run = AddType3Run(p, fontnr, u"abcdab", at);
    const QImage ours = PaintAtViewResolution(p, run);
    ExpectSameInk(ours, Oracle(Type3LinePdf(at, "abcdab")), at.name);
  }
}

TEST(TextPaintingType3Oracle, ColourOfUncolouredAndColouredGlyphs) {
  // The run's fill colour paints the d1 glyph whatever it says; the d0 glyph's own colours win
  // over the run's.
  Painter p;
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = AddPathType3Font(p);
  const RunPlacement at = kPlacements[0];
  const double s = kDpi / 72.0;
  auto pixel = [&](const QImage& image, double x, double y) {
    return image.pixel(static_cast<int>(x * s), static_cast<int>((kPageHeight - y) * s));
  };
  for (uint32_t colour : {gdi::RGB(255, 0, 0), gdi::RGB(0, 128, 0)}) {
    ttext* run = AddType3Run(p, fontnr, u"ab", at);
    run->col2 = colour;
    run->col1 = gdi::RGB(0, 255, 0);
    const QImage image = PaintAtViewResolution(p, run);
    // /a: the frame's left bar at glyph x 10, the hole at 25; 24 units per em at (20, 60).
    const QRgb bar = pixel(image, 20 + 0.24 * 10, 60 + 0.24 * 35);
    EXPECT_EQ(gdi::RGB(qRed(bar), qGreen(bar), qBlue(bar)), colour);
    EXPECT_EQ(pixel(image, 20 + 0.24 * 25, 60 + 0.24 * 35), qRgb(255, 255, 255));
    // /b after 60 units: its blue bar at glyph y 35, its triangle nearly white below the bar.
    EXPECT_EQ(pixel(image, 20 + 0.24 * (60 + 35), 60 + 0.24 * 35), qRgb(0, 0, 255));
    EXPECT_EQ(pixel(image, 20 + 0.24 * (60 + 35), 60 + 0.24 * 10), qRgb(242, 242, 242));
  }
}

TEST(TextPaintingSimple, WidthsOfSimpleRuns) {
  Painter p;
  ASSERT_TRUE(p.metrics.ok);
  const int32_t withwidths = p.AddFont(u"Helvetica");
  p.form.fonts[withwidths].haswidth.fill(false);
  p.form.fonts[withwidths].widths[u'a'] = 500;
  p.form.fonts[withwidths].haswidth[u'a'] = true;
  EXPECT_FLOAT_EQ(p.form.OutTextSimpleTextWidth(withwidths, 12, u""), 0);
  EXPECT_FLOAT_EQ(p.form.OutTextSimpleTextWidth(withwidths, 12, u"a"), 6);
  EXPECT_FLOAT_EQ(p.form.OutTextSimpleTextWidth(withwidths, 12, u"aaa"), 18);

  const int32_t courier = p.AddFont(u"Courier");
  p.form.fonts[courier].haswidth.fill(false);
  EXPECT_NEAR(p.form.OutTextSimpleTextWidth(courier, 10, u"abc"), 3 * 0.6 * 10, 1e-4);
}

TEST(TextPaintingSimple, SimpleRunsDrawAtTheirTopLeftAndTurn) {
  // Field text is drawn with its top left at the given canvas pixel; a rotation of 90 moves
  // that point right and up by the size first, 45 does not move it.
  Painter p;
  ASSERT_TRUE(p.metrics.ok);
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = p.AddEmbeddedFont();
  auto inkbox = [&](double rotation) {
    QImage image(300, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    gdi::TCanvas canvas(&image);
    p.form.OutTextSimple(canvas, fontnr, 150, 150, 20, rotation, u"HHH", 0);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qRed(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
    return box;
  };
  const QRect upright = inkbox(0);
  ASSERT_FALSE(upright.isEmpty());
  // The H stands on the baseline hoch (= size) below the top: cap height of Liberation Sans.
  EXPECT_NEAR(upright.left(), 150 + 2, 2);
  EXPECT_NEAR(upright.bottom(), 150 + 20, 1);
  EXPECT_NEAR(upright.top(), 170 - 0.73 * 20, 2);
  const QRect turned = inkbox(90);
  ASSERT_FALSE(turned.isEmpty());
  // Turned by 90 degrees the baseline runs upwards from (150 + 20, 150 - 20 + 20), the glyphs
  // standing to its left.
  EXPECT_GT(turned.height(), turned.width());
  EXPECT_NEAR(turned.bottom(), 150 - 2, 3);
  EXPECT_NEAR(turned.right(), 170, 2);
  const QRect slanted = inkbox(45);
  EXPECT_NEAR(slanted.left(), 150, 16);
  EXPECT_GT(slanted.bottom(), 150);
}

TEST(FontNames, EditDistanceAndSimilarity) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int32_t distance;
  };
  const Case cases[] = {
      {u"Arial", u"Arail", 1},          // a transposition
      {u"Times", u"Times New Roman", 10},
      {u"", u"abc", 3},
      {u"kitten", u"sitting", 3},
      {u"Helvetica", u"Helvetica", 0},
      {u"abc", u"xyz", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << testsupport::ShowUtf16(c.a);
    EXPECT_EQ(EditDistance(c.b, c.a), c.distance) << testsupport::ShowUtf16(c.a);
  }
  EXPECT_DOUBLE_EQ(FontNameSimilarity(u"", u"", true), 1);
  EXPECT_DOUBLE_EQ(FontNameSimilarity(u"ARIAL", u"arial", true), 1);
  EXPECT_DOUBLE_EQ(FontNameSimilarity(u"ARIAL", u"arial", false), 0);
  // The first of equally similar names wins; a face nothing resembles stays.
  EXPECT_EQ(MostSimilarFontName(u"Arail", {u"Courier", u"Arial", u"Aril"}), u"Arial");
  EXPECT_EQ(MostSimilarFontName(u"Tahoma", {u"Tahoma Sans", u"Tahoma Serif"}), u"Tahoma Sans");
  EXPECT_EQ(MostSimilarFontName(u"abc", {u"xyz"}), u"abc");
  // Symbol faces stand in only for themselves: a text font whose name contains "Symbol" gets a
  // text face, SymbolMT the Symbol font.
  const std::vector<std::u16string> installed = {u"Symbol", u"Standard Symbols PS", u"ZapfDingbats", u"Liberation Sans"};
  EXPECT_EQ(MostSimilarFontName(u"SymbolSans", installed), u"Liberation Sans");
  EXPECT_EQ(MostSimilarFontName(u"SymbolMT", installed), u"Symbol");
  EXPECT_EQ(MostSimilarFontName(u"symbol", installed), u"Symbol");
  EXPECT_EQ(MostSimilarFontName(u"ZapfDingbatsITC", installed), u"Liberation Sans");
}

namespace {

// Pixels of the image that are pure red (the spell check's underline), counted per column range.
int RedPixels(const QImage& image, int x0, int x1) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) {
      const QRgb c = image.pixel(x, y);
      if (qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 0) ++n;
    }
  return n;
}

}  // namespace

TEST(SpellCheck, WordsOutsideTheListCountAsMisspelledOnce) {
  testsupport::Responder responder;
  TMainForm form;
  form.wortliste = {QStringLiteral("Zebra"), QStringLiteral("apple")};
  form.wortlistesorted = false;
  struct Case {
    std::u16string word;
    bool misspelled;
  };
  const Case cases[] = {
      {u"apple", false}, {u"APPLE", false}, {u"zebra", false},  // case is ignored
      {u"", false},      {u"12.50", false}, {u"(3+4)=7!", false}, // numbers and punctuation
      {u"aple", true},   {u"aple", true},   {u"zebrqs", true},  // no word of the list nor of Hunspell's
  };
  for (const Case& c : cases)
    EXPECT_EQ(form.istrechtschreibfehler(c.word), c.misspelled) << QString::fromStdU16String(c.word).toStdString();
  EXPECT_EQ(form.falscheworter, (QStringList{QStringLiteral("aple"), QStringLiteral("zebrqs")}));
}

TEST(SpellCheck, MisspelledWordsOfFreeTypeRunsAreUnderlinedInRed) {
  Painter p;
  ASSERT_TRUE(p.metrics.ok) << "fonts-liberation2 is needed";
  p.SetEmbeddedFonts(true);
  const int32_t fontnr = p.AddEmbeddedFont();
  p.form.wortliste = {QStringLiteral("hello")};
  p.form.wortlistesorted = false;
  const RunPlacement at{"plain", {1, 0, 0, 1, 20, 60}, 24, 100};
  const std::u16string line = u"Hello wrold";
  // Where the second word starts, in pixels at kDpi.
  float split = at.matrix.e;
  for (char16_t c : u"Hello ") if (c) split += p.metrics.widths[c] / 1000 * at.tf;
  const int splitx = static_cast<int>(split * kDpi / 72);

  p.form.ShowSpellErrorsCheck->setChecked(false);
  EXPECT_EQ(RedPixels(p.Paint(p.AddRun(fontnr, line, at)), 0, 10000), 0) << "no check while the action is off";

  p.form.ShowSpellErrorsCheck->setChecked(true);
  const QImage image = p.Paint(p.AddRun(fontnr, line, at));
  EXPECT_EQ(RedPixels(image, 0, splitx - 2), 0) << "a known word, case ignored, stays plain";
  EXPECT_GT(RedPixels(image, splitx, image.width()), 20) << "the last word of the run is underlined";
  EXPECT_EQ(p.form.falscheworter, QStringList{QStringLiteral("wrold")});
}
