// The press on the page view: window points to page pixels, the limit lines, the tool rows of
// the left click, the pointer tool's selection of objects and annotations, handles, the
// right-click menus and the two-click page tools; and the geometry the hit tests stand on.
// Presses go through the window system so the keyboard state follows the event's keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/PageViewTestSupport.h"
#include "interaction/HitTests.h"
#include "interaction/PressContext.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "platform/gdi/GdiFonts.h"
#include "render/PageGeometry.h"
#include "render/PaintBox.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// ---------------------------------------------------------------- geometry

TEST(PointerGeometry, PointInRectangleTests) {
  struct Case {
    int x, y, a, b, c, d;
    bool rect, corner;
  };
  const Case cases[] = {
      {5, 5, 0, 0, 10, 10, true, true},    {10, 10, 0, 0, 10, 10, true, true}, {11, 5, 0, 0, 10, 10, false, false},
      {5, 5, 10, 10, 0, 0, false, true},   {-3, 0, -5, -1, -1, 1, true, true}, {0, 0, 0, 0, 0, 0, true, true},
      {1, 0, 0, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointInRect(c.x, c.y, c.a, c.b, c.c, c.d), c.rect) << c.x << "," << c.y;
    EXPECT_EQ(PointInCornerRect(c.x, c.y, c.a, c.b, c.c, c.d), c.corner) << c.x << "," << c.y;
    EXPECT_EQ(PointBetweenCorners(c.x, c.y, c.a, c.b, c.c, c.d), c.corner) << c.x << "," << c.y;
  }
  EXPECT_TRUE(PointInRectF(0.5f, 0.5f, 0, 0, 1, 1));
  EXPECT_FALSE(PointInRectF(0.5f, 0.5f, 1, 1, 0, 0));
  EXPECT_FALSE(PointInRectF(0, 0, 1e9f, 1e9f, -1e9f, -1e9f));  // a box that never grew
  EXPECT_TRUE(PointNearHandle(10, 10, 13, 7));
  EXPECT_FALSE(PointNearHandle(10, 10, 14, 10));
}

TEST(PointerGeometry, LinesSegmentsAndSaturation) {
  EXPECT_FLOAT_EQ(PointLineDistance(0, 0, 10, 0, 5, 3), 3);
  EXPECT_FLOAT_EQ(PointLineDistance(0, 0, 10, 0, 5, -3), -3);
  EXPECT_FLOAT_EQ(PointLineDistance(0, 0, 0, 0, 5, 5), 1000);
  // Segments: crossing, touching at an end, parallel, apart; and a cross far out on a zoomed page,
  // whose products pass 2^31.
  struct Case {
    int a, b, c, d, e, f, g, h;
    bool meet;
  };
  const Case cases[] = {{0, 0, 10, 10, 0, 10, 10, 0, true},
                        {0, 0, 10, 0, 10, 0, 10, 10, true},
                        {0, 0, 10, 0, 0, 5, 10, 5, false},
                        {0, 0, 10, 0, 20, -5, 20, 5, false},
                        {0, 0, 100000, 100000, 0, 100000, 100000, 0, true},
                        {0, 0, 100000, 100000, 100001, 0, 200000, -100000, false}};
  for (const Case& c : cases)
    EXPECT_EQ(SegmentsIntersectInt(c.a, c.b, c.c, c.d, c.e, c.f, c.g, c.h), c.meet) << c.c << "," << c.g;
  EXPECT_EQ(SatRound(2.5), 2);
  EXPECT_EQ(SatRound(3.5), 4);
  EXPECT_EQ(SatRound(1e30), 1 << 30);
  EXPECT_EQ(SatRound(-1e20), -(1 << 30));
  EXPECT_EQ(SatRound(std::nan("")), 0);
}

TEST(PointerGeometry, QuadrilateralsFromRectanglesAndTheirOverlap) {
  const TScreenRect r{10, 20, 110, 70};
  const TTextMarkInt m1 = RectToTextmark(r), m2 = RectToTextmark2(r);
  EXPECT_EQ((std::array{m1.x1, m1.y1, m1.x3, m1.y3}), (std::array{10, 20, 110, 70}));
  EXPECT_EQ((std::array{m2.x2, m2.y2, m2.x3, m2.y3}), (std::array{110, 70, 110, 20}));
  int l, t, rr, b;
  calcMinMaxTextMark(l, t, rr, b, m2);
  EXPECT_EQ((std::array{l, t, rr, b}), (std::array{10, 20, 110, 70}));
  EXPECT_TRUE(SchnittRectTextMark(TScreenRect{0, 0, 15, 25}, m2));     // a corner inside
  EXPECT_TRUE(SchnittRectTextMark(TScreenRect{50, 0, 60, 100}, m2));   // edges cross only
  EXPECT_FALSE(SchnittRectTextMark(TScreenRect{111, 0, 200, 100}, m2));
  // Inches to pixels with the page box's left edge at 72 units (one inch).
  TScreenRect q;
  CalcRectFormTextMark(q, true, TTextMark{2, 1, 3, 1, 2, 1.5f, 3, 1.5f}, 96, 72);
  EXPECT_EQ((std::array{q.left, q.top, q.right, q.bottom}), (std::array{96, 96, 192, 144}));
}

// A path of straight segments through the points (page units), closed when asked.
std::unique_ptr<TPathList> Polyline(std::initializer_list<std::pair<float, float>> pts, float width, bool close) {
  auto path = std::make_unique<TPathList>();
  std::pair<float, float> prev{}, first{};
  bool any = false;
  for (const auto& p : pts) {
    TPathPoint* s = path->Add();
    s->x1 = prev.first, s->y1 = prev.second, s->x2 = p.first, s->y2 = p.second;
    s->cx1 = s->x1, s->cy1 = s->y1, s->cx2 = s->x2, s->cy2 = s->y2;
    s->drawn = any;
    s->slw = width;
    if (!any) first = p;
    any = true;
    prev = p;
  }
  if (close) {
    TPathPoint* s = path->Add();
    s->x1 = prev.first, s->y1 = prev.second, s->x2 = first.first, s->y2 = first.second;
    s->drawn = s->closep = true;
    s->slw = width;
  }
  return path;
}

