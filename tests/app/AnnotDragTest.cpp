// Annotations and form fields moved and reshaped by their handles on the page view: the
// rectangle arithmetic, then presses, moves and releases through the window system over a page
// of several kinds and a turned page, saved and read back by qpdf and rendered by Poppler.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>
#include <map>

#include "MiniPdf.h"
#include "app/MainForm.h"
#include "app/PageViewTestSupport.h"
#include "app/SettingsDialogs.h"
#include "interaction/AnnotDrag.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

TEST(AnnotDragRect, HandlesMirrorsGridAndPageEdges) {
  struct Case {
    const char* why;
    int32_t code;
    double f;  // pixels per inch
    float mleft;
    int32_t dx, dy;
    double grid;
    int32_t wantcode;
    TAnnotInchRect want;
  };
  // The start rectangle is (1, 1)-(2, 2) inches; edges lie 10 pixels inside the grabbed corner.
  const Case cases[] = {
      {"bottom right corner", 4, 96, 0, 250, 300, 0, 4, {1, 1, 241 / 96.f, 291 / 96.f}},
      {"top left past the right edge: the left edge is the former right one", 1, 96, 0, 240, 86, 0, 2,
       {2, 1, 2, 2}},
      {"right edge onto the left one: one pixel wide", 8, 96, 0, 106, 0, 0, 8, {1, 1, 97 / 96.f, 2}},
      {"bottom edge above the top one: the top handle now", 6, 96, 0, 0, 100, 0, 5, {1, 1, 2, 97 / 96.f}},
      {"a move keeps the size", 9, 96, 0, 30, -15, 0, 9, {126 / 96.f, 81 / 96.f, 126 / 96.f + 1, 81 / 96.f + 1}},
      {"a move with the grid snaps the top left corner only", 9, 96, 0, 10, 40, 0.25, 9, {1, 1.5f, 2, 2.5f}},
      {"grid: 3.1 becomes 3.0", 8, 100, 0, 319, 0, 0.25, 8, {1, 1, 3, 2}},
      {"grid: 3.13 becomes 3.25", 8, 100, 0, 322, 0, 0.25, 8, {1, 1, 3.25f, 2}},
      {"grid: 3.125 becomes 3.0 (halves to even)", 8, 200, 0, 634, 0, 0.25, 8, {1, 1, 3, 2}},
      {"grid width 0 is no grid", 8, 100, 0, 319, 0, 0, 8, {1, 1, 3.1f, 2}},
      {"far left stops with the right edge on the page's left edge", 9, 96, 0, -1000, 0, 0, 9, {-1, 1, 0, 2}},
      {"far up stops with the bottom edge on the page's top edge", 9, 96, 0, 0, -1000, 0, 9, {1, -1, 2, 0}},
      {"far right and down: no limit", 9, 96, 0, 4800, 4800, 0, 9, {51, 51, 52, 52}},
      {"the page box's left edge counts", 8, 96, 72, 10, 0, 0, 8, {1, 1, 1 + 1 / 96.f, 2}},
      {"a line end is no rectangle handle", 45, 96, 0, 50, 50, 0, 45, {1, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    const TAnnotInchRect start{1, 1, 2, 2};
    TAnnotInchRect cur = start;
    const int32_t code = DragAnnotRect(c.code, start, cur, c.dx, c.dy, c.f, c.mleft, c.grid);
    EXPECT_EQ(code, c.wantcode) << c.why;
    EXPECT_NEAR(cur.x1, c.want.x1, 1e-5) << c.why;
    EXPECT_NEAR(cur.y1, c.want.y1, 1e-5) << c.why;
    EXPECT_NEAR(cur.x2, c.want.x2, 1e-5) << c.why;
    EXPECT_NEAR(cur.y2, c.want.y2, 1e-5) << c.why;
  }
  // A hostile rectangle saturates on its way to pixels: the result stays finite.
  TAnnotInchRect cur{-1e30f, 0, 1e30f, 1};
  DragAnnotRect(4, cur, cur, 10, 10, 96, 0, 0);
  EXPECT_TRUE(std::isfinite(cur.x1) && std::isfinite(cur.x2) && std::isfinite(cur.y2));
}

TEST(AnnotDragRect, LineRectangleIsTheBoxOfItsEnds) {
  TComment c;
  c.ox1 = 1, c.oy1 = 1;
  // The start dragged above and left of the end: the new corner is the start, which is (0, 0).
  c.lline[0] = -0.5f, c.lline[1] = -0.25f, c.lline[2] = 1, c.lline[3] = 1;
  FitRectToLine(c);
  EXPECT_FLOAT_EQ(c.x1, 0.5f);
  EXPECT_FLOAT_EQ(c.y1, 0.75f);
  EXPECT_FLOAT_EQ(c.x2, 2);
  EXPECT_FLOAT_EQ(c.y2, 2);
  EXPECT_FLOAT_EQ(c.lline[0], 0);
  EXPECT_FLOAT_EQ(c.lline[1], 0);
  EXPECT_FLOAT_EQ(c.lline[2], 1.5f);
  EXPECT_FLOAT_EQ(c.lline[3], 1.25f);
}

// Page 1 (US letter): a square, a line with an appearance stream, an ink, a polygon, a note
// with its pop-up, a text field, a polyline without height. Page 2 is turned by 90 degrees and holds a square.
std::string DragFixture() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [12 0 R] >> >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 13 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Annots [5 0 R 6 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R 15 0 R] >>");
  d.Add(minipdf::Stream("", "0 0 0 RG 1 w 20 20 m 40 20 l S\n"));
  d.Add("<< /Type /Annot /Subtype /Square /Rect [100 600 200 700] /C [1 0 0] /IC [0 0 1] /BS << /W 2 >> >>");
  d.Add("<< /Type /Annot /Subtype /Line /Rect [300 600 400 700] /L [300 600 400 700] /C [1 0 0] "
        "/BS << /W 2 >> /AP << /N 7 0 R >> >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [300 600 400 700]", "1 0 0 RG 2 w 300 600 m 400 700 l S"));
  d.Add("<< /Type /Annot /Subtype /Ink /Rect [100 400 200 500] /InkList [[100 400 150 500 200 400]] /C [0 1 0] >>");
  d.Add("<< /Type /Annot /Subtype /Polygon /Rect [300 400 400 500] /Vertices [300 400 400 400 350 500] /C [0 0 1] >>");
  d.Add("<< /Type /Annot /Subtype /Text /Rect [100 200 120 220] /Name /Note /Contents (hi) /Popup 11 0 R >>");
  d.Add("<< /Type /Annot /Subtype /Popup /Rect [130 150 250 220] /Parent 10 0 R /Open false >>");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (field) /V (abc) /Rect [300 200 450 230] /F 4 "
        "/DA (/Helv 12 Tf 0 g) >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 /Contents 4 0 R /Annots [14 0 R] >>");
  d.Add("<< /Type /Annot /Subtype /Square /Rect [100 600 200 700] /C [1 0 0] /IC [0 0 1] >>");
  d.Add("<< /Type /Annot /Subtype /PolyLine /Rect [100 300 200 300] /Vertices [100 300 200 300] /C [0 0 0] >>");
  return d.Build();
}

