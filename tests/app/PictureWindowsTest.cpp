// The windows that show a picture or a page at a zoom, driven by real mouse and wheel events:
// crop corners, the viewer's drag and wheel, the magnifier, the location picker's point and
// cross, and the measure window's polyline points.
#include <gtest/gtest.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MeasureForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/MiniPdf.h"
#include "app/PictureWindows.h"
#include "app/SelectLocationForm.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

dib Picture(int w, int h) {
  dib d;
  newdib(d, w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setpixel(d, x, y, (x + y) % 2 ? 0xFF0000 : 0x00FF00);
  return d;
}

void Wheel(QWidget* target, int delta) {
  QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(target, &e);
}

bool Red(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// A dotted line shows one pixel in three: any of three neighbours along it.
bool DottedRed(const QImage& image, int x, int y, bool vertical) {
  for (int i = 0; i < 3; ++i)
    if (Red(image, vertical ? x : x + i, vertical ? y + i : y)) return true;
  return false;
}

}  // namespace

TEST(PictureWindows, CropCornersAtZoom200AndAThirdClickStartsOver) {
  testsupport::Responder responder;
  TMainForm form;
  TCropPictureForm* w = form.CropPictureForm;
  w->SetPicture(Picture(300, 200));
  w->ZoomEd->setValue(200);
  w->show();
  w->PaintBox1->grab();  // the first paint sizes the box
  EXPECT_EQ(w->PaintBox1->size(), QSize(600, 400));
  struct Click {
    QPoint at;
    int left, top, right, bottom, mode;
  } clicks[] = {
      {{100, 60}, 50, 30, 0, 0, 1},
      {{40, 20}, 50, 30, 20, 10, 0},   // left of the first corner: not swapped
      {{10, 300}, 5, 150, 20, 10, 1},  // a third click starts over; the second corner stays
  };
  for (const Click& c : clicks) {
    QTest::mouseClick(w->PaintBox1, Qt::RightButton, Qt::NoModifier, c.at);
    EXPECT_EQ(w->crop.Left, c.left);
    EXPECT_EQ(w->crop.Top, c.top);
    EXPECT_EQ(w->crop.Right, c.right);
    EXPECT_EQ(w->crop.Bottom, c.bottom);
    EXPECT_EQ(w->cropmode, c.mode);
  }
  // The frame lines at the zoomed corners: x 10 and 40, y 300 and 20.
  const QImage shot = w->PaintBox1->grab().toImage();
  for (int x : {10, 40}) EXPECT_TRUE(DottedRed(shot, x, 150, true)) << x;
  for (int y : {20, 300}) EXPECT_TRUE(DottedRed(shot, 200, y, false)) << y;
  EXPECT_FALSE(DottedRed(shot, 100, 150, true));
  w->hide();
}

TEST(PictureWindows, ViewerDragStopsAtTheEndAndWheelScrolls20) {
  testsupport::Responder responder;
  TMainForm form;
  TViewPicForm* w = form.ViewPicForm;
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  w->SetPicture(Picture(400, 3000));
  w->resize(300, 300);
  w->show();
  for (int i = 0; i < 3; ++i) w->PaintBox1->grab();  // width, then height, then the picture
  EXPECT_EQ(w->PaintBox1->size(), QSize(400, 3000));
  QScrollBar* h = w->ScrollBox1->horizontalScrollBar();
  QScrollBar* v = w->ScrollBox1->verticalScrollBar();
  ASSERT_GT(v->maximum(), 0);
  h->setValue(10);
  // Dragging up by far more than the picture: the vertical position stops at its end, the
  // horizontal one stays.
  QTest::mousePress(w->PaintBox1, Qt::LeftButton, Qt::NoModifier, QPoint(50, 2900));
  QMouseEvent move(QEvent::MouseMove, QPointF(50, -100000), w->PaintBox1->mapToGlobal(QPointF(50, -100000)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w->PaintBox1, &move);
  EXPECT_EQ(v->value(), v->maximum());
  EXPECT_EQ(h->value(), 10);
  QTest::mouseRelease(w->PaintBox1, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  EXPECT_FALSE(w->ziehen);
  // A wheel notch towards the user scrolls down 20 pixels, away from the user up 20.
  v->setValue(100);
  Wheel(w->PaintBox1, -120);
  EXPECT_EQ(v->value(), 120);
  Wheel(w->PaintBox1, 120);
  EXPECT_EQ(v->value(), 100);
  // Closing frees the picture.
  QTest::mouseClick(w->ReadyBtn, Qt::LeftButton);
  EXPECT_EQ(w->di.poi, nullptr);
  EXPECT_FALSE(w->isVisible());
}

TEST(PictureWindows, MagnifierShowsFromItsMenuItemAndStretchesItsBitmap) {
  testsupport::Responder responder;
  TMainForm form;
  QAction* show = form.Act(QStringLiteral("Action18"));
  ASSERT_NE(show, nullptr);
  EXPECT_TRUE(show->isEnabled());
  show->trigger();
  EXPECT_TRUE(form.MagnifyForm->isVisible());
  form.MagnifyForm->bit = QImage(2, 2, QImage::Format_RGB32);
  form.MagnifyForm->bit.fill(Qt::red);
  form.MagnifyForm->resize(100, 100);
  const QImage shot = form.MagnifyForm->PaintBox1->grab().toImage();
  EXPECT_TRUE(Red(shot, 0, 0));
  EXPECT_TRUE(Red(shot, shot.width() - 1, shot.height() - 1));
  form.MagnifyForm->hide();
}

TEST(PictureWindows, LocationPickerPointCrossAndPageLimit) {
  testsupport::Responder responder;
  TMainForm form;
  testsupport::TempDir dir;
  const fs::path file = dir / "three.pdf";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>";
  testsupport::WriteBytes(file, minipdf::Build({"<< /Type /Catalog /Pages 2 0 R >>",
                                                "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>", page, page, page}));
  ASSERT_TRUE(form.openthePDFnow(file));
  gdi::SetScreenLogPixels(96);
  TSelectLocationForm* w = form.SelectLocationForm;
  w->ZoomEd3->setValue(50);
  w->show();
  w->PaintBox3->grab();
  QTest::mouseClick(w->PaintBox3, Qt::MiddleButton, Qt::NoModifier, QPoint(96, 48));
  EXPECT_FLOAT_EQ(form.globalxp, 144);
  EXPECT_FLOAT_EQ(form.globalyp, 72);
  auto crossAt = [&](int x, int y) {
    const QImage shot = w->PaintBox3->grab().toImage();
    // The cross's two strokes meet at its centre; 8 pixels along each diagonal are red too.
    return Red(shot, x, y) && Red(shot, x + 8, y + 8) && Red(shot, x - 8, y + 8) && Red(shot, x + 8, y - 8);
  };
  EXPECT_TRUE(crossAt(96, 48));
  w->ZoomEd3->setValue(100);
  w->PaintBox3->grab();  // the page painter sizes the box to the larger page first
  EXPECT_TRUE(crossAt(192, 96));
  QTest::mouseClick(w->SetTo00Btn, Qt::LeftButton);
  EXPECT_EQ(form.globalxp, 0);
  EXPECT_EQ(form.globalyp, 0);
  w->PageED3->setValue(9999);
  EXPECT_EQ(w->PageED3->value(), 3);
  w->hide();
}

// The link dialog's "Let me click into the document" shows the picker modally and takes the page
// chosen there; the point stays in the main window.
TEST(PictureWindows, LinkDialogTakesThePageChosenInTheLocationPicker) {
  TMainForm form;
  int shown = 0;
  SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.dialog != form.SelectLocationForm) return QDialog::Rejected;
    ++shown;
    form.SelectLocationForm->PageED3->setValue(7);
    form.SelectLocationForm->PaintBox3MouseDown(0, 0);
    return QDialog::Accepted;
  });
  form.globalxp = 5;
  QTest::mouseClick(form.AddLinkForm->ClickIntoBtn, Qt::LeftButton);
  SetModalResponder({});
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(form.AddLinkForm->PageEd->value(), 7);
  EXPECT_EQ(form.globalxp, 0);
}

TEST(PictureWindows, AreaCommentTakesTheMeasurePointsAsViewPixels) {
  testsupport::Responder responder;
  TMainForm form;
  gdi::SetScreenLogPixels(96);
  form.zoomed->setValue(150);
  EXPECT_TRUE(form.MeasureForm->windowFlags() & Qt::WindowStaysOnTopHint);
  struct Case {
    std::vector<QPointF> points;
    std::vector<QPoint> pixels;
  } cases[] = {
      {{}, {}},
      {{{0, 0}, {72, 36}, {10.3f, 200}}, {{0, 0}, {144, 72}, {21, 400}}},
  };
  for (const Case& c : cases) {
    form.measure = c.points;
    form.inmeasure = true;
    form.brushcords = {{1, 1}};
    QTest::mouseClick(form.MeasureForm->AddAreaComment, Qt::LeftButton);
    EXPECT_EQ(form.brushcords, c.pixels);
    EXPECT_FALSE(form.inmeasure);
    EXPECT_TRUE(form.measure.empty());
  }
}
