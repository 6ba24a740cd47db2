// New vector objects, print marks and page-number text written from the main window's controls,
// saved and read back by qpdf, MuPDF's trace and Poppler; text added at a press or from the page
// view's menu; end-point markers and snapping.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QToolButton>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AddTextForm.h"
#include "app/ColorShape.h"
#include "app/ObjectValueDialogs.h"
#include "app/OpenPDFForm.h"
#include "app/PageViewTestSupport.h"
#include "app/Texts.h"
#include "support/PopplerPage.h"

using namespace vellumor;
using testsupport::PageContent;

namespace {

// A blue square from 400 to 500 on both axes. The pixel checks at (450, 450) hit its middle, so
// blue there shows that the old content still paints after an edit.
const char* const kCrOldContent = "0 0 1 rg 400 400 100 100 re f";

// Pages of the given boxes and turns, each with the content above and the font F1.
std::string CrPdf(const std::vector<std::string>& pageextras, const std::string& content = kCrOldContent) {
  // The object numbers are written by hand and depend on the order of the Add calls: catalog 1,
  // page tree 2, content 3, pages from 4 on. An object added in between would break these
  // references.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Two pages give "4 0 R 5 0 R ", the numbers the last loop's Add calls will take.
  for (size_t i = 0; i < pageextras.size(); ++i) kids += std::to_string(4 + i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageextras.size()) + " >>");
  // One stream serves every page, so a test that marks several pages starts from identical content
  // on each.
  d.Add(minipdf::Stream("", content));
  for (const std::string& extra : pageextras)
    d.Add("<< /Type /Page /Parent 2 0 R " + extra +
          " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
          "/WinAnsiEncoding >> >> >> /Contents 3 0 R >>");
  return d.Build();
}

const std::string kCrLetter = "/MediaBox [0 0 612 792]";

// The paths of MuPDF's trace of one page: each a list of its points, curves as their end point,
// with whether it was stroked.
struct TCrPath {
  bool stroke = false;
  int curves = 0;
  std::vector<std::pair<double, double>> points;
};

// Points come back as the path operators gave them, without the page's transform, so tests can
// compare them with the coordinates they set, even on a turned page. A close adds no point: a
// rectangle has four points, not five.
std::vector<TCrPath> CrTrace(const std::filesystem::path& file, int page) {
  const std::string out = testsupport::Run({"mutool", "trace", file.string(), std::to_string(page)}).out;
  std::vector<TCrPath> paths;
  std::istringstream in(out);
  // The optional 3 lets one pattern serve both forms: x and y of a move or line, x3 and y3 of a
  // curve. A curve's x1 and x2 are skipped because neither fits x(3?)=, and \2 makes the y carry
  // the same suffix as the x.
  const std::regex point(R"re(<(moveto|lineto|curveto)[^>]*?x(3?)="([-0-9.e]+)" y\2="([-0-9.e]+)")re");
  for (std::string line; std::getline(in, line);) {
    if (line.find("<stroke_path") != std::string::npos || line.find("<fill_path") != std::string::npos) {
      paths.emplace_back();
      paths.back().stroke = line.find("<stroke_path") != std::string::npos;
      continue;
    }
    std::smatch m;
    // Points ahead of the first fill or stroke have no path to belong to and are dropped.
    if (!paths.empty() && std::regex_search(line, m, point)) {
      if (m[1] == "curveto") {
        // The end point of a curve is its third point.
        std::smatch e;
        const std::regex end(R"re(x3="([-0-9.e]+)" y3="([-0-9.e]+)")re");
        if (std::regex_search(line, e, end)) paths.back().points.emplace_back(std::stod(e[1]), std::stod(e[2]));
        ++paths.back().curves;
      } else {
        paths.back().points.emplace_back(std::stod(m[3]), std::stod(m[4]));
      }
    }
  }
  return paths;
}

// A match needs the same number of points in the same order, each within 0.01. A path drawn from
// its other end therefore does not match, which pins the direction of lines as well as their
// place.
bool CrHasPath(const std::vector<TCrPath>& paths, const std::vector<std::pair<double, double>>& want) {
  for (const TCrPath& p : paths) {
    if (p.points.size() != want.size()) continue;
    bool same = true;
    for (size_t i = 0; i < want.size() && same; ++i)
      same = std::fabs(p.points[i].first - want[i].first) <= 0.01 && std::fabs(p.points[i].second - want[i].second) <= 0.01;
    if (same) return true;
  }
  return false;
}

