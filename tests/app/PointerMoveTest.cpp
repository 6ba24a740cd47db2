// The pointer moving over the page view: readout, rulers, magnifier, auto-scroll, colour
// readout, hover cursors and highlights drawn on the overlay; the selection commands, command
// enabling, the rotate frame and the double click.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cmath>

#include "MiniPdf.h"
#include "annotations/AnnotationForm.h"
#include "app/AppTestSupport.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/PageViewTestSupport.h"
#include "app/PictureWindows.h"
#include "interaction/HitTests.h"
#include "interaction/PointerMove.h"
#include "platform/gdi/GdiFonts.h"
#include "render/BitmapPart.h"
#include "render/PaintBox.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// A text run, a blue square, a dark red line, a curve, a clip in q/Q, a picture and a form; a
// square annotation, a closed pop-up, a line annotation and a text note.
std::string MoveFixture(const std::string& pageextra = "", int pagecount = 1) {
  const std::string content =
      "BT /F1 20 Tf 72 700 Td (AAAA) Tj ET\n"
      "0 0 1 rg 300 300 100 100 re f\n"
      "0.7843 0.0392 0.0392 RG 0 w 100 200 m 300 200 l S\n"
      "0 0 0 RG 1 w 100 100 m 100 160 200 160 200 100 c S\n"
      "q 20 20 50 50 re W n Q\n"
      "q 50 0 0 50 400 600 cm /Im1 Do Q\n"
      "q 1 0 0 1 450 450 cm /Fm1 Do Q\n";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids = "3 0 R ";
  for (int i = 1; i < pagecount; ++i) kids += std::to_string(12 + i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pagecount) + " >>");
  const std::string res =
      "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
      "/XObject << /Im1 10 0 R /Fm1 11 0 R >> >>";
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + pageextra +
        " /Contents 4 0 R /Annots [5 0 R 6 0 R 7 0 R 8 0 R] " + res + " >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /Annot /Subtype /Square /Rect [100 500 200 550] /C [0 0 0] /BS << /W 1 >> >>");
  d.Add("<< /Type /Annot /Subtype /Popup /Rect [400 100 500 150] /Open false >>");
  d.Add("<< /Type /Annot /Subtype /Line /Rect [250 600 350 650] /L [250 600 350 650] /C [1 0 0] /BS << /W 2 >> >>");
  d.Add("<< /Type /Annot /Subtype /Text /Rect [500 700 520 720] /Contents (note) >>");
  d.Add("");  // 9 unused
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                        std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12)));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 40 40]", "0 1 0 rg 0 0 40 40 re f"));
  d.Add("");  // 12 unused
  for (int i = 1; i < pagecount; ++i)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + pageextra + " /Contents 4 0 R " + res + " >>");
  return d.Build();
}

struct MoveView : testsupport::PageViewWindow {
  ~MoveView() { QLocale::setDefault(QLocale::c()); }
  bool Open(const std::string& bytes) { return OpenChecked(bytes, "move.pdf"); }
  TPageRec& Page() { return form.pages[static_cast<uint32_t>(std::lround(form.pageed->value()) - 1)]; }
  // Page pixels of a point in page units, on an upright page.
  QPoint Pixel(double x, double y) {
    return QPoint(static_cast<int>(std::lround(x * S())), Page().pixheight - static_cast<int>(std::lround(y * S())));
  }
  QPoint View(QPoint pagepixel) { return pagepixel + QPoint(Page().paintposx, Page().paintposy); }
  // A move of the pointer to a view point with the buttons and keys given, through the widget's
  // event handler; the paints it asks for run before it returns.
  void MoveTo(QPoint view, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent e(QEvent::MouseMove, QPointF(view), QPointF(form.PaintBox1->mapToGlobal(view)), Qt::NoButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(form.PaintBox1, &e);
    QApplication::processEvents();
  }
  void Move(QPoint pagepixel) { MoveTo(View(pagepixel)); }
  // What the view shows: the back buffer its paints put on the screen (a grab would paint
  // again).
  QImage Grab() { return form.paintbit->image.copy(); }
  void Check(const char* name) { form.Act(QString::fromLatin1(name))->trigger(); }
  int Find(uint8_t type, int n = 0) const {
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      const ttext& o = form.texte[i];
      if (o.page != 1 || o.objtyp != type) continue;
      if (type == kObjPath && (!o.path || o.path->Count() == 0 || o.saveclippath || o.restoreclippath)) continue;
      if (n-- == 0) return static_cast<int>(i);
    }
    return -1;
  }
  std::vector<uint8_t> SelectedKinds() const {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      const ttext& o = form.texte[i];
      if (o.selected && !o.saveclippath && !o.restoreclippath) out.push_back(o.objtyp);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  TComment& Annot(int i) { return (*Page().annots)[static_cast<uint32_t>(i)]; }
};

// ---------------------------------------------------------------- what every move does

TEST(PointerMove, ReadoutInInchesAndMillimetresWithTheLocalesSeparator) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture()));
  struct Case {
    bool mm;
    QLocale::Language locale;
    const char* text;
  };
  const Case cases[] = {{false, QLocale::C, "(1.0000 inch, 0.5000 inch)"},
                        {true, QLocale::C, "(25.40 mm, 12.70 mm)"},
                        {false, QLocale::German, "(1,0000 inch, 0,5000 inch)"},
                        {true, QLocale::German, "(25,40 mm, 12,70 mm)"}};
  for (const Case& c : cases) {
    QLocale::setDefault(QLocale(c.locale));
    v.form.LanguageEnglish2->setChecked(c.mm);
    v.Move(QPoint(96, 48));
    EXPECT_EQ(v.form.StatusPanel1->text(), QString::fromLatin1(c.text));
  }
}

