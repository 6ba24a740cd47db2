// Commands on the objects of pages: keeping only the selected objects, centring all content of
// every page, centring the dark part of scanned pictures, objects carried between two running
// instances through the clipboard, letter paper behind every page, and the reduction of the
// parts a split by bookmark level wrote. Each result is saved and read back by
// qpdf, pdftotext, pdfimages and a Poppler render.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <optional>

#include "app/MiniPdf.h"
#include "app/PageValueDialogs.h"
#include "app/PageViewTestSupport.h"
#include "core/TempFolder.h"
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

namespace {

// The text of each page of a file, blanks and line ends dropped.
std::vector<std::string> ObjCmdPageTexts(const fs::path& pdf) {
  std::vector<std::string> texts;
  const int n = testsupport::PdfinfoPages(pdf);
  for (int p = 1; p <= n; ++p) {
    std::string t =
        testsupport::Run({"pdftotext", "-f", std::to_string(p), "-l", std::to_string(p), pdf.string(), "-"}).out;
    std::erase_if(t, [](char c) { return c == '\n' || c == '\f' || c == '\r' || c == ' '; });
    texts.push_back(t);
  }
  return texts;
}

// Pages reading their texts in Helvetica as /F1, each with a grey square of its own colour.
std::string ObjCmdTextPages(const std::vector<std::string>& texts, int x = 72, int y = 700) {
  std::vector<std::vector<std::tuple<int, int, std::string>>> placed;
  for (const std::string& t : texts) placed.push_back({{x, y, t}});
  return minipdf::PlacedTextPages(placed);
}

QByteArray ObjCmdClipboardPayload(const TMainForm& form) {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  return mime && mime->hasFormat(form.CopyPDFFormat) ? mime->data(form.CopyPDFFormat) : QByteArray();
}

int ObjCmdTempFilesLeft() {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(PrivateTempFolder(), ec)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

const std::string kObjCmdSource =
    "0 g BT /F1 24 Tf 72 700 Td (alpha) Tj ET\nBT /F1 24 Tf 300 700 Td (beta) Tj ET\n"
    "0 g 100 400 100 100 re f\nq 50 0 0 50 400 100 cm /Im1 Do Q\n";

}  // namespace

TEST(InstanceClipboard, CopiedObjectsArePastedOntoAnotherDocument) {
  if (!ObjCmdHaveOracles()) GTEST_SKIP();
  QGuiApplication::clipboard()->clear();
  testsupport::PageViewWindow source;
  ASSERT_TRUE(source.OpenChecked(ObjCmdPage("0 0 595 842", kObjCmdSource), "source.pdf"));
  const std::vector<uint32_t> objects = ObjCmdPaintingObjects(source.form);
  ASSERT_EQ(objects.size(), 4u);
  // The word "beta" and the square.
  source.form.texte[objects[1]].selected = true;
  source.form.texte[objects[2]].selected = true;
  // As a press leaves it: the selection's commands follow the selection.
  source.form.PruefeObObjekteAusgewaehlt();
  const int32_t undolevels = source.form.pages[0].undolevels;
  const int temps = ObjCmdTempFilesLeft();
  source.form.Act(QStringLiteral("CopytoOtherFile"))->trigger();

  // The clipboard holds a one-page file of the two objects; the source is as it was.
  const QByteArray payload = ObjCmdClipboardPayload(source.form);
  ASSERT_FALSE(payload.isEmpty());
  const fs::path copied = source.dir / "payload.pdf";
  testsupport::WriteBytes(copied, payload.toStdString());
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", copied.string()}).status, 0);
  EXPECT_EQ(ObjCmdPageTexts(copied), std::vector<std::string>{"beta"});
  EXPECT_FALSE(source.form.modifieddocument);
  EXPECT_EQ(source.form.pages[0].undolevels, undolevels);
  EXPECT_EQ(source.form.afilename, source.file);
  EXPECT_EQ(ObjCmdSaveAndRead(source, "after.pdf").text, "alphabeta");
  EXPECT_EQ(ObjCmdTempFilesLeft(), temps);

  // Another instance: two pages of its own, whose font is /F1 as well.
  testsupport::PageViewWindow target;
  ASSERT_TRUE(target.OpenChecked(ObjCmdTextPages({"one", "two"}, 72, 100), "target.pdf"));
  target.form.Act(QStringLiteral("PasteFromOtherFile"))->trigger();
  EXPECT_EQ(target.responder.messages.size(), 0u);
  ASSERT_EQ(target.form.pages.Count(), 2u);
  EXPECT_TRUE(target.form.modifieddocument);
  EXPECT_EQ(target.form.afilename, target.file);
  // The pasted objects are selected: the word and the square.
  int selected = 0;
  for (uint32_t i = 0; i < target.form.texte.Count(); ++i) {
    const ttext& o = target.form.texte[i];
    if (o.page == 1 && o.selected && !o.saveclippath && !o.restoreclippath) ++selected;
  }
  EXPECT_EQ(selected, 2);
  const ObjCmdSaved s = ObjCmdSaveAndRead(target, "pasted.pdf");
  EXPECT_EQ(ObjCmdPageTexts(s.file), (std::vector<std::string>{"betaone", "two"}));
  EXPECT_EQ(qGray(s.render.pixel(150, 842 - 450)), 0) << "the square on page 1";
  EXPECT_EQ(s.images, 0);
  EXPECT_EQ(ObjCmdTempFilesLeft(), temps);
}

TEST(InstanceClipboard, PastedPicturesAndEmptySelections) {
  if (!ObjCmdHaveOracles()) GTEST_SKIP();
  struct Case {
    const char* name;
    std::vector<int> select;
    const char* text;  // of page 1 after the paste
    int images;
  };
  for (const Case& c : std::initializer_list<Case>{{"the picture", {3}, "one", 1},
                                                   {"nothing", {}, "one", 0}}) {
    SCOPED_TRACE(c.name);
    QGuiApplication::clipboard()->clear();
    testsupport::PageViewWindow source;
    ASSERT_TRUE(source.OpenChecked(ObjCmdPage("0 0 595 842", kObjCmdSource), "source.pdf"));
    const std::vector<uint32_t> objects = ObjCmdPaintingObjects(source.form);
    for (int k : c.select) source.form.texte[objects[static_cast<size_t>(k)]].selected = true;
    CopytoOtherFileExecute(source.form);
    ASSERT_FALSE(ObjCmdClipboardPayload(source.form).isEmpty());
    testsupport::PageViewWindow target;
    ASSERT_TRUE(target.OpenChecked(ObjCmdTextPages({"one"}, 72, 100), "target.pdf"));
    PasteFromOtherFileExecute(target.form);
    ASSERT_EQ(target.form.pages.Count(), 1u);
    const ObjCmdSaved s = ObjCmdSaveAndRead(target, "pasted.pdf");
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.images, c.images);
  }
}

