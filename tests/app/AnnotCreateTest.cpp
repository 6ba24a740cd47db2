// Annotations and form fields made by the mouse on the page view: drags of the marker, line,
// arrow, free highlight, pencil, rectangle and ellipse tools, point lists, clicks of the note,
// stamp, link and field tools, markup over marked text; saved and read back with qpdf and
// Poppler's render.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <map>
#include <set>

#include "MiniPdf.h"
#include "annotations/LoginName.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/PageViewTestSupport.h"
#include "interaction/AnnotCreate.h"
#include "interaction/PointerRelease.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// A page with one line of text at the top left, a given box and turn.
std::string AnnotFixture(const std::string& mediabox = "0 0 612 792", int rotate = 0) {
  return minipdf::HelveticaPage("BT /F1 24 Tf 72 700 Td (MARKED TEXT) Tj ET\n", mediabox, "/Rotate " + std::to_string(rotate));
}

struct AnnotView : testsupport::PageViewWindow {
  bool Open(const std::string& bytes = AnnotFixture()) { return OpenChecked(bytes, "annots.pdf"); }
  QPoint At(QPoint pagepixel) const {
    const TPageRec& p = form.pages[0];
    QWindow* window = form.windowHandle();
    return window->mapFromGlobal(form.PaintBox1->mapToGlobal(pagepixel + QPoint(p.paintposx, p.paintposy)));
  }
  // Press, a few moves and the release, in page pixels.
  void Drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
    QWindow* window = form.windowHandle();
    QTest::mousePress(window, button, {}, At(from));
    for (int i = 1; i <= 4; ++i) QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, {}, At(from + (to - from) * i / 4));
    QTest::mouseRelease(window, button, {}, At(to));
    QApplication::processEvents();
  }
  TDynaArray<TComment>& Annots() { return *form.pages[0].annots; }
  TComment& Last() { return Annots()[Annots().Count() - 1]; }
  // Page pixels to annotation inches at the view's 96 dpi and zoom.
  double In(int pixels) const { return pixels / (96.0 * form.zoomed->value() / 100.0); }
  std::filesystem::path Save(const char* name) { return testsupport::SaveCheckedCopy(form, dir / name); }
};

// The dictionaries of a saved file's objects (streams by their dictionary), by object key.
std::map<QString, QJsonObject> AcQpdfObjects(const std::filesystem::path& file) {
  const auto r = testsupport::Run({"qpdf", "--json", "--json-key=qpdf", file.string()});
  std::map<QString, QJsonObject> out;
  const QJsonArray top = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object().value("qpdf").toArray();
  if (top.size() < 2) return out;
  const QJsonObject objects = top[1].toObject();
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    const QJsonObject o = it.value().toObject();
    const QJsonValue v = o.contains("value") ? o.value("value") : o.value("stream").toObject().value("dict");
    if (v.isObject()) out[it.key()] = v.toObject();
  }
  return out;
}

std::vector<QJsonObject> AcBySubtype(const std::map<QString, QJsonObject>& objects, const char* subtype) {
  std::vector<QJsonObject> out;
  for (const auto& [key, o] : objects)
    if (o.value("/Subtype").toString() == QLatin1String(subtype)) out.push_back(o);
  return out;
}

std::vector<double> AcNumbers(const QJsonValue& v) {
  std::vector<double> out;
  for (const QJsonValue& n : v.toArray()) out.push_back(n.toDouble());
  return out;
}

// Poppler's render of page 1 at 36 dpi, grey.
QImage AcRender(const std::filesystem::path& file, const std::filesystem::path& prefix) {
  testsupport::Run({"pdftoppm", "-r", "36", "-gray", "-singlefile", "-png", file.string(), prefix.string()});
  return QImage(QString::fromStdString(prefix.string() + ".png"));
}

// Pixels that differ inside the rectangle (PDF units, origin bottom left) between two renders.
int AcChangedPixels(const QImage& a, const QImage& b, const std::vector<double>& rect) {
  if (a.size() != b.size() || rect.size() != 4) return -1;
  const double k = 36.0 / 72.0;
  int n = 0;
  for (int x = static_cast<int>(rect[0] * k); x <= static_cast<int>(rect[2] * k); ++x)
    for (int y = a.height() - 1 - static_cast<int>(rect[3] * k); y <= a.height() - 1 - static_cast<int>(rect[1] * k); ++y)
      if (a.rect().contains(x, y) && a.pixel(x, y) != b.pixel(x, y)) ++n;
  return n;
}

