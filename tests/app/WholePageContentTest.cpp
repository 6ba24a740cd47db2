// Commands on the objects of pages: keeping only the selected objects, centring all content of
// every page, centring the dark part of scanned pictures. Each result is saved and read back by
// qpdf, pdftotext, pdfimages and a Poppler render.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <optional>

#include "app/MiniPdf.h"
#include "app/PageValueDialogs.h"
#include "app/PageViewTestSupport.h"
#include "pages/PageObjectCommands.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// A grey picture of w x h pixels, white but for the dark block of columns x0..x1, rows y0..y1
// (rows from the top, as the image data runs).
std::string ObjCmdGreyPicture(int w, int h, int x0, int x1, int y0, int y1) {
  std::string px(static_cast<size_t>(w * h), '\xFF');
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) px[static_cast<size_t>(y * w + x)] = '\0';
  return px;
}

// One page of the given box and content, with Helvetica as /F1 and the picture as /Im1.
std::string ObjCmdPage(const std::string& box, const std::string& content, const std::string& picture = ObjCmdGreyPicture(4, 4, 0, 1, 0, 1),
                     int pw = 4, int ph = 4) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [" + box +
        "] /Resources << /Font << /F1 4 0 R >> /XObject << /Im1 5 0 R >> >> /Contents 6 0 R >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(pw) + " /Height " +
                            std::to_string(ph) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                        picture));
  d.Add(minipdf::Stream("", content));
  return d.Build();
}

struct ObjCmdSaved {
  fs::path file;
  std::string text;  // pdftotext, line ends dropped
  int images = 0;    // rows of pdfimages -list
  QImage render;     // 72 dpi, grey
};

ObjCmdSaved ObjCmdSaveAndRead(testsupport::PageViewWindow& w, const std::string& name) {
  ObjCmdSaved s;
  s.file = w.dir / name;
  w.form.notrealsave = 1;
  EXPECT_EQ(w.form.SavePDFNEW(s.file), 1);
  w.form.notrealsave = 0;
  const auto check = testsupport::Run({"qpdf", "--check", s.file.string()});
  EXPECT_EQ(check.status, 0) << check.out;
  s.text = testsupport::Run({"pdftotext", s.file.string(), "-"}).out;
  std::erase_if(s.text, [](char c) { return c == '\n' || c == '\f' || c == '\r' || c == ' '; });
  const std::string list = testsupport::Run({"pdfimages", "-list", s.file.string()}).out;
  s.images = static_cast<int>(std::count(list.begin(), list.end(), '\n')) - 2;
  const fs::path stem = w.dir / (name + "-render");
  EXPECT_EQ(testsupport::Run({"pdftoppm", "-r", "72", "-gray", "-png", "-singlefile", s.file.string(), stem.string()}).status, 0);
  s.render.load(QString::fromStdString(stem.string() + ".png"));
  return s;
}

// The box of pixels darker than 128 in a render; none when all are light.
std::optional<QRect> ObjCmdDarkBox(const QImage& img) {
  int minx = img.width(), miny = img.height(), maxx = -1, maxy = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        minx = std::min(minx, x), maxx = std::max(maxx, x);
        miny = std::min(miny, y), maxy = std::max(maxy, y);
      }
  if (maxx < 0) return std::nullopt;
  return QRect(QPoint(minx, miny), QPoint(maxx, maxy));
}

bool ObjCmdHaveOracles() {
  for (const char* t : {"qpdf", "pdftotext", "pdfimages", "pdftoppm"})
    if (!testsupport::HaveTool(t)) return false;
  return true;
}

// The objects of page 1 that paint, in content order (markers of q, Q and clips left out).
std::vector<uint32_t> ObjCmdPaintingObjects(TMainForm& form) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const ttext& o = form.texte[i];
    if (o.page != 1 || o.saveclippath || o.restoreclippath || o.objtyp > kObjPath) continue;
    out.push_back(i);
  }
  return out;
}

}  // namespace

TEST(KeepOnlySelection, ThePageKeepsWhatIsSelected) {
  if (!ObjCmdHaveOracles()) GTEST_SKIP();
  // Text, a filled square, a picture: in this order in the content.
  const std::string content =
      "0.7 g BT /F1 24 Tf 72 700 Td (alpha) Tj ET\nBT /F1 24 Tf 300 700 Td (beta) Tj ET\n"
      "0 g 100 400 100 100 re f\nq 50 0 0 50 400 100 cm /Im1 Do Q\n";
  struct Case {
    const char* name;
    std::vector<int> keep;  // places in the painting objects
    const char* text;
    bool square;
    int images;
  };
  for (const Case& c : std::initializer_list<Case>{{"one word", {1}, "beta", false, 0},
                                                   {"the square", {2}, "", true, 0},
                                                   {"the picture and a word", {0, 3}, "alpha", false, 1},
                                                   {"nothing", {}, "", false, 0}}) {
    SCOPED_TRACE(c.name);
    testsupport::PageViewWindow w;
    ASSERT_TRUE(w.OpenChecked(ObjCmdPage("0 0 595 842", content), "keep.pdf"));
    const std::vector<uint32_t> objects = ObjCmdPaintingObjects(w.form);
    ASSERT_EQ(objects.size(), 4u);
    for (int k : c.keep) w.form.texte[objects[static_cast<size_t>(k)]].selected = true;
    QAction* action = w.form.Act(QStringLiteral("DeleteallexceptSelected"));
    ASSERT_TRUE(action && action->isEnabled());
    action->trigger();
    EXPECT_TRUE(w.form.modifieddocument);
    const ObjCmdSaved s = ObjCmdSaveAndRead(w, "out.pdf");
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.images, c.images);
    ASSERT_FALSE(s.render.isNull());
    // The square's middle, 150 150 from the bottom left of the page.
    EXPECT_EQ(qGray(s.render.pixel(150, 842 - 450)) < 128, c.square);
    // The kept word keeps its grey fill from the state before it.
    if (c.keep == std::vector<int>{1}) {
      const std::optional<QRect> box = ObjCmdDarkBox(s.render);
      EXPECT_FALSE(box) << "the word is painted light grey, not black";
    }
  }
}

