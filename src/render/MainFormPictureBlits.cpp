// Picture blits that plain stretching cannot do: a stencil painting a colour (MaskBlt,
// MaskBlt2), colour-keyed pixels left showing the canvas (TransBlt, TransBltPalette), and a
// picture resampled through an arbitrary matrix (TransFormPicture).
//
// The picture is stretched into a temporary of |xw| x |yw| pixels (mirrored along an axis whose
// size is negative). Only the part of the temporary that lands inside the target is made: a
// picture stretched far beyond the page at a high zoom costs the pixels it covers, not its
// stretched size.
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "app/MainForm.h"
#include "interpret/PageObject.h"
#include "render/DibImage.h"
#include "render/LayerCompositing.h"

namespace vellumor {

namespace {

// The part `part` (temporary coordinates, 0 .. |xw| by 0 .. |yw|) of the picture stretched into
// the temporary, as 32-bit pixels.
QImage StretchedPart(const QImage& source, int32_t xw, int32_t yw, const QRect& part, bool smooth) {
  QImage out(part.size(), QImage::Format_RGB32);
  // An empty part or a failed allocation gives a null image; the callers test for that and draw
  // nothing.
  if (out.isNull() || source.isNull()) return QImage();
  out.fill(Qt::white);
  QImage src = source;
  // Widened before abs, because the absolute value of the lowest int32_t does not fit in 32 bits.
  const int64_t aw = std::abs(static_cast<int64_t>(xw)), ah = std::abs(static_cast<int64_t>(yw));
  // The painter's smooth filter looks at neighbouring pixels and would skip detail when shrinking,
  // so shrinking axes are averaged down first. A growing axis keeps its source size here: 1000 x
  // 10 going to 100 x 50 becomes 100 x 10, and the painter does the fivefold stretch in height.
  if (smooth && (aw < src.width() || ah < src.height()))
    src = src.scaled(static_cast<int>(std::min<int64_t>(aw, src.width())),
                     static_cast<int>(std::min<int64_t>(ah, src.height())), Qt::IgnoreAspectRatio,
                     Qt::SmoothTransformation);
  QPainter p(&out);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  // A negative size gives a negative scale plus a shift by the full size, which brings the
  // mirrored picture back into 0 .. |xw|. With 10 source pixels and xw = -20 the scale is -2 and
  // the shift 20, so source x 0 lands at 20 and x 10 at 0.
  const QTransform place(static_cast<double>(xw) / src.width(), 0, 0, static_cast<double>(yw) / src.height(),
                         xw < 0 ? static_cast<double>(aw) : 0.0, yw < 0 ? static_cast<double>(ah) : 0.0);
  // Strong enlargements keep their pixels sharp (see the canvas's stretching).
  p.setRenderHint(QPainter::SmoothPixmapTransform,
                  smooth && !(std::fabs(place.m11()) >= 2 && std::fabs(place.m22()) >= 2));
  // Qt applies the left factor first: the picture is stretched in temporary coordinates, then
  // moved so that the part's corner becomes pixel (0, 0) of the output.
  p.setTransform(place * QTransform::fromTranslate(-part.x(), -part.y()));
  p.drawImage(QPointF(0, 0), src);
  p.end();
  return out;
}

// The part of a |xw| x |yw| temporary placed with its pixel (0, 0) at logical (ox, oy) that lands
// on the canvas's image (through its world transform).
QRect PartOnCanvas(const gdi::TCanvas& canvas, int64_t ox, int64_t oy, int32_t xw, int32_t yw) {
  const QImage* image = canvas.Image();
  if (!image || image->isNull()) return QRect();
  // Mapping the origin takes just the shift out of the world transform, so the part found fits a
  // transform that moves without scaling or turning.
  const QPointF shift = canvas.WorldTransform().map(QPointF(0, 0));
  const int64_t dx = ox + static_cast<int64_t>(std::lround(shift.x()));
  const int64_t dy = oy + static_cast<int64_t>(std::lround(shift.y()));
  // dx is the image column of temporary pixel 0. With dx = -30, |xw| = 100 and an image 50 wide, l
  // is 30 and r is min(100, 80) = 80, the 50 columns that fill the image.
  const int64_t l = std::max<int64_t>(0, -dx), t = std::max<int64_t>(0, -dy);
  const int64_t r = std::min<int64_t>(std::abs(static_cast<int64_t>(xw)), image->width() - dx);
  const int64_t b = std::min<int64_t>(std::abs(static_cast<int64_t>(yw)), image->height() - dy);
  if (r <= l || b <= t) return QRect();
  return QRect(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t));
}

// Draws `image` with its top left at logical (x, y) of the canvas, under the canvas clip.
void DrawOnCanvas(gdi::TCanvas& canvas, const QImage& image, int64_t x, int64_t y) {
  QPainter* p = canvas.Painter();
  if (!p || image.isNull()) return;
  QRegion clip;
  // QPainter maps a clip region through the transform in force at the call, so the order of these
  // two steps matters: swapped, the world transform would move the region.
  if (canvas.GetClipRgn(clip)) p->setClipRegion(clip);
  p->setTransform(canvas.WorldTransform());
  p->drawImage(QPointF(static_cast<double>(x), static_cast<double>(y)), image);
}

}  // namespace