struct CrWindow : testsupport::PageViewWindow {
  bool Open(const std::string& bytes) { return OpenChecked(bytes, "create.pdf"); }
  // Tests count pages from 1, while form.pages is indexed from 0.
  TPageRec& Page(int n = 1) { return form.pages[static_cast<uint32_t>(n - 1)]; }
  void Shape(int id) { form.ShapeButtons->button(id)->setChecked(true); }
  // Sets the fields a mouse drag would leave behind. They are not put in order, so for a line or
  // an axis they are its start and end, as in (300, 300) to (400, 300).
  void Corners(float l, float t, float r, float b) {
    form.picleft = l, form.pictop = t, form.picright = r, form.picbottom = b;
  }
};

}  // namespace

TEST(NewGrafik, ShapesAreSavedAtTheirCoordinatesAndPainted) {
  CrWindow w;
  ASSERT_TRUE(w.Open(CrPdf({kCrLetter})));
  // Cleared so that the check after the drawing proves the new objects set it, not the opening of
  // the file.
  w.form.modifieddocument = false;
  // A filled rectangle with a red border, a line, an ellipse and a dimension, the first three
  // written in one batch: the page is interpreted once, at the last.
  w.form.Shape1->SetBrushColor(QColor(255, 0, 0));
  w.form.Shape2->SetBrushColor(QColor(0, 255, 0));
  w.form.LinieEd->setValue(2);
  w.form.FillModeButtons->button(2)->setChecked(true);
  const uint32_t objects = w.form.texte.Count();
  // While this is set AddNewGrafik writes to the page but does not interpret it again, so the
  // object count must stand still. It has to be cleared before the last object, or the count would
  // never rise.
  w.form.inaddbatch = true;
  w.Shape(4);
  w.Corners(100, 100, 200, 180);
  w.form.AddNewGrafik();
  w.Shape(7);
  w.Corners(50, 600, 300, 650);
  w.form.AddNewGrafik();
  w.Shape(2);
  w.Corners(300, 300, 400, 300);
  // The corners give one axis of the ellipse, 100 long and level; this third point, 20 above its
  // middle, gives the extent across it.
  w.form.pictempx = 350, w.form.pictempy = 320;
  w.form.AddNewGrafik();
  EXPECT_EQ(w.form.texte.Count(), objects) << "not interpreted during the batch";
  w.form.inaddbatch = false;
  // An exclusive button group refuses to uncheck its checked button, so exclusivity is lifted for
  // a moment. With no shape chosen, the dimension action alone decides what is drawn.
  w.form.ShapeButtons->setExclusive(false);
  w.form.ShapeButtons->button(2)->setChecked(false);
  w.form.ShapeButtons->setExclusive(true);
  w.form.Act(QStringLiteral("DimensionAction"))->setChecked(true);
  w.Corners(100, 700, 200, 700);
  // The measured points lie at y 700 and this point puts the dimension line at y 730. The helper
  // line from (100, 700) is expected to end at 735, 5 past the dimension line.
  w.form.pictempx = 150, w.form.pictempy = 730;
  w.form.AddNewGrafik();
  w.form.Act(QStringLiteral("DimensionAction"))->setChecked(false);
  EXPECT_GT(w.form.texte.Count(), objects);
  EXPECT_TRUE(w.form.modifieddocument);
  EXPECT_EQ(w.form.AddTextForm->WinkelEd->value(), 0);
  EXPECT_EQ(w.form.AddTextForm->theex, 200);  // the dimension line's middle, 150 x 4/3

  const auto file = w.SaveChecked("shapes.pdf");
  const std::vector<TCrPath> paths = CrTrace(file, 1);
  EXPECT_TRUE(CrHasPath(paths, {{100, 100}, {200, 100}, {200, 180}, {100, 180}}));
  EXPECT_TRUE(CrHasPath(paths, {{50, 600}, {300, 650}}));
  EXPECT_TRUE(CrHasPath(paths, {{100, 700}, {100, 735}}));
  EXPECT_TRUE(CrHasPath(paths, {{100, 730}, {200, 730}}));
  bool ellipse = false;
  // Sixteen curves make 17 points: the starting move and one end point for each curve.
  for (const TCrPath& p : paths) ellipse = ellipse || (p.curves == 16 && p.points.size() == 17);
  EXPECT_TRUE(ellipse);

  const testsupport::TPopplerPage page = testsupport::PopplerPage(file, w.dir.path());
  ASSERT_GT(page.w, 0);
  EXPECT_EQ(page.AtPagePoint(150, 140), 0x00FF00u) << "fill inside";
  const uint32_t border = page.AtPagePoint(100, 140);
  // Bounds instead of an exact colour, because a pixel on the border may be blended with its
  // surroundings when rendered.
  EXPECT_GT((border >> 16) & 0xFF, 0xC0u);
  EXPECT_LT((border >> 8) & 0xFF, 0x40u) << "red on the border";
  EXPECT_EQ(page.AtPagePoint(450, 450), 0x0000FFu) << "the old content stays";
  // A point clear of the four new objects and the old square must stay white.
  EXPECT_EQ(page.AtPagePoint(550, 150), 0xFFFFFFu);
}

