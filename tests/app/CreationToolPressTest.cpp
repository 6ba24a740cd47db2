// The creation and editing tools by mouse on the page view: presses, moves and releases through
// the window, dialogs answered by the scripted responder, saved files read back by qpdf, Poppler's
// pdftotext and pdfimages, and MuPDF's trace.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTest>

#include <cmath>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AddPicForm.h"
#include "app/AddTextForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/PageValueDialogs.h"
#include "app/PageViewTestSupport.h"
#include "app/PictureWindows.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/PopplerPage.h"

using namespace vellumor;
using testsupport::PageContent;

namespace {

// An image XObject of 2 x 2 pixels: red, green / blue, white.
std::string CtImage() {
  // The length is passed because the bytes contain zeros: without it the string would end after
  // the first byte. Four pixels of three bytes make 12.
  const std::string px("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
  return minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                         px);
}

// Text blocks "Hello" and "World", the picture at 100..200 x 400..450, a blue line and a red
// square; each page of `pages` the same.
const char* const kCtContent =
    "BT /F1 12 Tf 100 650 Td (Hello) Tj ET\n"
    "BT /F1 12 Tf 300 650 Td (World) Tj ET\n"
    "q 100 0 0 50 100 400 cm /Im1 Do Q\n"
    "0 0 1 RG 2 w 350 300 m 450 300 l S\n"
    "1 0 0 rg 400 100 100 100 re f\n";

// The objects are numbered in the order they are added: catalog 1, page tree 2, content 3, image
// 4, then the pages from 5. The references are written out by hand, so an object added in between
// shifts them all. Three pages give the kids 5, 6 and 7, which share content 3 and image 4.
std::string CtPdf(int pages = 1, const std::string& content = kCtContent) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(5 + i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  d.Add(minipdf::Stream("", content));
  d.Add(CtImage());
  for (int i = 0; i < pages; ++i)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 << /Type /Font "
          "/Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> /XObject << /Im1 4 0 R >> >> "
          "/Contents 3 0 R >>");
  return d.Build();
}

// One word with its box in points, measured from the page's top left corner, so ymax is the lower
// edge. Pages count from 1; 0 means not set.
struct TCtWord {
  std::string text;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  int page = 0;
};

// pdftotext -bbox: the words of every page, y from the top.
std::vector<TCtWord> CtWords(const std::filesystem::path& file) {
  const std::string out = testsupport::Run({"pdftotext", "-bbox", file.string(), "-"}).out;
  std::vector<TCtWord> words;
  std::istringstream in(out);
  const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  int page = 0;
  for (std::string line; std::getline(in, line);) {
    // The tool prints a page's opening tag before its words, so counting the tags gives each word
    // its page number.
    if (line.find("<page ") != std::string::npos) ++page;
    std::smatch m;
    if (std::regex_search(line, m, word))
      words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), page});
  }
  return words;
}

// Returns the first match, or null. The result points into the given vector, so the vector must
// outlive it; with a temporary vector only a test for null in the same expression is possible.
const TCtWord* CtFind(const std::vector<TCtWord>& words, const std::string& text, int page = 1) {
  for (const TCtWord& w : words)
    if (w.text == text && w.page == page) return &w;
  return nullptr;
}

// Lines of pdfimages -list after its two header lines.
int CtImageCount(const std::filesystem::path& file) {
  const std::string out = testsupport::Run({"pdfimages", "-list", file.string()}).out;
  int lines = 0;
  // One picture prints three lines, two of them header, and gives 1. Empty output would give -2,
  // which is raised to 0.
  for (char c : out) lines += c == '\n';
  return std::max(0, lines - 2);
}

// Paths of MuPDF's trace: the points of each (moveto, lineto), stroked or filled, in page units
// (the path's transform applied, y up from the page's foot).
std::vector<std::vector<std::pair<double, double>>> CtPaths(const std::filesystem::path& file, int page = 1) {
  const std::string out = testsupport::Run({"mutool", "trace", file.string(), std::to_string(page)}).out;
  std::vector<std::vector<std::pair<double, double>>> paths;
  std::istringstream in(out);
  const std::regex point(R"re(<(moveto|lineto) x="([-0-9.e]+)" y="([-0-9.e]+)")re");
  const std::regex transform(R"re(transform="([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+) ([-0-9.e]+)")re");
  const std::regex mediabox(R"re(mediabox="[-0-9.e]+ ([-0-9.e]+) [-0-9.e]+ ([-0-9.e]+)")re");
  // Until a path brings its own transform, y is only negated. For a page box of 0 0 612 792 top is
  // 792; a point at y 300 under the transform 1 0 0 -1 0 792 becomes 492, and 792 - 492 gives back
  // 300.
  double t[6] = {1, 0, 0, -1, 0, 0}, top = 0;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, mediabox)) top = std::stod(m[2]) + std::stod(m[1]);
    // A path's tag opens a new list, and the point lines after it are added to that list. The
    // transform is read here because it stands on the tag and not on the points.
    if (line.find("<stroke_path") != std::string::npos || line.find("<fill_path") != std::string::npos) {
      paths.emplace_back();
      if (std::regex_search(line, m, transform))
        for (int i = 0; i < 6; ++i) t[i] = std::stod(m[static_cast<size_t>(i) + 1]);
      continue;
    }
    // Points before the first path have no list to go to and are dropped. Curves are not matched,
    // so a curved path keeps only its moveto and lineto points.
    if (!paths.empty() && std::regex_search(line, m, point)) {
      const double x = std::stod(m[2]), y = std::stod(m[3]);
      paths.back().emplace_back(t[0] * x + t[2] * y + t[4], top - (t[1] * x + t[3] * y + t[5]));
    }
  }
  return paths;
}

// Compares the wanted points with the beginning of each path, in order. A longer path still
// matches, so the single point {400, 100} finds any path that starts there, while the same line
// drawn from its other end is not found.
bool CtHasPath(const std::vector<std::vector<std::pair<double, double>>>& paths,
               const std::vector<std::pair<double, double>>& want, double tolerance = 0.05) {
  for (const auto& p : paths) {
    if (p.size() < want.size()) continue;
    bool same = true;
    for (size_t i = 0; i < want.size() && same; ++i)
      same = std::fabs(p[i].first - want[i].first) <= tolerance && std::fabs(p[i].second - want[i].second) <= tolerance;
    if (same) return true;
  }
  return false;
}

