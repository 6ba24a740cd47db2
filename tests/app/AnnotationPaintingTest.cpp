// Annotations and fields painted over the page: from their appearance streams (compared with
// Poppler's render of the same file) or by the program's own drawing from their fields, and the
// selection feedback in the status bar. Pages are painted through the picture destination at
// 72 dpi, so a page unit is a pixel and y runs down from the page top (792).
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QLabel>
#include <string>
#include <utility>
#include <vector>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "platform/gdi/GdiFonts.h"
#include "render/DibImage.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// One 612 x 792 page with the given content and annotation objects (numbered from 5 on, after
// catalog, page tree, page and content); `more` are further objects after the annotations.
std::string AnnotatedPage(const std::string& content, const std::vector<std::string>& annots,
                          const std::vector<std::string>& more = {}, const std::string& catalogextra = "") {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R " + catalogextra + " >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string refs;
  for (size_t i = 0; i < annots.size(); ++i) refs += std::to_string(5 + i) + " 0 R ";
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [" + refs +
        "] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
  d.Add(minipdf::Stream("", content));
  for (const std::string& a : annots) d.Add(a);
  for (const std::string& m : more) d.Add(m);
  return d.Build();
}

struct Painted {
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  std::filesystem::path file;
  Painted() { gdi::SetScreenLogPixels(96); }
  bool Open(const std::string& bytes) {
    file = dir / "annots.pdf";
    testsupport::WriteBytes(file, bytes);
    const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    form.ZeigerBtnchecked = false;  // no tool: no field borders of the tools
    return form.openthePDFnow(file);
  }
  QImage Picture() {
    gdi::TCanvas nowhere;
    bool again = true;
    for (int pass = 0; again && pass < 3; ++pass) form.PaintPage(nowhere, 1, 75, false, 1, 0, 0, again, nullptr, false, true);
    return DibImage(form.theconvertdib).convertToFormat(QImage::Format_RGB32);
  }
  // Poppler's render of the file with its annotations, at 72 dpi.
  QImage Poppler() {
    const auto stem = dir / "pop";
    EXPECT_EQ(testsupport::Run({"pdftoppm", "-r", "72", "-png", "-singlefile", file.string(), stem.string()}).status, 0);
    return QImage(QString::fromStdString(stem.string() + ".png")).convertToFormat(QImage::Format_RGB32);
  }
};

bool Near(QRgb c, int r, int g, int b, int tol = 40) {
  return std::abs(qRed(c) - r) <= tol && std::abs(qGreen(c) - g) <= tol && std::abs(qBlue(c) - b) <= tol;
}

}  // namespace

TEST(AnnotationPainting, AppearanceWithAnOffsetBoxLandsOnItsRectangleAsPopplerShowsIt) {
  // The box starts at (50, 30): the appearance is moved onto the rectangle's lower-left corner.
  Painted p;
  ASSERT_TRUE(p.Open(AnnotatedPage(
      "", {"<< /Type /Annot /Subtype /Square /Rect [100 600 200 650] /AP << /N 6 0 R >> >>"},
      {minipdf::Stream("/Type /XObject /Subtype /Form /BBox [50 30 150 80]", "1 0 0 rg 50 30 100 50 re f")})));
  const QImage ours = p.Picture(), pop = p.Poppler();
  EXPECT_EQ(p.form.annotsfromappearance, 1);
  EXPECT_EQ(p.form.annotsowndrawn, 0);
  struct Probe {
    int x, y;
    bool red;
  };
  for (const Probe pr : {Probe{105, 145, true}, Probe{195, 188, true}, Probe{150, 167, true}, Probe{95, 167, false},
                         Probe{150, 137, false}}) {
    EXPECT_EQ(Near(ours.pixel(pr.x, pr.y), 255, 0, 0), pr.red) << pr.x << "," << pr.y;
    EXPECT_EQ(Near(pop.pixel(pr.x, pr.y), 255, 0, 0), pr.red) << "poppler " << pr.x << "," << pr.y;
  }
}

