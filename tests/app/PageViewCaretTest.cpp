// The page view's text feedback and zoom box: text marked over several lines, the caret placed
// on a character's side, drawn inverted and blinking, following the page when the view scrolls;
// the fast typing path patching one rectangle of the caret page; the zoom box (Edit7 with its
// arrows) in step with the zoom, keeping the view's centre; the default zoom.
//
// The text fixture is Courier at 20 points: every character is 12 units (16 pixels at 100 % and
// 96 dpi) wide, so character boxes are known without measuring.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <map>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/SettingsDialogs.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "render/PaintBox.h"
#include "render/UpDown.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::Responder;
using testsupport::TempDir;

namespace {

// Three lines "ABCDEFGHIJ" at x 72 (pixel 96), baselines 700, 670 and 640, on `count` pages.
std::filesystem::path WriteTextPdf(const TempDir& dir, int count, const std::string& pageentries = "") {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < count; ++i) kids += std::to_string(5 + i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  d.Add(minipdf::Stream("", "BT /F1 20 Tf 72 700 Td (ABCDEFGHIJ) Tj ET\n"
                            "BT /F1 20 Tf 72 670 Td (ABCDEFGHIJ) Tj ET\n"
                            "BT /F1 20 Tf 72 640 Td (ABCDEFGHIJ) Tj ET\n"));
  for (int i = 0; i < count; ++i)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
          "/Contents 4 0 R " + pageentries + " >>");
  const std::filesystem::path p = dir / "text.pdf";
  testsupport::WriteBytes(p, d.Build());
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", p.string()}).status, 0);
  return p;
}

struct View {
  Responder responder;
  TempDir dir;
  TMainForm form;
  explicit View(int pages = 1, const std::string& entries = "") {
    gdi::SetScreenLogPixels(96);
    form.resize(1000, 800);
    form.show();
    form.PageControl2->setCurrentIndex(1);
    QApplication::processEvents();
    opened = form.openthePDFnow(WriteTextPdf(dir, pages, entries));
    form.PageControl2->setCurrentIndex(1);
    QApplication::processEvents();
  }
  bool opened = false;
  QImage Grab() { return form.PaintBox1->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Repaints the view with page 1 rendered anew.
  void Render() {
    form.PaintPageNr(0);
    QApplication::processEvents();
  }
};

// The character boxes of page 1's three runs, top line first.
std::vector<std::vector<TMainForm::TCharBox>> Lines(TMainForm& form) {
  const TPageRec& page = form.pages[0];
  const double f = 96 / 72.0;
  std::vector<std::vector<TMainForm::TCharBox>> lines;
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const ttext& o = form.texte[i];
    if (o.page != 1 || o.objtyp != 0) continue;
    lines.push_back(TMainForm::CharacterBoxes(o, f, page.pixheight, page.pagebox.x1, page.pagebox.y1));
  }
  std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.at(0).top < b.at(0).top; });
  return lines;
}

int Mid(const TMainForm::TCharBox& b) { return (b.top + b.bottom) / 2; }

// What the view shows: its back buffer (a grab would paint the view anew).
QImage BackBuffer(TMainForm& form) {
  form.paintbit->Canvas().ReleasePainter();
  const QImage& b = form.paintbit->image;
  return QImage(b.constBits(), b.width(), b.height(), b.bytesPerLine(), QImage::Format_RGB32).copy();
}

bool Blue(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) > 200; }

}  // namespace

TEST(PageViewText, CharacterBoxesFollowTheFontsAdvances) {
  View v;
  ASSERT_TRUE(v.opened);
  v.Render();
  const auto lines = Lines(v.form);
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& line : lines) {
    ASSERT_EQ(line.size(), 10u);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(line[i].left, 96 + 16 * i) << i;
      EXPECT_EQ(line[i].right, 96 + 16 * (i + 1)) << i;
      EXPECT_EQ(line[i].index, i + 1);
    }
  }
  // 30 units apart: 40 pixels.
  EXPECT_EQ(lines[1][0].top - lines[0][0].top, 40);
  EXPECT_EQ(lines[2][0].top - lines[1][0].top, 40);
}

