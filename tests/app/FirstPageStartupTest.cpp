// The program's start with a file: page 1 is shown from a first-page opening, the whole file is
// opened right after the first painting, and input given meanwhile waits for the whole document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/FirstPageStart.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/OpenPDFForm.h"
#include "render/BitmapPart.h"
#include "render/PaintBox.h"
#include "render/PaintRun.h"
#include "core/Random.h"
#include "support/DocumentRecords.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::Corpus;
using testsupport::DocumentRecords;

namespace {

const char kBook[] = "py-pdf/009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";

QStringList CommandLine(const std::filesystem::path& file) {
  return {QStringLiteral("vellumor"), QString::fromStdString(file.string())};
}

// The program's permission, for one test.
struct AllowedFirstPageStart {
  explicit AllowedFirstPageStart(bool allow) { AllowFirstPageStart(allow); }
  ~AllowedFirstPageStart() { AllowFirstPageStart(false); }
  AllowedFirstPageStart(const AllowedFirstPageStart&) = delete;
  AllowedFirstPageStart& operator=(const AllowedFirstPageStart&) = delete;
};

// Resource names made at opening take digits from the program's generator: the whole opening
// starts it as the eager one does, at the first painting of page 1 (the whole opening follows it).
class TSeedAtFirstPaint : public QObject {
 public:
  explicit TSeedAtFirstPaint(TMainForm& form) : form_(form) { form.PaintBox1->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (!seeded_ && event->type() == QEvent::Paint && form_.pages.Count() > 0 && !form_.inopenfile) {
      SeedRandom(46);
      seeded_ = true;
    }
    return false;
  }

 private:
  TMainForm& form_;
  bool seeded_ = false;
};

// The records of the window's eager opening of file at start-up.
std::string EagerWindowRecords(const std::filesystem::path& file) {
  TMainForm form(nullptr, CommandLine(file));
  SeedRandom(46);
  form.show();
  const std::string records = DocumentRecords(form);
  form.close();
  return records;
}

bool WaitForWholeFile(TMainForm& form) {
  QElapsedTimer clock;
  clock.start();
  while (FirstPageStartPending(form) && clock.elapsed() < 120000)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // The held input is posted when the whole opening ends.
  QApplication::processEvents();
  return !FirstPageStartPending(form);
}

// Counts the mouse presses and releases the window is given after the whole opening ended.
class TClicksAfterOpening : public QObject {
 public:
  explicit TClicksAfterOpening(TMainForm& form) : form_(form) { form.windowHandle()->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
        !form_.inopenfile)
      ++count;
    return false;
  }

 private:
  TMainForm& form_;
};

// A tall page of strokes whose outlines reach far beyond their points: miter joins under a CTM
// that scales unevenly, thick round joins over translucent fills, and a dashed hairline, row
// after row from top to bottom, so that some straddle every edge of any view.
std::filesystem::path ReachingStrokes(const std::filesystem::path& dir) {
  std::string content = "/G0 gs\n";
  for (int row = 0; row < 70; ++row) {
    const std::string y = std::to_string(40 + 42 * row);
    content += "q 1 0 0 1 60 " + y + " cm 2 0 0.5 1 0 0 cm 0 0 1 RG 7 w 0 j 10 M 0 0 m 10 30 l 20 0 l 30 30 l 40 0 l S Q\n";
    content += "q 1 0 0 1 300 " + y + " cm 0.8 g 0 G 5 w 1 j 0 0 m 60 6 l 55 30 l 5 24 l b Q\n";
    content += "q [3 2] 0 d 0.2 w 1 0 0 RG 420 " + y + " m 580 " + y + " l S Q\n";
  }
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 3000] /Contents 4 0 R "
        "/Resources << /ExtGState << /G0 << /ca 0.6 >> >> >> >>");
  d.Add(minipdf::Stream("", content));
  const std::filesystem::path file = dir / "strokes.pdf";
  testsupport::WriteBytes(file, d.Build());
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
  return file;
}

// The page view's pixels at each vertical scroll position, as the scroll step painted them
// (from a page's cache where it has one) and as a full repaint paints them. All are painted at
// once: the event loop is not run, so a first-page start stays where it is.
std::vector<QImage> ViewAt(TMainForm& form, const std::vector<int>& positions) {
  std::vector<QImage> shown;
  for (int position : positions) {
    // A step onto the position, so that a scroll step paints it.
    form.VertScrollbar->setValue(position > 0 ? position - 1 : position + 1);
    form.VertScrollbar->setValue(position);
    shown.push_back(form.paintbit->image.copy());
    shown.push_back(form.PaintBox1->grab().toImage());
  }
  return shown;
}

}  // namespace

