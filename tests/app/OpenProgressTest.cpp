// The opening window: what an opening shows in it, that it is hidden afterwards, and that its
// cancel button (or Escape) stops a long opening with the pages read so far.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/OpenPDFForm.h"
#include "app/Texts.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

using testsupport::Responder;

// A classic file of n pages, each with a content stream of its own.
std::string ManyPages(int n) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < n; ++i) {
    const int page = static_cast<int>(objects.size()) + 1;
    const std::string data = "BT /F1 12 Tf 72 700 Td (page " + std::to_string(i + 1) + ") Tj ET";
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(page + 1) +
                      " 0 R >>");
    objects.push_back("<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>";
  return minipdf::Build(objects);
}

// The number in the status text "Opening page no. N...", or -1.
int PageInStatus(const QLabel& label) {
  const QString text = label.text();
  if (!text.startsWith(vellumor::Text(23))) return -1;
  bool ok = false;
  const int n = text.mid(vellumor::Text(23).size()).section(QLatin1Char('.'), 0, 0).toInt(&ok);
  return ok ? n : -1;
}

bool HasColor(const QImage& image, const QColor& color) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == color) return true;
  return false;
}

uint32_t DecodedPages(const TMainForm& form) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < form.pages.Count(); ++i) n += form.pages[i].contentdecoded ? 1 : 0;
  return n;
}

}  // namespace

TEST(OpenPDFForm, ItsControlsAndBothWaysToCancel) {
  Responder responder;
  TMainForm form;
  TOpenPDFForm* w = form.OpenPDFForm;
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isHidden());
  EXPECT_EQ(w->parentWidget(), &form);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Open PDF file..."));
  EXPECT_EQ(w->Label1->text(), QStringLiteral("Opening the PDF file now... This could take a while if the file is big."));
  EXPECT_EQ(w->BreakBtn->text(), QStringLiteral("Cancel action..."));
  EXPECT_TRUE(w->StatusMemo->isReadOnly());
  EXPECT_EQ(w->ProgressBar1->maximum(), 100);
  EXPECT_EQ(w->ProgressBar2->maximum(), 100);

  w->BreakBtn->click();
  EXPECT_TRUE(form.BreakingNow);
  form.BreakingNow = false;
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &escape);
  EXPECT_TRUE(form.BreakingNow);
  form.BreakingNow = false;
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &other);
  EXPECT_FALSE(form.BreakingNow);
}

TEST(OpenPDFForm, AnOpeningFillsItAndHidesItAfterwards) {
  Responder responder;
  testsupport::TempDir dir;
  const auto file = dir / "three.pdf";
  testsupport::WriteBytes(file, ManyPages(3));
  TMainForm form;
  TOpenPDFForm* w = form.OpenPDFForm;
  bool shownWhileOpening = false;
  int highest = 0;
  QObject::connect(w->ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
    shownWhileOpening = shownWhileOpening || !w->isHidden();
    highest = std::max(highest, v);
  });
  w->Label2->setText(QStringLiteral("left over"));

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(form.openthePDFnow(file));
    EXPECT_TRUE(shownWhileOpening);
    EXPECT_EQ(highest, 100) << "the last page reports 100 %";
    EXPECT_TRUE(w->isHidden());
    EXPECT_FALSE(form.hidetimer->isActive());
    const QString memo = w->StatusMemo->toPlainText();
    EXPECT_EQ(memo.count(Text(6) + QStringLiteral("3")), 1) << memo.toStdString();
    EXPECT_EQ(memo.count(Text(22)), 1) << "the memo is emptied at each opening";
    EXPECT_EQ(w->Label2->text(), Text(23) + QStringLiteral("3..."));
  }
  EXPECT_TRUE(responder.messages.empty());
}

TEST(OpenPDFForm, CancelStopsALongOpeningWithThePagesReadSoFar) {
  Responder responder;
  testsupport::TempDir dir;
  const auto file = dir / "long.pdf";
  testsupport::WriteBytes(file, ManyPages(400));
  TMainForm form;
  TOpenPDFForm* w = form.OpenPDFForm;
  // The user cancels once a quarter of the pages is decoded.
  bool cancel = true;
  QObject::connect(w->ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
    if (cancel && v >= 25 && w->StatusMemo->toPlainText().contains(Text(22))) {
      cancel = false;
      w->BreakBtn->click();
    }
  });
  ASSERT_TRUE(form.openthePDFnow(file));
  ASSERT_EQ(form.pages.Count(), 400u);
  const uint32_t decoded = DecodedPages(form);
  EXPECT_GE(decoded, 99u);
  EXPECT_LE(decoded, 101u);
  for (uint32_t i = 0; i < form.pages.Count(); ++i) {
    EXPECT_EQ(form.pages[i].contentdecoded, i < decoded) << i;
    if (i >= decoded) {
      EXPECT_TRUE(form.pages[i].content.empty()) << i;
    }
  }
  EXPECT_TRUE(w->isHidden());
  EXPECT_FALSE(form.inopenfile);

  // The next opening starts afresh and reads every page.
  ASSERT_TRUE(form.openthePDFnow(file));
  EXPECT_EQ(DecodedPages(form), 400u);
  EXPECT_TRUE(responder.messages.empty());
}