TEST(AnnotCreate, DragToolsMakeTheirRecordsAndSaveThem) {
  AnnotView v;
  ASSERT_TRUE(v.Open());
  EXPECT_TRUE(v.form.Act(QStringLiteral("MarkerHilightAction"))->isEnabled());
  v.form.LinieEd->setValue(0.2);  // raised to 1
  v.form.Shape1->SetBrushColor(QColor(0, 0, 255));
  v.form.Shape2->SetBrushColor(QColor(255, 0, 0));
  struct Case {
    const char* tool;
    QPoint from, to;
    int kind;
    const char* subtype;  // as saved
    bool selected;        // the new record is the page's selected one
  };
  const Case cases[] = {
      {"MarkerHilightAction", {100, 300}, {220, 340}, 5, "/Highlight", true},
      {"AnnotationsFormsLine1", {400, 300}, {300, 360}, 9, "/Line", false},  // right to left
      {"ArrowAction", {100, 420}, {250, 470}, 9, "/Line", false},
      {"AnnotationsFormsFreehighlight1", {500, 560}, {380, 500}, 5, "/Highlight", true},
      {"AnnotationsFormsPencil1", {100, 600}, {200, 680}, 16, "/Ink", false},
      {"AnnotationsFormsRectangle1", {450, 700}, {350, 640}, 10, "/Square", true},
      {"AnnotationsFormsEllipse1", {250, 760}, {320, 820}, 11, "/Circle", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    v.Tool(c.tool);
    const uint32_t before = v.Annots().Count();
    v.form.modifieddocument = false;
    v.Drag(c.from, c.to);
    ASSERT_EQ(v.Annots().Count(), before + 1);
    const TComment& a = v.Last();
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.flags, 4);
    EXPECT_EQ(a.caption, LoginName().empty() ? u" " : LoginName());
    EXPECT_TRUE(a.textsetted && a.text.empty());
    EXPECT_EQ(v.form.pages[0].selcomment != 0, c.selected);
    EXPECT_TRUE(v.form.modifieddocument);
    EXPECT_FALSE(v.form.inmarker || v.form.inlinestart || v.form.inarrowstart || v.form.infreehighlightstart ||
                 v.form.inpencil || v.form.inrectstart || v.form.inellstart);
    // The rectangle spans the drag (for a highlight: the marks, at most 4 pixels beyond it).
    const double l = v.In(std::min(c.from.x(), c.to.x())), r = v.In(std::max(c.from.x(), c.to.x()));
    const double t = v.In(std::min(c.from.y(), c.to.y())), b = v.In(std::max(c.from.y(), c.to.y()));
    const double grow = std::string(c.tool) == "MarkerHilightAction" ? v.In(4) : 0;
    EXPECT_NEAR(a.x1, l - grow, 1e-4);
    EXPECT_NEAR(a.x2, r + grow, 1e-4);
    EXPECT_NEAR(a.y1, t - grow, 1e-4);
    EXPECT_NEAR(a.y2, b + grow, 1e-4);
  }
  // The line starts at its press point, right of its end; only the arrow has line endings.
  const TComment& line = v.Annots()[1];
  EXPECT_NEAR(line.lline[0], v.In(100), 1e-4);
  EXPECT_NEAR(line.lline[1], 0, 1e-4);
  EXPECT_NEAR(line.lline[2], 0, 1e-4);
  EXPECT_NEAR(line.lline[3], v.In(60), 1e-4);
  EXPECT_TRUE(line.le.empty() && line.it.empty());
  EXPECT_EQ(line.lw, 1);
  EXPECT_EQ(line.color, 0xFF0000u);
  EXPECT_EQ(v.Annots()[2].le, u"/LE[/None/OpenArrow]");
  EXPECT_EQ(v.Annots()[2].it, u"/IT/LineArrow");
  // The rectangle tool's shape takes both swatches.
  EXPECT_EQ(v.Annots()[5].icolor, 0x0000FFu);
  EXPECT_TRUE(v.Annots()[5].icolorpresent);

  const auto out = v.Save("drags.pdf");
  const auto objects = AcQpdfObjects(out);
  const double top = 792;
  auto rect = [&](const TComment& a) {
    return std::vector<double>{a.x1 * 72, top - a.y2 * 72, a.x2 * 72, top - a.y1 * 72};
  };
  const QImage before = AcRender(v.file, v.dir / "before"), after = AcRender(out, v.dir / "after");
  for (uint32_t i = 0; i < v.Annots().Count(); ++i) {
    const TComment& a = v.Annots()[i];
    SCOPED_TRACE(cases[i].tool);
    std::vector<QJsonObject> found;
    for (const QJsonObject& o : AcBySubtype(objects, cases[i].subtype)) {
      const std::vector<double> r = AcNumbers(o.value("/Rect"));
      if (r.size() == 4 && std::abs(r[0] - rect(a)[0]) < 0.01 && std::abs(r[3] - rect(a)[3]) < 0.01) found.push_back(o);
    }
    ASSERT_EQ(found.size(), 1u);
    const QJsonObject& o = found[0];
    EXPECT_EQ(o.value("/T").toString(), "u:" + QString::fromStdU16String(a.caption));
    EXPECT_FALSE(o.value("/C").toArray().isEmpty());
    if (a.kind == 5) {
      EXPECT_EQ(o.value("/QuadPoints").toArray().size(), static_cast<qsizetype>(a.quads->Count() * 8));
      // Every quadrilateral lies inside the rectangle.
      const std::vector<double> q = AcNumbers(o.value("/QuadPoints")), r = AcNumbers(o.value("/Rect"));
      for (size_t k = 0; k < q.size(); k += 2) {
        EXPECT_GE(q[k], r[0] - 0.01);
        EXPECT_LE(q[k], r[2] + 0.01);
        EXPECT_GE(q[k + 1], r[1] - 0.01);
        EXPECT_LE(q[k + 1], r[3] + 0.01);
      }
    }
    if (a.kind == 9) {
      const std::vector<double> L = AcNumbers(o.value("/L"));
      ASSERT_EQ(L.size(), 4u);
      EXPECT_NEAR(L[0], (a.x1 + a.lline[0]) * 72, 0.01);
      EXPECT_NEAR(L[3], top - (a.y1 + a.lline[3]) * 72, 0.01);
    }
    if (a.kind == 16) {
      EXPECT_GE(o.value("/InkList").toArray().at(0).toArray().size(), 4);
    }
    // Poppler paints it where it stands.
    EXPECT_GT(AcChangedPixels(before, after, AcNumbers(o.value("/Rect"))), 0);
  }
  EXPECT_EQ(AcBySubtype(objects, "/Line")[0].contains("/LE") + AcBySubtype(objects, "/Line")[1].contains("/LE"), 1);
}

