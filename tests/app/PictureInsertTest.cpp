// The window's picture commands: a bitmap placed at its default square, empty pictures, the
// clipboard (private block, BMP, image) in and out, backgrounds, imported pages, the picture
// object's Replace and Save as, the colour commands with their dialogs' Cancel, the four-plate
// separation, and the folder replacement. Written files are checked with qpdf and Poppler.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QTest>
#include <QWindow>
#include <regex>

#include "app/AddPicForm.h"
#include "app/AppTestSupport.h"
#include "app/ChangeGraphicsForm.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/ObjectValueDialogs.h"
#include "app/PageValueDialogs.h"
#include "app/PageViewTestSupport.h"
#include "app/SettingsDialogs.h"
#include "core/Random.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/widgets/BrowseEdit.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/DocumentTestSupport.h"
#include "support/PicturePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Answers each dialog by its class through `answer` (Rejected when it gives none); file dialogs
// take the next of `files`. Messages are recorded and answered with `reply`.
struct PictureResponder {
  // Holds the requests that are not dialogs, in order of arrival. Tests check its size, so a stray
  // message fails them as well as a missing one.
  std::vector<ModalRequest> messages;
  // One entry answers one file dialog and is then removed, and only its first name is selected.
  // The queue has to be filled before the command that opens the dialog runs.
  std::deque<QStringList> files;
  // Gets the dialogs that are not file dialogs. A handler may set the dialog's fields first, then
  // returns the result code the dialog is to end with.
  std::function<int(QDialog*)> answer;
  // A wish rather than a fixed answer: it is given only when the message offers that button, and
  // Ok is returned otherwise.
  QMessageBox::StandardButton reply = QMessageBox::Ok;
  PictureResponder() {
    // The lambda keeps a pointer to this object, so the object must stay in place while the hook
    // is set. The tests declare it ahead of the form, so it is destroyed after the form and still
    // answers what the form may ask while closing.
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind != ModalRequest::Dialog) {
        messages.push_back(r);
        // The offered buttons are a bit mask, so the AND is zero when the wanted button is not
        // among them.
        return (r.buttons & reply) ? reply : QMessageBox::Ok;
      }
      if (auto* fd = qobject_cast<QFileDialog*>(r.dialog)) {
        // An empty queue stands for the user cancelling the file dialog; tests of Cancel simply
        // queue nothing.
        if (files.empty()) return QDialog::Rejected;
        const QStringList chosen = files.front();
        files.pop_front();
        // value(0) yields an empty string for an empty list, where indexing would go out of range.
        fd->selectFile(chosen.value(0));
        return QDialog::Accepted;
      }
      return answer ? answer(r.dialog) : QDialog::Rejected;
    });
  }
  // Takes the hook away before the members its lambda reads are gone.
  ~PictureResponder() { SetModalResponder({}); }
};

// Builds a small PDF whose object numbers follow from the order of the Add calls: 1 catalog, 2
// page tree, 3 content, 4 font, pages from 5 on. All pages share content stream 3 and the font.
// Text in extra goes straight into each page's dictionary, for example "/Rotate 90". A new object
// must be added after the pages, or the numbers in the references have to change with it.
std::string PageFile(const std::string& mediabox, const std::string& extra, int pages = 1,
                     const std::string& content = "BT /F1 12 Tf 20 20 Td (Hello) Tj ET\n") {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Objects 1 to 4 are taken, so two pages give "5 0 R 6 0 R ".
  for (int i = 0; i < pages; ++i) kids += std::to_string(5 + i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < pages; ++i)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [" + mediabox + "] " + extra +
          " /Contents 3 0 R /Resources << /Font << /F1 4 0 R >> >> >>");
  return d.Build();
}

// Has to return void because ASSERT_ macros leave by a plain return. A failed one ends this helper
// only, and the calling test goes on.
void OpenFile(TMainForm& form, const fs::path& file, const std::string& pdf) {
  testsupport::WriteBytes(file, pdf);
  // qpdf judges the input first, so a failure to open it afterwards points at the program and not
  // at a badly built test file.
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
  ASSERT_TRUE(form.openthePDFnow(file));
}

// Writes a picture of a single colour and returns its path. QImage::save picks the format from the
// file's extension, so the name must have one.
QString PictureFile(const fs::path& file, int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  const QString path = QString::fromStdString(file.string());
  EXPECT_TRUE(image.save(path));
  return path;
}

// Cuts each UTF-16 unit down to one char, which is right for ASCII text such as the picture names
// looked up in page content.
std::string Narrow16(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The six numbers of the last "cm" line of text.
std::vector<double> LastMatrix(const std::string& text) {
  // Static, so the pattern is compiled once. It expects plain decimals with single spaces between
  // them, and would miss a number written with an exponent.
  static const std::regex cm(R"(([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) cm)");
  std::vector<double> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), cm); it != std::sregex_iterator(); ++it) {
    // Cleared at each match, so the last matrix is what remains. Without a match the result is
    // empty, which is why callers assert a size of 6 before indexing.
    out.clear();
    // Group 0 is the whole match; the numbers are groups 1 to 6.
    for (int i = 1; i <= 6; ++i) out.push_back(std::stod((*it)[i]));
  }
  return out;
}

