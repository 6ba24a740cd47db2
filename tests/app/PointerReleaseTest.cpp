// The release on the page view, driven by press, move and release events through the window
// system: the rubber band, selection drags committed into the content (with Undo), rotate mode,
// the dragged path point, the point-collecting tools and the hand.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/PageViewTestSupport.h"
#include "interaction/HitTests.h"
#include "interaction/RubberBand.h"
#include "platform/gdi/GdiFonts.h"
#include "render/PaintBox.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

TEST(RubberBandTests, RectanglesInAnyOrder) {
  struct Case {
    int x1, y1, x2, y2, ox1, oy1, ox2, oy2;
    bool overlap, surround;
  };
  const Case cases[] = {
      {10, 10, 0, 0, 0, 0, 10, 10, true, true},  // the same box, corners swapped
      {0, 0, 5, 5, 5, 5, 9, 9, true, false},     // touching at a corner
      {0, 0, 5, 5, 6, 0, 9, 5, false, false},    // one pixel apart
      {0, 0, 20, 20, 2, 2, 21, 5, true, false},  // sticking out by one
      {20, 20, 0, 0, 9, 5, 2, 2, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RectSelectsRect(c.x1, c.y1, c.x2, c.y2, c.ox1, c.oy1, c.ox2, c.oy2, false), c.overlap) << c.ox1;
    EXPECT_EQ(RectSelectsRect(c.x1, c.y1, c.x2, c.y2, c.ox1, c.oy1, c.ox2, c.oy2, true), c.surround) << c.ox1;
    EXPECT_EQ(RectsOverlapF(c.x1, c.y1, c.x2, c.y2, c.ox1, c.oy1, c.ox2, c.oy2), c.overlap) << c.ox1;
    EXPECT_EQ(RectSelectsRectF(c.x1, c.y1, c.x2, c.y2, c.ox1, c.oy1, c.ox2, c.oy2, true), c.surround) << c.ox1;
  }
}

// Two runs, a filled square, a 10-wide line, a lone move that draws nothing, a clip.
std::string ReleaseFixture() {
  const std::string content =
      "BT /F1 20 Tf 72 700 Td (AAAA) Tj ET\n"
      "BT /F1 20 Tf 300 600 Td (BBBB) Tj ET\n"
      "0 0 1 rg 300 300 100 100 re f\n"
      "10 w 100 200 m 300 200 l S\n"
      "1 w 450 650 m S\n"
      "q 20 20 50 50 re W n Q\n";
  return minipdf::HelveticaPage(content);
}

struct View : testsupport::PageViewWindow {
  bool Open() { return OpenChecked(ReleaseFixture(), "release.pdf"); }
  QPoint Pixel(double x, double y) const {
    return QPoint(static_cast<int>(std::lround(x * S())), form.pages[0].pixheight - static_cast<int>(std::lround(y * S())) - 1);
  }
  QPoint At(QPoint pagepixel) const {
    const TPageRec& p = form.pages[0];
    QWindow* window = form.windowHandle();
    return window->mapFromGlobal(form.PaintBox1->mapToGlobal(pagepixel + QPoint(p.paintposx, p.paintposy)));
  }
  // Press at one page pixel, move in steps to another, release there. Shift and Ctrl are held
  // from the press on for a band, at the release only for a drag (at the press they would
  // change the selection).
  void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers keys = {}, bool keysatpress = true) {
    QWindow* window = form.windowHandle();
    const Qt::MouseButton button = Qt::LeftButton;
    QTest::mousePress(window, button, keysatpress ? keys : keys & Qt::AltModifier, At(from));
    // Keys stay held while the pointer moves.
    for (int i = 1; i <= 4; ++i) QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, keys, At(from + (to - from) * i / 4));
    QTest::mouseRelease(window, button, keys, At(to));
    QApplication::processEvents();
  }
  void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseClick(form.windowHandle(), button, keys, At(at));
    QApplication::processEvents();
  }
  int Find(uint8_t type, const char16_t* text = nullptr, float lw = -1) const {
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      const ttext& o = form.texte[i];
      if (o.page != 1 || o.objtyp != type || o.saveclippath || o.restoreclippath) continue;
      if (type == kObjPath && (!o.path || o.path->Count() == 0 || (*o.path)[o.path->Count() - 1].slw != lw)) continue;
      if (!text || (o.textobj && o.textobj->text == text)) return static_cast<int>(i);
    }
    return -1;
  }
  // The filled square, whatever its line width became.
  int Square() const {
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      const ttext& o = form.texte[i];
      if (o.page == 1 && o.objtyp == kObjPath && o.fill > 0 && !o.saveclippath && !o.restoreclippath && !o.setclip)
        return static_cast<int>(i);
    }
    return -1;
  }
  void Deselect() {
    for (uint32_t i = 0; i < form.texte.Count(); ++i) form.texte[i].selected = false;
    form.globalselected = false;
    Repaint();
  }
  // Saved as a copy: qpdf finds no fault.
  void ExpectSavesClean() { SaveChecked("out.pdf"); }
};