// Page 1 of a first-page start is painted only as far as the view shows it (it is dropped with
// the whole opening): paths out of view are left out, and what the view shows, scrolled anywhere
// meanwhile, is pixel for pixel what it shows of the whole document's page 1.
TEST(FirstPageStartup, PageOnePaintedAsFarAsTheViewShowsIt) {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  AllowedFirstPageStart allowed(true);
  for (const std::filesystem::path& file : {Corpus(kBook), ReachingStrokes(dir.path())}) {
    SCOPED_TRACE(file.filename().string());
    TMainForm form(nullptr, CommandLine(file));
    form.show();
    ASSERT_TRUE(FirstPageStartPending(form));
    ASSERT_EQ(form.pages.Count(), 1u);
    // Down to the page's end in steps of about a third of the view.
    std::vector<int> positions;
    const int step = std::max(1, form.PaintBox1->height() / 3);
    for (int p = 0; p <= form.VertScrollbar->maximum(); p += step) positions.push_back(p);
    positions.push_back(form.VertScrollbar->maximum());
    ViewOnlyPainting().leftout = 0;
    const std::vector<QImage> first = ViewAt(form, positions);
    EXPECT_GT(ViewOnlyPainting().leftout, 0);
    ASSERT_TRUE(FirstPageStartPending(form));

    ASSERT_TRUE(WaitForWholeFile(form));
    ViewOnlyPainting().leftout = 0;
    const std::vector<QImage> whole = ViewAt(form, positions);
    EXPECT_EQ(ViewOnlyPainting().leftout, 0);
    ASSERT_EQ(first.size(), whole.size());
    for (size_t i = 0; i < first.size(); ++i) {
      SCOPED_TRACE(positions[i / 2]);
      EXPECT_EQ(first[i].size(), whole[i].size());
      EXPECT_TRUE(first[i] == whole[i]);
    }
    form.close();
  }
  EXPECT_TRUE(responder.messages.empty());
}

// Shown at once with one page; after the first painting the window holds what an eager opening
// makes, and Ctrl+Page Down pressed before that turns to page 2 instead of being lost or acting
// on a one-page document.
TEST(FirstPageStartup, WholeFileFollowsAndHeldKeysActOnIt) {
  testsupport::Responder responder;
  const std::filesystem::path file = Corpus(kBook);
  const std::string eager = EagerWindowRecords(file);

  AllowedFirstPageStart allowed(true);
  TMainForm form(nullptr, CommandLine(file));
  TSeedAtFirstPaint seed(form);
  form.show();
  ASSERT_TRUE(FirstPageStartPending(form));
  EXPECT_EQ(form.pages.Count(), 1u);
  ASSERT_TRUE(form.windowHandle());
  form.keyedit->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_PageDown, Qt::ControlModifier);
  QApplication::sendEvent(form.windowHandle(), &press);
  QApplication::sendEvent(form.windowHandle(), &release);
  EXPECT_EQ(form.pageed->value(), 1);

  ASSERT_TRUE(WaitForWholeFile(form));
  EXPECT_EQ(DocumentRecords(form), eager);
  EXPECT_GT(form.pages.Count(), 100u);
  EXPECT_EQ(form.ListView1->topLevelItemCount(), static_cast<int>(form.pages.Count()));
  EXPECT_EQ(form.pageed->value(), 2);
  EXPECT_TRUE(responder.messages.empty());
  form.close();
}

// The page renders made before the whole document's first painting: page 1's alone.
class TRendersBeforeWhole : public QObject {
 public:
  explicit TRendersBeforeWhole(TMainForm& form) : form_(form) { form.PaintBox1->installEventFilter(this); }
  int64_t renders = -1;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (renders < 0 && event->type() == QEvent::Paint && form_.pages.Count() > 1 && !form_.inopenfile)
      renders = form_.paintpagecalls;
    return false;
  }

 private:
  TMainForm& form_;
};

