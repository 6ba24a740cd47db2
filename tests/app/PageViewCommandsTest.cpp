// The page view's commands with real events on a shown window: scrolling re-blits cached pages
// without rendering, the wheel and Ctrl+wheel, the keys on keyedit (nudging the selected
// annotation by the page's /Rotate, paging), navigation, zoom and view rotation actions.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "platform/gdi/GdiFonts.h"
#include "render/ImageBtn.h"
#include "render/PaintBox.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::Responder;
using testsupport::TempDir;

namespace {

struct CommandsView {
  Responder responder;
  TempDir dir;
  TMainForm form;
  CommandsView() {
    gdi::SetScreenLogPixels(96);
    form.resize(900, 700);
    form.show();
    form.PageControl2->setCurrentIndex(1);
    QApplication::processEvents();
  }
  // `count` pages of the given page entries; `annot` (if any) is an annotation on page 1.
  bool Open(int count, const std::string& entries, const std::string& annot = "") {
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < count; ++i) kids += std::to_string(3 + i) + " 0 R ";
    d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    for (int i = 0; i < count; ++i)
      d.Add("<< /Type /Page /Parent 2 0 R " + entries +
            (i == 0 && !annot.empty() ? " /Annots [" + std::to_string(3 + count) + " 0 R]" : std::string()) + " >>");
    if (!annot.empty()) d.Add(annot);
    const auto p = dir / "doc.pdf";
    testsupport::WriteBytes(p, d.Build());
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", p.string()}).status, 0);
    const bool opened = form.openthePDFnow(p);
    form.PageControl2->setCurrentIndex(1);
    QApplication::processEvents();
    form.PaintBox1->repaint();
    return opened && form.pages.Count() == static_cast<uint32_t>(count);
  }
  void Wheel(int delta, Qt::KeyboardModifiers modifiers, QPoint at = QPoint(100, 100)) {
    QWheelEvent event(at, form.PaintBox1->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.PaintBox1, &event);
    QApplication::processEvents();
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    form.keyedit->setFocus();
    QTest::keyClick(form.keyedit, static_cast<Qt::Key>(key), modifiers);
    QApplication::processEvents();
  }
  void Trigger(const char* action) {
    QAction* a = form.Act(QString::fromLatin1(action));
    ASSERT_TRUE(a) << action;
    a->trigger();
    QApplication::processEvents();
  }
  int Page() const { return static_cast<int>(std::lround(form.pageed->value())); }
};

constexpr const char* kLetter = "/MediaBox [0 0 612 792]";

}  // namespace

TEST(PageViewScrolling, AScrollStepRendersNothingAndTheWheelScrollsOrZooms) {
  CommandsView v;
  ASSERT_TRUE(v.Open(5, kLetter));
  const int64_t before = v.form.paintpagecalls;
  const int pos = v.form.VertScrollbar->value();
  v.Wheel(-120, Qt::NoModifier);
  EXPECT_EQ(v.form.VertScrollbar->value(), pos + 20);
  EXPECT_EQ(v.form.paintpagecalls, before) << "a scroll step re-blits the cached pages";
  v.Wheel(120, Qt::NoModifier);
  EXPECT_EQ(v.form.VertScrollbar->value(), pos);
  v.Wheel(120, Qt::NoModifier);  // at the top: stays
  EXPECT_EQ(v.form.VertScrollbar->value(), 0);
  // Shift scrolls across, Ctrl zooms at the pointer by 1.5 each way.
  v.Wheel(120, Qt::ControlModifier, QPoint(200, 150));
  EXPECT_DOUBLE_EQ(v.form.zoomed->value(), 150);
  v.Wheel(-120, Qt::ControlModifier, QPoint(200, 150));
  EXPECT_DOUBLE_EQ(v.form.zoomed->value(), 100);
  // A new zoom renders the visible pages again.
  EXPECT_GT(v.form.paintpagecalls, before);
}

TEST(PageViewZoom, ZoomAtAPointKeepsThePointAndHonoursTheButton) {
  CommandsView v;
  ASSERT_TRUE(v.Open(3, kLetter));
  v.form.DoLupe(300, 200, Qt::LeftButton, false, Qt::NoModifier);
  EXPECT_DOUBLE_EQ(v.form.zoomed->value(), 150);
  // The strip point (300, 200) is now at (450, 300): in the middle of the view.
  EXPECT_EQ(v.form.VertScrollbar->value(), std::max(0, 300 - v.form.ScrollBox1->viewport()->height() / 2));
  v.form.DoLupe(300, 200, Qt::RightButton, false, Qt::NoModifier);
  EXPECT_DOUBLE_EQ(v.form.zoomed->value(), 100);
  v.form.DoLupe(300, 200, Qt::LeftButton, false, Qt::ControlModifier);  // Ctrl+click zooms out
  EXPECT_NEAR(v.form.zoomed->value(), 66.67, 0.01);
  v.form.zoomed->setValue(1);
  v.form.DoLupe(0, 0, Qt::RightButton, true, Qt::NoModifier);
  EXPECT_DOUBLE_EQ(v.form.zoomed->value(), 1);  // stays at the minimum
}

