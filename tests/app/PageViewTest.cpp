// The page view: the page-number box and its display, the strip layout with its scroll range,
// zoom to page width, and the preferred-folder list. Geometry is checked on what the view really
// paints (a grab of the paint box), at the 96 dpi the tests pin.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QThread>
#include <cmath>
#include <functional>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/FileBrowser.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/gdi/GdiFonts.h"
#include "render/PaintBox.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::Responder;
using testsupport::TempDir;

namespace {

// A document of `count` pages, each with the given page dictionary entries.
std::filesystem::path WritePdf(const TempDir& dir, const std::string& name, int count, const std::string& entries) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < count; ++i) kids += std::to_string(3 + i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
  for (int i = 0; i < count; ++i) d.Add("<< /Type /Page /Parent 2 0 R " + entries + " >>");
  const std::filesystem::path p = dir / name;
  testsupport::WriteBytes(p, d.Build());
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", p.string()}).status, 0) << name;
  return p;
}

// A shown main window with the page view on top, its layout done.
struct PlainView {
  Responder responder;
  TempDir dir;
  TMainForm form;
  PlainView() {
    gdi::SetScreenLogPixels(96);
    form.resize(900, 700);
    form.show();
    form.PageControl2->setCurrentIndex(1);  // the page view's tab
    QApplication::processEvents();
  }
  bool Open(int count, const std::string& entries) {
    const bool opened = form.openthePDFnow(WritePdf(dir, "doc.pdf", count, entries));
    form.PageControl2->setCurrentIndex(1);  // the page view's tab
    QApplication::processEvents();
    return opened && form.pages.Count() == static_cast<uint32_t>(count);
  }
  int ViewWidth() const { return form.ScrollBox1->viewport()->width(); }
  QImage Grab() { return form.PaintBox1->grab().toImage(); }
};

// The page in the page-number box.
int Page(const TMainForm& form) { return static_cast<int>(std::lround(form.pageed->value())); }

bool IsWhite(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(255, 255, 255); }

// The first and one past the last white pixel of row y, or {-1, -1}.
std::pair<int, int> WhiteRun(const QImage& image, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x)
    if (IsWhite(image, x, y)) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last < 0 ? -1 : last + 1};
}

std::string ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll().toStdString();
}

}  // namespace

TEST(PageView, PageBoxKeepsWithinThePagesAndShowsNOfN) {
  PlainView v;
  ASSERT_TRUE(v.Open(5, "/MediaBox [0 0 595 842]"));
  TMainForm& form = v.form;
  EXPECT_EQ(Page(form), 1);
  EXPECT_EQ(form.PageEdit->text(), QStringLiteral("1 ") + Text(28) + QStringLiteral("5"));
  EXPECT_EQ(form.PageEdit->text(), QStringLiteral("1 of 5"));

  struct Case {
    double set;
    int shown;
  } cases[] = {{3, 3}, {9, 5}, {0, 1}, {5, 5}, {2, 2}};
  for (const Case& c : cases) {
    form.pageed->setValue(c.set);
    EXPECT_EQ(Page(form), c.shown) << c.set;
    EXPECT_EQ(form.PageEdit->text(), QStringLiteral("%1 of 5").arg(c.shown)) << c.set;
    // The page's top is at the top of the view: A4 pages at 100 % take 1123 pixels and a gap of 10.
    EXPECT_EQ(form.VertScrollbar->value(), (c.shown - 1) * 1133) << c.set;
  }

  // Closing: no pages, the number back at 1 and the box empty (there is no page to name).
  form.CloseBtnExecute();
  EXPECT_EQ(Page(form), 1);
  EXPECT_TRUE(form.PageEdit->text().isEmpty());
  EXPECT_EQ(form.VertScrollbar->maximum(), 0);
}

TEST(PageView, EnterInThePageDisplayJumpsOrRestoresTheText) {
  PlainView v;
  ASSERT_TRUE(v.Open(5, "/MediaBox [0 0 612 792]"));
  TMainForm& form = v.form;
  struct Case {
    const char* typed;
    int page;
  } cases[] = {
      {"4", 4},          // a number
      {"2 of 5", 2},     // the number before the first blank
      {"abc", 2},        // garbage: the page stays, the text comes back
      {"", 2},           // nothing typed
      {" 3", 2},         // a leading blank leaves nothing to read
      {"99", 5},         // beyond the last page
  };
  for (const Case& c : cases) {
    form.PageEdit->setText(QString::fromLatin1(c.typed));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(form.PageEdit, &enter);
    EXPECT_EQ(Page(form), c.page) << c.typed;
    EXPECT_EQ(form.PageEdit->text(), QStringLiteral("%1 of 5").arg(c.page)) << c.typed;
  }
}

// Three A4 pages at 100 %: each takes R(842 x 96 / 72) = 1123 pixels and a gap of 10.
TEST(PageView, StripOfPagesAndItsScrollRange) {
  PlainView v;
  ASSERT_TRUE(v.Open(3, "/MediaBox [0 0 595 842]"));
  TMainForm& form = v.form;
  const int height = form.PaintBox1->height();
  const int width = form.PaintBox1->width();
  EXPECT_EQ(width, v.ViewWidth());
  form.CalcScrollRange();
  EXPECT_EQ(form.VertScrollbar->maximum(), 3 * 10 + 3 * 1123 - height);
  EXPECT_EQ(form.HorzScrollBar->maximum(), std::max(0, 793 - width + 10));

  // Page 3's top is at the top of the view; page 2's end and the gap lie above the window.
  form.pageed->setValue(3);
  ASSERT_EQ(form.VertScrollbar->value(), 2 * 1133);
  const QImage image = v.Grab();
  const int middle = image.width() / 2;
  EXPECT_FALSE(IsWhite(image, middle, 3));
  EXPECT_EQ(image.pixel(middle, 4), qRgb(0, 0, 0)) << "the frame one pixel above the page";
  EXPECT_TRUE(IsWhite(image, middle, 5));
  EXPECT_TRUE(IsWhite(image, middle, height - 1));
  EXPECT_EQ(form.pages[2].paintposy, 5);

  // An empty model paints only the background.
  form.CloseBtnExecute();
  const QImage empty = v.Grab();
  EXPECT_EQ(WhiteRun(empty, empty.height() / 2).first, -1);
}