TEST(NewGrafik, BehindTheContentAndNothingWhereNothingIsSound) {
  CrWindow w;
  ASSERT_TRUE(w.Open(CrPdf({kCrLetter})));
  const std::string old = PageContent(w.Page());
  // An ellipse of axis 0 and a polyline of one point leave the page and the modified mark.
  w.form.modifieddocument = false;
  w.Shape(2);
  w.Corners(10, 10, 10, 10);
  w.form.AddNewGrafik();
  w.Shape(12);
  // One point gives a polyline no segment to draw.
  w.form.brushcords = {QPoint(10, 10)};
  w.form.AddNewGrafik();
  EXPECT_EQ(PageContent(w.Page()), old);
  EXPECT_FALSE(w.form.modifieddocument);

  // Content not decoded: message 53, nothing written.
  w.Shape(7);
  // A line that is sound in itself, so only the undecoded content can stop it. The same line is
  // drawn behind the content further down, once the flag is back.
  w.Corners(0, 0, 10, 10);
  w.Page().contentdecoded = false;
  w.form.AddNewGrafik();
  w.Page().contentdecoded = true;
  EXPECT_EQ(PageContent(w.Page()), old);
  // The count starts at the opening of the window, so exactly one message also shows that the two
  // unsound shapes were passed over silently.
  ASSERT_EQ(w.responder.messages.size(), 1u);
  EXPECT_EQ(w.responder.messages[0].text, Text(53));

  // Behind: the new object comes first in its own q ... Q, the old content unwrapped after it.
  w.form.PasteinBackCheck->setChecked(true);
  w.form.AddNewGrafik();
  w.form.PasteinBackCheck->setChecked(false);
  const std::string now = PageContent(w.Page());
  // Guards the subtraction below: with shorter new content the unsigned difference would wrap
  // round and substr would throw.
  ASSERT_GE(now.size(), old.size());
  EXPECT_EQ(now.substr(now.size() - old.size()), old);
  EXPECT_NE(now.find("0 0 m\r\n10 10 l\r\nS\r\n\r\n\rQ\r\n"), std::string::npos) << now;
  const auto file = w.SaveChecked("behind.pdf");
  const testsupport::TPopplerPage page = testsupport::PopplerPage(file, w.dir.path());
  EXPECT_EQ(page.AtPagePoint(450, 450), 0x0000FFu);
}