TEST(AnnotCreate, MarkerFreeHighlightAndMarkupGeometry) {
  const TInchMap m{96, 0};
  struct StrokeCase {
    std::vector<QPoint> stroke;
    size_t squares;
  };
  const StrokeCase strokes[] = {
      {{{50, 50}, {50, 50}}, 1},             // a click: one square around the point
      {{{50, 50}, {60, 50}}, 11},            // 10 pixels: both ends
      {{{50, 50}, {53, 60}}, 11},            // steep
      {{{50, 50}, {60, 50}, {60, 55}}, 17},  // the shared end twice
      {{{50, 50}}, 1},                       // a lone point
  };
  for (const StrokeCase& c : strokes) {
    const std::vector<TTextMark> q = MarkerQuads(c.stroke, m);
    EXPECT_EQ(q.size(), c.squares) << c.stroke.size();
    if (q.empty()) continue;
    // 8 by 8 pixels, corners top-left, top-right, bottom-left, bottom-right.
    EXPECT_FLOAT_EQ(q[0].x2 - q[0].x1, 8 / 96.0f);
    EXPECT_FLOAT_EQ(q[0].y3 - q[0].y1, 8 / 96.0f);
    EXPECT_EQ(q[0].x1, q[0].x3);
    EXPECT_EQ(q[0].y1, q[0].y2);
  }
  // Steep: one square per row, the column moves 3 times.
  std::set<float> columns;
  for (const TTextMark& q : MarkerQuads({{50, 50}, {53, 60}}, m)) columns.insert(q.x1);
  EXPECT_EQ(columns.size(), 4u);

  struct StripCase {
    float height;
    bool strips;
    size_t rows;
  };
  for (const StripCase& c : {StripCase{0.32f, true, 7}, StripCase{0, true, 1}, StripCase{0.32f, false, 1},
                             StripCase{0.12f, true, 3}}) {
    const std::vector<TTextMark> q = FreeHighlightQuads(1, 2, 3, 2 + c.height, c.strips);
    ASSERT_EQ(q.size(), c.rows) << c.height;
    EXPECT_FLOAT_EQ(q.front().y1, 2);
    EXPECT_NEAR(q.back().y4, 2 + c.height, 1e-6);
    if (c.strips) {
      EXPECT_LE(q.front().y3 - q.front().y1, 0.05f + 1e-6);
    }
  }

  // Marks that continue each other merge; a mark that only overlaps starts anew.
  TTextMark* cur = nullptr;
  TDynaArray<TTextMark> marks(&cur);
  auto add = [&](float l, float r, float t, float b) { *marks.Add() = TTextMark{l, t, r, t, l, b, r, b}; };
  add(1, 2, 1, 1.2f), add(2, 3, 1, 1.2f), add(3, 4, 1, 1.2f);  // one line, three runs that touch
  add(1, 2, 2, 2.2f);                                         // the next line
  add(1.9f, 3, 2, 2.2f);                                      // overlapping, not touching
  const std::vector<TTextMark> q = MergeTextMarks(marks, 1);  // a view box from 72
  ASSERT_EQ(q.size(), 3u);
  EXPECT_FLOAT_EQ(q[0].x1, 2);
  EXPECT_FLOAT_EQ(q[0].x2, 5);
  EXPECT_FLOAT_EQ(q[0].x4, 5);
  EXPECT_FLOAT_EQ(q[0].y4, 1.2f);
  EXPECT_FLOAT_EQ(q[2].x1, 2.9f);
}

