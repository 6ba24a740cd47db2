// The page view: all pages one below the other in a single vertical strip at the current zoom,
// each followed by a gap of 10 pixels and centred across the scrollable width. The paint box is
// the visible window; the scroll bar positions say where it lies in the strip. The layout rules
// here are shared by painting, the scroll ranges and scrolling to a page, so that the three
// always agree. Pages are drawn as blank sheets until the page renderer exists.
#include <QDoubleSpinBox>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/MainForm.h"
#include "render/PaintBox.h"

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

// The shown box: the crop box, where there is one, not reaching beyond the media box's upper
// right corner; else the media box.
void UpdateShownBox(TPageRec& page) {
  if (page.hascropbox) {
    page.pagebox = page.cropbox;
    page.pagebox.x2 = std::min(page.pagebox.x2, page.mediabox.x2);
    page.pagebox.y2 = std::min(page.pagebox.y2, page.mediabox.y2);
  } else {
    page.pagebox = page.mediabox;
  }
}

}  // namespace

int32_t TMainForm::ViewDpi() { return PaintBox1Canvas().GetDeviceCaps(gdi::LOGPIXELSX); }

float TMainForm::ViewFactor() {
  const double zoom = zoomed ? zoomed->value() : 100.0;
  return static_cast<float>(ViewDpi() / 72.0 * zoom / 100.0);
}

int32_t TMainForm::PaintingState(const TPageRec& page) const {
  // Rows: the state before the page's /Rotate; columns: /Rotate 90, 180, 270.
  static constexpr int32_t kTurned[4][3] = {{2, 3, 1}, {0, 2, 3}, {3, 1, 0}, {1, 0, 2}};
  const int32_t start = viewrotation >= 0 && viewrotation <= 3 ? viewrotation : 0;
  switch (page.rotate) {
    case 90: return kTurned[start][0];
    case 180: return kTurned[start][1];
    case 270: return kTurned[start][2];
    default: return start;
  }
}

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
  const int32_t current = PageEdValue();
  CalcScrollRange();
  const int32_t viewheight = PaintBox1->height();
  painter.fillRect(PaintBox1->rect(), palette().color(QPalette::Dark));

  const float f = ViewFactor();
  const double dpi = ViewDpi();
  const double zoom = zoomed ? zoomed->value() : 100.0;
  int64_t top = -static_cast<int64_t>(VertScrollbar->value());
  int64_t bottom = top;
  bool currentvisible = false;
  int32_t firstvisible = 0;
  painter.setPen(QPen(Qt::black, 0));
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    TPageRec& page = pages[i];
    const int32_t p = static_cast<int32_t>(i) + 1;
    const int32_t state = PaintingState(page);
    int32_t w, h;
    ScreenSize(page, state, f, w, h);
    bottom += h + 10;
    if (bottom < 0 || top > viewheight) {
      // Out of view: the page keeps no pixels.
      if (page.cachebit) {
        page.cachebit->SetWidth(0);
        page.cachebit->SetHeight(0);
      }
      top = bottom;
      continue;
    }
    if (p == current) currentvisible = true;
    if (firstvisible == 0) firstvisible = p;

    const TPageBox& b = page.pagebox;
    const double across = Sideways(state) ? b.y2 - b.y1 : b.x2 - b.x1;
    const int64_t d = R(across * dpi / 72 * zoom / 100 + 10);
    const int32_t paintx =
        ClampToInt((HorzScrollBar->maximum() + static_cast<int64_t>(PaintBox1->width()) - d) / 2 -
                   HorzScrollBar->value() + 5);
    const int32_t painty = ClampToInt(top + 5);
    // The sheet in the page renderer's pixel size, exchanged when the page lies on its side.
    int32_t pw = std::max(0, R(static_cast<double>(b.x2 - b.x1) * dpi / 72 * zoom / 100));
    int32_t ph = std::max(0, R(static_cast<double>(b.y2 - b.y1) * dpi / 72 * zoom / 100));
    if (Sideways(state)) std::swap(pw, ph);
    // Edges beyond the view are pulled in to just outside it, so a page of any size makes no
    // rectangle that overflows.
    const int32_t viewwidth = PaintBox1->width();
    auto clipx = [&](int64_t x) { return static_cast<int32_t>(std::clamp<int64_t>(x, -2, int64_t{viewwidth} + 2)); };
    auto clipy = [&](int64_t y) { return static_cast<int32_t>(std::clamp<int64_t>(y, -2, int64_t{viewheight} + 2)); };
    const int64_t right = int64_t{paintx} + pw, under = int64_t{painty} + ph;
    if (pw > 0 && ph > 0)
      painter.fillRect(QRect(QPoint(clipx(paintx), clipy(painty)), QPoint(clipx(right - 1), clipy(under - 1))),
                       Qt::white);
    // The frame runs one pixel outside the sheet on every side.
    painter.drawRect(QRect(QPoint(clipx(paintx - 1), clipy(painty - 1)), QPoint(clipx(right - 1), clipy(under - 1))));
    page.paintposx = paintx;
    page.paintposy = painty;
    top = bottom;
  }
  // The current page scrolled out: the page number follows the view instead of pulling it back.
  if (!currentvisible && firstvisible > 0 && pageed) {
    setnoscrollpos = true;
    pageed->setValue(firstvisible);
    setnoscrollpos = false;
  }
  const int32_t shown = PageEdValue();
  if (shown >= 1 && static_cast<uint32_t>(shown) <= pages.Count()) pages.GetObject(static_cast<uint32_t>(shown - 1));
  isthispagepainted = true;
}

}  // namespace vellumor