TEST(PointerGeometry, PathsByOutlineFillRuleAndBox) {
  // A line 10 units wide: within 5 + 3 pixels' worth of it, not beyond.
  auto line = Polyline({{100, 200}, {300, 200}}, 10, false);
  EXPECT_TRUE(ClickOnBorderLine(line.get(), 200, 207.5f, 1));
  EXPECT_FALSE(ClickOnBorderLine(line.get(), 200, 208.5f, 1));
  EXPECT_FALSE(ClickOnBorderLine(line.get(), 312, 200, 1));  // beyond the end by more than the tolerance

  // Two squares drawn the same way round: the hole is filled under non-zero, empty under even-odd.
  auto outer = Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1, true);
  auto inner = Polyline({{25, 25}, {75, 25}, {75, 75}, {25, 75}}, 1, true);
  for (uint32_t i = 0; i < inner->Count(); ++i) *outer->Add() = (*inner)[i];
  // Page 100 pixels high at one pixel per unit: (50, 50) is the hole's middle, (10, 50) the ring.
  EXPECT_TRUE(ClickInFilledPath(outer.get(), 1, 50, 50, 1, 0, 0, 100));
  EXPECT_FALSE(ClickInFilledPath(outer.get(), 2, 50, 50, 1, 0, 0, 100));
  EXPECT_TRUE(ClickInFilledPath(outer.get(), 2, 10, 50, 1, 0, 0, 100));

  float minx, miny, maxx, maxy, widest;
  ASSERT_TRUE(PathBox(line.get(), 0, 0, minx, miny, maxx, maxy, &widest));
  EXPECT_EQ((std::array{minx, miny, maxx, maxy}), (std::array{95.0f, 195.0f, 305.0f, 205.0f}));
  EXPECT_EQ(widest, 10);
  // A move alone has no box; a path at 1e30 has one that stays finite and never wraps into the page.
  auto move = Polyline({{5, 5}}, 1, false);
  EXPECT_FALSE(PathBox(move.get(), 0, 0, minx, miny, maxx, maxy));
  auto far = Polyline({{1e30f, 1e30f}, {2e30f, 1e30f}, {2e30f, 2e30f}}, 1, true);
  EXPECT_FALSE(ClickInFilledPath(far.get(), 1, 10, 10, 1.333f, 0, 0, 1056));
  EXPECT_FALSE(ClickOnBorderLine(far.get(), 10, 10, 1));
}

TEST(PointerGeometry, BandAgainstOutlineAndFill) {
  // The square (0, 0)-(100, 100), its left side the closing segment; a curve peaking at y = 75.
  auto square = Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1, true);
  auto curve = std::make_unique<TPathList>();
  TPathPoint* m = curve->Add();
  m->x2 = 0, m->y2 = 0;
  TPathPoint* c = curve->Add();
  c->iscurve = c->drawn = true;
  c->x1 = 0, c->y1 = 0, c->cx1 = 0, c->cy1 = 100, c->cx2 = 100, c->cy2 = 100, c->x2 = 100, c->y2 = 0;
  struct Case {
    const TPathList* path;
    float x1, y1, x2, y2;
    bool crosses;
    const char* what;
  } cases[] = {
      {square.get(), 40, 90, 60, 110, true, "over the top side"},
      {square.get(), 60, 110, 40, 90, true, "corners in the other order"},
      {square.get(), -10, 40, 10, 60, true, "over the closing segment"},
      {square.get(), 25, 25, 75, 75, false, "wholly inside the outline"},
      {square.get(), -50, -50, 150, 150, false, "round the whole path"},
      {square.get(), 200, 200, 300, 300, false, "far away"},
      {curve.get(), 40, 70, 60, 80, true, "over the curve's peak"},
      {curve.get(), 40, 80, 60, 90, false, "above the peak"},
  };
  for (const Case& k : cases) EXPECT_EQ(PathCrossesRect(k.path, k.x1, k.y1, k.x2, k.y2), k.crosses) << k.what;

  // A ring of two squares drawn the same way round, 100 pixels high at one pixel per unit.
  auto ring = Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1, true);
  auto hole = Polyline({{25, 25}, {75, 25}, {75, 75}, {25, 75}}, 1, true);
  for (uint32_t i = 0; i < hole->Count(); ++i) *ring->Add() = (*hole)[i];
  struct Fill {
    uint8_t rule;
    TScreenRect band;  // page pixels, y down
    bool inside;
    const char* what;
  } fills[] = {
      {2, {5, 5, 200, 200}, true, "one corner in the ring"},
      {2, {40, 40, 60, 60}, false, "all corners in the even-odd hole"},
      {1, {40, 40, 60, 60}, true, "the hole filled under non-zero"},
      {1, {-20, -20, 120, 120}, false, "round the area: no corner inside"},
  };
  for (const Fill& f : fills)
    EXPECT_EQ(RectCornerInFilledPath(ring.get(), f.rule, f.band, 1, 0, 0, 100), f.inside) << f.what;
}

TComment PenAnnotation(int kind, std::initializer_list<std::pair<float, float>> pts, float lw = 2) {
  TComment c;
  c.kind = kind;
  c.lw = lw;
  c.ink = std::make_unique<TDynaArray<TInkPoint>>();
  for (const auto& [x, y] : pts) {
    TInkPoint* p = c.ink->Add();
    p->x = x, p->y = y;
  }
  return c;
}

TEST(PointerGeometry, AnnotationPens) {
  // 96 pixels an inch, points in inches from the annotation's corner (0, 0).
  const TComment polygon = PenAnnotation(12, {{1, 1}, {2, 1}, {2, 2}});
  const TComment polyline = PenAnnotation(13, {{1, 1}, {2, 1}, {2, 2}});
  // (144, 144) lies on the closing segment from (2, 2) back to (1, 1).
  EXPECT_EQ(HitAnnotationPen(polygon, 144, 144, 96, 0, 6), 0);
  EXPECT_EQ(HitAnnotationPen(polyline, 144, 144, 96, 0, 6), -1);
  EXPECT_EQ(HitAnnotationPen(polyline, 150, 96, 96, 0, 6), 1);
  // Two ink strokes: nothing joins the end of the first to the start of the second.
  TComment ink = PenAnnotation(16, {{1, 1}, {2, 1}, {1, 2}, {2, 2}});
  ink.inkstarts = {0, 2};
  EXPECT_EQ(HitAnnotationPen(ink, 144, 144, 96, 0, 6), -1);
  EXPECT_EQ(HitAnnotationPen(ink, 144, 192, 96, 0, 6), 3);
  // Without points there is no pen at all.
  for (int kind : {12, 13, 16}) EXPECT_EQ(HitAnnotationPen(PenAnnotation(kind, {}), 0, 0, 96, 0, 6), -1) << kind;
  TComment empty;
  empty.kind = 12;
  EXPECT_EQ(HitAnnotationPen(empty, 0, 0, 96, 0, 6), -1);
}