// The objects of a saved file as qpdf reads them ("obj:N G R" -> {"value"} or {"stream"}).
QJsonObject SavedObjects(const std::filesystem::path& file) {
  const testsupport::CommandResult r = testsupport::Run({"qpdf", "--json", "--json-key=qpdf", file.string()});
  return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object()["qpdf"].toArray()[1].toObject();
}

// Annotations of a saved file by /Subtype, from qpdf --json.
std::multimap<std::string, QJsonObject> SavedAnnots(const QJsonObject& objects) {
  std::multimap<std::string, QJsonObject> out;
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    const QJsonObject o = it.value().toObject()["value"].toObject();
    const QString sub = o["/Subtype"].toString();
    if (o["/Type"].toString() == "/Annot" || sub == "/Widget") out.emplace(sub.toStdString(), o);
  }
  return out;
}

std::vector<double> Numbers(const QJsonValue& v) {
  std::vector<double> out;
  for (const QJsonValue& e : v.toArray()) {
    if (e.isArray())
      for (const QJsonValue& f : e.toArray()) out.push_back(f.toDouble());
    else
      out.push_back(e.toDouble());
  }
  return out;
}

void ExpectNumbers(const std::vector<double>& got, const std::vector<double>& want, double tol, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}

// Whether one annotation of the subtype has the rectangle (each value within tol).
bool HasRect(const std::multimap<std::string, QJsonObject>& saved, const std::string& subtype,
             const std::vector<double>& want, double tol) {
  for (auto [it, end] = saved.equal_range(subtype); it != end; ++it) {
    const std::vector<double> r = Numbers(it->second["/Rect"]);
    bool same = r.size() == want.size();
    for (size_t i = 0; same && i < r.size(); ++i) same = std::abs(r[i] - want[i]) <= tol;
    if (same) return true;
  }
  return false;
}