// The window under test together with scripted answers to its modal requests. Mouse events go in
// as page pixels, which Pixel computes from page units, and a test assigns `dialogs` to decide
// what a dialog returns. The responder refers to this object, so the destructor takes it out
// again; otherwise a later request would call into a destroyed window.
struct CtWindow : testsupport::PageViewWindow {
  // Answers every dialog; by default Cancel.
  std::function<int(QDialog*)> dialogs = [](QDialog*) { return int(QDialog::Rejected); };
  std::vector<QString> messages;
  CtWindow() {
    // Calls `dialogs` through the member, so a test may replace it at any time after construction.
    // Requests that are no dialog are recorded by their text and answered with OK.
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Dialog) return dialogs(r.dialog);
      messages.push_back(r.text);
      return QMessageBox::Ok;
    });
  }
  ~CtWindow() { SetModalResponder({}); }
  // Tests call this again inside their loops to put the unedited document back before the next
  // case.
  bool Open(const std::string& bytes = CtPdf()) { return OpenChecked(bytes, "tools.pdf"); }
  // Takes a page number from 1 and turns it into the index from 0; a 0 would wrap to a huge index.
  TPageRec& Page(int n = 1) { return form.pages[static_cast<uint32_t>(n - 1)]; }
  // Page pixels of a page point (page units, y up).
  QPoint Pixel(double x, double y) {
    // Uses the page in the page box, so set that first when working on another page. Rows count
    // from the top and the last one is pixheight - 1, hence the -1. With 4/3 pixels per unit and a
    // pixheight of 1056, the point (150, 425) becomes column 200 and row 1056 - 567 - 1 = 488.
    const TPageRec& p = form.pages[static_cast<uint32_t>(form.PageEdValue() - 1)];
    return QPoint(static_cast<int>(std::lround(x * S())), p.pixheight - static_cast<int>(std::lround(y * S())) - 1);
  }
  QPoint WindowPoint(QPoint pagepixel) {
    // Adds the place where the page is painted in the view, then goes through global coordinates
    // to the window. The events are sent to the window itself, so Qt picks the widget under the
    // point as it does for a real mouse.
    const TPageRec& p = form.pages[static_cast<uint32_t>(form.PageEdValue() - 1)];
    return form.windowHandle()->mapFromGlobal(form.PaintBox1->mapToGlobal(pagepixel + QPoint(p.paintposx, p.paintposy)));
  }
  void Press(QPoint px, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers keys = {}) {
    QTest::mousePress(form.windowHandle(), b, keys, WindowPoint(px));
    // Handles what the event has queued before the next step, so the test looks at the finished
    // state.
    QApplication::processEvents();
  }
  void Release(QPoint px, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers keys = {}) {
    QTest::mouseRelease(form.windowHandle(), b, keys, WindowPoint(px));
    QApplication::processEvents();
  }
  void Move(QPoint px) {
    QTest::mouseMove(form.windowHandle(), WindowPoint(px));
    QApplication::processEvents();
  }
  // A press and a release at one point. The tools that need a band take it from two such clicks at
  // opposite corners, while dragging an object needs Press, Move and Release.
  void Click(QPoint px, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers keys = {}) {
    Press(px, b, keys);
    Release(px, b, keys);
  }
  void Shape(int id) { form.ShapeButtonClick(id); }
  int Objects(uint8_t kind, int page = 1) {
    int n = 0;
    for (uint32_t i = 0; i < form.texte.Count(); ++i)
      n += form.texte[i].objtyp == kind && form.texte[i].page == page;
    return n;
  }
  // The first picture on the current page, or null once it is deleted. It points into the form's
  // object list, so the tests fetch it anew after each edit.
  const ttext* Picture() {
    for (uint32_t i = 0; i < form.texte.Count(); ++i)
      if (form.texte[i].objtyp == kObjPicture && form.texte[i].page == form.PageEdValue()) return &form.texte[i];
    return nullptr;
  }
};

}  // namespace