TEST(PictureInsert, DefaultSquareFittedToTheBitmap) {
  PictureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  OpenFile(form, dir / "p.pdf", PageFile("0 0 612 792", ""));
  // Resolution, zoom and view height are fixed before the insert because the expected position
  // comes from screen pixels. At 96 pixels per inch and 100 % zoom one pixel is 72 / 96 = 0.75
  // points.
  gdi::SetScreenLogPixels(96);
  form.zoomed->setValue(100);
  form.glpaintbox1height = 600;
  dib wide;
  newdib(wide, 1000, 500, 32);
  form.InsertDibIntoPDF(wide);
  EXPECT_EQ(DibBitCount(wide), 24);  // raised in place; still the caller's
  const std::vector<double> m = LastMatrix(testsupport::PageContent(form.pages[0]));
  ASSERT_EQ(m.size(), 6u);
  // The matrix stretches the unit square of an image, so entries 0 and 3 are its width and height
  // in points. 432 points are 576 pixels, and the 1000 x 500 bitmap keeps its 2:1 shape with 216.
  // Entries 4 and 5 are the lower-left corner: 10 * 0.75 = 7.5 and 289 * 0.75 = 216.75.
  EXPECT_DOUBLE_EQ(m[0], 432);
  EXPECT_DOUBLE_EQ(m[3], 216);
  EXPECT_DOUBLE_EQ(m[4], 7.5);            // 10 pixels
  EXPECT_DOUBLE_EQ(m[5], 216.75);          // (300 - 11) pixels, the square's bottom kept
  EXPECT_EQ(form.bilder[form.bilder.Count() - 1].bpp, 24);
  EXPECT_TRUE(form.modifieddocument);
  const fs::path saved = testsupport::SaveCheckedCopy(form, dir / "saved.pdf");
  const auto list = testsupport::Run({"pdfimages", "-list", saved.string()});
  // pdfimages pads its columns, so the run of spaces is part of the text searched for.
  EXPECT_NE(list.out.find("1000   500"), std::string::npos) << list.out;
  EXPECT_NE(testsupport::Run({"pdftotext", saved.string(), "-"}).out.find("Hello"), std::string::npos);
  FreeDib(wide);
}

TEST(PictureInsert, EmptyPicturesAndTheirRefusals) {
  PictureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  OpenFile(form, dir / "p.pdf", PageFile("0 0 200 200", ""));
  form.pageed->setValue(1);
  TAddPicForm* dialog = form.AddPicForm;
  // The count before the call is also the index the new picture gets.
  const uint32_t before = form.bilder.Count();
  // The argument is width over height, with the height at 1024: 0.75 * 1024 gives the 768 expected
  // below.
  dialog->AddNewEmptyPicNow(0.75);
  ASSERT_EQ(form.bilder.Count(), before + 1);
  const TBild& b = form.bilder[before];
  EXPECT_EQ(b.width, 768);
  EXPECT_EQ(b.height, 1024);
  EXPECT_EQ(getpixel(b.di, 100, 100), 0xFFFFFFu);
  EXPECT_EQ(dialog->ComboBox1->currentText().toStdU16String(), b.toincludename);
  EXPECT_TRUE(dialog->OkBtn->isEnabled());
  // These are refused without a message, as the empty list below shows. 0.0005 would give 0.512
  // pixels, less than one column. NaN needs a case of its own because each ordered comparison with
  // it is false, so a plain "not above zero" check lets it through.
  for (double d : {0.0, -1.0, 0.0005, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    dialog->AddNewEmptyPicNow(d);
  EXPECT_EQ(form.bilder.Count(), before + 1);
  EXPECT_TRUE(responder.messages.empty());
  // Unlike the values above, this one is a valid ratio whose bitmap is too large, and it has to be
  // reported to the user.
  dialog->AddNewEmptyPicNow(1e6);  // a thousand million pixels
  EXPECT_EQ(form.bilder.Count(), before + 1);
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, QStringLiteral("Error: Not enough memory for this operation!"));
  // No valid page (no document): message 69.
  TMainForm empty;
  // The hook is global, so the same responder also answers for this second form, and its message
  // is appended to the one already recorded.
  static_cast<TAddPicForm*>(empty.AddPicForm)->AddNewEmptyPicNow(1);
  EXPECT_EQ(empty.bilder.Count(), 0u);
  EXPECT_EQ(responder.messages.back().text, QStringLiteral("You have to choose a valid page!"));
}

TEST(PictureInsert, ClipboardCarriesEveryDepthAndRejectsHostileBlocks) {
  PictureResponder responder;
  TMainForm form;
  for (int32_t bits : {1, 4, 8, 24, 32}) {
    dib d;
    newdib(d, 5, 3, bits);
    // Palette depths get the test colour in entry 1, an index that even a 1-bit picture has.
    if (bits <= 8) SetDibColor(d, 1, 10, 200, 30);
    // Pixel values of true-colour bitmaps hold red in the low byte: 0x1EC80A is blue 30, green
    // 200, red 10. That is the colour given to the palette entry, so one comparison serves all
    // depths.
    setpixel(d, 2, 1, bits <= 8 ? 1 : 0x1EC80A);
    form.CopyDibToClipBoard(d);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/bmp"))) << bits;
    EXPECT_TRUE(data->hasImage()) << bits;
    dib back = TMainForm::ClipboardPicture();
    ASSERT_TRUE(back.poi) << bits;
    // The clipboard keeps 32 bits as 32. Lowering to 24 belongs to the insert, which
    // PastedThirtyTwoBitsArrive24 covers.
    EXPECT_EQ(DibBitCount(back), bits);
    EXPECT_EQ(testsupport::Colour(back, 2, 1), testsupport::Rgb(10, 200, 30)) << bits;
  }
  // A hostile private block falls through to the BMP file and the image after it.
  auto* data = new QMimeData;
  // With all bits set, a size field in the block reads as -1 or as a huge number, depending on its
  // sign. No BMP is added here, so the picture can only come from the image data.
  data->setData(QStringLiteral("application/x-vellumor-dib"), QByteArray(40, '\xFF'));
  QImage image(3, 2, QImage::Format_ARGB32);
  // The colour beneath the zero alpha is red, so dropping the alpha channel without blending would
  // give 0x0000FF and not the white expected.
  image.fill(QColor(255, 0, 0, 0));  // fully transparent: white on a page
  data->setImageData(image);
  // The clipboard takes ownership of the mime data, so the test must not delete it.
  QGuiApplication::clipboard()->setMimeData(data);
  dib flat = TMainForm::ClipboardPicture();
  ASSERT_TRUE(flat.poi);
  EXPECT_EQ(DibBitCount(flat), 24);
  EXPECT_EQ(getpixel(flat, 0, 0), 0xFFFFFFu);
  // Nothing usable: message 132 and nothing inserted.
  auto* junk = new QMimeData;
  // One byte shorter than the block above, and with no image beside it, so no other source can
  // step in.
  junk->setData(QStringLiteral("application/x-vellumor-dib"), QByteArray(39, '\0'));
  QGuiApplication::clipboard()->setMimeData(junk);
  const uint32_t before = form.bilder.Count();
  form.PastePictureFromClipboardExecute();
  EXPECT_EQ(form.bilder.Count(), before);
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, QStringLiteral("Error: Not enough memory for this operation!"));
}

