// The stamp list dialogs (deleting chosen rows, the preview's proportions, editing text and
// picture stamps through their dialogs) and the picture compression list (rows skip form
// XObjects, the imaging library's quality is the last one set, message 190 without a row).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QLineEdit>
#include <QLocale>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/ColorComboBox.h"
#include "app/MainForm.h"
#include "app/PictureWindows.h"
#include "app/ShowPicSizeForm.h"
#include "app/Texts.h"
#include "platform/pixtrel3/DibCodecs.h"
#include "stamps/StampForms.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// A stamp with a solid red picture, or with no picture when a side is 0. The stored size is 2 by 1
// inches whatever the pixels are, so tests can tell the picture's proportions from the stamp's.
TStamp PictureStamp(const char16_t* name, int w, int h) {
  TStamp s;
  s.name = name;
  if (w > 0 && h > 0) {
    newdib(s.picture, w, h, 24);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) setpixel(s.picture, x, y, 0x0000FF);  // red
  }
  s.width = 2;
  s.height = 1;
  return s;
}

// Names in library order, so one comparison finds a wrong deletion as well as a changed order.
std::vector<std::u16string> Names(const std::vector<TStamp>& stamps) {
  std::vector<std::u16string> out;
  for (const TStamp& s : stamps) out.push_back(s.name);
  return out;
}

}  // namespace

// Two separate rows are deleted because the first removal moves the later ones up: once s1 is
// gone, index 3 holds s4 and no longer s3. Working upwards with the old indexes would delete the
// wrong stamp.
TEST(StampLists, DeletingRowsOneAndThreeOfFiveKeepsRowsAndStampsInStep) {
  testsupport::Responder responder;
  TMainForm form;
  std::vector<TStamp> library;
  for (const char16_t* n : {u"s0", u"s1", u"s2", u"s3", u"s4"}) library.push_back(PictureStamp(n, 4, 4));
  TDeleteStampForm* w = form.DeleteStampForm;
  // The dialog gets the library's address and works on this very vector, which is why the result
  // is read from it after the click.
  w->Fill(&library);
  w->ListBox1->item(1)->setSelected(true);
  w->ListBox1->item(3)->setSelected(true);
  QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
  EXPECT_EQ(Names(library), (std::vector<std::u16string>{u"s0", u"s2", u"s4"}));
  ASSERT_EQ(w->ListBox1->count(), 3);
  // Row i must still name stamp i, since the dialog finds a stamp by its row.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w->ListBox1->item(i)->text().toStdU16String(), library[i].name);
}

TEST(StampLists, PreviewKeepsProportionsFromTheTopLeftCorner) {
  struct Case {
    int W, H, w, h;
    QRect rect;
  } cases[] = {
      {300, 100, 50, 100, QRect(0, 0, 50, 100)},    // wide box, tall picture: full height
      {100, 300, 100, 50, QRect(0, 0, 100, 50)},    // tall box, wide picture: full width
      {200, 200, 10, 10, QRect(0, 0, 200, 200)},
      {200, 100, 0, 10, QRect()},                   // no width: nothing drawn, no division by zero
      {200, 100, 10, 0, QRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.W * 1000 + c.w);
    EXPECT_EQ(StampPreviewRect(c.W, c.H, c.w, c.h), c.rect);
  }
  // In the dialog: the cursor row's picture is drawn, red, touching the bottom edge.
  testsupport::Responder responder;
  TMainForm form;
  std::vector<TStamp> library{PictureStamp(u"tall", 50, 100), PictureStamp(u"empty", 0, 0)};
  TEditStampsForm* w = form.EditStampsForm;
  w->Fill(&library);
  // With the box at 300 by 100 the first case above applies: the 50 by 100 picture covers x 0 to
  // 49 over the full height.
  w->PaintBox1->setFixedSize(300, 100);
  w->ListBox1->setCurrentRow(0);
  QImage shot = w->PaintBox1->grab().toImage();
  EXPECT_EQ(shot.pixelColor(10, 99), QColor(Qt::red));
  // x 60 lies to the right of the picture, so red here would mean that it was stretched or
  // centred.
  EXPECT_NE(shot.pixelColor(60, 50), QColor(Qt::red));
  // The second stamp has no picture. The red of the first must be gone after the row changes, not
  // left over from the earlier paint.
  w->ListBox1->setCurrentRow(1);
  shot = w->PaintBox1->grab().toImage();
  EXPECT_NE(shot.pixelColor(10, 10), QColor(Qt::red));
}