// Blends col2 into the canvas pixel by pixel, with the picture as the stencil. A white stencil
// pixel takes the colour and a black one keeps the canvas; invert swaps the two. The strength is
// read from the blue channel alone, so the picture has to be grey.
void TMainForm::MaskBlt(gdi::TCanvas& canvas, int32_t x1, int32_t y1, int32_t xw, int32_t yw, uint32_t col2,
                        const dib& tdi, bool invert) {
  if (xw == 0 || yw == 0) return;
  const int64_t x0 = xw < 0 ? std::abs(static_cast<int64_t>(xw)) - 1 : 0, y0 = yw < 0 ? std::abs(static_cast<int64_t>(yw)) - 1 : 0;
  // The stencil starts one pixel left of and above where MaskBlt2 puts it: with x1 = 50, a width
  // of 10 covers 49 .. 58 and a width of -10 covers 40 .. 49.
  const int64_t ox = x1 - x0 - 1, oy = y1 - y0 - 1;
  const QRect part = PartOnCanvas(canvas, ox, oy, xw, yw);
  if (part.isEmpty()) return;
  QImage temp = StretchedPart(DibImage(tdi), xw, yw, part, true);
  if (temp.isNull()) return;
  temp.invertPixels();             // stretched in with NOTSRCCOPY
  if (invert) temp.invertPixels();  // and DSTINVERT
  const int c[3] = {gdi::GetRValue(col2), gdi::GetGValue(col2), gdi::GetBValue(col2)};
  for (int j = 0; j < temp.height(); ++j) {
    const QRgb* row = reinterpret_cast<const QRgb*>(temp.constScanLine(j));
    for (int i = 0; i < temp.width(); ++i) {
      // v is the canvas's share and 255 - v the colour's. Without invert, a stencil grey of 255
      // has become 0 here, so the colour covers fully.
      const int v = qBlue(row[i]);
      const int32_t x = static_cast<int32_t>(ox + part.x() + i), y = static_cast<int32_t>(oy + part.y() + j);
      const gdi::COLORREF d = canvas.GetPixel(x, y);
      // The blend needs the old colour, so a pixel the canvas cannot report is left alone.
      if (d == gdi::CLR_INVALID) continue;
      const int dd[3] = {gdi::GetRValue(d), gdi::GetGValue(d), gdi::GetBValue(d)};
      // The shift applies to the whole sum, since + binds tighter than >>. It divides by 256, not
      // 255, so a kept pixel darkens slightly: 200 at v = 255 gives 51000 >> 8 = 199.
      canvas.SetPixel(x, y,
                      gdi::RGB(static_cast<uint8_t>((c[0] * (255 - v) + dd[0] * v) >> 8),
                               static_cast<uint8_t>((c[1] * (255 - v) + dd[1] * v) >> 8),
                               static_cast<uint8_t>((c[2] * (255 - v) + dd[2] * v) >> 8)));
    }
  }
}