TEST(CreationToolPress, ToolsOfTheFourGroupsAreEnabledAndThoseWaitingAreNot) {
  CtWindow w;
  ASSERT_TRUE(w.Open());
  // EXPECT and not ASSERT in the loop, so one run names every action that is disabled.
  for (const char* name :
       {"TextAusgeben1", "AddTextToAllPagesBtn", "TextMove1", "TextMovearea1", "TextFont1", "TextPosition1",
        "TextblockVerschieben1", "Textblockzoomen1", "TextblockRotate1", "TextBlockSkew1", "TextblockPositionandsize1",
        "TextBlockMirror1", "Textblockflip1", "Textandernneu1", "Textndern1", "Textlschen1", "TextReplacetext1",
        "Bildhinzufgen1", "AddNewPicBtn", "PicturesEditpicture1", "PicturesEditpicture2", "Bildlschen1",
        "Bildspeichernunter1", "Bildverschieben1", "Bildzoomen1", "PicturesRotate1", "PicturesSkew1",
        "PicturesPositionandsize2", "PicturesMirror1", "PicturesFlip1", "PicturesBringtothetopremoveclipingpath1",
        "PicturesBringtothebackbehindthetext1", "CutPictureBtn", "DeletePicturesOnAllPages", "AddVektorBtn",
        "DelVektorBtn", "GraphicsMove1", "GraphicsMovearea1", "GraphicsChangearea1", "DimensionAction",
        "TextDeletearea1", "TextDeleteareaOnAllPages1", "GraphicsDeletearea1", "DeleteAreaOnAllPages", "Textblockndern1",
        "PicturesEdittextinscannedpicture1", "TextToVectorBtn", "AddVectorText", "Redaction", "Textblocklschen1",
        "RecognizeDXFAction"})
    EXPECT_TRUE(w.form.Act(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST(CreationToolPress, RightPressesReachOnlyTheZoomLikeTools) {
  CtWindow w;
  ASSERT_TRUE(w.Open());
  // Stays right for all cases, since each one opens the same page again at the same size.
  const QPoint onpicture = w.Pixel(150, 425);
  struct Case {
    const char* tool;
    Qt::MouseButton button;
    float factor;  // of the picture's width afterwards; 1: untouched
  } cases[] = {
      {"Bildzoomen1", Qt::LeftButton, 1.1f},
      {"Bildzoomen1", Qt::RightButton, 1 / 1.1f},
      {"PicturesMirror1", Qt::RightButton, 1},  // a right press opens the menu instead
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(w.Open());
    // The width is copied before the click because the list entry changes with the edit. From 100,
    // the left press must give 110 and the right press about 90.9.
    const float was = w.Picture()->matrix0.a;
    w.Tool(c.tool);
    w.Click(onpicture, c.button);
    ASSERT_TRUE(w.Picture());
    EXPECT_NEAR(std::fabs(w.Picture()->matrix0.a), was * c.factor, 0.01) << c.tool;
  }
  // Change size of a text block: a right press shrinks it by 1/1.1, a left press enlarges it.
  for (const auto& [button, factor] : {std::pair{Qt::RightButton, 1 / 1.1}, std::pair{Qt::LeftButton, 1.1}}) {
    ASSERT_TRUE(w.Open());
    const TCtWord* was = nullptr;
    // A text block's size is measured in a saved file, so the unchanged document is saved once to
    // have a width to compare with.
    const auto before = CtWords(w.SaveChecked("block0.pdf"));
    was = CtFind(before, "Hello");
    ASSERT_TRUE(was);
    w.Tool("Textblockzoomen1");
    // The baseline of "Hello" starts at (100, 650), so this point lies inside its first letters.
    w.Click(w.Pixel(110, 653), button);
    const auto words = CtWords(w.SaveChecked("block.pdf"));
    const TCtWord* hello = CtFind(words, "Hello");
    ASSERT_TRUE(hello);
    EXPECT_NEAR(hello->xmax - hello->xmin, (was->xmax - was->xmin) * factor, 0.1);
    const TCtWord *w0 = CtFind(before, "World"), *w1 = CtFind(words, "World");
    ASSERT_TRUE(w0 && w1);
    EXPECT_NEAR(w1->xmax - w1->xmin, w0->xmax - w0->xmin, 0.01) << "the other block keeps its size";
  }
}

TEST(CreationToolPress, PictureMovedDeletedAndStackedByTheTool) {
  CtWindow w;
  ASSERT_TRUE(w.Open());
  // Moved 20 pixels right and 40 down: 15 and 30 units at 96 dpi and 100 %.
  w.Tool("Bildverschieben1");
  const QPoint at = w.Pixel(150, 425);
  w.Press(at);
  w.Move(at + QPoint(10, 20));
  w.Release(at + QPoint(20, 40));
  ASSERT_TRUE(w.Picture());
  // At 0.75 units per pixel, 20 pixels right turn 100 into 115, and 40 pixels down turn 400 into
  // 370, because page units grow upwards.
  EXPECT_NEAR(w.Picture()->matrix0.e, 115, 0.01);
  EXPECT_NEAR(w.Picture()->matrix0.f, 370, 0.01);
  const auto moved = w.SaveChecked("moved.pdf");
  EXPECT_EQ(CtImageCount(moved), 1);
  const testsupport::TPopplerPage page = testsupport::PopplerPage(moved, w.dir.path());
  // The picture now covers 115 to 215 by 370 to 420. This point is in its blue quarter; the lower
  // right quarter is white and could not be told from the paper. The second point is outside the
  // new frame and inside the old one.
  EXPECT_NE(page.AtPagePoint(140, 385), 0xFFFFFFu) << "the picture at its new place";
  EXPECT_EQ(page.AtPagePoint(105, 445), 0xFFFFFFu) << "and not at the old one";

  // Bring to the back: the picture's operators come first, the page's text stays.
  w.Tool("PicturesBringtothebackbehindthetext1");
  w.Click(w.Pixel(140, 385));
  const std::string content = PageContent(w.Page());
  // A missing picture gives npos and fails here. Missing text would give npos on the other side
  // and pass, which is why the saved file is searched for the word below.
  EXPECT_LT(content.find("/Im1 Do"), content.find("(Hello)"));
  const auto back = w.SaveChecked("back.pdf");
  EXPECT_EQ(CtImageCount(back), 1);
  EXPECT_TRUE(CtFind(CtWords(back), "Hello"));

  // Delete: the picture goes, the words and the paths stay.
  w.Tool("Bildlschen1");
  w.Click(w.Pixel(140, 385));
  EXPECT_EQ(w.Picture(), nullptr);
  const auto gone = w.SaveChecked("gone.pdf");
  EXPECT_EQ(CtImageCount(gone), 0);
  const auto words = CtWords(gone);
  EXPECT_TRUE(CtFind(words, "Hello") && CtFind(words, "World"));
  // The line runs through the same content stream, so finding it shows that the deletion cut out
  // no more than the picture's own operators.
  EXPECT_TRUE(CtHasPath(CtPaths(gone), {{350, 300}, {450, 300}}));
}

TEST(CreationToolPress, PositionAndSizeRefusesAZoomOfZero) {
  CtWindow w;
  ASSERT_TRUE(w.Open());
  for (double zoom : {0.0, 50.0}) {
    ASSERT_TRUE(w.Open());
    w.dialogs = [zoom](QDialog* d) {
      // Any other dialog is cancelled, so an unexpected one cannot be accepted with values it was
      // never given.
      auto* p = dynamic_cast<TPositionForm*>(d);
      if (!p) return int(QDialog::Rejected);
      p->PosXEd->setValue(3);  // inches from the left
      p->PosYEd->setValue(4);  // from the top
      p->ZoomEd->setValue(zoom);
      return int(QDialog::Accepted);
    };
    const std::string before = PageContent(w.Page());
    w.Tool("PicturesPositionandsize2");
    w.Click(w.Pixel(150, 425));
    ASSERT_TRUE(w.Picture());
    if (zoom == 0) {
      // The position was filled in as well, so equal content shows that the zoom of 0 stops the
      // whole change and not just the scaling.
      EXPECT_EQ(PageContent(w.Page()), before) << "nothing written";
      continue;
    }
    // The dialog works in inches: 3 * 72 = 216 units from the left. The zoom of 50 % halves the
    // width of 100.
    EXPECT_NEAR(w.Picture()->matrix0.e, 216, 0.05);
    EXPECT_NEAR(w.Picture()->matrix0.a, 50, 0.05);
    w.SaveChecked("position.pdf");
  }
}

TEST(CreationToolPress, CropOfTheWholePictureRendersAsBeforeAndAPartLandsInItsPlace) {
  CtWindow w;
  ASSERT_TRUE(w.Open());
  // The comparison picture comes from a saved file too, so both renderings have been through the
  // same save and differ only by the crop.
  const auto original = testsupport::PopplerPage(w.SaveChecked("original.pdf"), w.dir.path());
  struct Case {
    const char* what;
    int left, top, right, bottom;  // the dialog's corners, pixels of the picture (rows from the top)
  } cases[] = {{"whole", 0, 0, 1, 1}, {"beyond the picture", -5, -5, 9, 9}, {"lower left pixel", 0, 1, 0, 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(w.Open());
    w.dialogs = [&c](QDialog* d) {
      auto* crop = dynamic_cast<TCropPictureForm*>(d);
      if (!crop) return int(QDialog::Rejected);
      crop->crop = {c.left, c.top, c.right, c.bottom};
      return int(QDialog::Accepted);
    };
    w.form.Act(QStringLiteral("CutPictureBtn"))->trigger();
    w.Click(w.Pixel(150, 425));
    const auto saved = w.SaveChecked(std::string("crop.pdf"));
    const testsupport::TPopplerPage page = testsupport::PopplerPage(saved, w.dir.path());
    if (std::string(c.what) != "lower left pixel") {
      // The samples start two units inside the frame, clear of its edges, where rendering could
      // mix the picture with the paper.
      for (int x = 102; x < 200; x += 7)
        for (int y = 402; y < 450; y += 5) ASSERT_EQ(page.AtPagePoint(x, y), original.AtPagePoint(x, y)) << c.what;
      EXPECT_FALSE(w.form.modifieddocument) << "nothing was cut away";
      continue;
    }
    // The blue pixel alone, where it was: the lower left quarter of the frame.
    const uint32_t blue = page.AtPagePoint(125, 412);
    // The colour is packed with blue in the lowest byte. More than 0xC0 there means strong blue,
    // and less than 0x4000 in the rest means that red is below 0x40.
    EXPECT_GT(blue & 0xFF, 0xC0u);
    EXPECT_LT(blue >> 8, 0x4000u);
    EXPECT_EQ(page.AtPagePoint(175, 412), 0xFFFFFFu) << "the other quarters are cut away";
    EXPECT_EQ(page.AtPagePoint(125, 438), 0xFFFFFFu);
    const ttext* pic = w.Picture();
    ASSERT_TRUE(pic);
    // One column of two and one row of two are left, so the frame of 100 x 50 shrinks to 50 x 25.
    // Its origin stays because the kept pixel is the one at the lower left.
    EXPECT_NEAR(pic->matrix0.a, 50, 0.01);
    EXPECT_NEAR(pic->matrix0.d, 25, 0.01);
    EXPECT_NEAR(pic->matrix0.e, 100, 0.01);
    EXPECT_NEAR(pic->matrix0.f, 400, 0.01) << "the bottom row lies on the frame's foot";
  }
}

TEST(CreationToolPress, TextBlockAndTextRunMoveBySevenAndAHalfUnitsPerTenPixels) {
  struct Case {
    const char* tool;
    double dx, dy;  // pixels
  } cases[] = {{"TextblockVerschieben1", 20, 10}, {"TextMove1", 10, -20}};
  for (const Case& c : cases) {
    CtWindow w;
    ASSERT_TRUE(w.Open());
    const auto before = CtWords(w.SaveChecked("before.pdf"));
    w.Tool(c.tool);
    const QPoint at = w.Pixel(110, 653);
    w.Press(at);
    // A stop on the way that is not on the straight line to the end: only the release point may
    // count for the distance.
    w.Move(at + QPoint(5, 5));
    w.Release(at + QPoint(static_cast<int>(c.dx), static_cast<int>(c.dy)));
    const auto after = CtWords(w.SaveChecked("after.pdf"));
    const TCtWord *a = CtFind(before, "Hello"), *b = CtFind(after, "Hello");
    ASSERT_TRUE(a && b) << c.tool;
    EXPECT_NEAR(b->xmin - a->xmin, c.dx * 0.75, 0.05) << c.tool;
    // Pixels and pdftotext's y both grow downwards, so the sign is kept: -20 pixels must give -15
    // units.
    EXPECT_NEAR(b->ymin - a->ymin, c.dy * 0.75, 0.05) << c.tool;
    const TCtWord *w1 = CtFind(before, "World"), *w2 = CtFind(after, "World");
    ASSERT_TRUE(w1 && w2);
    EXPECT_NEAR(w2->xmin, w1->xmin, 0.01) << "the other block stays";
    EXPECT_NEAR(w2->ymin, w1->ymin, 0.01);
  }
}

TEST(CreationToolPress, TextBlockDeleteEmptiesTheBlockUnderThePressOnly) {
  CtWindow w;
  ASSERT_TRUE(w.Open());
  w.Tool("Textblocklschen1");
  // Beside every block: nothing changes.
  const std::string was = PageContent(w.Page());
  // The page stands here with none of its text, so a press that finds no block must not fall back
  // to a near one.
  w.Click(w.Pixel(250, 550));
  EXPECT_EQ(PageContent(w.Page()), was);
  w.Click(w.Pixel(110, 653));
  const std::string content = PageContent(w.Page());
  EXPECT_EQ(content.find("(Hello)"), std::string::npos);
  EXPECT_NE(content.find("(World)"), std::string::npos);
  const auto words = CtWords(w.SaveChecked("deleted.pdf"));
  EXPECT_FALSE(CtFind(words, "Hello"));
  EXPECT_TRUE(CtFind(words, "World"));
  // Reads the file the save above has just written, so the two names must stay the same.
  EXPECT_EQ(CtImageCount(w.dir / "deleted.pdf"), 1);
  // One undo level brings the block back.
  w.form.EditUndogobacktothesavedstate1->trigger();
  EXPECT_NE(PageContent(w.Page()).find("(Hello)"), std::string::npos);
}

TEST(CreationToolPress, RecognizeLinesWritesTheDxfOfThePictureAndLeavesThePage) {
  // A black square of 4 x 4 pixels inside a white picture of 8 x 8.
  std::string px(64, '\xFF');
  // Rows and columns 2 to 5 turn black, which leaves a white border of two pixels on every side.
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) px[static_cast<size_t>(y * 8 + x)] = 0;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [5 0 R] /Count 1 >>");
  d.Add(minipdf::Stream("", "q 160 0 0 160 100 400 cm /Im1 Do Q\n"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8",
                        px));
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 4 0 R >> >> "
        "/Contents 3 0 R >>");
  CtWindow w;
  ASSERT_TRUE(w.Open(d.Build()));
  const std::string was = PageContent(w.Page());
  const std::filesystem::path dxf = w.dir / "lines.dxf";
  int thresholds = 0, files = 0;
  w.dialogs = [&](QDialog* dialog) {
    // The comma operator counts the dialog and accepts it in one statement. The counts below then
    // show that each dialog came exactly once.
    if (dynamic_cast<TRegLinesForm*>(dialog)) return ++thresholds, int(QDialog::Accepted);
    auto* save = qobject_cast<QFileDialog*>(dialog);
    if (!save) return int(QDialog::Rejected);
    ++files;
    // Selecting the file in the dialog makes it the result when the dialog is accepted, without
    // anyone typing a name.
    save->selectFile(QString::fromStdString(dxf.string()));
    return int(QDialog::Accepted);
  };
  w.Tool("RecognizeDXFAction");
  // The picture covers 100 to 260 by 400 to 560, so this is its centre.
  w.Click(w.Pixel(180, 480));
  EXPECT_EQ(thresholds, 1);
  EXPECT_EQ(files, 1);
  EXPECT_EQ(PageContent(w.Page()), was) << "the page keeps its picture";
  EXPECT_FALSE(w.form.modifieddocument);
  const std::string text = testsupport::ReadText(dxf);
  // Stops on an empty file, where size() - 5 below would wrap round and substr would throw.
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("POLYLINE"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 5), "EOF\r\n");
  // ezdxf reads one polyline round the square's outline: the picture, enlarged three times to 24
  // pixels, is 10 units wide, the square's pixels 6 to 17 of it, y turned up.
  const testsupport::CommandResult check = testsupport::Run(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom ezdxf import recover\ndoc, auditor = recover.readfile(sys.argv[1])\n"
       "pl = doc.modelspace().query('POLYLINE')\nassert len(pl) == 1 and not auditor.has_errors\n"
       "got = [(v.dxf.location.x, v.dxf.location.y) for v in pl[0].vertices]\n"
       "for x, y in [(2.5, 7.5), (85 / 12, 7.5), (85 / 12, 35 / 12), (2.5, 35 / 12)]:\n"
       "    assert any(abs(x - a) < 0.01 and abs(y - b) < 0.01 for a, b in got), (x, y, got)\n",
       dxf.string()});
  // A failed assert in the script ends it with a status other than 0. Its numbers: one pixel of 24
  // is 10 / 24 units, so pixel 6 lies at 2.5 and pixel 17 at 85 / 12; turned upwards they become
  // 10 - 2.5 = 7.5 and 10 - 85 / 12 = 35 / 12.
  EXPECT_EQ(check.status, 0) << check.out;
  // A press beside the picture asks nothing.
  w.Click(w.Pixel(400, 200));
  EXPECT_EQ(thresholds, 1);
}

