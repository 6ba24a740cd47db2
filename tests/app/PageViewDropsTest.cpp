// Files dropped on the page view: the 3-inch target squares stepped by 30 pixels, fitted to the
// picture's proportions and moved by the page's shown box, the angle from /Rotate, which files
// count (pictures, PDF files in any case of extension; text files and non-local addresses are
// ignored). And Enter in the favourite-folder list.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QImage>
#include <QListWidget>
#include <QMimeData>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QFileSystemModel>
#include <QUrl>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "platform/gdi/GdiFonts.h"
#include "render/PaintBox.h"
#include "render/ScrollBox.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Builds a one-page file whose page dictionary receives pageentries as raw PDF text. The page tree
// supplies no media box, so the caller has to pass one. A failed ASSERT returns from this helper
// only, and the calling test runs on.
void OpenPage(TMainForm& form, const testsupport::TempDir& dir, const std::string& pageentries) {
  const fs::path file = dir / "page.pdf";
  testsupport::WriteBytes(file, minipdf::Build({"<< /Type /Catalog /Pages 2 0 R >>",
                                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                "<< /Type /Page /Parent 2 0 R " + pageentries + " >>"}));
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
  ASSERT_TRUE(form.openthePDFnow(file));
}

// Saves a solid red picture of w by h pixels and returns its path as the drop lists report it.
// QImage picks the file format from the extension in name. The check is an EXPECT because ASSERT
// cannot be used in a function that returns a value.
QString Picture(const testsupport::TempDir& dir, const char* name, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString path = QString::fromStdString((dir / name).string());
  EXPECT_TRUE(image.save(path));
  return path;
}

// Drops the addresses on the page view as the window system would.
void Drop(TMainForm& form, const QList<QUrl>& urls) {
  // Drag events only point to their mime data and never delete it. sendEvent returns after the
  // event is handled, so the data can be freed once both events have been sent.
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  QWidget* target = form.ScrollBox1->viewport();
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  delete mime;
}

}  // namespace

