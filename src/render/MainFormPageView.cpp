// The page view: all pages one below the other in a single vertical strip at the current zoom,
// each followed by a gap of 10 pixels and centred across the scrollable width. The paint box is
// the visible window; the scroll bar positions say where it lies in the strip. The layout rules
// here are shared by painting, the scroll ranges and scrolling to a page, so that the three
// always agree. Each visible page is rendered by PaintPage into the back buffer `paintbit`, or
// re-blitted from its cached rendering when that is still good.
#include <QDoubleSpinBox>
#include <QPainter>
#include <QAction>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "app/BatchVerbRun.h"
#include "app/FirstPageStart.h"
#include "app/MainForm.h"
#include "interaction/PointerMove.h"
#include "objectedit/PathChangeNotice.h"
#include "render/PageGeometry.h"
#include "render/PaintBox.h"
#include "render/PaintedFrames.h"
#include "render/PaintRun.h"
#include "render/PathEditPatch.h"

namespace vellumor {

namespace {

// A patched page's kept picture (of the page's whole size) put back into the back buffer with
// its frame, as an unchanged page is.
void OutputPatchedPage(TMainForm& form, TBitmapPart& cache, int32_t state, int32_t paintx, int32_t painty) {
  gdi::TCanvas& out = form.paintbit->Canvas();
  form.RePaintUnChangedPageOriginal(out, cache, paintx, painty, state);
  out.ReleasePainter();
}

// Nearest integer, halves to even; values beyond the integer range (a box from a hostile file)
// stop at its ends.
int32_t R(double x) {
  if (!(x == x)) return 0;
  x = std::nearbyint(x);
  if (x >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (x <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

int32_t ClampToInt(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// States 1 and 2 show the page turned by a quarter: its width on screen is the box's height.
bool Sideways(int32_t state) { return state == 1 || state == 2; }

// The page's size on screen at factor f, as the strip layout counts it.
void ScreenSize(const TPageRec& page, int32_t state, double f, int32_t& w, int32_t& h) {
  const TPageBox& b = page.pagebox;
  w = std::max(0, R(static_cast<double>(b.x2 - b.x1) * f));
  h = std::max(0, R(static_cast<double>(b.y2 - b.y1) * f));
  if (Sideways(state)) std::swap(w, h);
}

void UpdateShownBox(TPageRec& page) { page.pagebox = ShownBox(page); }

// Puts a page's cached rendering out turned, with its frame: (cache, state, paintx, painty,
// width, height of the unturned page).
using TTurnedOutput = std::function<void(TBitmapPart&, int32_t, int32_t, int32_t, int32_t, int32_t)>;

// Renders `rect` (pixels of the page's unturned rendering, as indrawonlyvisible's rectangle) of
// page `pagenr` alone, patches it into the page's cache and the back buffer and shows the view;
// false when it does not apply (no whole cached rendering of the page).
bool PatchPageRect(TMainForm& form, QPainter& painter, int32_t pagenr, const TScreenRect& rect,
                   const TTurnedOutput& turned) {
  auto& pages = form.pages;
  auto& paintbit = form.paintbit;
  if (pagenr < 1 || static_cast<uint32_t>(pagenr) > pages.Count() || !paintbit) return false;
  TPageRec& page = pages[static_cast<uint32_t>(pagenr - 1)];
  // Only a page whose whole rendering is cached: the rectangle is patched into it in pixels of
  // the unturned page, and the view shows the cache turned as a cached page is shown.
  if (page.repaintneeded) return false;
  const int32_t state = form.PaintingState(page);
  const float f = form.ViewFactor();
  const double zoom = form.zoomed ? form.zoomed->value() : 100.0;
  int32_t pw = 0, ph = 0;
  PagePixelSize(page.pagebox, form.ViewDpi(), zoom, pw, ph);
  TBitmapPart* cache = page.cachebit.get();
  if (!cache || cache->image.isNull() || cache->LogicalWidth() != pw || cache->LogicalHeight() != ph ||
      cache->PhysicalWidth() != pw || cache->PhysicalHeight() != ph)
    return false;
  if (paintbit->PhysicalWidth() != form.PaintBox1->width() || paintbit->PhysicalHeight() != form.PaintBox1->height())
    return false;
  // The page's place in the strip.
  int64_t top = -static_cast<int64_t>(form.VertScrollbar->value());
  for (int32_t i = 0; i + 1 < pagenr; ++i) {
    int32_t w, h;
    ScreenSize(pages[static_cast<uint32_t>(i)], form.PaintingState(pages[static_cast<uint32_t>(i)]), f, w, h);
    top += h + 10;
  }
  const int32_t paintx = form.PagePaintX(page, state), painty = ClampToInt(top + 5);

  // The page painter delivers its surface to a scratch canvas: the patch is placed here.
  TBitmapPart scratch;
  scratch.SetWidth(1);
  scratch.SetHeight(1);
  bool again = true;
  for (int pass = 0; again && pass < 3; ++pass)
    form.PaintPage(scratch.Canvas(), pagenr, static_cast<float>(zoom), false, 1, paintx, painty, again, nullptr, false,
                   false);
  scratch.Canvas().ReleasePainter();
  const auto& bit = form.bit;
  if (again || form.surfacetoolarge || !bit || bit->image.isNull()) {
    page.repaintneeded = true;
    return false;
  }
  bit->Canvas().ReleasePainter();
  const QImage& patch = bit->image;
  const QPoint at(rect.left, rect.top);
  cache->Canvas().ReleasePainter();
  {
    QPainter q(&cache->image);
    q.setCompositionMode(QPainter::CompositionMode_Source);
    q.drawImage(at, patch);
  }
  paintbit->Canvas().ReleasePainter();
  if (state == 0) {
    QPainter q(&paintbit->image);
    q.setCompositionMode(QPainter::CompositionMode_Source);
    q.setClipRect(QRect(paintx, painty, pw, ph));
    q.drawImage(at + QPoint(paintx, painty), patch);
  } else {
    // Turned as a fresh rendering of the page is put out, frame included.
    turned(*cache, state, paintx, painty, pw, ph);
  }
  page.paintposx = paintx;
  page.paintposy = painty;
  page.paintrotindex = state;
  form.updatespecialpage = false;
  const QImage& surface = paintbit->image;
  painter.drawImage(QPoint(0, 0), QImage(surface.constBits(), surface.width(), surface.height(),
                                         static_cast<qsizetype>(surface.bytesPerLine()), QImage::Format_RGB32));
  form.PaintCaret(painter, form.cursorpage >= 1 && static_cast<uint32_t>(form.cursorpage) <= pages.Count());
  return true;
}


// A point edit's rectangle waiting for the next paint of one window's view: its page, the
// rectangle in pixels of the page's unturned rendering, and what the view was when it was set.
struct TPathPatch {
  int32_t page = 0;
  TScreenRect rect{};
  uint64_t key = 0;
  uint64_t paints = 0;
};

std::unordered_map<const TMainForm*, TPathPatch>& PathPatches() {
  static std::unordered_map<const TMainForm*, TPathPatch> patches;
  return patches;
}

TPathPatch& PathPatchOf(TMainForm& form) {
  auto& patches = PathPatches();
  auto found = patches.find(&form);
  if (found != patches.end()) return found->second;
  const TMainForm* key = &form;
  QObject::connect(&form, &QObject::destroyed, [key] { PathPatches().erase(key); });
  return patches[key];
}

// What else decides the view's pixels: anything of it changed, a waiting rectangle is not enough.
uint64_t ViewKey(TMainForm& form, int32_t pagenr) {
  uint64_t key = 14695981039346656037ull;
  auto mix = [&](uint64_t v) { key = (key ^ v) * 1099511628211ull; };
  const TPageRec& page = form.pages[static_cast<uint32_t>(pagenr - 1)];
  mix(reinterpret_cast<uintptr_t>(page.content.data()));
  mix(static_cast<uint64_t>(page.contentlen));
  mix(static_cast<uint64_t>(page.selcomment));
  mix(form.texte.Count());
  for (uint32_t i = 0; i < form.texte.Count(); ++i)
    if (form.texte[i].selected || form.texte[i].highlighted) mix(uint64_t{i} * 2 + form.texte[i].highlighted);
  mix(static_cast<uint64_t>(form.VertScrollbar->value()));
  mix(static_cast<uint64_t>(form.HorzScrollBar->value()));
  mix(static_cast<uint64_t>(std::llround((form.zoomed ? form.zoomed->value() : 100.0) * 1000)));
  mix(static_cast<uint64_t>(form.viewrotation));
  mix(static_cast<uint64_t>(form.PaintBox1->width()));
  mix(static_cast<uint64_t>(form.PaintBox1->height()));
  mix(static_cast<uint64_t>(form.PageEdValue()));
  mix(static_cast<uint64_t>(form.globalrrepage));
  mix(form.globalselected);
  mix(static_cast<uint64_t>(form.cursorpage));
  mix(form.pages.Count());
  return key;
}

// The document's word after a point edit (it asked for a whole repaint of the page): the
// rectangle the path's change reaches, as far as the painter lets a path reach (OutsideView)
// plus a vertex marker and its antialiasing.
void NotePathChange(TDocument& d, const TPathChange& change) {
  auto* form = dynamic_cast<TMainForm*>(&d);
  if (!form || !form->PaintBox1) return;
  TPathPatch& patch = PathPatchOf(*form);
  auto& pages = form->pages;
  // One rectangle waits at a time: with two edits before a paint the pages are rendered whole.
  if (const int32_t waiting = std::exchange(patch.page, 0); waiting != 0) {
    if (static_cast<uint32_t>(waiting) <= pages.Count()) pages[static_cast<uint32_t>(waiting - 1)].repaintneeded = true;
    return;
  }
  if (change.page < 1 || static_cast<uint32_t>(change.page) > pages.Count() || change.index >= form->texte.Count())
    return;
  TPageRec& page = pages[static_cast<uint32_t>(change.page - 1)];
  const ttext& o = form->texte[change.index];
  if (!o.path || page.pixwidth <= 0 || page.pixheight <= 0) return;
  if (TMainForm::Checked(form->DrawOnlyTextinEditModeCheck, false)) return;
  // Marks of other selected objects (text runs, pictures) are drawn in the whole page's pixels.
  for (uint32_t i = 0; i < form->texte.Count(); ++i)
    if ((form->texte[i].selected || form->texte[i].highlighted) && form->texte[i].objtyp != kObjPath) return;
  const double f = form->ViewFactor();
  const TMatrixx& m = o.matrix0;
  const double ctmscale = std::sqrt(static_cast<double>(m.a) * m.a + static_cast<double>(m.b) * m.b +
                                    static_cast<double>(m.c) * m.c + static_cast<double>(m.d) * m.d);
  const TPathReach reach = PathReach(*o.path);
  const double margin = (o.stroke ? std::max(reach.slw, reach.lw * ctmscale) * f * 5 : 0) + 4 + 8;
  const double ox = page.renderoriginx, oy = page.renderoriginy, h = page.pixheight, w = page.pixwidth;
  const double left = (change.x1 - ox) * f - margin, right = (change.x2 - ox) * f + margin;
  const double top = h - 1 - (change.y2 - oy) * f - margin, bottom = h - 1 - (change.y1 - oy) * f + margin;
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) return;
  const TScreenRect r{static_cast<int32_t>(std::clamp(std::floor(left), 0.0, w)),
                      static_cast<int32_t>(std::clamp(std::floor(top), 0.0, h)),
                      static_cast<int32_t>(std::clamp(std::ceil(right), 0.0, w)),
                      static_cast<int32_t>(std::clamp(std::ceil(bottom), 0.0, h))};
  // Nothing to gain over most of the page.
  const int64_t area = int64_t{r.right - r.left} * (r.bottom - r.top);
  if (r.right <= r.left || r.bottom <= r.top || area * 2 > int64_t{page.pixwidth} * page.pixheight) return;
  patch.page = change.page;
  patch.rect = r;
  patch.key = ViewKey(*form, change.page);
  page.repaintneeded = false;
}

[[maybe_unused]] const bool pathchangelistening = (SetPathChangeListener(&NotePathChange), true);

// The waiting rectangle painted alone; false (and the page to be rendered whole) when the view
// changed since, or the page has no whole cached rendering.
bool PaintPathPatch(TMainForm& form, QPainter& painter, bool overlay, const TTurnedOutput& turned) {
  TPathPatch& patch = PathPatchOf(form);
  const int32_t p = std::exchange(patch.page, 0);
  if (p < 1 || static_cast<uint32_t>(p) > form.pages.Count()) return false;
  TPageRec& page = form.pages[static_cast<uint32_t>(p - 1)];
  if (overlay || form.updatespecialpage || page.repaintneeded || patch.key != ViewKey(form, p)) {
    page.repaintneeded = true;
    return false;
  }
  form.indrawonlyvisible = true;
  form.indrawonlyvisiblestartx = patch.rect.left, form.indrawonlyvisiblestarty = patch.rect.top;
  form.indrawonlyvisibleendx = patch.rect.right, form.indrawonlyvisibleendy = patch.rect.bottom;
  const bool done = PatchPageRect(form, painter, p, patch.rect, turned);
  form.indrawonlyvisible = false;
  if (!done) {
    page.repaintneeded = true;
    return false;
  }
  ++patch.paints;
  return true;
}

}  // namespace

int32_t TMainForm::ViewDpi() { return PaintBox1Canvas().GetDeviceCaps(gdi::LOGPIXELSX); }

float TMainForm::ViewFactor() {
  const double zoom = zoomed ? zoomed->value() : 100.0;
  return static_cast<float>(ViewDpi() / 72.0 * zoom / 100.0);
}

int32_t TMainForm::PaintingState(const TPageRec& page) const { return TurnedState(viewrotation, page.rotate); }

void TMainForm::CalcScrollRange() {
  const float f = ViewFactor();
  int64_t widest = 0, heights = 0;
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    TPageRec& page = pages[i];
    UpdateShownBox(page);
    int32_t w, h;
    ScreenSize(page, PaintingState(page), f, w, h);
    widest = std::max<int64_t>(widest, w);
    heights += h;
  }
  HorzScrollBar->setRange(0, ClampToInt(std::max<int64_t>(0, widest - PaintBox1->width() + 10)));
  VertScrollbar->setRange(
      0, ClampToInt(std::max<int64_t>(0, 10 * static_cast<int64_t>(pages.Count()) + heights - PaintBox1->height())));
}

void TMainForm::SetScrollposToPage() {
  // The view is painted later, so the range is brought up to date here before the position is
  // set: a position beyond a stale maximum would be cut.
  CalcScrollRange();
  const int32_t n = std::min<int64_t>(PageEdValue(), pages.Count());
  const float f = ViewFactor();
  int64_t sum = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    int32_t w, h;
    ScreenSize(pages[static_cast<uint32_t>(i)], PaintingState(pages[static_cast<uint32_t>(i)]), f, w, h);
    sum += h;
  }
  VertScrollbar->setValue(ClampToInt(sum + 10 * static_cast<int64_t>(n) - 10));
}

void TMainForm::PaintBox1Paint(QPainter& painter) {
  // A batch verb's window is never seen: rendering its pages would only cost time.
  if (BatchVerbRunning()) return;
  const int32_t current = PageEdValue();
  CalcScrollRange();
  const int32_t viewwidth = PaintBox1->width(), viewheight = PaintBox1->height();
  // A hover or drag overlay in the back buffer is shown as it is; anything more to paint than
  // the overlay's place renders the view.
  TPointerMoveState& move = MoveState(*this);
  // A path edit's rectangle alone, when the view is as the edit left it.
  if (PathPatchWaiting(*this) && !indrawonlyvisible &&
      PaintPathPatch(*this, painter, move.overlayshown,
                     [this](TBitmapPart& cache, int32_t state, int32_t paintx, int32_t painty, int32_t, int32_t) {
                       OutputPatchedPage(*this, cache, state, paintx, painty);
                     }))
    return;
  if (std::exchange(move.overlayshown, false) && paintbit && paintbit->PhysicalWidth() == viewwidth &&
      paintbit->PhysicalHeight() == viewheight && PageViewPaintRegion().subtracted(OverlayViewRect(*this)).isEmpty()) {
    ++move.overlaypaints;
    const QImage& surface = paintbit->image;
    painter.drawImage(QPoint(0, 0), QImage(surface.constBits(), surface.width(), surface.height(),
                                           static_cast<qsizetype>(surface.bytesPerLine()), QImage::Format_RGB32));
    PaintCaret(painter, cursorpage >= 1 && static_cast<uint32_t>(cursorpage) <= pages.Count());
    return;
  }
  // Only the caret blinked or moved: the back buffer still holds the view's pixels there.
  const QRegion caretdirty = std::exchange(CaretPaintRegion(), QRegion());
  const bool caretpageok = cursorpage >= 1 && static_cast<uint32_t>(cursorpage) <= pages.Count() &&
                           !pages[static_cast<uint32_t>(cursorpage - 1)].repaintneeded;
  if (!indrawonlyvisible && !updatespecialpage && caretpageok && !caretdirty.isEmpty() && paintbit &&
      paintbit->PhysicalWidth() == viewwidth && paintbit->PhysicalHeight() == viewheight &&
      PageViewPaintRegion().subtracted(caretdirty).isEmpty()) {
    paintbit->Canvas().ReleasePainter();
    const QImage& surface = paintbit->image;
    painter.drawImage(QPoint(0, 0), QImage(surface.constBits(), surface.width(), surface.height(),
                                           static_cast<qsizetype>(surface.bytesPerLine()), QImage::Format_RGB32));
    PaintCaret(painter, true);
    return;
  }
  if (indrawonlyvisible) {
    if (PaintTypedRectOnly(painter)) return;
    // Where the fast path does not apply the caret page is rendered whole.
    indrawonlyvisible = false;
    updatespecialpage = true;
    updatespecialpagenr = cursorpage;
  }
  // The back buffer: every page goes here first, then the whole view to the screen at once.
  PaintBoxCanvas();
  paintbit->Canvas().ReleasePainter();
  paintbit->SetWidth(std::max(1, viewwidth));
  paintbit->SetHeight(std::max(1, viewheight));
  gdi::TCanvas& out = paintbit->Canvas();
  const QColor background = palette().color(QPalette::Dark);
  out.FillRect(0, 0, viewwidth, viewheight,
               gdi::RGB(static_cast<uint8_t>(background.red()), static_cast<uint8_t>(background.green()),
                        static_cast<uint8_t>(background.blue())));

  const float f = ViewFactor();
  const double dpi = ViewDpi();
  const double zoom = zoomed ? zoomed->value() : 100.0;
  int64_t top = -static_cast<int64_t>(VertScrollbar->value());
  int64_t bottom = top;
  bool currentvisible = false, caretpagevisible = false, currentpainted = false;
  int32_t firstvisible = 0;
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    TPageRec& page = pages[i];
    const int32_t p = static_cast<int32_t>(i) + 1;
    const int32_t state = PaintingState(page);
    int32_t w, h;
    ScreenSize(page, state, f, w, h);
    bottom += h + 10;
    if (bottom < 0 || top > viewheight) {
      // Out of view: the page keeps no pixels.
      if (page.cachebit) page.cachebit->SetWidth(0);
      top = bottom;
      continue;
    }
    if (p == current) currentvisible = true;
    if (p == cursorpage) caretpagevisible = true;
    if (firstvisible == 0) firstvisible = p;

    const int32_t paintx = PagePaintX(page, state), painty = ClampToInt(top + 5);
    page.paintposx = paintx;
    page.paintposy = painty;
    page.paintrotindex = state;
    int32_t pw = 0, ph = 0;
    PagePixelSize(page.pagebox, static_cast<int32_t>(dpi), zoom, pw, ph);
    TBitmapPart* cache = page.cachebit.get();
    const bool cached = cache && !cache->image.isNull() && cache->LogicalWidth() == pw &&
                        cache->LogicalHeight() == ph && cache->PhysicalWidth() == pw && cache->PhysicalHeight() == ph &&
                        !page.repaintneeded && !(updatespecialpage && updatespecialpagenr == p) &&
                        (paintforscrollonly || p != current);
    if (cached) {
      if (p == cursorpage) {
        cursorPaintBoxPos = paintx, cursorPaintBoxPosY = painty;
        cursorhorzscrollpos = HorzScrollBar->value(), cursorvertscrollpos = VertScrollbar->value();
      }
      RePaintUnChangedPageOriginal(out, *cache, paintx, painty, state);
    } else {
      // Page 1 of a first-page start is shown and dropped with the whole opening that follows:
      // only what the view shows of it is painted, upright, and that rendering is no cache.
      TViewOnlyPainting& viewonly = ViewOnlyPainting();
      viewonly.request.reset();
      if (state == 0 && ShowsFirstPageAlone(*this)) viewonly.request = QRect(-paintx, -painty, viewwidth, viewheight);
      bool again = true;
      for (int pass = 0; again && pass < 3; ++pass)
        PaintPage(out, p, static_cast<float>(zoom), false, 1, paintx, painty, again, nullptr, false, false);
      viewonly.request.reset();
      // A whole rendering becomes the page's cache.
      if (!viewonly.lastpartial && bit && bit->PhysicalWidth() == pw && bit->PhysicalHeight() == ph && pw > 0 &&
          ph > 0) {
        bit->Canvas().ReleasePainter();
        std::swap(page.cachebit, bit);
        if (!page.cachebit) page.cachebit = std::make_unique<TBitmapPart>();
      } else if (viewonly.lastpartial && page.cachebit) {
        page.cachebit->SetWidth(0);
      }
      page.repaintneeded = false;
      if (p == current && !viewonly.lastpartial) currentpainted = true;
    }
    top = bottom;
  }
  updatespecialpage = false;
  if (currentpainted) NotePaintedFrames(*this, current);
  out.ReleasePainter();
  // The surface's fourth byte marks untouched pixels for the compositing rules; it is no alpha,
  // so the view shows the surface as opaque pixels.
  const QImage& surface = paintbit->image;
  painter.drawImage(QPoint(0, 0), QImage(surface.constBits(), surface.width(), surface.height(),
                                         static_cast<qsizetype>(surface.bytesPerLine()), QImage::Format_RGB32));
  PaintCaret(painter, caretpagevisible);
  // The current page scrolled out: the page number follows the view instead of pulling it back.
  if (!currentvisible && firstvisible > 0 && pageed) {
    setnoscrollpos = true;
    pageed->setValue(firstvisible);
    setnoscrollpos = false;
  }
  const int32_t shown = PageEdValue();
  if (shown >= 1 && static_cast<uint32_t>(shown) <= pages.Count()) pages.GetObject(static_cast<uint32_t>(shown - 1));
  isthispagepainted = true;
  // Only repainted here: placing them would resize the view inside its own paint event.
  if (Rulers1 && Rulers1->isChecked() && TRuler && LRuler) {
    TRuler->update();
    LRuler->update();
  }
}

int32_t TMainForm::PagePaintX(const TPageRec& page, int32_t state) {
  const TPageBox& b = page.pagebox;
  const double across = Sideways(state) ? b.y2 - b.y1 : b.x2 - b.x1;
  const int64_t d = R(across * ViewDpi() / 72 * (zoomed ? zoomed->value() : 100.0) / 100 + 10);
  return ClampToInt((HorzScrollBar->maximum() + static_cast<int64_t>(PaintBox1->width()) - d) / 2 -
                    HorzScrollBar->value() + 5);
}

void TMainForm::PaintCaret(QPainter& painter, bool pagevisible) {
  if (!caret.created) return;
  caret.screen = CaretScreenRect();
  const bool focused = (ScrollBox1 && ScrollBox1->hasFocus()) || PaintBox1->hasFocus();
  if (!pagevisible || !CaretVisible() || !caret.phase || !focused) return;
  // Inverted, as the system caret is: visible on white text and black alike.
  painter.save();
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.fillRect(caret.screen, Qt::white);
  painter.restore();
}

bool PathPatchWaiting(const TMainForm& form) {
  const auto found = PathPatches().find(&form);
  return found != PathPatches().end() && found->second.page != 0;
}

uint64_t PathPatchPaints(const TMainForm& form) {
  const auto found = PathPatches().find(&form);
  return found != PathPatches().end() ? found->second.paints : 0;
}

bool TMainForm::PaintTypedRectOnly(QPainter& painter) {
  const TScreenRect rect{indrawonlyvisiblestartx, indrawonlyvisiblestarty, indrawonlyvisibleendx, indrawonlyvisibleendy};
  return PatchPageRect(*this, painter, cursorpage, rect,
                       [this](TBitmapPart& cache, int32_t state, int32_t paintx, int32_t painty, int32_t, int32_t) {
                         OutputPatchedPage(*this, cache, state, paintx, painty);
                       });
}

void TMainForm::RepaintTypedRect(const TScreenRect& rre, int32_t movex, int32_t movey, bool initit) {
  indrawonlyvisible = true;
  UpdateIndrawOnlyVisible(rre, movex, movey, initit);
  updatespecialpage = true;
  updatespecialpagenr = cursorpage;
  RepaintPageView(PaintBox1);
  indrawonlyvisible = false;
}

}  // namespace vellumor