struct DragView : testsupport::PageViewWindow {
  bool Open() { return OpenChecked(DragFixture(), "drag.pdf"); }
  TPageRec& Page() { return form.pages[static_cast<uint32_t>(form.PageEdValue() - 1)]; }
  TComment& Annot(uint32_t i) { return (*Page().annots)[i]; }
  int32_t Find(int32_t kind) {
    for (uint32_t i = 0; i < Page().annots->Count(); ++i)
      if (Annot(i).kind == kind) return static_cast<int32_t>(i);
    return -1;
  }
  // Page pixels of a PDF point of the current page (unturned).
  QPoint Pixel(double u, double v) {
    return QPoint(static_cast<int>(std::lround(u * S())), Page().pixheight - static_cast<int>(std::lround(v * S())) - 1);
  }
  // Window point of a page pixel, the page painted upright or turned a quarter to the right.
  QPoint At(QPoint p) {
    TPageRec& page = Page();
    QPoint view = p;
    if (form.PaintingState(page) == 2) view = QPoint(page.pixheight - 1 - p.y(), p.x());
    QWindow* window = form.windowHandle();
    return window->mapFromGlobal(form.PaintBox1->mapToGlobal(view + QPoint(page.paintposx, page.paintposy)));
  }
  void Press(QPoint p) { QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, At(p)); }
  void Release(QPoint p) {
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, At(p));
    QApplication::processEvents();
  }
  void Drag(QPoint from, QPoint to) {
    Press(from);
    for (int i = 1; i <= 4; ++i)
      QTest::mouseEvent(QTest::MouseMove, form.windowHandle(), Qt::NoButton, {}, At(from + (to - from) * i / 4));
    Release(to);
    Repaint();
  }
  // Press at the first point, move through the others, release at the last.
  void Path(const std::vector<QPoint>& points) {
    Press(points.front());
    for (const QPoint& p : points) QTest::mouseEvent(QTest::MouseMove, form.windowHandle(), Qt::NoButton, {}, At(p));
    Release(points.back());
    Repaint();
  }
  void Click(QPoint p) {
    Press(p);
    Release(p);
    Repaint();
  }
  std::filesystem::path Save() { return SaveChecked("dragged.pdf"); }
};

constexpr double kPx = 0.75;  // one page pixel in units at 96 dpi and 100 %

