// The object painter: paths with pens and dashes, clips from W and W* and the save/restore
// entries that pop them, the clip stacks' edge cases, the missing-picture marker, pictures drawn
// through their matrix (mirrored, stencils, colour keys, negatives) and forms painted inside one
// another.
#include <gtest/gtest.h>

#include <QAction>
#include <cmath>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "images/PictureDecoding.h"
#include "render/BitmapPart.h"
#include "render/PaintRun.h"
#include "support/FontFiles.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// A 200 x 200 surface at 72 dpi (one pixel per unit), and the list painted onto it.
struct Scene {
  testsupport::Responder responder;
  TMainForm form;
  TBitmapPart target;
  TDynaArray<ttext> list{&form.atext};
  Scene() {
    gdi::SetScreenLogPixels(96);
    target.SetWidth(200);
    target.SetHeight(200);
    target.image.fill(Qt::white);
  }
  // Interprets content into the list (page 1).
  void Content(const std::string& content) {
    std::vector<uint8_t> data(content.begin(), content.end());
    int32_t len = static_cast<int32_t>(data.size());
    TDynaArray<ttext> scratch{&form.atext};
    form.nosaveundo = true;
    form.InterPretPage(data, len, 1, false, false, nullptr, list, scratch, false, false, 0, 0);
    form.nosaveundo = false;
  }
  ttext& Add(uint8_t kind) {
    ttext* o = list.Add();
    o->objtyp = kind;
    o->page = 1;
    return *o;
  }
  void Paint() {
    form.clipserstellen();
    form.PaintFormXObject(list, target.Canvas(), -1, 75, false, 1, 200, 200, 0, 0, &target, true, 0, 0, 0, 0, nullptr,
                          false);
    form.ClipsZerstoeren();
    target.Canvas().ReleasePainter();
  }
  // The pixel at page point (x, y).
  QRgb Page(int x, int y) const { return target.image.pixel(x, 199 - y) & 0xFFFFFF; }
  QRgb Pixel(int x, int y) const { return target.image.pixel(x, y) & 0xFFFFFF; }
};

bool Reddish(QRgb c) { return qRed(c) > 180 && qGreen(c) < 100 && qBlue(c) < 100; }

}  // namespace