// Same stencil sense as MaskBlt, with two ways to the pixels: straight into the rows of `bit` when
// bitdraw is set, otherwise through the canvas's GetPixel and SetPixel.
void TMainForm::MaskBlt2(gdi::TCanvas& canvas, int32_t x1, int32_t y1, int32_t xw, int32_t yw, uint32_t col2,
                         const dib& tdi, bool invert, bool bitdraw, TBitmapPart* bit) {
  if (xw == 0 || yw == 0) return;
  QRegion clip;
  const bool hasclip = canvas.GetClipRgn(clip);
  int64_t ox = x1, oy = y1;
  // A negative width ends on x1 itself: x1 = 50 and xw = -10 cover 41 .. 50. TransBlt would cover
  // 40 .. 49 for the same values.
  if (xw < 0) ox = x1 - std::abs(static_cast<int64_t>(xw)) + 1;
  if (yw < 0) oy = y1 - std::abs(static_cast<int64_t>(yw)) + 1;
  const int c[3] = {gdi::GetBValue(col2), gdi::GetGValue(col2), gdi::GetRValue(col2)};  // pixel byte order
  if (bitdraw && bit) {
    // Straight into the target's memory: temporary pixel (i, j) goes to logical (ox + i, oy + j).
    const int64_t pw = bit->PhysicalWidth(), ph = bit->PhysicalHeight();
    // dx and dy are bitmap positions of temporary pixel (0, 0), taken from the bitmap's start
    // position and not from the world transform. The limits below keep every x and y inside the
    // bitmap, which the raw writes rely on.
    const int64_t dx = ox - bit->StartPosX(), dy = oy - bit->StartPosY();
    const int64_t l = std::max<int64_t>(0, -dx), t = std::max<int64_t>(0, -dy);
    const int64_t r = std::min<int64_t>(std::abs(static_cast<int64_t>(xw)), pw - dx);
    const int64_t b = std::min<int64_t>(std::abs(static_cast<int64_t>(yw)), ph - dy);
    if (r <= l || b <= t) return;
    const QRect part(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r - l), static_cast<int>(b - t));
    const QImage temp = StretchedPart(DibImage(tdi), xw, yw, part, true);
    if (temp.isNull()) return;
    // The rows are written behind the canvas's back, so its painter is released first.
    bit->Canvas().ReleasePainter();
    const bool premultiplied = bit->image.format() == QImage::Format_ARGB32_Premultiplied;
    // c x (255 - w') for every w', per channel.
    std::array<std::array<uint16_t, 256>, 3> colour{};
    // The largest product, 255 * 255 = 65025, still fits in uint16_t. Indexing with 255 - w yields
    // c * w: for c = 200 and w = 64, entry 191 holds 200 * 64 = 12800.
    for (int k = 0; k < 3; ++k)
      for (int v = 0; v < 256; ++v) colour[k][v] = static_cast<uint16_t>(c[k] * (255 - v));
    for (int j = 0; j < temp.height(); ++j) {
      const int64_t y = dy + part.y() + j;
      uint8_t* row = bit->GetScanline(static_cast<int32_t>(y));
      if (!row) continue;
      const QRgb* src = reinterpret_cast<const QRgb*>(temp.constScanLine(j));
      for (int i = 0; i < temp.width(); ++i) {
        const int64_t x = dx + part.x() + i;
        // Direct writes bypass the canvas, so the clip is tested by hand, in bitmap coordinates.
        if (hasclip && !clip.contains(QPoint(static_cast<int>(x), static_cast<int>(y)))) continue;
        const int v = qBlue(src[i]);
        const int w = invert ? 255 - v : v;
        uint8_t* px = row + x * 4;
        // w is the colour's share. A byte of 100 with c = 200 and w = 64 becomes (100 * 191 +
        // 12800) >> 8 = 124.
        for (int k = 0; k < 3; ++k) px[k] = static_cast<uint8_t>((px[k] * (255 - w) + colour[k][255 - w]) >> 8);
        // A transparency layer keeps the coverage in the fourth byte, the page its alpha.
        px[3] = CoveredFourthByte(px[3], w, premultiplied);
      }
    }
    return;
  }
  const QRect part = PartOnCanvas(canvas, ox, oy, xw, yw);
  if (part.isEmpty()) return;
  const QImage temp = StretchedPart(DibImage(tdi), xw, yw, part, true);
  if (temp.isNull()) return;
  for (int j = 0; j < temp.height(); ++j) {
    const QRgb* src = reinterpret_cast<const QRgb*>(temp.constScanLine(j));
    for (int i = 0; i < temp.width(); ++i) {
      const int32_t x = static_cast<int32_t>(ox + part.x() + i), y = static_cast<int32_t>(oy + part.y() + j);
      const gdi::COLORREF d = canvas.GetPixel(x, y);
      if (d == gdi::CLR_INVALID) continue;
      const int v = qBlue(src[i]);
      const int w = invert ? 255 - v : v;
      // c is in blue, green, red order, so red comes from c[2] here.
      canvas.SetPixel(x, y,
                      gdi::RGB(static_cast<uint8_t>((c[2] * w + gdi::GetRValue(d) * (255 - w)) >> 8),
                               static_cast<uint8_t>((c[1] * w + gdi::GetGValue(d) * (255 - w)) >> 8),
                               static_cast<uint8_t>((c[0] * w + gdi::GetBValue(d) * (255 - w)) >> 8)));
    }
  }
}

