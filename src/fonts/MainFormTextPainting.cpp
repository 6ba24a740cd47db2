// Painting text runs. OutText takes one of three ways for a run: the glyph procedures of a Type3
// font, the font program through FreeType (MainFormTextFreeType.cpp), or an installed font drawn
// with TextOutW. Field text (MainFormFormText.cpp) goes through the same ways with the run given
// by arguments, so both meet in PaintTextRun.
//
// Every paint also recomputes the run's marking quadrilateral and screen rectangle, which hit
// tests and selection read.
#include <algorithm>
#include <cmath>

#include "app/FontDialog.h"
#include "app/MainForm.h"
#include "fonts/FontNameMatch.h"
#include "fonts/StandInFaces.h"
#include "fonts/TextRunPaint.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/GdiFonts.h"

namespace vellumor {

namespace {

// Nearest integer, halves to the even neighbour (the default rounding mode).
int32_t RndText(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

constexpr double kTextDegree = M_PI / 180.0;

// Keeps the run font selected for one call and restores the canvas's font afterwards, also when
// the way taken throws.
class RunFontGuard {
 public:
  explicit RunFontGuard(gdi::TCanvas& canvas) : canvas_(canvas), previous_(canvas.font) {}
  ~RunFontGuard() {
    if (!font_) return;
    gdi::SelectObject(&canvas_, previous_);
    gdi::DeleteObject(font_);
  }
  RunFontGuard(const RunFontGuard&) = delete;
  RunFontGuard& operator=(const RunFontGuard&) = delete;

  gdi::HFONT Font() const { return font_; }
  bool Made() const { return made_; }
  void Make(const TTextTarget& t, const TTextRunView& run, const TFontRec* font, const std::u16string& face,
            int32_t weight, bool italic) {
    made_ = true;
    const double s = t.dpi1 / 72.0 * t.thezoom / 100.0;
    uint32_t charset = gdi::ANSI_CHARSET;
    const int32_t codepage = font ? font->codepage : 0;
    if (codepage == 932) charset = gdi::SHIFTJIS_CHARSET;
    if (codepage == 936) charset = gdi::GB2312_CHARSET;
    if (codepage == 950) charset = gdi::CHINESEBIG5_CHARSET;
    const int32_t angle = RndText(run.alpha * 10);
    font_ = gdi::CreateFontW(RndText(-run.fsize * s), 0, angle, angle, weight, italic, 0, 0,
                             charset, gdi::OUT_TT_ONLY_PRECIS, gdi::CLIP_DEFAULT_PRECIS, gdi::PROOF_QUALITY,
                             font && (font->flags & 2) ? gdi::FF_ROMAN : 0, face);
    if (font_) gdi::SelectObject(&canvas_, font_);
  }

 private:
  gdi::TCanvas& canvas_;
  gdi::HFONT previous_;
  gdi::HFONT font_ = nullptr;
  bool made_ = false;
};

void ExtendRectByPoint(TScreenRect& r, int32_t x, int32_t y) {
  if (x <= r.left) r.left = x;
  if (x >= r.right) r.right = x;
  if (y <= r.top) r.top = y;
  if (y >= r.bottom) r.bottom = y;
}

TScreenRect OutTextMarkBounds(const TTextMarkInt& m, int32_t divx, int32_t divy) {
  TScreenRect r{99999999, 99999999, -99999999, -99999999};
  ExtendRectByPoint(r, m.x1 - divx, m.y1 - divy);
  ExtendRectByPoint(r, m.x2 - divx, m.y2 - divy);
  ExtendRectByPoint(r, m.x3 - divx, m.y3 - divy);
  ExtendRectByPoint(r, m.x4 - divx, m.y4 - divy);
  return r;
}

std::u16string WithoutSpaces(const std::u16string& s) {
  std::u16string out;
  for (char16_t c : s)
    if (c != u' ') out += c;
  return out;
}

}  // namespace

gdi::TCanvas& TMainForm::PaintBox1Canvas() {
  if (!paintbox1canvas_) paintbox1canvas_ = std::make_unique<gdi::TCanvas>();
  return *paintbox1canvas_;
}

std::u16string TMainForm::DefaultTextFaceName() const {
  if (FontDialog1 && !FontDialog1->Font.family().isEmpty()) return FontDialog1->Font.family().toStdU16String();
  return u"Arial";
}

std::u16string TMainForm::MostSimilarInstalledFace(const std::u16string& face) {
  // The search compares the name with every installed family; a page shows the same few names
  // over and over, so each answer is kept until the installed fonts change.
  const size_t version = static_cast<size_t>(gdi::InstalledFontNamesVersion());
  if (version != similarfacesfor_) {
    similarfaces_.clear();
    similarfacesfor_ = version;
  }
  for (const auto& [asked, chosen] : similarfaces_)
    if (asked == face) return chosen;
  std::u16string chosen = MostSimilarFontName(face, gdi::InstalledFontNames());
  similarfaces_.emplace_back(face, chosen);
  return chosen;
}

void TMainForm::RenderBordersTextMark(TTextMarkInt& mark, const TMatrixx& m, float zoom1, float apagefx,
                                      float apagefy, int32_t height, float wid, float hei, float tx, float xp,
                                      float yp) {
  auto place = [&](float u, float v, int32_t& x, int32_t& y) {
    const float px = u * m.a + v * m.c + xp;
    const float py = u * m.b + v * m.d + yp;
    x = RndText((px - apagefx) * zoom1);
    y = height - RndText((py - apagefy) * zoom1);
  };
  place(tx + wid, 0, mark.x1, mark.y1);
  place(tx, hei, mark.x2, mark.y2);
  place(tx + wid, hei, mark.x3, mark.y3);
  place(tx, 0, mark.x4, mark.y4);
}

void TMainForm::UpdateTextMark(const TTextTarget& t, const TTextRunView& run, float width, float hei) {
  if (run.forforms || !run.run) return;
  const float s = t.dpi1 / 72.0f * t.thezoom / 100.0f;
  RenderBordersTextMark(run.run->selectedhhrect, run.matrix2, s, 0, 0, t.height, width, hei, 0, t.xppori,
                        t.yppori - run.hoch);
  run.run->screenrre = OutTextMarkBounds(run.run->selectedhhrect, divx, divy);
}

void TMainForm::OutText(gdi::TCanvas& canvas, float thezoom, int32_t height, int32_t dpi1, float xpp, float ypp,
                        float apagefx, float apagefy, uint32_t textcol, int32_t markit, bool bitdraw,
                        TBitmapPart* bit, bool addpath, bool, int32_t, int32_t, int32_t pixfx, int32_t pixfy,
                        float xppori, float yppori) {
  ttext* run = atext;
  if (!run) return;
  if (run->textobj && run->textobj->ntext.empty()) return;
  run->screenrre = TScreenRect{99999999, 99999999, -99999999, -99999999};
  canvas.SetBkMode(gdi::TRANSPARENT);
  if (run->objtyp != 0 || !run->textobj) return;

  TTextTarget t{&canvas, thezoom, height, dpi1, xpp, ypp, apagefx, apagefy, textcol, markit, bitdraw, bit,
                addpath, pixfx, pixfy, xppori, yppori};
  TTextRunView v;
  v.fontnr = run->fontnr;
  v.fsize = run->fsize;
  v.hoch = run->hoch;
  v.alpha = run->alpha;
  v.fsizeTf = run->fsizeTf;
  v.ntext = run->textobj->ntext;
  v.text = run->textobj->text;
  v.fsizeisnegativ = run->fsizeisnegativ;
  if (!run->wids.empty()) {
    v.wids = run->wids.data();
    v.widcount = run->wids.size();
    if (run->adds.size() >= run->wids.size()) v.adds = run->adds.data();
  }
  v.matrix2 = run->matrix2;
  v.tzvalue = run->textobj->hscale;
  v.rendermode = run->textobj->rendermode;
  v.col1 = run->col1;
  v.col2 = run->col2;
  v.run = run;
  PaintTextRun(t, v);
  atext = run;
}

void TMainForm::PaintTextRun(const TTextTarget& t, const TTextRunView& run) {
  gdi::TCanvas& canvas = *t.canvas;
  std::u16string face = DefaultTextFaceName();
  bool bold = false, italic = false;
  afont = nullptr;
  const bool validfont = run.fontnr >= 0 && static_cast<uint32_t>(run.fontnr) < fonts.Count();
  TFontRec* font = nullptr;
  if (validfont) {
    font = fonts.GetObject(static_cast<uint32_t>(run.fontnr));
    if (font->facename.size() > 1) {
      face = font->facename;
      bold = font->bold;
      italic = font->italic;
    }
  }

  if (face == u"Courier") {
    face = u"Courier New";
  } else if (!run.forforms) {
    if (face == u"Helvetica") face = u"Arial";
    if (face == u"Times") face = u"Times New Roman";
  }
  const bool dingbats = face == u"ZapfDingbats";
  int32_t weight = bold ? gdi::FW_BOLD : gdi::FW_NORMAL;
  // A font of the file drawn without its program: the face its name, weight and slant ask for
  // (the standard fonts' own faces for theirs), the glyphs later fitted to the file's widths.
  const bool fromfile = validfont && (font->fontdictpos > 0 || font->fontobj > 0);
  if (!run.forforms && fromfile && !font->hasface) {
    const int32_t script = font->cjkscript != 0 ? font->cjkscript
                           : font->codepage == 932 ? 1
                           : font->codepage != 0   ? 2
                                                   : 0;
    const TStandInFace standin = StandInFaceOf(font->basefont, font->flags, font->fontweight, script);
    face = standin.family;
    weight = standin.weight;
    italic = standin.italic;
  } else if (!run.forforms && !dingbats) {
    face = MostSimilarInstalledFace(face);
  }

  RunFontGuard runfont(canvas);
  const bool embfonts = EmbFontCheck && EmbFontCheck->isChecked();

  // The installed font of the name as the font's program: the same run and every later one in
  // this font then take the FreeType way.
  if (validfont && embfonts && (font->codepage == 0 || fromfile) && !font->hasface) {
    if (run.forforms && !gdi::IsFontInstalled(face)) {
      const std::u16string spaceless = WithoutSpaces(face);
      if (spaceless != face && gdi::IsFontInstalled(spaceless)) face = spaceless;
    }
    runfont.Make(t, run, font, face, weight, italic);
    if (!font->installfailed && runfont.Font()) {
      gdi::HDC dc = gdi::CreateDCW(u"DISPLAY");
      if (dc) {
        gdi::HFONT old = gdi::SelectObject(dc, runfont.Font());
        const uint32_t size = gdi::GetFontData(dc, 0, 0, nullptr, 0);
        if (size != gdi::GDI_ERROR && size > 0 && size <= INT32_MAX) {
          font->programlen = static_cast<int32_t>(size);
          auto program = std::make_shared<std::vector<uint8_t>>(size);
          if (gdi::GetFontData(dc, 0, 0, program->data(), size) == size) {
            font->program = program;
            afont = font;
            LoadFontFaceNow(program);
            font = fonts.GetObject(static_cast<uint32_t>(run.fontnr));
          }
          if (!font->hasface) font->installfailed = true;
          font->frominstalled = !font->cmapencoded;
          font->standin = font->hasface;
        }
        gdi::SelectObject(dc, old);
        gdi::DeleteDC(dc);
      }
    }
  }

  if (validfont && embfonts) {
    font = fonts.GetObject(static_cast<uint32_t>(run.fontnr));
    if (font->istype3 && font->hascharprocs) {
      OutTextType3(t, run, *font);
      return;
    }
    if (font->hasface) {
      OutTextFreeType(t, run, *font, dingbats);
      return;
    }
  }
  if (!runfont.Made()) runfont.Make(t, run, font, face, weight, italic);
  OutTextWindows(t, run, runfont.Font());
}

void TMainForm::OutTextWindows(const TTextTarget& t, const TTextRunView& run, gdi::HFONT runfont) {
  GlyphReach().Unknown();
  gdi::TCanvas& canvas = *t.canvas;
  canvas.SetTextColor(t.textcol);
  const double s = t.dpi1 / 72.0 * t.thezoom / 100.0;
  const int32_t ox = t.pixfx + RndText(t.apagefx * s);
  const int32_t oy = t.pixfy + RndText(t.apagefy * s);
  auto col = [&](double x) { return RndText(x * s) - ox; };
  auto row = [&](double y) { return oy + t.height - RndText(y * s); };
  const double sn = std::sin(run.alpha * kTextDegree), cs = std::cos(run.alpha * kTextDegree);
  const bool invisible = !run.forforms && run.rendermode == 3 && !showinvisibletext;
  const bool cmapencoded = afont && afont->cmapencoded;
  const std::u16string_view str = cmapencoded ? run.ntext : run.text;
  float total = 0;

  if (run.wids) {
    double xo = -run.hoch * sn;
    double yo = -run.hoch + run.hoch * cs;
    auto caret = [&] {
      canvas.SetPen(gdi::RGB(0, 0, 0));
      canvas.MoveTo(col(xo + t.xpp), row(t.ypp + yo));
      canvas.LineTo(col(xo + t.xpp + run.hoch * sn), row(t.ypp + yo - run.hoch * cs));
    };
    if (t.markit == 0) caret();
    for (size_t i = 0; i < str.size(); ++i) {
      if (!invisible && runfont) canvas.TextOutW(col(xo + t.xpp), row(t.ypp + yo), str.substr(i, 1));
      const float advance = run.forforms ? run.Wid(i) * run.tzvalue / 100 : (run.Wid(i) + run.Add(i)) * run.tzvalue / 100;
      xo += advance * run.matrix2.a;
      yo += run.fsizeisnegativ ? -advance * run.matrix2.b : advance * run.matrix2.b;
      total += advance;
      if (t.markit == static_cast<int32_t>(i + 1)) caret();
    }
  } else {
    if (!invisible && runfont)
      canvas.TextOutW(col(t.xpp - run.hoch * sn), row(t.ypp - run.hoch + run.hoch * cs), str);
    const int32_t size = std::abs(RndText(run.fsize * s));
    if (!run.text.empty() && size != 0 && runfont) {
      const int32_t width = canvas.TextWidth(str);
      if (width >= 0) total = static_cast<float>(width) / size * run.fsizeTf;  // ems to text space
    }
  }
  UpdateTextMark(t, run, total, run.fsizeTf);
}

void TMainForm::OutTextType3(const TTextTarget& t, const TTextRunView& run, TFontRec& font) {
  GlyphReach().Unknown();
  // Nested runs may change afont and atext and refill Ltexte: the run's codes and widths are kept
  // here, the font is found again by number.
  const int32_t fontnr = run.fontnr;
  ttext* const savedtext = atext;
  const std::u16string codes(run.ntext);
  const std::vector<float> wids(run.wids, run.wids ? run.wids + run.widcount : run.wids);
  const std::vector<float> adds(run.adds, run.adds ? run.adds + run.widcount : run.adds);
  auto wid = [&](size_t i) { return i < wids.size() ? wids[i] : 0.0f; };
  auto add = [&](size_t i) { return i < adds.size() ? adds[i] : 0.0f; };

  // The glyph matrix already places each glyph at the run's origin on its baseline, so the
  // offsets start at 0 (a shift by the run's height, which the top-left reference of the
  // Windows way needs, would move turned runs off their place).
  float xoffset = 0;
  float yoffset = 0;
  float total = 0;

  // fontmatrix x [fsizeTf x h, 0, 0, fsizeTf, 0, 0] x matrix2, a point taking the left factor first.
  // A negative size turns the glyphs half round: matrix2 holds the vertical flip, the size the
  // horizontal one.
  const float h = run.tzvalue / 100;
  const float flip = run.fsizeisnegativ ? -1.0f : 1.0f;
  std::array<float, 6> fm = font.fontmatrix;
  if (!font.hasfontmatrix) fm = {0.001f, 0, 0, 0.001f, 0, 0};
  auto product = [](const TMatrixx& l, const TMatrixx& r) {
    return TMatrixx{l.a * r.a + l.b * r.c,       l.a * r.b + l.b * r.d,       l.c * r.a + l.d * r.c,
                    l.c * r.b + l.d * r.d,       l.e * r.a + l.f * r.c + r.e, l.e * r.b + l.f * r.d + r.f};
  };
  const TMatrixx fontmatrix{fm[0], fm[1], fm[2], fm[3], fm[4], fm[5]};
  const TMatrixx size{run.fsizeTf * h * flip, 0, 0, run.fsizeTf, 0, 0};
  const bool invisible = !run.forforms && run.rendermode == 3 && !showinvisibletext;
  const TMatrixx glyphmatrix = product(product(fontmatrix, size), run.matrix2);
  float markheight = run.fsizeTf * std::fabs(font.bboxheight) * std::fabs(fm[3]);
  if (run.matrix2.d < 0) markheight = -markheight;

  for (size_t p = 0; p < codes.size(); ++p) {
    const uint32_t c = codes[p] == 0xFFFF ? 0 : codes[p];
    TFontRec* f = fonts.GetObject(static_cast<uint32_t>(fontnr));
    int32_t glyphnr = -1;
    if (c <= 255 && f->hasdiffname[c] && f->glyphprocs) {
      std::u16string name = u"/";
      for (unsigned char ch : f->diffnames[c]) name += static_cast<char16_t>(ch);
      for (uint32_t g = 0; g < f->glyphprocs->Count(); ++g)
        if ((*f->glyphprocs)[g].name == name) {
          glyphnr = static_cast<int32_t>(g);
          break;
        }
    }
    if (glyphnr >= 0 && !invisible) {
      // A glyph already being drawn further out, or one nested too deep, is left out: its
      // objects are in use, and a font whose glyphs show themselves would never end.
      TType3Scope scope(type3nesting, fontnr, glyphnr);
      if (scope) {
        TGlyphProc* glyph = &(*f->glyphprocs)[static_cast<uint32_t>(glyphnr)];
        if (!glyph->objects) glyph->objects = std::make_unique<TDynaArray<ttext>>(&atext);
        nosaveundo = true;
        glyph->objects->Clear();
        const int32_t savedindex = texte.CurrentIndex();
        int32_t datalen = static_cast<int32_t>(glyph->data.size());
        // A name the font's resources lack is looked up in the page's, as other readers do.
        struct TPicturePage {
          int32_t& page;
          int32_t saved;
          ~TPicturePage() { page = saved; }
        } picturepage{type3picturepage, type3picturepage};
        if (!run.forforms && run.run && run.run->page >= 1) type3picturepage = run.run->page;
        InterPretPage(glyph->data, datalen, 0, false, true, &glyphmatrix, *glyph->objects, Ltexte, false, true,
                      run.col1, run.col2);
        if (savedindex >= 0 && static_cast<uint32_t>(savedindex) < texte.Count())
          texte.GetObject(static_cast<uint32_t>(savedindex));
        nosaveundo = false;
        atext = savedtext;
        if (!run.forforms) isintype3display = true;
        glyph = &(*fonts.GetObject(static_cast<uint32_t>(fontnr))->glyphprocs)[static_cast<uint32_t>(glyphnr)];
        PaintType3GlyphObjects(*glyph->objects, t, xoffset, yoffset);
        isintype3display = false;
        fonts.GetObject(static_cast<uint32_t>(fontnr));
        atext = savedtext;
      }
    }
    // Every character advances, drawn or not: a code without a glyph procedure (a space outside
    // FirstChar to LastChar) still takes its width and word spacing.
    if (!wids.empty()) {
      const float advance = run.forforms ? wid(p) : (wid(p) + add(p)) * h;
      total += advance;
      xoffset += advance * run.matrix2.a;
      yoffset += advance * run.matrix2.b;
    }
    UpdateTextMark(t, run, total, markheight);
  }
}

void TMainForm::PaintType3GlyphObjects(TDynaArray<ttext>& objects, const TTextTarget& t, float xoffset,
                                       float yoffset) {
  // The glyph's objects stand at the run's start; the offsets move them to this character.
  PaintFormXObject(objects, *t.canvas, -1, t.thezoom, false, printzoom, width(), t.height,
                   (t.xpp - t.xppori) - xoffset, t.yppori - t.ypp - yoffset, t.bit, true, t.apagefx - xoffset,
                   t.apagefy - yoffset, t.pixfx, t.pixfy, nullptr, false);
}

}  // namespace vellumor
