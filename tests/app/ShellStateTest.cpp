// The modified mark in the caption, progress in the status bar, the close query, and the time
// zone of written dates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <cstdlib>
#include <ctime>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "core/TimeZone.h"
#include "app/WindowMessages.h"

using namespace vellumor;

namespace {

// The width of the navy bar in the progress panel.
int NavyWidth(TMainForm& form) {
  // The panel is rendered into an image, so the width comes from the pixels it really paints and
  // not from a number the form keeps.
  const QImage image = form.StatusPanel2->grab().toImage();
  const int y = image.height() / 2;
  // Counts from the left edge up to the first pixel that is not exactly navy, so a panel without a
  // bar gives 0.
  int width = 0;
  while (width < image.width() && image.pixelColor(width, y) == QColor(0, 0, 128)) ++width;
  return width;
}

}  // namespace

TEST(ShellState, CaptionShowsTheMarkInsideTheBracketsAfterTheName) {
  testsupport::Responder responder;
  TMainForm form;
  // The expected captions are built on the form's own base caption, so the test holds whatever
  // that text is.
  const QString base = form.themaincap;
  struct Case {
    const char* file;
    bool modified;
    QString caption;
  } cases[] = {
      {"", false, base},
      {"", true, base},
      {"/home/user/docs/report.final.pdf", true, base + QStringLiteral(" - [report.final.pdf*]")},
      {"/home/user/docs/report.final.pdf", false, base + QStringLiteral(" - [report.final.pdf]")},
  };
  // One form serves the four cases in order; the last follows the marked one with the same name,
  // so it also shows that the mark goes away again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption.toStdString());
    form.afilename = c.file;
    if (c.modified)
      form.SetStateToModified();
    else
      form.SetStateToNotModified();
    EXPECT_EQ(form.windowTitle(), c.caption);
    EXPECT_EQ(form.modifieddocument, c.modified);
  }
}

TEST(ShellState, ProgressFallsToAFreshBarAndIsDroppedWhilePainting) {
  testsupport::Responder responder;
  TMainForm form;
  form.show();
  const int panel = form.StatusPanel2->width();
  // Above 100 pixels one percent is wider than a pixel, so the tolerance of 1 below still tells
  // neighbouring percentages apart.
  ASSERT_GT(panel, 100);
  form.SetProStatus(80);
  EXPECT_NEAR(NavyWidth(form), panel * 80 / 100, 1);
  // A smaller value must repaint the rest of the panel: if the old bar stayed, the scan would
  // still measure 80 percent.
  form.SetProStatus(50);
  EXPECT_EQ(form.StatusPosition, 50);
  EXPECT_NEAR(NavyWidth(form), panel / 2, 1);
  // The flag is set by hand to stand for a paint in progress. The 90 must be dropped, not kept for
  // later, so position and bar stay at 50.
  form.inpaint = true;
  form.SetProStatus(90);
  form.inpaint = false;
  EXPECT_EQ(form.StatusPosition, 50);
  EXPECT_NEAR(NavyWidth(form), panel / 2, 1);
  // Other windows report through the message WM_USER.
  TWMUserEvent message(100);
  // sendEvent returns after the form has handled the message, so the bar can be measured at once.
  QCoreApplication::sendEvent(&form, &message);
  EXPECT_EQ(NavyWidth(form), panel);
}

TEST(ShellState, CloseQueryProtectsUnsavedChanges) {
  struct Case {
    bool modified;
    bool saving;
    QMessageBox::StandardButton answer;
    bool closes;
    size_t messages;
  } cases[] = {
      {false, false, QMessageBox::Yes, true, 0},
      // Yes runs the save command; without a document it saves nothing, so the window stays.
      {true, false, QMessageBox::Yes, false, 1},
      {true, false, QMessageBox::No, true, 1},
      {true, false, QMessageBox::Cancel, false, 1},
      // A running save refuses closing without a word.
      {true, true, QMessageBox::No, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.modified << c.saving << c.answer);
    // Responder and form are new for each case, so messages and flags of one case cannot reach the
    // next.
    testsupport::Responder responder;
    responder.answer = c.answer;
    TMainForm form;
    form.modifieddocument = c.modified;
    form.insavedocument = c.saving;
    QCloseEvent event;
    // A QCloseEvent starts out accepted, so a refusal shows only if the form ignores it.
    QCoreApplication::sendEvent(&form, &event);
    EXPECT_EQ(event.isAccepted(), c.closes);
    ASSERT_EQ(responder.messages.size(), c.messages);
    if (c.messages > 0) {
      EXPECT_EQ(responder.messages[0].text, Text(157));
      EXPECT_EQ(responder.messages[0].caption, Text(2));
    }
  }
}

TEST(ShellState, DatesTakeTheOffsetTheZoneHasAtTheirMoment) {
  const char* old = std::getenv("TZ");
  // The value is copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  // Makes the C library read TZ again before any offset is asked for.
  tzset();
  TTimeZoneInformation zone;
  struct Case {
    int month;
    int bias;
    const char* suffix;
  } cases[] = {{1, -60, "+01'00'"}, {7, -120, "+02'00'"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.month);
    // The bias is UTC minus local time in minutes, so its sign is the reverse of the suffix: -60
    // in January gives +01'00', -120 in July +02'00'.
    EXPECT_EQ(zone.BiasAtLocal(2024, c.month, 15, 12, 0, 0), c.bias);
    EXPECT_EQ(PdfTimeZoneSuffix(zone.BiasAtLocal(2024, c.month, 15, 12, 0, 0)), c.suffix);
  }
  // A moment, not a local time: 2024-07-01 00:00 UTC.
  EXPECT_EQ(zone.BiasAt(1719792000), -120);
  EXPECT_EQ(PdfTimeZoneSuffix(300), "-05'00'");
  // TZ belongs to the whole process, so tests that run later need it back as it was, including not
  // being set at all.
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}