TEST(InstanceClipboard, PayloadsFromOutsideAreChecked) {
  const std::string onepage = ObjCmdTextPages({"x"});
  const std::string twopages = ObjCmdTextPages({"x", "y"});
  struct Case {
    const char* name;
    std::string payload;
    bool looksvalid;
    bool pasted;  // the document got the object
  };
  for (const Case& c : std::initializer_list<Case>{
           {"one page", onepage, true, true},
           {"empty", "", false, false},
           {"no header", "garbage " + onepage, false, false},
           {"cut short", onepage.substr(0, onepage.size() / 2), false, false},
           {"two pages", twopages, true, false},
           {"header and end only", "%PDF-1.4\n%%EOF\n", true, false}}) {
    SCOPED_TRACE(c.name);
    const QByteArray data = QByteArray::fromStdString(c.payload);
    EXPECT_EQ(SelectionPayloadLooksValid(data), c.looksvalid);
    testsupport::PageViewWindow target;
    ASSERT_TRUE(target.OpenChecked(ObjCmdTextPages({"one", "two"}, 72, 100), "target.pdf"));
    auto* mime = new QMimeData;
    mime->setData(target.form.CopyPDFFormat, data);
    QGuiApplication::clipboard()->setMimeData(mime);
    const int temps = ObjCmdTempFilesLeft();
    PasteFromOtherFileExecute(target.form);
    EXPECT_EQ(target.form.pages.Count(), 2u);
    EXPECT_EQ(target.form.modifieddocument, c.pasted);
    EXPECT_EQ(target.responder.messages.size(), c.pasted ? 0u : 1u);
    if (!c.pasted && !target.responder.messages.empty()) {
      EXPECT_TRUE(target.responder.messages[0].text.startsWith(QStringLiteral("This is not a valid PDF file")));
    }
    EXPECT_EQ(ObjCmdTempFilesLeft(), temps);
    if (c.pasted) {
      EXPECT_EQ(ObjCmdPageTexts(ObjCmdSaveAndRead(target, "out.pdf").file), (std::vector<std::string>{"xone", "two"}));
    }
  }
  // Data of other programs is not read.
  testsupport::PageViewWindow target;
  ASSERT_TRUE(target.OpenChecked(ObjCmdTextPages({"one"}), "target.pdf"));
  QGuiApplication::clipboard()->setText(QString::fromStdString(onepage));
  PasteFromOtherFileExecute(target.form);
  EXPECT_FALSE(target.form.modifieddocument);
  EXPECT_TRUE(target.responder.messages.empty());
}

