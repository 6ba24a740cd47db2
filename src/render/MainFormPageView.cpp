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
#include <tuple>
#include <utility>

#include "app/BatchVerbRun.h"
#include "app/FirstPageStart.h"
#include "app/MainForm.h"
#include "interaction/PointerMove.h"
#include "render/PageGeometry.h"
#include "render/PaintBox.h"
#include "render/PaintedFrames.h"
#include "render/PaintRun.h"

namespace vellumor {

namespace {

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

bool TMainForm::PaintTypedRectOnly(QPainter& painter) {
  if (cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count() || !paintbit) return false;
  TPageRec& page = pages[static_cast<uint32_t>(cursorpage - 1)];
  // Only a page whose whole rendering is cached: the rectangle is patched into it in pixels of
  // the unturned page, and the view shows the cache turned as a cached page is shown.
  if (page.repaintneeded) return false;
  const int32_t state = PaintingState(page);
  const float f = ViewFactor();
  const double zoom = zoomed ? zoomed->value() : 100.0;
  int32_t pw = 0, ph = 0;
  PagePixelSize(page.pagebox, ViewDpi(), zoom, pw, ph);
  TBitmapPart* cache = page.cachebit.get();
  if (!cache || cache->image.isNull() || cache->LogicalWidth() != pw || cache->LogicalHeight() != ph ||
      cache->PhysicalWidth() != pw || cache->PhysicalHeight() != ph)
    return false;
  if (paintbit->PhysicalWidth() != PaintBox1->width() || paintbit->PhysicalHeight() != PaintBox1->height())
    return false;
  // The caret page's place in the strip.
  int64_t top = -static_cast<int64_t>(VertScrollbar->value());
  for (int32_t i = 0; i + 1 < cursorpage; ++i) {
    int32_t w, h;
    ScreenSize(pages[static_cast<uint32_t>(i)], PaintingState(pages[static_cast<uint32_t>(i)]), f, w, h);
    top += h + 10;
  }
  const int32_t paintx = PagePaintX(page, state), painty = ClampToInt(top + 5);

  // The page painter delivers its surface to a scratch canvas: the patch is placed here.
  TBitmapPart scratch;
  scratch.SetWidth(1);
  scratch.SetHeight(1);
  bool again = true;
  for (int pass = 0; again && pass < 3; ++pass)
    PaintPage(scratch.Canvas(), cursorpage, static_cast<float>(zoom), false, 1, paintx, painty, again, nullptr, false,
              false);
  scratch.Canvas().ReleasePainter();
  if (again || surfacetoolarge || !bit || bit->image.isNull()) {
    page.repaintneeded = true;
    return false;
  }
  bit->Canvas().ReleasePainter();
  const QImage& patch = bit->image;
  const QPoint at(indrawonlyvisiblestartx, indrawonlyvisiblestarty);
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
    gdi::TCanvas& out = paintbit->Canvas();
    PageViewOutput(out, *cache, state, paintx, painty, false);
    out.SetPen(gdi::RGB(0, 0, 0), 1);
    out.SetPenStyle(gdi::PenStyle::Solid);
    const bool sideways = state == 1 || state == 2;
    DrawPageFrame(out, paintx, painty, sideways ? ph : pw, sideways ? pw : ph);
    out.ReleasePainter();
  }
  page.paintposx = paintx;
  page.paintposy = painty;
  page.paintrotindex = state;
  updatespecialpage = false;
  const QImage& surface = paintbit->image;
  painter.drawImage(QPoint(0, 0), QImage(surface.constBits(), surface.width(), surface.height(),
                                         static_cast<qsizetype>(surface.bytesPerLine()), QImage::Format_RGB32));
  PaintCaret(painter, true);
  return true;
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