TEST(AnnotDrag, HandlesReshapeEachKindAndTheSaveHoldsIt) {
  DragView v;
  ASSERT_TRUE(v.Open());
  v.Tool("Zeiger1Btn");
  struct Case {
    const char* why;
    int32_t kind;
    QPoint select;     // a click that selects it (page pixels)
    QPoint from, to;   // the drag
  };
  const QPoint sqcorner = v.Pixel(200, 600) + QPoint(10, 10);  // the grown rectangle's corner
  const QPoint inkright = v.Pixel(200, 450) + QPoint(10, 0);
  const QPoint fieldright = v.Pixel(450, 215) + QPoint(10 + 60, 30);  // after the field's move
  const QPoint polyright = v.Pixel(200, 300) + QPoint(10, 0);
  const Case cases[] = {
      {"square: bottom right corner 40 px right, 20 down", 10, v.Pixel(150, 650), sqcorner, sqcorner + QPoint(40, 20)},
      {"line: its end point", 9, v.Pixel(350, 650), v.Pixel(400, 700), v.Pixel(450, 750)},
      {"ink: its right edge doubles the width", 16, v.Pixel(125, 450), inkright,
       inkright + QPoint(v.Pixel(200, 0).x() - v.Pixel(100, 0).x(), 0)},
      {"polygon: its third vertex", 12, v.Pixel(350, 400), v.Pixel(350, 500), v.Pixel(350, 560)},
      {"text field: moved from inside", 7, v.Pixel(375, 215), v.Pixel(375, 215), v.Pixel(375, 215) + QPoint(60, 30)},
      {"text field: then its right edge", 7, v.Pixel(375, 215) + QPoint(60, 30), fieldright, fieldright + QPoint(60, 0)},
      {"polyline without height: its right edge", 13, v.Pixel(150, 300), polyright, polyright + QPoint(60, 0)},
  };
  for (const Case& c : cases) {
    v.Click(c.select);
    const int32_t i = v.Find(c.kind);
    ASSERT_GE(i, 0) << c.why;
    ASSERT_TRUE(v.Annot(static_cast<uint32_t>(i)).selected) << c.why;
    v.Drag(c.from, c.to);
    EXPECT_EQ(v.form.draging, 0) << c.why;
  }
  EXPECT_TRUE(v.form.modifieddocument);
  // The note, not selected, is dragged at once from inside: its pop-up follows it.
  v.Drag(v.Pixel(110, 210), v.Pixel(110, 210) + QPoint(40, 0));

  const QJsonObject objects = SavedObjects(v.Save());
  const auto saved = SavedAnnots(objects);
  const double sx = 40 * kPx + kPx, sy = 20 * kPx + kPx;  // the edge lies a pixel past the pointer
  EXPECT_TRUE(HasRect(saved, "/Square", {100, 600 - sy, 200 + sx, 700}, 1));
  const QJsonObject line = saved.find("/Line")->second;
  ExpectNumbers(Numbers(line["/L"]), {300, 600, 450, 750}, 1, "line /L");
  ExpectNumbers(Numbers(line["/Rect"]), {300, 600, 450, 750}, 1, "line /Rect");
  // The stream drew the old line: it is gone, and readers draw the line from /L.
  EXPECT_FALSE(line.contains("/AP"));
  const std::vector<double> ink = Numbers(saved.find("/Ink")->second["/InkList"]);
  const std::vector<double> inkrect = Numbers(saved.find("/Ink")->second["/Rect"]);
  ASSERT_EQ(ink.size(), 6u);
  EXPECT_NEAR(inkrect[2] - inkrect[0], 200, 2);
  // The points follow the rectangle: twice as far apart, the first still on the left edge.
  ExpectNumbers(ink, {100, 400, 200, 500, 300, 400}, 2, "ink");
  const QJsonObject polygon = saved.find("/Polygon")->second;
  ExpectNumbers(Numbers(polygon["/Vertices"]), {300, 400, 400, 400, 350, 560}, 1, "polygon");
  ExpectNumbers(Numbers(polygon["/Rect"]), {300, 400, 400, 560}, 1, "polygon /Rect");
  const QJsonObject field = saved.find("/Widget")->second;
  ExpectNumbers(Numbers(field["/Rect"]), {345, 177.5, 495 + 60 * kPx + kPx, 207.5}, 1, "field");
  // Its appearance is made anew for the new size.
  const QString normal = field["/AP"].toObject()["/N"].toString();
  const std::vector<double> bbox = Numbers(objects["obj:" + normal].toObject()["stream"].toObject()["dict"].toObject()["/BBox"]);
  ASSERT_EQ(bbox.size(), 4u) << normal.toStdString();
  EXPECT_NEAR(bbox[2] - bbox[0], 150 + 60 * kPx + kPx, 1);
  // No height, so no factor: the points keep their height and only stretch across.
  ExpectNumbers(Numbers(saved.find("/PolyLine")->second["/Vertices"]), {100, 300, 200 + 60 * kPx + kPx, 300}, 1,
                "polyline");
  ExpectNumbers(Numbers(saved.find("/Text")->second["/Rect"]), {130, 200, 150, 220}, 1, "note");
  ExpectNumbers(Numbers(saved.find("/Popup")->second["/Rect"]), {160, 150, 280, 220}, 1, "pop-up");

  // Poppler paints the square's blue inside at its new place, beyond the old right edge.
  const auto png = v.dir / "page";
  ASSERT_EQ(testsupport::Run({"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile",
                              (v.dir / "dragged.pdf").string(), png.string()}).status, 0);
  const QImage page((png.string() + ".png").c_str());
  ASSERT_FALSE(page.isNull());
  const QColor inside = page.pixelColor(212, 792 - 650);
  EXPECT_GT(inside.blue(), 200) << inside.name().toStdString();
  EXPECT_LT(inside.red(), 80) << inside.name().toStdString();
}