TEST(CreationToolPress, VectorEditTakesOnlyTheHoveredPath) {
  CtWindow w;
  ASSERT_TRUE(w.Open());
  w.Tool("DelVektorBtn");
  // Over the square's middle nothing is near the line: the line stays.
  w.Move(w.Pixel(420, 320));
  int highlighted = 0;
  // Adds up the marks of all objects, so a wrongly marked text or picture would be noticed as well
  // as a path.
  for (uint32_t i = 0; i < w.form.texte.Count(); ++i) highlighted += w.form.texte[i].highlighted;
  EXPECT_EQ(highlighted, 0);
  // The move comes before the click because the tool takes the path that is marked under the
  // pointer, and the marking happens on the move.
  w.Move(w.Pixel(400, 300));
  w.Click(w.Pixel(400, 300));
  const auto saved = w.SaveChecked("deleted.pdf");
  const auto paths = CtPaths(saved);
  EXPECT_FALSE(CtHasPath(paths, {{350, 300}, {450, 300}}));
  EXPECT_TRUE(CtHasPath(paths, {{400, 100}, {500, 100}}, 0.05) || CtHasPath(paths, {{400, 100}}));
  EXPECT_EQ(CtImageCount(saved), 1);

  // Move: the red square dragged 40 pixels left, 30 units.
  w.Tool("GraphicsMove1");
  const QPoint inside = w.Pixel(450, 150);
  w.Move(inside);
  w.Press(inside);
  w.Move(inside - QPoint(20, 0));
  w.Release(inside - QPoint(40, 0));
  // 40 pixels are 30 units, so the lower corners at 400 and 500 land at 370 and 470 with the same
  // y. The line was deleted before in this window, so the move also works on an already edited
  // page.
  EXPECT_TRUE(CtHasPath(CtPaths(w.SaveChecked("moved.pdf")), {{370, 100}, {470, 100}}));
}