TEST(PointerRelease, RubberBandCatchesByKindOverlapAndSurround) {
  View v;
  ASSERT_TRUE(v.Open());
  const int a = v.Find(kObjText, u"AAAA"), b = v.Find(kObjText, u"BBBB");
  const int square = v.Square(), line = v.Find(kObjPath, nullptr, 10);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(line, 0);
  ASSERT_GE(square, 0);
  struct Case {
    const char* filter;
    bool surround;
    double x1, y1, x2, y2;  // page units
    std::vector<int> want;
  };
  const Case cases[] = {
      {"selectallcheck", false, 60, 690, 90, 730, {a}},           // overlaps the run's left end
      {"selectallcheck", true, 60, 690, 90, 730, {}},             // does not hold it
      {"selectallcheck", true, 60, 690, 200, 730, {a}},
      {"selectallcheck", false, 5, 190, 600, 780, {a, b, square, line}},  // never the lone move
      {"SelectTextCheck", false, 5, 190, 600, 780, {a, b}},
      {"SelectGraphicsCheck", false, 5, 190, 600, 780, {square, line}},
      {"SelectPicturesCheck", false, 5, 190, 600, 780, {}},
      {"selectallcheck", false, 90, 204, 95, 250, {line}},  // the line's half width reaches 95..205
      {"selectallcheck", false, 440, 640, 460, 660, {}},    // over the lone move alone
  };
  for (const Case& c : cases) {
    v.form.Act(QString::fromLatin1(c.filter))->trigger();
    v.form.Act(QStringLiteral("SelectiontypeSelectionneedstosurroundobject1"))->setChecked(c.surround);
    v.Deselect();
    v.Drag(v.Pixel(c.x1, c.y1), v.Pixel(c.x2, c.y2));
    std::vector<int> want = c.want;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(v.Selected(), want) << c.filter << " " << c.x1 << "," << c.y1;
    EXPECT_FALSE(v.form.inzeigerselect);
  }
  v.form.Act(QStringLiteral("SelectiontypeSelectionneedstosurroundobject1"))->setChecked(false);
  v.form.Act(QStringLiteral("selectallcheck"))->trigger();
  // A band of 4 pixels selects nothing, not even what it touches; 5 pixels is a band.
  v.Deselect();
  int l, t, r, bo;
  calcMinMaxTextMark(l, t, r, bo, v.form.texte[static_cast<uint32_t>(a)].selectedhhrect);
  const QPoint near(l - 4, (t + bo) / 2);
  v.Drag(near, near + QPoint(4, 4), Qt::ShiftModifier);
  EXPECT_TRUE(v.Selected().empty());
  v.Drag(near, near + QPoint(5, 0), Qt::ShiftModifier);
  EXPECT_EQ(v.Selected(), std::vector<int>{a});
  // Shift adds to the selection; without it the band replaces it.
  v.Drag(v.Pixel(60, 690), v.Pixel(90, 730));
  v.Drag(v.Pixel(290, 590), v.Pixel(310, 630), Qt::ShiftModifier);
  EXPECT_EQ(v.Selected(), (std::vector<int>{a, b}));
  v.Drag(v.Pixel(290, 590), v.Pixel(310, 630));
  EXPECT_EQ(v.Selected(), std::vector<int>{b});
}