TEST(PointerMove, TurnedPagesReadThePointerInUnturnedPixels) {
  // A page 200 x 100 units (266.7 x 133.3 pixels at 96 dpi: 267 x 134 cover it); a pointer 10
  // right of and 20 below the painted corner.
  struct Case {
    int rotate, view;
    double x, y;  // expected page pixels
  };
  const Case cases[] = {{0, 0, 10, 20}, {90, 0, 20, 134 - 10 - 1}, {180, 0, 267 - 10 - 1, 134 - 20 - 1},
                        {270, 0, 267 - 20 - 1, 10}, {0, 1, 267 - 20 - 1, 10}};
  for (const Case& c : cases) {
    MoveView v;
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate " + std::to_string(c.rotate) + " >>");
    ASSERT_TRUE(v.Open(d.Build()));
    v.form.viewrotation = c.view;
    v.Repaint();
    v.form.LanguageEnglish2->setChecked(false);
    v.MoveTo(QPoint(v.Page().paintposx + 10, v.Page().paintposy + 20));
    const QString want = QStringLiteral("(%1 inch, %2 inch)").arg(c.x / 96, 0, 'f', 4).arg(c.y / 96, 0, 'f', 4);
    EXPECT_EQ(v.form.StatusPanel1->text(), want) << c.rotate << "/" << c.view;
  }
}

TEST(PointerMove, RulerMarksFollowThePointer) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture()));
  v.form.Rulers1->setChecked(true);
  v.form.Rulers1Execute();
  v.MoveTo(QPoint(300, 400));
  const QPoint global = v.form.PaintBox1->mapToGlobal(QPoint(300, 400));
  EXPECT_EQ(v.form.oldrulx, v.form.TRuler->mapFromGlobal(global).x());
  EXPECT_EQ(v.form.oldruly, v.form.LRuler->mapFromGlobal(global).y());
  // The mark is the XOR line: white over the ruler's white background turns black.
  QApplication::processEvents();
  const QImage ruler = v.form.LRuler->grab().toImage();
  EXPECT_EQ(QColor(ruler.pixel(ruler.width() / 2, v.form.oldruly)).value(), 0);
}

TEST(PointerMove, MagnifierShowsTheBackBufferAroundThePointerWithARedCross) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture()));
  v.form.ShowMagnifierExecute();
  TMagnifyForm& m = *v.form.MagnifyForm;
  QApplication::processEvents();
  const QPoint square = v.View(v.Pixel(350, 350));
  v.MoveTo(square);
  ASSERT_EQ(m.bit.size(), QSize(m.PaintBox1->width() / 4, m.PaintBox1->height() / 4));
  const int cx = m.bit.width() / 2, cy = m.bit.height() / 2;
  EXPECT_EQ(QColor(m.bit.pixel(cx, cy)), QColor(Qt::red));
  EXPECT_EQ(QColor(m.bit.pixel(cx + 4, cy)), QColor(Qt::blue));  // beyond the cross: the square
  EXPECT_EQ(QColor(m.bit.pixel(cx + 2, cy + 2)), QColor(Qt::blue));
}