TEST(CreationToolPress, GraphicsAreaMovedAndChangedBothWays) {
  struct Case {
    const char* what;
    double x1, y1, x2, y2;  // the band, page units
  } cases[] = {{"down right", 330, 320, 470, 280}, {"up left", 470, 280, 330, 320}};
  for (const Case& c : cases) {
    CtWindow w;
    ASSERT_TRUE(w.Open());
    w.Tool("GraphicsMovearea1");
    w.Click(w.Pixel(c.x1, c.y1));
    w.Move(w.Pixel((c.x1 + c.x2) / 2, (c.y1 + c.y2) / 2));
    w.Move(w.Pixel(c.x2, c.y2));
    w.Click(w.Pixel(c.x2, c.y2));
    // The form's addpicmode shows the step: 2 once the band is fixed, 3 while its content is
    // dragged, and 0 when the release has written the change.
    EXPECT_EQ(w.form.addpicmode, 2);
    const QPoint from = w.Pixel(400, 300);
    w.Press(from);
    EXPECT_EQ(w.form.addpicmode, 3);
    w.Move(from + QPoint(0, 20));
    w.Release(from + QPoint(0, 40));
    EXPECT_EQ(w.form.addpicmode, 0);
    const auto paths = CtPaths(w.SaveChecked("area.pdf"));
    // 40 pixels down are 30 units, from 300 to 270. The result is the same for both bands, so the
    // order of their corners must not matter.
    EXPECT_TRUE(CtHasPath(paths, {{350, 270}, {450, 270}})) << c.what;
    // The rectangle may be traced from its lower or its upper left corner, and either start
    // counts.
    EXPECT_TRUE(CtHasPath(paths, {{400, 100}}) || CtHasPath(paths, {{400, 200}})) << "the square outside stays";
  }
  // Change area: the dialog's zoom of 200 % doubles the line about the band's middle.
  CtWindow w;
  ASSERT_TRUE(w.Open());
  w.dialogs = [](QDialog* d) {
    // Recognises the dialog by the name of one of its fields and not by its class; a dialog
    // without that field is cancelled.
    if (!d->findChild<QWidget*>(QStringLiteral("ZoomGraphicEd"))) return int(QDialog::Rejected);
    d->findChild<TRxSpinEdit*>(QStringLiteral("ZoomGraphicEd"))->setValue(200);
    return int(QDialog::Accepted);
  };
  w.Tool("GraphicsChangearea1");
  w.Click(w.Pixel(330, 320));
  w.Move(w.Pixel(470, 280));
  w.Click(w.Pixel(470, 280));
  EXPECT_EQ(w.form.addpicmode, 0);
  // The band's middle is (400, 300). The line's ends are 50 units to either side of it, so
  // doubling puts them at 300 and 500. The tolerance is wide because the band's corners, and with
  // them its middle, are rounded to whole pixels.
  EXPECT_TRUE(CtHasPath(CtPaths(w.SaveChecked("changed.pdf")), {{300, 300}, {500, 300}}, 1.0));
}

TEST(CreationToolPress, TextAreaMoveTakesTheRunsOfItsLastPaintedRectangles) {
  CtWindow w;
  ASSERT_TRUE(w.Open());
  const auto before = CtWords(w.SaveChecked("before.pdf"));
  w.Tool("TextMovearea1");
  // Around both words, then a drag of 20 pixels down.
  w.Click(w.Pixel(90, 670));
  w.Move(w.Pixel(400, 640));
  w.Click(w.Pixel(400, 640));
  // Lies inside the band but between the two words, so the drag has to take hold of the area and
  // not of a single run.
  const QPoint from = w.Pixel(200, 655);
  w.Press(from);
  w.Move(from + QPoint(0, 10));
  w.Release(from + QPoint(0, 20));
  const auto after = CtWords(w.SaveChecked("after.pdf"));
  for (const char* word : {"Hello", "World"}) {
    const TCtWord *a = CtFind(before, word), *b = CtFind(after, word);
    ASSERT_TRUE(a && b) << word;
    // 20 pixels are 15 units. Both words must move by the same amount, although each is a text
    // block of its own.
    EXPECT_NEAR(b->ymin - a->ymin, 15, 0.05) << word;
    EXPECT_NEAR(b->xmin, a->xmin, 0.05) << word;
  }
}

