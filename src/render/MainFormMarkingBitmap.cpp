// Marking bitmaps: transient feedback (rubber bands, text marks) drawn over a page without
// rendering it again. The visible part of the page's cached rendering is copied into a small
// bitmap in unturned page pixels, the caller draws into that copy, and the copy is shown over
// the page in its painting state. The cache itself never changes, so the next repaint that
// re-blits the page removes the feedback.
#include <algorithm>

#include "app/MainForm.h"
#include "interaction/PointerMove.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::PrepareTBit(std::unique_ptr<TBitmapPart>& tbit) {
  intersectionfound = false;
  if (apage && apage->repaintneeded) RepaintPageView(PaintBox1);
  tbit = std::make_unique<TBitmapPart>();
  TBitmapPart* cache = apage ? apage->cachebit.get() : nullptr;
  if (!cache) return;
  cache->SetTransform();
  const int32_t W = cache->LogicalWidth(), H = cache->LogicalHeight();
  const int32_t s = apage->paintrotindex;
  const bool sideways = s == 1 || s == 2;
  const int32_t vw = PaintBox1 ? PaintBox1->width() : 0, vh = PaintBox1 ? PaintBox1->height() : 0;
  const int32_t px = apage->paintposx, py = apage->paintposy;
  // Inclusive rectangles: the view, and the turned page where it lies in the view.
  const int64_t pl = px, pt = py, pr = int64_t{px} + (sideways ? H : W) - 1, pb = int64_t{py} + (sideways ? W : H) - 1;
  const int64_t il = std::max<int64_t>(0, pl), it = std::max<int64_t>(0, pt);
  const int64_t ir = std::min<int64_t>(vw - 1, pr), ib = std::min<int64_t>(vh - 1, pb);
  intersectionfound = il <= ir && it <= ib && W > 0 && H > 0;

  TScreenRect used;
  int32_t ox = 0, oy = 0;
  if (intersectionfound) {
    theusedscreenintersect = TScreenRect{static_cast<int32_t>(il), static_cast<int32_t>(it), static_cast<int32_t>(ir),
                                         static_cast<int32_t>(ib)};
    // Back into unturned page pixels.
    int64_t l = il - px, t = it - py, r = ir - px, b = ib - py;
    int64_t nl = l, nt = t, nr = r, nb = b;
    switch (s) {
      case 3: nl = W - 1 - l, nt = H - 1 - t, nr = W - 1 - r, nb = H - 1 - b; break;
      case 1: nl = W - 1 - t, nt = l, nr = W - 1 - b, nb = r; break;
      case 2: nl = t, nt = H - 1 - l, nr = b, nb = H - 1 - r; break;
      default: break;
    }
    if (nl > nr) std::swap(nl, nr);
    if (nt > nb) std::swap(nt, nb);
    used = TScreenRect{static_cast<int32_t>(nl), static_cast<int32_t>(nt), static_cast<int32_t>(nr),
                       static_cast<int32_t>(nb)};
  }
  cache->Canvas().ReleasePainter();
  if (indrawonlyvisible) {
    tbit->SetWidth(W);
    tbit->SetHeight(H);
    if (QPainter* p = tbit->Canvas().Painter()) p->drawImage(QPoint(cache->StartPosX(), cache->StartPosY()), cache->image);
    used = TScreenRect{0, 0, W, H};
  } else if (intersectionfound) {
    ox = used.left;
    oy = used.top;
    tbit->SetWidth(used.right - used.left + 1);
    tbit->SetHeight(used.bottom - used.top + 1);
    if (QPainter* p = tbit->Canvas().Painter())
      p->drawImage(QPoint(cache->StartPosX() - used.left, cache->StartPosY() - used.top), cache->image);
  }
  tbit->Canvas().ReleasePainter();
  theusedintersection = used;
  theusedstartx = ox;
  theusedstarty = oy;
  tbit->Canvas().SetWorldTransform(QTransform::fromTranslate(-ox, -oy));
}

void TMainForm::ReleaseTBit(std::unique_ptr<TBitmapPart>& tbit) {
  if (!tbit) return;
  DrawMarkingToCanvas(tbit->Canvas());
  tbit->Canvas().ReleasePainter();
  tbit->Canvas().SetWorldTransform(QTransform());
  TBitmapPart* cache = apage ? apage->cachebit.get() : nullptr;
  if (cache) {
    int32_t px = apage->paintposx, py = apage->paintposy;
    if (indrawonlyvisible) {
      px = std::max(px, 0);
      py = std::max(py, 0);
    }
    cache->SetTransform();
    RePaintUnChangedPage(PaintBoxCanvas(), *tbit, *cache, px, py, apage->paintrotindex);
    PaintBoxCanvas().ReleasePainter();
    // The back buffer now holds the overlay: the paint shows it as it is (a rendering of the
    // current page would drop it), and only where the page lies.
    if (PaintBox1 && intersectionfound) {
      MoveState(*this).overlayshown = true;
      PaintBox1->update(OverlayViewRect(*this));
    }
  }
  tbit.reset();
}

void TMainForm::RePaintUnChangedPage(gdi::TCanvas& outcanvas, TBitmapPart& b, TBitmapPart& bit0, int32_t paintx,
                                     int32_t painty, int32_t state) {
  const int32_t W = bit0.LogicalWidth(), H = bit0.LogicalHeight();
  const bool sideways = state == 1 || state == 2;
  outcanvas.SetPen(gdi::RGB(0, 0, 0), 1);
  outcanvas.SetPenStyle(gdi::PenStyle::Solid);
  b.Canvas().ReleasePainter();
  if (intersectionfound && !b.image.isNull()) {
    const QRegion clip(paintx, painty, sideways ? H : W, sideways ? W : H);
    outcanvas.SelectClipRgn(&clip);
    const int32_t L = theusedscreenintersect.left, T = theusedscreenintersect.top;
    if (QPainter* p = outcanvas.Painter()) {
      p->setClipRegion(clip);
      const int32_t Hb = b.LogicalHeight(), Wb = b.LogicalWidth();
      QTransform turn;
      double x = L, y = T;
      switch (state) {
        case 1: turn = QTransform(0, -1, 1, 0, Hb - 1, Wb - 1), x = -T, y = L - Hb + 1; break;
        case 2: turn = QTransform(0, 1, -1, 0, Hb - 1, 0), x = T, y = -L; break;
        case 3: turn = QTransform(-1, 0, 0, -1, Wb - 1, Hb - 1), x = -1 - L, y = -1 - T; break;
        default: break;
      }
      p->setTransform(turn * outcanvas.WorldTransform());
      p->setCompositionMode(QPainter::CompositionMode_Source);
      p->drawImage(QRectF(x, y, b.image.width(), b.image.height()), b.image);
    }
    outcanvas.SelectClipRgn(nullptr);
  }
  DrawPageFrame(outcanvas, paintx, painty, sideways ? H : W, sideways ? W : H);
}

}  // namespace vellumor
