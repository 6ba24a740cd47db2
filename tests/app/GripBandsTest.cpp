// The grip bands along the inside of the selection frame, blended into the surface pixel by
// pixel, against the translucent path fill that drew them before: the same bytes, fourth byte
// included, for frames of any size, on shifted surfaces, under clips and past the surface's edge.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/MainForm.h"
#include "platform/gdi/Canvas.h"

using namespace vellumor;

namespace {

// The bands as a translucent red fill of the frame less its inside, each pixel covered once.
void BandsByFill(gdi::TCanvas& canvas, const TScreenRect& rre) {
  gdi::TGraphics g(canvas);
  // The corners may come in either order, so they are sorted first; {80, 70, 10, 8} gives the same
  // bands as {10, 8, 80, 70}.
  const int32_t l = std::min(rre.left, rre.right), r = std::max(rre.left, rre.right);
  const int32_t t = std::min(rre.top, rre.bottom), b = std::max(rre.top, rre.bottom);
  QPainterPath bands;
  bands.setFillRule(Qt::WindingFill);
  bands.addRect(QRectF(l, t, r - l, b - t));
  QPainterPath inner;
  // Each band is 11 pixels wide, so a hole needs more than 22 pixels both ways. The frame 5 to 28
  // is 23 wide and keeps a hole from 16 to 17; one 22 wide and 15 high leaves inner empty and is
  // filled whole.
  if (r - l > 22 && b - t > 22) inner.addRect(QRectF(l + 11, t + 11, r - l - 22, b - t - 22));
  gdi::TGraphicsPath path;
  // toFillPolygons joins the outline and its hole into one polygon where they overlap, so the hole
  // survives the copy into a path made of lines.
  for (const QPolygonF& poly : bands.subtracted(inner).translated(-0.5, -0.5).toFillPolygons()) {
    for (int i = 1; i < poly.size(); ++i)
      path.AddLine(static_cast<float>(poly[i - 1].x()), static_cast<float>(poly[i - 1].y()),
                   static_cast<float>(poly[i].x()), static_cast<float>(poly[i].y()));
    path.CloseFigure();
  }
  g.FillPath(gdi::RGB(255, 0, 0), 128, path);
}

// Every pixel different, the fourth byte too.
QImage BandsBackground(QImage::Format format, int w, int h) {
  QImage image(w, h, format);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // The remainders keep each channel within one byte, so none spills into its neighbour when
      // they are packed.
      const uint32_t a = (x * 29 + y * 17) % 256, r = (x * 5 + y) % 256, g = (y * 11) % 256, b = (x * y + 3) % 256;
      // Premultiplied colours may not exceed their alpha, so they are scaled by it: at x = 10, y =
      // 0 alpha is 34 and red 50 becomes 50 * 34 / 255 = 6. The other format stores the colours as
      // they are, with a varied fourth byte.
      row[x] = format == QImage::Format_ARGB32_Premultiplied ? a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | b * a / 255
                                                             : a << 24 | r << 16 | g << 8 | b;
    }
  }
  return image;
}

// Raw bytes are compared because QImage's own equality ignores the fourth byte of Format_RGB32.
// Both images must have the same size and four bytes per pixel.
bool SameBandBytes(const QImage& a, const QImage& b) {
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<size_t>(a.width()) * 4) != 0) return false;
  return true;
}

TEST(GripBands, BlendedBandsAreThePixelsOfTheTranslucentFill) {
  // The two rectangles meet at y = 30 and form a T, so the side bands of the clipped frame show
  // only above that row and the bottom band only from x = 20 to 59.
  const QRegion twoparts = QRegion(QRect(0, 0, 90, 30)) + QRegion(QRect(20, 30, 40, 50));
  // Some frames must leave the surface untouched: {-20, -15, 140, 120} has its hole from -9 to 129
  // and -4 to 109, around the whole 100 by 90 image. The widest frame spans 199999978, which still
  // fits in 32 bits.
  struct Case {
    const char* what;
    TScreenRect frame;
    QTransform shift;
    const QRegion* clip;
  } cases[] = {
      {"a large frame: four bands and a hole", {10, 8, 80, 70}, QTransform(), nullptr},
      {"a frame too small for a hole", {30, 30, 52, 45}, QTransform(), nullptr},
      {"exactly 23 pixels: a one-pixel hole", {5, 5, 28, 28}, QTransform(), nullptr},
      {"corners given the other way round", {80, 70, 10, 8}, QTransform(), nullptr},
      {"an empty frame", {40, 40, 40, 60}, QTransform(), nullptr},
      {"past every edge of the surface", {-20, -15, 140, 120}, QTransform(), nullptr},
      {"wholly off the surface", {300, 300, 400, 400}, QTransform(), nullptr},
      {"no selection widened by the frame's margin", {99999989, 99999989, -99999989, -99999989}, QTransform(), nullptr},
      {"a partial surface shifted by whole pixels", {130, 90, 190, 160}, QTransform::fromTranslate(-110, -80), nullptr},
      {"a clip of two rectangles", {10, 8, 80, 70}, QTransform(), &twoparts},
      {"a shift by part of a pixel (the fill draws it)", {10, 8, 80, 70}, QTransform::fromTranslate(0.5, 0), nullptr},
  };
  TMainForm form;
  for (const Case& c : cases)
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
      // Both images start from the same pixels, so a difference afterwards comes from the drawing
      // alone.
      QImage want = BandsBackground(format, 100, 90), got = want;
      for (QImage* image : {&want, &got}) {
        gdi::TCanvas canvas(image);
        canvas.SetWorldTransform(c.shift);
        if (c.clip) canvas.SelectClipRgn(c.clip);
        if (image == &want)
          BandsByFill(canvas, c.frame);
        else
          form.GlobalTouch(canvas, c.frame);
        canvas.ReleasePainter();
      }
      EXPECT_TRUE(SameBandBytes(want, got)) << c.what << ", format " << format;
    }
}

}  // namespace