TEST(AnnotationPainting, HighlightBurnsThePaperAndKeepsTheTextBlack) {
  Painted p;
  // A black bar as "text" from x 100 to 200, y 700 to 712; the quadrilateral covers 96..204 x
  // 696..716 in page units.
  ASSERT_TRUE(p.Open(AnnotatedPage("0 g 100 700 100 12 re f",
                                   {"<< /Type /Annot /Subtype /Highlight /Rect [96 696 204 716] /C [1 1 0] "
                                    "/QuadPoints [96 716 204 716 96 696 204 696] >>"})));
  const QImage ours = p.Picture();
  EXPECT_EQ(p.form.annotsowndrawn, 1);
  EXPECT_TRUE(Near(ours.pixel(98, 792 - 706), 255, 255, 0, 5));  // paper turns yellow
  EXPECT_TRUE(Near(ours.pixel(150, 792 - 706), 0, 0, 0, 5));     // the text stays black
  EXPECT_TRUE(Near(ours.pixel(150, 792 - 730), 255, 255, 255, 5));
  // The caps: 20 pixels high widens by 4 with round ends.
  EXPECT_TRUE(Near(ours.pixel(93, 792 - 706), 255, 255, 0, 5));
  EXPECT_TRUE(Near(ours.pixel(92, 792 - 716 + 1), 255, 255, 255, 5));
}

TEST(AnnotationPainting, CheckBoxShowsTheStreamOfItsState) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "checked" : "unchecked");
    Painted p;
    ASSERT_TRUE(p.Open(AnnotatedPage(
        "", {"<< /Type /Annot /Subtype /Widget /FT /Btn /T (cb) /Rect [100 600 140 640] /V " +
             std::string(on ? "/Yes" : "/Off") + " /AS " + (on ? "/Yes" : "/Off") +
             " /MK << /BG [0 0 1] >> /AP << /N << /Yes 6 0 R /Off 7 0 R >> >> >>"},
        {minipdf::Stream("/BBox [0 0 40 40]", "1 0 0 rg 5 5 30 30 re f"), minipdf::Stream("/BBox [0 0 40 40]", "")})));
    EXPECT_EQ(p.form.pages[0].annots->Count(), 1u);
    const QImage ours = p.Picture();
    const QRgb centre = ours.pixel(120, 792 - 620);
    // Only the state's stream: the /Off one is empty, and no background of /MK is drawn.
    EXPECT_EQ(p.form.annotsfromappearance, 1);
    EXPECT_EQ(p.form.annotsowndrawn, 0);
    EXPECT_TRUE(Near(centre, 255, on ? 0 : 255, on ? 0 : 255, 5));
  }
}

TEST(AnnotationPainting, RadioButtonShowsTheStreamOfItsOnStateWhateverItsName) {
  Painted p;
  ASSERT_TRUE(p.Open(AnnotatedPage(
      "", {"<< /Type /Annot /Subtype /Widget /Rect [100 600 140 640] /Parent 7 0 R /AS /Two "
           "/AP << /N << /Two 8 0 R /Off 9 0 R >> >> >>",
           "<< /Type /Annot /Subtype /Widget /Rect [200 600 240 640] /Parent 7 0 R /AS /Off "
           "/AP << /N << /Three 8 0 R /Off 9 0 R >> >> >>"},
      {"<< /FT /Btn /Ff 49152 /T (r) /V /Two /Kids [5 0 R 6 0 R] >>",
       minipdf::Stream("/BBox [0 0 40 40]", "1 0 0 rg 5 5 30 30 re f"),
       minipdf::Stream("/BBox [0 0 40 40]", "0 0 1 RG 2 w 2 2 36 36 re S")})));
  const QImage ours = p.Picture();
  EXPECT_EQ(p.form.annotsfromappearance, 2);
  EXPECT_TRUE(Near(ours.pixel(120, 792 - 620), 255, 0, 0, 5));    // on: the mark
  EXPECT_TRUE(Near(ours.pixel(220, 792 - 620), 255, 255, 255, 5)); // off: the frame only
  EXPECT_TRUE(Near(ours.pixel(202, 792 - 620), 0, 0, 255, 40));
}

