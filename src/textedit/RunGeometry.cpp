// Runs' screen rectangles and their neighbours, computed from the object list: the window and
// the commands without a window share them, so both see the same lines and the same neighbours.
#include "textedit/RunGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "render/CharacterBoxGeometry.h"
#include "render/PageGeometry.h"

namespace vellumor {

namespace {

// Limits in whole view pixels: Xr and Yb come from the frame's maxflowx and maxflowy, Xl and Yt
// from maxflowx2 and maxflowy2.
struct TFramePixels {
  int32_t Xr, Xl, Yb, Yt;
};

TFramePixels FramePixelsAt(const TFlowFrame& f, double k) {
  return TFramePixels{FlowFramePixel(f.maxflowx * k), FlowFramePixel(f.maxflowx2 * k), FlowFramePixel(f.maxflowy * k),
                      FlowFramePixel(f.maxflowy2 * k)};
}

// The candidate of the page nearest to run `obj` by `distance` (nothing: it does not lie that
// way); the first in the list wins among equals. The reference itself is never a candidate.
template <typename Distance>
int32_t NearestNeighbourRun(const TRunNeighbourhood& n, int32_t obj, bool shown, Distance distance) {
  // The negative test comes first because the cast would turn -1 into a huge index; a bad
  // reference simply has no neighbour.
  if (obj < 0 || static_cast<uint32_t>(obj) >= n.texte.Count()) return -1;
  const TFramePixels fr = FramePixelsAt(n.frame, n.scale);
  const TScreenRect R = n.texte[static_cast<uint32_t>(obj)].screenrre;
  // The later test is strict, so a distance of 99999999 or more is never chosen.
  int32_t best = 99999999, found = -1;
  for (uint32_t i = 0; i < n.texte.Count(); ++i) {
    const ttext& o = n.texte[i];
    // Rectangles are relative to their own page, so a run of another page could seem near without
    // this test.
    if (o.page != n.page || !(shown ? RunHasShownText(o) : RunHasCodes(o)) || static_cast<int32_t>(i) == obj) continue;
    const TScreenRect& s = o.screenrre;
    // The last argument is a tolerance taken from the candidate's height, not the reference's: a
    // candidate 20 pixels high gives 6.
    const std::optional<int32_t> d = distance(s, R, fr, (s.bottom - s.top) / 3);
    if (d && *d < best) best = *d, found = static_cast<int32_t>(i);
  }
  return found;
}

}  // namespace

// A text object without a textobj has neither codes nor text and is no candidate.
bool RunHasCodes(const ttext& o) { return o.objtyp == kObjText && o.textobj && !o.textobj->ntext.empty(); }
bool RunHasShownText(const ttext& o) { return o.objtyp == kObjText && o.textobj && !o.textobj->text.empty(); }

// Clamping comes before the cast, which is undefined for a double outside int32_t. The limit of
// 1e8 leaves room to add or subtract two such values.
int32_t RunRectPixel(double v) { return static_cast<int32_t>(std::clamp(std::nearbyint(v), -1e8, 1e8)); }

// The wider limit still fits int32_t. The finders only compare frame pixels and never subtract
// them, so kNoFlowFrame's 1e10 can become 2e9 without overflow.
int32_t FlowFramePixel(double v) { return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2e9, 2e9)); }

TScreenRect RunScreenRect(const ttext& o, const TPageRec& page, double k) {
  TScreenRect r;
  bool any = false;
  ForEachCharacterBox(o, k, page.pixheight, page.pagebox.x1, page.pagebox.y1,
                      [&](int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t) {
                        // The union starts from the first box, so the initial values of r cannot
                        // stretch it.
                        if (!any) r = TScreenRect{left, top, right, bottom};
                        r.left = std::min(r.left, left), r.top = std::min(r.top, top);
                        r.right = std::max(r.right, right), r.bottom = std::max(r.bottom, bottom);
                        any = true;
                      });
  if (any) return r;
  // Page y grows upwards and pixel y downwards: with pixheight 1000, k 1, y1 0 and yp 700 the top
  // edge is 300. Width and height are at least 1 pixel.
  const int32_t x = RunRectPixel((o.xp - page.pagebox.x1) * k);
  const int32_t y = page.pixheight - RunRectPixel((o.yp - page.pagebox.y1) * k);
  return TScreenRect{x, y, x + 1, y + std::max(1, RunRectPixel(o.hoch * k))};
}