TEST(PointerMove, AutoScrollZonesLieAtTheViewsEdgesOnAnyPage) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture("", 4)));
  QScrollBar* bar = v.form.VertScrollbar;
  // Page 3 in view: page-relative zones would never meet the view's edges down here.
  bar->setValue(2 * 1066);
  v.Repaint();
  const int h = v.form.ScrollBox1->viewport()->height(), w = v.form.ScrollBox1->viewport()->width();
  struct Case {
    int x, y;
    Qt::MouseButtons buttons;
    int dy;
  };
  const Case cases[] = {{w / 2, h - 5, Qt::LeftButton, 20}, {w / 2, h - 10, Qt::LeftButton, 20},
                        {w / 2, h - 11, Qt::LeftButton, 0}, {w / 2, 10, Qt::LeftButton, -20},
                        {w / 2, 11, Qt::LeftButton, 0},     {w / 2, h - 5, Qt::NoButton, 0}};
  for (const Case& c : cases) {
    const int before = bar->value();
    v.MoveTo(QPoint(c.x, c.y), c.buttons);
    EXPECT_EQ(bar->value() - before, c.dy) << c.y;
  }
  // The hand tool drags the view itself: no edge scrolling.
  v.Tool("HandBtn");
  const int before = bar->value();
  v.MoveTo(QPoint(w / 2, h - 5), Qt::LeftButton);
  EXPECT_EQ(bar->value(), before);
}

TEST(PointerMove, PageNumberFollowsThePointerUnlessAGestureRuns) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture("", 3)));
  const QPoint second(v.form.PaintBox1->width() / 2, v.Page().paintposy + 1066 + 20);
  v.form.ziehen = true;
  v.MoveTo(second);
  EXPECT_EQ(v.form.pageed->value(), 1);
  v.form.ziehen = false;
  v.MoveTo(second);
  EXPECT_EQ(v.form.pageed->value(), 2);
}

TEST(PointerMove, ColourPickerReadsTheBackBuffer) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture()));
  v.Tool("PipetteBtn");
  v.Move(v.Pixel(350, 350));
  ASSERT_NE(MoveState(v.form).AColShape, nullptr);
  EXPECT_EQ(MoveState(v.form).RedLabel->text(), QStringLiteral("R 0"));
  EXPECT_EQ(MoveState(v.form).BlueLabel->text(), QStringLiteral("B 255"));
  EXPECT_EQ(MoveState(v.form).AColShape->Brush().Color, QColor(0, 0, 255));
  EXPECT_TRUE(MoveState(v.form).AColShape->isVisible());
  EXPECT_EQ(v.form.pageviewcursor, -3);
}

// ---------------------------------------------------------------- hover

TEST(PointerHover, AnnotationsTakeTheCursorAndAYellowOverlayInsideOnly) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture()));
  const QImage clean = v.Grab();
  const int64_t overlays = MoveState(v.form).overlaypaints;
  // Inside the square annotation: yellow over its inside, nothing outside it.
  const QPoint in = v.View(v.Pixel(150, 525)), out = v.View(v.Pixel(150, 480));
  v.MoveTo(in);
  EXPECT_TRUE(MoveState(v.form).hoverfound);
  EXPECT_EQ(v.form.pageviewcursor, -2);
  const QImage hovered = v.Grab();
  EXPECT_GT(MoveState(v.form).overlaypaints, overlays) << "the overlay was rendered over";
  const QColor inside(hovered.pixel(in)), before(clean.pixel(in));
  EXPECT_EQ(before, QColor(Qt::white));
  EXPECT_EQ(inside.red(), 255);
  EXPECT_LT(inside.blue(), 230);
  EXPECT_EQ(hovered.pixel(out), clean.pixel(out));
  // Moving off it takes the highlight away again.
  v.MoveTo(v.View(v.Pixel(560, 300)));
  EXPECT_FALSE(MoveState(v.form).hoverfound);
  EXPECT_EQ(v.Grab().pixel(in), clean.pixel(in));

  struct Case {
    double x, y;
    bool found;
  };
  // The closed pop-up is not there; the line annotation (2 wide) within 1 + 4 pixels; the note.
  const double px = 1 / v.S();
  // Across the line (pixels (0.45, 0.89) per pixel off it): 4 off is on it, 6 off is not.
  const Case cases[] = {{450, 125, false},
                        {300, 625, true},
                        {300 + 1.8 * px, 625 - 3.6 * px, true},
                        {300 + 2.7 * px, 625 - 5.4 * px, false},
                        {300, 625 + 8 * px, false},
                        {510, 710, true}};
  for (const Case& c : cases) {
    v.Move(v.Pixel(c.x, c.y));
    EXPECT_EQ(MoveState(v.form).hoverfound, c.found) << c.x << "," << c.y;
  }
}