TEST(AnnotationPainting, HiddenAnnotationsAndClosedPopupsAreListedButNotShown) {
  Painted p;
  ASSERT_TRUE(p.Open(AnnotatedPage(
      "", {"<< /Type /Annot /Subtype /Square /Rect [100 600 200 700] /F 2 /IC [1 0 0] /AP << /N 8 0 R >> >>",
           "<< /Type /Annot /Subtype /Square /Rect [300 600 400 700] /F 2 /IC [1 0 0] >>",
           "<< /Type /Annot /Subtype /Popup /Rect [100 400 200 500] /AP << /N 8 0 R >> >>"},
      {minipdf::Stream("/BBox [0 0 100 100]", "1 0 0 rg 0 0 100 100 re f")})));
  EXPECT_EQ(p.form.pages[0].annots->Count(), 3u);
  const QImage ours = p.Picture();
  EXPECT_EQ(p.form.annotsfromappearance + p.form.annotsowndrawn, 0);
  for (const auto& [x, y] : {std::pair{150, 650}, {350, 650}, {150, 450}})
    EXPECT_TRUE(Near(ours.pixel(x, 792 - y), 255, 255, 255, 5)) << x << " " << y;
}

TEST(AnnotationPainting, OwnDrawingOfShapes) {
  {
    SCOPED_TRACE("a square with an appearance is painted from its stream as it stands, whatever its /CA");
    Painted p;
    ASSERT_TRUE(p.Open(AnnotatedPage(
        "", {"<< /Type /Annot /Subtype /Square /Rect [100 600 200 700] /C [0 0 1] /IC [1 0 0] /CA 0.5 "
             "/BS << /W 2 >> /AP << /N 6 0 R >> >>"},
        {minipdf::Stream("/BBox [0 0 100 100]", "0 1 0 rg 0 0 100 100 re f")})));
    const QImage ours = p.Picture();
    EXPECT_EQ(p.form.annotsfromappearance, 1);
    // Poppler and MuPDF paint the stream's green solid: /CA weighs only a drawing of their own.
    EXPECT_TRUE(Near(ours.pixel(150, 792 - 650), 0, 255, 0, 6));
  }
  {
    SCOPED_TRACE("own drawing: /CA, a border width from /Border, none for width 0");
    Painted p;
    ASSERT_TRUE(p.Open(AnnotatedPage(
        "", {"<< /Type /Annot /Subtype /Square /Rect [100 600 200 700] /C [0 0 1] /IC [1 0 0] /CA 0.5 "
             "/Border [0 0 10] >>",
             "<< /Type /Annot /Subtype /Square /Rect [300 600 400 700] /C [0 0 1] /IC [1 0 0] /Border [0 0 0] >>"})));
    const QImage ours = p.Picture();
    EXPECT_EQ(p.form.annotsowndrawn, 2);
    EXPECT_TRUE(Near(ours.pixel(150, 792 - 650), 255, 128, 128, 6));  // red at alpha 0.5
    EXPECT_TRUE(Near(ours.pixel(105, 792 - 650), 128, 128, 255, 6));  // the border, inside the rectangle
    EXPECT_TRUE(Near(ours.pixel(98, 792 - 650), 255, 255, 255, 6));
    EXPECT_TRUE(Near(ours.pixel(301, 792 - 650), 255, 0, 0, 6));      // no border
  }
  {
    SCOPED_TRACE("text markup: one point wide lines, a zigzag for Squiggly");
    Painted p;
    const std::string quad = "/QuadPoints [100 720 300 720 100 700 300 700]";
    ASSERT_TRUE(p.Open(AnnotatedPage(
        "", {"<< /Type /Annot /Subtype /Underline /Rect [100 700 300 720] /C [0 0 1] " + quad + " >>",
             "<< /Type /Annot /Subtype /Squiggly /Rect [100 600 300 620] /C [0 0 1] "
             "/QuadPoints [100 620 300 620 100 600 300 600] >>"})));
    const QImage ours = p.Picture();
    // Rows a line tints at one column: a one-point line covers one row, or two half.
    auto tinted = [&](int x, int y0, int y1) {
      int n = 0;
      for (int y = y0; y < y1; ++y) n += qRed(ours.pixel(x, y)) < 200;
      return n;
    };
    EXPECT_GE(tinted(200, 792 - 706, 792 - 694), 1);
    EXPECT_LE(tinted(200, 792 - 706, 792 - 694), 2);
    EXPECT_GE(tinted(201, 792 - 606, 792 - 594), 1);
    EXPECT_TRUE(Near(ours.pixel(200, 792 - 612), 255, 255, 255, 5));  // no grey box
  }
  {
    SCOPED_TRACE("ink strokes are separate figures");
    Painted p;
    ASSERT_TRUE(p.Open(AnnotatedPage(
        "", {"<< /Type /Annot /Subtype /Ink /Rect [90 590 310 710] /C [0 0 0] /BS << /W 3 >> "
             "/InkList [[100 600 200 600] [300 700 300 600]] >>"})));
    const QImage ours = p.Picture();
    EXPECT_TRUE(Near(ours.pixel(150, 192), 0, 0, 0, 10));   // first stroke
    EXPECT_TRUE(Near(ours.pixel(300, 150), 0, 0, 0, 10));   // second stroke
    EXPECT_TRUE(Near(ours.pixel(250, 142), 255, 255, 255, 10));  // no line from (200,600) to (300,700)
  }
  {
    SCOPED_TRACE("a cloudy polygon is filled inside and scalloped outside");
    Painted p;
    ASSERT_TRUE(p.Open(AnnotatedPage(
        "", {"<< /Type /Annot /Subtype /Polygon /Rect [100 400 400 700] /C [0 0 0] /IC [0 1 0] "
             "/BE << /S /C /I 2 >> /Vertices [150 450 350 450 350 650 150 650] >>"})));
    const QImage ours = p.Picture();
    EXPECT_TRUE(Near(ours.pixel(250, 792 - 550), 0, 255, 0, 5));
    // Scallops of radius R(72 x 25 / 72) = 25 stand out of the left edge at x = 150.
    EXPECT_TRUE(Near(ours.pixel(140, 792 - 550 + 12), 0, 255, 0, 5) || Near(ours.pixel(140, 792 - 550), 0, 255, 0, 5));
    EXPECT_TRUE(Near(ours.pixel(110, 792 - 550), 255, 255, 255, 5));
  }
}