TEST(LetterPaper, PagesOfAFileGoBehindEveryPage) {
  if (!ObjCmdHaveOracles()) GTEST_SKIP();
  testsupport::PageViewWindow w;
  ASSERT_TRUE(w.OpenChecked(ObjCmdTextPages({"p1", "p2", "p3", "p4", "p5"}, 72, 700), "letters.pdf"));
  // Two letter pages, each with a word low on the page and a filled square.
  const fs::path letter = w.dir / "letter.pdf";
  testsupport::WriteBytes(letter, minipdf::PlacedTextPages({{{72, 100, "LetterA"}}, {{72, 100, "LetterB"}}}, "0 0 595 842"));
  w.responder.fileToOpen = QString::fromStdString(letter.string());
  w.form.Act(QStringLiteral("AddLetterPaperBtn"))->trigger();
  EXPECT_TRUE(w.responder.messages.empty());
  ASSERT_EQ(w.form.pages.Count(), 5u);
  EXPECT_EQ(w.form.afilename, w.file);
  EXPECT_TRUE(w.form.modifieddocument);
  const ObjCmdSaved s = ObjCmdSaveAndRead(w, "out.pdf");
  EXPECT_EQ(ObjCmdPageTexts(s.file),
            (std::vector<std::string>{"p1LetterA", "p2LetterB", "p3LetterA", "p4LetterB", "p5LetterA"}));
  // Cancelling the file dialog changes nothing.
  w.responder.fileToOpen.clear();
  w.form.SetStateToNotModified();
  AddLetterPaperBtnExecute(w.form);
  EXPECT_FALSE(w.form.modifieddocument);
  EXPECT_EQ(w.form.pages.Count(), 5u);
}

namespace {

// Four pages reading "page k", top-level bookmarks on pages 1 and 3, and an object nothing
// names (its bytes read ORPHANDATA).
std::string ObjCmdChapters() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /Outlines 7 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>");
  for (int k = 0; k < 4; ++k)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 12 0 R >> >> /Contents " +
          std::to_string(8 + k) + " 0 R >>");
  d.Add("<< /Type /Outlines /First 13 0 R /Last 14 0 R /Count 2 >>");
  for (int k = 1; k <= 4; ++k)
    d.Add(minipdf::Stream("", "BT /F1 24 Tf 72 700 Td (page " + std::to_string(k) + ") Tj ET"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  d.Add("<< /Title (A) /Parent 7 0 R /Next 14 0 R /Dest [3 0 R /Fit] >>");
  d.Add("<< /Title (B) /Parent 7 0 R /Prev 13 0 R /Dest [5 0 R /Fit] >>");
  d.Add(minipdf::Stream("", std::string(2000, 'x') + "ORPHANDATA"));
  return d.Build();
}

}  // namespace

TEST(SplitPartsReduction, PartsLoseWhatTheyDoNotUseOnYes) {
  if (!ObjCmdHaveOracles()) GTEST_SKIP();
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    testsupport::PageViewWindow w;
    w.form.ShowPDFCheck->setChecked(false);
    w.form.CreateBackupCopyCheck->setChecked(false);
    ASSERT_TRUE(w.OpenChecked(ObjCmdChapters(), "book.pdf"));
    const std::string source = testsupport::ReadText(w.file);
    int questions = 0;
    const QString base = QString::fromStdString((w.dir / "part.pdf").string());
    SetModalResponder([&](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Dialog && r.dialog == w.form.BookLevelForm.get()) return QDialog::Accepted;
      if (auto* files = qobject_cast<QFileDialog*>(r.dialog)) {
        files->selectFile(base);
        return QDialog::Accepted;
      }
      if (r.text.startsWith(QStringLiteral("Should the program try to reduce the file size"))) ++questions;
      return yes ? QMessageBox::Yes : QMessageBox::No;
    });
    w.form.BookLevelForm->BookEd->setValue(1);
    w.form.Act(QStringLiteral("SplitFavBtn"))->trigger();
    SetModalResponder({});
    EXPECT_EQ(questions, 1);
    const std::vector<std::string> texts[] = {{"page1", "page2"}, {"page3", "page4"}};
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k + 1);
      const fs::path part = w.dir / ("part" + std::to_string(k + 1) + ".pdf");
      ASSERT_TRUE(fs::exists(part));
      EXPECT_EQ(testsupport::Run({"qpdf", "--check", part.string()}).status, 0);
      EXPECT_EQ(ObjCmdPageTexts(part), texts[k]);
      EXPECT_EQ(testsupport::ReadText(part).find("ORPHANDATA") != std::string::npos, !yes);
    }
    EXPECT_EQ(testsupport::ReadText(w.file), source);
    // On Yes the last part stays open; on No the document does.
    EXPECT_EQ(w.form.afilename, yes ? w.dir / "part2.pdf" : w.file);
  }
}