TEST(PointerGeometry, ViewStatesMapPressesBackToThePage) {
  // /Rotate combined with the view rotation, then (u, v) back to unturned pixels of a 100 x 50 page.
  struct Case {
    int view, rotate, state, u, v, x, y;
  };
  const Case cases[] = {{0, 90, 2, 10, 20, 20, 39},  {1, 270, 3, 10, 20, 89, 29}, {0, 45, 0, 10, 20, 10, 20},
                        {1, 0, 1, 10, 20, 79, 10},   {2, 180, 1, 0, 0, 99, 0},    {3, 180, 0, 5, 6, 5, 6}};
  for (const Case& c : cases) {
    const int state = TurnedState(c.view, c.rotate);
    EXPECT_EQ(state, c.state) << c.view << "/" << c.rotate;
    int x = 0, y = 0;
    UnturnPoint(state, c.u, c.v, 100, 50, x, y);
    EXPECT_EQ((std::pair{x, y}), (std::pair{c.x, c.y})) << c.view << "/" << c.rotate;
  }
}

// ---------------------------------------------------------------- the page view

// Overlapping runs, a filled square, a 10-wide line, a lone move, a clip; fields, a highlight
// over a field, a closed pop-up, a check box.
std::string Fixture(const std::string& pageextra = "/MediaBox [0 0 612 792]", int pagecount = 1) {
  const std::string content =
      "BT /F1 20 Tf 72 700 Td (AAAA) Tj ET\n"
      "BT /F1 20 Tf 100 700 Td (BBBB) Tj ET\n"
      "0 0 1 rg 300 300 100 100 re f\n"
      "10 w 100 200 m 300 200 l S\n"
      "1 w 450 650 m S\n"
      "q 20 20 50 50 re W n Q\n";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 7 0 R 10 0 R] >> >>");
  std::string kids;
  for (int i = 0; i < pagecount; ++i) kids += std::to_string(i == 0 ? 3 : 11 + i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pagecount) + " >>");
  d.Add("<< /Type /Page /Parent 2 0 R " + pageextra + " /Contents 4 0 R /Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] "
        "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
  d.Add(minipdf::Stream("", content));
  d.Add("");  // 5 unused
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (one) /Rect [100 500 250 530] /F 4 >>");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (two) /Rect [200 505 300 525] /F 4 >>");
  d.Add("<< /Type /Annot /Subtype /Highlight /Rect [210 508 240 522] /QuadPoints [210 522 240 522 210 508 240 508] "
        "/C [1 1 0] >>");
  d.Add("<< /Type /Annot /Subtype /Popup /Rect [400 400 500 450] /Open false >>");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Btn /T (box) /Rect [450 100 470 120] /V /Off /AS /Off >>");
  d.Add("");  // 11 unused
  for (int i = 1; i < pagecount; ++i) d.Add("<< /Type /Page /Parent 2 0 R " + pageextra + " /Contents 4 0 R >>");
  return d.Build();
}

struct PageView : testsupport::PageViewWindow {
  std::vector<QString> menus;  // the menus the hook was asked to open
  PageView() {
    vellumor::SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Menu) menus.push_back(r.caption);
      if (r.kind == ModalRequest::Message) responder.messages.push_back(r);
      return r.kind == ModalRequest::Dialog ? static_cast<int>(QDialog::Rejected) : static_cast<int>(QMessageBox::Ok);
    });
  }
  bool Open(const std::string& bytes) { return OpenChecked(bytes, "press.pdf"); }
  // Page pixels of a point in page units from the page box's bottom left.
  QPoint Pixel(double x, double y) const {
    const TPageRec& p = form.pages[0];
    return QPoint(static_cast<int>(std::lround(x * S())), p.pixheight - static_cast<int>(std::lround(y * S())) - 1);
  }
  // A press alone: what it starts stays for the test to see. The button goes up at the next
  // press (or the end), so the release finishes the gesture only then.
  void Press(QPoint pagepixel, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {}) {
    const TPageRec& p = form.pages[static_cast<uint32_t>(std::lround(form.pageed->value()) - 1)];
    const QPoint at = pagepixel + QPoint(p.paintposx, p.paintposy);
    QWindow* window = form.windowHandle();
    const QPoint w = window->mapFromGlobal(form.PaintBox1->mapToGlobal(at));
    Lift();
    QTest::mousePress(window, button, keys, w);
    down = {button, w};
    QApplication::processEvents();
  }
  void Lift() {
    if (down.first == Qt::NoButton) return;
    QTest::mouseRelease(form.windowHandle(), down.first, {}, down.second);
    down.first = Qt::NoButton;
    QApplication::processEvents();
  }
  ~PageView() { Lift(); }
  std::pair<Qt::MouseButton, QPoint> down{Qt::NoButton, QPoint()};
  int Find(uint8_t type, const char16_t* text = nullptr) const {
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      const ttext& o = form.texte[i];
      if (o.page != 1 || o.objtyp != type) continue;
      if (type == kObjPath && (!o.path || o.path->Count() == 0 || o.saveclippath || o.restoreclippath)) continue;
      if (!text || (o.textobj && o.textobj->text == text)) return static_cast<int>(i);
    }
    return -1;
  }
  TComment& Annot(int i) { return (*form.pages[0].annots)[static_cast<uint32_t>(i)]; }
};

int Paths(const PageView& v, float lw) {
  for (uint32_t i = 0; i < v.form.texte.Count(); ++i) {
    const ttext& o = v.form.texte[i];
    if (o.objtyp == kObjPath && o.path && o.path->Count() > 0 && (*o.path)[o.path->Count() - 1].slw == lw &&
        !o.saveclippath && !o.restoreclippath)
      return static_cast<int>(i);
  }
  return -1;
}

