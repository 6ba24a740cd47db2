// The state of one run of the object painter (PaintFormXObject) and the routines that paint one
// object of its list. Nested form runs have their own.
#pragma once

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/MainForm.h"
#include "render/LayerCompositing.h"
#include "render/ShadingSampler.h"

namespace vellumor {

// The space where the next nested run's content stream begins; the run takes it and puts the
// identity back.
TMatrixx& NextRunPatternBase();
// Whether the next nested run paints a knockout group; the run takes it and puts false back.
bool& NextRunKnockout();

// The box of a path's points, control points included, and its widest stroke in page units
// (`slw`) and in user space (`lw`).
struct TPathReach {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300, slw = 0, lw = 0;
};
inline TPathReach PathReach(const TPathList& path) {
  TPathReach r;
  for (uint32_t i = 0; i < path.Count(); ++i) {
    const TPathPoint& s = path[i];
    for (const auto& [px, py] : {std::pair{s.x1, s.y1}, {s.x2, s.y2}, {s.cx1, s.cy1}, {s.cx2, s.cy2}}) {
      r.x0 = std::min<double>(r.x0, px);
      r.x1 = std::max<double>(r.x1, px);
      r.y0 = std::min<double>(r.y0, py);
      r.y1 = std::max<double>(r.y1, py);
    }
    r.slw = std::max<double>(r.slw, std::fabs(s.slw));
    r.lw = std::max<double>(r.lw, std::fabs(s.lw));
  }
  return r;
}

// Painting only what the view shows of a page (its rendering is shown once and dropped):
// `request` is the view's rectangle in the pixels of the next page surface, set by the view
// around its PaintPage; while PaintPage paints that surface's content, `surface` and `rect` say
// which runs leave out the paths that cannot reach the rectangle. `leftout` counts those paths;
// `lastpartial` says whether the last PaintPage painted only the view's part of its surface.
struct TViewOnlyPainting {
  std::optional<QRect> request;
  const TBitmapPart* surface = nullptr;
  QRect rect;
  bool lastpartial = false;
  int64_t leftout = 0;
  // The surface is a typed rectangle's patch: text runs that cannot reach it are left out too.
  bool texttoo = false;
};
TViewOnlyPainting& ViewOnlyPainting();

// How faded text runs were painted into the object layer: over their own boxes (`guessed`
// runs, of which `again` strayed and were painted again over the whole layer); `whole` paints
// every one over the whole layer, the reference the tests compare with.
struct TTextLayerPainting {
  bool whole = false;
  int64_t guessed = 0, again = 0;
};
TTextLayerPainting& TextLayerPainting();


// The box, in page units, that a text run's glyphs can reach: along the run every advance and
// adjustment counted as a step forward or back and `ends` sizes more at either end; across it
// `below` sizes under the baseline and `above` over it.
struct TRunReach {
  double x0, y0, x1, y1;
};
TRunReach RunReach(const ttext& o, double ends, double below, double above);
struct TPaintRun {
  TMainForm& form;
  TDynaArray<ttext>& texte;
  gdi::TCanvas& canvas;
  gdi::TGraphics& graphics;
  TBitmapPart* bit;
  float f;      // pixels per page unit
  int32_t dpi;  // the view's resolution the factor comes from
  float thezoom;
  bool printit;
  float printzoom;
  int32_t width, height;
  float apagefx, apagefy, opfx, opfy;
  int32_t pixfx, pixfy;
  int32_t thepage;
  bool opaque;
  bool textclippending = false;
  // Where the run's content stream began, in page space (a form's matrix): pattern matrices map
  // pattern space to it (ISO 32000-1, 8.7.2).
  TMatrixx patternbase = IdentityMatrix();
  // A knockout group's run (ISO 32000-1, 11.4.6): an object it composites meets the group's
  // backdrop as it was when the group began, not the objects before it; `backdrop` keeps those
  // pixels of `bit`.
  bool knockout = false;
  QImage backdrop{};
  // A one-bit mask picture reduced to its size on the device, kept for the run's further uses
  // of that picture at that size (a mask drawn many times is reduced once).
  int32_t reducedmaskindex = -1;
  QImage reducedmask{};
  // Only this rectangle of the run's device pixels is shown (PaintPage's view part): paths that
  // cannot reach it are left out.
  std::optional<QRect> viewonly{};
  bool viewonlytext = false;

  // Device pixel of a page point on the canvas, rounded (the GDI calls' coordinates).
  int32_t DevX(double x) const { return Round((x - opfx) * f) - pixfx; }
  int32_t DevY(double y) const { return height + pixfy - Round((y - opfy) * f); }
  static int32_t Round(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int32_t>(std::nearbyint(v < -1e9 ? -1e9 : v > 1e9 ? 1e9 : v));
  }