// The opening of page 1 pumps events inside the window's first show, before the window system
// shows the window, which then repaints it whole: page 1 is rendered once, not for that hidden
// painting too. (None at all when the time-out starts the whole opening first.)
TEST(FirstPageStartup, PageOneIsRenderedOnceBeforeTheWholeFile) {
  testsupport::Responder responder;
  AllowedFirstPageStart allowed(true);
  TMainForm form(nullptr, CommandLine(Corpus(kBook)));
  TRendersBeforeWhole count(form);
  form.show();
  ASSERT_TRUE(FirstPageStartPending(form));
  ASSERT_TRUE(WaitForWholeFile(form));
  form.PaintBox1->repaint();
  QApplication::processEvents();
  EXPECT_GE(count.renders, 0);
  EXPECT_LE(count.renders, 1);
  EXPECT_TRUE(responder.messages.empty());
  form.close();
}

// The paint events the main window's parts are given, apart by whether the window was shown.
class TWindowPaints : public QObject {
 public:
  explicit TWindowPaints(TMainForm& form) : form_(form) { qApp->installEventFilter(this); }
  ~TWindowPaints() override { qApp->removeEventFilter(this); }
  TWindowPaints(const TWindowPaints&) = delete;
  TWindowPaints& operator=(const TWindowPaints&) = delete;
  std::vector<std::string> hidden;
  std::vector<QObject*> shown;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::Paint || !receiver->isWidgetType() ||
        static_cast<QWidget*>(receiver)->window() != &form_)
      return false;
    const QWindow* window = form_.windowHandle();
    if (window && window->isVisible())
      shown.push_back(receiver);
    else
      hidden.push_back(receiver->metaObject()->className());
    return false;
  }

 private:
  TMainForm& form_;
};

// The opening of page 1 paints its progress inside the window's first show, before the window
// system shows the window: nothing of the window is painted then, and once shown the window is
// painted whole, the page view, the status bar and the menu bar among its parts.
TEST(FirstPageStartup, NothingOfTheWindowIsPaintedBeforeItShows) {
  testsupport::Responder responder;
  AllowedFirstPageStart allowed(true);
  TMainForm form(nullptr, CommandLine(Corpus(kBook)));
  TWindowPaints paints(form);
  form.show();
  ASSERT_TRUE(FirstPageStartPending(form));
  EXPECT_EQ(paints.hidden, std::vector<std::string>());
  ASSERT_TRUE(WaitForWholeFile(form));
  for (QWidget* part : {static_cast<QWidget*>(form.PaintBox1), static_cast<QWidget*>(form.statusBar()),
                        static_cast<QWidget*>(form.menuBar())})
    EXPECT_NE(std::find(paints.shown.begin(), paints.shown.end(), part), paints.shown.end())
        << part->metaObject()->className();
  EXPECT_TRUE(responder.messages.empty());
  form.close();
}

// The file browser's tab hides behind the page view's while page 1 shows: its folder is read with
// the whole file, and is then the one an eager start shows; a window closed before reads none.
TEST(FirstPageStartup, TheBrowsersFolderIsReadWithTheWholeFile) {
  testsupport::Responder responder;
  const std::filesystem::path file = Corpus(kBook);
  std::string eagerfolder;
  {
    TMainForm form(nullptr, CommandLine(file));
    form.show();
    eagerfolder = form.shelllistmodel->rootPath().toStdString();
    ASSERT_FALSE(eagerfolder.empty());
    form.close();
  }
  AllowedFirstPageStart allowed(true);
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close);
    TMainForm form(nullptr, CommandLine(file));
    form.show();
    ASSERT_TRUE(FirstPageStartPending(form));
    EXPECT_EQ(form.PageControl2->currentIndex(), 1);
    EXPECT_NE(form.shelllistmodel->rootPath().toStdString(), eagerfolder);
    if (close) form.close();
    ASSERT_TRUE(WaitForWholeFile(form));
    EXPECT_EQ(form.shelllistmodel->rootPath().toStdString() == eagerfolder, !close);
    form.close();
  }
  EXPECT_TRUE(responder.messages.empty());
}

// Without the program's permission (tests, the probe's reports, batch verbs) the start opens
// eagerly; a file the first step declines (a cross-reference stream) opens eagerly too, with
// nothing pending and its records those of an eager opening.
TEST(FirstPageStartup, EagerWhereTheFirstStepDoesNotApply) {
  testsupport::Responder responder;
  struct Case {
    const char* file;
    bool allowed;
  };
  for (const Case& c : {Case{kBook, false}, Case{"py-pdf/004-pdflatex-4-pages_pdflatex-4-pages.pdf", true}}) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path file = Corpus(c.file);
    const std::string eager = EagerWindowRecords(file);
    AllowedFirstPageStart allowed(c.allowed);
    TMainForm form(nullptr, CommandLine(file));
    SeedRandom(46);
    form.show();
    EXPECT_FALSE(FirstPageStartPending(form));
    EXPECT_EQ(DocumentRecords(form), eager);
    form.close();
  }
  EXPECT_TRUE(responder.messages.empty());
}