TEST(PointerPress, PointerSelectsTheTopmostObjectAndKeysAddOrRemove) {
  PageView v;
  ASSERT_TRUE(v.Open(Fixture()));
  const int a = v.Find(kObjText, u"AAAA"), b = v.Find(kObjText, u"BBBB");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  // The runs overlap from 100 to about 125: the later one is on top.
  v.Press(v.Pixel(110, 707));
  EXPECT_EQ(v.Selected(), std::vector<int>{b});
  EXPECT_EQ(v.form.inmoveselecteddragmod2, 9);
  EXPECT_TRUE(v.form.incanmoveselectedobjects);
  // Ctrl adds the other run; Ctrl on a selected one removes it, the rest stays.
  v.Press(v.Pixel(80, 707), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(v.Selected(), (std::vector<int>{a, b}));
  v.Press(v.Pixel(80, 707), Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(v.Selected(), std::vector<int>{b});
  // Without keys, a press on empty page area clears everything and starts a rubber band.
  v.form.inzeigerselect = false;
  v.Press(v.Pixel(500, 50));
  EXPECT_TRUE(v.Selected().empty());
  EXPECT_TRUE(v.form.inzeigerselect);
  EXPECT_EQ(v.form.zeigerselectstartx, v.Pixel(500, 50).x());
}

TEST(PointerPress, PathsByFillOutlineAndBox) {
  PageView v;
  ASSERT_TRUE(v.Open(Fixture()));
  const int square = Paths(v, 1), line = Paths(v, 10);
  ASSERT_GE(square, 0);
  ASSERT_GE(line, 0);
  struct Case {
    double x, y;
    bool borderonly;
    int selects;  // -1: a rubber band
  };
  const Case cases[] = {{350, 350, false, square}, {350, 350, true, -1},   {300.5, 350, true, square},
                        {200, 204, false, line},    {200, 210, false, -1},  {450, 650, false, -1}};
  for (const Case& c : cases) {
    v.form.Act(QStringLiteral("OptionsSelectvectorobjectsonborderlines1"))->setChecked(c.borderonly);
    v.form.inzeigerselect = false;
    // Each press on its own: a press on a selected object would move the selection instead.
    for (uint32_t i = 0; i < v.form.texte.Count(); ++i) v.form.texte[i].selected = false;
    v.form.globalselected = false;
    v.Press(v.Pixel(c.x, c.y));
    EXPECT_EQ(v.Selected(), c.selects < 0 ? std::vector<int>{} : std::vector<int>{c.selects}) << c.x << "," << c.y;
    EXPECT_EQ(v.form.inzeigerselect, c.selects < 0) << c.x << "," << c.y;
    if (c.selects == line) {
      // The frame of a selected path: its box grown by half the width.
      const TTextMarkInt& m = v.form.texte[static_cast<uint32_t>(line)].selectedhhrect;
      EXPECT_EQ(m.x1, v.Pixel(95, 0).x());
      EXPECT_EQ(v.form.LinieEd->value(), 10);
    }
  }
}

TEST(PointerPress, SelectionFiltersDecideWhatAPressTakes) {
  PageView v;
  ASSERT_TRUE(v.Open(Fixture()));
  struct Case {
    const char* filter;
    bool text, path, annot;
  };
  const Case cases[] = {{"selectallcheck", true, true, true},
                        {"SelectTextCheck", true, false, false},
                        {"SelectGraphicsCheck", false, true, false},
                        {"SelectKommentsAction", false, false, true}};
  for (const Case& c : cases) {
    v.form.Act(QString::fromLatin1(c.filter))->trigger();
    EXPECT_TRUE(v.form.Act(QString::fromLatin1(c.filter))->isChecked());
    v.Press(v.Pixel(80, 707));
    EXPECT_EQ(!v.Selected().empty(), c.text) << c.filter;
    v.Press(v.Pixel(350, 350));
    EXPECT_EQ(!v.Selected().empty(), c.path) << c.filter;
    v.form.pages[0].selcomment = 0;
    v.Press(v.Pixel(150, 515));
    EXPECT_EQ(v.form.pages[0].selcomment != 0, c.annot) << c.filter;
  }
}

TEST(PointerPress, SelectedObjectsMoveFromThemOrTheBorderBand) {
  PageView v;
  ASSERT_TRUE(v.Open(Fixture()));
  const int b = v.Find(kObjText, u"BBBB");
  v.Press(v.Pixel(110, 707));
  ASSERT_EQ(v.Selected(), std::vector<int>{b});
  v.Repaint();
  ASSERT_TRUE(v.form.globalselected);
  // A second press on it moves the whole selection and selects nothing new.
  v.form.inmoveselectedobjects = false;
  v.Press(v.Pixel(110, 707));
  EXPECT_TRUE(v.form.inmoveselectedobjects);
  EXPECT_EQ(v.form.inmoveselecteddragmod2, 0);
  EXPECT_EQ(v.Selected(), std::vector<int>{b});
  // The band: 11 pixels inside the frame's edge still moves; 12 inside does not (nothing there).
  v.form.globalselected = true;
  v.form.globalrre = TScreenRect{600, 600, 700, 700};
  for (const auto& [dx, moves] : {std::pair{11, true}, std::pair{12, false}}) {
    v.form.inmoveselectedobjects = false;
    v.form.globalselected = true;
    v.Press(QPoint(600 + dx, 650));
    EXPECT_EQ(v.form.inmoveselectedobjects, moves) << dx;
    if (moves) {
      EXPECT_EQ(v.form.inmoveselectedglobalrre.left, 600);
    }
  }
  // A resize handle of the frame: its code, and the rotation centre taken along.
  v.form.globalselected = true;
  v.form.globalrre = TScreenRect{600, 600, 700, 700};
  v.form.inmoveselectedRotX = 321;
  v.Press(QPoint(701, 599));
  EXPECT_EQ(v.form.inmoveselecteddragmod2, 2);
  EXPECT_EQ(v.form.inmoveselectedRotXstart, 321);
}

// Paints at other sizes (the page list's preview and icon, the destination preview, page setup,
// a bitmap, printing) leave the view's pixel size of a page alone: a press on the current page,
// or on a visible page the view reblits from its cache, still finds the square under it.
TEST(PointerPress, OtherPaintsKeepTheViewsPageSizeForPresses) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R >>");
  d.Add(minipdf::Stream("", "0 0 1 rg 100 50 100 100 re f\n"));
  const std::string bytes = d.Build();
  struct Case {
    const char* paint;
    std::function<void(PageView&, int)> run;
  };
  const Case cases[] = {
      {"none", [](PageView&, int) {}},
      {"the page list's preview and icon",
       [](PageView& v, int nr) {
         v.form.ListView1->clearSelection();
         v.form.ListView1->topLevelItem(nr - 1)->setSelected(true);
         v.form.Timer2->stop();
         v.form.PaintBox2Paint();
         EXPECT_FALSE(v.form.previewimage.isNull());
       }},
      {"the destination preview",
       [](PageView& v, int nr) {
         v.form.PageEd3->setValue(nr);
         // The first paint sizes the box to the page, the paint that resize asks for draws it.
         QImage target(400, 300, QImage::Format_RGB32);
         QPainter painter(&target);
         for (int i = 0; i < 2; ++i) v.form.PaintBox3Paint(painter);
       }},
      {"a bitmap at another zoom",
       [](PageView& v, int nr) {
         EXPECT_TRUE(v.form.PaintPageToConvertDib(nr, 37));
         FreeDib(v.form.theconvertdib);
       }},
      {"page setup", [](PageView& v, int) { v.form.FilePagesetup2Click(); }},
      {"printing",
       [](PageView& v, int nr) {
         v.form.printDPI = 72;
         const auto out = v.dir / "print.pdf";
         ASSERT_TRUE(v.form.PrintPagesToPdf(out, nr, nr));
         EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
       }},
  };
  for (const Case& c : cases) {
    for (int nr : {1, 2}) {
      SCOPED_TRACE(std::string(c.paint) + ", page " + std::to_string(nr));
      PageView v;
      ASSERT_TRUE(v.Open(bytes));
      TPageRec& page = v.form.pages[static_cast<uint32_t>(nr - 1)];
      const int32_t w = page.pixwidth, h = page.pixheight;
      ASSERT_EQ((std::pair{w, h}), (std::pair{400, 267}));
      // Both pages are in the view, page 1 the current one.
      ASSERT_LT(v.form.pages[1].paintposy + h, v.form.PaintBox1->height());
      ASSERT_EQ(v.form.PageEdValue(), 1);
      c.run(v, nr);
      EXPECT_EQ((std::pair{page.pixwidth, page.pixheight}), (std::pair{w, h}));
      QApplication::processEvents();
      // The square's middle, (150, 100) in page units, in the view's pixels.
      const double s = v.S();
      const QPoint middle(page.paintposx + static_cast<int>(150 * s), page.paintposy + h - static_cast<int>(100 * s));
      QWindow* window = v.form.windowHandle();
      const QPoint at = window->mapFromGlobal(v.form.PaintBox1->mapToGlobal(middle));
      // The pointer comes to the page before it presses there.
      QTest::mouseMove(window, at - QPoint(3, 3));
      QApplication::processEvents();
      ASSERT_EQ(v.form.PageEdValue(), nr);
      QTest::mouseClick(window, Qt::LeftButton, {}, at);
      QApplication::processEvents();
      int square = -1;
      for (uint32_t i = 0; i < v.form.texte.Count(); ++i) {
        const ttext& o = v.form.texte[i];
        if (o.page == nr && o.objtyp == kObjPath && o.path && o.path->Count() > 0 && !o.saveclippath &&
            !o.restoreclippath)
          square = static_cast<int>(i);
      }
      EXPECT_EQ(v.Selected(), std::vector<int>{square});
    }
  }
}

TEST(PointerPress, AnnotationsAndFields) {
  PageView v;
  ASSERT_TRUE(v.Open(Fixture()));
  ASSERT_EQ(v.form.pages[0].annots->Count(), 5u);
  ASSERT_EQ(v.Annot(3).kind, 17);
  // Overlapping fields: the later one in the list.
  v.Press(v.Pixel(245, 512));
  EXPECT_EQ(v.form.pages[0].selcomment, 2);
  EXPECT_TRUE(v.form.canstartdragcomment);
  // A highlight over the field: it is taken, then the field below takes the selection over.
  v.form.pages[0].selcomment = 0;
  v.Press(v.Pixel(225, 515));
  EXPECT_EQ(v.form.pages[0].selcomment, 2);
  EXPECT_TRUE(v.Annot(1).selected);
  // A closed pop-up is not there for the pointer: the press goes on to the page.
  v.form.pages[0].selcomment = 0;
  v.Press(v.Pixel(450, 425));
  EXPECT_EQ(v.form.pages[0].selcomment, 0);
  v.Annot(3).openit = true;
  v.Press(v.Pixel(450, 425));
  EXPECT_EQ(v.form.pages[0].selcomment, 4);
  // With the Selection tool no annotation is taken.
  v.Tool("Selection1");
  v.form.pages[0].selcomment = 0;
  v.Press(v.Pixel(150, 515));
  EXPECT_EQ(v.form.pages[0].selcomment, 0);
}

TEST(PointerPress, ButtonPressFollowsTheButtonKindWithUndoAndModifiedMark) {
  PageView v;
  ASSERT_TRUE(v.Open(Fixture()));
  TComment& box = v.Annot(4);
  ASSERT_EQ(box.kind, 7);
  v.form.pages[0].selcomment = 5;
  box.selected = true;
  const bool before = box.ischecked;
  v.Press(v.Pixel(460, 110));
  EXPECT_EQ(v.form.dragmod, 9);
  EXPECT_EQ(v.Annot(4).ischecked, !before);
  EXPECT_EQ(v.form.draging, 1);
  EXPECT_TRUE(v.form.modifieddocument);
  // The fix-position option keeps fields in place; the toggle still happens.
  v.form.draging = 0;
  v.form.Act(QStringLiteral("FixFormFieldPosition"))->setChecked(true);
  v.Press(v.Pixel(460, 110));
  EXPECT_EQ(v.form.draging, 0);
  EXPECT_EQ(v.Annot(4).ischecked, before);
}

TEST(PointerPress, HandleCodesAndCursors) {
  PageView v;
  ASSERT_TRUE(v.Open(Fixture()));
  TMainForm& f = v.form;
  f.pages[0].selcomment = 1;  // field "one": 100..250 x 500..530 units
  const TScreenRect own = AnnotationPixelRect(v.Annot(0), 96, 0);
  const QPoint tl(own.left - 10, own.top - 10), br(own.right + 10, own.bottom + 10);
  struct Case {
    QPoint at;
    int code, ausx, ausy;
  };
  const Case cases[] = {{tl + QPoint(2, -3), 1, 2, -3},
                        {QPoint(br.x(), tl.y()), 2, 0, 0},
                        {QPoint(tl.x() + (br.x() - tl.x()) / 2 + 3, tl.y()), 5, 0, 0},
                        {QPoint(br.x() + 1, tl.y() + (br.y() - tl.y()) / 2), 8, 1, 0},
                        {v.Pixel(150, 515), 9, v.Pixel(150, 515).x(), v.Pixel(150, 515).y()},
                        {v.Pixel(500, 100), 0, 0, 0}};
  for (const Case& c : cases) {
    f.setdragmod(c.at.x(), c.at.y());
    EXPECT_EQ(f.dragmod, c.code) << c.at.x() << "," << c.at.y();
    EXPECT_EQ((std::pair{f.ausx, f.ausy}), (std::pair{c.ausx, c.ausy})) << c.code;
  }
  EXPECT_EQ(f.ischeckedpointer.page, 0);
  // A highlight has no handles.
  f.pages[0].selcomment = 3;
  f.setdragmod(v.Pixel(225, 515).x(), v.Pixel(225, 515).y());
  EXPECT_EQ(f.dragmod, 0);
  EXPECT_EQ(f.pageviewcursor, -2);
  // The frame of selected objects: handles 1..8; without a selection nothing.
  f.globalselected = true;
  f.globalrre = TScreenRect{100, 100, 200, 300};
  f.setdragmod2(200, 200);
  EXPECT_EQ(f.dragmod2, 8);
  f.setdragmod2(150, 302);
  EXPECT_EQ(f.dragmod2, 6);
  // Rotate mode: the centre wins over a corner box, skew boxes at the edge middles.
  f.inmoveselectedRotX = 104, f.inmoveselectedRotY = 104;
  f.setdragmod3(101, 101);
  EXPECT_EQ(f.dragmod2, 10);
  f.setdragmod3(150, 110);
  EXPECT_EQ(f.dragmod2, 12);
  f.setdragmod3(195, 295);
  EXPECT_EQ(f.dragmod2, 11);
  EXPECT_EQ((std::pair{f.ausx, f.ausy}), (std::pair{-5, -5}));
  f.globalselected = false;
  f.setdragmod2(200, 200);
  EXPECT_EQ(f.dragmod2, 0);
}

TEST(PointerPress, TurnedPageMapsPressesAndSwapsHandleCursors) {
  PageView v;
  ASSERT_TRUE(v.Open(Fixture("/MediaBox [72 0 684 792] /Rotate 90")));
  TMainForm& f = v.form;
  ASSERT_EQ(f.PaintingState(f.pages[0]), 2);
  const TPageRec& p = f.pages[0];
  // The runs sit 72 units further right in content space; their screen place is turned.
  const int a = v.Find(kObjText, u"AAAA");
  ASSERT_GE(a, 0);
  const TTextMarkInt& m = f.texte[static_cast<uint32_t>(a)].selectedhhrect;
  int l, t, r, b;
  calcMinMaxTextMark(l, t, r, b, m);
  // Page pixel (X, Y) shows at (u, v) = (H - 1 - Y, X) in state 2.
  const int X = (l + r) / 2, Y = (t + b) / 2;
  TMainForm::TPressContext pc;
  ASSERT_TRUE(f.MapPress(pc, p.paintposx + p.pixheight - 1 - Y, p.paintposy + X));
  EXPECT_EQ((std::pair{pc.X, pc.Y}), (std::pair{X, Y}));
  QWindow* window = f.windowHandle();
  QTest::mouseClick(window, Qt::LeftButton, {},
                    window->mapFromGlobal(f.PaintBox1->mapToGlobal(QPoint(p.paintposx + p.pixheight - 1 - Y, p.paintposy + X))));
  EXPECT_EQ(v.Selected(), std::vector<int>{a});
  // Quarter turns swap the resize cursors: the top-left corner shows cursor 2, the top middle 7.
  f.globalselected = true;
  f.globalrre = TScreenRect{100, 100, 200, 300};
  f.setdragmod2(100, 100);
  EXPECT_EQ(f.dragmod2, 1);
  EXPECT_EQ(f.pageviewcursor, 2);
  f.setdragmod2(150, 100);
  EXPECT_EQ(f.dragmod2, 5);
  EXPECT_EQ(f.pageviewcursor, 7);
}

TEST(PointerPress, LimitLinesAreGrabbedOnTheirBandsOnly) {
  PageView v;
  ASSERT_TRUE(v.Open(Fixture()));
  TMainForm& f = v.form;
  f.cursorpage = 1;
  const int rx = static_cast<int>(std::lround(100 * v.S()));
  struct Case {
    float maxflowx, maxflowx2;
    int x;
    bool grabx, grabx2;
  };
  // Lines switched off lie at +-1e10: they neither grab nor wrap round onto the page.
  const Case cases[] = {{100, 1e10f, rx + 2, true, false}, {100, 1e10f, rx + 3, false, false},
                        {1e10f, 100, rx - 2, false, true}, {1e10f, 100, rx + 1, false, false},
                        {-1e10f, 1e10f, 0, false, false}};
  for (const Case& c : cases) {
    f.maxflowx = c.maxflowx, f.maxflowx2 = c.maxflowx2, f.maxflowy = f.maxflowy2 = 1e10f;
    f.inmovemaxflow = f.inmovemaxflow2 = false;
    f.ScrollBox1->setFocus();
    f.lastpaintwashilight = true;  // the lines are shown
    v.Press(QPoint(c.x, 300));
    EXPECT_EQ(f.inmovemaxflow, c.grabx) << c.x;
    EXPECT_EQ(f.inmovemaxflow2, c.grabx2) << c.x;
  }
  // Without the view's focus the line is not grabbed; the press goes to the tools.
  f.maxflowx = 100;
  f.inmovemaxflow = false;
  f.keyedit->setFocus();
  v.Repaint();
  EXPECT_FALSE(f.lastpaintwashilight);
  v.Press(QPoint(rx + 1, 300));
  EXPECT_FALSE(f.inmovemaxflow);
}

TEST(PointerPress, LeftClickRowsStartTheirGestures) {
  struct Case {
    const char* tool;
    bool TMainForm::*flag;
  };
  const Case cases[] = {{"PolyLineAction", &TMainForm::inpolyline},
                        {"PolygonAction", &TMainForm::inpolygon},
                        {"Revisioncloud", &TMainForm::inrevisioncloud},
                        {"AnnotationsFormsPencil1", &TMainForm::inpencil},
                        {"AnnotationsFormsRectangle1", &TMainForm::inrectstart},
                        {"AnnotationsFormsEllipse1", &TMainForm::inellstart},
                        {"ArrowAction", &TMainForm::inarrowstart},
                        {"AnnotationsFormsLine1", &TMainForm::inlinestart},
                        {"RectFreeHiLight", &TMainForm::infreehighlightstart},
                        {"Hervorheben1", &TMainForm::textmarking},
                        {"HandBtn", &TMainForm::ziehen}};
  PageView v;
  ASSERT_TRUE(v.Open(Fixture()));
  for (const Case& c : cases) {
    // The previous press ends under the Pointer: the annotation tools' release would place a record.
    v.Tool("Zeiger1Btn");
    v.Lift();
    v.Tool(c.tool);
    v.form.*c.flag = false;
    v.form.brushcords.clear();
    v.Press(QPoint(40, 50));
    EXPECT_TRUE(v.form.*c.flag) << c.tool;
    EXPECT_TRUE(v.Selected().empty()) << c.tool;
    v.form.*c.flag = false;
  }
  // A polygon keeps collecting points press after press.
  v.Tool("PolygonAction");
  v.Press(QPoint(40, 50));
  v.Press(QPoint(60, 70));
  EXPECT_EQ(v.form.brushcords.size(), 2u);
  EXPECT_EQ(v.form.brushcords.back(), QPoint(60, 70));
  v.form.inpolygon = false;
  // The second press of a double click with the pointer selects nothing.
  v.Tool("Zeiger1Btn");
  v.form.PaintBox1DblClick();
  v.Press(v.Pixel(80, 707));
  EXPECT_TRUE(v.Selected().empty());
  EXPECT_FALSE(v.form.wasadoubleclick);
  // The colour picker takes the pixel of the view's back buffer: the blue square.
  v.Tool("PipetteBtn");
  v.Press(v.Pixel(350, 350));
  EXPECT_EQ(v.form.Shape1->Brush().Color, QColor(0, 0, 255));
  v.Press(v.Pixel(50, 50), Qt::RightButton);
  EXPECT_EQ(v.form.Shape2->Brush().Color, QColor(255, 255, 255));
}

TEST(PointerPress, RightClickMenus) {
  PageView v;
  ASSERT_TRUE(v.Open(Fixture()));
  struct Case {
    QPoint at;
    const char* menu;
  };
  const Case cases[] = {{v.Pixel(500, 50), "NoObjPopUp"}, {v.Pixel(80, 707), "TextMenu"},
                        {v.Pixel(350, 350), "VektorMenu"}, {v.Pixel(150, 515), "KommentarMenu"}};
  for (const Case& c : cases) {
    v.menus.clear();
    v.Press(c.at, Qt::RightButton);
    ASSERT_EQ(v.menus.size(), 1u) << c.menu;
    EXPECT_EQ(v.menus[0], QString::fromLatin1(c.menu));
  }
  EXPECT_EQ(v.form.pages[0].selcomment, 1);  // the field was selected by its right click
  // The path's menu shows its vertices: translucent red markers (the corner is the end of two
  // segments and of the close) over white page just outside the square.
  {
    const TPageRec& p = v.form.pages[0];
    const QPoint corner = v.Pixel(300, 300) + QPoint(p.paintposx - 2, p.paintposy + 2);
    EXPECT_EQ(QColor(v.form.paintbit->image.pixel(corner)), QColor(Qt::white));
    v.Press(v.Pixel(350, 350), Qt::RightButton);
    const QColor marker(v.form.paintbit->image.pixel(corner));
    EXPECT_EQ(marker.red(), 255);
    EXPECT_LT(marker.green(), 160);
    EXPECT_EQ(marker.green(), marker.blue());
  }
  // The menu's own commands stand enabled when they have their work: "Add text" has.
  QMenu* menu = v.form.findChild<QMenu*>(QStringLiteral("NoObjPopUp"));
  ASSERT_TRUE(menu);
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->objectName() == QLatin1String("AddTextinPlaceAction")) {
      EXPECT_TRUE(a->isEnabled());
    }
  // The frame band of a selection opens the selection's menu; "Select only text" skips fields.
  v.form.globalselected = true;
  v.form.globalrre = TScreenRect{600, 600, 700, 700};
  v.menus.clear();
  v.Press(QPoint(605, 650), Qt::RightButton);
  EXPECT_EQ(v.menus, std::vector<QString>{QStringLiteral("ObjectsMenu")});
  v.form.globalselected = false;
  v.form.Act(QStringLiteral("SelectTextCheck"))->trigger();
  v.form.pages[0].selcomment = 0;
  v.menus.clear();
  v.Press(v.Pixel(150, 515), Qt::RightButton);
  EXPECT_EQ(v.menus, std::vector<QString>{QStringLiteral("NoObjPopUp")});
  EXPECT_EQ(v.form.pages[0].selcomment, 0);
  // While a polygon collects points a right click does nothing at all.
  v.Lift();
  v.form.inpolygon = true;
  v.menus.clear();
  v.Press(v.Pixel(500, 50), Qt::RightButton);
  EXPECT_TRUE(v.menus.empty());
}