TEST(PictureInsert, PastedThirtyTwoBitsArrive24) {
  PictureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  OpenFile(form, dir / "p.pdf", PageFile("0 0 200 200", ""));
  dib d;
  newdib(d, 4, 4, 32);
  form.CopyDibToClipBoard(d);
  form.PastePictureFromClipboardExecute();
  EXPECT_EQ(form.bilder[form.bilder.Count() - 1].bpp, 24);
  EXPECT_NE(testsupport::PageContent(form.pages[0]).find(" Do\r\n"), std::string::npos);
  // An 8-bit picture keeps its palette.
  dib pal;
  newdib(pal, 4, 4, 8);
  // Only entry 200 gets this colour, and one pixel uses it. Reading the colour back after the
  // paste shows that both the index and the palette came through.
  SetDibColor(pal, 200, 1, 2, 3);
  setpixel(pal, 1, 1, 200);
  form.CopyDibToClipBoard(pal);
  form.PastePictureFromClipboardExecute();
  const TBild& b = form.bilder[form.bilder.Count() - 1];
  EXPECT_EQ(b.bpp, 8);
  EXPECT_EQ(testsupport::Colour(b.di, 1, 1), testsupport::Rgb(1, 2, 3));
  // A dropped picture file is placed too.
  const std::string content = testsupport::PageContent(form.pages[0]);
  form.PanelImageDrop({QUrl::fromLocalFile(PictureFile(dir / "drop.png", 8, 8, Qt::red))});
  const std::string after = testsupport::PageContent(form.pages[0]);
  EXPECT_GT(after.size(), content.size());
  // The content must draw the picture added last, by its own name. Growth alone could come from
  // anything written to the page.
  EXPECT_NE(after.find(Narrow16(form.bilder[form.bilder.Count() - 1].toincludename) + " Do"), std::string::npos);
  testsupport::SaveCheckedCopy(form, dir / "pasted.pdf");
}