// Delete area: the line or the two words the band catches go, on the page or on every page;
// the square and the picture stay.
TEST(CreationToolPress, DeleteAreaTakesWhatTheBandCatches) {
  struct Case {
    const char* tool;
    int pages;
    double x1, y1, x2, y2;  // the band, page units
    // True when the band is drawn round the words, false when it is drawn round the line; the
    // expectations below follow from it.
    bool text;
  } cases[] = {{"GraphicsDeletearea1", 1, 330, 320, 470, 280, false},
               {"DeleteAreaOnAllPages", 3, 330, 320, 470, 280, false},
               {"TextDeletearea1", 1, 90, 670, 400, 640, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    CtWindow w;
    ASSERT_TRUE(w.Open(CtPdf(c.pages)));
    w.Tool(c.tool);
    w.Click(w.Pixel(c.x1, c.y1));
    w.Move(w.Pixel(c.x2, c.y2));
    w.Click(w.Pixel(c.x2, c.y2));
    EXPECT_EQ(w.form.addpicmode, 0);
    const auto saved = w.SaveChecked("deleted.pdf");
    // The list has one entry for each page that shows the picture, although all pages share one
    // image object.
    EXPECT_EQ(CtImageCount(saved), c.pages);
    const auto words = CtWords(saved);
    for (int p = 1; p <= c.pages; ++p) {
      SCOPED_TRACE(p);
      const auto paths = CtPaths(saved, p);
      // Two truth values that must differ: the line is found exactly when the band took the text.
      // The check for "Hello" below is the reverse, so it is missing exactly then.
      EXPECT_NE(CtHasPath(paths, {{350, 300}, {450, 300}}), !c.text);
      EXPECT_TRUE(CtHasPath(paths, {{400, 100}}) || CtHasPath(paths, {{400, 200}})) << "the square outside stays";
      EXPECT_NE(CtFind(words, "Hello", p) != nullptr, c.text);
    }
  }
}

TEST(CreationToolPress, RedactionTakesTheBandAndUndoesInOneStep) {
  CtWindow w;
  ASSERT_TRUE(w.Open(CtPdf(1)));
  const std::string before = testsupport::PageContent(w.form.pages[0]);
  w.Tool("Redaction");
  // Over "Hello", not "World" or the line.
  w.Click(w.Pixel(90, 670));
  // The band covers 90 to 200 by 600 to 670. "World" begins at 300 and the line lies at 300 units
  // of height, so both are clear of it.
  w.Click(w.Pixel(200, 600));
  EXPECT_EQ(w.form.addpicmode, 0);
  EXPECT_TRUE(w.form.Act(QStringLiteral("Redaction"))->isChecked()) << "the tool stays";
  const auto saved = w.SaveChecked("redacted.pdf");
  const auto words = CtWords(saved);
  EXPECT_EQ(CtFind(words, "Hello"), nullptr);
  EXPECT_NE(CtFind(words, "World"), nullptr);
  EXPECT_TRUE(CtHasPath(CtPaths(saved, 1), {{350, 300}, {450, 300}}));
  w.form.EditUndogobacktothesavedstate1->trigger();
  // The whole content is compared, so the undo must restore the exact bytes and not only the look
  // of the page.
  EXPECT_EQ(testsupport::PageContent(w.form.pages[0]), before);
}

TEST(CreationToolPress, PicturesDeletedOnAllPagesInTheArea) {
  CtWindow w;
  ASSERT_TRUE(w.Open(CtPdf(3)));
  w.Tool("DeletePicturesOnAllPages");
  // The band touches the picture's corner only: caught without "surround".
  w.Click(w.Pixel(190, 440));
  // The band starts at (190, 440) and the picture ends at (200, 450), so they share only 10 x 10
  // units.
  w.Click(w.Pixel(300, 500));
  const auto saved = w.SaveChecked("nopictures.pdf");
  EXPECT_EQ(CtImageCount(saved), 0);
  const auto words = CtWords(saved);
  for (int p = 1; p <= 3; ++p) EXPECT_TRUE(CtFind(words, "Hello", p) && CtFind(words, "World", p)) << p;
  EXPECT_EQ(w.form.PageEdValue(), 3) << "the page box is left at the last page";
}

TEST(CreationToolPress, AddPictureInTheDraggedRectangleEitherWay) {
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    bool aspect;
    double ex, ey, ew, eh;  // expected placement
  } cases[] = {
      {"down right", 300, 500, 400, 450, false, 300, 450, 100, 50},
      {"up left", 400, 450, 300, 500, false, 300, 450, 100, 50},
      {"aspect, wide rectangle", 300, 500, 500, 450, true, 300, 450, 50, 50},
  };
  for (const Case& c : cases) {
    CtWindow w;
    ASSERT_TRUE(w.Open());
    w.dialogs = [&c](QDialog* d) {
      auto* add = dynamic_cast<TAddPicForm*>(d);
      if (!add) return int(QDialog::Rejected);
      add->ComboBox1->setCurrentIndex(0);
      add->SverHCheck->setChecked(c.aspect);
      add->AddinOriginalsizeCheck->setChecked(false);
      return int(QDialog::Accepted);
    };
    w.Tool("Bildhinzufgen1");
    w.Click(w.Pixel(c.x1, c.y1));
    w.Move(w.Pixel(c.x2, c.y2));
    w.Click(w.Pixel(c.x2, c.y2));
    const std::string content = PageContent(w.Page());
    const auto saved = w.SaveChecked("added.pdf");
    EXPECT_EQ(CtImageCount(saved), 2) << c.what;
    const testsupport::TPopplerPage page = testsupport::PopplerPage(saved, w.dir.path());
    // Tests the lower left and the upper right corner, which are blue and green. The lower right
    // one is white and would look like empty paper.
    EXPECT_NE(page.AtPagePoint(static_cast<int>(c.ex + 2), static_cast<int>(c.ey + 2)), 0xFFFFFFu) << c.what;
    EXPECT_NE(page.AtPagePoint(static_cast<int>(c.ex + c.ew - 2), static_cast<int>(c.ey + c.eh - 2)), 0xFFFFFFu)
        << c.what;
    // Three units beyond the expected right edge. In the third case this is still inside the
    // dragged rectangle, so a picture stretched to fill it fails here.
    EXPECT_EQ(page.AtPagePoint(static_cast<int>(c.ex + c.ew + 3), static_cast<int>(c.ey + 2)), 0xFFFFFFu) << c.what;
  }
  // Cancelled: nothing is added; an empty picture over a rectangle without height neither.
  CtWindow w;
  ASSERT_TRUE(w.Open());
  // A new window answers every dialog with Cancel, so the first band below ends without a picture.
  const std::string before = PageContent(w.Page());
  w.Tool("Bildhinzufgen1");
  w.Click(w.Pixel(300, 500));
  w.Click(w.Pixel(400, 450));
  w.Tool("AddNewPicBtn");
  w.Click(w.Pixel(300, 500));
  // Both presses have y 500, so the rectangle has a width of 100 and no height.
  w.Click(w.Pixel(400, 500));
  EXPECT_EQ(PageContent(w.Page()), before);
  EXPECT_EQ(w.form.addpicmode, 0);
}