TEST(PointerPress, TwoClickCropAndPageCopy) {
  PageView v;
  ASSERT_TRUE(v.Open(Fixture("/MediaBox [0 0 612 792]", 5)));
  TMainForm& f = v.form;
  ASSERT_EQ(f.pages.Count(), 5u);
  // The second press up and left of the first gives the same box.
  f.PageCrop1Click(0);
  v.Press(v.Pixel(300, 100));
  v.Press(v.Pixel(100, 400));
  ASSERT_TRUE(f.pages[0].hascropbox);
  const TPageBox& b = f.pages[0].cropbox;
  EXPECT_NEAR(b.x1, 100, 1);
  EXPECT_NEAR(b.x2, 300, 1);
  EXPECT_NEAR(b.y1, 100, 1);
  EXPECT_NEAR(b.y2, 400, 1);
  EXPECT_FALSE(f.inpagecrop);
  // Odd pages of five: 1, 3 and 5.
  f.pageed->setValue(1);
  f.PageCrop1Click(2);
  v.Press(v.Pixel(10, 10));
  v.Press(v.Pixel(200, 200));
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(f.pages[i].hascropbox, i % 2 == 0) << i;
  // A crop without width changes nothing.
  // The page strip changed: later presses go to the handler at points of the page shown.
  TMainForm::TPressContext pc;
  auto press = [&](int x, int y) {
    const TPageRec& shown = f.pages[static_cast<uint32_t>(std::lround(f.pageed->value()) - 1)];
    ASSERT_TRUE(f.MapPress(pc, shown.paintposx + x, shown.paintposy + y));
    f.DispatchLeftClickTool(pc);
  };
  const TPageBox kept = f.pages[0].cropbox;
  f.PageCrop1Click(0);
  press(50, 10);
  press(50, 200);
  EXPECT_FALSE(f.inpagecrop);
  EXPECT_EQ(f.pages[0].cropbox.x1, kept.x1);
  EXPECT_EQ(f.pages[0].cropbox.y2, kept.y2);
  // The page copy puts the part on the clipboard and leaves the crop box as it was.
  f.pages[1].hascropbox = false;
  f.pageed->setValue(2);
  v.Repaint();
  QGuiApplication::clipboard()->clear();
  f.CopyasBitmapBtnExecute();
  // Two presses on page 2, 200 x 134 pixels apart.
  press(133, 900);
  EXPECT_TRUE(f.inpagecopystart);
  press(333, 766);
  EXPECT_FALSE(f.inpagecopy);
  EXPECT_FALSE(f.pages[1].hascropbox);
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(copied.isNull());
  EXPECT_NEAR(copied.width(), 200, 2);
  EXPECT_NEAR(copied.height(), 134, 2);

  // The saved crop stands in the file.
  const std::filesystem::path out = v.dir / "cropped.pdf";
  ASSERT_EQ(f.SavePDFNEW(out), 1);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  const std::string json = testsupport::Run({"qpdf", "--json", out.string()}).out;
  EXPECT_NE(json.find("/CropBox"), std::string::npos);
}