// Each case runs the whole command on page 2 of a new document, with a 1000 x 500 picture and its
// own page box, rotation and aspect setting.
TEST(PictureInsert, BackgroundSizesOnPlainTurnedAndOffsetBoxes) {
  struct Case {
    std::string box, extra;
    bool aspect;
    std::vector<double> m;
  };
  // With the aspect kept, the picture is scaled until it covers the page: max(600 / 1000, 800 /
  // 500) = 1.6 gives 1600 x 800, running over the right edge. Without it, width and height are
  // stretched separately to 600 x 800. Turned by 90 the page shows as 800 x 600, so the factor is
  // max(0.8, 1.2) = 1.2 and the size 1200 x 600. Its matrix sends the unit square to x from 600
  // down to 0 and y from 0 up to 1200.
  const Case cases[] = {
      {"0 0 600 800", "", true, {1600, 0, 0, 800, 0, 0}},
      {"0 0 600 800", "", false, {600, 0, 0, 800, 0, 0}},
      // Turned: 1200 across by 600 up as shown, turned with the page and centred on the
      // rectangle sized for the turned view.
      {"0 0 600 800", "/Rotate 90", true, {0, 1200, -600, 0, 600, 0}},
      // A box that does not start at 0 is covered by its width and height from its corner.
      {"100 50 700 850", "", false, {600, 0, 0, 800, 100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box + c.extra);
    PictureResponder responder;
    TMainForm form;
    testsupport::TempDir dir;
    OpenFile(form, dir / "p.pdf", PageFile(c.box, c.extra, 2));
    const QString picture = PictureFile(dir / "back.png", 1000, 500, Qt::blue);
    responder.files.push_back({picture});
    responder.answer = [&](QDialog* d) {
      // The cast picks out the one dialog this test fills in; another one would be cancelled.
      if (auto* back = dynamic_cast<TAddPicToBackForm*>(d)) {
        back->SverHCheck->setChecked(c.aspect);
        back->PasteinBackCheck->setChecked(true);
        // Limits the command to the range given next. From 2 to 2 leaves page 1 as the untouched
        // control page.
        back->AddPicToOnePageCheck->setChecked(true);
        back->PicPageEd->SetValue(2);
        back->PicPageEd2->SetValue(2);
        return int(QDialog::Accepted);
      }
      return int(QDialog::Rejected);
    };
    form.AddPicToBackActionExecute();
    EXPECT_EQ(testsupport::PageContent(form.pages[0]).find(" Do"), std::string::npos);  // page 1 not chosen
    const std::string content = testsupport::PageContent(form.pages[1]);
    // rfind with position 0 tests whether the content starts with this text. PDF paints in the
    // order of the stream, so what comes first lies behind the rest.
    EXPECT_EQ(content.rfind("\rq\r\n/ExtG", 0), 0u) << content;  // behind everything
    const std::vector<double> m = LastMatrix(content);
    ASSERT_EQ(m.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(m[i], c.m[i], 0.011) << i;
    // The command goes through the opacity form, and the user's value there must be unchanged once
    // it is done.
    EXPECT_DOUBLE_EQ(form.OpaCityForm->FOpaEd->Value(), 100);  // given back
    testsupport::SaveCheckedCopy(form, dir / "saved.pdf");
  }
}

TEST(PictureInsert, ImportSkipsUnreadableFilesWithOneMessage) {
  PictureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  OpenFile(form, dir / "p.pdf", PageFile("0 0 595 842", ""));
  form.progpath = QString::fromStdString(VELLUMOR_BINARY_DIR);  // where empty.dat lies
  // A tall and a wide picture stand on either side of the unreadable file, so the import has to go
  // on after the failure to reach the third.
  const QString a = PictureFile(dir / "a.png", 100, 200, Qt::red);
  testsupport::WriteBytes(dir / "b.png", "not a picture");
  const QString c = PictureFile(dir / "c.png", 300, 100, Qt::green);
  form.ImportPictureFiles({a, QString::fromStdString((dir / "b.png").string()), c});
  // One page from the opened document plus one for each of the two readable pictures.
  ASSERT_EQ(form.pages.Count(), 3u);
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_TRUE(responder.messages[0].text.startsWith(QStringLiteral("Couldn't open the file: ")));
  // Twice as high as wide on A4: the full height against the left edge.
  const std::vector<double> m = LastMatrix(testsupport::PageContent(form.pages[1]));
  ASSERT_EQ(m.size(), 6u);
  // The height decides the scale: 842 / 200 = 4.21, and 100 * 4.21 = 421 points of width on a page
  // 595 wide.
  EXPECT_NEAR(m[0], 421, 0.01);
  EXPECT_NEAR(m[3], 842, 0.01);
  const fs::path saved = testsupport::SaveCheckedCopy(form, dir / "saved.pdf");
  EXPECT_NE(testsupport::Run({"pdfinfo", saved.string()}).out.find("Pages:           3"), std::string::npos);
}

TEST(PictureInsert, DialogsCancelChangeNothing) {
  PictureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  OpenFile(form, dir / "p.pdf", PageFile("0 0 200 200", "", 1, "1 0 0 rg 10 10 50 50 re f\n"));
  const std::string content = testsupport::PageContent(form.pages[0]);
  // No answer is set yet, so the responder rejects the dialog this command opens.
  form.ConvertToBlackWhiteExecute();
  EXPECT_EQ(testsupport::PageContent(form.pages[0]), content);
  EXPECT_FALSE(form.modifieddocument);
  // JPEG quality: Cancel gives the old value back, OK keeps the new one.
  TSetJPEGQualForm* jpeg = form.SetJPEGQualForm;
  // Sets a known value for the command to return to. The handler below changes the field before it
  // rejects, as a user would who types and then cancels.
  jpeg->CompressEd->setValue(15);
  responder.answer = [&](QDialog*) {
    jpeg->CompressEd->setValue(40);
    return int(QDialog::Rejected);
  };
  form.SetJPEGQualityExecute();
  EXPECT_EQ(jpeg->CompressEd->value(), 15);
  responder.answer = [&](QDialog*) {
    jpeg->CompressEd->setValue(40);
    return int(QDialog::Accepted);
  };
  form.SetJPEGQualityExecute();
  EXPECT_EQ(jpeg->CompressEd->value(), 40);
  // The field holds compression and the function returns quality, its complement: 100 - 40 = 60.
  EXPECT_EQ(form.NormalJpegQuality(), 60);
  // The graphics-area dialog's record.
  TChangeGraphicsForm* graphics = form.ChangeGraphicsForm;
  TGraphicsChange v;
  v.zoom = 150;
  v.angle = -30;
  v.setfillcolor = true;
  v.fillcolor = Qt::red;
  // A round trip through the dialog's controls. The line colour switch is left at its default, to
  // show that setting the fill colour does not turn it on.
  graphics->SetValues(v);
  const TGraphicsChange got = graphics->Values();
  EXPECT_EQ(got.zoom, 150);
  EXPECT_EQ(got.angle, -30);
  EXPECT_TRUE(got.setfillcolor);
  EXPECT_FALSE(got.setlinecolor);
  EXPECT_EQ(got.fillcolor, QColor(Qt::red));
  // Export: cancelling the file dialog writes nothing.
  form.FileExportasbitmap1Click();
  EXPECT_TRUE(responder.messages.empty());
}

TEST(PictureInsert, ColourCommandsWriteGreyAndBlackWhite) {
  // Red at 76 of 255 gives 0.29803... as grey. A threshold of 50 % lies at 127, above 76, so the
  // fill turns black ("0 g"). 29 % lies near 74, below 76, so it turns white ("1 g"). The two
  // cases thus hold the comparison from both sides.
  struct Case {
    int threshold;  // 0: grey
    std::string fill;
  };
  // Pure red: luminance 76. At 50 % the threshold is 127.
  const Case cases[] = {{0, "\n0.29803"}, {50, "\n0 g"}, {29, "\n1 g"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    PictureResponder responder;
    TMainForm form;
    testsupport::TempDir dir;
    OpenFile(form, dir / "p.pdf", PageFile("0 0 200 200", "", 1, "1 0 0 rg 10 10 50 50 re f\n"));
    // Zero selects the grey command, for which no dialog answer is prepared.
    if (c.threshold == 0) {
      form.Action2Execute();
    } else {
      responder.answer = [&](QDialog* d) {
        static_cast<TBlackWhiteTresholdForm*>(d)->TrennED->setValue(c.threshold);
        return int(QDialog::Accepted);
      };
      form.ConvertToBlackWhiteExecute();
    }
    // The added line break lets the patterns match an operator at the very start of the content,
    // while still keeping "0 g" from matching the tail of a longer number.
    const std::string content = "\n" + testsupport::PageContent(form.pages[0]);
    EXPECT_NE(content.find(c.fill), std::string::npos) << content;
    EXPECT_EQ(content.find(" rg"), std::string::npos) << content;
    // Both switches stand for a conversion in progress. Left on, they would show up here after the
    // command has ended.
    EXPECT_FALSE(form.tograyscale || form.toblackwhite);
    testsupport::SaveCheckedCopy(form, dir / "saved.pdf");
  }
}

TEST(PictureInsert, SeparationGivesFourPlatesOfEachPage) {
  PictureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  OpenFile(form, dir / "two.pdf", PageFile("0 0 200 200", "", 2, "1 0 0 rg 10 10 50 50 re f\n"));
  form.SeparateBtnExecute();
  ASSERT_EQ(form.pages.Count(), 8u);
  // The plates replace the opened document in the window but must not keep its file name, and they
  // count as unmodified.
  EXPECT_TRUE(form.afilename.empty());
  EXPECT_FALSE(form.modifieddocument);
  // Red: no cyan ink (white on the cyan plate), full magenta and yellow, no black.
  const char* expected[4] = {"\n1 g", "\n0 g", "\n0 g", "\n1 g"};
  // The plates are grouped by ink, not by page: pages 0 and 1 are cyan, 2 and 3 magenta, 4 and 5
  // yellow, 6 and 7 black. Dividing by the two source pages gives the ink, so page 5 is checked
  // against expected[2], yellow.
  for (uint32_t i = 0; i < 8; ++i) {
    const std::string content = "\n" + testsupport::PageContent(form.pages[i]);
    EXPECT_NE(content.find(expected[i / 2]), std::string::npos) << i << ": " << content;
  }
  testsupport::SaveCheckedCopy(form, dir / "plates.pdf");
}

TEST(PictureInsert, SeparationAsksAboutChangesAndStopsOnCancel) {
  PictureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  OpenFile(form, dir / "two.pdf", PageFile("0 0 200 200", "", 2));
  form.SetStateToModified();
  // Cancel at the save question has to end the whole command, not just skip the saving, so the two
  // pages must still be there afterwards.
  responder.reply = QMessageBox::Cancel;
  form.SeparateBtnExecute();
  EXPECT_EQ(form.pages.Count(), 2u);
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, QStringLiteral("Do you want to save the changes?"));
}

TEST(PictureInsert, FolderReplaceChangesOnlyMatchingFiles) {
  PictureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  const fs::path folder = dir / "files";
  fs::create_directories(folder);
  // 2 x 1 pixels: red, blue; and another picture.
  const std::string red2("\xFF\x00\x00\x00\x00\xFF", 6);
  // Makes a one-page file around a single uncompressed RGB image of height 1, so pixels must hold
  // exactly w * 3 bytes: 6 for the two-pixel picture, 9 for the three-pixel one.
  auto withImage = [](const std::string& pixels, int w) {
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /XObject << /Im1 5 "
          "0 R >> >> >>");
    d.Add(minipdf::Stream("", "q 50 0 0 50 0 0 cm /Im1 Do Q\n"));
    d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(w) +
                              " /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
                          pixels));
    return d.Build();
  };
  testsupport::WriteBytes(folder / "match.pdf", withImage(red2, 2));
  testsupport::WriteBytes(folder / "other.pdf", withImage(std::string(9, '\x40'), 3));
  // Has a PDF header but no objects, so it stands for a file that cannot be opened and must be
  // counted without ending the run.
  testsupport::WriteBytes(folder / "broken.pdf", "%PDF-1.4\nnothing here\n");
  // Read before the run, so that the comparison afterwards is byte for byte and a file rewritten
  // with the same meaning would fail too.
  const std::vector<uint8_t> other = testsupport::ReadBytes(folder / "other.pdf");
  const std::vector<uint8_t> broken = testsupport::ReadBytes(folder / "broken.pdf");
  QImage search(2, 1, QImage::Format_RGB32);
  // Against (255, 0, 0) the channels differ by 1, 1 and 0, so the match depends on the tolerance
  // of 2 entered in the dialog.
  search.setPixel(0, 0, qRgb(254, 1, 0));  // within 2 of red
  search.setPixel(1, 0, qRgb(0, 0, 255));
  search.save(QString::fromStdString((dir / "search.png").string()));
  const QString replacement = PictureFile(dir / "new.png", 7, 5, Qt::green);
  responder.answer = [&](QDialog* d) {
    auto* f = static_cast<TBatchReplacePicturesForm*>(d);
    f->DirectoryEdit1->SetText(QString::fromStdString(folder.string()));
    f->FilenameEdit1->SetText(QString::fromStdString((dir / "search.png").string()));
    f->FilenameEdit2->SetText(replacement);
    f->TolEd->SetValue(2);
    return int(QDialog::Accepted);
  };
  form.SearchRepPictureBtnExecute();
  ASSERT_FALSE(responder.messages.empty());
  EXPECT_EQ(responder.messages.back().text, QStringLiteral("Files changed: 1, unchanged: 1, not opened or not saved: 1"));
  EXPECT_EQ(testsupport::ReadBytes(folder / "other.pdf"), other);
  EXPECT_EQ(testsupport::ReadBytes(folder / "broken.pdf"), broken);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", (folder / "match.pdf").string()}).status, 0);
  // 7 x 5 is the size of the replacement, while the image it takes the place of was 2 x 1.
  EXPECT_NE(testsupport::Run({"pdfimages", "-list", (folder / "match.pdf").string()}).out.find("     7     5 "),
            std::string::npos);
  EXPECT_EQ(form.pages.Count(), 0u);  // no document of the user's was open
}

