// The canvas keeps the clip it last set on its painter and only switches it on again when the
// next call asks for the same one. Every change of clip between calls must still reach the
// pixels: a stale clip would paint outside the PDF clip or leave parts of a fill out.
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/Canvas.h"

using namespace vellumor;

namespace {

QPainterPath Box(double x1, double y1, double x2, double y2) {
  QPainterPath p;
  p.addRect(QRectF(x1, y1, x2 - x1, y2 - y1));
  return p;
}

struct Surface {
  QImage image{20, 20, QImage::Format_RGB32};
  gdi::TCanvas canvas{&image};
  gdi::TGraphics graphics{canvas};

  // Fills the whole surface through the graphics object's clip.
  void FillAll(gdi::COLORREF c) {
    gdi::TGraphicsPath all(gdi::FillMode::Winding);
    all.AddLine(-1, -1, 21, -1);
    all.AddLine(21, -1, 21, 21);
    all.AddLine(21, 21, -1, 21);
    all.CloseFigure();
    graphics.FillPath(c, 255, all);
  }
  // Read while the painter stays open (it draws straight into the image), so the next step
  // finds the clip of this one still on it.
  bool Painted(int x, int y, gdi::COLORREF c) const {
    return std::as_const(image).pixel(x, y) == qRgb(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c));
  }
};

}  // namespace

TEST(CanvasClip, EveryClipChangeBetweenFillsReachesThePixels) {
  struct Step {
    std::string what;
    std::function<void(Surface&)> change;
    std::vector<QPoint> inside, outside;
  };
  const QRegion left(0, 0, 10, 20);
  const QRegion top(0, 0, 20, 10);
  const std::vector<Step> steps = {
      {"clip path, first time", [](Surface& s) { s.graphics.SetClip(Box(-0.5, -0.5, 9.5, 19.5)); },
       {{2, 2}, {9, 15}}, {{10, 2}, {18, 18}}},
      {"the same clip again", [](Surface&) {}, {{2, 2}, {9, 15}}, {{10, 2}, {18, 18}}},
      {"clip path narrowed", [](Surface& s) { s.graphics.IntersectClip(Box(-0.5, -0.5, 19.5, 4.5)); },
       {{2, 2}}, {{2, 8}, {12, 2}}},
      {"a region joins the path",
       [&](Surface& s) {
         s.graphics.SetClip(Box(-0.5, -0.5, 19.5, 19.5));
         s.canvas.SelectClipRgn(&top);
       },
       {{15, 5}}, {{15, 15}}},
      {"the region changes, the path stays", [&](Surface& s) { s.canvas.SelectClipRgn(&left); },
       {{5, 15}}, {{15, 5}}},
      {"a caller clips the painter by hand",
       [](Surface& s) {
         QPainter* p = s.canvas.Painter();
         p->setClipRect(QRect(0, 0, 1, 1));
         p->fillRect(QRect(0, 0, 1, 1), Qt::black);
       },
       {{5, 15}, {5, 2}}, {{15, 5}}},
      {"antialiasing switched on", [](Surface& s) { s.graphics.SetSmoothingMode(gdi::SmoothingMode::AntiAlias); },
       {{5, 15}}, {{15, 15}}},
      {"no clip at all",
       [](Surface& s) {
         s.graphics.SetClip(std::nullopt);
         s.canvas.SelectClipRgn(nullptr);
       },
       {{5, 5}, {18, 18}}, {}},
  };
  Surface s;
  s.image.fill(Qt::white);
  uint8_t shade = 10;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(s);
    // A new colour per step, so a pixel shows which fill reached it.
    const gdi::COLORREF colour = gdi::RGB(shade, 0, 255 - shade);
    shade = static_cast<uint8_t>(shade + 20);
    s.FillAll(colour);
    for (const QPoint& p : step.inside) EXPECT_TRUE(s.Painted(p.x(), p.y(), colour)) << p.x() << "," << p.y();
    for (const QPoint& p : step.outside) EXPECT_FALSE(s.Painted(p.x(), p.y(), colour)) << p.x() << "," << p.y();
  }
}