  void PaintObject(uint32_t index, bool allowstroke, bool allowfill, uint8_t fillalpha, uint8_t strokealpha);
  // Whether o is a path that paints nothing inside `viewonly` and changes no state a later
  // object sees (no clip, no selection mark, no shading), so that leaving it out changes no
  // pixel shown.
  bool OutsideView(const ttext& o) const;
  // The same for a text run that paints its glyphs only (no clip mode, no mark, no Type3 glyph
  // procedure, horizontal writing), by a box its glyphs cannot leave.
  bool TextOutsideView(const ttext& o) const;
  void PaintEndOfText(ttext& o);
  void PaintPathEntry(ttext& o, bool allowstroke, bool allowfill, uint8_t fillalpha, uint8_t strokealpha);
  void PaintText(ttext& o);
  void PaintPictureOrForm(uint32_t index);
  void PaintPicture(ttext& o, TBild* pic);
  void PaintForm(uint32_t index, uint32_t picnr);
  // Fills and strokes a path object through the graphics object and narrows its clip by it.
  void PaintPathGdip(const ttext& o, bool allowstroke, bool allowfill, uint8_t fillalpha, uint8_t strokealpha);
  // The stroke of o outlined in user space and filled, when its CTM scales unevenly or skews;
  // false, drawing nothing, for other CTMs and hairlines.
  bool StrokeThroughCtm(const ttext& o, const TPathPoint* style, const gdi::TGdipPen& pen, const gdi::TGraphicsPath& path);
  // Draws a picture through its whole matrix (rotated, skewed, mirrored).
  void DrawImageGdip(const ttext& o, TBild* pic, dib& d);
  // Sets the canvas pen: width 1 (or 0) a plain cosmetic pen, wider a geometric one with caps 0
  // flat, 1 round, 2 square and joins 0 miter, 1 round, 2 bevel (others round).
  void GetCachedPen(int32_t widthpx, uint32_t colour, int32_t cap, int32_t join);
  void ExtendGlobalSelection(int32_t x, int32_t y);
  void AddMarkToGlobalSelection(const TTextMarkInt& m);
  // Unites the region of the canvas's last closed path with the gathering text clip.
  void AddPathToTextClip();

  // ---- transparency (MainFormTransparency.cpp): an object that needs it is painted into the
  // object layer and composited onto `bit`; the mask layer holds its soft mask.
  std::unique_ptr<TBitmapPart> objlayer{}, masklayer{}, masklayer2{};
  // Paints object `index`, through the layers when its state, picture or patterns ask for it.
  void PaintObjectTransparent(uint32_t index);
  // A layer of the size, window and start of `bit` (premultiplied, keeping the coverage of what
  // is drawn, when coverage is set); false when none can be made.
  bool EnsureLayer(std::unique_ptr<TBitmapPart>& layer, bool coverage = false);
  // Hands the run's layer pictures to the form's spare layers for the next run.
  void ReturnLayers();
  // Runs paint with a run drawing into `layer` under this run's clips.
  void PaintIntoLayer(TBitmapPart& layer, const std::function<void(TPaintRun&)>& paint);
  // The group form XObject picture `index` (its /Matrix after the object's gscm) painted onto
  // `target`; nothing for a picture that is no form, or one being painted already.
  void PaintGroupXObject(int32_t index, const ttext& o, TBitmapPart& target);
  // Picture `index` drawn onto `target` through the image's matrix, nearest neighbour.
  void PaintMaskPicture(int32_t index, const TMatrixx& matrix, TBitmapPart& target);
  // The layer rectangle of an image's unit square through its matrix, 3 pixels wider, clamped.
  TLayerRect ObjectPixelRect(const TMatrixx& matrix0) const;
  // The layer rectangle an object can paint into: its device bounds cut by the clip in force.
  TLayerRect ObjectLayerRect(const ttext& o) const;
  // Where a text run's glyphs are expected in the layer: the run's advances, a size around
  // them, the selection mark. Only a guess: what the painter notes is checked against it.
  TLayerRect TextLayerGuess(const ttext& o) const;

  // The view rectangle (left, top, right, bottom) covered by the objects of a form just painted,
  // from the last object to the first; (0, 0, 0, 0) when none adds anything.
  TScreenRect FormXObjectBounds(TDynaArray<ttext>& list);

  // ---- patterns and shadings (MainFormPatternPainting.cpp)
  // Replaces the painted pixels of the layer inside rect by the pattern's (number from 1).
  void PaintPatternLayer(int32_t patnr, uint32_t patcol, int32_t patcomp, TBitmapPart& layer, const TLayerRect& rect);
  // Pattern patnr's content after header (which opens two levels of "q") drawn into a new cell
  // of cellw x cellh pixels, base being where that content begins; an uncoloured pattern's
  // pixels take patcol. False when no cell could be made.
  bool RenderPatternCell(int32_t patnr, const std::string& header, const TMatrixx& base, int32_t cellw, int32_t cellh,
                         bool uncoloured, uint32_t patcol, TBitmapPart& layer, TBitmapPart& cell);
  // A tiling pattern whose matrix m turns or skews its lattice, onto the painted pixels of rows.
  void PaintTurnedTiling(int32_t patnr, const TMatrixx& m, bool uncoloured, uint32_t patcol, TBitmapPart& layer,
                         const TPixelRows& rows, const TLayerRect& r);
  // The "sh" object: the shading it names over the clip's box, at the fill alpha.
  void PaintShading(const ttext& o, uint8_t fillalpha);
  // Page point of the top left corner of device pixel (x, y) in logical coordinates, where the
  // paths' edges fall: pixel row y covers page y from (height - y - 1) / f to (height - y) / f.
  double PageXOfDevice(double x) const { return (x + pixfx) / f + opfx; }
  double PageYOfDevice(double y) const { return opfy + (height - y + pixfy) / f; }
  // Shading space through matrix m to the pixels of a band whose pixel (0, 0) is logical device
  // pixel (left, top), pixel centres at half coordinates.
  TAffine MeshToBand(const TMatrixx& m, int32_t left, int32_t top) const {
    const TAffine page{m.a, m.b, m.c, m.d, m.e, m.f};
    const TAffine device{f, 0, 0, -f, -opfx * f - pixfx - left, height + opfy * f + pixfy - top};
    return page.Then(device);
  }
};

}  // namespace vellumor