TEST(PointerRelease, DraggedSelectionMovesInTheContentAndUndoTakesItBack) {
  View v;
  ASSERT_TRUE(v.Open());
  int b = v.Find(kObjText, u"BBBB");
  ASSERT_GE(b, 0);
  const TMatrixx start = v.form.texte[static_cast<uint32_t>(b)].matrix2;
  const QPoint on = v.Pixel(310, 607);
  v.Click(on);
  ASSERT_EQ(v.Selected(), std::vector<int>{b});
  v.Repaint();
  ASSERT_TRUE(v.form.globalselected);
  const double k = 1 / v.S();
  struct Case {
    Qt::KeyboardModifiers keys;
    QPoint by;
    double dx, dy;  // page units
  };
  // Alt: no snapping to text edges; Shift keeps the row, Ctrl the column, Shift wins over Ctrl.
  const Case cases[] = {{Qt::AltModifier, {20, 30}, 20 * k, -30 * k},
                        {Qt::AltModifier | Qt::ShiftModifier, {20, 30}, 20 * k, 0},
                        {Qt::AltModifier | Qt::ControlModifier, {20, 30}, 0, -30 * k},
                        {Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier, {20, 30}, 20 * k, 0}};
  for (const Case& c : cases) {
    b = v.Find(kObjText, u"BBBB");
    const TMatrixx before = v.form.texte[static_cast<uint32_t>(b)].matrix2;
    int l, t, r, bo;
    calcMinMaxTextMark(l, t, r, bo, v.form.texte[static_cast<uint32_t>(b)].selectedhhrect);
    const QPoint from((l + r) / 2, (t + bo) / 2);
    v.Drag(from, from + c.by, c.keys, false);
    b = v.Find(kObjText, u"BBBB");
    ASSERT_GE(b, 0);
    const ttext& o = v.form.texte[static_cast<uint32_t>(b)];
    EXPECT_TRUE(o.selected);
    EXPECT_NEAR(o.matrix2.e - before.e, c.dx, 0.01) << int(c.keys);
    EXPECT_NEAR(o.matrix2.f - before.f, c.dy, 0.01) << int(c.keys);
    EXPECT_TRUE(v.form.needtosetrotx);
    v.Repaint();
  }
  EXPECT_TRUE(v.form.modifieddocument);
  v.ExpectSavesClean();
  // Each drag is one step back.
  for (size_t i = 0; i < std::size(cases); ++i) v.form.EditUndogobacktothesavedstate1->trigger();
  b = v.Find(kObjText, u"BBBB");
  EXPECT_NEAR(v.form.texte[static_cast<uint32_t>(b)].matrix2.e, start.e, 1e-3);
  EXPECT_NEAR(v.form.texte[static_cast<uint32_t>(b)].matrix2.f, start.f, 1e-3);
}

TEST(PointerRelease, ClickSwitchesRotateModeAndHandlesScaleAndTurn) {
  View v;
  ASSERT_TRUE(v.Open());
  const int square = v.Square();
  v.Click(v.Pixel(350, 350));
  ASSERT_EQ(v.Selected(), std::vector<int>{square});
  v.Repaint();
  ASSERT_TRUE(v.form.globalselected);
  const std::string content = testsupport::PageContent(v.form.pages[0]);
  // A click on the selection switches to the rotate handles, centred on the frame, and back.
  // (A click on the centre itself grabs the centre.)
  const TScreenRect g = v.form.globalrre;
  v.Click(v.Pixel(320, 330));
  EXPECT_TRUE(v.form.inmoveselectedrotate);
  EXPECT_EQ(v.form.inmoveselectedRotX, g.left + (g.right - g.left) / 2);
  v.Click(v.Pixel(320, 330));
  EXPECT_FALSE(v.form.inmoveselectedrotate);
  EXPECT_EQ(testsupport::PageContent(v.form.pages[0]), content);
  // The bottom-right corner with Alt: the width alone grows, the top-left corner stays.
  v.Repaint();
  const TScreenRect f = v.form.globalrre;
  v.Drag(QPoint(f.right + 1, f.bottom + 1), QPoint(f.right + 41, f.bottom + 1), Qt::AltModifier);
  int sq = v.Square();
  ASSERT_GE(sq, 0);
  float minx, miny, maxx, maxy;
  ASSERT_TRUE(PathBox(v.form.texte[static_cast<uint32_t>(sq)].path.get(), 0, 0, minx, miny, maxx, maxy));
  const double fx = double(f.right + 40 - f.left) / (f.right - f.left);
  EXPECT_NEAR(maxy, 400.5, 0.6);  // the top edge (with half the line width)
  EXPECT_NEAR(maxx - minx, 101 * fx, 1.5);
  EXPECT_NEAR(maxy - miny, 101, 0.6);
  EXPECT_FALSE(v.form.needtosetrotx);
  // Rotate mode, a corner dragged a quarter turn about the centre.
  v.Repaint();
  v.Click(v.Pixel(320, 330));
  ASSERT_TRUE(v.form.inmoveselectedrotate);
  v.Repaint();
  const TScreenRect r = v.form.globalrre;
  const QPoint c(v.form.inmoveselectedRotX, v.form.inmoveselectedRotY), corner(r.right - 4, r.top + 4);
  const QPoint turned(c.x() - (corner.y() - c.y()), c.y() + (corner.x() - c.x()));
  // Dropped on the centre itself the angle is 0, not NaN: the square stays as it was.
  v.Drag(corner, c);
  sq = v.Square();
  ASSERT_TRUE(PathBox(v.form.texte[static_cast<uint32_t>(sq)].path.get(), 0, 0, minx, miny, maxx, maxy));
  EXPECT_NEAR(maxx - minx, 101 * fx, 1.5);
  EXPECT_NEAR(maxy - miny, 101, 0.6);
  v.Repaint();
  v.Drag(corner, turned);
  sq = v.Square();
  ASSERT_TRUE(PathBox(v.form.texte[static_cast<uint32_t>(sq)].path.get(), 0, 0, minx, miny, maxx, maxy));
  // The wide box turned on its side.
  EXPECT_NEAR(maxy - miny, 101 * fx, 2);
  EXPECT_NEAR(maxx - minx, 101, 2);
  v.ExpectSavesClean();
}