TEST(PictureInsert, ExportClampsTheRangeAndMatchesPoppler) {
  PictureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  OpenFile(form, dir / "three.pdf", PageFile("0 0 200 100", "", 3, "1 0 0 rg 10 10 50 50 re f\n"));
  std::vector<int32_t> failed;
  // Pages 2 to 5 of a three-page document become 2 to 3, hence the result 2. At 72 dots per inch
  // one pixel is one point, so the 200 x 100 page gives an image of 200 x 100 pixels.
  EXPECT_EQ(form.ExportPagesAsPictures(dir / "page", ".png", kDibSavePng, 72, 2, 5, failed), 2);
  EXPECT_TRUE(failed.empty());
  EXPECT_FALSE(fs::exists(dir / "page0001.png"));
  EXPECT_FALSE(fs::exists(dir / "page0004.png"));
  ASSERT_TRUE(fs::exists(dir / "page0003.png"));
  ASSERT_EQ(testsupport::Run({"pdftoppm", "-r", "72", "-f", "2", "-l", "2", "-png", (dir / "three.pdf").string(),
                              (dir / "ref").string()})
                .status,
            0);
  const QImage ours(QString::fromStdString((dir / "page0002.png").string()));
  QImage ref(QString::fromStdString((dir / "ref-2.png").string()));
  // pdftoppm pads the page number in its file names according to the number of pages, so both
  // spellings are tried.
  if (ref.isNull()) ref.load(QString::fromStdString((dir / "ref-02.png").string()));
  EXPECT_EQ(ours.size(), ref.size());
  // The red square near the lower-left corner, white elsewhere.
  EXPECT_EQ(ours.pixelColor(30, 100 - 30).red(), 255);
  // Image rows run downwards and PDF coordinates upwards, so the point (30, 30) is at row 100 -
  // 30. It lies inside the square from 10 to 60; (150, 20) lies outside it.
  EXPECT_EQ(ours.pixelColor(30, 100 - 30).green(), 0);
  EXPECT_EQ(ours.pixelColor(150, 20), QColor(Qt::white));
  // A folder that does not exist: every page reported.
  failed.clear();
  // Pages are reported by number from 1. The list was emptied before the call, so the result holds
  // this run's failures only.
  EXPECT_EQ(form.ExportPagesAsPictures(dir / "missing" / "page", ".png", kDibSavePng, 72, 1, 3, failed), 0);
  EXPECT_EQ(failed, (std::vector<int32_t>{1, 2, 3}));
}