TEST(OpenPDFForm, HidetimerBuildsItAnew) {
  Responder responder;
  TMainForm form;
  QPointer<TOpenPDFForm> old = form.OpenPDFForm;
  old->ShowForOpening(&form);
  EXPECT_EQ(form.hidetimer->interval(), 2000);
  form.hidetimer->start();
  form.hidetimerTimer();
  EXPECT_TRUE(old.isNull());
  ASSERT_NE(form.OpenPDFForm, nullptr);
  EXPECT_TRUE(form.OpenPDFForm->isHidden());
  EXPECT_FALSE(form.hidetimer->isActive());
  form.OpenPDFForm->BreakBtn->click();
  EXPECT_TRUE(form.BreakingNow);
}

// On the rewriting road the window stays up through the pass and is hidden at the end, also
// when the pass fails (a cancelled password).
TEST(OpenPDFFormQpdf, TheRewritingRoadHidesItToo) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "plain.pdf", ManyPages(30));
  const auto streams = dir / "streams.pdf";
  const auto locked = dir / "locked.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", (dir / "plain.pdf").string(), "--object-streams=generate", streams.string()})
                .status,
            0);
  ASSERT_EQ(testsupport::Run({"qpdf", (dir / "plain.pdf").string(), "--encrypt", "user", "owner", "256", "--",
                              locked.string()})
                .status,
            0);
  Responder responder;
  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(streams));
  EXPECT_EQ(form.pages.Count(), 30u);
  EXPECT_TRUE(form.OpenPDFForm->isHidden());

  EXPECT_FALSE(form.openthePDFnow(locked));
  EXPECT_EQ(responder.passwordDialogs, 1);
  EXPECT_TRUE(form.OpenPDFForm->isHidden());
}

// The bars repaint at most every 20 ms while a loading step reports each percent; what the
// window shows still catches up with the value, and a full bar shows at once.
TEST(OpenPDFForm, ItsBarsShowTheLatestValueSoonAndTheFullBarAtOnce) {
  Responder responder;
  TMainForm form;
  form.show();
  TOpenPDFForm* w = form.OpenPDFForm;
  w->ShowForOpening(&form);
  QProgressBar* bar = w->ProgressBar1;
  QScreen* screen = form.screen();
  ASSERT_NE(screen, nullptr);
  // What the window shows where the bar is, against the bar painted on its own now.
  auto shown = [&] {
    const QRect at(bar->mapTo(&form, QPoint(0, 0)), bar->size());
    return screen->grabWindow(form.winId(), at.x(), at.y(), at.width(), at.height()).toImage().convertToFormat(QImage::Format_RGB32);
  };
  auto fresh = [&] { return bar->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  QTest::qWait(50);
  for (int step : {1, 30, 31, 57}) {
    bar->setValue(step);
    EXPECT_EQ(bar->value(), step);
  }
  // A busy machine may hold the timer back: the painting that makes up comes, however late.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == fresh(); }, 5000)) << "the last value is painted after a pause";
  bar->setValue(58);
  bar->setValue(100);
  EXPECT_EQ(shown(), fresh()) << "a full bar is painted without waiting";
  form.HideOpenPDFForm();
  EXPECT_TRUE(responder.messages.empty());
}

// While the pages load, the bar follows the status text's page number, and every painting of it
// leaves the bar's pixels, also one that comes sooner than the bar repaints: drawn on a surface
// that keeps nothing of earlier paintings (X11's backing store hands the region back blank), it
// showed an empty bar through a long opening while the text counted on.
TEST(OpenPDFForm, TheBarFollowsThePagesReadAndEveryPaintingShowsIt) {
  Responder responder;
  testsupport::TempDir dir;
  const auto file = dir / "long.pdf";
  constexpr int kPages = 400;
  testsupport::WriteBytes(file, ManyPages(kPages));
  TMainForm form;
  form.show();
  TOpenPDFForm* w = form.OpenPDFForm;
  QProgressBar* bar = w->ProgressBar1;
  const QColor blank(255, 0, 255);
  int seen = 0, blanks = 0, behind = 0, highest = 0;
  // Connected after the bar's own handler: each painting here comes before the bar's repaint.
  QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
    if (!w->StatusMemo->toPlainText().endsWith(Text(22))) return;
    const int page = PageInStatus(*w->Label2);
    if (page < 0) return;
    ++seen;
    highest = std::max(highest, v);
    // The text names every 20th page; the bar counts each.
    if (v * kPages < (page - 1) * 100 || v * kPages > (page + 21) * 100) ++behind;
    QImage painted(bar->size(), QImage::Format_RGB32);
    painted.fill(blank);
    bar->render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
    if (HasColor(painted, blank)) ++blanks;
  });
  ASSERT_TRUE(form.openthePDFnow(file));
  EXPECT_GE(seen, 90) << "a value for each percent of the pages";
  EXPECT_EQ(highest, 100);
  EXPECT_EQ(behind, 0);
  EXPECT_EQ(blanks, 0) << "paintings of " << seen << " values left the bar unpainted";
  EXPECT_TRUE(responder.messages.empty());
}