TEST(AnnotCreate, MarkedTextBecomesMarkupOverItsQuadrilaterals) {
  AnnotView v;
  ASSERT_TRUE(v.Open(AnnotFixture("72 0 684 792")));
  const double s = v.S();
  const TPageRec& page = v.form.pages[0];
  // Across the text line at 700 (from the box's left edge at 72: page x 0 is 72).
  const QPoint from(static_cast<int>(-5 * s), page.pixheight - static_cast<int>(712 * s));
  const QPoint to(static_cast<int>(200 * s), page.pixheight - static_cast<int>(706 * s));
  struct Case {
    const char* tool;
    int kind;
    uint32_t color;
  };
  const Case cases[] = {{"Hervorheben1", 5, v.form.defaultcommentcolor5},
                        {"Durchstreichen1", 4, v.form.defaultcommentcolor4},
                        {"Unterstreichen1", 6, v.form.defaultcommentcolor6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    v.Tool(c.tool);
    const uint32_t before = v.Annots().Count();
    v.Drag(from, to);
    ASSERT_EQ(v.Annots().Count(), before + 1);
    const TComment& a = v.Last();
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.color, c.color);
    EXPECT_FALSE(v.form.textmarking);
    EXPECT_EQ(v.form.textmark.Count(), 0u);
    // The characters of one run touch: one quadrilateral over the line, which starts at the
    // box's left edge, one inch from the page origin.
    ASSERT_EQ(a.quads->Count(), 1u);
    const TTextMark& q = (*a.quads)[0];
    EXPECT_NEAR(q.x1, 1.0f, 0.02);
    EXPECT_GT(q.x2, 2.5f);
    // The rectangle is the quadrilateral's box, not a square at the release point.
    EXPECT_FLOAT_EQ(a.x1, q.x1);
    EXPECT_FLOAT_EQ(a.x2, q.x4);
    EXPECT_FLOAT_EQ(a.y1, q.y1);
    EXPECT_FLOAT_EQ(a.y2, q.y4);
    EXPECT_EQ(v.form.pages[0].selcomment, static_cast<int32_t>(v.Annots().Count()));
  }
  // A marking that catches no text makes nothing and changes nothing.
  v.form.modifieddocument = false;
  const uint32_t count = v.Annots().Count();
  v.Drag(QPoint(300, 600), QPoint(360, 640));
  EXPECT_EQ(v.Annots().Count(), count);
  EXPECT_FALSE(v.form.modifieddocument);

  const auto out = v.Save("markup.pdf");
  const auto objects = AcQpdfObjects(out);
  for (const char* subtype : {"/Highlight", "/StrikeOut", "/Underline"}) {
    const auto found = AcBySubtype(objects, subtype);
    ASSERT_EQ(found.size(), 1u) << subtype;
    const std::vector<double> q = AcNumbers(found[0].value("/QuadPoints")), r = AcNumbers(found[0].value("/Rect"));
    ASSERT_EQ(q.size(), 8u);
    // PDF x of the text line's start and its height band around the baseline at 700.
    EXPECT_NEAR(q[0], 72, 1.5);
    EXPECT_NEAR(r[0], q[0], 0.01);
    EXPECT_GT(q[1], 705);
    EXPECT_LT(q[5], 700);
  }
  EXPECT_NE(testsupport::Run({"pdftotext", out.string(), "-"}).out.find("MARKED TEXT"), std::string::npos);
}