TEST(PageViewText, MarkingOverThreeLinesTakesTheRestOfTheFirstAndTheStartOfTheLast) {
  View v;
  ASSERT_TRUE(v.opened);
  TMainForm& form = v.form;
  v.Render();
  const auto lines = Lines(form);
  ASSERT_EQ(lines.size(), 3u);
  // A rectangle from x 136 (in line 1's 3rd character) to x 168 (in line 3's 5th), in any order
  // of its corners.
  const int left = 136, top = Mid(lines[0][2]), right = 168, bottom = Mid(lines[2][4]);
  struct Case {
    const char* what;
    int sx, sy, sx2, sy2;
  } cases[] = {
      {"top left to bottom right", left, top, right, bottom},
      {"bottom right to top left", right, bottom, left, top},
      {"top right to bottom left", right, top, left, bottom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form.textmarking = true;
    form.textmarkingsx = c.sx, form.textmarkingsy = c.sy, form.textmarkingsx2 = c.sx2, form.textmarkingsy2 = c.sy2;
    v.Render();
    // Marked characters per line, by their left edge in pixels.
    std::map<int, std::vector<int>> marked;
    for (uint32_t i = 0; i < form.textmark.Count(); ++i) {
      const TTextMark& m = form.textmark[i];
      const int markLeft = static_cast<int>(std::lround(m.x1 * 96)), markTop = static_cast<int>(std::lround(m.y1 * 96));
      for (int l = 0; l < 3; ++l)
        if (std::abs(markTop - lines[l][0].top) < 8) marked[l].push_back((markLeft - 96) / 16 + 1);
    }
    // The first line from the rectangle's left edge, the middle line whole, the last line up to
    // the rectangle's right edge.
    EXPECT_EQ(marked[0], (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(marked[1], (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(marked[2], (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(form.textmark.Count(), 23u);

    // On screen: blue over what is marked, the page's own pixels beside it.
    const QImage view = v.Grab();
    const int px = form.pages[0].paintposx, py = form.pages[0].paintposy;
    auto at = [&](int line, int ch) { return view.pixel(px + 96 + 16 * (ch - 1) + 8, py + Mid(lines[line][ch - 1])); };
    EXPECT_TRUE(Blue(at(0, 3)));
    EXPECT_FALSE(Blue(at(0, 2)));
    EXPECT_TRUE(Blue(at(1, 1)));
    EXPECT_TRUE(Blue(at(2, 5)));
    EXPECT_FALSE(Blue(at(2, 6)));
  }
  form.textmarking = false;
}

TEST(PageViewText, CaretGoesToTheNearerSideOfTheClickedCharacter) {
  View v;
  ASSERT_TRUE(v.opened);
  TMainForm& form = v.form;
  v.Render();
  const auto lines = Lines(form);
  ASSERT_EQ(lines.size(), 3u);
  // The page-local number of the second line's run.
  int32_t secondrun = -1, n = -1;
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const ttext& o = form.texte[i];
    if (o.page != 1) continue;
    ++n;
    if (o.objtyp != 0) continue;
    const auto boxes = TMainForm::CharacterBoxes(o, 96 / 72.0, form.pages[0].pixheight, form.pages[0].pagebox.x1,
                                                 form.pages[0].pagebox.y1);
    if (!boxes.empty() && boxes[0].top == lines[1][0].top) secondrun = n;
  }
  ASSERT_GE(secondrun, 0);
  struct Case {
    int x;       // click, page pixels
    int edge;    // caret's x, page pixels
    int pos;     // caret position in the run
  } cases[] = {
      {162, 160, 3},  // left half of the 5th character: before it
      {174, 176, 4},  // right half: after it
      {97, 96, -1},   // the first character's left half
      {254, 256, 9},  // the last character's right half
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    form.texteditmarking = true;
    form.cursorpage = 1;
    form.textmarkingsx = form.textmarkingsx2 = c.x;
    form.textmarkingsy = form.textmarkingsy2 = Mid(lines[1][0]);
    v.Render();
    form.texteditmarking = false;
    EXPECT_EQ(form.cursorpos, c.pos);
    EXPECT_EQ(form.cursorobj, secondrun);
    EXPECT_EQ(form.cursorpage, 1);
    EXPECT_TRUE(form.ScrollBox1->hasFocus());
    EXPECT_TRUE(form.CaretVisible());
    const QRect r = form.CaretScreenRect();
    EXPECT_EQ(r.left(), form.pages[0].paintposx + c.edge);
    EXPECT_EQ(r.width(), 2);
    EXPECT_EQ(form.lastcarethei, r.height());
    // The caret stands on the clicked line.
    EXPECT_NEAR(r.top(), form.pages[0].paintposy + lines[1][0].top, 8);
    EXPECT_NEAR(r.bottom(), form.pages[0].paintposy + lines[1][0].bottom, 8);
    // No highlight is drawn for a caret click.
    EXPECT_EQ(form.textmark.Count(), 0u);
  }
  // A click on another page than the caret page places nothing.
  form.DestroyCaret();
  form.texteditmarking = true;
  form.cursorpage = 2;
  v.Render();
  form.texteditmarking = false;
  EXPECT_FALSE(form.caret.created);
}

TEST(PageViewText, CaretIsDrawnInvertedBlinksAndFollowsTheScrolledPage) {
  View v(2);
  ASSERT_TRUE(v.opened);
  TMainForm& form = v.form;
  v.Render();
  const auto lines = Lines(form);
  ASSERT_EQ(lines.size(), 3u);
  form.texteditmarking = true;
  form.cursorpage = 1;
  form.textmarkingsx = form.textmarkingsx2 = 162;
  form.textmarkingsy = form.textmarkingsy2 = Mid(lines[1][0]);
  v.Render();
  form.texteditmarking = false;
  ASSERT_TRUE(form.CaretVisible());
  // The page as it shows with the caret page focused (its margin lines too), without the caret.
  form.HideCaret();
  form.PaintBox1->repaint();
  const QImage before = v.Grab();
  form.ShowCaret();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.caret.phase; }, 2000));
  form.PaintBox1->repaint();
  const QImage shown = v.Grab();
  const QRect r = form.CaretScreenRect();
  ASSERT_FALSE(r.isEmpty());
  // Exactly the caret's pixels differ, each inverted.
  int differing = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (shown.pixel(x, y) != before.pixel(x, y)) {
        ++differing;
        EXPECT_TRUE(r.contains(x, y)) << x << "," << y;
        EXPECT_EQ(shown.pixel(x, y) & 0xFFFFFF, ~before.pixel(x, y) & 0xFFFFFF) << x << "," << y;
      }
  EXPECT_EQ(differing, r.width() * r.height());

  // The other half of the blink shows the page alone.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.caret.phase; }, 2000));
  form.PaintBox1->repaint();
  EXPECT_EQ(v.Grab(), before);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.caret.phase; }, 2000));

  // A wheel step down moves the page, and the caret with it, 20 pixels up.
  const QPoint centre = form.PaintBox1->rect().center();
  QWheelEvent wheel(centre, form.PaintBox1->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(form.PaintBox1, &wheel);
  QApplication::processEvents();
  EXPECT_EQ(form.VertScrollbar->value(), 20);
  form.PaintBox1->repaint();
  EXPECT_EQ(form.caret.screen, r.translated(0, -20));

  // Ending text editing takes the caret away.
  form.BeendeTextEditieren();
  EXPECT_FALSE(form.caret.created);
  EXPECT_FALSE(form.CaretVisible());
}

// Scrolling draws unchanged pages from their kept pictures: on every page turn they land where a
// fresh render puts them (turned a quarter or half, they were a pixel off).
TEST(PageViewText, KeptPagePicturesLandWhereAFreshRenderDoes) {
  for (int rotate : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotate);
    View v(1, "/Rotate " + std::to_string(rotate));
    ASSERT_TRUE(v.opened);
    v.Render();
    const QImage fresh = BackBuffer(v.form);
    const int64_t calls = v.form.paintpagecalls;
    v.form.paintforscrollonly = true;
    v.form.PaintBox1->repaint();
    QApplication::processEvents();
    v.form.paintforscrollonly = false;
    EXPECT_EQ(v.form.paintpagecalls, calls);  // drawn from the kept picture
    EXPECT_TRUE(BackBuffer(v.form) == fresh);
  }
}

