// Glyphs through the main window: GetCachedChar with the current font and run, and the outline
// callbacks drawing a glyph on a canvas or writing it as PDF path operators; FreeType's own
// rendering of the same glyph is the reference for where the outline lands.
#include <gtest/gtest.h>

#include <QImage>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "fonts/MemoryFace.h"
#include "platform/gdi/Canvas.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

constexpr FT_Matrix kIdentity{0x10000, 0, 0, 0x10000};

struct FormWithFont {
  testsupport::Responder responder;
  TMainForm form;
  testsupport::MemoryFace face{testsupport::kLiberationSans};

  FormWithFont() {
    TFontRec* font = form.fonts.Add();
    font->fonttype = 2;
    font->face = face.face();
    font->hasface = true;
    font->charmapset = true;
    font->hasencoding = true;
    font->hasprogramlen = true;
    font->encodingindex = 2;
  }

  int32_t Get(char16_t code, int pixels, float wid, Tfontresult& res, bool addpath = false) {
    FT_Set_Char_Size(face.face(), 0, pixels * 64, 72, 72);
    FT_Face f = face.face();
    bool needtofree = true;
    const int32_t error =
        form.GetCachedChar(f, code, static_cast<float>(pixels * 64), kIdentity, res, addpath, false, wid, 1, needtofree);
    EXPECT_FALSE(needtofree);
    return error;
  }
};

struct BoundingBox {
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  void Add(double x, double y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

}  // namespace

TEST(GetCachedChar, FitsToTheRunsWidthsAndCachesPerFont) {
  FormWithFont f;
  ASSERT_TRUE(f.face) << "fonts-liberation2 is needed";
  f.form.fonts.GetObject(0);
  Tfontresult res;
  ASSERT_EQ(f.Get(u'n', 40, 0, res), 0);
  const int32_t own = res.advancex;
  const double linear = f.face.face()->glyph->linearHoriAdvance / 65536.0;
  EXPECT_EQ(f.form.acache, &(*(*f.form.fonts[0].glyphcache)[u'n'])[0]);

  // Without a run, or a run without widths, the glyph keeps its advance.
  f.form.atext = nullptr;
  ASSERT_EQ(f.Get(u'n', 40, static_cast<float>(2 * linear), res), 0);
  EXPECT_EQ(res.advancex, own);
  ttext* run = f.form.texte.Add();
  ASSERT_EQ(f.Get(u'n', 40, static_cast<float>(2 * linear + 1), res), 0);
  EXPECT_EQ(res.advancex, own);
  run->wids = {1.0f};
  // The file's own program keeps its advance; a face that is not the file's program is fitted.
  ASSERT_EQ(f.Get(u'n', 40, static_cast<float>(2 * linear + 2), res), 0);
  EXPECT_EQ(res.advancex, own);
  f.form.fonts.GetObject(0)->hasprogramlen = false;
  ASSERT_EQ(f.Get(u'n', 40, static_cast<float>(2 * linear + 3), res), 0);
  EXPECT_NEAR(static_cast<double>(res.advancex) / own, (2 * linear + 3) * 1000 / (1024 * linear), 0.03);

  // Text turned into paths loads every time, so the outline is in the slot.
  f.form.texttovector = true;
  const FT_UInt oglyph = FT_Get_Char_Index(f.face.face(), u'o');
  ASSERT_EQ(f.Get(u'o', 40, 0, res), 0);
  FT_Load_Char(f.face.face(), u'W', FT_LOAD_NO_HINTING);
  ASSERT_EQ(f.Get(u'o', 40, 0, res), 0);
  EXPECT_EQ(f.face.face()->glyph->glyph_index, oglyph);
  f.form.texttovector = false;

  // No current font: nothing is rendered.
  f.form.afont = nullptr;
  bool needtofree = true;
  FT_Face face = f.face.face();
  EXPECT_NE(f.form.GetCachedChar(face, u'n', 40 * 64, kIdentity, res, false, false, 0, 1, needtofree), 0);
  EXPECT_FALSE(needtofree);
}

TEST(GlyphOutlines, PdfPathOperatorsTraceTheGlyph) {
  FormWithFont f;
  ASSERT_TRUE(f.face);
  f.form.fonts.GetObject(0);
  Tfontresult res;
  ASSERT_EQ(f.Get(u'O', 48, 0, res, true), 0);  // TrueType outlines: quadratic segments
  FT_Outline& outline = f.face.face()->glyph->outline;
  FT_BBox cbox;
  FT_Outline_Get_CBox(&outline, &cbox);

  TOutlineTarget target;
  target.left = 30;
  target.base = 100;
  target.top = 4;
  target.shift = 2;
  f.form.texttovectorsrc.clear();
  f.form.texttovectorzoom = 0.5f;
  f.form.glpaintbox1height = 400;
  ASSERT_EQ(FT_Outline_Decompose(&outline, &TMainForm::OutlineToPdfPath, &target), 0);

  // Every line: numbers written with a point, then m, l or c, then CR LF.
  std::istringstream lines(f.form.texttovectorsrc);
  std::string line;
  int moves = 0, curves = 0;
  BoundingBox box;
  while (std::getline(lines, line)) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    std::vector<double> numbers;
    std::size_t start = 0;
    std::string op;
    while (start < line.size()) {
      std::size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      const std::string word = line.substr(start, end - start);
      double v = 0;
      auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
      if (ec == std::errc() && ptr == word.data() + word.size()) numbers.push_back(v);
      else op = word;
      start = end + 1;
    }
    ASSERT_TRUE(op == "m" || op == "l" || op == "c") << line;
    ASSERT_EQ(numbers.size(), op == "c" ? 6u : 2u) << line;
    moves += op == "m";
    curves += op == "c";
    for (std::size_t k = 0; k < numbers.size(); k += 2) box.Add(numbers[k], numbers[k + 1]);
  }
  EXPECT_EQ(moves, outline.n_contours);
  EXPECT_GT(curves, 4);
  // The control box placed the same way: x = zoom (left + x/64), y = zoom (h - (base + top - (y/64 + shift))).
  const double z = 0.5;
  EXPECT_NEAR(box.left, z * (30 + cbox.xMin / 64.0), 0.6);
  EXPECT_NEAR(box.right, z * (30 + cbox.xMax / 64.0), 0.6);
  EXPECT_NEAR(box.top, z * (400 - (104 - (cbox.yMin / 64.0 + 2))), 0.6);
  EXPECT_NEAR(box.bottom, z * (400 - (104 - (cbox.yMax / 64.0 + 2))), 0.6);
}