TEST(AnnotationPainting, SelectedAnnotationShowsPositionAndSizeInTheStatusBar) {
  Painted p;
  // 1 inch from the left, 2 inches from the top, 3 by 0.5 inches.
  ASSERT_TRUE(p.Open(AnnotatedPage("", {"<< /Type /Annot /Subtype /Square /Rect [72 612 288 648] /C [0 0 1] >>"})));
  p.form.pages[0].selcomment = 1;
  p.Picture();
  ASSERT_TRUE(p.form.StatusPanel0);
  EXPECT_EQ(p.form.StatusPanel0->text(), QStringLiteral("From (1.00 inch, 2.00 inch) - Width/Height:(3.00 inch x 0.50 inch)"));
}

TEST(AnnotationPainting, FieldsWithoutAppearanceShowNothingUnlessTheFormAsksForAppearances) {
  Painted p;
  ASSERT_TRUE(p.Open(AnnotatedPage(
      "", {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [100 500 300 520] /V (MMMM) "
           "/MK << /BG [1 0 0] /BC [0 0 1] >> /DA (0 g /Helv 0 Tf) >>"})));
  const QImage ours = p.Picture();
  EXPECT_EQ(p.form.annotsowndrawn, 0);
  for (int x = 100; x < 300; x += 7) EXPECT_TRUE(Near(ours.pixel(x, 792 - 510), 255, 255, 255, 5)) << x;
}