TEST(PageViewText, FastTypingPathRendersOnlyTheRectangleOfTheCaretPage) {
  View v(3);
  ASSERT_TRUE(v.opened);
  TMainForm& form = v.form;
  v.Render();
  const QImage truth = v.Grab();
  const int px = form.pages[0].paintposx, py = form.pages[0].paintposy;
  const QRgb red = qRgb(255, 0, 0);
  struct Case {
    const char* what;
    TScreenRect rre;
    int movex, movey;
    QPoint inside, outside;  // page pixels
  } cases[] = {
      // The rectangle grows by a third of its smaller side (40 / 3 = 13) on every side.
      {"still", {100, 100, 200, 140}, 0, 0, {210, 150}, {230, 120}},
      // Moving right by 60 also covers where it goes to.
      {"moved right", {100, 100, 200, 140}, 60, 0, {260, 120}, {290, 120}},
      // Moving up by 30 (page y grows upward) covers 30 rows higher.
      {"moved up", {100, 100, 200, 140}, 0, 30, {150, 60}, {150, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Spoil the cached page and the back buffer: only what the fast path paints comes back.
    for (TBitmapPart* b : {form.pages[0].cachebit.get(), form.paintbit.get()}) {
      ASSERT_NE(b, nullptr);
      b->Canvas().ReleasePainter();
      b->image.fill(red);
    }
    form.cursorpage = 1;
    const int64_t calls = form.paintpagecalls;
    form.RepaintTypedRect(c.rre, c.movex, c.movey, true);
    EXPECT_EQ(form.paintpagecalls, calls + 1);
    EXPECT_LT(form.bit->PhysicalWidth() * form.bit->PhysicalHeight(), 200 * 120);
    const QImage view = BackBuffer(form);
    // The rectangle grown by 13 (87..213 by 87..153) shows the page as a whole rendering does:
    // the first text line runs through it.
    for (int y = 88; y <= 152; ++y)
      for (int x = 88; x <= 212; ++x)
        ASSERT_EQ(view.pixel(px + x, py + y), truth.pixel(px + x, py + y)) << x << "," << y;
    EXPECT_EQ(view.pixel(px + c.inside.x(), py + c.inside.y()), truth.pixel(px + c.inside.x(), py + c.inside.y()));
    EXPECT_EQ(view.pixel(px + c.outside.x(), py + c.outside.y()), red);
    // The page's cache holds the same patch, in page pixels.
    EXPECT_EQ(form.pages[0].cachebit->image.pixel(c.inside) & 0xFFFFFF,
              truth.pixel(px + c.inside.x(), py + c.inside.y()) & 0xFFFFFF);
    EXPECT_EQ(form.pages[0].cachebit->image.pixel(c.outside) & 0xFFFFFF, red & 0xFFFFFF);
    EXPECT_FALSE(form.indrawonlyvisible);
  }

  // A turned view patches the same rectangle of the unturned page and shows it turned: every
  // pixel the patch brings back is the whole turned rendering's, and only the patch comes back.
  // Tall enough that the turned page is seen whole.
  form.resize(1200, 1100);
  form.RotateView(true);
  QApplication::processEvents();
  const QImage turned = v.Grab();
  form.pages[0].cachebit->Canvas().ReleasePainter();
  form.pages[0].cachebit->image.fill(red);
  const int64_t calls = form.paintpagecalls;
  form.RepaintTypedRect(TScreenRect{100, 100, 200, 140}, 0, 0, true);
  EXPECT_EQ(form.paintpagecalls, calls + 1);
  const int patchw = form.bit->PhysicalWidth(), patchh = form.bit->PhysicalHeight();
  EXPECT_LT(patchw * patchh, 200 * 120);
  const QImage view = BackBuffer(form);
  ASSERT_EQ(view.size(), turned.size());
  int back = 0, differ = 0;
  for (int y = 0; y < view.height(); ++y)
    for (int x = 0; x < view.width(); ++x) {
      const QRgb p = view.pixel(x, y) & 0xFFFFFF;
      if (p == (red & 0xFFFFFF)) continue;
      if (p != (turned.pixel(x, y) & 0xFFFFFF)) ++differ;
      // Inside the page: the frame and the background around it were drawn as ever.
      const int px2 = form.pages[0].paintposx, py2 = form.pages[0].paintposy;
      if (x >= px2 && y >= py2 && x < px2 + form.pages[0].pixheight && y < py2 + form.pages[0].pixwidth) ++back;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(back, patchw * patchh);
}

TEST(PageViewZoom, ZoomBoxArrowsCommandsAndWheelStayInStep) {
  View v;
  ASSERT_TRUE(v.opened);
  TMainForm& form = v.form;
  ASSERT_NE(form.Edit7, nullptr);
  EXPECT_TRUE(form.Edit7->isVisible());
  EXPECT_FALSE(form.zoomed->isVisible());
  EXPECT_EQ(form.Edit7->text(), QStringLiteral("100"));
  const QPoint centre = form.PaintBox1->rect().center();
  struct Case {
    const char* what;
    std::function<void()> act;
    double zoom;
  } cases[] = {
      {"up arrow", [&] { QTest::mouseClick(form.zoomshowed->UpButton, Qt::LeftButton); }, 110},
      // The step is a tenth of the zoom.
      {"up arrow again", [&] { QTest::mouseClick(form.zoomshowed->UpButton, Qt::LeftButton); }, 121},
      {"down arrow", [&] { QTest::mouseClick(form.zoomshowed->DownButton, Qt::LeftButton); }, 109},
      {"Change size (++)", [&] { form.ZoomInClick(); }, 134},
      {"Ctrl+wheel up", [&] {
         QWheelEvent wheel(centre, form.PaintBox1->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::ControlModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(form.PaintBox1, &wheel);
       }, 201},
      {"No zoom (1:1)", [&] { form.Zoom100ProcentExecute(); }, 100},
      {"typed past the maximum", [&] {
         form.Edit7->setFocus();
         form.Edit7->selectAll();
         QTest::keyClicks(form.Edit7, QStringLiteral("40000"));
       }, 30000},
      {"typed", [&] {
         form.Edit7->selectAll();
         QTest::keyClicks(form.Edit7, QStringLiteral("75"));
       }, 75},
      {"down arrow at 1", [&] {
         form.zoomed->setValue(1);
         QTest::mouseClick(form.zoomshowed->DownButton, Qt::LeftButton);
       }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    QApplication::processEvents();
    EXPECT_EQ(std::trunc(form.zoomed->value()), c.zoom);
    EXPECT_EQ(form.Edit7->text(), QString::number(static_cast<int>(c.zoom)));
    EXPECT_EQ(form.zoomshowed->Increment, std::max(1, static_cast<int>(std::nearbyint(form.zoomed->value() / 10))));
  }
}

TEST(PageViewZoom, ZoomTypedIntoTheBoxKeepsThePointAtTheViewsCentre) {
  View v(4);
  ASSERT_TRUE(v.opened);
  TMainForm& form = v.form;
  struct Case {
    int from, to;
  } cases[] = {{100, 200}, {200, 50}, {50, 130}, {130, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    form.Edit7->setText(QString::number(c.from));
    QApplication::processEvents();
    form.HorzScrollBar->setValue(form.HorzScrollBar->maximum() / 2);
    form.VertScrollbar->setValue(std::min(900, form.VertScrollbar->maximum()));
    QApplication::processEvents();
    const double cx = form.HorzScrollBar->value() + form.PaintBox1->width() / 2;
    const double cy = form.VertScrollbar->value() + form.PaintBox1->height() / 2;
    form.Edit7->setText(QString::number(c.to));
    QApplication::processEvents();
    EXPECT_EQ(form.zoomed->value(), c.to);
    // The centre point scaled lands at the centre, as far as the scroll bars reach.
    const double k = static_cast<double>(c.to) / c.from;
    auto expect = [&](QScrollBar* bar, double centre, int half) {
      const double want = std::nearbyint(centre * k) - half;
      if (want >= 0 && want <= bar->maximum()) {
        EXPECT_NEAR(bar->value(), want, 1.0);
      } else {
        EXPECT_EQ(bar->value(), want < 0 ? 0 : bar->maximum());
      }
    };
    expect(form.HorzScrollBar, cx, form.PaintBox1->width() / 2);
    expect(form.VertScrollbar, cy, form.PaintBox1->height() / 2);
  }
}

TEST(PageViewZoom, DefaultZoomIsAskedStoredAndOpensTheNextRun) {
  QString path;
  {
    TMainForm form;
    path = form.GetProgramDir(true) + QStringLiteral("veloptions.dat");
    int shown = 0;
    SetModalResponder([&](const ModalRequest& r) -> int {
      auto* dialog = dynamic_cast<TDefaultZoomForm*>(r.dialog);
      if (!dialog) return QDialog::Rejected;
      ++shown;
      dialog->DefZoomEd->setValue(250);
      return QDialog::Accepted;
    });
    QAction* action = form.Act(QStringLiteral("SetDefaultZoomBtn"));
    ASSERT_NE(action, nullptr);
    action->trigger();
    SetModalResponder({});
    EXPECT_EQ(shown, 1);
    // Asking alone changes nothing of the view.
    EXPECT_EQ(form.zoomed->value(), 100);
    form.SaveOptions();
  }
  TMainForm next;
  next.LoadOptions();
  EXPECT_EQ(next.zoomed->value(), 250);
  EXPECT_EQ(next.Edit7->text(), QStringLiteral("250"));
  QFile::remove(path);
}