TEST(PointerHover, HandlesOfTheSelectedAnnotationAndOfTheFrameSetTheirCursors) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture()));
  v.Page().selcomment = 1;  // the square
  const QPoint tl = v.Pixel(100, 550) - QPoint(10, 10);
  struct Case {
    int view;
    int cursor;
  };
  // The top-left handle: code 1; a quarter turn swaps the diagonals.
  for (const Case& c : {Case{0, 1}, Case{1, 2}}) {
    v.form.viewrotation = c.view;
    v.Repaint();
    int ux = tl.x(), uy = tl.y();
    // Back into the view: the page painted turned.
    const int W = v.Page().pixwidth;
    const QPoint at = c.view == 0 ? tl : QPoint(uy, W - 1 - ux);
    v.MoveTo(QPoint(v.Page().paintposx, v.Page().paintposy) + at);
    EXPECT_EQ(v.form.dragmod, 1) << c.view;
    EXPECT_EQ(v.form.pageviewcursor, c.cursor) << c.view;
  }
  v.form.viewrotation = 0;
  v.Repaint();
  // A handle of the selection frame wins over everything and counts as found; the band and a
  // selected object take the hand.
  v.Page().selcomment = 0;
  v.form.globalselected = true;
  v.form.globalrrepage = 1;
  v.form.globalrre = TScreenRect{600, 600, 700, 700};
  struct Frame {
    QPoint at;
    int dragmod2, cursor;
    bool found;
  };
  const Frame frames[] = {{{700, 600}, 2, 2, true}, {{650, 700}, 6, 6, true}, {{611, 650}, 0, 9, true},
                          {{612, 650}, 0, -2, false}};
  for (const Frame& f : frames) {
    v.Move(f.at);
    EXPECT_EQ(v.form.dragmod2, f.dragmod2) << f.at.x() << "," << f.at.y();
    EXPECT_EQ(v.form.pageviewcursor, f.cursor) << f.at.x() << "," << f.at.y();
    EXPECT_EQ(MoveState(v.form).hoverfound, f.found) << f.at.x() << "," << f.at.y();
  }
  // A selected object under the pointer: the hand, found.
  v.form.globalselected = false;
  const int run = v.Find(kObjText);
  v.form.texte[static_cast<uint32_t>(run)].selected = true;
  v.Move(v.Pixel(90, 707));
  EXPECT_EQ(v.form.pageviewcursor, 9);
  EXPECT_TRUE(MoveState(v.form).hoverfound);
}

TEST(PointerHover, VerticesOfSelectedPathsAndPathHighlights) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture()));
  const int curve = v.Find(kObjPath, 2);
  ASSERT_GE(curve, 0);
  // Paths are highlighted only while vertices show.
  v.form.ShowVertexesCheck->setChecked(false);
  v.Move(v.Pixel(200, 200));
  EXPECT_FALSE(MoveState(v.form).hoverfound);
  v.form.ShowVertexesCheck->setChecked(true);
  v.Move(v.Pixel(200, 200));
  EXPECT_TRUE(MoveState(v.form).hoverfound);
  // A selected curve's control point far from the line: the cross-hair.
  v.form.texte[static_cast<uint32_t>(curve)].selected = true;
  v.Move(v.Pixel(100, 160) + QPoint(2, -2));
  EXPECT_TRUE(MoveState(v.form).hoverfound);
  EXPECT_EQ(v.form.pageviewcursor, -3);
}

TEST(PointerHover, CursorNumbersOfThePlatform) {
  MoveView v;
  const std::pair<int, Qt::CursorShape> cases[] = {{-2, Qt::ArrowCursor},   {-3, Qt::CrossCursor},
                                                   {-4, Qt::IBeamCursor},   {-7, Qt::SizeVerCursor},
                                                   {-9, Qt::SizeHorCursor}, {-12, Qt::DragMoveCursor},
                                                   {-14, Qt::SplitHCursor}, {-15, Qt::SplitVCursor},
                                                   {9, Qt::PointingHandCursor}};
  for (const auto& [number, shape] : cases) {
    EXPECT_EQ(v.form.CursorNumber(number).shape(), shape) << number;
    v.form.setcursor_(number);
    EXPECT_EQ(v.form.PaintBox1->cursor().shape(), shape) << number;
  }
}

