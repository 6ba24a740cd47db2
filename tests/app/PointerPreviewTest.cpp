// Live previews while a gesture is under way, read from the view's back buffer between the moves
// and the release: the annotation tools' boxes, lines and point lists in the line and fill
// colours, and the selection frame moved, resized and turned; no page is rendered per move.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTest>
#include <cmath>
#include <numbers>

#include "MiniPdf.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/PageViewTestSupport.h"
#include "render/BitmapPart.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// A blank page but for a square at (300, 300)-(400, 400) and one run of text.
std::string PreviewFixture() {
  return minipdf::HelveticaPage("BT /F1 20 Tf 72 100 Td (AAAA) Tj ET\n0 0 1 rg 300 300 100 100 re f\n");
}

const QColor kPreviewLine(0, 0, 255), kPreviewFill(255, 0, 0), kPreviewWhite(255, 255, 255);

struct PreviewView : testsupport::PageViewWindow {
  PreviewView() {
    EXPECT_TRUE(OpenChecked(PreviewFixture(), "preview.pdf"));
    form.Shape1->SetBrushColor(kPreviewLine);
    form.Shape2->SetBrushColor(kPreviewFill);
    form.LinieEd->setValue(3);  // 4 pixels at 96 dpi
  }
  QPoint At(QPoint pagepixel) const {
    const TPageRec& p = form.pages[0];
    return form.windowHandle()->mapFromGlobal(form.PaintBox1->mapToGlobal(pagepixel + QPoint(p.paintposx, p.paintposy)));
  }
  void Press(QPoint p, Qt::KeyboardModifiers keys = {}) {
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, keys, At(p));
  }
  void Click(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(form.windowHandle(), button, {}, At(p));
    QApplication::processEvents();
  }
  void MoveTo(QPoint p, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseEvent(QTest::MouseMove, form.windowHandle(), Qt::NoButton, keys, At(p));
    QApplication::processEvents();
  }
  void Release(QPoint p, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, keys, At(p));
    QApplication::processEvents();
  }
  // The colour the view shows at a page pixel: its back buffer, as the last paint left it.
  QColor Shown(QPoint pagepixel) const {
    const TPageRec& p = form.pages[0];
    return QColor(form.paintbit->image.pixel(pagepixel + QPoint(p.paintposx, p.paintposy)));
  }
  QPoint Pixel(double x, double y) const {
    return QPoint(static_cast<int>(std::lround(x * S())), form.pages[0].pixheight - static_cast<int>(std::lround(y * S())));
  }
};

// ---------------------------------------------------------------- drawing tools