TEST(PointerPress, FineRotationTurnsByTheLinesAngleWithinAQuarter) {
  PageView v;
  ASSERT_TRUE(v.Open(Fixture()));
  TMainForm& f = v.form;
  struct Case {
    QPoint by;       // second press from the first, page pixels (y downwards)
    double degrees;  // the turn written into the content
  };
  // 30 degrees down; 100 is 10; -120 is -30; exactly 45 and -45 stay.
  const Case cases[] = {{{173, 100}, 30.03}, {{-35, 197}, 10.08}, {{-100, -173}, -30.03},
                        {{100, 100}, 45},    {{100, -100}, -45}};
  // Both presses on one point give no line: the page stays as it was.
  const std::string unturned = testsupport::PageContent(f.pages[0]);
  f.FineRotationExecute();
  v.Press({300, 300});
  v.Press({300, 300});
  v.Lift();
  EXPECT_FALSE(f.inpagefinerot);
  EXPECT_EQ(testsupport::PageContent(f.pages[0]), unturned);
  EXPECT_FALSE(f.modifieddocument);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.by.x()) + "," + std::to_string(c.by.y()));
    f.FineRotationExecute();
    v.Press({300, 300});
    EXPECT_TRUE(f.inpagefinerotstart);
    v.Press(QPoint(300, 300) + c.by);
    v.Lift();
    EXPECT_FALSE(f.inpagefinerot);
    // The newest turn stands first: "1 0 0 1 bx by cm", then "cos sin -sin cos 0 0 cm".
    const std::string content = testsupport::PageContent(f.pages[0]);
    const size_t line = content.find('\n');
    ASSERT_NE(line, std::string::npos);
    double co = 0, si = 0;
    ASSERT_EQ(std::sscanf(content.c_str() + line + 1, "%lf %lf", &co, &si), 2);
    EXPECT_NEAR(std::atan2(si, co) * 180 / std::numbers::pi, c.degrees, 0.02);
    EXPECT_TRUE(f.modifieddocument);
  }
  const std::filesystem::path out = v.SaveChecked("turned.pdf");
  // The text is still there, turned with the page (10 degrees in all: read letter by letter).
  const std::string text = testsupport::Run({"pdftotext", out.string(), "-"}).out;
  EXPECT_EQ(std::count(text.begin(), text.end(), 'A'), 4) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), 'B'), 4) << text;
}