TEST(GlyphOutlines, CanvasPathCoversTheRenderedGlyph) {
  FormWithFont f;
  ASSERT_TRUE(f.face);
  f.form.fonts.GetObject(0);
  QImage image(200, 200, QImage::Format_ARGB32);
  image.fill(Qt::white);
  gdi::TCanvas canvas(&image);
  for (char16_t c : {u'O', u'g', u'&'}) {
    Tfontresult res;
    ASSERT_EQ(f.Get(c, 64, 0, res, true), 0);
    TOutlineTarget target;
    target.left = 50;
    target.base = 120;
    target.canvas = &canvas;
    ASSERT_TRUE(canvas.BeginPath());
    ASSERT_EQ(FT_Outline_Decompose(&f.face.face()->glyph->outline, &TMainForm::OutlineToCanvas, &target), 0);
    ASSERT_TRUE(canvas.EndPath());
    const QRectF drawn = canvas.Path().boundingRect();
    // FreeType's bitmap of the same glyph, placed at the same pen position.
    const QRectF rendered(50 + res.bitmap_left, 120 - res.bitmap_top, res.bitmap.width, res.bitmap.rows);
    EXPECT_NEAR(drawn.left(), rendered.left(), 1.5) << char(c);
    EXPECT_NEAR(drawn.right(), rendered.right(), 1.5) << char(c);
    EXPECT_NEAR(drawn.top(), rendered.top(), 1.5) << char(c);
    EXPECT_NEAR(drawn.bottom(), rendered.bottom(), 1.5) << char(c);
  }
}
