// Page painting: the one routine that turns a page's object list into pixels, for every
// destination (the view's back buffer, a preview box, the printer, a picture).
//
// A call guards against re-entry, takes the page's shown box, interprets the page when its list
// is stale, sizes and clears the surface `bit` (the whole page; for very large pages only the
// window the view shows; while typing only a small rectangle), paints the list and the selection
// frame and the annotations (MainFormAnnotationPainter.cpp), and hands the surface to the output
// step (MainFormPageOutput.cpp).
//
// A surface never exceeds limits::kMaxSurfacePixels: the view then takes the partial surface,
// the picture and print destinations stop with surfacetoolarge set.
#include <QDoubleSpinBox>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/MainForm.h"
#include "core/Limits.h"
#include "render/PageGeometry.h"
#include "render/PaintBox.h"
#include "render/PaintRun.h"

namespace vellumor {

namespace {

// Clears inpaint on every way out.
struct InPaintGuard {
  bool& flag;
  ~InPaintGuard() { flag = false; }
};

// Ends the page's view-only painting on every way out.
struct ViewOnlyGuard {
  TViewOnlyPainting& state;
  ~ViewOnlyGuard() {
    state.surface = nullptr;
    state.texttoo = false;
  }
};

// Gives the page its shown box back on every way out: the box reaching down to the surface's
// last row is this paint's alone, edits and marks keep to the page's own box.
struct ShownBoxGuard {
  TDynaArray<TPageRec>& pages;
  int32_t page = 0;  // 1-based; 0 when nothing was changed
  TPageBox box;
  ~ShownBoxGuard() {
    if (page >= 1 && static_cast<uint32_t>(page) <= pages.Count()) pages.GetObject(static_cast<uint32_t>(page - 1))->pagebox = box;
  }
};

}  // namespace

void TMainForm::PaintPage(gdi::TCanvas& outcanvas, int32_t thepage, float thezoom, bool printit, float printzoom,
                          int32_t paintx, int32_t painty, bool& paintagain, QWidget* OutPaintBox,
                          bool resizepaintbox, bool converttobit) {
  paintagain = false;
  if (inpaint || inopenfile) return;
  inpaint = true;
  InPaintGuard guard{inpaint};
  ++paintpagecalls;
  surfacetoolarge = false;
  TViewOnlyPainting& viewonly = ViewOnlyPainting();
  viewonly.lastpartial = false;

  if (globalrrepage == thepage) {
    globalselected = false;
    globalrre = TScreenRect{99999999, 99999999, -99999999, -99999999};
  }
  outcanvas.SetStretchBltMode(gdi::COLORONCOLOR);
  const int32_t dpi = ViewDpi();
  int32_t state = printit ? 0 : (viewrotation >= 0 && viewrotation <= 3 ? viewrotation : 0);
  if (!bit) bit = std::make_unique<TBitmapPart>();

  TPageRec* page = nullptr;
  ShownBoxGuard shownguard{pages, 0, {}};
  TPageBox kept;
  int32_t w = 595, h = 841;
  int32_t pixfx = 0, pixfy = 0;
  if (thepage >= 1 && static_cast<uint32_t>(thepage) <= pages.Count()) {
    page = pages.GetObject(static_cast<uint32_t>(thepage - 1));
    page->pagebox = ShownBox(*page);
    if (!page->interpreted && page->contentdecoded) {
      int32_t len = page->contentlen;
      InterPretPage(page->content, len, thepage, false, false, nullptr, texte, Ltexte, false, false, 0, 0);
      // The interpreter may have moved the page list's current record.
      page = pages.GetObject(static_cast<uint32_t>(thepage - 1));
      if (needloading) {
        needloading = false;
        page->interpreted = false;
        paintagain = true;
        return;
      }
      page->interpreted = true;
    }
    PagePixelSize(page->pagebox, dpi, thezoom, w, h);
    // The page's top edge lies on the surface's top edge: a fractional height leaves its
    // part-covered row at the bottom, as other readers do. The painted box reaches down to the
    // surface's last row, so every mapping of this paint (and the pointer's) starts there.
    const double f = dpi / 72.0 * thezoom / 100.0;
    const double below = f > 0 ? h / f - (static_cast<double>(page->pagebox.y2) - page->pagebox.y1) : 0;
    if (below > 1e-3 / f) {
      shownguard.page = thepage;
      shownguard.box = page->pagebox;
      page->pagebox.y1 = static_cast<float>(page->pagebox.y1 - below);
    }
    state = TurnedState(state, page->rotate);
  }
  const bool sideways = state == 1 || state == 2;

  if (resizepaintbox && !printit && OutPaintBox) {
    const int32_t bw = (sideways ? h : w) + 10, bh = (sideways ? w : h) + 10;
    bool changed = false;
    if (OutPaintBox->width() != bw || OutPaintBox->height() != bh) {
      OutPaintBox->resize(bw, bh);
      changed = true;
    }
    if (changed && !converttobit) return;
  }

  // The sizes the view's presses, caret and commands map with are the view's own: a preview, an
  // icon, a picture or the printer painting a page the view shows would leave presses on it
  // mapped at their size until the view painted it again.
  const bool viewpaint = !printit && !converttobit && !OutPaintBox;
  if (page) {
    if (viewpaint) {
      page->pixwidth = w;
      page->pixheight = h;
      page->renderoriginx = page->pagebox.x1;
      page->renderoriginy = page->pagebox.y1;
    }
    kept = page->pagebox;
  }
  const int32_t wholew = w, wholeh = h;
  if (!printit && indrawonlyvisible && page) {
    // The typed rectangle is in pixels of the unturned page, as the runs are measured.
    TVisibleCut cut = CutToVisibleRect(kept, 0, dpi, thezoom, indrawonlyvisiblestartx, indrawonlyvisiblestarty,
                                       indrawonlyvisibleendx, indrawonlyvisibleendy);
    page->pagebox = cut.box;
    w = cut.w;
    h = cut.h;
    pixfx = cut.pixfx;
    pixfy = cut.pixfy;
    divx = cut.divx;
    divy = cut.divy;
  } else {
    divx = 0;
    divy = 0;
  }

  // The surface: the whole page, or the window of it that the view shows.
  const int64_t pixels = static_cast<int64_t>(std::max(w, 0)) * std::max(h, 0);
  const bool toolarge = pixels > limits::kMaxSurfacePixels;
  const int32_t mainwidth = width();
  const bool whole = printit || ((indrawonlyvisible || converttobit || w < 2000 || h < 2000 ||
                                  w < 3 * mainwidth / 2 || h < 3 * mainwidth / 2) &&
                                 !toolarge);
  if (toolarge && (printit || converttobit || indrawonlyvisible)) {
    surfacetoolarge = true;
    if (page) page->pagebox = kept;
    return;
  }
  TBitmapPart& surface = *bit;
  surface.Canvas().ReleasePainter();
  if (whole) {
    surface.SetWidth(w);
    surface.SetHeight(h);
  } else {
    const TSurfaceWindow win = PartialSurfaceWindow(state, w, h, paintx, painty, PaintBox1->width(),
                                                    PaintBox1->height());
    surface.SetPhysicalWidth(std::max(win.ww, 1));
    surface.SetPhysicalHeight(std::max(win.wh, 1));
    surface.SetLogicalWidth(w);
    surface.SetLogicalHeight(h);
    surface.SetStartPosX(win.sx);
    surface.SetStartPosY(win.sy);
  }
  gdi::TCanvas& sc = surface.Canvas();
  surface.SetTransform();
  sc.SelectClipRgn(nullptr);
  sc.FillRect(0, 0, w, h, gdi::RGB(255, 255, 255));
  sc.SetBrushClear();
  sc.SetStretchBltMode(gdi::COLORONCOLOR);
  sc.SetBkMode(gdi::TRANSPARENT);

  if (!page) {
    if (converttobit) Bitmap2DIB(surface);
    return;
  }

  clipserstellen();
  {
    // The view's part only, when the caller asks for it and the surface is the whole page's.
    ViewOnlyGuard viewguard{viewonly};
    if (viewonly.request && whole && !printit && !converttobit && !indrawonlyvisible && pixfx == 0 && pixfy == 0) {
      viewonly.surface = &surface;
      viewonly.rect = *viewonly.request;
      viewonly.lastpartial = true;
    } else if (indrawonlyvisible && !printit && !converttobit) {
      // A typed rectangle's patch: only what can reach it is painted.
      viewonly.surface = &surface;
      viewonly.rect = QRect(0, 0, w, h);
      viewonly.texttoo = true;
    }
    PaintFormXObject(texte, sc, thepage, thezoom, printit, printzoom, w, h, page->pagebox.x1, page->pagebox.y1,
                     &surface, false, kept.x1, kept.y1, pixfx, pixfy, nullptr, false);
  }
  page = pages.GetObject(static_cast<uint32_t>(thepage - 1));

  if (globalselected && globalrrepage == thepage) {
    globalrre.left -= 10;
    globalrre.top -= 10;
    globalrre.right += 10;
    globalrre.bottom += 10;
    // The frame stands in the whole page's pixels; a patch of the page starts elsewhere.
    TScreenRect frame = globalrre;
    if (indrawonlyvisible && !printit) {
      const int32_t dx = -pixfx, dy = h + pixfy - wholeh;
      frame = TScreenRect{frame.left + dx, frame.top + dy, frame.right + dx, frame.bottom + dy};
    }
    if (inmoveselectedrotate)
      markrecrotate(sc, frame);
    else
      markrec(sc, frame);
    GlobalTouch(sc, frame);
  }
  if (StatusPanel0) StatusPanel0->clear();
  surface.SetTransform();
  page = pages.GetObject(static_cast<uint32_t>(thepage - 1));
  {
    const double f = dpi / 72.0 * thezoom / 100.0;
    PaintTextMarking(sc, thepage, f, w, h, page->pagebox.x1, page->pagebox.y1, dpi, thezoom, paintx, painty);
    PaintFlowMargins(sc, thepage, f, w, h, indrawonlyvisible && !printit);
  }
  page = pages.GetObject(static_cast<uint32_t>(thepage - 1));
  PaintPageAnnotations(sc, dpi, thezoom, printit, printzoom, w, h, kept, pixfx, pixfy);
  page = pages.GetObject(static_cast<uint32_t>(thepage - 1));
  surface.SetTransform();
  ClipsZerstoeren();

  if (printit) {
    PagePrintOutput(surface, state, paintx, painty, printzoom);
  } else {
    outcanvas.SetPen(gdi::RGB(0, 0, 0), 1);
    outcanvas.SetPenStyle(gdi::PenStyle::Solid);
    if (viewpaint) {
      Glw = w;
      Glh = h;
    }
    const int32_t keptx = paintx, kepty = painty;
    if (indrawonlyvisible) {
      paintx = std::max(paintx, 0);
      painty = std::max(painty, 0);
    }
    PageViewOutput(outcanvas, surface, state, paintx, painty, converttobit);
    if (indrawonlyvisible) {
      page->pagebox = kept;
      w = wholew;
      h = wholeh;
      paintx = keptx;
      painty = kepty;
    }
    if (sideways) std::swap(w, h);
    DrawPageFrame(outcanvas, paintx, painty, w, h);
  }
  GlRotateBoxItemIndex = state;
  if (viewpaint) {
    glpaintbox1height = h;
    glpaintbox1width = w;
  }
  isthispagepainted = !printit;
}

void TMainForm::PaintPageNr(int32_t apag) {
  updatespecialpage = true;
  updatespecialpagenr = apag + 1;
  RepaintPageView(PaintBox1);
}

TScreenRect TMainForm::GetScreenRect(int32_t start, int32_t len) {
  if (!atext || !apage) return TScreenRect{};
  ttext& o = *atext;
  clipserstellen();
  TBitmapPart* cache = apage->cachebit.get();
  if (cache) {
    const float zoom = zoomed ? static_cast<float>(zoomed->value()) : 100.0f;
    OutText(cache->Canvas(), zoom, apage->pixheight, ViewDpi(), o.xp, o.yp, apage->pagebox.x1, apage->pagebox.y1,
            o.col2, -1, false, cache, false, true, start, start + len - 1, 0, 0, o.xp - apage->pagebox.x1,
            o.yp - apage->pagebox.y1);
  }
  ClipsZerstoeren();
  return o.screenrre;
}

}  // namespace vellumor
