// The FreeType way of the text painters: the run's glyphs from the font's face through the glyph
// cache, blended into the canvas or straight into the 32-bit page bitmap, or handed over as
// outlines (text drawn as paths, text turned into PDF path operators).
//
// Small sizes are rendered enlarged by an oversampling factor and scaled back by the glyph
// matrix, so FreeType works at a size where its outlines keep their shape.
#include <algorithm>
#include <cmath>

#include <QAction>

#include "app/MainForm.h"
#include "fonts/FontTextEncoding.h"
#include "fonts/GlyphCache.h"
#include "fonts/TextRunPaint.h"
#include "platform/gdi/Canvas.h"
#include "render/LayerCompositing.h"

namespace vellumor {

namespace {

int32_t Rnd(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

constexpr double kDegree = M_PI / 180.0;

// Blends one glyph rendering into the page bitmap: glyph pixel (x, y) of the canvas goes to
// column x - StartPosX and row y - StartPosY; column 0 is left alone. Every pixel of the glyph
// box is written, covered or not, each channel as (old x (255 - a) + colour x a) / 256 (/ 255,
// rounded, in a transparency layer, which holds colour times coverage), and the
// fourth byte as a drawing call blends it: the coverage in a transparency layer, the page's
// alpha on the page (LayerCompositing.h), so a pixel the glyph leaves alone stays untouched.
void BlendIntoBitmap(TBitmapPart& bit, gdi::TCanvas& canvas, const FT_Bitmap& bm, int32_t gx, int32_t gy,
                     uint8_t red, uint8_t green, uint8_t blue) {
  if (!bm.buffer) return;
  const QRegion* region = canvas.ClipRegion();
  const int32_t width = bit.PhysicalWidth(), height = bit.PhysicalHeight();
  const int32_t x0 = gx - bit.StartPosX(), y0 = gy - bit.StartPosY();
  // The glyph columns that land on columns 1 .. width - 1.
  const int64_t first = std::max<int64_t>(0, 1 - static_cast<int64_t>(x0));
  const int64_t last = std::min<int64_t>(bm.width, static_cast<int64_t>(width) - x0);
  if (first >= last) return;
  const uint32_t b = blue, g = green, r = red;
  const bool premultiplied = bit.image.format() == QImage::Format_ARGB32_Premultiplied;
  for (uint32_t row = 0; row < bm.rows; ++row) {
    const int32_t y = y0 + static_cast<int32_t>(row);
    if (y < 0 || y >= height) continue;
    uint8_t* line = bit.GetScanline(y);
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
    for (int64_t c = first; c < last; ++c) {
      const int32_t x = x0 + static_cast<int32_t>(c);
      if (region && !region->contains(QPoint(x, y))) continue;
      const uint32_t a = src[c];
      uint8_t* px = line + static_cast<ptrdiff_t>(x) * 4;
      if (premultiplied) {
        // Colour times coverage, rounded, so that the layer gives the text colour back exactly.
        px[0] = static_cast<uint8_t>((px[0] * (255 - a) + b * a + 127) / 255);
        px[1] = static_cast<uint8_t>((px[1] * (255 - a) + g * a + 127) / 255);
        px[2] = static_cast<uint8_t>((px[2] * (255 - a) + r * a + 127) / 255);
        px[3] = CoveredFourthByte(px[3], static_cast<int32_t>(a), true);
      } else {
        px[0] = static_cast<uint8_t>((px[0] * (255 - a) + b * a) >> 8);
        px[1] = static_cast<uint8_t>((px[1] * (255 - a) + g * a) >> 8);
        px[2] = static_cast<uint8_t>((px[2] * (255 - a) + r * a) >> 8);
        // The page's alpha (LayerCompositing.h); an opaque pixel stays opaque.
        if (px[3] != 255 && a > 0) px[3] = CoveredFourthByte(px[3], static_cast<int32_t>(a), false);
      }
    }
  }
}

// Blends one glyph rendering into the canvas pixel by pixel, every pixel of the glyph box.
void BlendIntoCanvas(gdi::TCanvas& canvas, const FT_Bitmap& bm, int32_t gx, int32_t gy, uint8_t red,
                     uint8_t green, uint8_t blue) {
  if (!bm.buffer) return;
  for (uint32_t r = 0; r < bm.rows; ++r) {
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
    for (uint32_t c = 0; c < bm.width; ++c) {
      const int32_t x = gx + static_cast<int32_t>(c), y = gy + static_cast<int32_t>(r);
      const gdi::COLORREF old = canvas.GetPixel(x, y);
      if (old == gdi::CLR_INVALID) continue;
      const uint32_t a = src[c];
      canvas.SetPixel(x, y,
                      gdi::RGB(static_cast<uint8_t>((red * a + gdi::GetRValue(old) * (255 - a)) / 256),
                               static_cast<uint8_t>((green * a + gdi::GetGValue(old) * (255 - a)) / 256),
                               static_cast<uint8_t>((blue * a + gdi::GetBValue(old) * (255 - a)) / 256)));
    }
  }
}

}  // namespace

void TMainForm::OutTextFreeType(const TTextTarget& t, const TTextRunView& run, TFontRec& font, bool dingbats) {
  gdi::TCanvas& canvas = *t.canvas;
  FT_Face face = FontFace(font);
  if (!face) return;
  const double s = t.dpi1 / 72.0 * t.thezoom / 100.0;
  const int32_t ox = t.pixfx + Rnd(t.apagefx * s);
  const int32_t oy = t.pixfy + Rnd(t.apagefy * s);
  const double sn = std::sin(run.alpha * kDegree);

  // matrix2 x [h x s, 0, 0, s, 0, 0], matrix2 first.
  float h = run.tzvalue / 100;
  if (run.fsizeisnegativ && font.hasdescendant) h = -h;
  const TMatrixx& m = run.matrix2;
  double a = m.a * h * s, b = m.b * s, c = m.c * h * s, d = m.d * s;
  // A huge Tf under a tiny matrix (56234 Tf at a scale of 0.000283): size and matrix trade the
  // matrix's scale, so that FreeType gets a size it renders and the matrix keeps its precision.
  double norm = 1;
  if (run.fsizeTf > 1000) {
    norm = std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d)});
    if (!(norm > 0) || !std::isfinite(norm)) norm = 1;
    a /= norm, b /= norm, c /= norm, d /= norm;
  }
  const double sizeTf = run.fsizeTf * norm;
  const float f = sizeTf < 1 ? 100.0f : sizeTf < 10 ? 10.0f : 2.0f;
  const float charsize = static_cast<float>(Rnd(sizeTf * f * 64));
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(charsize), 0, 0);

  int64_t px = static_cast<int64_t>(Rnd((t.xpp - run.hoch * sn) * s) - ox) * 64;
  int64_t py = static_cast<int64_t>(oy + t.height - Rnd((t.ypp - run.hoch) * s)) * 64;
  double xoffset = run.hoch * sn, yoffset = 0;
  float total = 0;

  FT_Matrix matrix;
  matrix.xx = Rnd(a * 65536 / f);
  matrix.xy = Rnd(c * 65536 / f);
  matrix.yx = Rnd(b * 65536 / f);
  matrix.yy = Rnd(d * 65536 / f);

  const uint8_t red = t.textcol & 255, green = (t.textcol >> 8) & 255, blue = (t.textcol >> 16) & 255;
  const bool codesfromntext = font.hasdescendant || ((!font.hasencoding || (font.flags & 4)) && font.fonttype != 1) ||
                              font.hasprogramlen;
  const bool invisible = !run.forforms && run.rendermode == 3 && !showinvisibletext &&
                         !(texttovector && texttovectorobjnr == texte.CurrentIndex());
  const bool outlines = !run.forforms && (t.addpath || (texttovector && texttovectorobjnr == texte.CurrentIndex()));
  const int32_t fontnr = run.fontnr;
  int32_t lastcolumn = Rnd(px / 64.0) - 1;  // last glyph-bitmap column written, for the caret

  // Spell check: the run's words, split at separators, are looked up as the pen passes them; a
  // misspelled one is underlined in red one pixel below the pen line.
  const bool spellcheck = !run.forforms && ShowSpellErrorsCheck && ShowSpellErrorsCheck->isChecked();
  std::u16string wordtext, word;
  auto penposx = [&] { return Rnd(xoffset * s) + Rnd(px / 64.0); };
  auto penposy = [&] { return Rnd(-yoffset * s) + Rnd(py / 64.0); };
  int32_t wordx = penposx(), wordy = penposy(), endx = wordx, endy = wordy;
  auto endword = [&] {
    if (!word.empty() && istrechtschreibfehler(word)) {
      GlyphReach().Unknown();
      canvas.SetPen(gdi::RGB(255, 0, 0));
      canvas.MoveTo(wordx, wordy + 1);
      canvas.LineTo(endx, endy + 1);
    }
    word.clear();
  };
  // u is the word text's unit at a position; the pen stands after that position's character.
  auto spellstep = [&](char16_t u) {
    static const std::u16string kSeparators = u"\uFFFF .;,!?()[]{}:\u00BB\u00AB\"\u201E\u201C";
    if (kSeparators.find(u) == std::u16string::npos) {
      word += u;
      endx = penposx();
      endy = penposy();
      return;
    }
    endword();
    wordx = penposx();
    wordy = penposy();
  };
  if (spellcheck) wordtext = vellumor::MakeUpStr2tt2W(run.ntext, FontForNumber(fonts, fontnr));

  // Vertical writing: each glyph hangs from its vertical origin, half its width left of the pen
  // and dw2origin above its baseline; the pen moves down the text space's y axis.
  const bool vertical = WritesVertically(font) && font.cidwidths && run.wids;
  double down = 0;  // the pen's displacement along text-space y, times the size
  auto verticalpen = [&](size_t p, int32_t& penx, int32_t& peny) {
    const uint32_t code = run.ntext[p] == kCodeZeroUnit ? 0 : run.ntext[p];
    const int64_t cid = static_cast<int64_t>(CodeToCID(font, code)) - font.cidwidthoffset;
    const TCIDWidths& cw = *font.cidwidths;
    const double w0 = cid >= 0 && cw.Has(static_cast<uint32_t>(cid)) ? cw.Width(static_cast<uint32_t>(cid)) : cw.dw;
    const double tx = -w0 / 2000 * run.fsizeTf, ty = down - cw.dw2origin / 1000.0 * run.fsizeTf;
    penx = Rnd((tx * m.a + ty * m.c + xoffset) * s) + Rnd(px / 64.0);
    peny = Rnd(-(tx * m.b + ty * m.d + yoffset) * s) + Rnd(py / 64.0);
  };

  Tfontresult fontres;
  for (size_t p = 0; p < run.ntext.size(); ++p) {
    try {
      afont = fonts.GetObject(static_cast<uint32_t>(fontnr));
      // A glyph an installed face stands in for is found by its /Differences name, which the
      // code carries (the display text would give the character, which a symbol face lacks).
      const char16_t unit = run.ntext[p];
      const bool named = !font.embedded && (unit <= 255 || unit == kCodeZeroUnit) &&
                         font.hasdiffname[unit == kCodeZeroUnit ? 0 : unit];
      const int32_t code = codesfromntext || named || p >= run.text.size() ? run.ntext[p] : run.text[p];
      const float wid = run.wids && !dingbats ? run.Wid(p) : 0.0f;
      if (!run.forforms && run.run) run.run->wid = wid;
      bool needtofreeit = false;
      const bool wasaddpath = run.forforms ? t.addpath : outlines;
      // A vertical glyph keeps its own width: wids holds its vertical advance.
      if (GetCachedChar(face, code, charsize, matrix, fontres, wasaddpath, dingbats, vertical ? 0.0f : wid,
                        static_cast<float>(f * norm),
                        needtofreeit) == 0) {
        int32_t penx = Rnd(xoffset * s) + Rnd(px / 64.0);
        int32_t peny = Rnd(-yoffset * s) + Rnd(py / 64.0);
        if (vertical) verticalpen(p, penx, peny);
        const int32_t gx = penx + fontres.bitmap_left;
        const int32_t gy = peny - fontres.bitmap_top;
        if (!invisible) {
          if (outlines) {
            // Outlines handed to the canvas are noted by whoever paints them; turned into PDF
            // paths they paint nothing here.
            if (!t.addpath) GlyphReach().Unknown();
            TOutlineTarget target;
            target.left = Rnd(xoffset * s + px / 64.0);
            target.base = Rnd(-yoffset * s + py / 64.0);
            target.canvas = &canvas;
            FT_Outline_Decompose(&face->glyph->outline, texttovector ? &OutlineToPdfPath : &OutlineToCanvas,
                                 &target);
          } else if (t.bitdraw && t.bit) {
            BlendIntoBitmap(*t.bit, canvas, fontres.bitmap, gx, gy, red, green, blue);
            GlyphReach().Add(QRect(gx - t.bit->StartPosX(), gy - t.bit->StartPosY(),
                                   static_cast<int32_t>(fontres.bitmap.width), static_cast<int32_t>(fontres.bitmap.rows)));
            lastcolumn = gx + static_cast<int32_t>(fontres.bitmap.width) - 1;
          } else {
            GlyphReach().Unknown();
            BlendIntoCanvas(canvas, fontres.bitmap, gx, gy, red, green, blue);
            lastcolumn = gx + static_cast<int32_t>(fontres.bitmap.width) - 1;
          }
        }
        if (t.markit == static_cast<int32_t>(p + 1)) {
          GlyphReach().Unknown();
          canvas.SetPen(gdi::RGB(0, 0, 0));
          canvas.MoveTo(lastcolumn + 1, peny - Rnd(run.fsize * s));
          canvas.LineTo(lastcolumn + 1, peny);
        }
        if (vertical) {
          down += run.Wid(p) + run.Add(p);
          total += std::fabs(run.Wid(p) + run.Add(p));
        } else if (run.wids) {
          const float advance = run.forforms ? run.Wid(p) * run.tzvalue / 100 : (run.Wid(p) + run.Add(p)) * h;
          xoffset += advance * m.a;
          yoffset += run.fsizeisnegativ ? -advance * m.b : advance * m.b;
          total += advance;
        } else {
          px += fontres.advancex;
          py -= fontres.advancey;
          xoffset += m.a;
          yoffset += run.fsizeisnegativ ? -m.b : m.b;
          total += 1;
        }
        if (needtofreeit) {
          fontres.pixels = std::vector<uint8_t>();
          fontres.bitmap.buffer = nullptr;
        }
      }
      if (spellcheck && p < wordtext.size()) spellstep(wordtext[p]);
    } catch (...) {
      // A character that fails is skipped with its advance; the run goes on.
    }
  }
  if (spellcheck) {
    for (size_t p = run.ntext.size(); p < wordtext.size(); ++p) spellstep(wordtext[p]);
    endword();
  }
  afont = fonts.GetObject(static_cast<uint32_t>(fontnr));
  UpdateTextMark(t, run, total, run.fsizeTf);
}

}  // namespace vellumor