// Two small pages in view at once, a short and a long line at the same place: a marking over the
// line of one page marks that page's text, whichever page the painter draws last.
TEST(AnnotCreate, MarkingWithSeveralPagesInViewMarksThePageUnderThePointer) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
  const std::string resources = " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>";
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R" + resources);
  d.Add(minipdf::Stream("", "BT /F1 20 Tf 20 150 Td (UPPER) Tj ET\n"));
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 6 0 R" + resources);
  d.Add(minipdf::Stream("", "BT /F1 20 Tf 20 150 Td (LOWER LINE OF TEXT) Tj ET\n"));
  AnnotView v;
  ASSERT_TRUE(v.Open(d.Build()));
  v.Tool("Hervorheben1");
  const double s = v.S();
  for (int nr : {2, 1}) {
    SCOPED_TRACE(nr);
    TPageRec& page = v.form.pages[static_cast<uint32_t>(nr - 1)];
    ASSERT_GT(page.pixheight, 0);
    // Both pages are painted into the view.
    ASSERT_LT(v.form.pages[1].paintposy + v.form.pages[1].pixheight, v.form.PaintBox1->height());
    const QPoint from(static_cast<int>(10 * s), page.pixheight - static_cast<int>(162 * s));
    const QPoint to(static_cast<int>(290 * s), page.pixheight - static_cast<int>(156 * s));
    auto at = [&](QPoint p) {
      return v.form.windowHandle()->mapFromGlobal(v.form.PaintBox1->mapToGlobal(p + QPoint(page.paintposx, page.paintposy)));
    };
    QWindow* window = v.form.windowHandle();
    // The pointer comes to the page before it presses there.
    QTest::mouseMove(window, at(from - QPoint(3, 3)));
    QApplication::processEvents();
    ASSERT_EQ(v.form.PageEdValue(), nr);
    QTest::mousePress(window, Qt::LeftButton, {}, at(from));
    for (int i = 1; i <= 4; ++i) {
      // The other page is drawn anew during the drag, as one that scrolls into view is.
      v.form.pages[static_cast<uint32_t>(2 - nr)].repaintneeded = true;
      QTest::mouseEvent(QTest::MouseMove, window, Qt::NoButton, {}, at(from + (to - from) * i / 4));
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(to));
    QApplication::processEvents();
    ASSERT_TRUE(page.annots);
    ASSERT_EQ(page.annots->Count(), 1u);
    const TComment& a = (*page.annots)[0];
    ASSERT_EQ(a.quads->Count(), 1u);
    // Over the page's own line: five capitals of 20 units on page 1, eighteen characters on 2.
    EXPECT_NEAR(a.y1, 30.0 / 72.0, 0.15);
    if (nr == 1) {
      EXPECT_NEAR(a.x2 - a.x1, 0.95, 0.1);
    } else {
      EXPECT_GT(a.x2 - a.x1, 2.4);
    }
  }
  const auto out = v.Save("two-pages.pdf");
  const auto objects = AcQpdfObjects(out);
  EXPECT_EQ(AcBySubtype(objects, "/Highlight").size(), 2u);
}