TEST(PictureInsert, ReplaceAndSaveAsOnThePictureObject) {
  PictureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R "
        ">> >> >>");
  d.Add(minipdf::Stream("", "q 50 0 0 50 10 10 cm /Im1 Do Q\n"));
  // A stencil of eight 1-bit pixels, which fit in one byte. It has no colours of its own: a PDF
  // viewer paints it in the current fill colour.
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true /BitsPerComponent 1",
                        std::string("\x0F", 1)));
  OpenFile(form, dir / "mask.pdf", d.Build());
  // Builds the page's object list, which the loop below searches for the picture.
  form.InterpretPageAgain(0);
  int32_t picture = -1;
  // Keeps the index of the last picture object with a stored picture behind it. The -1 set before
  // stays if there is none, and the assertion after the loop catches that.
  for (uint32_t i = 0; i < form.texte.Count(); ++i)
    if (form.texte[i].objtyp == kObjPicture && form.texte[i].bildnr >= 0) picture = static_cast<int32_t>(i);
  ASSERT_GE(picture, 0);
  // Save as PNG without an extension: ".png" appended.
  form.popupobjnr = picture;
  responder.files.push_back({QString::fromStdString((dir / "out").string())});
  responder.answer = nullptr;
  form.SavePicClick();
  // The filter chosen is the first (BMP) unless the dialog changed it: the name got ".bmp".
  EXPECT_TRUE(fs::exists(dir / "out.bmp"));
  EXPECT_TRUE(responder.messages.empty());
  // An unreadable file: message 70, nothing changed.
  testsupport::WriteBytes(dir / "bad.png", "no");
  responder.files.push_back({QString::fromStdString((dir / "bad.png").string())});
  form.ReplacePicClick();
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_TRUE(responder.messages[0].text.startsWith(QStringLiteral("Error: Can not open the following file:")));
  EXPECT_FALSE(form.modifieddocument);
  // A colour photograph ends the stencil and marks the document modified.
  responder.files.push_back({PictureFile(dir / "photo.png", 6, 4, Qt::yellow)});
  form.popupobjnr = picture;
  form.ReplacePicClick();
  // The picture is looked up through the page object again, so the check follows whatever entry
  // the object refers to after the replacement.
  const TBild& b = form.bilder[static_cast<uint32_t>(form.texte[static_cast<uint32_t>(picture)].bildnr)];
  EXPECT_TRUE(b.changed);
  // A stencil must have one bit per pixel, so a colour picture still marked as one would not be
  // valid in the saved file.
  EXPECT_FALSE(b.imagemask);
  EXPECT_EQ(DibWidth(b.di), 6);
  EXPECT_TRUE(form.modifieddocument);
  const fs::path saved = testsupport::SaveCheckedCopy(form, dir / "replaced.pdf");
  EXPECT_NE(testsupport::Run({"pdfimages", "-list", saved.string()}).out.find("     6     4  rgb"), std::string::npos);
  // No object under the menu: nothing happens.
  form.popupobjnr = -1;
  // An earlier message is still in the list, so the count is compared and not emptiness. An index
  // of -1 has to be turned away before it is used, since as an unsigned number it becomes
  // 4294967295.
  const size_t messages = responder.messages.size();
  form.ReplacePicClick();
  form.SavePicClick();
  form.DelPicClick();
  EXPECT_EQ(responder.messages.size(), messages);
}