TEST(StampLists, EditingGoesThroughTheStampDialogsAndCancelLeavesAStamp) {
  TMainForm form;
  // The picture is 200 by 100, so a width set in the dialog gives half of it as height.
  std::vector<TStamp> library{PictureStamp(u"pic", 200, 100), PictureStamp(u"text", 2, 2)};
  library[1].istext = true;
  library[1].fontsize = 12;
  library[1].angle = 45;
  TEditStampsForm* w = form.EditStampsForm;
  w->Fill(&library);
  // Set after Fill and before the edit command, so the picture dialog shows millimetres while the
  // stamps keep inches.
  w->inchunits = false;
  // Both rows are selected, so one press of the edit button leads through two dialogs, one for
  // each kind of stamp.
  for (int i = 0; i < 2; ++i) w->ListBox1->item(i)->setSelected(true);
  std::vector<std::string> shown;
  // Stands in for the user in each modal dialog: it checks the values the dialog was filled with,
  // types new ones and returns the button pressed.
  SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.kind != ModalRequest::Dialog) return QMessageBox::Ok;
    if (r.dialog == form.AddNewTextStampForm) {
      shown.push_back("text");
      EXPECT_EQ(form.AddNewTextStampForm->FontSizeEd->value(), 12);
      EXPECT_EQ(form.AddNewTextStampForm->WinkelEd->value(), 45);
      EXPECT_EQ(form.AddNewTextStampForm->Memo1->toPlainText(), QStringLiteral("text"));
      // The text is changed before the cancel, so the test shows that typed input is thrown away
      // and not just that nothing was typed.
      form.AddNewTextStampForm->Memo1->setPlainText(QStringLiteral("APPROVED"));
      return QDialog::Rejected;  // cancelled: this stamp stays as it was
    }
    if (r.dialog == form.AddNewStampForm) {
      shown.push_back("picture");
      EXPECT_EQ(form.AddNewStampForm->Label3->text(), QStringLiteral("mm"));
      // The 2 inches stored in the stamp appear as 2 x 25.39995 = 50.7999 mm.
      EXPECT_NEAR(form.AddNewStampForm->widthed->value(), 2 * 25.39995, 0.01);
      EXPECT_NEAR(form.AddNewStampForm->heighted->value(), 25.39995, 0.01);  // from the proportions
      form.AddNewStampForm->widthed->setValue(101.5998);                      // 4 inches
      form.AddNewStampForm->Memo1->setPlainText(QStringLiteral("renamed"));
      form.AddNewStampForm->TolEd->setValue(7);
      return QDialog::Accepted;
    }
    return QDialog::Rejected;
  });
  w->EditStampBtnClick();
  // The responder refers to locals of this test, so it is taken out before they go away.
  SetModalResponder({});
  EXPECT_EQ(shown, (std::vector<std::string>{"text", "picture"}));  // last selected row first
  EXPECT_EQ(library[1].name, u"text");
  EXPECT_EQ(library[1].fontsize, 12);
  EXPECT_EQ(library[0].name, u"renamed");
  // 101.5998 mm / 25.39995 = 4 inches, and the 2:1 picture makes the height 2.
  EXPECT_NEAR(library[0].width, 4, 1e-3);
  EXPECT_NEAR(library[0].height, 2, 1e-3);
  EXPECT_EQ(library[0].tolerance, 7);
  // The list row follows the new name without another Fill.
  EXPECT_EQ(w->ListBox1->item(0)->text(), QStringLiteral("renamed"));
  EXPECT_EQ(w->ListBox1->item(1)->text(), QStringLiteral("text"));
}