TEST(PageViewKeys, ArrowsNudgeTheSelectedAnnotationByTheRotateAndMarkTheDocument) {
  struct Case {
    const char* rotate;
    int key;
    Qt::KeyboardModifiers modifiers;
    float dx, dy;  // inches
  };
  const float mm = 1 / 25.39995f, pixel = 1 / 96.0f;
  const Case cases[] = {{"", Qt::Key_Right, Qt::NoModifier, mm, 0},
                        {"", Qt::Key_Up, Qt::NoModifier, 0, -mm},
                        {"/Rotate 90", Qt::Key_Up, Qt::NoModifier, -mm, 0},
                        {"/Rotate 90", Qt::Key_Left, Qt::NoModifier, 0, mm},
                        {"", Qt::Key_Down, Qt::ControlModifier, 0, pixel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rotate) + " key " + std::to_string(c.key));
    CommandsView v;
    ASSERT_TRUE(v.Open(2, std::string(kLetter) + " " + c.rotate,
                       "<< /Type /Annot /Subtype /Square /Rect [72 612 288 648] /C [0 0 1] >>"));
    TComment& a = (*v.form.pages[0].annots)[0];
    a.x1 = 1;
    a.y1 = 2;
    v.form.pages[0].selcomment = 1;
    v.form.SetStateToNotModified();
    const int scroll = v.form.VertScrollbar->value();
    v.Key(c.key, c.modifiers);
    EXPECT_NEAR(a.x1 - 1, c.dx, 1e-5);
    EXPECT_NEAR(a.y1 - 2, c.dy, 1e-5);
    EXPECT_TRUE(v.form.modifieddocument) << "closing would lose the move unasked";
    EXPECT_EQ(v.form.VertScrollbar->value(), scroll);
  }
}

TEST(PageViewKeys, ArrowsAndPagesScrollWithoutASelection) {
  CommandsView v;
  ASSERT_TRUE(v.Open(3, kLetter));
  // The keys reach the view right after the opening, wherever the focus was.
  EXPECT_EQ(v.form.focusWidget(), v.form.keyedit);
  v.Key(Qt::Key_Down);
  EXPECT_EQ(v.form.VertScrollbar->value(), 20);
  // Page Down moves by the view's height less a strip that stays in sight.
  const int screenful = v.form.ScrollBox1->viewport()->height() - 20;
  ASSERT_GT(screenful, 120);
  v.Key(Qt::Key_PageDown);
  EXPECT_EQ(v.form.VertScrollbar->value(), std::min(20 + screenful, v.form.VertScrollbar->maximum()));
  const int down = v.form.VertScrollbar->value();
  v.Key(Qt::Key_PageUp);
  EXPECT_EQ(v.form.VertScrollbar->value(), std::max(0, down - screenful));
  v.Key(Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(v.Page(), 2);
  v.Key(Qt::Key_PageDown, Qt::ControlModifier);
  v.Key(Qt::Key_PageDown, Qt::ControlModifier);  // on the last page: nothing
  EXPECT_EQ(v.Page(), 3);
  // Page Up at the top of the view goes to the previous page's end.
  v.form.VertScrollbar->setValue(0);
  v.form.pageed->setValue(2);
  v.form.VertScrollbar->setValue(0);
  QApplication::processEvents();
  v.Key(Qt::Key_PageUp);
  EXPECT_EQ(v.Page(), 1);
}

TEST(PageViewCommands, NavigationZoomAndRotationActions) {
  CommandsView v;
  ASSERT_TRUE(v.Open(4, kLetter));
  v.Trigger("PreviousPageAction");  // on page 1: nothing
  EXPECT_EQ(v.Page(), 1);
  v.Trigger("NextPageAction");
  EXPECT_EQ(v.Page(), 2);
  v.Trigger("Action4");
  EXPECT_EQ(v.Page(), 4);
  v.Trigger("NextPageAction");
  EXPECT_EQ(v.Page(), 4);
  v.Trigger("Action1");
  EXPECT_EQ(v.Page(), 1);
  v.form.zoomed->setValue(250);
  v.Trigger("Zoom100Procent");
  EXPECT_DOUBLE_EQ(v.form.zoomed->value(), 100);
  v.Trigger("ZoomHeightBtn");
  const double e = std::nearbyint(792 * 96 / 72.0);
  EXPECT_NEAR(v.form.zoomed->value(), (v.form.ScrollBox1->viewport()->height() * 100.0 - 1000) / e, 0.01);
  for (int i = 0; i < 4; ++i) v.Trigger("ViewRotateview901");
  EXPECT_EQ(v.form.viewrotation, 0);
  v.Trigger("ViewRotateview902");
  EXPECT_EQ(v.form.viewrotation, 2);
}

// A media box without area is read as 612 x 792, so the zoom fits that height.
TEST(PageViewCommands, ZoomToHeightOfAPageWithoutHeightFitsLetterHeight) {
  CommandsView v;
  ASSERT_TRUE(v.Open(1, "/MediaBox [0 0 612 0]"));
  v.form.zoomed->setValue(120);
  v.Trigger("ZoomHeightBtn");
  const double e = std::nearbyint(792 * 96 / 72.0);
  EXPECT_NEAR(v.form.zoomed->value(), (v.form.ScrollBox1->viewport()->height() * 100.0 - 1000) / e, 0.01);
}

TEST(PageViewCommands, RulersShowBesideTheView) {
  CommandsView v;
  ASSERT_TRUE(v.Open(1, kLetter));
  v.form.zoomed->setValue(50);  // the whole page in the view
  v.form.Rulers1->setChecked(false);
  v.Trigger("Rulers1");
  ASSERT_TRUE(v.form.Rulers1->isChecked());
  EXPECT_TRUE(v.form.TRuler->isVisible());
  EXPECT_EQ(v.form.TRuler->height(), 33);
  EXPECT_EQ(v.form.LRuler->width(), 33);
  const QImage ruler = v.form.TRuler->grab().toImage();
  // Labelled ticks run over the full height.
  int full = 0;
  for (int x = 1; x < ruler.width() - 1; ++x) {
    bool all = true;
    for (int y = 1; y < ruler.height() - 1 && all; y += 4) all = qGray(ruler.pixel(x, y)) < 128;
    full += all;
  }
  EXPECT_GT(full, 0);
  v.Trigger("Rulers1");
  EXPECT_FALSE(v.form.TRuler->isVisible());
}

TEST(ImageButton, ShowsThePressedPictureOnlyWhileThePointerIsOverIt) {
  TImageBtn button;
  QPixmap normal(20, 20), pressed(20, 20);
  normal.fill(Qt::white);
  pressed.fill(Qt::black);
  button.setPixmap(normal);
  button.SetGlyph(pressed);
  button.resize(20, 20);
  button.show();
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  auto shown = [&] { return button.pixmap().toImage().pixel(5, 5); };
  struct Step {
    enum { Press, Move, Release } kind;
    QPoint at;
    QRgb expected;
    int clicks;
  };
  auto run = [&](const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      if (s.kind == Step::Press) QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, s.at);
      if (s.kind == Step::Move) {
        QMouseEvent move(QEvent::MouseMove, s.at, button.mapToGlobal(s.at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&button, &move);
      }
      if (s.kind == Step::Release) QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, s.at);
      EXPECT_EQ(shown(), s.expected);
      EXPECT_EQ(clicks, s.clicks);
    }
  };
  const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
  // Out and back in, released inside: a click; out again and released outside: none.
  run({{Step::Press, {5, 5}, black, 0},
       {Step::Move, {30, 5}, white, 0},
       {Step::Move, {5, 5}, black, 0},
       {Step::Release, {5, 5}, white, 1},
       {Step::Press, {5, 5}, black, 1},
       {Step::Move, {5, 25}, white, 1},
       {Step::Release, {5, 25}, white, 1}});
}