TEST(AnnotationPainting, FieldsWithoutAppearanceShowTheirValues) {
  Painted p;
  // At 72 dpi a list row is T(1 x 12) = 12 pixels: a box 40 pixels high holds three rows.
  ASSERT_TRUE(p.Open(AnnotatedPage(
      "", {"<< /Type /Annot /Subtype /Widget /FT /Ch /T (list) /Rect [100 600 200 640] /V (b) "
           "/Opt [(a) (b) (c) (d) (e)] /DA (0 g /Helv 0 Tf) >>",
           "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (combo) /Rect [300 600 400 620] /V (zz) "
           "/Opt [(a) (b)] >>",
           "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [100 500 300 520] /V (MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM) "
           "/DA (1 0 0 rg /Helv 0 Tf) >>"},
      {}, "/AcroForm << /Fields [5 0 R 6 0 R 7 0 R] /NeedAppearances true >>")));
  const QImage ours = p.Picture();
  EXPECT_EQ(p.form.annotsowndrawn, 3);
  // The chosen row comes first, marked; below it the options after it.
  EXPECT_TRUE(Near(ours.pixel(195, 792 - 640 + 6), 51, 153, 255, 5));
  EXPECT_TRUE(Near(ours.pixel(195, 792 - 640 + 20), 255, 255, 255, 5));
  auto dark = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += qRed(ours.pixel(x, y)) < 128 && qGreen(ours.pixel(x, y)) < 128;
    return n;
  };
  EXPECT_GT(dark(101, 792 - 640 + 13, 200, 792 - 640 + 25), 0);  // "c" in the second row
  EXPECT_EQ(dark(301, 792 - 620 + 1, 400, 792 - 600), 0);          // a combo value no option has
  // A single-line text field in its text colour stops at the far edge.
  int red = 0, past = 0;
  for (int y = 792 - 520; y < 792 - 500; ++y) {
    for (int x = 100; x < 300; ++x) red += Near(ours.pixel(x, y), 255, 0, 0, 60);
    for (int x = 300; x < 320; ++x) past += Near(ours.pixel(x, y), 255, 0, 0, 60);
  }
  EXPECT_GT(red, 50);
  EXPECT_EQ(past, 0);
}

// Kids paint the kind, value, options and text colour of their field, wherever it stands: a radio
// group on two pages shows its chosen button on the second page, and a list box holding several
// values marks the first.
TEST(AnnotationPainting, KidsPaintTheirFieldsValueAndKind) {
  Painted p;
  minipdf::Document d;
  // The list box has no appearance: the form asks for fields to be drawn from their values.
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R 9 0 R] /NeedAppearances true >> >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 8 0 R] >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R] >>");
  const std::string ap = " /AP << /N << /%s 10 0 R /Off 11 0 R >> >> /MK << /BG [0 0 1] >> /AS /Off >>";
  auto widget = [&](const std::string& state, const std::string& rect) {
    std::string a = "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /Rect [" + rect + "]" + ap;
    return a.replace(a.find("%s"), 2, state);
  };
  d.Add(widget("A", "100 600 140 640"));  // 5, page 1
  d.Add(widget("B", "100 600 140 640"));  // 6, page 2
  d.Add("<< /FT /Btn /Ff 49152 /T (group) /V /B /Kids [5 0 R 6 0 R] >>");
  d.Add("<< /Type /Annot /Subtype /Widget /Parent 9 0 R /Rect [300 600 400 640] >>");  // 8, page 1
  d.Add("<< /FT /Ch /Ff 2097152 /T (list) /Opt [(a) (b) (c)] /V [(b) (c)] /Kids [8 0 R] >>");
  d.Add(minipdf::Stream("/BBox [0 0 40 40]", "1 0 0 rg 5 5 30 30 re f"));
  d.Add(minipdf::Stream("/BBox [0 0 40 40]", ""));
  ASSERT_TRUE(p.Open(d.Build()));
  auto paint = [&](int32_t page) {
    gdi::TCanvas nowhere;
    bool again = true;
    for (int pass = 0; again && pass < 3; ++pass)
      p.form.PaintPage(nowhere, page, 75, false, 1, 0, 0, again, nullptr, false, true);
    return DibImage(p.form.theconvertdib).convertToFormat(QImage::Format_RGB32);
  };
  const QImage first = paint(1);
  EXPECT_TRUE(Near(first.pixel(120, 792 - 620), 255, 255, 255, 5));  // not chosen: its empty /Off stream
  EXPECT_TRUE(Near(first.pixel(395, 792 - 640 + 6), 51, 153, 255, 5));  // "b" marked
  EXPECT_TRUE(Near(first.pixel(395, 792 - 640 + 20), 255, 255, 255, 5));  // "c" not
  const QImage second = paint(2);
  EXPECT_EQ(p.form.annotsfromappearance, 1);
  EXPECT_TRUE(Near(second.pixel(120, 792 - 620), 255, 0, 0, 5));  // the chosen button's stream
}