TEST(DrawingToolPreview, BoxesAndLinesInTheToolsColoursWithoutRenderingThePage) {
  struct Case {
    const char* tool;
    QPoint from, to;
    // Page pixels and what shows there while the pointer is at `to`.
    std::vector<std::pair<QPoint, QColor>> shown;
  };
  // The 4-pixel pen straddles the outline: its outer half keeps the line colour, the fill covers
  // the inner half. Boxes drawn either way round are the same box.
  const std::vector<std::pair<QPoint, QColor>> rect = {{{150, 130}, kPreviewFill}, {{99, 130}, kPreviewLine},  {{150, 99}, kPreviewLine},
                                                       {{201, 130}, kPreviewLine}, {{150, 161}, kPreviewLine}, {{103, 103}, kPreviewFill},
                                                       {{94, 130}, kPreviewWhite}, {{150, 166}, kPreviewWhite}};
  const std::vector<std::pair<QPoint, QColor>> ellipse = {{{150, 130}, kPreviewFill}, {{99, 130}, kPreviewLine},
                                                          {{150, 99}, kPreviewLine},  {{103, 103}, kPreviewWhite},
                                                          {{94, 130}, kPreviewWhite}};
  const Case cases[] = {
      {"AnnotationsFormsRectangle1", {100, 100}, {200, 160}, rect},
      {"AnnotationsFormsRectangle1", {200, 160}, {100, 100}, rect},
      {"AnnotationsFormsEllipse1", {100, 160}, {200, 100}, ellipse},
      // The line from the press to the pointer, no head on the arrow.
      {"AnnotationsFormsLine1", {100, 100}, {200, 160}, {{{150, 130}, kPreviewLine}, {{150, 140}, kPreviewWhite}, {{98, 98}, kPreviewWhite}}},
      {"ArrowAction", {200, 100}, {100, 100}, {{{150, 101}, kPreviewLine}, {{103, 96}, kPreviewWhite}, {{103, 104}, kPreviewWhite}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " from " + std::to_string(c.from.x()) + "," + std::to_string(c.from.y()));
    PreviewView v;
    v.Tool(c.tool);
    v.Press(c.from);
    const int64_t paints = v.form.paintpagecalls;
    for (int i = 1; i <= 4; ++i) v.MoveTo(c.from + (c.to - c.from) * i / 4);
    EXPECT_EQ(v.form.paintpagecalls, paints) << "a move rendered the page";
    for (const auto& [p, colour] : c.shown) EXPECT_EQ(v.Shown(p), colour) << p.x() << "," << p.y();
    v.Release(c.to);
  }
}

TEST(DrawingToolPreview, PointListsGrowToThePointerPolygonsCloseAndFill) {
  struct Case {
    const char* tool;
    bool closed;  // filled and closed back to the first point
  };
  for (const Case& c : {Case{"PolygonAction", true}, Case{"PolyLineAction", false}, Case{"Revisioncloud", false}}) {
    SCOPED_TRACE(c.tool);
    PreviewView v;
    v.Tool(c.tool);
    // Two points clicked, the pointer as the third corner of a triangle.
    v.Click({100, 100});
    v.Click({300, 100});
    const int64_t paints = v.form.paintpagecalls;
    v.MoveTo({200, 250});
    EXPECT_EQ(v.form.paintpagecalls, paints);
    EXPECT_EQ(v.Shown({200, 101}), kPreviewLine);    // the clicked segment
    EXPECT_EQ(v.Shown({250, 175}), kPreviewLine);    // on to the pointer
    EXPECT_EQ(v.Shown({200, 150}), c.closed ? kPreviewFill : kPreviewWhite);
    EXPECT_EQ(v.Shown({150, 175}), c.closed ? kPreviewLine : kPreviewWhite);  // the closing side
    v.Click({200, 250}, Qt::RightButton);
  }
  // The pencil's trace grows by one point per move and is drawn through all of them.
  PreviewView v;
  v.Tool("AnnotationsFormsPencil1");
  v.Press({100, 100});
  const QPoint trace[] = {{150, 100}, {150, 150}, {100, 150}};
  for (size_t i = 0; i < std::size(trace); ++i) {
    v.MoveTo(trace[i]);
    EXPECT_EQ(v.form.brushcords.size(), i + 2);
  }
  EXPECT_EQ(v.Shown({125, 100}), kPreviewLine);
  EXPECT_EQ(v.Shown({150, 125}), kPreviewLine);
  EXPECT_EQ(v.Shown({125, 150}), kPreviewLine);
  EXPECT_EQ(v.Shown({100, 125}), kPreviewWhite);  // open: not closed back to the start
  v.Release({100, 150});
}

// ---------------------------------------------------------------- the selection frame

// The square selected with the Pointer tool, its frame painted.
void PreviewSelectSquare(PreviewView& v) {
  v.Click(v.Pixel(350, 350));
  v.Repaint();
  ASSERT_TRUE(v.form.globalselected);
}

TEST(SelectionTransformPreview, MovedFrameAndItsHandlesShowWithoutRenderingThePage) {
  PreviewView v;
  PreviewSelectSquare(v);
  const TScreenRect g = v.form.globalrre;
  const QPoint inside = v.Pixel(350, 350);
  const int64_t paints = v.form.paintpagecalls;
  // With Alt (no snapping): the frame and its handles 40 right and 30 down.
  v.Press(inside, Qt::AltModifier);
  for (int i = 1; i <= 4; ++i) v.MoveTo(inside + QPoint(40, 30) * i / 4, Qt::AltModifier);
  EXPECT_EQ(v.form.paintpagecalls, paints) << "a move rendered the page";
  const TScreenRect moved{g.left + 40, g.top + 30, g.right + 40, g.bottom + 30};
  EXPECT_EQ(v.form.globalrre.left, moved.left);
  EXPECT_EQ(v.form.globalrre.bottom, moved.bottom);
  EXPECT_EQ(v.form.inmoveselectedglobalrrenew.right, moved.right);
  // Black handles at the moved corners, on white page.
  EXPECT_EQ(v.Shown({moved.right, moved.top}), QColor(Qt::black));
  EXPECT_EQ(v.Shown({moved.right, moved.bottom}), QColor(Qt::black));
  v.Release(inside + QPoint(40, 30), Qt::AltModifier);
}

TEST(SelectionTransformPreview, CornersKeepProportionsUnlessAltIsHeld) {
  struct Case {
    Qt::KeyboardModifiers keys;
    QPoint by;
    bool proportional;
  };
  for (const Case& c : {Case{{}, {40, 10}, true}, Case{{}, {10, 40}, true}, Case{Qt::AltModifier, {40, 10}, false}}) {
    SCOPED_TRACE(std::to_string(int(c.keys)) + " by " + std::to_string(c.by.x()) + "," + std::to_string(c.by.y()));
    PreviewView v;
    PreviewSelectSquare(v);
    const TScreenRect f = v.form.globalrre;
    const double w0 = f.right - f.left + 1, h0 = f.bottom - f.top + 1;
    const QPoint corner(f.right + 1, f.bottom + 1);
    v.Press(corner, c.keys);
    for (int i = 1; i <= 4; ++i) v.MoveTo(corner + c.by * i / 4, c.keys);
    // The top-left corner stays; the larger factor wins.
    EXPECT_EQ(v.form.globalrre.left, f.left);
    EXPECT_EQ(v.form.globalrre.top, f.top);
    const double k = std::max((w0 + c.by.x()) / w0, (h0 + c.by.y()) / h0);
    const int w = c.proportional ? static_cast<int>(std::lround(w0 * k)) : static_cast<int>(w0) + c.by.x();
    const int h = c.proportional ? static_cast<int>(std::lround(h0 * k)) : static_cast<int>(h0) + c.by.y();
    EXPECT_NEAR(v.form.globalrre.right - f.left + 1, w, 1);
    EXPECT_NEAR(v.form.globalrre.bottom - f.top + 1, h, 1);
    v.Release(corner + c.by, c.keys);
  }
}

TEST(SelectionTransformPreview, TurnReadsTheAngleAndKeepsItOnTheCentre) {
  PreviewView v;
  PreviewSelectSquare(v);
  v.Click(v.Pixel(350, 350));  // a click on the selection: the rotate handles
  ASSERT_TRUE(v.form.inmoveselectedrotate);
  v.Repaint();
  const TScreenRect r = v.form.globalrre;
  const QPoint c(v.form.inmoveselectedRotX, v.form.inmoveselectedRotY), corner(r.right - 4, r.top + 4);
  // A quarter turn the other way round: three quarters of the frame's turn, read as -90.
  const QPoint back(c.x() + (corner.y() - c.y()), c.y() - (corner.x() - c.x()));
  QLocale::setDefault(QLocale(QLocale::German));
  const int64_t paints = v.form.paintpagecalls;
  v.Press(corner);
  v.MoveTo(corner + (back - corner) / 2 + QPoint(0, -20));
  v.MoveTo(back);
  const float angle = v.form.inmoveselectedRotwink;
  const QString readout = v.form.StatusPanel0->text();
  // On the centre there is no direction: the angle stays, never NaN.
  v.MoveTo(c);
  const float oncentre = v.form.inmoveselectedRotwink;
  QLocale::setDefault(QLocale::c());
  EXPECT_NEAR(angle, 3 * std::numbers::pi / 2, 0.01);
  EXPECT_EQ(readout, QStringLiteral("-90,00") + QChar(0x00B0));
  EXPECT_EQ(oncentre, angle);
  EXPECT_EQ(v.form.paintpagecalls, paints);
  v.Release(c);
  // Released on the centre: the turn of the last direction, the square still a square.
  EXPECT_TRUE(v.form.modifieddocument);
  v.SaveChecked("turned.pdf");
}

}  // namespace