TEST(PictureInsert, CmykSaveWritesCmykAndKeepsTheDocument) {
  PictureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  OpenFile(form, dir / "rgb.pdf", PageFile("0 0 200 200", "", 2, "1 0 0 rg 10 10 50 50 re f\n"));
  // With the option off beforehand, CMYK in the output can only come from the command itself, and
  // the last check can tell whether the option was put back.
  form.UseCMYK->setChecked(false);
  const std::string before = testsupport::PageContent(form.pages[0]);
  // Noted before the save, because the conversion must leave no step of its own for the user to
  // undo.
  const int32_t levels = form.pages[0].undolevels;
  const fs::path out = dir / "cmyk.pdf";
  responder.files.push_back({QString::fromStdString(out.string())});
  form.SaveasCMYKBtnExecute();
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  // The qdf form writes the streams uncompressed, so the operators can be searched as text: k sets
  // a CMYK fill colour, rg an RGB one.
  const auto qdf = testsupport::Run({"qpdf", "--qdf", "--object-streams=disable", out.string(), "-"});
  EXPECT_NE(qdf.out.find(" k\n"), std::string::npos);
  EXPECT_EQ(qdf.out.find(" rg\n"), std::string::npos);
  // The document shows what it had; the user's undo levels are untouched; the option is back.
  EXPECT_EQ(testsupport::PageContent(form.pages[0]), before);
  EXPECT_EQ(form.pages[0].undolevels, levels);
  EXPECT_FALSE(form.UseCMYK->isChecked());
}