namespace vellumor {

void TMainForm::ChangePageWithClick(int32_t clicky) {
  const float f = ViewFactor();
  int64_t top = -static_cast<int64_t>(VertScrollbar->value());
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    int32_t w, h;
    ScreenSize(pages[i], PaintingState(pages[i]), f, w, h);
    const int64_t step = static_cast<int64_t>(h) + 10;
    if (top <= clicky && clicky < top + step) {
      setnoscrollpos = true;
      pageed->setValue(static_cast<double>(i) + 1);
      setnoscrollpos = false;
      return;
    }
    top += step;
  }
}

void TMainForm::UpdateIndrawOnlyVisible(const TScreenRect& rre, int32_t movex, int32_t movey, bool initit) {
  if (cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count()) return;
  // Runs are measured on the unturned page and move along its x and y (up): no /Rotate applies.
  int32_t l = rre.left, t = rre.top, r = rre.right, b = rre.bottom;
  const int32_t mx = movex, my = movey;
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  int32_t m = std::min(std::abs(r - l), std::abs(b - t));
  if (m <= 0) m = 5;
  m /= 3;
  l -= m, t -= m, r += m, b += m;
  if (initit) {
    indrawonlyvisiblestartx = l, indrawonlyvisiblestarty = t, indrawonlyvisibleendx = r, indrawonlyvisibleendy = b;
  } else {
    indrawonlyvisiblestartx = std::min(indrawonlyvisiblestartx, l);
    indrawonlyvisiblestarty = std::min(indrawonlyvisiblestarty, t);
    indrawonlyvisibleendx = std::max(indrawonlyvisibleendx, r);
    indrawonlyvisibleendy = std::max(indrawonlyvisibleendy, b);
  }
  // And where the rectangle moves to.
  indrawonlyvisiblestartx = std::min(indrawonlyvisiblestartx, l + mx);
  indrawonlyvisiblestarty = std::min(indrawonlyvisiblestarty, t - my);
  indrawonlyvisibleendx = std::max(indrawonlyvisibleendx, r + mx);
  indrawonlyvisibleendy = std::max(indrawonlyvisibleendy, b - my);
  for (int32_t* v : {&indrawonlyvisiblestartx, &indrawonlyvisiblestarty, &indrawonlyvisibleendx, &indrawonlyvisibleendy})
    *v = std::max(*v, 0);
}

}  // namespace vellumor
