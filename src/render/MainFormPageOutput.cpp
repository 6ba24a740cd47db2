// Page output: a surface rendered unturned is put where it belongs, turned into the painting
// state: onto the view's back buffer (fresh from rendering, or re-blitted from a page's cache),
// onto the printer with scaling, or into a 24-bit picture. Also the page frame with its shadow.
//
// Turning goes through an exact matrix of quarter turns, (cos, sin, -sin, cos, dx, dy), with the
// source rectangle placed in the matrix's source space as the view and the cache re-blit each
// place it; the two placements differ by a pixel in states 1 and 3, as the cache re-blit always
// has.
#include <QScrollArea>
#include <QPainter>
#include <cmath>
#include <cstring>

#include "app/MainForm.h"
#include "render/PaintBox.h"
#include "render/PagePaintOutput.h"
#include "render/SurfaceCapture.h"

namespace vellumor {

bool& PaintRectanglesOnly() {
  static bool only = false;
  return only;
}


namespace {

// The matrix of a quarter turn by state, for a surface of logical size W x H.
QTransform TurnMatrix(int32_t state, int32_t W, int32_t H) {
  switch (state) {
    case 1: return QTransform(0, -1, 1, 0, H - 1, W - 1);  // -90 degrees
    case 2: return QTransform(0, 1, -1, 0, H - 1, 0);      // +90 degrees
    case 3: return QTransform(-1, 0, 0, -1, W - 1, H - 1);  // 180 degrees
    default: return QTransform();
  }
}

// Draws the surface's window turned into the canvas: its pixels fill the rectangle (x, y) of its
// physical size in the turn matrix's source space.
void DrawTurned(gdi::TCanvas& out, const TBitmapPart& b, int32_t state, double x, double y) {
  QPainter* p = out.Painter();
  if (!p || b.image.isNull()) return;
  p->setTransform(TurnMatrix(state, b.LogicalWidth(), b.LogicalHeight()) * out.WorldTransform());
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->drawImage(QRectF(x, y, b.image.width(), b.image.height()), b.image);
}

void DrawAt(gdi::TCanvas& out, const QImage& image, int32_t x, int32_t y) {
  QPainter* p = out.Painter();
  if (!p || image.isNull()) return;
  p->setTransform(out.WorldTransform());
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->drawImage(QPoint(x, y), image);
}

// Draws the page's surface at the view position (paintx, painty) turned by state: a fresh render
// and the kept picture of an unchanged page land on the same pixels.
void DrawPageSurface(gdi::TCanvas& out, TBitmapPart& b, int32_t state, int32_t paintx, int32_t painty) {
  const int32_t H = b.LogicalHeight();
  const int32_t sx = b.StartPosX(), sy = b.StartPosY();
  switch (state) {
    case 1: DrawTurned(out, b, 1, sx - painty - 1, paintx - H + sy + 1); break;
    case 2: DrawTurned(out, b, 2, painty + sx, sy - paintx); break;
    case 3: DrawTurned(out, b, 3, sx - paintx - 1, sy - painty - 1); break;
    default:
      b.SetNoTransform();
      DrawAt(out, b.image, paintx + sx, painty + sy);
      b.SetTransform();
      break;
  }
}

}  // namespace

gdi::TCanvas& TMainForm::PaintBoxCanvas() {
  if (!paintbit) paintbit = std::make_unique<TBitmapPart>();
  return paintbit->Canvas();
}

void TMainForm::Bitmap2DIB(TBitmapPart& b) {
  if (TSurfaceCapture* capture = TSurfaceCapture::Open()) {
    FreeDib(theconvertdib);
    capture->surface = &b;
    return;
  }
  const int32_t w = b.PhysicalWidth(), h = b.PhysicalHeight();
  // The last picture's block is written again when nobody else holds it and it has the size:
  // a fresh block per page costs more in page faults than the conversion itself.
  const bool reuse = theconvertdib.poi && DibWidth(theconvertdib) == w && DibHeight(theconvertdib) == h &&
                     DibBitCount(theconvertdib) == 24 && theconvertdib.poih.use_count() == 1 &&
                     theconvertdib.pmih.use_count() <= 1;
  if (!reuse) {
    FreeDib(theconvertdib);
    if (w <= 0 || h <= 0) return;
    newdib(theconvertdib, w, h, 24);
  }
  if (!theconvertdib.poi) return;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = b.image.constScanLine(y);
    uint8_t* dst = DibRow(theconvertdib, h - 1 - y);  // rows bottom-up
    // Eight pixels (blue, green, red, marker) at a time, two to a 64-bit word, become three words
    // of blue, green, red: each word first drops its two markers and packs six bytes.
    int32_t x = 0;
    for (; x + 8 <= w; x += 8, src += 32, dst += 24) {
      uint64_t p[4];
      std::memcpy(p, src, 32);
      for (uint64_t& v : p) v = (v & 0xFFFFFFu) | ((v >> 8) & 0xFFFFFF000000u);
      const uint64_t out[3] = {p[0] | (p[1] << 48), (p[1] >> 16) | (p[2] << 32), (p[2] >> 32) | (p[3] << 16)};
      std::memcpy(dst, out, 24);
    }
    for (; x < w; ++x, src += 4, dst += 3) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  }
}