// ---------------------------------------------------------------- selection commands

TEST(SelectionCommands, SelectAllTakesWhatTheFilterAdmits) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture()));
  struct Case {
    const char* filter;
    std::vector<uint8_t> kinds;
  };
  // The square, the line, the curve and the clip's rectangle; the picture and the form.
  const std::vector<uint8_t> paths(4, kObjPath), pictures(2, kObjPicture);
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<uint8_t> text{kObjText};
  const Case cases[] = {{"selectallcheck", join({text, paths, pictures})},
                        {"SelectTextCheck", text},
                        {"SelectGraphicsCheck", paths},
                        {"SelectPicturesCheck", pictures},
                        {"SelectTextandGraphics", join({text, paths})},
                        {"SelectTextandPictures", join({text, pictures})},
                        {"SelectGraphicsandPictures", join({paths, pictures})},
                        {"SelectKommentsAction", {}}};
  for (const Case& c : cases) {
    v.Check(c.filter);
    v.Page().selcomment = 1;
    v.form.Act(QStringLiteral("EditSelectall1"))->trigger();
    EXPECT_EQ(v.SelectedKinds(), c.kinds) << c.filter;
    EXPECT_EQ(v.Page().selcomment, 0) << c.filter;  // every selection cleared first
    // Twice in a row: the same.
    EditSelectall1Click(v.form);
    EXPECT_EQ(v.SelectedKinds(), c.kinds) << c.filter;
  }
  v.Check("selectallcheck");
  // Frames: the line of width 0 is 2 units high; the curve by its Bezier bounds, not its
  // control points.
  EditSelectall1Click(v.form);
  const TTextMarkInt& line = v.form.texte[static_cast<uint32_t>(v.Find(kObjPath, 1))].selectedhhrect;
  EXPECT_EQ(std::abs(line.y3 - line.y1), v.Pixel(0, 199).y() - v.Pixel(0, 201).y());
  const TTextMarkInt& curve = v.form.texte[static_cast<uint32_t>(v.Find(kObjPath, 2))].selectedhhrect;
  EXPECT_EQ(std::min(curve.y1, curve.y3), v.Pixel(0, 145.5).y());
  // Select nothing clears it all.
  v.form.Act(QStringLiteral("EditSelectnothing1"))->trigger();
  EXPECT_TRUE(v.SelectedKinds().empty());
}

TEST(SelectionCommands, ARunWithoutCharactersLeavesTheFrameAroundWhatIsPainted) {
  // The empty runs far from the text stand for what a move leaves to keep its line in place;
  // the frame must be the one of the text alone.
  TScreenRect alone{};
  for (const char* empty : {"", " 300 -500 Td () Tj", " [()-38196.7] TJ"}) {
    MoveView v;
    ASSERT_TRUE(v.Open(minipdf::HelveticaPage(std::string("BT /F1 20 Tf 72 700 Td (AAAA) Tj") + empty + " ET")));
    v.form.Act(QStringLiteral("EditSelectall1"))->trigger();
    v.Repaint();
    ASSERT_TRUE(v.form.globalselected) << empty;
    const TScreenRect r = v.form.globalrre;
    if (!*empty) {
      alone = r;
      EXPECT_LT(r.bottom - r.top, 60);
      continue;
    }
    EXPECT_EQ(std::make_tuple(r.left, r.top, r.right, r.bottom), std::make_tuple(alone.left, alone.top, alone.right, alone.bottom))
        << empty;
  }
}

TEST(SelectionCommands, LineColourMatchesWithinTen) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture()));
  struct Case {
    QColor swatch;
    bool takes;
  };
  // The line is stroked in 200, 10, 10.
  const Case cases[] = {{QColor(209, 1, 19), true}, {QColor(210, 1, 19), false}, {QColor(200, 10, 5), true}, {QColor(200, 10, 0), false}};
  const int line = v.Find(kObjPath, 1);
  for (const Case& c : cases) {
    v.form.Shape1->SetBrushColor(c.swatch);
    v.form.Act(QStringLiteral("SelectLineColorBtn"))->trigger();
    EXPECT_EQ(v.form.texte[static_cast<uint32_t>(line)].selected, c.takes) << c.swatch.name().toStdString();
    EXPECT_EQ(v.SelectedKinds().size(), c.takes ? 1u : 0u) << c.swatch.name().toStdString();
  }
}