TEST(PrintMarks, EightMarksOutsideEachCornerOnEveryPage) {
  CrWindow w;
  // A crop box inside a larger media box; the second page turned.
  const std::string boxes = "/MediaBox [0 0 700 900] /CropBox [50 50 662 842]";
  ASSERT_TRUE(w.Open(CrPdf({boxes, boxes + " /Rotate 90"})));
  // Marks run from 4.5 to 36 outside the crop box. At the left edge, 50, that gives 50 - 4.5 =
  // 45.5 and 50 - 36 = 14; at the top, 842, it gives 846.5 and 878. The media box is large enough
  // to hold them all.
  w.form.AddPrintMarksCheckExecute();
  EXPECT_EQ(w.form.PageEdValue(), 2);
  EXPECT_EQ(w.form.DownShapeButton(), 6);
  const auto file = w.SaveChecked("marks.pdf");
  const std::vector<std::vector<std::pair<double, double>>> marks = {
      {{14, 50}, {45.5, 50}},   {{50, 45.5}, {50, 14}},   {{666.5, 50}, {698, 50}},   {{662, 45.5}, {662, 14}},
      {{14, 842}, {45.5, 842}}, {{50, 878}, {50, 846.5}}, {{666.5, 842}, {698, 842}}, {{662, 878}, {662, 846.5}},
  };
  for (int page = 1; page <= 2; ++page) {
    const std::vector<TCrPath> paths = CrTrace(file, page);
    int strokes = 0;
    // The old square is filled, not stroked, so only the marks count. Exactly eight also rules out
    // marks written twice.
    for (const TCrPath& p : paths) strokes += p.stroke;
    EXPECT_EQ(strokes, 8) << "page " << page;
    for (const auto& mark : marks) EXPECT_TRUE(CrHasPath(paths, mark)) << "page " << page << " " << mark[0].first;
  }
  // Drawn outside the crop box: inside it the page shows as before.
  const testsupport::TPopplerPage page = testsupport::PopplerPage(file, w.dir.path());
  EXPECT_EQ(page.AtPagePoint(400, 400), 0x0000FFu);
}

TEST(PrintMarks, LetterPageMarksInOrder) {
  CrWindow w;
  ASSERT_TRUE(w.Open(CrPdf({kCrLetter})));
  w.form.AddPrintMarksCheckExecute();
  const std::string content = PageContent(w.Page());
  // Here the box starts at 0, so the left and lower marks get negative coordinates, outside the
  // media box. The order is lower left, lower right, upper left, upper right, with the level mark
  // first at each corner.
  const char* const lines[] = {"-36 0 m\r\n-4.5 0 l", "0 -4.5 m\r\n0 -36 l", "616.5 0 m\r\n648 0 l",
                               "612 -4.5 m\r\n612 -36 l", "-36 792 m\r\n-4.5 792 l", "0 828 m\r\n0 796.5 l",
                               "616.5 792 m\r\n648 792 l", "612 828 m\r\n612 796.5 l"};
  size_t at = 0;
  for (const char* line : lines) {
    // Each search starts where the last one matched, so a mark written out of order is not found.
    const size_t found = content.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << content;
    at = found;
  }
}

TEST(PrintMarks, EscapePutsBackEveryPageMarkedSoFar) {
  CrWindow w;
  ASSERT_TRUE(w.Open(CrPdf({kCrLetter, kCrLetter, kCrLetter, kCrLetter, kCrLetter})));
  std::vector<std::string> before;
  for (int i = 1; i <= 5; ++i) before.push_back(PageContent(w.Page(i)));
  w.form.modifieddocument = false;
  // Escape while page 3 is being marked (its progress is 60 %).
  if (!w.form.OpenPDFForm) w.form.CreateOpenPDFForm();
  ASSERT_TRUE(w.form.OpenPDFForm);
  // The slot runs inside the marking call, on the same thread, so the flag is set in mid-run. The
  // form must exist beforehand for there to be a bar to connect to. With five pages, 3 / 5 gives
  // the 60.
  QObject::connect(w.form.OpenPDFForm->ProgressBar1, &QProgressBar::valueChanged, &w.form, [&](int v) {
    if (v == 60) w.form.escapepressed = true;
  });
  w.form.AddPrintMarksCheckExecute();
  // Pages 1 and 2 were already marked when Escape came, so they show the undoing; pages 4 and 5
  // show that the run stopped.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(PageContent(w.Page(i)), before[static_cast<size_t>(i - 1)]) << "page " << i;
  EXPECT_FALSE(w.form.modifieddocument);
  // Without this, pages whose content read as empty both before and after would pass the
  // comparison.
  EXPECT_NE(PageContent(w.Page(1)).find(kCrOldContent), std::string::npos);
}