TEST(PointerRelease, DraggedVertexIsWrittenBack) {
  View v;
  ASSERT_TRUE(v.Open());
  v.form.ShowVertexesCheck->setChecked(true);
  v.Click(v.Pixel(200, 204));
  const int line = v.Find(kObjPath, nullptr, 10);
  ASSERT_EQ(v.Selected(), std::vector<int>{line});
  v.Drag(v.Pixel(300, 200), v.Pixel(300, 260));
  const int moved = v.Find(kObjPath, nullptr, 10);
  ASSERT_GE(moved, 0);
  const TPathList& p = *v.form.texte[static_cast<uint32_t>(moved)].path;
  EXPECT_NEAR(p[p.Count() - 1].x2, 300, 1);
  EXPECT_NEAR(p[p.Count() - 1].y2, 260, 1);
  EXPECT_NEAR(p[p.Count() - 1].x1, 100, 1e-3);
  EXPECT_TRUE(v.form.texte[static_cast<uint32_t>(moved)].selected);
  v.ExpectSavesClean();
}

TEST(PointerRelease, PointToolsEndWithTheRightButtonAndTheHandPans) {
  View v;
  ASSERT_TRUE(v.Open());
  struct Case {
    const char* tool;
    bool TMainForm::*flag;
  };
  for (const Case& c : {Case{"PolygonAction", &TMainForm::inpolygon}, Case{"PolyLineAction", &TMainForm::inpolyline},
                        Case{"Revisioncloud", &TMainForm::inrevisioncloud}}) {
    v.Tool(c.tool);
    v.Click(QPoint(40, 50));
    v.Click(QPoint(80, 50));
    EXPECT_TRUE(v.form.*c.flag) << c.tool;
    v.Click(QPoint(80, 90), Qt::RightButton);
    EXPECT_FALSE(v.form.*c.flag) << c.tool;
  }
  // The cloud closed on its first point.
  EXPECT_EQ(v.form.brushcords.front(), v.form.brushcords.back());
  // The hand moves the view with the pointer.
  v.form.zoomed->setValue(300);
  v.Repaint();
  v.Tool("HandBtn");
  QScrollBar* vert = v.form.VertScrollbar;
  QScrollBar* horz = v.form.HorzScrollBar;
  vert->setValue(200), horz->setValue(100);
  QWindow* window = v.form.windowHandle();
  const QPoint at = window->mapFromGlobal(v.form.PaintBox1->mapToGlobal(QPoint(400, 500)));
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  QTest::mouseMove(window, at - QPoint(30, 50));
  EXPECT_EQ(vert->value(), 250);
  EXPECT_EQ(horz->value(), 130);
  QTest::mouseRelease(window, Qt::LeftButton, {}, at - QPoint(30, 50));
  EXPECT_FALSE(v.form.ziehen);
}

}  // namespace