TEST(ObjectPainter, ClipPathsAndTheirRestore) {
  struct Case {
    const char* content;
    QPoint inside, outside, after;  // page points: painted red, left white, painted blue
  } cases[] = {
      // W: the fill is kept to the rectangle; after Q the clip is gone.
      {"q 50 50 100 100 re W n 1 0 0 rg 0 0 200 200 re f Q 0 0 1 rg 0 0 20 20 re f", {100, 100}, {30, 100}, {10, 10}},
      // W* on a self-overlapping outline: the overlap is outside by the even-odd rule.
      {"q 20 20 100 100 re 60 60 100 100 re W* n 1 0 0 rg 0 0 200 200 re f Q 0 0 1 rg 0 0 10 10 re f",
       {40, 40},
       {90, 90},
       {5, 5}},
      // The same outline with W: the overlap stays inside.
      {"q 20 20 100 100 re 60 60 100 100 re W n 1 0 0 rg 0 0 200 200 re f Q 0 0 1 rg 0 0 10 10 re f",
       {90, 90},
       {10, 180},
       {5, 5}},
      // A clip path without area clips everything until the restore.
      {"q 10 10 m 100 100 l W n 1 0 0 rg 0 0 200 200 re f Q 0 0 1 rg 0 0 10 10 re f", {-1, -1}, {100, 100}, {5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Scene s;
    s.Content(c.content);
    s.Paint();
    if (c.inside.x() >= 0) {
      EXPECT_TRUE(Reddish(s.Page(c.inside.x(), c.inside.y())));
    }
    EXPECT_EQ(s.Page(c.outside.x(), c.outside.y()), 0xFFFFFFu);
    EXPECT_EQ(s.Page(c.after.x(), c.after.y()), 0x0000FFu);
  }
}

TEST(ObjectPainter, ClipStackEdgeCases) {
  Scene s;
  gdi::TCanvas& canvas = s.target.Canvas();
  s.form.clipserstellen();
  ASSERT_EQ(s.form.clips->Count(), 1u);
  const QRegion r(0, 0, 5, 5);
  canvas.SelectClipRgn(&r);
  // The base entry is "no clip": taking it removes the canvas clip and empties the stack.
  s.form.SetActualClipPath(canvas);
  EXPECT_FALSE(canvas.HasClip());
  EXPECT_EQ(s.form.clips->Count(), 0u);
  // Taking from an empty stack does nothing.
  canvas.SelectClipRgn(&r);
  s.form.SetActualClipPath(canvas);
  EXPECT_TRUE(canvas.HasClip());
  // Putting a clip back pushes a copy and leaves the canvas without clip; a canvas without clip
  // pushes an empty entry.
  s.form.ReStoreActualClipPath(canvas);
  EXPECT_FALSE(canvas.HasClip());
  s.form.ReStoreActualClipPath(canvas);
  ASSERT_EQ(s.form.clips->Count(), 2u);
  EXPECT_FALSE((*s.form.clips)[1]);
  s.form.SetActualClipPath(canvas);
  EXPECT_FALSE(canvas.HasClip());
  s.form.SetActualClipPath(canvas);
  QRegion got;
  ASSERT_TRUE(canvas.GetClipRgn(got));
  EXPECT_EQ(got, r);
  canvas.SelectClipRgn(nullptr);
  // After emptying, no entry is left, and a painter run still works: it brings its own base.
  s.form.ClipsLeeren();
  EXPECT_EQ(s.form.clips->Count(), 0u);
  s.Content("1 0 0 rg 0 0 10 10 re f");
  s.form.PaintFormXObject(s.list, canvas, -1, 75, false, 1, 200, 200, 0, 0, &s.target, true, 0, 0, 0, 0, nullptr,
                          false);
  canvas.ReleasePainter();
  EXPECT_TRUE(Reddish(s.Page(5, 5)));
  // The run leaves the caller's stack as it found it.
  EXPECT_EQ(s.form.clips->Count(), 0u);
  s.form.ClipsZerstoeren();
}

// Dashes keep their PDF lengths: [3 2] on a 1-unit line inks three fifths of it, and the array
// is in user space, so a CTM scale of 2 doubles the pattern.
TEST(ObjectPainter, DashesKeepTheirLengths) {
  struct Case {
    const char* content;
    int row;             // pixel row of the line
    double period;       // pattern length in pixels
    double inked;        // share of the line covered
  } cases[] = {
      {"0 0 0 RG 1 w [3 2] 0 d 10 100.5 m 190 100.5 l S", 99, 5, 0.6},
      {"2 0 0 2 0 0 cm 0 0 0 RG 0.5 w [3 2] 0 d 5 50.25 m 95 50.25 l S", 99, 10, 0.6},
      {"0 0 0 RG 1 w [6 2 2 2] 0 d 10 100.5 m 190 100.5 l S", 99, 12, 8.0 / 12},
      {"0 0 0 RG 1 w [] 0 d 10 100.5 m 190 100.5 l S", 99, 1, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    Scene s;
    s.Content(c.content);
    s.Paint();
    // Whole periods well inside the line.
    const int from = 30, to = from + static_cast<int>(std::lround(c.period * std::floor(120 / c.period)));
    double ink = 0;
    for (int x = from; x < to; ++x)
      for (int y = c.row - 1; y <= c.row + 1; ++y) ink += 1 - qRed(s.Pixel(x, y)) / 255.0;
    EXPECT_NEAR(ink / (to - from), c.inked, 0.05);
  }
}

// A fill without stroke gets a 1-pixel outline of its own colour that closes seams; that outline
// belongs to the fill and takes the fill's alpha, so a half-transparent fill has no opaque ring.
TEST(ObjectPainter, SeamOutlineOfAFillTakesTheFillAlpha) {
  Scene s;
  s.Content("0 0 1 rg 50 50 100 100 re f");
  s.form.clipserstellen();
  gdi::TGraphics g(s.target.Canvas());
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  const int32_t dpi = 96;
  TPaintRun run{s.form, s.list, s.target.Canvas(), g, &s.target, 1.0f, dpi, 75, false, 1, 200, 200,
                0,      0,      0,                 0, 0,          0,    1,   true};
  for (uint32_t i = 0; i < s.list.Count(); ++i)
    if (s.list[i].objtyp == kObjPath && !s.list[i].saveclippath && !s.list[i].restoreclippath)
      run.PaintPathGdip(s.list[i], true, true, 128, 255);
  s.form.ClipsZerstoeren();
  s.target.Canvas().ReleasePainter();
  const QRgb inside = s.Page(100, 100);
  EXPECT_NEAR(qRed(inside), 127, 3);
  // The edge is translucent too: at the stroke's full alpha it would be nearly pure blue.
  int darkest = 255;
  for (int x = 52; x <= 148; ++x)
    for (int y : {48, 49, 50, 148, 149, 150}) darkest = std::min(darkest, qRed(s.Pixel(x, y)));
  EXPECT_GT(darkest, 60);
}

TEST(ObjectPainter, MissingPictureShowsAFrameWithDiagonals) {
  Scene s;
  ttext& o = s.Add(kObjPicture);
  o.bildnr = -2;
  o.matrix0 = TMatrixx{100, 0, 0, 100, 50, 50};
  s.Paint();
  EXPECT_TRUE(Reddish(s.Page(100, 100)));  // the diagonals cross in the middle
  EXPECT_TRUE(Reddish(s.Page(50, 100)));   // left edge
  EXPECT_TRUE(Reddish(s.Page(75, 75)));    // on a diagonal
  EXPECT_EQ(s.Page(75, 90), 0xFFFFFFu);
  // A picture without pixels takes the marker from now on.
  Scene t;
  TBild* pic = t.form.bilder.Add();
  pic->isimage = true;
  ttext& p = t.Add(kObjPicture);
  p.bildnr = 0;
  p.matrix0 = TMatrixx{100, 0, 0, 100, 50, 50};
  t.Paint();
  EXPECT_EQ(t.list[0].bildnr, -2);
  EXPECT_TRUE(Reddish(t.Page(100, 100)));
  // With pictures hidden nothing is drawn.
  Scene u;
  u.form.ViewShowpictures1->setChecked(false);
  ttext& q = u.Add(kObjPicture);
  q.bildnr = -2;
  q.matrix0 = TMatrixx{100, 0, 0, 100, 50, 50};
  u.Paint();
  EXPECT_EQ(u.Page(100, 100), 0xFFFFFFu);
}

// Pictures through their matrix: a 1 x 2 picture, red on top and blue below.
TEST(ObjectPainter, PicturesThroughTheirMatrix) {
  auto picture = [](TMainForm& form, int bits) {
    TBild* pic = form.bilder.Add();
    pic->isimage = true;
    if (bits == 24) {
      newdib(pic->di, 1, 2, 24);
      setpixel(pic->di, 0, 0, 0x0000FF);  // top row red
      setpixel(pic->di, 0, 1, 0xFF0000);  // bottom row blue
    } else {
      newdib(pic->di, 2, 1, 1);  // a stencil: sample 0 paints
      setpixel(pic->di, 0, 0, 0);
      setpixel(pic->di, 1, 0, 1);
    }
    return pic;
  };
  struct Case {
    const char* name;
    TMatrixx m;
    bool gdiplus;  // DonotUseGDIPlusCheck off
    int bits;
    QPoint a, b;   // page points
    QRgb at_a, at_b;
  } cases[] = {
      {"upright, blits", {100, 0, 0, 100, 50, 50}, false, 24, {100, 130}, {100, 70}, 0xFF0000, 0x0000FF},
      {"upright, transformed", {100, 0, 0, 100, 50, 50}, true, 24, {100, 130}, {100, 70}, 0xFF0000, 0x0000FF},
      {"mirrored vertically", {100, 0, 0, -100, 50, 150}, true, 24, {100, 130}, {100, 70}, 0x0000FF, 0xFF0000},
      {"mirrored, blits", {100, 0, 0, -100, 50, 150}, false, 24, {100, 130}, {100, 70}, 0x0000FF, 0xFF0000},
      // Skewed pictures always go through the transformed painter.
      {"skewed", {100, 0, 50, 100, 25, 50}, false, 24, {110, 130}, {90, 70}, 0xFF0000, 0x0000FF},
      {"stencil", {100, 0, 0, 100, 50, 50}, true, 1, {70, 100}, {130, 100}, 0x00FF00, 0xFFFFFF},
      {"stencil, blits", {100, 0, 0, 100, 50, 50}, false, 1, {70, 100}, {130, 100}, 0x00FE00, 0xFEFEFE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.form.DonotUseGDIPlusCheck->setChecked(!c.gdiplus);
    picture(s.form, c.bits);
    ttext& o = s.Add(kObjPicture);
    o.bildnr = 0;
    o.matrix0 = c.m;
    o.xp = std::min(c.m.e, c.m.e + c.m.a);
    o.yp = std::min(c.m.f, c.m.f + c.m.d);
    o.xw = std::fabs(c.m.a);
    o.yh = std::fabs(c.m.d);
    o.col2 = gdi::RGB(0, 255, 0);
    if (c.bits == 1) s.form.bilder[0].imagemask = true;
    s.Paint();
    EXPECT_EQ(s.Page(c.a.x(), c.a.y()), c.at_a);
    EXPECT_EQ(s.Page(c.b.x(), c.b.y()), c.at_b);
  }
}

TEST(ObjectPainter, ColourKeyAndNegativeThroughTheMatrix) {
  Scene s;
  s.form.DonotUseGDIPlusCheck->setChecked(false);
  s.target.image.fill(qRgb(0, 255, 0));
  TBild* pic = s.form.bilder.Add();
  pic->isimage = true;
  newdib(pic->di, 2, 1, 24);
  setpixel(pic->di, 0, 0, 0xFCFDFE);  // near white: keyed
  setpixel(pic->di, 1, 0, 0x000000);
  pic->istransparent = true;
  pic->transmaskvalues = 6;
  const int32_t key[6] = {250, 255, 250, 255, 250, 255};
  std::copy(key, key + 6, pic->transmask);
  ttext& o = s.Add(kObjPicture);
  o.bildnr = 0;
  o.matrix0 = TMatrixx{100, 0, 0, 100, 50, 50};
  s.Paint();
  EXPECT_EQ(s.Page(70, 100), 0x00FF00u);
  EXPECT_EQ(s.Page(130, 100), 0x000000u);

  // Highlighted pictures are drawn as their negative.
  Scene t;
  t.form.DonotUseGDIPlusCheck->setChecked(false);
  TBild* p2 = t.form.bilder.Add();
  p2->isimage = true;
  newdib(p2->di, 1, 1, 24);
  setpixel(p2->di, 0, 0, 0x0000FF);  // red
  ttext& h = t.Add(kObjPicture);
  h.bildnr = 0;
  h.highlighted = true;
  h.matrix0 = TMatrixx{100, 0, 0, 100, 50, 50};
  t.Paint();
  EXPECT_EQ(t.Page(100, 100), 0x00FFFFu);  // red turned cyan
}

// Forms: painted with the using object's matrix and clipped to their box; a form met again
// inside itself, or past the nesting limit, is not painted.
TEST(ObjectPainter, FormsAndTheirNesting) {
  auto scene = [](Scene& s) {
    TBild* form = s.form.bilder.Add();
    form->isform = true;
    const float box[4] = {0, 0, 10, 10};
    std::copy(box, box + 4, form->bbox);
    form->matrix = IdentityMatrix();
    // Framed with its box as the form reader frames a form's stream.
    const std::string content = FormContentOpening(*form) + "1 0 0 rg -5 -5 20 20 re f" +  // spills over the box
                                FormContentClosing(*form);
    form->formpoi.assign(content.begin(), content.end());
    form->formlen = static_cast<int32_t>(content.size());
    ttext& o = s.Add(kObjPicture);
    o.bildnr = 0;
    o.matrix0 = TMatrixx{10, 0, 0, 10, 50, 50};
  };
  {
    Scene s;
    scene(s);
    s.Paint();
    EXPECT_TRUE(Reddish(s.Page(100, 100)));
    EXPECT_TRUE(Reddish(s.Page(55, 55)));
    EXPECT_EQ(s.Page(45, 45), 0xFFFFFFu);    // cut to the box
    EXPECT_EQ(s.Page(155, 100), 0xFFFFFFu);  // cut to the box
  }
  {
    // The form is already being painted further out: its use inside is left out.
    Scene s;
    scene(s);
    s.form.paintedforms.push_back(0);
    s.Paint();
    EXPECT_EQ(s.Page(100, 100), 0xFFFFFFu);
  }
  {
    // Forty forms deep: the next is not painted.
    Scene s;
    scene(s);
    s.form.paintedforms.assign(40, 7);
    s.Paint();
    EXPECT_EQ(s.Page(100, 100), 0xFFFFFFu);
    s.form.paintedforms.assign(39, 7);
    s.Paint();
    EXPECT_TRUE(Reddish(s.Page(100, 100)));
  }
}

TEST(ObjectPainter, ViewOptionsChangeWhatShows) {
  Scene s;
  s.Content("1 0 0 rg 0 0 50 50 re f");
  s.form.vektorcheck->setChecked(false);
  s.Paint();
  EXPECT_EQ(s.Page(25, 25), 0xFFFFFFu);
  s.form.vektorcheck->setChecked(true);
  s.Paint();
  EXPECT_TRUE(Reddish(s.Page(25, 25)));
  // Highlighted paths show only a red outline, even with vector graphics off.
  Scene t;
  t.Content("0 0 1 rg 50.5 50.5 100 100 re f");
  for (uint32_t i = 0; i < t.list.Count(); ++i) t.list[i].highlighted = true;
  t.form.vektorcheck->setChecked(false);
  t.Paint();
  EXPECT_EQ(t.Page(100, 100), 0xFFFFFFu);
  EXPECT_TRUE(Reddish(t.Pixel(50, 100)));
}

namespace {

// A filled rectangle path object in page units.
void AddRect(TDynaArray<ttext>& list, float x1, float y1, float x2, float y2, uint32_t colour) {
  ttext* o = list.Add();
  o->objtyp = kObjPath;
  o->page = 1;
  o->fill = 1;
  o->col2 = colour;
  o->matrix0 = IdentityMatrix();
  o->path = std::make_unique<TPathList>();
  const float xs[5] = {x1, x2, x2, x1, x1}, ys[5] = {y1, y1, y2, y2, y1};
  for (int i = 0; i < 5; ++i) {
    TPathPoint* p = o->path->Add();
    p->drawn = i > 0;
    p->x1 = i > 0 ? xs[i - 1] : xs[0];
    p->y1 = i > 0 ? ys[i - 1] : ys[0];
    p->x2 = p->cx1 = p->cx2 = xs[i];
    p->y2 = p->cy1 = p->cy2 = ys[i];
    p->slw = 1;
  }
}

void AddEntry(TDynaArray<ttext>& list, bool save) {
  ttext* o = list.Add();
  o->objtyp = kObjPath;
  o->page = 1;
  o->path = std::make_unique<TPathList>();
  (save ? o->saveclippath : o->restoreclippath) = true;
}

}  // namespace

// Text in render modes 4 to 7 clips what follows its end-of-text marker, until the restore entry
// that pops the clip; mode 7 paints nothing itself, mode 4 paints and clips.
TEST(ObjectPainter, ClippingTextRenderModes) {
  for (int mode : {4, 7}) {
    SCOPED_TRACE(mode);
    Scene s;
    // The embedded program of Liberation Sans: glyphs through FreeType, outlines for the clip.
    TFontRec* font = s.form.fonts.Add();
    font->facename = u"LiberationSans";
    font->fonttype = 2;
    font->istruetype = true;
    font->hasencoding = true;
    font->encodingindex = 2;
    font->bboxwidth = font->bboxheight = 1;
    font->resnames = std::make_unique<TDynaArray<std::u16string>>(&s.form.aname);
    font->usepages = std::make_unique<TDynaArray<int32_t>>(&s.form.afpage);
    font->glyphprocs = std::make_unique<TDynaArray<TGlyphProc>>(&s.form.achar);
    font->tounicode = std::make_unique<TDynaArray<TToUnicodeRange>>(&s.form.aunicode);
    for (int c = 0; c < 256; ++c) font->widths[c] = 722, font->haswidth[c] = c >= 32 && c < 127;
    auto program = std::make_shared<std::vector<uint8_t>>(testsupport::ReadBytes(testsupport::kLiberationSans));
    font->program = program;
    font->programlen = static_cast<int32_t>(program->size());
    font->hasprogramlen = true;
    font->embedded = true;
    s.form.LoadFontFaceNow(program);

    AddRect(s.list, 0, 0, 200, 200, gdi::RGB(0, 255, 0));  // before the text: never clipped
    AddEntry(s.list, true);
    ttext* run = s.list.Add();
    run->objtyp = kObjText;
    run->page = 1;
    run->textobj = std::make_unique<TTextObj>();
    run->textobj->ntext = run->textobj->text = u"HH";
    run->textobj->rendermode = static_cast<uint8_t>(mode);
    run->fontnr = 0;
    run->fsizeTf = run->fsize = 100;
    run->hoch = 90;
    run->matrix2 = TMatrixx{1, 0, 0, 1, 10, 60};
    run->wids = {72.2f, 72.2f};
    run->adds = {0, 0};
    run->xp = 10;
    run->yp = 150;
    run->col2 = gdi::RGB(0, 0, 0);
    ttext* et = s.list.Add();
    et->objtyp = kObjET;
    et->page = 1;
    AddRect(s.list, 0, 0, 200, 200, gdi::RGB(255, 0, 0));  // clipped to the glyphs
    AddEntry(s.list, false);
    AddRect(s.list, 190, 0, 200, 10, gdi::RGB(0, 0, 255));  // after the restore: unclipped
    s.Paint();
    // The left stem of the first H (x 10 + 8 .. 10 + 18 at size 100) is red; the gap between
    // the stems keeps the first fill.
    EXPECT_TRUE(Reddish(s.Page(22, 90)));
    const QRgb gap = s.Page(45, 90);
    EXPECT_TRUE(qGreen(gap) >= 250 && qRed(gap) < 10) << std::hex << gap;
    EXPECT_EQ(s.Page(195, 5), 0x0000FFu);
  }
}
