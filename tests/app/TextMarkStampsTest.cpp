// The marks over selected text runs, partly replayed from stamps, against the drawing calls that
// painted them before: the same pixels, fourth byte included, for runs of many angles and sizes,
// both modes, over any background, on shifted surfaces, under clips and over the surface's edge.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/VertexMarkers.h"

using namespace vellumor;

namespace {

using Corners = std::array<QPoint, 4>;

// The mark as the selection painter drew it with the drawing calls.
void CallsTextMark(gdi::TCanvas& canvas, const Corners& c, int32_t mode) {
  gdi::TGraphics g(canvas);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  QPainterPath quad;
  quad.moveTo(c[0]);
  quad.lineTo(c[1]);
  quad.lineTo(c[2]);
  quad.lineTo(c[3]);
  quad.closeSubpath();
  gdi::TGraphicsPath path;
  for (int i = 1; i < quad.elementCount(); ++i) {
    const auto a = quad.elementAt(i - 1), b = quad.elementAt(i);
    path.AddLine(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y));
  }
  path.CloseFigure();
  gdi::TGdipPen pen;
  pen.width = 1;
  pen.dashpattern = {3, 1, 1, 1};
  if (mode == 1) {
    g.FillPath(gdi::RGB(255, 255, 0), 64, path);
    pen.alpha = 64;
  } else {
    g.FillPath(gdi::RGB(255, 255, 0), 128, path);
  }
  g.DrawPath(pen, path);
}

// Every pixel different, the fourth byte too; premultiplied surfaces keep colour within alpha.
QImage TextMarkBackground(QImage::Format format, int w, int h) {
  QImage image(w, h, format);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const uint32_t a = (x * 37 + y * 11) % 256, r = (x * 7) % 256, g = (y * 13) % 256, b = (x * y) % 256;
      row[x] = format == QImage::Format_ARGB32_Premultiplied
                   ? a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | b * a / 255
                   : a << 24 | r << 16 | g << 8 | b;
    }
  }
  return image;
}

bool SameTextMarkBytes(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return false;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<size_t>(a.width()) * 4) != 0) return false;
  return true;
}

// A run's mark as the page computes it: a box of w x h turned by `degrees` about (x, y), corners
// rounded to pixels, in outline order (bottom left, bottom right, top right, top left).
Corners RunMark(double x, double y, double w, double h, double degrees) {
  const double r = degrees * M_PI / 180, cs = std::cos(r), sn = std::sin(r);
  Corners c;
  const double pts[4][2] = {{0, 0}, {w, 0}, {w, -h}, {0, -h}};
  for (size_t i = 0; i < 4; ++i)
    c[i] = QPoint(static_cast<int>(std::lround(x + pts[i][0] * cs - pts[i][1] * sn)),
                  static_cast<int>(std::lround(y + pts[i][0] * sn + pts[i][1] * cs)));
  return c;
}

struct TextMarksDrawn {
  QImage calls, stamps;
  uint64_t stamped, outlines;  // marks from stamps, and those of them whose outline was too
};

TextMarksDrawn DrawTextMarksBothWays(QImage::Format format, QSize size, const QTransform& shift, const QRegion* clip,
                                     const std::vector<std::pair<Corners, int32_t>>& marks) {
  TextMarksDrawn out{TextMarkBackground(format, size.width(), size.height()),
                     TextMarkBackground(format, size.width(), size.height()), 0, 0};
  const uint64_t before = TextMarksStamped(), outlinesbefore = TextMarkOutlinesStamped();
  for (QImage* image : {&out.calls, &out.stamps}) {
    gdi::TCanvas canvas(image);
    canvas.SetWorldTransform(shift);
    if (clip) canvas.SelectClipRgn(clip);
    for (const auto& [c, mode] : marks) {
      if (image == &out.calls)
        CallsTextMark(canvas, c, mode);
      else
        DrawTextMarkQuad(canvas, c, mode);
    }
    canvas.ReleasePainter();
  }
  out.stamped = TextMarksStamped() - before;
  out.outlines = TextMarkOutlinesStamped() - outlinesbefore;
  return out;
}

