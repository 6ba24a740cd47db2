// Line and ink geometry of annotations (hit test, scaling, the rectangle after a vertex drag)
// and the page view's icons and handles, probed pixel by pixel.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QImage>
#include <cmath>
#include <limits>

#include "app/MainForm.h"
#include "platform/gdi/Canvas.h"

using namespace vellumor;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

TComment& NewRecord(TMainForm& form, TDynaArray<TComment>& list, int32_t kind, std::vector<TInkPoint> points) {
  TComment* c = list.Add();
  CreateCommentLists(*c, form.CommentBindings());
  c->kind = kind;
  for (const TInkPoint& p : points) *c->ink->Add() = p;
  form.acom = c;
  return *c;
}

}  // namespace

TEST(AnnotationGeometry, SegmentHitTest) {
  TMainForm form;
  struct Case {
    float x1, y1, x2, y2, px, py, penw;
    bool hit;
    const char* why;
  };
  const Case cases[] = {
      {0, 0, 100, 0, 50, 2, 5, true, "near the middle"},
      {0, 0, 100, 0, 50, 5, 5, false, "at the tolerance: strictly less is needed"},
      {0, 0, 100, 0, 50, -6, 5, false, "beside the line"},
      {0, 0, 100, 0, 104, 0, 5, true, "just past the end"},
      {0, 0, 100, 0, 106, 0, 5, false, "on the extension, farther than length plus tolerance"},
      {0, 0, 100, 0, -6, 0, 5, false, "on the extension before the start"},
      {0, 0, 100, 100, 52, 48, 4, true, "a diagonal"},
      {10, 10, 10, 10, 10, 10, 5, false, "ends that coincide are never hit"},
      {0, 0, 100, 0, kNaN, 0, 5, false, "an arithmetic error is no hit"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(form.ClickOnline(k.x1, k.y1, k.x2, k.y2, k.px, k.py, k.penw), k.hit) << k.why;
}

TEST(AnnotationGeometry, StretchingPointsLeavesAnAxisWithoutExtent) {
  TMainForm form;
  TDynaArray<TComment> list(&form.acom);
  struct Case {
    float sx, sy;
    float wantx, wanty;  // the last point afterwards, from (2, 1)
  };
  const Case cases[] = {{2, 1, 4, 1}, {1, 1, 2, 1}, {0.5f, 3, 1, 3},
                        // An extent of 0 before the drag gives 0/0 or x/0: that axis stays.
                        {kNaN, 2, 2, 2}, {std::numeric_limits<float>::infinity(), 1, 2, 1}, {2, kNaN, 4, 1}};
  for (const Case& k : cases) {
    TComment& c = NewRecord(form, list, 16, {{0, 0}, {1, 0.5f}, {2, 1}});
    c.lline[2] = 2;
    c.lline[3] = 1;
    form.StreckeInk(k.sx, k.sy);
    EXPECT_FLOAT_EQ((*c.ink)[2].x, k.wantx) << k.sx << " " << k.sy;
    EXPECT_FLOAT_EQ((*c.ink)[2].y, k.wanty) << k.sx << " " << k.sy;
    EXPECT_FLOAT_EQ(c.lline[2], k.wantx);
    EXPECT_FLOAT_EQ(c.lline[3], k.wanty);
    for (uint32_t i = 0; i < c.ink->Count(); ++i) EXPECT_TRUE(std::isfinite((*c.ink)[i].x));
  }
  FreeAcomList(list);
}

TEST(AnnotationGeometry, VertexDragMakesTheRectangleTheBoundsOfThePoints) {
  TMainForm form;
  TDynaArray<TComment> list(&form.acom);
  // The vertex at (-0.25, 0.75) was dragged left of all others.
  TComment& c = NewRecord(form, list, 13, {{0.5f, 0.5f}, {1, 1}, {-0.25f, 0.75f}});
  c.ox1 = 1;
  c.oy1 = 2;
  form.RenderRectforInk();
  EXPECT_FLOAT_EQ(c.x1, 0.75f);
  EXPECT_FLOAT_EQ(c.x2, 2);
  EXPECT_FLOAT_EQ(c.y1, 2.5f);
  EXPECT_FLOAT_EQ(c.y2, 3);
  EXPECT_FLOAT_EQ((*c.ink)[2].x, 0);
  EXPECT_FLOAT_EQ((*c.ink)[0].x, 0.75f);
  EXPECT_FLOAT_EQ((*c.ink)[0].y, 0);

  TComment& empty = NewRecord(form, list, 13, {});
  empty.x1 = 5;
  empty.ox1 = 1;
  form.RenderRectforInk();
  EXPECT_FLOAT_EQ(empty.x1, 5);
  FreeAcomList(list);
}

namespace {

struct Picture {
  QImage image{120, 120, QImage::Format_ARGB32_Premultiplied};
  gdi::TCanvas canvas{&image};
  Picture() { image.fill(Qt::white); }
  QColor At(int x, int y) {
    canvas.ReleasePainter();
    return image.pixelColor(x, y);
  }
  bool White(int x, int y) { return At(x, y) == QColor(Qt::white); }
  bool Yellow(int x, int y) {
    const QColor c = At(x, y);
    return c.red() > 200 && c.green() > 200 && c.blue() < 60;
  }
  // Whether any pixel outside the rectangle (grown by one pixel of smoothing) changed.
  bool DrawsOutside(const TScreenRect& r) {
    canvas.ReleasePainter();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((x < r.left - 1 || x > r.right + 1 || y < r.top - 1 || y > r.bottom + 1) && !White(x, y)) return true;
    return false;
  }
  int Changed() {
    canvas.ReleasePainter();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += !White(x, y);
    return n;
  }
};

}  // namespace

TEST(AnnotationIcons, EachIconFillsItsShapeInsideItsRectangle) {
  TMainForm form;
  for (const int size : {24, 60}) {
    for (int kind = 0; kind <= 20; ++kind) {
      SCOPED_TRACE(testing::Message() << "icon " << kind << " size " << size);
      Picture p;
      const TScreenRect r{10, 10, 10 + size, 10 + size};
      const int L = r.left, T = r.top, R = r.right, B = r.bottom, H = B - T, cx = L + (R - L) / 2;
      // As the painter sets the canvas up for a text annotation.
      p.canvas.SetBrushColor(gdi::RGB(255, 255, 0));
      p.canvas.SetPen(gdi::RGB(0, 0, 0), 1);
      form.DrawIcon(p.canvas, r, kind);
      if (kind > 6) {
        EXPECT_EQ(p.Changed(), 0);
        continue;
      }
      EXPECT_FALSE(p.DrawsOutside(r));
      switch (kind) {
        case 0:  // a sheet with three lines
          EXPECT_TRUE(p.Yellow(cx, T + H / 8));
          EXPECT_FALSE(p.White(cx, T + H / 2));
          EXPECT_TRUE(p.Yellow(L + 3, T + H / 2));  // the lines keep 5 pixels off the edges
          break;
        case 1:  // a triangle standing on the bottom edge
          EXPECT_TRUE(p.Yellow(cx, B - 3));
          EXPECT_TRUE(p.White(L + 2, T + 2));
          EXPECT_TRUE(p.White(R - 2, T + 2));
          break;
        case 2:  // a sheet with its bottom right corner folded
          EXPECT_TRUE(p.Yellow(L + 3, T + 3));
          EXPECT_TRUE(p.White(R - 1, B - 1));
          EXPECT_FALSE(p.White(R - 10, B - 5));  // the fold's edge
          break;
        case 3: {  // a paragraph sign: two stems and a bowl at the top left
          const int h = H + 1, s = h / 10;
          EXPECT_TRUE(p.White(L + 2, B - 2));
          EXPECT_FALSE(p.White(R - s / 2 - 1, B - 4));  // the right stem
          EXPECT_FALSE(p.White(R - 3 * h / 10 - (h - 7 * h / 10) + 2, T + (B - 5 * h / 10 - T) / 2));  // the bowl
          break;
        }
        case 4:  // a small triangle above the letters
          EXPECT_TRUE(p.Yellow(cx, T + H / 2 - 3));
          EXPECT_TRUE(p.White(L + 1, T + 2));
          break;
        case 5: {  // a key: its black hole near the top left
          const int d = H / 10, t2 = 2 * H / 10;
          const QColor hole = p.At((L + d + L + t2) / 2, (T + d + T + t2) / 2);
          EXPECT_LT(hole.red() + hole.green() + hole.blue(), 3 * 128);
          EXPECT_TRUE(p.White(R - 2, T + 2));
          break;
        }
        case 6:  // a circle with a question mark
          EXPECT_TRUE(p.Yellow(L + 4, T + H / 2));
          EXPECT_TRUE(p.White(L + 1, T + 1));
          break;
      }
    }
  }
}

TEST(AnnotationIcons, LineAndChainHandles) {
  TMainForm form;
  {
    Picture p;
    form.DrawBlinkLine(p.canvas, 20.0f, 20.0f, 100.0f, 20.0f, true);
    const QColor line = p.At(60, 20);  // the line, opaque red, smoothed over two rows
    EXPECT_EQ(line.red(), 255);
    EXPECT_LT(line.green(), 200);
    const QColor handle = p.At(18, 18);           // half-transparent red over white
    EXPECT_EQ(handle.red(), 255);
    EXPECT_NEAR(handle.green(), 127, 3);
    // A 6 x 6 square round the point.
    EXPECT_FALSE(p.White(18, 22));
    EXPECT_TRUE(p.White(20, 25));
    EXPECT_TRUE(p.White(15, 20));
    Picture q;
    form.DrawBlinkLine(q.canvas, 20, 20, 100, 20);  // the painter's: handles only
    EXPECT_TRUE(q.White(60, 20));
    EXPECT_FALSE(q.White(100, 20));
  }
  // Point chains at 100 % and 96 dpi: one inch is 96 pixels; points 0.25 inch apart.
  form.zoomed->setValue(100);
  TDynaArray<TComment> list(&form.acom);
  TPageRec page;
  page.mediabox = TPageBox{0, 0, 612, 792};
  form.apage = &page;
  const double f = form.ViewDpi();  // pixels per inch
  auto px = [&](float inch) { return static_cast<int>(std::lround(inch * f)); };
  struct Case {
    int32_t kind;
    std::vector<TInkPoint> points;
    bool closing;  // the segment from the last point back to the first
    bool anything;
  };
  const Case cases[] = {{12, {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}}, true, true},
                        {13, {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}}, false, true},
                        {13, {{0.25f, 0.25f}}, false, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    Picture p;
    NewRecord(form, list, k.kind, k.points);
    form.DrawBlinkInk(p.canvas);
    if (!k.anything) {
      EXPECT_EQ(p.Changed(), 0);
      continue;
    }
    // Halfway along the closing diagonal, and on the first segment.
    EXPECT_EQ(!p.White(px(0.5f), px(0.5f)), k.closing);
    EXPECT_FALSE(p.White(px(0.5f), px(0.25f)));
    for (const TInkPoint& q : k.points) EXPECT_EQ(p.At(px(q.x), px(q.y)).red(), 255);
  }
  form.apage = nullptr;
  FreeAcomList(list);
}