TEST(KeepOnlySelection, UndecodedContentStaysWithAMessage) {
  testsupport::PageViewWindow w;
  ASSERT_TRUE(w.OpenChecked(ObjCmdPage("0 0 595 842", "0 g 100 400 100 100 re f\n"), "keep.pdf"));
  TPageRec& page = w.form.pages[0];
  page.contentdecoded = false;
  const std::vector<uint8_t> before = page.content.Bytes();
  Remainonlyselection(w.form);
  EXPECT_EQ(page.content.Bytes(), before);
  ASSERT_EQ(w.responder.messages.size(), 1u);
  EXPECT_TRUE(w.responder.messages[0].text.contains(QStringLiteral("could not be decoded")));
}

TEST(CentreContent, EveryPageMovesItsObjectsToTheMiddle) {
  if (!ObjCmdHaveOracles()) GTEST_SKIP();
  struct Case {
    const char* name;
    const char* box;
    const char* content;
  };
  // A box from 72 is no larger: the middle is that of its size.
  for (const Case& c : std::initializer_list<Case>{
           {"square and word low left", "0 0 400 400", "0 g 20 20 60 40 re f BT /F1 20 Tf 20 100 Td (Word) Tj ET\n"},
           {"square high right", "0 0 400 400", "0 g 300 320 60 50 re f\n"},
           {"box from 72", "72 72 472 472", "0 g 92 92 40 40 re f\n"}}) {
    SCOPED_TRACE(c.name);
    testsupport::PageViewWindow w;
    ASSERT_TRUE(w.OpenChecked(ObjCmdPage(c.box, c.content), "centre.pdf"));
    const std::string before = ObjCmdSaveAndRead(w, "before.pdf").text;
    w.form.Act(QStringLiteral("CenterAllAction"))->trigger();
    const ObjCmdSaved s = ObjCmdSaveAndRead(w, "out.pdf");
    EXPECT_EQ(s.text, before);
    const std::optional<QRect> box = ObjCmdDarkBox(s.render);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->center().x(), 200, 6) << box->left() << " " << box->right();
    EXPECT_NEAR(box->center().y(), 200, 6) << box->top() << " " << box->bottom();
  }
}

TEST(CentreScannedPictures, TheDarkPartMovesToTheMiddle) {
  if (!ObjCmdHaveOracles()) GTEST_SKIP();
  struct Case {
    const char* name;
    std::string picture;
    bool novertical;
    std::optional<QPoint> centre;  // of the dark part after, in render pixels; none: all light
  };
  // A 100 x 100 picture over the 400 x 400 page: a picture pixel is 4 render pixels.
  for (const Case& c : std::initializer_list<Case>{
           {"text block top left", ObjCmdGreyPicture(100, 100, 10, 29, 10, 29), false, QPoint(200, 200)},
           {"not vertically", ObjCmdGreyPicture(100, 100, 10, 29, 10, 29), true, QPoint(200, 80)},
           {"nothing dark", ObjCmdGreyPicture(100, 100, 0, -1, 0, -1), false, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    testsupport::PageViewWindow w;
    ASSERT_TRUE(w.OpenChecked(ObjCmdPage("0 0 400 400", "q 400 0 0 400 0 0 cm /Im1 Do Q\n", c.picture, 100, 100),
                              "scan.pdf"));
    const std::vector<uint8_t> content = w.form.pages[0].content.Bytes();
    SetModalResponder([&](const ModalRequest& r) -> int {
      auto* dialog = dynamic_cast<TCenterScannedForm*>(r.dialog);
      if (!dialog) return QMessageBox::Ok;
      dialog->TrennED->setValue(50);
      dialog->CheckBox2->setChecked(c.novertical);
      return QDialog::Accepted;
    });
    w.form.Act(QStringLiteral("CenterScannedBtn"))->trigger();
    SetModalResponder({});
    EXPECT_EQ(w.form.toblackwhitetreshold, 127);
    if (!c.centre) {
      EXPECT_EQ(w.form.pages[0].content.Bytes(), content);
      continue;
    }
    const ObjCmdSaved s = ObjCmdSaveAndRead(w, "out.pdf");
    EXPECT_EQ(s.images, 1);
    const std::optional<QRect> box = ObjCmdDarkBox(s.render);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->center().x(), c.centre->x(), 5) << box->left() << " " << box->right();
    EXPECT_NEAR(box->center().y(), c.centre->y(), 5) << box->top() << " " << box->bottom();
  }
}