TEST(AnnotCreate, PointListsMakePolygonPolylineInkAndCloud) {
  AnnotView v;
  ASSERT_TRUE(v.Open());
  v.form.Shape1->SetBrushColor(QColor(0, 128, 0));
  v.form.Shape2->SetBrushColor(QColor(0, 0, 255));
  // The example: (100, 50), (300, 150) at 96 dpi and 100 %.
  v.form.brushcords = {QPoint(100, 50), QPoint(300, 150)};
  v.form.CreatePolyLine(13, false, QStringLiteral("12 m"));
  ASSERT_EQ(v.Annots().Count(), 1u);
  const TComment& pl = v.Last();
  EXPECT_NEAR(pl.x1, 1.0417, 1e-4);
  EXPECT_NEAR(pl.y1, 0.5208, 1e-4);
  EXPECT_NEAR(pl.x2, 3.125, 1e-4);
  EXPECT_NEAR(pl.y2, 1.5625, 1e-4);
  ASSERT_EQ(pl.ink->Count(), 2u);
  EXPECT_EQ((*pl.ink)[0].x, 0);
  EXPECT_NEAR((*pl.ink)[1].x, 2.0833, 1e-4);
  EXPECT_NEAR((*pl.ink)[1].y, 1.0417, 1e-4);
  EXPECT_EQ(pl.text, u"12 m");
  EXPECT_FALSE(pl.icolorpresent);
  EXPECT_EQ(v.form.pages[0].selcomment, 0);
  // An empty list makes nothing; one point a record of zero size.
  v.form.brushcords.clear();
  v.form.CreatePolyLine(12, true, QString());
  EXPECT_EQ(v.Annots().Count(), 1u);
  v.form.brushcords = {QPoint(40, 40)};
  v.form.CreatePolyLine(16, false, QString());
  ASSERT_EQ(v.Annots().Count(), 2u);
  EXPECT_EQ(v.Last().x1, v.Last().x2);
  EXPECT_EQ(v.Last().ink->Count(), 1u);
  v.Annots().Delete(1);

  // The tools: points by left clicks, ended by the right button; the cloud closes on itself.
  struct Case {
    const char* tool;
    int kind;
    const char* subtype;
    bool cloud;
  };
  const Case cases[] = {{"PolygonAction", 12, "/Polygon", false},
                        {"PolyLineAction", 13, "/PolyLine", false},
                        {"Revisioncloud", 12, "/Polygon", true}};
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    v.Tool(c.tool);
    const int y = 300 + 150 * row++;
    for (const QPoint p : {QPoint(100, y), QPoint(250, y + 20), QPoint(180, y + 100)})
      QTest::mouseClick(v.form.windowHandle(), Qt::LeftButton, {}, v.At(p));
    QTest::mouseClick(v.form.windowHandle(), Qt::RightButton, {}, v.At(QPoint(180, y + 100)));
    QApplication::processEvents();
    const TComment& a = v.Last();
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.ink->Count(), c.cloud ? 4u : 3u);
    EXPECT_EQ(a.bes, c.cloud ? u"/C" : u"");
    EXPECT_EQ(a.it, c.cloud ? u"/IT/PolygonCloud" : u"");
    EXPECT_EQ(a.icolorpresent, c.kind == 12);
    EXPECT_EQ(a.color, 0x008000u);
  }
  const auto out = v.Save("points.pdf");
  const auto objects = AcQpdfObjects(out);
  const auto polylines = AcBySubtype(objects, "/PolyLine"), polygons = AcBySubtype(objects, "/Polygon");
  ASSERT_EQ(polylines.size(), 2u);
  ASSERT_EQ(polygons.size(), 2u);
  for (const QJsonObject& o : polylines) EXPECT_FALSE(o.contains("/IC"));
  int clouds = 0;
  for (const QJsonObject& o : polygons) {
    EXPECT_EQ(AcNumbers(o.value("/IC")), (std::vector<double>{0, 0, 1}));
    EXPECT_GE(AcNumbers(o.value("/Vertices")).size(), 6u);
    clouds += o.value("/BE").toObject().value("/S").toString() == "/C";
  }
  EXPECT_EQ(clouds, 1);
  // The measure text and the first vertex at (100, 50) pixels: 75 and 792 - 37.5 points.
  int measured = 0;
  for (const QJsonObject& o : polylines)
    if (o.value("/Contents").toString() == "u:12 m") {
      ++measured;
      const std::vector<double> vx = AcNumbers(o.value("/Vertices"));
      ASSERT_EQ(vx.size(), 4u);
      EXPECT_NEAR(vx[0], 75, 0.01);
      EXPECT_NEAR(vx[1], 754.5, 0.01);
    }
  EXPECT_EQ(measured, 1);
}