TEST(PictureInsert, FolderReplaceKeepsEncryption) {
  PictureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  const fs::path folder = dir / "files";
  fs::create_directories(folder);
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R "
        ">> >> >>");
  d.Add(minipdf::Stream("", "q 50 0 0 50 0 0 cm /Im1 Do Q\n"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                        "\x80"));
  testsupport::WriteBytes(dir / "plain.pdf", d.Build());
  // The plain file lies outside the folder and the encrypted one inside, so the folder run meets
  // only the encrypted file.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--", (dir / "plain.pdf").string(),
                              (folder / "locked.pdf").string()})
                .status,
            0);
  dib search;
  newdib(search, 1, 1, 24);
  // The single grey sample 0x80 corresponds to 0x80 in all three channels. The search uses
  // tolerance 0, so the grey image must match the 24-bit one exactly.
  setpixel(search, 0, 0, 0x808080);
  dib replacement;
  newdib(replacement, 3, 2, 24);
  const auto r = form.ReplacePicturesInFolder(folder, search, replacement, 0);
  EXPECT_EQ(r.changed, 1) << r.unchanged << " " << r.failed;
  const auto show = testsupport::Run({"qpdf", "--show-encryption", (folder / "locked.pdf").string()});
  // qpdf prints this phrase for a file without encryption, so its absence shows that the rewritten
  // file is still encrypted.
  EXPECT_EQ(show.out.find("not encrypted"), std::string::npos) << show.out;
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", (folder / "locked.pdf").string()}).status, 0);
  EXPECT_NE(testsupport::Run({"pdfimages", "-list", (folder / "locked.pdf").string()}).out.find("     3     2 "),
            std::string::npos);
}

TEST(PictureInsert, PictureMenuDeletesAndKeepsLaterCommandsDisabled) {
  testsupport::PageViewWindow v;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R "
        ">> >> >>");
  d.Add(minipdf::Stream("", "q 200 0 0 200 100 100 cm /Im1 Do Q\n"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                        "\x40"));
  std::vector<QString> menus;
  // A responder of its own, since this test has to tell menus from messages, which
  // PictureResponder puts in one list.
  SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.kind == ModalRequest::Menu) menus.push_back(r.caption);
    return r.kind == ModalRequest::Dialog ? int(QDialog::Rejected) : int(QMessageBox::Ok);
  });
  ASSERT_TRUE(v.OpenChecked(d.Build(), "menu.pdf"));
  const TPageRec& p = v.form.pages[0];
  // The picture covers 100 to 300 points both ways, so (200, 200) is its centre. S() turns points
  // into pixels, y is taken from the page's pixel height because PDF counts upwards, and the
  // page's paint offset is added last.
  const QPoint at(static_cast<int>(200 * v.S()) + p.paintposx, p.pixheight - static_cast<int>(200 * v.S()) + p.paintposy);
  QWindow* window = v.form.windowHandle();
  // QTest sends the click to the top-level window, so the point goes from the paint box through
  // global coordinates into the window's.
  const QPoint w = window->mapFromGlobal(v.form.PaintBox1->mapToGlobal(at));
  QTest::mousePress(window, Qt::RightButton, {}, w);
  QTest::mouseRelease(window, Qt::RightButton, {}, w);
  QApplication::processEvents();
  auto* menu = v.form.findChild<QMenu*>(QStringLiteral("PicMenu"));
  ASSERT_TRUE(menu);
  // Items are found by object name, not by position or caption. at() throws for a missing name, so
  // a renamed item fails the test.
  std::map<QString, QAction*> items;
  for (QAction* a : menu->actions()) items[a->objectName()] = a;
  EXPECT_TRUE(items.at(QStringLiteral("DeletePictureInPlace"))->isEnabled());
  EXPECT_TRUE(items.at(QStringLiteral("Savepicinplace"))->isEnabled());
  EXPECT_TRUE(items.at(QStringLiteral("ReplacePictureInplace"))->isEnabled());
  EXPECT_TRUE(items.at(QStringLiteral("EditPictureInplace"))->isEnabled());
  EXPECT_TRUE(items.at(QStringLiteral("RotateInplace"))->isEnabled());
  // Set by the right click; the menu commands act on this object, so it must be valid before
  // Delete is triggered.
  ASSERT_GE(v.form.popupobjnr, 0);
  items.at(QStringLiteral("DeletePictureInPlace"))->trigger();
  EXPECT_EQ(testsupport::PageContent(v.form.pages[0]).find("/Im1 Do"), std::string::npos);
  EXPECT_TRUE(v.form.modifieddocument);
  v.SaveChecked("deleted.pdf");
  // The responder refers to the local menu list, so it has to be removed before that list goes out
  // of scope.
  SetModalResponder({});
}

TEST(PictureInsert, LoadingPicturesBackMarksTheDocumentModified) {
  PictureResponder responder;
  TMainForm form;
  testsupport::TempDir dir;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R "
        ">> >> >>");
  d.Add(minipdf::Stream("", "q 50 0 0 50 0 0 cm /Im1 Do Q\n"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                        "\x40"));
  OpenFile(form, dir / "one.pdf", d.Build());
  // Puts the picture into the folder that is loaded from below. Exporting must not mark the
  // document, or the final check would prove nothing.
  ASSERT_EQ(form.SaveAllPicturesin(dir.path()).done, 1);
  EXPECT_FALSE(form.modifieddocument);
  responder.answer = [&](QDialog* dialog) {
    static_cast<TSelectFolderForm*>(dialog)->DirectoryEdit1->SetText(QString::fromStdString(dir.path().string()));
    return int(QDialog::Accepted);
  };
  // The files read are the ones just saved, with nothing edited in between, so loading alone has
  // to set the modified mark.
  form.LoadAllPicturesBtnExecute();
  EXPECT_TRUE(form.modifieddocument);
}

}  // namespace