TEST(PageNumberText, WrittenOnEveryPageAndUprightOnATurnedOne) {
  CrWindow w;
  ASSERT_TRUE(w.Open(CrPdf({kCrLetter, kCrLetter + " /Rotate 90", kCrLetter})));
  w.form.pagenumbertext.lines = {QStringLiteral("Page 2 of 10")};
  w.form.pagenumbertext.fontbox = QStringLiteral("/F1");
  w.form.pagenumbertext.size = 10;
  for (int i = 1; i <= 3; ++i) {
    // AddNewTextAUTO takes only a position; the page it writes to is the one set here.
    w.form.pageed->setValue(i);
    w.form.AddNewTextAUTO(300, 20);
  }
  EXPECT_NE(PageContent(w.Page(1)).find("10.00 0.00 0.00 10.00 300.00 20.00 Tm\r\n(Page 2 of 10) Tj"),
            std::string::npos);
  // This matrix turns the text a quarter counterclockwise, which cancels the clockwise /Rotate 90
  // when the page is shown. The position stays (300, 20) in unturned page space.
  EXPECT_NE(PageContent(w.Page(2)).find("0.00 10.00 -10.00 0.00 300.00 20.00 Tm"), std::string::npos)
      << "turned with the page";
  const auto file = w.SaveChecked("numbers.pdf");
  for (int i = 1; i <= 3; ++i) {
    // The boxes are measured from the top-left corner of the page as shown, with y growing
    // downwards, so a height of 20 above the bottom becomes 792 - 20 = 772.
    const std::string box = testsupport::Run({"pdftotext", "-bbox", "-f", std::to_string(i), "-l", std::to_string(i),
                                              file.string(), "-"}).out;
    std::smatch m;
    const std::regex word(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">Page<)re");
    ASSERT_TRUE(std::regex_search(box, m, word)) << box;
    const double x0 = std::stod(m[1]), y0 = std::stod(m[2]), x1 = std::stod(m[3]), y1 = std::stod(m[4]);
    EXPECT_GT(x1 - x0, y1 - y0) << "upright on page " << i;  // a word read along the line is wider than high
    if (i != 2) {
      EXPECT_NEAR(x0, 300, 0.5);
      EXPECT_NEAR(y1, 792 - 20 + 2.2, 1.5);  // the baseline 20 above the bottom, descender below
    } else {
      // The turned page shows the point (300, 20) at (20, 300) from its top-left corner.
      EXPECT_NEAR(x0, 20, 1);
      EXPECT_NEAR(y1, 300, 3);
    }
  }
}

TEST(PageNumberText, EscapesBehindAndMissingFont) {
  CrWindow w;
  ASSERT_TRUE(w.Open(CrPdf({kCrLetter})));
  const std::string old = PageContent(w.Page());
  // Both brackets and the backslash are special inside a PDF string, so each needs a backslash
  // before it: a(b)\c must be written as a\(b\)\\c.
  w.form.pagenumbertext.lines = {QStringLiteral("a(b)\\c"), QStringLiteral("two")};
  w.form.pagenumbertext.fontbox = QString();
  w.form.AddNewTextAUTO(300, 20);
  EXPECT_EQ(PageContent(w.Page()), old) << "no font operand, nothing written";
  // Only the start is compared, as the message may go on after the fixed text.
  ASSERT_EQ(w.responder.messages.size(), 1u);
  EXPECT_TRUE(w.responder.messages[0].text.startsWith(Text(165)));

  w.form.pagenumbertext.fontbox = QStringLiteral("/F1");
  w.form.pagenumbertext.inback = true;
  w.form.AddNewTextAUTO(300, 20);
  const std::string content = PageContent(w.Page());
  const size_t second = content.find("(two) Tj"), first = content.find("(a\\(b\\)\\\\c) Tj");
  ASSERT_NE(first, std::string::npos) << content;
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(second, first) << "behind: the second line first";
  // Text put behind must leave the old content byte for byte at the end of the stream, where it
  // paints over the new lines.
  EXPECT_EQ(content.substr(content.size() - old.size()), old);
  w.SaveChecked("escaped.pdf");
}