// The page fills the view's width less 20 pixels, 10 on each side; a page turned by /Rotate is
// as wide as its box is high.
TEST(PageView, ZoomToPageWidth) {
  struct Case {
    const char* name;
    std::string entries;
    double across;  // the box's extent across the screen, in page units
  } cases[] = {
      {"upright", "/MediaBox [0 0 612 792]", 612},
      {"turned", "/MediaBox [0 0 612 792] /Rotate 90", 792},
      {"upside down", "/MediaBox [0 0 300 900] /Rotate 180", 300},
      {"crop box", "/MediaBox [0 0 612 792] /CropBox [100 0 400 792]", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainView v;
    ASSERT_TRUE(v.Open(2, c.entries));
    TMainForm& form = v.form;
    form.pageed->setValue(2);
    form.CalcScrollRange();  // the shown box comes from the crop box when there is one
    form.ZoomWidthBtn->trigger();
    const int want = v.ViewWidth() - 20;
    const double e = std::nearbyint(c.across * 96 / 72);
    EXPECT_NEAR(form.zoomed->value(), (v.ViewWidth() * 100.0 - 2000) / e, 0.01);
    EXPECT_EQ(Page(form), 2);
    EXPECT_EQ(form.HorzScrollBar->value(), form.HorzScrollBar->maximum() / 2);

    const QImage image = v.Grab();
    const auto [first, end] = WhiteRun(image, image.height() / 2);
    EXPECT_NEAR(end - first, want, 1);
    EXPECT_NEAR(first, 10, 1);
    EXPECT_EQ(form.pages[1].paintposy, 5) << "page 2 at the top of the view";
  }
}

TEST(PageView, LargePagesOpenZoomedToWidth) {
  struct Case {
    const char* mediabox;
    bool zoomsToWidth;
  } cases[] = {
      {"[0 0 612 792]", false},
      {"[0 0 1500 1500]", false},
      {"[0 0 2000 1000]", true},
      {"[0 0 600 1600]", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mediabox);
    PlainView v;
    ASSERT_TRUE(v.Open(1, std::string("/MediaBox ") + c.mediabox));
    TMainForm& form = v.form;
    if (!c.zoomsToWidth) {
      EXPECT_EQ(form.zoomed->value(), 100);
      continue;
    }
    const QImage image = v.Grab();
    const auto [first, end] = WhiteRun(image, image.height() / 2);
    EXPECT_NEAR(end - first, v.ViewWidth() - 20, 1);
    EXPECT_EQ(form.VertScrollbar->value(), 0);
  }
}

TEST(PageView, PreferredFoldersNewestFirstWithoutRepeats) {
  const QString file = SettingsFolder() + QStringLiteral("/velfolders.dat");
  QDir().mkpath(SettingsFolder());
  QFile::remove(file);
  {
    // Entries of an earlier run stay behind the new one (the first one exists, so the start
    // keeps them all).
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("/\r\n/old/b/\r\n");
  }
  Responder responder;
  TMainForm form;
  form.AddToPrefFolders(QStringLiteral("/new/"));
  EXPECT_EQ(ReadFile(file), "/new/\r\n/\r\n/old/b/\r\n");
  form.AddToPrefFolders(QStringLiteral("/old/b/"));
  form.AddToPrefFolders(QStringLiteral("/Ärger/"));
  form.AddToPrefFolders(QStringLiteral("/old/b/"));
  // Case matters: "/OLD/B/" is another folder.
  form.AddToPrefFolders(QStringLiteral("/OLD/B/"));
  EXPECT_EQ(ReadFile(file), "/OLD/B/\r\n/old/b/\r\n/Ärger/\r\n/new/\r\n/\r\n");
  QFile::remove(file);
}

TEST(PageView, OpeningFromTheFileListRecordsItsFolder) {
  const QString file = SettingsFolder() + QStringLiteral("/velfolders.dat");
  QFile::remove(file);
  Responder responder;
  TempDir dir;
  WritePdf(dir, "one.pdf", 1, "/MediaBox [0 0 100 100]");
  TMainForm form;
  const QString folder = QString::fromStdString(dir.path().string());
  form.SetShellFolder(folder);
  QElapsedTimer clock;
  clock.start();
  // The file-system model lists the folder on a thread of its own.
  while (form.shelllistmodel->rowCount(form.JamShellList1->rootIndex()) < 1 && clock.elapsed() < 10000) {
    QApplication::processEvents();
    QThread::msleep(5);
  }
  const QModelIndex item = form.shelllistmodel->index(0, 0, form.JamShellList1->rootIndex());
  ASSERT_TRUE(item.isValid());
  form.JamShellList1->setCurrentIndex(item);
  form.JamShellList1DblClick();
  ASSERT_EQ(form.pages.Count(), 1u);
  ASSERT_FALSE(form.PrefFolders().isEmpty());
  EXPECT_EQ(form.PrefFolders().first(), folder + QStringLiteral("/"));
  EXPECT_EQ(ReadFile(file), (folder + QStringLiteral("/\r\n")).toStdString());
  QFile::remove(file);
}