TEST(AnnotCreate, ClickToolsPlaceRecordsAndFieldsAndFallBackToThePointer) {
  AnnotView v;
  ASSERT_TRUE(v.Open());
  // The link dialog answers with a web address that needs escaping and encoding.
  v.form.AddLinkForm->RadioButton2->setChecked(true);
  v.form.AddLinkForm->LinkDestEd->setText(QStringLiteral("https://example.org/a(b)\\c/\u00fc"));
  struct Case {
    const char* tool;
    int kind;
    const char* caption;  // null: the author
    float w, h;
  };
  const float mm6 = 6 / 25.4f;
  const Case cases[] = {
      {"Notiz1", 1, nullptr, 0.27f, 0.27f},
      {"FreierText1", 2, nullptr, 1, 1},
      {"Stempel1", 3, nullptr, 3, 1},
      {"AnnotationsFormsRectangle1", 10, nullptr, 1, 1},
      {"CommentAddlinkannotation2", 8, nullptr, 2, mm6},
      {"AnnotationsFormsAddformfield1", 7, "Formfieldnr", 2, mm6},
      {"AnnotationsFormsAddcheckbox1", 7, "Formfieldnr", mm6, mm6},
      {"AddRadioButton", 7, nullptr, mm6, mm6},
      {"AnnotationsFormsAddlistbox1", 7, "Formfieldnr", 2, 1},
      {"AnnotationsFormsAddcombobox1", 7, "Formfieldnr", 2, mm6},
      {"AddPushButton", 7, "Formfieldnr", 2, mm6},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    v.Tool(c.tool);
    const QPoint at(60 + 40 * (row % 2), 120 + 70 * row);
    ++row;
    v.form.modifieddocument = false;
    QTest::mouseClick(v.form.windowHandle(), Qt::LeftButton, {}, v.At(at));
    QApplication::processEvents();
    const TComment& a = v.Last();
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_NEAR(a.x1, v.In(at.x()), 1e-4);
    EXPECT_NEAR(a.y1, v.In(at.y()), 1e-4);
    EXPECT_NEAR(a.x2 - a.x1, c.w, 1e-4);
    EXPECT_NEAR(a.y2 - a.y1, c.h, 1e-4);
    const std::u16string caption = c.caption ? u"Formfieldnr" + QString::number(v.Annots().Count()).toStdU16String()
                                             : (LoginName().empty() ? u" " : LoginName());
    EXPECT_EQ(a.caption, caption);
    EXPECT_EQ(v.form.pages[0].selcomment, static_cast<int32_t>(v.Annots().Count()));
    EXPECT_TRUE(a.selected);
    EXPECT_TRUE(v.form.ZeigerBtnchecked);
    EXPECT_TRUE(v.form.Zeiger1Btn->isChecked());
    EXPECT_FALSE(v.form.KommentarBtnchecked);
    EXPECT_TRUE(v.form.modifieddocument);
  }
  // The note's pop-up stands before it, linked both ways.
  const TComment& popup = v.Annots()[0];
  const TComment& note = v.Annots()[1];
  EXPECT_EQ(popup.kind, 17);
  EXPECT_EQ(popup.flags, 0);
  EXPECT_EQ(popup.linkflex, note.flex);
  EXPECT_EQ(note.popflex, popup.flex);
  EXPECT_NEAR(popup.x1 - note.x1, 0.6, 1e-4);
  EXPECT_NEAR(popup.y2 - popup.y1, 2, 1e-4);
  // The radio group before its field, listing it by its link number.
  const TComment* group = nullptr;
  const TComment* radio = nullptr;
  for (uint32_t i = 0; i < v.Annots().Count(); ++i)
    if (v.Annots()[i].kind == 0) group = &v.Annots()[i], radio = &v.Annots()[i + 1];
  ASSERT_TRUE(group && radio);
  EXPECT_EQ(group->ffflags, 0xC000);
  ASSERT_EQ(group->ckids->Count(), 1u);
  EXPECT_EQ((*group->ckids)[0].flex, radio->flex);
  EXPECT_EQ(radio->linkflex, group->flex);
  EXPECT_EQ(radio->text, u"/Off");
  // The link's action, its parentheses and backslash escaped and the ü encoded.
  const TComment& link = v.Annots()[5];
  EXPECT_EQ(link.linkmode, 2);
  EXPECT_EQ(link.action, u"/A << /S /URI /URI (https://example.org/a\\(b\\)\\\\c/%C3%BC)>>");

  // A right click or another tool group places nothing.
  const uint32_t count = v.Annots().Count();
  v.Tool("Notiz1");
  QTest::mouseClick(v.form.windowHandle(), Qt::RightButton, {}, v.At(QPoint(300, 300)));
  v.Tool("Zeiger1Btn");
  QTest::mouseClick(v.form.windowHandle(), Qt::LeftButton, {}, v.At(QPoint(500, 1000)));
  QApplication::processEvents();
  EXPECT_EQ(v.Annots().Count(), count);

  const auto out = v.Save("clicks.pdf");
  const auto objects = AcQpdfObjects(out);
  ASSERT_EQ(AcBySubtype(objects, "/Popup").size(), 1u);
  ASSERT_EQ(AcBySubtype(objects, "/Text").size(), 1u);
  EXPECT_TRUE(AcBySubtype(objects, "/Text")[0].contains("/Popup"));
  EXPECT_TRUE(AcBySubtype(objects, "/Popup")[0].contains("/Parent"));
  EXPECT_EQ(AcBySubtype(objects, "/FreeText").size(), 1u);
  EXPECT_EQ(AcBySubtype(objects, "/Stamp").size(), 1u);
  EXPECT_EQ(AcBySubtype(objects, "/Square").size(), 1u);
  const auto links = AcBySubtype(objects, "/Link");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].value("/A").toObject().value("/URI").toString(), "u:https://example.org/a(b)\\c/%C3%BC");
  // Seven widgets; the radio button's parent lists it.
  const auto widgets = AcBySubtype(objects, "/Widget");
  EXPECT_EQ(widgets.size(), 6u);
  int withparent = 0;
  for (const QJsonObject& w : widgets) withparent += w.contains("/Parent");
  EXPECT_EQ(withparent, 1);
  int radiogroups = 0;
  for (const auto& [key, o] : objects)
    if (o.value("/FT").toString() == "/Btn" && o.value("/Kids").toArray().size() == 1 && o.value("/Ff").toInt() == 49152)
      ++radiogroups;
  EXPECT_EQ(radiogroups, 1);
}