TEST(AnnotDrag, OneUndoLevelPerDragAndAClickChangesNothing) {
  DragView v;
  ASSERT_TRUE(v.Open());
  // Nothing is selected in a document just opened: nothing to let go of.
  QAction* nothing = v.form.Act(QStringLiteral("EditSelectnothing1"));
  EXPECT_FALSE(nothing->isEnabled());
  v.Tool("Zeiger1Btn");
  const int32_t sq = v.Find(10);
  v.Click(v.Pixel(150, 650));
  ASSERT_TRUE(v.Annot(static_cast<uint32_t>(sq)).selected);
  EXPECT_TRUE(nothing->isEnabled());
  const TComment& c = v.Annot(static_cast<uint32_t>(sq));
  const TAnnotInchRect before{c.x1, c.y1, c.x2, c.y2};
  // Selecting marks the document modified already; the click on a handle must add nothing.
  v.form.modifieddocument = false;
  // A press on a handle and its release without a move: nothing changes.
  const QPoint corner = v.Pixel(200, 600) + QPoint(10, 10);
  v.Click(corner);
  EXPECT_EQ(v.form.draging, 0);
  EXPECT_FALSE(v.form.modifieddocument);
  EXPECT_EQ(c.x2, before.x2);
  // Two drags, two steps back.
  v.Drag(v.Pixel(150, 650), v.Pixel(150, 650) + QPoint(30, 0));
  v.Drag(corner + QPoint(30, 0), corner + QPoint(60, 30));
  EXPECT_TRUE(v.form.modifieddocument);
  EXPECT_GT(v.Annot(static_cast<uint32_t>(sq)).x2, before.x2 + 0.5f);
  v.form.EditUndogobacktothesavedstate1->trigger();
  EXPECT_NEAR(v.Annot(static_cast<uint32_t>(sq)).x1, before.x1 + 30 / 96.f, 1.0 / 96);
  EXPECT_NEAR(v.Annot(static_cast<uint32_t>(sq)).x2 - v.Annot(static_cast<uint32_t>(sq)).x1, before.x2 - before.x1, 1e-4);
  v.form.EditUndogobacktothesavedstate1->trigger();
  EXPECT_FLOAT_EQ(v.Annot(static_cast<uint32_t>(sq)).x1, before.x1);
  EXPECT_FLOAT_EQ(v.Annot(static_cast<uint32_t>(sq)).y2, before.y2);
}

TEST(AnnotDrag, MovesStartPastFivePixelsAndOutlineTheDraggedAnnotation) {
  DragView v;
  ASSERT_TRUE(v.Open());
  v.Tool("Zeiger1Btn");
  QWindow* window = v.form.windowHandle();
  auto move = [&](QPoint p) {
    QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, {}, v.At(p));
    QApplication::processEvents();
  };
  // A press inside an annotation that is not selected arms the drag; 5 pixels on both axes do
  // not start it, 6 on one do.
  const QPoint in = v.Pixel(150, 650);
  const int32_t sq = v.Find(10);
  const float x1 = v.Annot(static_cast<uint32_t>(sq)).x1;
  v.Press(in);
  EXPECT_TRUE(v.form.canstartdragcomment);
  move(in + QPoint(5, 5));
  EXPECT_TRUE(v.form.canstartdragcomment);
  EXPECT_EQ(v.form.draging, 0);
  move(in + QPoint(6, 0));
  EXPECT_FALSE(v.form.canstartdragcomment);
  EXPECT_EQ(v.form.draging, 1);
  EXPECT_EQ(v.form.dragmod, 9);
  EXPECT_NEAR(v.Annot(static_cast<uint32_t>(sq)).x1, x1 + 6 / 96.f, 1.0 / 96);
  v.Release(in + QPoint(6, 0));
  v.Repaint();

  // While a corner is dragged the record follows the pointer and the view shows its frame at
  // the new place, drawn over the page's picture: the page itself is not rendered again.
  const QImage clean = v.form.paintbit->image.copy();
  const TComment& c = v.Annot(static_cast<uint32_t>(sq));
  // The bottom right corner of the rectangle grown by 10 pixels, where it lies after that move.
  const QPoint corner(static_cast<int>(std::lround(c.x2 * 96)) + 10, static_cast<int>(std::lround(c.y2 * 96)) + 10);
  v.Press(corner);
  ASSERT_EQ(v.form.dragmod, 4);
  move(corner + QPoint(60, 40));
  EXPECT_EQ(v.form.draging, 1);
  const int32_t right = static_cast<int32_t>(std::lround(c.x2 * 96)), bottom = static_cast<int32_t>(std::lround(c.y2 * 96));
  EXPECT_NEAR(right, corner.x() + 60 - 10 + 1, 2);
  const QImage shown = v.form.paintbit->image;
  const TPageRec& page = v.Page();
  int changed = 0;
  for (int x = right + 6; x <= right + 14; ++x) {
    const QPoint p(x + page.paintposx, (static_cast<int32_t>(std::lround(c.y1 * 96)) + bottom) / 2 + page.paintposy);
    changed += shown.pixel(p) != clean.pixel(p);
  }
  EXPECT_GT(changed, 0) << "no frame beside the dragged right edge";
  v.Release(corner + QPoint(60, 40));
  EXPECT_EQ(v.form.draging, 0);
}

