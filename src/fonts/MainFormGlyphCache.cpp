// Glyphs of the current font for the text painters: GetCachedChar over the per-font cache, and
// the outline callbacks that draw a glyph's outline on a canvas or write it as PDF path
// operators (text turned into paths).
#include <cmath>

#include "app/MainForm.h"
#include "fonts/GlyphCache.h"
#include "platform/gdi/Canvas.h"

namespace vellumor {

namespace {

// The previous segment's end point, 26.6; valid during one FT_Outline_Decompose.
FT_Vector lastpoint{0, 0};

// Outline coordinates are 26.6 with y growing upward, while canvas rows grow downward, so x is
// added and y subtracted. With base 100 and top and shift 0, v.y = 640 is 10 pixels and lands on
// row 90. Halves round away from zero: 96 (1.5 pixels) gives 2.
gdi::POINT Placed(const TOutlineTarget& t, const FT_Vector& v) {
  // To the nearest pixel: truncating toward zero moved every outline (and a text clip made of it)
  // a pixel off the glyphs FreeType renders.
  auto nearest = [](FT_Pos x) { return static_cast<int32_t>(std::lround(static_cast<double>(x) / 64)); };
  return gdi::POINT{static_cast<int32_t>(t.left + nearest(v.x)),
                    static_cast<int32_t>(t.base + t.top - nearest(v.y) - t.shift)};
}

// A nonzero return would make FT_Outline_Decompose stop, so each callback returns 0. lastpoint is
// updated even without a canvas, because a conic segment that follows starts from it.
int CanvasMoveTo(const FT_Vector* to, void* user) {
  auto* t = static_cast<TOutlineTarget*>(user);
  const gdi::POINT p = Placed(*t, *to);
  if (t->canvas) t->canvas->MoveTo(p.x, p.y);
  lastpoint = *to;
  return 0;
}

int CanvasLineTo(const FT_Vector* to, void* user) {
  auto* t = static_cast<TOutlineTarget*>(user);
  const gdi::POINT p = Placed(*t, *to);
  if (t->canvas) t->canvas->LineTo(p.x, p.y);
  lastpoint = *to;
  return 0;
}

int CanvasConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* t = static_cast<TOutlineTarget*>(user);
  FT_Vector c1, c2;
  // FreeType passes only the control and end points, so the start comes from lastpoint. The
  // conversion works on the unrounded 26.6 points; rounding first would bend the curve.
  ConicToCubic(lastpoint, *control, *to, c1, c2);
  const gdi::POINT points[3] = {Placed(*t, c1), Placed(*t, c2), Placed(*t, *to)};
  if (t->canvas) t->canvas->PolyBezierTo(points, 3);
  lastpoint = *to;
  return 0;
}

int CanvasCubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  auto* t = static_cast<TOutlineTarget*>(user);
  const gdi::POINT points[3] = {Placed(*t, *control1), Placed(*t, *control2), Placed(*t, *to)};
  if (t->canvas) t->canvas->PolyBezierTo(points, 3);
  lastpoint = *to;
  return 0;
}

// Dereferences MainForm, so callers test it first. Unlike Placed, it hands the coordinates over
// without rounding them to pixels.
std::string PathPoint(const TOutlineTarget& t, const FT_Vector& v) {
  return PdfPathPoint(t, MainForm->texttovectorzoom, static_cast<float>(MainForm->glpaintbox1height),
                      static_cast<double>(v.x), static_cast<double>(v.y));
}

int PathMoveTo(const FT_Vector* to, void* user) {
  if (MainForm) MainForm->texttovectorsrc += PathPoint(*static_cast<TOutlineTarget*>(user), *to) + " m\r\n";
  lastpoint = *to;
  return 0;
}

int PathLineTo(const FT_Vector* to, void* user) {
  if (MainForm) MainForm->texttovectorsrc += PathPoint(*static_cast<TOutlineTarget*>(user), *to) + " l\r\n";
  lastpoint = *to;
  return 0;
}

int PathConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  FT_Vector c1, c2;
  // PDF paths have no quadratic operator, so the segment is raised to a cubic and written with c.
  ConicToCubic(lastpoint, *control, *to, c1, c2);
  if (MainForm) {
    const auto& t = *static_cast<TOutlineTarget*>(user);
    MainForm->texttovectorsrc += PathPoint(t, c1) + " " + PathPoint(t, c2) + " " + PathPoint(t, *to) + " c\r\n";
  }
  lastpoint = *to;
  return 0;
}

int PathCubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  if (MainForm) {
    const auto& t = *static_cast<TOutlineTarget*>(user);
    MainForm->texttovectorsrc +=
        PathPoint(t, *control1) + " " + PathPoint(t, *control2) + " " + PathPoint(t, *to) + " c\r\n";
  }
  lastpoint = *to;
  return 0;
}

}  // namespace

// The order is fixed by FT_Outline_Funcs: move, line, conic, cubic, then shift and delta. Both
// stay 0 so that the callbacks receive plain 26.6 values, which the division by 64 in Placed
// relies on.
const FT_Outline_Funcs TMainForm::OutlineToCanvas = {CanvasMoveTo, CanvasLineTo, CanvasConicTo, CanvasCubicTo, 0, 0};
const FT_Outline_Funcs TMainForm::OutlineToPdfPath = {PathMoveTo, PathLineTo, PathConicTo, PathCubicTo, 0, 0};

int32_t TMainForm::GetCachedChar(FT_Face& face, int32_t gly, float charsize, FT_Matrix matrix, Tfontresult& fontres,
                                 bool addpath, bool usedingbats, float wid_, float mulit, bool& needtofreeit) {
  // Set before the early return, so the caller never reads a stale flag.
  needtofreeit = false;
  // The cache belongs to the current font, so the caller selects it first; OutTextFreeType does so
  // for each character.
  if (!afont) return FT_Err_Invalid_Argument;
  TGlyphRequest request;
  request.charsize = charsize;
  request.matrix = matrix;
  request.wid = wid_;
  request.mulit = mulit;
  request.addpath = addpath;
  // When text becomes paths, OutTextFreeType reads face->glyph->outline after this call, so the
  // face's slot must hold this very glyph.
  request.nolookup = texttovector;
  request.usedingbats = usedingbats;
  request.runhaswidths = atext && !atext->wids.empty();
  TCharmapSwitch charmaps;
  charmaps.context = this;
  // The lambda captures nothing; the form reaches it through context.
  charmaps.restore = [](void* form) { static_cast<TMainForm*>(form)->SetFontEncoding(); };
  return GetCachedGlyph(*afont, face, gly, request, fontres, needtofreeit, &acache, charmaps);
}

}  // namespace vellumor