TEST(PointerPress, SelectByFillColour) {
  // The frame of a path taken by its colour is in the view's pixels, also after the page list
  // painted its preview and icon of the page.
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview);
    PageView v;
    ASSERT_TRUE(v.Open(Fixture()));
    const int square = Paths(v, 1);
    if (preview) {
      v.form.ListView1->topLevelItem(0)->setSelected(true);
      v.form.Timer2->stop();
      v.form.PaintBox2Paint();
    }
    v.form.Shape2->SetBrushColor(QColor(9, 0, 250));
    v.form.SelectFillColorBtnExecute();
    ASSERT_EQ(v.Selected(), std::vector<int>{square});
    const double s = v.S();
    const int H = v.form.pages[0].pixheight;
    int l, t, r, b;
    calcMinMaxTextMark(l, t, r, b, v.form.texte[static_cast<uint32_t>(square)].selectedhhrect);
    EXPECT_EQ((std::array{l, t, r, b}), (std::array{static_cast<int>(std::lround(300 * s)), H - static_cast<int>(std::lround(400 * s)),
                                                    static_cast<int>(std::lround(400 * s)), H - static_cast<int>(std::lround(300 * s))}));
    v.form.Shape2->SetBrushColor(QColor(10, 0, 255));
    v.form.SelectFillColorBtnExecute();
    EXPECT_TRUE(v.Selected().empty());
    v.form.Shape2->SetBrushColor(QColor(0, 0, 255));
    v.form.Act(QStringLiteral("SelectPicturesCheck"))->trigger();
    v.form.SelectFillColorBtnExecute();
    EXPECT_TRUE(v.Selected().empty());
  }
}

}  // namespace