void MeasurePageRunRects(TDynaArray<TPageRec>& pages, TDynaArray<ttext>& texte, int32_t p, int32_t dpi, double zoom) {
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  TPageRec& page = pages[static_cast<uint32_t>(p - 1)];
  // The order matters: the pixel size is computed from pagebox, and RunScreenRect reads both
  // pagebox and pixheight.
  page.pagebox = ShownBox(page);
  PagePixelSize(page.pagebox, dpi, zoom, page.pixwidth, page.pixheight);
  const double k = ViewScale(dpi, zoom);
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (texte[i].page == p && texte[i].objtyp == kObjText) texte[i].screenrre = RunScreenRect(texte[i], page, k);
}

// Only the direction of (a, b) counts: a = 2, b = 2 gives 45, and a = 0, b = 1 gives 90.
float RunAngle(const ttext& o) {
  return static_cast<float>(std::atan2(o.matrix2.b, o.matrix2.a) * 180 / std::numbers::pi);
}

int32_t RunOnTheRight(const TRunNeighbourhood& n, int32_t obj) {
  // A reference without codes also accepts a run that starts at its own left edge. The index is
  // tested here because this runs before the finder's own check.
  const bool refempty = obj < 0 || static_cast<uint32_t>(obj) >= n.texte.Count() ||
                        !n.texte[static_cast<uint32_t>(obj)].textobj ||
                        n.texte[static_cast<uint32_t>(obj)].textobj->ntext.empty();
  return NearestNeighbourRun(n, obj, false,
                             [refempty](const TScreenRect& s, const TScreenRect& R, const TFramePixels& fr,
                                        int32_t t) -> std::optional<int32_t> {
                               // Same line means overlap by a third of the candidate's height: for
                               // a candidate from 100 to 130, R must reach down to 110 and start
                               // no lower than 120.
                               if (!(R.bottom >= s.top + t && R.top <= s.bottom - t)) return std::nullopt;
                               if (!(s.left > R.left || (refempty && s.left == R.left)) || !(s.right < fr.Xr))
                                 return std::nullopt;
                               // Left edges are compared, so a run that overlaps the reference can
                               // still be its right neighbour.
                               return s.left - R.left;
                             });
}

int32_t RunOnTheLeft(const TRunNeighbourhood& n, int32_t obj) {
  return NearestNeighbourRun(
      n, obj, false,
      [](const TScreenRect& s, const TScreenRect& R, const TFramePixels& fr, int32_t t) -> std::optional<int32_t> {
        if (!(R.bottom >= s.top + t && R.top <= s.bottom - t)) return std::nullopt;
        // The candidate qualifies by its left edge but is ranked by its right edge, so the one
        // reaching farthest right wins.
        if (!(s.left < R.left && s.left > fr.Xl)) return std::nullopt;
        return R.right - s.right;
      });
}

int32_t RunOnTheTop(const TRunNeighbourhood& n, int32_t obj, bool mustnotbeinnextline) {
  return NearestNeighbourRun(n, obj, true,
                             [mustnotbeinnextline](const TScreenRect& s, const TScreenRect& R, const TFramePixels& fr,
                                                   int32_t t) -> std::optional<int32_t> {
                               // With R from 100 to 120, a candidate whose bottom is at 80 still
                               // counts and one at 79 does not.
                               if (!mustnotbeinnextline && s.bottom < R.top - (R.bottom - R.top)) return std::nullopt;
                               // The two must touch horizontally, and the candidate may reach into
                               // R by up to a third of its own height.
                               if (!(s.right >= R.left && s.left <= R.right && R.top >= s.bottom - t))
                                 return std::nullopt;
                               if (!(s.top >= fr.Yt && s.left >= fr.Xl && s.right <= fr.Xr)) return std::nullopt;
                               const int32_t d = R.bottom - s.bottom;
                               // A candidate whose bottom is level with or below the reference's
                               // is not above it.
                               return d > 0 ? std::optional<int32_t>(d) : std::nullopt;
                             });
}

int32_t RunOnTheBottom(const TRunNeighbourhood& n, int32_t obj) {
  return NearestNeighbourRun(
      n, obj, true,
      [](const TScreenRect& s, const TScreenRect& R, const TFramePixels& fr, int32_t t) -> std::optional<int32_t> {
        // This mirrors the test above: the candidate may start up to a third of its height before
        // R ends. No line-height limit applies, so a run farther down counts too.
        if (!(s.right >= R.left && s.left <= R.right && R.bottom <= s.top + t)) return std::nullopt;
        if (!(s.bottom <= fr.Yb && s.left >= fr.Xl && s.right <= fr.Xr)) return std::nullopt;
        return s.top - R.top;
      });
}

}  // namespace vellumor