// The key is one inclusive range per channel: mask1 .. mask2 for red, mask3 .. mask4 for green,
// mask5 .. mask6 for blue. A pixel drops out when all three channels are in range.
void TMainForm::TransBlt(gdi::TCanvas& canvas, int32_t x1, int32_t y1, int32_t xw, int32_t yw, const dib& tdi,
                         int32_t mask1, int32_t mask2, int32_t mask3, int32_t mask4, int32_t mask5, int32_t mask6) {
  if (xw == 0 || yw == 0) return;
  // (x1, y1) is the corner the picture starts from; a negative size runs back from it.
  const int64_t ox = xw < 0 ? x1 - std::abs(static_cast<int64_t>(xw)) : x1;
  const int64_t oy = yw < 0 ? y1 - std::abs(static_cast<int64_t>(yw)) : y1;
  const QRect part = PartOnCanvas(canvas, ox, oy, xw, yw);
  if (part.isEmpty()) return;
  // Stretched without smoothing: blended edge colours would fall outside the key and leave a
  // fringe.
  QImage temp = StretchedPart(DibImage(tdi), xw, yw, part, false);
  if (temp.isNull()) return;
  // Keyed pixels show the canvas: they become transparent in the copy drawn over it.
  temp = temp.convertToFormat(QImage::Format_ARGB32);
  for (int j = 0; j < temp.height(); ++j) {
    QRgb* row = reinterpret_cast<QRgb*>(temp.scanLine(j));
    for (int i = 0; i < temp.width(); ++i) {
      const int r = qRed(row[i]), g = qGreen(row[i]), b = qBlue(row[i]);
      if (r >= mask1 && r <= mask2 && g >= mask3 && g <= mask4 && b >= mask5 && b <= mask6) row[i] = 0;
    }
  }
  DrawOnCanvas(canvas, temp, ox + part.x(), oy + part.y());
}

// Keys on palette indices instead of colours. The stretched copy holds colours, and two entries
// may share one, so the index of each pixel is looked up again in the source.
void TMainForm::TransBltPalette(gdi::TCanvas& canvas, int32_t x1, int32_t y1, int32_t xw, int32_t yw,
                                const dib& tdi, int32_t mask1, int32_t mask2) {
  if (xw == 0 || yw == 0) return;
  const int64_t aw = std::abs(static_cast<int64_t>(xw)), ah = std::abs(static_cast<int64_t>(yw));
  const int64_t ox = xw < 0 ? x1 - aw : x1, oy = yw < 0 ? y1 - ah : y1;
  const QRect part = PartOnCanvas(canvas, ox, oy, xw, yw);
  if (part.isEmpty()) return;
  const QImage source = DibImage(tdi);
  QImage temp = StretchedPart(source, xw, yw, part, false);
  // Without 8-bit indices there is nothing to compare, and the picture is not drawn at all.
  if (temp.isNull() || source.format() != QImage::Format_Indexed8) return;
  temp = temp.convertToFormat(QImage::Format_ARGB32);
  const int64_t width = source.width(), height = source.height();
  for (int j = 0; j < temp.height(); ++j) {
    const int64_t tj = part.y() + j;
    // Maps a temporary row back to its source row: with 4 source rows stretched to 8, row 5 comes
    // from row 2, or from 3 - 2 = 1 when mirrored. Columns work the same way.
    int64_t row = tj * height / ah;
    if (yw < 0) row = height - 1 - row;
    const uint8_t* line = source.constScanLine(static_cast<int>(std::clamp<int64_t>(row, 0, height - 1)));
    QRgb* out = reinterpret_cast<QRgb*>(temp.scanLine(j));
    for (int i = 0; i < temp.width(); ++i) {
      const int64_t ti = part.x() + i;
      int64_t col = ti * width / aw;
      if (xw < 0) col = width - 1 - col;
      const int index = line[std::clamp<int64_t>(col, 0, width - 1)];
      if (index >= mask1 && index <= mask2) out[i] = 0;
    }
  }
  DrawOnCanvas(canvas, temp, ox + part.x(), oy + part.y());
}