// The 3-inch square is 216 page units. With the aspect kept, the left and bottom edges stay and
// the longer side fills the square: 200 x 100 gives 216 x 108, so the top falls from 439.25 to
// 331.25; 100 x 200 gives 108 x 216, so the right edge moves in from 278.5 to 170.5.
TEST(PageViewDrops, TwoPicturesGetStepped3InchSquaresFittedToTheirProportions) {
  testsupport::Responder responder;
  TMainForm form;
  testsupport::TempDir dir;
  OpenPage(form, dir, "/MediaBox [10 20 622 812]");
  gdi::SetScreenLogPixels(96);
  form.zoomed->setValue(100);
  // The window is not shown here, so the height is set by hand and the expected tops count from
  // it, not from the 792-unit page. First picture: (600 - 41) x 0.75 + 20 = 439.25. Second, 30
  // pixels further down: (600 - 71) x 0.75 + 20 = 416.75. The 20 is the media box's lower edge,
  // and its left edge adds 10 to each x.
  form.glpaintbox1height = 600;
  const QString wide = Picture(dir, "wide.png", 200, 100);
  const QString tall = Picture(dir, "tall.png", 100, 200);
  struct Case {
    bool aspect;
    float rects[2][4];  // left, top, right, bottom of each picture
  } cases[] = {
      // Corners 40 and 70 pixels in: 30 and 52.5 page units at 96 dpi, zoom 100.
      {true, {{40, 331.25f, 256, 223.25f}, {62.5f, 416.75f, 170.5f, 200.75f}}},
      {false, {{40, 439.25f, 256, 223.25f}, {62.5f, 416.75f, 278.5f, 200.75f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aspect);
    // Emptied so that the two entries checked below come from this drop alone, in the order of the
    // addresses.
    form.droppedpictures.clear();
    form.dropmaintainaspect = c.aspect;
    Drop(form, {QUrl::fromLocalFile(wide), QUrl::fromLocalFile(tall)});
    ASSERT_EQ(form.droppedpictures.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      const TMainForm::TDroppedPicture& p = form.droppedpictures[i];
      EXPECT_FLOAT_EQ(p.left, c.rects[i][0]);
      EXPECT_FLOAT_EQ(p.top, c.rects[i][1]);
      EXPECT_FLOAT_EQ(p.right, c.rects[i][2]);
      EXPECT_FLOAT_EQ(p.bottom, c.rects[i][3]);
      EXPECT_EQ(p.angle, 0);
    }
    EXPECT_EQ(form.droppedpictures[0].file, wide);
  }
}

TEST(PageViewDrops, WhichFilesAreTaken) {
  testsupport::Responder responder;
  TMainForm form;
  testsupport::TempDir dir;
  OpenPage(form, dir, "/MediaBox [0 0 200 200]");
  const QString picture = Picture(dir, "p.jpg", 10, 10);
  // Has no valid PDF structure, yet it is expected in droppedpdfs: at the drop the extension
  // decides.
  testsupport::WriteBytes(dir / "Mixed.PdF", "%PDF-1.4 not looked at here");
  testsupport::WriteBytes(dir / "notes.txt", "plain text");
  // Here the extension is not enough: the bytes are no image, and the file must appear in neither
  // list.
  testsupport::WriteBytes(dir / "fake.png", "not a picture");
  const QString local = QString::fromStdString(dir.path().string());
  Drop(form, {QUrl::fromLocalFile(local + QStringLiteral("/Mixed.PdF")), QUrl::fromLocalFile(picture),
              QUrl::fromLocalFile(local + QStringLiteral("/notes.txt")),
              QUrl::fromLocalFile(local + QStringLiteral("/fake.png")),
              QUrl(QStringLiteral("http://127.0.0.1:1/remote.pdf")), QUrl(QStringLiteral("smb://host/share/x.png"))});
  ASSERT_EQ(form.droppedpictures.size(), 1u);
  EXPECT_EQ(form.droppedpictures[0].file, picture);
  EXPECT_EQ(form.droppedpdfs, QStringList{local + QStringLiteral("/Mixed.PdF")});
}

// Calls PanelImageDrop directly, without drag events. Angles are signed, so a /Rotate of 270 is
// expected as -90.
TEST(PageViewDrops, AngleFollowsThePageRotation) {
  testsupport::Responder responder;
  struct Case {
    int rotate;
    float angle;
  } cases[] = {{0, 0}, {90, 90}, {180, 180}, {270, -90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotate);
    TMainForm form;
    testsupport::TempDir dir;
    OpenPage(form, dir, "/MediaBox [0 0 200 200] /Rotate " + std::to_string(c.rotate));
    form.PanelImageDrop({QUrl::fromLocalFile(Picture(dir, "p.png", 4, 4))});
    ASSERT_EQ(form.droppedpictures.size(), 1u);
    EXPECT_EQ(form.droppedpictures[0].angle, c.angle);
  }
}

// The square's place follows the page as the view shows it, also after the page list painted
// its preview and icon of the page: its top 41 pixels below the page's top edge.
TEST(PageViewDrops, APreviewOfThePageLeavesThePlaceAlone) {
  testsupport::Responder responder;
  gdi::SetScreenLogPixels(96);
  // The run without a preview is the baseline, and both runs must give the same place.
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview);
    TMainForm form;
    form.resize(1000, 1200);
    form.show();
    testsupport::TempDir dir;
    OpenPage(form, dir, "/MediaBox [0 0 612 792]");
    form.zoomed->setValue(100);
    // Paints at once, so the page has been laid out in the view before the drop is placed.
    form.PaintBox1->repaint();
    QCoreApplication::processEvents();
    if (preview) {
      form.ListView1->topLevelItem(0)->setSelected(true);
      // The timer is stopped and the preview painted by a direct call, so it is certain to happen
      // before the drop and not at some later timeout.
      form.Timer2->stop();
      form.PaintBox2Paint();
    }
    form.PanelImageDrop({QUrl::fromLocalFile(Picture(dir, "p.png", 4, 4))});
    ASSERT_EQ(form.droppedpictures.size(), 1u);
    // At 96 dpi and zoom 100 a pixel is 0.75 units, so the top is 792 - 30.75 = 761.25 and the
    // left edge, 40 pixels in, is 30.
    EXPECT_FLOAT_EQ(form.droppedpictures[0].top, 792 - 41 * 0.75f);
    EXPECT_FLOAT_EQ(form.droppedpictures[0].left, 30);
  }
}

TEST(PageViewDrops, EnterInTheFavouriteListMovesTheTreeOnlyWithASelection) {
  testsupport::Responder responder;
  TMainForm form;
  testsupport::TempDir dir;
  fs::create_directory(dir / "fav");
  const QString fav = QString::fromStdString((dir / "fav").string());
  form.PrefListBox->clear();
  form.PrefListBox->addItem(fav);
  form.show();
  const QString before = form.shelltreemodel->filePath(form.JamShellTree1->currentIndex());
  form.PrefListBox->setFocus();
  form.PrefListBox->clearSelection();
  // Clearing the selection leaves the current item in place, so the current row is reset as well.
  form.PrefListBox->setCurrentRow(-1);
  QTest::keyClick(form.PrefListBox, Qt::Key_Return);
  EXPECT_EQ(form.shelltreemodel->filePath(form.JamShellTree1->currentIndex()), before);
  form.PrefListBox->setCurrentRow(0);
  QTest::keyClick(form.PrefListBox, Qt::Key_Return);
  // The file list's root shows the move. QFileSystemModel reports a new root path immediately,
  // even while it still reads the folder, so no waiting is needed.
  EXPECT_EQ(form.shelllistmodel->rootPath(), fav);
}