TEST(AnnotCreate, ClickPlacementEdgeCases) {
  // Turned pages: the box swaps and ends at the click; a stamp keeps its shape.
  struct FitCase {
    int rotate;
    bool swap;
    float w, h;
    float x1, y1, x2, y2;  // from the click at (5, 5)
  };
  const float mm6 = 6 / 25.4f;
  const FitCase fits[] = {
      {0, true, 2, mm6, 5, 5, 7, 5 + mm6},
      {90, true, 2, mm6, 5, 3, 5 + mm6, 5},
      {-270, true, 2, mm6, 5, 3, 5 + mm6, 5},
      {270, true, 2, mm6, 5 - mm6, 5, 5, 7},
      {180, false, 3, 1, 2, 4, 5, 5},
      {90, false, 3, 1, 5, 4, 8, 5},
  };
  for (const FitCase& c : fits) {
    TComment r;
    r.x1 = 5, r.y1 = 5, r.x2 = 5 + c.w, r.y2 = 5 + c.h;
    FitRectToPageRotation(r, c.rotate, c.swap);
    EXPECT_NEAR(r.x1, c.x1, 1e-5) << c.rotate;
    EXPECT_NEAR(r.y1, c.y1, 1e-5) << c.rotate;
    EXPECT_NEAR(r.x2, c.x2, 1e-5) << c.rotate;
    EXPECT_NEAR(r.y2, c.y2, 1e-5) << c.rotate;
  }
  EXPECT_EQ(PercentEncodeUrl(u"http://a.b/c d\u20ac"), u"http://a.b/c%20d%E2%82%AC");

  // Field names stay unique over pages; with the author option off the caption is a blank.
  AnnotView v;
  ASSERT_TRUE(v.Open());
  v.form.Act(QStringLiteral("OptionsAddauthornametocommentfields1"))->setChecked(false);
  v.Tool("AnnotationsFormsAddformfield1");
  QTest::mouseClick(v.form.windowHandle(), Qt::LeftButton, {}, v.At(QPoint(100, 100)));
  v.Annots()[0].caption = u"Formfieldnr2";  // as if the second field of another page
  v.Tool("AnnotationsFormsAddformfield1");
  QTest::mouseClick(v.form.windowHandle(), Qt::LeftButton, {}, v.At(QPoint(100, 200)));
  EXPECT_EQ(v.Last().caption, u"Formfieldnr3");
  v.Tool("Notiz1");
  QTest::mouseClick(v.form.windowHandle(), Qt::LeftButton, {}, v.At(QPoint(100, 300)));
  EXPECT_EQ(v.Last().caption, u" ");
  // A link to a page keeps no action; a rectangle clicked without moving is the default square.
  v.form.AddLinkForm->RadioButton1->setChecked(true);
  v.form.AddLinkForm->PageEd->setValue(1);
  v.Tool("CommentAddlinkannotation2");
  QTest::mouseClick(v.form.windowHandle(), Qt::LeftButton, {}, v.At(QPoint(100, 400)));
  EXPECT_EQ(v.Last().linkmode, 1);
  EXPECT_EQ(v.Last().linkpage, 1);
  EXPECT_TRUE(v.Last().action.empty());
  v.Tool("AnnotationsFormsEllipse1");
  QTest::mouseClick(v.form.windowHandle(), Qt::LeftButton, {}, v.At(QPoint(100, 500)));
  EXPECT_EQ(v.Last().kind, 11);
  EXPECT_NEAR(v.Last().x2 - v.Last().x1, 1, 1e-5);
  EXPECT_NEAR(v.Last().y2 - v.Last().y1, 1, 1e-5);
  // A release that the checked drag tool did not start (its press was elsewhere) places nothing.
  const TPageRec& page = v.form.pages[0];
  for (const char* tool : {"MarkerHilightAction", "PolygonAction", "AnnotationsFormsLine1"}) {
    v.Tool(tool);
    const uint32_t before = v.Annots().Count();
    PaintBox1MouseUp(v.form, Qt::LeftButton, {}, page.paintposx + 300, page.paintposy + 300);
    EXPECT_EQ(v.Annots().Count(), before) << tool;
  }
  // Undo takes the last record back.
  const uint32_t count = v.Annots().Count();
  v.form.RckgngigmachenbiszumgespeichertenZustand1Click();
  EXPECT_EQ(v.form.pages[0].annots->Count(), count - 1);
  v.Save("edge.pdf");
}

}  // namespace
