// The add-text tool's preview under the pointer: the band's baseline from the (aligned) point,
// and the red guides to the left edge or the baseline of a run within seven view pixels; Shift
// skips the alignment, Alt keeps the pointer's point and draws no guides. Read from the view's
// back buffer after a move.
//
// "Hello", Helvetica 20, at (100, 500) on a Letter page, 100 %, 96 dpi: its left edge lies at
// pixel column 133.3, its baseline at row 389.3 and its top at row 362.7.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <string>

#include "MiniPdf.h"
#include "app/PageViewTestSupport.h"

using namespace vellumor;

namespace {

std::string PlacementPdf() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "BT /F1 20 Tf 100 500 Td (Hello) Tj ET"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return d.Build();
}

struct PlacementView : testsupport::PageViewWindow {
  TPageRec& Page() { return form.pages[0]; }
  // A move to a page pixel with the keys given, through the view's event handler.
  void MoveTo(QPoint pagepixel, Qt::KeyboardModifiers keys) {
    const QPoint view = pagepixel + QPoint(Page().paintposx, Page().paintposy);
    QMouseEvent e(QEvent::MouseMove, QPointF(view), QPointF(form.PaintBox1->mapToGlobal(view)), Qt::NoButton,
                  Qt::NoButton, keys);
    QApplication::sendEvent(form.PaintBox1, &e);
    QApplication::processEvents();
  }
  QColor At(QPoint pagepixel) {
    const QPoint at = pagepixel + QPoint(Page().paintposx, Page().paintposy);
    return form.paintbit && form.paintbit->image.valid(at) ? QColor(form.paintbit->image.pixel(at)) : QColor();
  }
  bool Red(QPoint p) {
    const QColor c = At(p);
    return c.red() > 200 && c.green() < 90 && c.blue() < 90;
  }
  bool Dark(QPoint p) { return At(p).lightness() < 100; }
};

TEST(TextPlacementPreview, AlignsToRunEdgesUnlessShiftOrAlt) {
  const struct {
    const char* what;
    QPoint pointer;
    Qt::KeyboardModifiers keys;
    QPoint red, notred, baseline;  // (-1, -1): nothing to check
  } cases[] = {
      // 3.7 pixels right of the left edge: x aligns; a red guide up the edge to the run's top.
      {"left edge", {137, 420}, {}, {133, 380}, {137, 380}, {300, 420}},
      {"left edge, Shift", {137, 420}, Qt::ShiftModifier, {-1, -1}, {133, 380}, {300, 420}},
      {"left edge, Alt", {137, 420}, Qt::AltModifier, {-1, -1}, {133, 380}, {300, 420}},
      // 2.7 pixels below the baseline: y aligns; a red guide along it back to the run.
      {"baseline", {300, 392}, {}, {250, 389}, {250, 392}, {400, 389}},
      {"baseline, Alt", {300, 392}, Qt::AltModifier, {-1, -1}, {250, 389}, {400, 392}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlacementView v;
    ASSERT_TRUE(v.OpenChecked(PlacementPdf(), "placement.pdf"));
    v.Tool("TextAusgeben1");
    v.MoveTo(c.pointer, c.keys);
    if (c.red.x() >= 0) {
      EXPECT_TRUE(v.Red(c.red)) << v.At(c.red).name().toStdString();
    }
    EXPECT_FALSE(v.Red(c.notred)) << v.At(c.notred).name().toStdString();
    EXPECT_TRUE(v.Dark(c.baseline)) << "the band's baseline " << v.At(c.baseline).name().toStdString();
  }
}

}  // namespace