// The list shows no row for a form, so row and picture index drift apart: row 0 is picture 0, row
// 1 picture 2 and row 2 picture 3. Using the row as an index would change a form or the wrong
// picture.
TEST(PictureList, CompressionActsOnTheRowsPictureSkippingForms) {
  testsupport::Responder responder;
  TMainForm form;
  TDynaArray<TBild> pictures;
  const bool forms[] = {false, true, false, false, true};  // rows: pictures 0, 2, 3
  for (bool isform : forms) pictures.Add()->isform = isform;
  TShowPicSizeForm* w = form.ShowPicSizeForm;
  w->bilder = &pictures;
  int refills = 0;
  // The callback only counts. The rows made by hand below therefore stay in place through all the
  // steps.
  w->refill = [&] { ++refills; };
  w->ListView1->clear();
  for (int i = 0; i < 3; ++i) new QTreeWidgetItem(w->ListView1, QStringList{QString::number(i)});
  struct Step {
    int row;
    QPushButton* button;
    int quality;     // JpegEd
    int picture;     // index in the list that changes
    int mode;
  } steps[] = {
      {2, w->BitBtn4, 40, 3, 1},  // JPEG on the third non-form picture
      {0, w->BitBtn4, 90, 0, 1},
      {1, w->BitBtn3, 0, 2, 2},
      {1, w->BitBtn5, 0, 2, 3},
  };
  for (const Step& s : steps) {
    w->ListView1->setCurrentItem(w->ListView1->topLevelItem(s.row));
    // A quality of 0 marks a step that is not JPEG; the edit then keeps the value it had.
    if (s.quality) w->JpegEd->setValue(s.quality);
    w->Jpeg2000ED->setValue(33);
    QTest::mouseClick(s.button, Qt::LeftButton);
    // The third and fourth steps hit the same picture, so the later choice must replace mode 2 by
    // mode 3.
    EXPECT_EQ(pictures[s.picture].compressmode, s.mode);
    EXPECT_TRUE(pictures[s.picture].changed);
  }
  // One refill for each of the four clicks.
  EXPECT_EQ(refills, 4);
  // The two forms must stay untouched, although their indexes lie between and behind the pictures
  // that changed.
  EXPECT_FALSE(pictures[1].changed);
  EXPECT_FALSE(pictures[4].changed);
  // Both JPEG pictures are written with the last quality set; JPEG 2000 takes the edit x 10.
  EXPECT_EQ(pixtrel3::Settings().jpegQuality.load(), 90);
  // The edit held 33 at each click, hence 330.
  EXPECT_EQ(pixtrel3::Settings().jpeg2000Rate.load(), 330);
  // Without a selected row: message 190 and nothing else.
  w->ListView1->clearSelection();
  // Clearing the selection leaves the current item set, so both are cleared to have no row in
  // either sense.
  w->ListView1->setCurrentItem(nullptr);
  for (QPushButton* b : {w->BitBtn2, w->BitBtn3, w->BitBtn4, w->BitBtn5}) QTest::mouseClick(b, Qt::LeftButton);
  // Four buttons, one message each. The test stops here if the count differs, before the texts are
  // compared.
  ASSERT_EQ(responder.messages.size(), 4u);
  for (const ModalRequest& m : responder.messages) EXPECT_EQ(m.text, Text(190));
  EXPECT_EQ(refills, 4);
}