TEST(AnnotDrag, EdgeDraggedAcrossAndBackLeavesAnOrderedRectangle) {
  DragView v;
  ASSERT_TRUE(v.Open());
  v.Tool("Zeiger1Btn");
  const int32_t sq = v.Find(10);
  v.Click(v.Pixel(150, 650));
  const TComment& c = v.Annot(static_cast<uint32_t>(sq));
  const float left = c.x1;
  // The right edge past the left one turns into the left handle and leaves the right edge
  // there; brought back right of it, the left edge would lie right of the right one.
  const QPoint right = v.Pixel(200, 650) + QPoint(10, 0);
  v.Path({right, right - QPoint(200, 0), right - QPoint(77, 0)});
  EXPECT_EQ(v.form.dragmod, 7);
  EXPECT_LT(c.x1, c.x2);
  EXPECT_LT(c.y1, c.y2);
  EXPECT_NE(c.x1, left);
  // Found again by a click inside after a click elsewhere let it go.
  v.Click(v.Pixel(550, 300));
  ASSERT_EQ(v.Page().selcomment, 0);
  v.Click(QPoint(static_cast<int>(std::lround((c.x1 + c.x2) / 2 * 96)), v.Pixel(0, 650).y()));
  EXPECT_EQ(v.Page().selcomment, sq + 1);
  v.Save();
}

TEST(AnnotDrag, FixedFieldStaysAndTurnedPageMovesByThePage) {
  DragView v;
  ASSERT_TRUE(v.Open());
  v.Tool("Zeiger1Btn");
  // A fixed field is never dragged from inside.
  v.form.Act(QStringLiteral("FixFormFieldPosition"))->setChecked(true);
  const int32_t field = v.Find(7);
  const float x1 = v.Annot(static_cast<uint32_t>(field)).x1;
  v.Drag(v.Pixel(375, 215), v.Pixel(375, 215) + QPoint(60, 30));
  EXPECT_EQ(v.Annot(static_cast<uint32_t>(field)).x1, x1);
  EXPECT_EQ(v.form.dragmod, 9);
  EXPECT_EQ(v.form.draging, 0);

  // Page 2 is shown turned a quarter to the right: 30 view pixels to the right move the square
  // 30 page pixels up on its page.
  v.form.pageed->setValue(2);
  v.form.SetScrollposToPage();
  v.Repaint();
  ASSERT_EQ(v.form.PaintingState(v.Page()), 2);
  const QPoint centre = v.Pixel(150, 650);
  v.Drag(centre, QPoint(centre.x(), centre.y() - 30));
  const TComment& sq = v.Annot(0);
  EXPECT_NEAR(sq.y1 * 72, 792 - 700 - 30 * kPx, 1);
  EXPECT_NEAR(sq.x1 * 72, 100, 1);
  EXPECT_TRUE(HasRect(SavedAnnots(SavedObjects(v.Save())), "/Square", {100, 600 + 30 * kPx, 200, 700 + 30 * kPx}, 1));
}

}  // namespace