TEST(CreationToolPress, ShapesFromPressesAndARightPressEndsTheChain) {
  CtWindow w;
  ASSERT_TRUE(w.Open(CtPdf(1, "")));
  // A rectangle dragged upwards is written with ordered corners.
  w.Tool("AddVektorBtn");
  w.Shape(4);
  // (Multiples of 3 units are whole pixels at 96 dpi.)
  w.Click(w.Pixel(300, 99));
  w.Move(w.Pixel(350, 150));
  w.Click(w.Pixel(402, 198));
  // An arrow dragged upwards keeps its direction.
  w.Shape(11);
  w.Click(w.Pixel(99, 99));
  w.Click(w.Pixel(99, 198));
  // A line chain with Ctrl: each segment horizontal; three presses, two segments; the right
  // press ends the chain.
  w.Shape(7);
  w.Click(w.Pixel(99, 501));
  w.Move(w.Pixel(150, 510));
  // With Ctrl held the segment keeps the height of its start: the press at 522 must end at 501.
  w.Click(w.Pixel(201, 522), Qt::LeftButton, Qt::ControlModifier);
  // Starts from the adjusted end (201, 501) and not from the pressed point. 99 units across
  // against 60 up still give a horizontal segment.
  w.Click(w.Pixel(300, 561), Qt::LeftButton, Qt::ControlModifier);
  // A finished segment leaves the tool waiting for the next point, so the mode is still 1.
  EXPECT_EQ(w.form.addpicmode, 1);
  w.Click(w.Pixel(300, 561), Qt::RightButton);
  EXPECT_EQ(w.form.addpicmode, 0);
  const auto paths = CtPaths(w.SaveChecked("shapes.pdf"));
  // Dragged from the bottom to the top, yet the path starts at the upper left corner and goes
  // round from there. The comparison is ordered, so another starting corner would fail.
  EXPECT_TRUE(CtHasPath(paths, {{300, 198}, {402, 198}, {402, 99}, {300, 99}}));
  // The comparison keeps the order of the points, so an arrow written from its head to its tail
  // would not be found.
  EXPECT_TRUE(CtHasPath(paths, {{99, 99}, {99, 198}}));
  EXPECT_TRUE(CtHasPath(paths, {{99, 501}, {201, 501}}));
  EXPECT_TRUE(CtHasPath(paths, {{201, 501}, {300, 501}}));
}