// The menu command fills the list from the open document, before the dialog shows: a row per
// picture that is no form, its size, width, height and bits per component as pdfimages lists
// them, the names it has on pages, and the totals.
TEST(PictureList, MenuCommandListsTheDocumentsPictures) {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  std::string rgb;
  // Three bytes for a pixel, 3600 in all. The pattern repeats, so the deflated stream is shorter
  // than the raw data.
  for (int i = 0; i < 40 * 30; ++i) rgb += std::string{static_cast<char>(i), static_cast<char>(i * 3), '\x40'};
  const std::string grey(64 * 20, '\x7F');
  // Objects are numbered in the order they are added, from 1: catalog, page tree, two pages, two
  // content streams, two images and the form. The references in the strings rely on this order.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
        "/Resources << /XObject << /Im0 7 0 R /Gr 8 0 R /Fm0 9 0 R >> >> >>");
  // The second page uses image 7 under another name. That must give one row with both names, not
  // two rows.
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R /Resources << /XObject << /Im9 7 0 R >> >> >>");
  d.Add(minipdf::Stream("", "q 40 0 0 30 0 0 cm /Im0 Do Q q 64 0 0 20 0 50 cm /Gr Do Q /Fm0 Do"));
  d.Add(minipdf::Stream("", "q 40 0 0 30 0 0 cm /Im9 Do Q"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 40 /Height 30 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
                        "/Filter /FlateDecode",
                        minipdf::Deflate(rgb)));
  // This image has no filter, so its stored length is the raw 64 x 20 = 1280 bytes and its
  // compression column shows a dash.
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 64 /Height 20 /BitsPerComponent 8 /ColorSpace /DeviceGray",
                        grey));
  // The form is drawn on page 1 like the images but must not get a row.
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 10 10 re f"));
  const std::filesystem::path file = dir / "pictures.pdf";
  testsupport::WriteBytes(file, d.Build());
  // A mistake in the handmade file should show up here and not as a fault of the list.
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(file));
  // Triggered as an action, so the path from the menu to the filled list is tested as a whole.
  form.Act(QStringLiteral("ShowMemPicBtn"))->trigger();
  EXPECT_TRUE(responder.messages.empty());
  QTreeWidget* rows = form.ShowPicSizeForm->ListView1;
  ASSERT_EQ(rows->topLevelItemCount(), 2);

  // pdfimages -list: page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio.
  const std::string listing = testsupport::Run({"pdfimages", "-list", file.string()}).out;
  // Keyed by object number: image 7 is listed once for each page, and its second line replaces the
  // first, which leaves two entries.
  std::map<int, std::vector<std::string>> byobject;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::vector<std::string> f{std::istream_iterator<std::string>(in), {}};
    // Heading and dashes do not start with a digit and are passed over. The size is tested first,
    // as fields 0 and 10 are read after it.
    if (f.size() >= 14 && std::isdigit(static_cast<unsigned char>(f[0][0]))) byobject[std::stoi(f[10])] = f;
  }
  ASSERT_EQ(byobject.size(), 2u) << listing;
  // The lengths are those of the streams as stored in the file, so for object 7 the size after
  // deflating.
  const struct {
    int object;
    QString name, compression;
    int64_t length;
  } want[] = {{7, QStringLiteral("/Im0 - /Im9"), QStringLiteral("ZIP/FlateDecode"), static_cast<int64_t>(minipdf::Deflate(rgb).size())},
              {8, QStringLiteral("/Gr"), QStringLiteral("-"), 64 * 20}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QTreeWidgetItem* row = rows->topLevelItem(i);
    const std::vector<std::string>& f = byobject[want[i].object];
    EXPECT_EQ(row->text(0), want[i].name);
    EXPECT_EQ(row->text(4).toStdString(), f[3]);  // width
    EXPECT_EQ(row->text(5).toStdString(), f[4]);  // height
    EXPECT_EQ(row->text(6).toStdString(), f[7]);  // bits per component
    EXPECT_EQ(row->text(7), want[i].compression);
    // Whole kilobytes, rounded down: 1280 / 1024 gives 1.
    EXPECT_EQ(row->text(1), QString::number(want[i].length / 1024) + Text(91));
  }
  EXPECT_EQ(rows->topLevelItem(0)->text(2), QString::number(40 * 30 / 1024) + Text(91));
  // The grey picture is stored raw, so its 1280 bytes are all of 64 x 20 and the ratio is 100
  // percent.
  EXPECT_EQ(rows->topLevelItem(1)->text(3), QLocale::system().toString(100.0, 'f', 2) + QStringLiteral("%"));
  const int64_t total = want[0].length + want[1].length;
  EXPECT_EQ(form.ShowPicSizeForm->Edit1->text(), QString::number(total / 1024) + Text(91));
  EXPECT_EQ(form.ShowPicSizeForm->Edit3->text(),
            QLocale::system().toString(static_cast<double>(total) * 100 / (40 * 30 + 64 * 20), 'f', 2) + QStringLiteral("%"));
}
