// Where text runs stand on screen and which run is next to which, from the object list alone: a
// run's rectangle in view pixels at a given scale, the nearest run in each direction within the
// flow frame, and a run's reading angle. The window asks them at its dpi and zoom; the commands
// that run without a window ask them at 96 dpi and zoom 100, as an offscreen paint would set
// the rectangles.
#pragma once

#include <cstdint>

#include "core/DynaArray.h"
#include "document/PageRec.h"
#include "interpret/PageObject.h"

namespace vellumor {

// View pixels per page unit at `dpi` and `zoom` percent, and page units per view pixel.
inline double ViewScale(int32_t dpi, double zoom) { return dpi / 72.0 * zoom / 100; }
inline double ViewUnits(int32_t dpi, double zoom) { return 72.0 / dpi * 100 / zoom; }

// A length in view pixels, rounded and kept within what a rectangle can hold.
int32_t RunRectPixel(double v);

// The scale the commands without a window measure at.
constexpr int32_t kHeadlessDpi = 96;
constexpr double kHeadlessZoom = 100;

// The pixel box of run o over its characters' boxes, on `page` as last measured (its pagebox and
// pixheight) at k pixels per unit; an empty run is a box of the font's height at its start.
TScreenRect RunScreenRect(const ttext& o, const TPageRec& page, double k);

// Sets page p's (from 1) shown box and pixel size at `dpi` and `zoom`, and the screen rectangle
// of each of its text runs.
void MeasurePageRunRects(TDynaArray<TPageRec>& pages, TDynaArray<ttext>& texte, int32_t p, int32_t dpi, double zoom);

// The reading angle of run o in degrees: atan2 of its combined matrix's b and a, as a float.
float RunAngle(const ttext& o);

// A frame limit (page units times pixels per unit) as a whole pixel.
int32_t FlowFramePixel(double v);

// The flow frame: the block within which runs count as neighbours, in page units from the
// page's left and top edges.
struct TFlowFrame {
  float maxflowx = 0, maxflowy = 0, maxflowx2 = 0, maxflowy2 = 0;
};
// The frame that limits nothing.
constexpr TFlowFrame kNoFlowFrame{1e10f, 1e10f, -1e10f, -1e10f};

// The runs of page `page` as the neighbour finders see them: their screen rectangles as last
// measured at `scale` pixels per unit, within `frame`.
struct TRunNeighbourhood {
  const TDynaArray<ttext>& texte;
  int32_t page = 0;
  TFlowFrame frame;
  double scale = 1;
};

// The nearest run to run `obj` (an index in texte) on its line to the right or left, above or
// below; -1 none. Right and left take runs with codes, above and below runs with shown text.
// Above: `mustnotbeinnextline` lets a run more than a line height above count.
int32_t RunOnTheRight(const TRunNeighbourhood& n, int32_t obj);
int32_t RunOnTheLeft(const TRunNeighbourhood& n, int32_t obj);
int32_t RunOnTheTop(const TRunNeighbourhood& n, int32_t obj, bool mustnotbeinnextline);
int32_t RunOnTheBottom(const TRunNeighbourhood& n, int32_t obj);

// Whether a run takes part as a candidate: the right and left finders test its codes, the
// others its shown text.
bool RunHasCodes(const ttext& o);
bool RunHasShownText(const ttext& o);

}  // namespace vellumor