TEST(PageViewLayout, AClickFindsThePageWhoseStripRangeHoldsIt) {
  CommandsView v;
  ASSERT_TRUE(v.Open(3, kLetter));
  v.form.VertScrollbar->setValue(0);
  QApplication::processEvents();
  // Each page is R(792 x 96 / 72) = 1056 pixels high plus a gap of 10.
  struct Case {
    int y, page;
  };
  for (const Case c : {Case{0, 1}, Case{1060, 1} /* in the gap below page 1 */, Case{1066, 2}, Case{2131, 2},
                       Case{2132, 3}, Case{99999, 3} /* below the last page: unchanged */}) {
    v.form.ChangePageWithClick(c.y);
    EXPECT_EQ(v.Page(), c.page) << c.y;
  }
  EXPECT_EQ(v.form.VertScrollbar->value(), 0) << "choosing a page by a click does not scroll";
}

TEST(PageViewKeys, TabSelectsTheNextAnnotationAndFixedFieldsStay) {
  CommandsView v;
  ASSERT_TRUE(v.Open(1, kLetter, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [72 612 288 648] >>"));
  v.Key(Qt::Key_Tab);
  EXPECT_EQ(v.form.pages[0].selcomment, 1);
  v.Key(Qt::Key_Tab);  // one annotation: it stays selected
  EXPECT_EQ(v.form.pages[0].selcomment, 1);
  // "Fix form field position": a field does not move, and the key does not scroll either.
  QAction* fix = v.form.Act(QStringLiteral("FixFormFieldPosition"));
  ASSERT_TRUE(fix);
  fix->setCheckable(true);
  fix->setChecked(true);
  TComment& a = (*v.form.pages[0].annots)[0];
  const float y = a.y1;
  const int scroll = v.form.VertScrollbar->value();
  v.Key(Qt::Key_Down);
  EXPECT_FLOAT_EQ(a.y1, y);
  EXPECT_EQ(v.form.VertScrollbar->value(), scroll);
}