// Beveled and inset radio buttons without appearances, drawn by the program as Poppler draws them:
// without a caption rings (the border colour's, and inside it the light and dark halves split on
// the diagonals) over a square background; with a caption the square frame's two bands.
TEST(AnnotationPainting, BeveledRadioButtonsDrawnAsPopplerDrawsThem) {
  Painted p;
  const std::string kid = "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /F 4 /AS /Off /MK << /BC [0 0 1] /BG [1 1 0] ";
  ASSERT_TRUE(p.Open(AnnotatedPage(
      "", {kid + ">> /BS << /W 8 /S /B >> /Rect [100 600 200 700] >>",
           kid + "/CA (l) >> /BS << /W 8 /S /I >> /Rect [300 600 400 700] >>"},
      {"<< /FT /Btn /Ff 49152 /T (pick) /V /Off /Kids [5 0 R 6 0 R] >>"},
      "/AcroForm << /Fields [7 0 R] /NeedAppearances true >>")));
  struct TSample {
    const char* where;
    int x, y;  // page units
    int r, g, b;
  };
  // Centre 150 650, radius 50: the border's ring at 46..50, the half rings at 42..46.
  const TSample samples[] = {
      {"ring, left", 102, 650, 0, 0, 255},        {"ring, top", 150, 698, 0, 0, 255},
      {"half ring, left", 106, 650, 128, 128, 255}, {"half ring, top", 150, 694, 128, 128, 255},
      {"half ring, right", 194, 650, 0, 0, 128},  {"half ring, bottom", 150, 606, 0, 0, 128},
      {"inside", 150, 650, 255, 255, 0},          {"corner", 102, 698, 255, 255, 0},
      {"band, top", 350, 696, 0, 0, 128},         {"band, left", 304, 650, 0, 0, 128},
      {"band, bottom", 350, 604, 128, 128, 255},  {"band, right", 396, 650, 128, 128, 255},
  };
  const QImage ours = p.Picture();
  const QImage poppler = p.Poppler();
  ASSERT_FALSE(poppler.isNull());
  for (const TSample& s : samples) {
    const int y = 792 - s.y;
    EXPECT_TRUE(Near(poppler.pixel(s.x, y), s.r, s.g, s.b)) << "Poppler, " << s.where;
    EXPECT_TRUE(Near(ours.pixel(s.x, y), s.r, s.g, s.b))
        << "ours, " << s.where << ": " << qRed(ours.pixel(s.x, y)) << " " << qGreen(ours.pixel(s.x, y)) << " "
        << qBlue(ours.pixel(s.x, y));
  }
}

// A checked box drawn by the program shows the ZapfDingbats glyph its caption (/MK /CA) names, as
// the stream a save writes for it does; the cross-or-tick option decides only for a box without
// one.
TEST(AnnotationPainting, CheckBoxCaptionNamesItsMark) {
  auto paint = [](const std::string& mk, bool crossoption) {
    Painted p;
    EXPECT_TRUE(p.Open(AnnotatedPage(
        "", {"<< /Type /Annot /Subtype /Widget /FT /Btn /T (c) /Rect [100 600 140 640] /F 4 /V /Yes /AS /Yes " + mk +
             " >>"},
        {}, "/AcroForm << /Fields [5 0 R] /NeedAppearances true >>")));
    QAction* cross = p.form.Act(QStringLiteral("AnnotationsFormsKreuzanstattHakenfrdieAnkreufelderverwenden1"));
    EXPECT_NE(cross, nullptr);
    if (cross) cross->setChecked(crossoption);
    const QImage page = p.Picture();
    EXPECT_EQ(p.form.annotsowndrawn, 1);
    return page.copy(90, 792 - 650, 60, 60);
  };
  const QImage tickCaption = paint("/MK << /CA (4) >>", true);
  const QImage tickOption = paint("", false);
  const QImage crossOption = paint("", true);
  EXPECT_EQ(tickCaption, tickOption);
  EXPECT_NE(tickCaption, crossOption);
  EXPECT_EQ(paint("/MK << /CA (5) >>", false), crossOption);
}