TEST(CreationToolPress, AddTextLandsAtThePressAndOnEveryPage) {
  CtWindow w;
  ASSERT_TRUE(w.Open(CtPdf(3)));
  w.dialogs = [](QDialog* d) {
    auto* t = dynamic_cast<TAddTextForm*>(d);
    if (!t) return int(QDialog::Rejected);
    t->Memo1->setPlainText(QStringLiteral("Added"));
    t->FontSizeEd->setValue(12);
    return int(QDialog::Accepted);
  };
  w.Tool("TextAusgeben1");
  // Shift: exactly at the press, no alignment.
  w.Click(w.Pixel(200, 500), Qt::LeftButton, Qt::ShiftModifier);
  auto words = CtWords(w.SaveChecked("added.pdf"));
  const TCtWord* added = CtFind(words, "Added");
  ASSERT_TRUE(added);
  EXPECT_NEAR(added->xmin, 200, 1);
  // ymax counts from the top, and 792 - ymax turns it into the height above the page's foot. The
  // box reaches below the baseline, hence the 3 units less.
  EXPECT_NEAR(792 - added->ymax, 500 - 3, 3.5) << "the line's foot near the press";

  // The page number alone does not bring the page into view. Pixel reads the page box and the
  // paint position, so the page is scrolled to and painted before the press is computed.
  w.form.pageed->setValue(2);
  w.form.SetScrollposToPage();
  w.Repaint();
  w.form.Act(QStringLiteral("AddTextToAllPagesBtn"))->trigger();
  w.Click(w.Pixel(250, 300), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(w.form.PageEdValue(), 2) << "the page box back at the pressed page";
  // Replaces the vector that `added` points into, so that pointer must not be used from here on.
  words = CtWords(w.SaveChecked("allpages.pdf"));
  int pages = 0;
  // The text added earlier at x 200 is still on its page; the test for x 250 leaves it out, so
  // just the three new ones are counted.
  for (const TCtWord& word : words)
    if (word.text == "Added" && std::fabs(word.xmin - 250) <= 1) ++pages;
  EXPECT_EQ(pages, 3);
}

// The page's only font, WinAnsi Helvetica, has no Cyrillic letter: the text is refused and the
// letter named, not written as another glyph.
TEST(CreationToolPress, AddTextRefusesLettersItsFontCannotShow) {
  CtWindow w;
  ASSERT_TRUE(w.Open());
  const std::string before = PageContent(w.Page());
  w.dialogs = [](QDialog* d) {
    auto* t = dynamic_cast<TAddTextForm*>(d);
    if (!t) return int(QDialog::Rejected);
    // The last two bytes are the UTF-8 form of U+0416. The two letters before it can be shown, so
    // a single missing letter has to stop the whole text.
    t->Memo1->setPlainText(QString::fromUtf8("Ab\xD0\x96"));
    return int(QDialog::Accepted);
  };
  w.Tool("TextAusgeben1");
  w.Click(w.Pixel(200, 500), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(PageContent(w.Page()), before);
  // An assert, because back() on an empty vector is undefined.
  ASSERT_FALSE(w.messages.empty());
  EXPECT_TRUE(w.messages.back().contains(QStringLiteral("U+0416"))) << w.messages.back().toStdString();
  // Letters the font has go in.
  w.dialogs = [](QDialog* d) {
    auto* t = dynamic_cast<TAddTextForm*>(d);
    if (!t) return int(QDialog::Rejected);
    t->Memo1->setPlainText(QStringLiteral("Ab\nCd"));
    return int(QDialog::Accepted);
  };
  w.Click(w.Pixel(200, 500), Qt::LeftButton, Qt::ShiftModifier);
  const auto words = CtWords(w.SaveChecked("refused.pdf"));
  // The line break must separate the text into two words. The tool is still chosen after the
  // refusal, so no second selection is needed.
  EXPECT_TRUE(CtFind(words, "Ab") && CtFind(words, "Cd"));
}

TEST(CreationToolPress, AddTextToAllPagesOffersOnlyFontsOfEveryPage) {
  // /F1 serves page 1 only: the program's own font is offered, /F1 is not.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>");
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 100 650 Td (Hello) Tj ET"));
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 << /Type /Font "
        "/Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> /Contents 3 0 R >>");
  // This page uses the same content but has no resources, so /F1 means nothing here.
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R >>");
  CtWindow w;
  ASSERT_TRUE(w.Open(d.Build()));
  int shown = 0;
  w.dialogs = [&shown](QDialog* dialog) {
    auto* t = dynamic_cast<TAddTextForm*>(dialog);
    if (!t) return int(QDialog::Rejected);
    ++shown;
    // Checked inside the callback, because the list can only be read while the dialog exists.
    for (int i = 0; i < t->ComboBox1->count(); ++i) EXPECT_FALSE(t->ComboBox1->itemText(i).startsWith("/F1 ("));
    t->Memo1->setPlainText(QStringLiteral("Added"));
    return int(QDialog::Accepted);
  };
  w.form.Act(QStringLiteral("AddTextToAllPagesBtn"))->trigger();
  w.Click(w.Pixel(250, 300), Qt::LeftButton, Qt::ShiftModifier);
  // One dialog serves all pages; asking again for each page would give 2.
  EXPECT_EQ(shown, 1);
  const auto words = CtWords(w.SaveChecked("two.pdf"));
  EXPECT_TRUE(CtFind(words, "Added", 1) && CtFind(words, "Added", 2));
  EXPECT_TRUE(CtFind(words, "Hello", 1));
}

TEST(CreationToolPress, TextPositionPlacesTheRunAndCancelLeavesIt) {
  CtWindow w;
  ASSERT_TRUE(w.Open());
  bool ok = false;
  w.dialogs = [&ok](QDialog* d) {
    auto* p = dynamic_cast<TPositionForm*>(d);
    if (!p) return int(QDialog::Rejected);
    // A text run is only placed and not scaled, so the shared dialog must hide its zoom.
    EXPECT_FALSE(p->ZoomEd->isVisibleTo(p));
    // Adds an inch to the value the dialog offers, so the expected shift is 72 units wherever the
    // run stands.
    p->PosXEd->setValue(p->PosXEd->value() + 1);
    // `ok` is captured by reference, so setting it later turns the same callback from Cancel to
    // OK. The cancelled round has changed the field too, and that value must not be used.
    return int(ok ? QDialog::Accepted : QDialog::Rejected);
  };
  w.Tool("TextPosition1");
  const std::string before = PageContent(w.Page());
  w.Click(w.Pixel(110, 653));
  EXPECT_EQ(PageContent(w.Page()), before);
  ok = true;
  const auto a = CtWords(w.SaveChecked("before.pdf"));
  w.Click(w.Pixel(110, 653));
  const auto b = CtWords(w.SaveChecked("after.pdf"));
  ASSERT_TRUE(CtFind(a, "Hello") && CtFind(b, "Hello"));
  EXPECT_NEAR(CtFind(b, "Hello")->xmin - CtFind(a, "Hello")->xmin, 72, 0.05);
  EXPECT_NEAR(CtFind(b, "World")->xmin, CtFind(a, "World")->xmin, 0.01);
}

TEST(CreationToolPress, APictureAtTheContentsEndAndABlockOfZoomZero) {
  // The picture's Do is the content's last byte: its wrap closes there, not past the end.
  CtWindow w;
  ASSERT_TRUE(w.Open(CtPdf(1, "BT /F1 12 Tf 100 650 Td (Hello) Tj ET q 100 0 0 50 100 400 cm /Im1 Do")));
  w.Tool("Bildzoomen1");
  w.Click(w.Pixel(150, 425));
  ASSERT_TRUE(w.Picture());
  // 100 * 1.1. The q before the picture is never closed in this content, and the file must still
  // pass the save and be read back.
  EXPECT_NEAR(w.Picture()->matrix0.a, 110, 0.01);
  const auto saved = w.SaveChecked("end.pdf");
  EXPECT_EQ(CtImageCount(saved), 1);
  EXPECT_TRUE(CtFind(CtWords(saved), "Hello"));

  // "Position and size..." of a text block refuses a zoom of 0 and writes nothing.
  ASSERT_TRUE(w.Open());
  w.dialogs = [](QDialog* d) {
    auto* p = dynamic_cast<TPositionForm*>(d);
    if (!p) return int(QDialog::Rejected);
    p->ZoomEd->setValue(0);
    return int(QDialog::Accepted);
  };
  const std::string before = PageContent(w.Page());
  w.Tool("TextblockPositionandsize1");
  // Hits the text block; without a hit the content would stay the same for the wrong reason.
  w.Click(w.Pixel(110, 653));
  EXPECT_EQ(PageContent(w.Page()), before);
}

TEST(CreationToolPress, SquarePreviewKeepsTheSmallerSideTowardThePointer) {
  CtWindow w;
  ASSERT_TRUE(w.Open(CtPdf(1, "")));
  w.Tool("AddVektorBtn");
  w.Shape(3);
  const QPoint start = w.Pixel(300, 300);
  w.Click(start);
  // 100 pixels right and 40 down: a 40 x 40 box to the lower right, outlined in black.
  w.Move(start + QPoint(100, 40));
  const TPageRec& p = w.Page();
  // Reads the brightness, 0 to 255, from the painted view and not from the page content, since a
  // preview is not written there. Without a bitmap, or outside it, the result is -1, which the two
  // checks for a bright pixel reject.
  auto view = [&](QPoint px) {
    const QPoint at = px + QPoint(p.paintposx, p.paintposy);
    return w.form.paintbit && w.form.paintbit->image.valid(at) ? QColor(w.form.paintbit->image.pixel(at)).lightness()
                                                               : -1;
  };
  // The darkest of the pixels at d +- 1 across a side.
  auto side = [&](QPoint along, QPoint across) {
    int dark = 255;
    // The line may lie one pixel to either side of the computed place, so the darkest of three
    // neighbours counts.
    for (int k = -1; k <= 1; ++k) dark = std::min(dark, view(along + k * across));
    return dark;
  };
  // The smaller distance, 40, is the side of the square. Each side is tested at its middle, 20
  // pixels along, away from the corners.
  EXPECT_LT(side(start + QPoint(40, 20), QPoint(1, 0)), 128) << "the box's right side";
  EXPECT_LT(side(start + QPoint(20, 40), QPoint(0, 1)), 128) << "its bottom";
  EXPECT_GT(view(start + QPoint(100, 20)), 200) << "nothing at the pointer's column";
  EXPECT_GT(view(start + QPoint(20, 20)), 200) << "only the border";
  // A right press cancels: nothing was written.
  const std::string before = PageContent(w.Page());
  w.Click(start + QPoint(100, 40), Qt::RightButton);
  EXPECT_EQ(w.form.addpicmode, 0);
  EXPECT_EQ(PageContent(w.Page()), before);
}

TEST(CreationToolPress, PolylineEndsWithTheRightButtonAndTheBrushWithItsRelease) {
  CtWindow w;
  ASSERT_TRUE(w.Open(CtPdf(1, "")));
  w.Tool("AddVektorBtn");
  // Polyline: left presses collect, a left release changes nothing, the right release writes it.
  w.Shape(12);
  for (const auto& [x, y] : {std::pair{99, 99}, std::pair{201, 150}, std::pair{300, 99}}) w.Click(w.Pixel(x, y));
  // The flag stays set between the clicks, since a left release must not end the collecting.
  EXPECT_TRUE(w.form.inaddbrushcords);
  w.Click(w.Pixel(300, 99), Qt::RightButton);
  EXPECT_FALSE(w.form.inaddbrushcords);
  // Brush: the press starts the stroke, every move adds a point, the release ends it.
  w.Shape(8);
  w.Press(w.Pixel(99, 600));
  w.Move(w.Pixel(150, 620));
  // Here the left release ends the stroke, while the polyline above needed the right button.
  w.Release(w.Pixel(201, 600));
  EXPECT_FALSE(w.form.inaddbrushcords);
  // A release with the brush but no stroke under way does nothing.
  const std::string before = PageContent(w.Page());
  // There was no press before it, so it must not write the finished stroke a second time.
  w.Release(w.Pixel(300, 600));
  EXPECT_EQ(PageContent(w.Page()), before);
  const auto paths = CtPaths(w.SaveChecked("points.pdf"));
  EXPECT_TRUE(CtHasPath(paths, {{99, 99}, {201, 150}, {300, 99}}, 0.8));
  // Only the x of the brush path's two ends is compared, 99 and 201, each within one unit, which
  // leaves the points between them free.
  bool brush = false;
  for (const auto& p : paths)
    brush = brush || (p.size() >= 2 && std::fabs(p.front().first - 99) < 1 && std::fabs(p.back().first - 201) < 1);
  EXPECT_TRUE(brush);
}