TEST(TextMarkStamps, RunsOfManyAnglesAndSizesGiveThePixelsOfTheDrawingCalls) {
  // Each run is drawn, then the same shape whole pixels away (from the stamp the first made), and
  // runs overlap their neighbours so that marks blend over marks.
  const double angles[] = {0, 3, 17, 30, 45, 60, 89, 90, 135, 180, 211, 270, 333};
  const double sizes[][2] = {{1, 1}, {5, 9}, {40, 12}, {90, 30}, {160, 7}, {0, 12}};
  for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
    for (int32_t mode : {0, 1}) {
      std::vector<std::pair<Corners, int32_t>> marks;
      for (double a : angles)
        for (const auto& s : sizes) {
          marks.push_back({RunMark(200, 200, s[0], s[1], a), mode});
          marks.push_back({RunMark(205 + s[0] / 3, 190, s[0], s[1], a), mode});
          marks.push_back({RunMark(200 + 7, 200 + 3, s[0], s[1], a), mode});
        }
      // Drawn twice: the opaque outline's stamps are made for shapes seen before.
      for (int pass = 0; pass < 2; ++pass) {
        const TextMarksDrawn d = DrawTextMarksBothWays(format, QSize(440, 420), QTransform(), nullptr, marks);
        EXPECT_TRUE(SameTextMarkBytes(d.calls, d.stamps)) << format << " mode " << mode << " pass " << pass;
        EXPECT_EQ(d.stamped, marks.size());
        if (pass == 1) {
          EXPECT_EQ(d.outlines, marks.size()) << format << " mode " << mode;
        }
      }
    }
}

TEST(TextMarkStamps, ShiftsClipsEdgesAndOddShapesKeepThePixels) {
  const Corners skewed = {QPoint(30, 60), QPoint(90, 52), QPoint(101, 20), QPoint(35, 31)};
  const Corners closed = {QPoint(40, 40), QPoint(80, 70), QPoint(60, 20), QPoint(40, 40)};  // ends where it starts
  const Corners crossed = {QPoint(20, 20), QPoint(70, 60), QPoint(70, 20), QPoint(20, 60)};
  const Corners huge = {QPoint(0, 0), QPoint(1000, 0), QPoint(1000, 300), QPoint(0, 300)};
  const QRegion box(QRect(25, 25, 60, 40));
  const QRegion twoboxes = QRegion(QRect(0, 0, 70, 150)) + QRegion(QRect(70, 10, 100, 100));
  struct Case {
    const char* what;
    QTransform shift;
    const QRegion* clip;
    Corners corners;
    uint64_t stamped;  // per mode
  } cases[] = {
      {"skewed", QTransform(), nullptr, skewed, 1},
      {"whole-pixel shift", QTransform::fromTranslate(13, -4), nullptr, skewed, 1},
      {"half-pixel shift", QTransform::fromTranslate(0.5, 0.25), nullptr, skewed, 0},
      {"scaled", QTransform::fromScale(1.5, 1.5), nullptr, skewed, 0},
      {"closed", QTransform(), nullptr, closed, 1},
      {"crossed", QTransform(), nullptr, crossed, 1},
      {"larger than a stamp", QTransform(), nullptr, huge, 0},
      {"cut by the clip", QTransform(), &box, skewed, 0},
      {"inside a clip of two boxes", QTransform(), &twoboxes, crossed, 1},
  };
  for (const Case& c : cases)
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
      for (int pass = 0; pass < 2; ++pass) {
        const TextMarksDrawn d =
            DrawTextMarksBothWays(format, QSize(200, 150), c.shift, c.clip, {{c.corners, 0}, {c.corners, 1}});
        EXPECT_TRUE(SameTextMarkBytes(d.calls, d.stamps)) << c.what << " " << format << " pass " << pass;
        EXPECT_EQ(d.stamped, 2 * c.stamped) << c.what;
        if (pass == 1) {
          EXPECT_EQ(d.outlines, 2 * c.stamped) << c.what;
        }
      }
    }
}