void TMainForm::TurnIntoBit2(TBitmapPart& b, int32_t state, int32_t paintx, int32_t painty) {
  if (!bit2) bit2 = std::make_unique<TBitmapPart>();
  const int32_t W = b.PhysicalWidth(), H = b.PhysicalHeight();
  bit2->Canvas().ReleasePainter();
  b.Canvas().ReleasePainter();
  if (state == 1 || state == 2) {
    bit2->SetWidth(H);
    bit2->SetHeight(W);
    if (bit2->image.isNull()) return;
    for (int32_t r = 0; r < H; ++r) {
      const uint32_t* src = reinterpret_cast<const uint32_t*>(b.image.constScanLine(r));
      for (int32_t c = 0; c < W; ++c) {
        if (state == 1)
          reinterpret_cast<uint32_t*>(bit2->image.scanLine(W - 1 - c))[r] = src[c];
        else
          reinterpret_cast<uint32_t*>(bit2->image.scanLine(c))[H - 1 - r] = src[c];
      }
    }
  } else {
    bit2->SetWidth(W);
    bit2->SetHeight(H);
    if (bit2->image.isNull()) return;
    bit2->image.fill(Qt::white);
    DrawAt(bit2->Canvas(), b.image.mirrored(true, true), paintx, painty);
    bit2->Canvas().ReleasePainter();
  }
}

void TMainForm::PageViewOutput(gdi::TCanvas& outcanvas, TBitmapPart& b, int32_t state, int32_t paintx,
                               int32_t painty, bool converttobit) {
  b.Canvas().ReleasePainter();
  if (state == 0 || !converttobit) {
    DrawPageSurface(outcanvas, b, state, paintx, painty);
    if (state == 0 && converttobit && !PaintRectanglesOnly()) Bitmap2DIB(b);
    return;
  }
  if (PaintRectanglesOnly()) return;
  TurnIntoBit2(b, state, state == 3 ? paintx : 0, state == 3 ? painty : 0);
  DrawAt(outcanvas, bit2->image, paintx, painty);
  Bitmap2DIB(*bit2);
}

void TMainForm::PagePrintOutput(TBitmapPart& b, int32_t state, int32_t paintx, int32_t painty, float printzoom) {
  TBitmapPart* source = &b;
  if (state == 1 || state == 2) {
    TurnIntoBit2(b, state, 0, 0);
    source = bit2.get();
  }
  source->Canvas().ReleasePainter();
  if (!printerpainter || source->image.isNull()) return;
  // The surface's pixels are opaque (Format_RGB32): the printer takes them as they are, the
  // 24-bit colours without a copy; only the upside-down page needs one, mirrored.
  const QImage image = state == 3 ? source->image.mirrored(true, true) : source->image;
  const double dw = std::trunc(image.width() * static_cast<double>(printzoom));
  const double dh = std::trunc(image.height() * static_cast<double>(printzoom));
  if (dw <= 0 || dh <= 0) return;
  printerpainter->drawImage(QRectF(paintx, painty, dw, dh), image);
}

void TMainForm::DrawPageFrame(gdi::TCanvas& out, int32_t x, int32_t y, int32_t w, int32_t h) {
  out.MoveTo(x - 1, y - 1);
  out.LineTo(x + w, y - 1);
  out.LineTo(x + w, y + h);
  out.LineTo(x - 1, y + h);
  out.LineTo(x - 1, y - 1);
  // The shadow, two pixels wide.
  out.MoveTo(x + w + 1, y + 1);
  out.LineTo(x + w + 1, y + h + 3);
  out.MoveTo(x + w + 2, y + 1);
  out.LineTo(x + w + 2, y + h + 3);
  out.MoveTo(x + 1, y + h + 1);
  out.LineTo(x + w + 2, y + h + 1);
  out.MoveTo(x + 1, y + h + 2);
  out.LineTo(x + w + 2, y + h + 2);
  // The margin shows the background again.
  const QColor bg = ScrollBox1 ? ScrollBox1->palette().color(QPalette::Dark) : QColor(Qt::gray);
  out.SetPen(gdi::RGB(static_cast<uint8_t>(bg.red()), static_cast<uint8_t>(bg.green()), static_cast<uint8_t>(bg.blue())),
             1);
  for (int32_t i = 0; i <= 3; ++i) {
    out.MoveTo(x - 5, y + i - 5);
    out.LineTo(x + w + 5, y + i - 5);
    out.MoveTo(x + i - 5, y - 5);
    out.LineTo(x + i - 5, y + h + 5);
  }
  for (int32_t i = 8; i <= 9; ++i) {
    out.MoveTo(x - 5, y + h + i - 5);
    out.LineTo(x + w + 5, y + h + i - 5);
    out.MoveTo(x + w + i - 5, y - 5);
    out.LineTo(x + w + i - 5, y + h + 5);
  }
}

void TMainForm::RePaintUnChangedPageOriginal(gdi::TCanvas& outcanvas, TBitmapPart& b, int32_t paintx,
                                             int32_t painty, int32_t state) {
  const int32_t W = b.LogicalWidth(), H = b.LogicalHeight();
  outcanvas.SetPen(gdi::RGB(0, 0, 0), 1);
  outcanvas.SetPenStyle(gdi::PenStyle::Solid);
  b.Canvas().ReleasePainter();
  DrawPageSurface(outcanvas, b, state, paintx, painty);
  if (state == 1 || state == 2)
    DrawPageFrame(outcanvas, paintx, painty, H, W);
  else
    DrawPageFrame(outcanvas, paintx, painty, W, H);
}

}  // namespace vellumor