TEST(SelectionCommands, InvertSelectionOfAnnotationsAndCommandStates) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture()));
  v.Annot(1).selected = true;
  v.Page().selcomment = 2;
  v.form.Act(QStringLiteral("InvertSelection"))->trigger();
  EXPECT_EQ((std::vector<bool>{v.Annot(0).selected, v.Annot(1).selected, v.Annot(2).selected, v.Annot(3).selected}),
            (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(v.Page().selcomment, 4);
  // Only annotations selected: among the object commands only Delete is enabled (a command
  // whose work does not exist yet stays disabled).
  auto state = [&](const char* name, bool on) {
    QAction* a = v.form.Act(QString::fromLatin1(name));
    EXPECT_EQ(a->isEnabled(), on && !a->property("unbound").toBool()) << name;
  };
  state("EditDelete1", true);
  state("RotateAction", false);
  state("EditCopy1", false);
  // Inverting again leaves none selected: no annotation is Delete's to remove.
  InvertSelectionExecute(v.form);
  InvertSelectionExecute(v.form);
  for (int i = 0; i < 4; ++i) v.Annot(i).selected = true;
  InvertSelectionExecute(v.form);
  EXPECT_EQ(v.Page().selcomment, 0);
  state("EditDelete1", false);
  // Page objects selected: the commands follow.
  EditSelectall1Click(v.form);
  for (const char* name : {"EditDelete1", "CopyTextAction", "EditCopy1", "CutBtn", "RotateAction", "FlipSelected"})
    state(name, true);
}

TEST(SelectionCommands, AWindowWithoutADocumentHasNothingToActOn) {
  MoveView v;
  for (const char* name : {"EditDelete1", "EditSelectnothing1", "EditCopy1", "CutBtn", "RotateAction", "CopytoOtherFile"})
    EXPECT_FALSE(v.form.Act(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST(SelectionCommands, SelectionToolIsThePointerGroupsF6) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture()));
  v.Tool("HandBtn");
  QAction* tool = v.form.Act(QStringLiteral("Selection1"));
  EXPECT_EQ(tool->shortcut(), QKeySequence(Qt::Key_F6));
  Selection1Click(v.form);
  EXPECT_TRUE(tool->isChecked());
  EXPECT_TRUE(v.form.ZeigerBtnchecked);
}

// ---------------------------------------------------------------- painting and double click

TEST(SelectionPainting, RotateFrameShowsCentreAndHandlesOnlyWhenNotDragging) {
  MoveView v;
  QImage img(200, 200, QImage::Format_RGB32);
  for (int draging : {0, 1}) {
    img.fill(Qt::white);
    gdi::TCanvas canvas(&img);
    v.form.draging = draging;
    v.form.globalrre = TScreenRect{40, 40, 160, 140};
    v.form.needtosetrotx = true;
    v.form.markrecrotate(canvas, v.form.globalrre);
    canvas.ReleasePainter();
    EXPECT_EQ((std::pair{v.form.inmoveselectedRotX, v.form.inmoveselectedRotY}), (std::pair{100, 90}));
    EXPECT_EQ(QColor(img.pixel(100, 90)), QColor(Qt::black)) << draging;  // the centre dot
    EXPECT_EQ(QColor(img.pixel(100, 40)).value(), 0) << draging;         // the frame
    // A corner handle's picture reaches 13 pixels inside the frame.
    bool handle = false;
    for (int x = 41; x < 54; ++x)
      for (int y = 41; y < 54; ++y) handle |= QColor(img.pixel(x, y)).value() < 160;
    EXPECT_EQ(handle, draging == 0);
  }
}

TEST(PointerDoubleClick, TogglesTheSelectedAnnotationsPopUpOnly) {
  MoveView v;
  ASSERT_TRUE(v.Open(MoveFixture()));
  ASSERT_NE(AnnotationForm, nullptr);
  struct Case {
    int selcomment;
    bool toggles;
  };
  for (const Case& c : {Case{1, true}, Case{2, false}, Case{0, false}}) {
    v.Page().selcomment = c.selcomment;
    const bool before = AnnotationForm->OpenUpCheck->isChecked();
    v.form.PaintBox1DblClick();
    EXPECT_TRUE(v.form.wasadoubleclick);
    EXPECT_EQ(AnnotationForm->OpenUpCheck->isChecked() != before, c.toggles) << c.selcomment;
    v.form.wasadoubleclick = false;
  }
}

}  // namespace