// A damaged file's message comes once, from the whole opening; the first step says nothing.
TEST(FirstPageStartup, MessagesOfADeclinedFileComeOnce) {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  const std::filesystem::path missing = dir / "missing.pdf";
  TMainForm eagerform(nullptr, CommandLine(missing));
  eagerform.show();
  const size_t eagermessages = responder.messages.size();
  ASSERT_GE(eagermessages, 1u);
  eagerform.close();

  responder.messages.clear();
  AllowedFirstPageStart allowed(true);
  TMainForm form(nullptr, CommandLine(missing));
  form.show();
  EXPECT_FALSE(FirstPageStartPending(form));
  EXPECT_EQ(responder.messages.size(), eagermessages);
  EXPECT_EQ(form.pages.Count(), 0u);
  form.close();
}

// A window closed before the whole opening reads nothing more and ends its waiting; one destroyed
// while page 1 is shown leaves nothing behind that still runs.
TEST(FirstPageStartup, ClosedOrDestroyedBeforeTheWholeOpening) {
  testsupport::Responder responder;
  AllowedFirstPageStart allowed(true);
  const std::filesystem::path file = Corpus(kBook);
  {
    TMainForm form(nullptr, CommandLine(file));
    form.show();
    ASSERT_TRUE(FirstPageStartPending(form));
    form.close();
    ASSERT_TRUE(WaitForWholeFile(form));
    EXPECT_EQ(form.pages.Count(), 1u);
  }
  {
    auto form = std::make_unique<TMainForm>(nullptr, CommandLine(file));
    form->show();
    ASSERT_TRUE(FirstPageStartPending(*form));
    form.reset();
    // The queued whole opening and the time-out went with the window.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  EXPECT_TRUE(responder.messages.empty());
}

// The opening window comes up again for the whole opening after page 1; its Cancel (a click on the
// button through the window, or Escape) stops that opening as it stops File > Open's: the pages
// read so far stay, page 1 among them, and it paints. The click is not held and replayed on
// whatever lies under the button afterwards, and no cancel is left to stop later painting.
TEST(FirstPageStartup, CancelStopsTheWholeOpeningWithThePagesReadSoFar) {
  testsupport::Responder responder;
  AllowedFirstPageStart allowed(true);
  const std::filesystem::path file = Corpus(kBook);
  for (const bool byescape : {false, true}) {
    SCOPED_TRACE(byescape ? "Escape" : "click");
    TMainForm form(nullptr, CommandLine(file));
    form.show();
    ASSERT_TRUE(FirstPageStartPending(form));
    ASSERT_TRUE(form.windowHandle());
    TClicksAfterOpening later(form);
    TOpenPDFForm* opening = form.OpenPDFForm;
    bool cancelled = false;
    QObject::connect(opening->ProgressBar1, &QProgressBar::valueChanged, opening, [&](int value) {
      if (cancelled || value < 25 || form.pages.Count() < 2 || !opening->isVisible()) return;
      cancelled = true;
      if (byescape) {
        QTest::keyClick(form.windowHandle(), Qt::Key_Escape);
      } else {
        const QPoint at = opening->BreakBtn->mapTo(&form, opening->BreakBtn->rect().center());
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
      }
    });
    ASSERT_TRUE(WaitForWholeFile(form));
    ASSERT_TRUE(cancelled);
    ASSERT_GT(form.pages.Count(), 100u);
    uint32_t decoded = 0;
    for (uint32_t i = 0; i < form.pages.Count(); ++i) decoded += form.pages[i].contentdecoded ? 1 : 0;
    EXPECT_GE(decoded, 1u);
    EXPECT_LT(decoded, form.pages.Count() / 2);
    EXPECT_TRUE(form.pages[0].contentdecoded);
    EXPECT_TRUE(opening->isHidden());
    EXPECT_FALSE(form.inopenfile);
    EXPECT_FALSE(form.BreakingNow);
    EXPECT_EQ(later.count, 0);
    // Page 1 is interpreted whole when it is painted again.
    form.pages[0].interpreted = false;
    form.PaintBox1->repaint();
    QApplication::processEvents();
    EXPECT_TRUE(form.pages[0].interpreted);
    EXPECT_GT(form.texte.Count(), 10u);
    form.close();
  }
  EXPECT_TRUE(responder.messages.empty());
}
