// A point command on a selected path repaints only around the changed segments, over the page's
// kept rendering: the view then shows the pixels a whole rendering of the changed page shows,
// and falls back to that rendering where the path's frame moves or the view changed meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <string>

#include "MiniPdf.h"
#include "app/MainForm.h"
#include "app/PageViewTestSupport.h"
#include "render/PaintBox.h"
#include "render/PathEditPatch.h"

using namespace vellumor;

namespace {

using TPathCmd = TDocument::TPointCommand;

// A zigzag of `n` segments from (60, 300) between heights 300 and 325, every fourth point a spike
// to 340.
std::string Zigzag(int n, double step) {
  std::string s = "60 300 m\n";
  for (int i = 1; i <= n; ++i)
    s += std::to_string(60 + i * step) + " " + std::to_string(300 + (i % 2) * 25 + (i % 4 == 0) * 40) + " l\n";
  return s;
}

struct TPathFixture {
  const char* what;
  std::string content;  // the path is the page's first path object
  std::string pagekeys;
};

// The colours alike (the back buffer's fourth byte marks untouched pixels, no alpha). A hairline
// cut at the rectangle's edge is stepped from there: its antialiased pixels may differ by a few
// levels (3 seen); anything missing or misplaced differs by far more.
bool SameImage(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return false;
  for (int y = 0; y < a.height(); ++y) {
    const auto* p = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
    const auto* q = reinterpret_cast<const uint32_t*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((p[x] >> shift) & 0xff) - static_cast<int>((q[x] >> shift) & 0xff)) > 4)
          return false;
  }
  return true;
}

struct PatchView : testsupport::PageViewWindow {
  int32_t path = -1;
  bool Open(const TPathFixture& f) {
    if (!OpenChecked(minipdf::HelveticaPage(f.content, "0 0 612 792", f.pagekeys), "path.pdf")) return false;
    for (uint32_t i = 0; i < form.texte.Count() && path < 0; ++i)
      if (form.texte[i].objtyp == kObjPath && form.texte[i].path && form.texte[i].path->Count() > 2)
        path = static_cast<int32_t>(i);
    if (path < 0) return false;
    form.texte[static_cast<uint32_t>(path)].selected = true;
    form.globalrrepage = 1;
    form.globalselected = true;
    form.ReselectAfterRun();  // the frame a click gives it
    Repaint();
    return true;
  }
  // What the last paint put out (a grab of the widget would paint it anew).
  QImage Grab() { return form.paintbit ? form.paintbit->image.copy() : QImage(); }
  // The view as a whole rendering of the page shows it.
  QImage Whole() {
    form.pages[0].repaintneeded = true;
    form.updatespecialpage = true;
    form.updatespecialpagenr = 1;
    Repaint();
    return Grab();
  }
};

TEST(PathEditRepaint, PointCommandsShowThePixelsOfAWholeRendering) {
  const std::string thin = "0 0 1 RG 0.5 w " + Zigzag(300, 1.5) + "S\n";
  // Wide mitred joins reach far beyond the points; a square over the path paints after it.
  const std::string wide = "0.8 0.1 0.1 RG 9 w 0 j 20 M " + Zigzag(40, 9) + "S\n";
  const std::string covered = thin + "0.2 0.7 0.2 rg 250 280 60 70 re f\n";
  // The curve's control points stand inside the frame of the rest.
  const std::string curved = "0 0 0 RG 1 w 60 300 m 100 335 140 310 180 300 c " + Zigzag(60, 6).substr(9) + "S\n";
  const std::string bulging = "0 0 0 RG 1 w 60 300 m 100 420 140 240 180 300 c " + Zigzag(60, 6).substr(9) + "S\n";
  struct Case {
    const char* what;
    TPathFixture fixture;
    int32_t point;
    TPathCmd command;
    float x = 0, y = 0;
    bool patched;
  } cases[] = {
      {"spline of a thin polyline", {"thin", thin, ""}, 150, TPathCmd::spline, 0, 0, true},
      {"spline of wide mitred joins", {"wide", wide, ""}, 20, TPathCmd::spline, 0, 0, true},
      {"spline under a square", {"covered", covered, ""}, 130, TPathCmd::spline, 0, 0, true},
      {"back to a line", {"curved", curved, ""}, 1, TPathCmd::line, 0, 0, true},
      {"back to a line, the frame on a control point", {"bulging", bulging, ""}, 1, TPathCmd::line, 0, 0, false},
      {"a point moved inside the frame", {"thin", thin, ""}, 100, TPathCmd::position, 212, 310, true},
      {"a point moved out of the frame", {"thin", thin, ""}, 100, TPathCmd::position, 212, 500, false},
      {"spline on a turned page", {"turned", thin, "/Rotate 90"}, 150, TPathCmd::spline, 0, 0, true},
      {"spline on a page off the origin", {"offset", thin, "/CropBox [30 40 590 780]"}, 150, TPathCmd::spline, 0, 0, true},
  };
  for (const Case& c : cases) {
    PatchView v;
    ASSERT_TRUE(v.Open(c.fixture)) << c.what;
    const uint64_t before = PathPatchPaints(v.form);
    ASSERT_TRUE(v.form.PathPointCommand(static_cast<uint32_t>(v.path), c.point, c.command, c.x, c.y)) << c.what;
    v.Repaint();
    EXPECT_EQ(PathPatchPaints(v.form) - before, c.patched ? 1u : 0u) << c.what;
    const QImage shown = v.Grab();
    EXPECT_TRUE(SameImage(shown, v.Whole())) << c.what;
  }
}

TEST(PathEditRepaint, AViewChangedBeforeThePaintIsRenderedWhole) {
  const std::string thin = "0 0 1 RG 0.5 w " + Zigzag(300, 1.5) + "S\n";
  struct Case {
    const char* what;
    void (*meanwhile)(PatchView&);
  } cases[] = {
      {"a second command", [](PatchView& v) { v.form.PathPointCommand(static_cast<uint32_t>(v.path), 40, TPathCmd::spline); }},
      {"the selection dropped", [](PatchView& v) { v.form.texte[static_cast<uint32_t>(v.path)].selected = false; }},
      {"zoomed", [](PatchView& v) { v.form.zoomed->setValue(150); }},
      {"the page marked for repainting", [](PatchView& v) { v.form.pages[0].repaintneeded = true; }},
  };
  for (const Case& c : cases) {
    PatchView v;
    ASSERT_TRUE(v.Open({"thin", thin, ""})) << c.what;
    const uint64_t before = PathPatchPaints(v.form);
    ASSERT_TRUE(v.form.PathPointCommand(static_cast<uint32_t>(v.path), 150, TPathCmd::spline)) << c.what;
    c.meanwhile(v);
    v.Repaint();
    EXPECT_EQ(PathPatchPaints(v.form), before) << c.what;
    const QImage shown = v.Grab();
    EXPECT_TRUE(SameImage(shown, v.Whole())) << c.what;
    // Nothing stays waiting for a later paint.
    EXPECT_FALSE(PathPatchWaiting(v.form)) << c.what;
  }
}

}  // namespace