// A mark over the surface's edge replays the part of its stamps on the surface once its shape was
// seen before (mode 0's outline), that part was seen before too and it gave the calls' pixels.
// Where the edge cuts the outline the rasterizer may start its dashes elsewhere: such a part
// keeps to the calls, and either way the pixels are the calls'. A clip that cuts the part leaves
// it to the calls; a mark wholly off the surface draws nothing.
TEST(TextMarkStamps, MarksOverTheSurfacesEdgeReplayThePartOnIt) {
  const QSize size(120, 90);
  const QRegion inner(QRect(0, 0, 120, 60));
  enum Way { stamps, calls, either };
  struct Case {
    const char* what;
    Corners corners;
    const QRegion* clip;
    Way way;
  } cases[] = {
      {"left, outline on the edge", {QPoint(0, 30), QPoint(40, 30), QPoint(40, 45), QPoint(0, 45)}, nullptr, stamps},
      {"left, margin over the edge", {QPoint(2, 5), QPoint(40, 5), QPoint(40, 25), QPoint(2, 25)}, nullptr, stamps},
      {"top, margin over the edge", RunMark(30, 16, 40, 14, 0), nullptr, stamps},
      {"right, margin over the edge", RunMark(78, 60, 40, 12, 0), nullptr, stamps},
      {"bottom right corner, turned", RunMark(105, 88, 30, 12, 211), nullptr, either},
      {"left, outline cut", {QPoint(-3, 5), QPoint(40, 5), QPoint(40, 25), QPoint(-3, 25)}, nullptr, either},
      {"top, turned, outline cut", RunMark(50, 6, 40, 14, 17), nullptr, either},
      {"left, under a clip holding the part", RunMark(1, 30, 40, 12, 0), &inner, stamps},
      {"left, the clip cuts the part", RunMark(1, 62, 40, 12, 0), &inner, calls},
      {"wholly off the surface", RunMark(-100, 30, 40, 12, 0), nullptr, calls},
  };
  for (const Case& c : cases)
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
      // The same shape once inside a surface, then at the edge three times: the part's first
      // showing (whatever the surface's format) is drawn by the calls.
      const bool firstformat = format == QImage::Format_RGB32;
      const QPoint in(150, 200);
      const Corners inside = {c.corners[0] + in, c.corners[1] + in, c.corners[2] + in, c.corners[3] + in};
      DrawTextMarksBothWays(format, QSize(350, 300), QTransform(), nullptr, {{inside, 0}, {inside, 1}});
      for (int pass = 0; pass < 3; ++pass) {
        const TextMarksDrawn d = DrawTextMarksBothWays(format, size, QTransform(), c.clip, {{c.corners, 0}, {c.corners, 1}});
        EXPECT_TRUE(SameTextMarkBytes(d.calls, d.stamps)) << c.what << " " << format << " pass " << pass;
        if (c.way == either) continue;
        const uint64_t expected = c.way == stamps && (pass > 0 || !firstformat) ? 2u : 0u;
        EXPECT_EQ(d.stamped, expected) << c.what << " pass " << pass;
        EXPECT_EQ(d.outlines, expected) << c.what << " pass " << pass;
      }
    }
}

TEST(TextMarkStamps, AShapeSeenOnceDrawsItsOpaqueOutlineByTheCallsThenFromStamps) {
  const Corners once = {QPoint(31, 47), QPoint(97, 41), QPoint(99, 63), QPoint(33, 69)};
  for (int pass = 0; pass < 2; ++pass) {
    const TextMarksDrawn d = DrawTextMarksBothWays(QImage::Format_RGB32, QSize(140, 100), QTransform(), nullptr,
                                                   {{once, 0}});
    EXPECT_TRUE(SameTextMarkBytes(d.calls, d.stamps)) << pass;
    EXPECT_EQ(d.stamped, 1u);
    EXPECT_EQ(d.outlines, pass == 0 ? 0u : 1u) << pass;
  }
}

TEST(TextMarkStamps, ASharedSurfaceIsNotWrittenBehindItsCopies) {
  QImage image = TextMarkBackground(QImage::Format_RGB32, 100, 80);
  const QImage copy = image;
  const uint64_t before = TextMarksStamped();
  {
    gdi::TCanvas canvas(&image);
    DrawTextMarkQuad(canvas, RunMark(20, 50, 50, 20, 10), 0);
    canvas.ReleasePainter();
  }
  EXPECT_EQ(TextMarksStamped(), before);
  EXPECT_TRUE(SameTextMarkBytes(copy, TextMarkBackground(QImage::Format_RGB32, 100, 80)));
  EXPECT_FALSE(SameTextMarkBytes(copy, image));
}

}  // namespace