// Works backwards from each result pixel: it is turned into a page position, then through the
// inverse matrix into (u, v) in the picture's unit square, and the nearest lower source pixel is
// copied. Sizes that are not positive return an empty dib.
dib TMainForm::TransFormPicture(const dib& tdi, const TMatrixx& matrix0, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2, float thezoom, int32_t dpi1, float apagefx, float apagefy, bool imask,
                                int32_t height, bool isforword) {
  dib result;
  if (x2 <= 0 || y2 <= 0) return result;
  newdib(result, x2, y2, 24);
  if (!result.poi) return result;
  const int32_t w = DibWidth(tdi), h = DibHeight(tdi), bits = DibBitCount(tdi);
  const double det = static_cast<double>(matrix0.a) * matrix0.d - static_cast<double>(matrix0.b) * matrix0.c;
  // A matrix that cannot be inverted, a missing picture or a zero divisor returns the bitmap just
  // as newdib left it.
  if (det == 0 || !std::isfinite(det) || !tdi.poi || w <= 0 || h <= 0 || thezoom == 0 || dpi1 == 0) return result;
  const double ia = matrix0.d / det, ib = -matrix0.b / det, ic = -matrix0.c / det, id = matrix0.a / det;
  // Page units (1/72 inch) per result pixel: 1 at 100 % and 72 dpi, 0.25 at 200 % and 144 dpi.
  const double scale = 100.0 / thezoom * 72.0 / dpi1;
  for (int32_t r = 0; r < y2; ++r) {
    // r counts from the top while DibRow counts from the bottom, so r = 0 writes row y2 - 1.
    uint8_t* out = DibRow(result, y2 - 1 - r);
    const double py = (static_cast<double>(height) - y1 - r) * scale + apagefy - matrix0.f;
    for (int32_t i = 0; i < x2; ++i) {
      const double px = (static_cast<double>(x1) + i) * scale + apagefx - matrix0.e;
      double u = ia * px + ic * py, v = ib * px + id * py;
      uint8_t rgb[3] = {255, 255, 255};  // blue, green, red
      // Written as a negated test so that a NaN counts as outside.
      const bool outside = !(u >= 0 && u <= 1 && v >= 0 && v <= 1);
      // With isforword set, pixels outside the picture stay white; otherwise they repeat its
      // nearest edge pixel.
      if (!(isforword && outside)) {
        u = std::clamp(std::isfinite(u) ? u : 0.0, 0.0, 1.0);
        v = std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0);
        // u = 1 reaches the last column and no further: with w = 101, u = 0.5 gives 50 and u = 1
        // gives 100.
        const int32_t col = static_cast<int32_t>(u * (w - 1));
        const int32_t row = static_cast<int32_t>(v * (h - 1));  // from the bottom
        const uint8_t* src = DibRow(tdi, row);
        if (bits == 24) {
          rgb[0] = src[3 * col], rgb[1] = src[3 * col + 1], rgb[2] = src[3 * col + 2];
        } else if (bits == 8 && tdi.pmi) {
          const RGBQUAD& q = tdi.pmi->bmiColors[src[col]];
          rgb[0] = q.rgbBlue, rgb[1] = q.rgbGreen, rgb[2] = q.rgbRed;
        } else {
          // getpixel counts rows from the top, unlike DibRow, hence the flip.
          const uint32_t value = getpixel(tdi, col, h - 1 - row);
          if (imask) {
            const uint8_t g = value != 0 ? 255 : 0;
            rgb[0] = rgb[1] = rgb[2] = g;
          } else if (tdi.pmi && bits <= 8) {
            const RGBQUAD& q = tdi.pmi->bmiColors[value & 255];
            rgb[0] = q.rgbBlue, rgb[1] = q.rgbGreen, rgb[2] = q.rgbRed;
          } else {
            // Here the value carries red in its low byte, while the result stores blue first.
            rgb[0] = static_cast<uint8_t>(value >> 16), rgb[1] = static_cast<uint8_t>(value >> 8),
            rgb[2] = static_cast<uint8_t>(value);
          }
        }
      }
      out[3 * i] = rgb[0];
      out[3 * i + 1] = rgb[1];
      out[3 * i + 2] = rgb[2];
    }
  }
  return result;
}

}  // namespace vellumor
