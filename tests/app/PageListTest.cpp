// The "Pages" tab in a real window: selection, moves that carry objects, pictures and fonts
// with their page, drops, delete marks, hiding and showing content, and the page icons
// compared with Poppler's.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QDoubleSpinBox>
#include <QProgressBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "AppTestSupport.h"
#include "MiniPdf.h"
#include "app/MainForm.h"
#include "platform/gdi/GdiFonts.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// One page per entry: its dictionary entries (box, resources) and its content.
std::string PagesPdf(const std::vector<std::pair<std::string, std::string>>& pages,
                     const std::vector<std::string>& extra = {}) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  const int first = 3 + static_cast<int>(extra.size());
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(first + 2 * i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (const std::string& e : extra) d.Add(e);
  for (size_t i = 0; i < pages.size(); ++i) {
    d.Add("<< /Type /Page /Parent 2 0 R " + pages[i].first + " /Contents " + std::to_string(first + 2 * i + 1) +
          " 0 R >>");
    d.Add(minipdf::Stream("", pages[i].second));
  }
  return d.Build();
}

struct PageList {
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  PageList() { gdi::SetScreenLogPixels(96); }
  bool Open(const std::string& bytes, const std::string& name = "doc.pdf") {
    const auto p = dir / name;
    testsupport::WriteBytes(p, bytes);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", p.string()}).status, 0);
    return form.openthePDFnow(p);
  }
  void Show() {
    form.resize(1000, 700);
    form.show();
    form.PageControl2->setCurrentIndex(2);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  QTreeWidget* list() { return form.ListView1; }
  void Select(std::initializer_list<int> rows) {
    list()->clearSelection();
    for (int r : rows) list()->topLevelItem(r)->setSelected(true);
  }
  QStringList Captions() {
    QStringList out;
    for (int i = 0; i < list()->topLevelItemCount(); ++i) out << list()->topLevelItem(i)->text(0);
    return out;
  }
  // Page widths identify the pages: page n of the fixtures is 100 n units wide.
  std::vector<int> Order() {
    std::vector<int> out;
    for (uint32_t i = 0; i < form.pages.Count(); ++i)
      out.push_back(static_cast<int>(form.pages[i].mediabox.x2 - form.pages[i].mediabox.x1) / 100);
    return out;
  }
  // The number of page objects of each page number 1..N.
  std::vector<int> ObjectsPerPage() {
    std::vector<int> out(form.pages.Count(), 0);
    for (uint32_t k = 0; k < form.texte.Count(); ++k) {
      const int p = form.texte[k].page;
      if (p >= 1 && p <= static_cast<int>(out.size())) ++out[p - 1];
    }
    return out;
  }
};

std::vector<std::pair<std::string, std::string>> NumberedPages(int n) {
  std::vector<std::pair<std::string, std::string>> pages;
  for (int i = 1; i <= n; ++i) {
    std::string content;
    for (int k = 0; k < i; ++k) content += "0 0 1 rg " + std::to_string(10 * k) + " 10 5 5 re f\n";
    pages.push_back({"/MediaBox [0 0 " + std::to_string(100 * i) + " 100]", content});
  }
  return pages;
}

}  // namespace

// Pages 2 and 3 up together give 2, 3, 1: their records, rows, objects, and the fonts' page
// lists follow them; page 1 among the selection changes nothing and marks nothing.
TEST(PageListTest, MovesCarryObjectsAndFontsWithTheirPage) {
  PageList t;
  auto pages = NumberedPages(3);
  pages[2].first += " /Resources << /Font << /F1 3 0 R >> >>";
  pages[2].second += "BT /F1 12 Tf 10 50 Td (Hi) Tj ET\n";
  ASSERT_TRUE(t.Open(PagesPdf(pages, {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"})));
  t.Show();
  for (int i = 0; i < 3; ++i) t.form.InterpretPageAgain(i);
  const std::vector<int> objects = t.ObjectsPerPage();
  ASSERT_EQ(objects[0], 1);
  ASSERT_EQ(objects[1], 2);
  ASSERT_GT(objects[2], 3);
  auto fontPages = [&] {
    std::vector<int> out;
    for (uint32_t f = 0; f < t.form.fonts.Count(); ++f)
      if (t.form.fonts[f].usepages)
        for (uint32_t k = 0; k < t.form.fonts[f].usepages->Count(); ++k) out.push_back((*t.form.fonts[f].usepages)[k]);
    return out;
  };
  const std::vector<int> fontsBefore = fontPages();
  ASSERT_NE(std::find(fontsBefore.begin(), fontsBefore.end(), 2), fontsBefore.end());

  // Page 1 among the selection: nothing at all.
  t.form.SetStateToNotModified();
  t.Select({0, 2});
  t.form.MoveUpBtnDo();
  EXPECT_EQ(t.Order(), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(t.form.modifieddocument);
  t.Select({2});
  t.form.MoveDownBtnDo();
  EXPECT_EQ(t.Order(), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(t.form.modifieddocument);

  t.Select({1, 2});
  t.form.MoveUpBtnClick();
  EXPECT_EQ(t.Order(), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(t.Captions(), (QStringList{"Page 2", "Page 3", "Page 1"}));
  EXPECT_TRUE(t.list()->topLevelItem(0)->isSelected());
  EXPECT_TRUE(t.list()->topLevelItem(1)->isSelected());
  EXPECT_FALSE(t.list()->topLevelItem(2)->isSelected());
  EXPECT_EQ(t.ObjectsPerPage(), (std::vector<int>{objects[1], objects[2], objects[0]}));
  // Page indexes 0, 1, 2 became 2, 0, 1.
  std::vector<int> fontsExpected;
  for (int v : fontsBefore) fontsExpected.push_back(v == 0 ? 2 : v == 1 ? 0 : v == 2 ? 1 : v);
  std::vector<int> fontsAfter = fontPages();
  std::sort(fontsExpected.begin(), fontsExpected.end());
  std::sort(fontsAfter.begin(), fontsAfter.end());
  EXPECT_EQ(fontsAfter, fontsExpected);
  EXPECT_TRUE(t.form.modifieddocument);

  // And back down.
  t.form.MoveDownBtnClick();
  EXPECT_EQ(t.Order(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(t.ObjectsPerPage(), objects);
  EXPECT_EQ(fontPages(), fontsBefore);
}

TEST(PageListTest, CtrlASelectsEveryRowWithoutStartingThePreviewTimer) {
  PageList t;
  ASSERT_TRUE(t.Open(PagesPdf(NumberedPages(4))));
  t.Show();
  t.form.Timer2->stop();
  t.list()->setFocus();
  QTest::keyClick(t.list(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(t.list()->selectedItems().size(), 4);
  EXPECT_FALSE(t.form.Timer2->isActive());
  // A selection change by the user restarts the preview timer.
  t.Select({1});
  EXPECT_TRUE(t.form.Timer2->isActive());
}

TEST(PageListTest, DropsMoveTheSelectionAsTheRulesSay) {
  struct Case {
    std::vector<int> selected;
    int target;
    std::vector<int> order;
  };
  const Case cases[] = {
      {{3}, 1, {1, 4, 2, 3, 5}},      // above: up s - t times
      {{1}, 2, {1, 2, 3, 4, 5}},      // just below: nothing
      {{2}, 2, {1, 2, 3, 4, 5}},      // onto itself: nothing
      {{1}, 3, {1, 3, 2, 4, 5}},      // further down: t - c - s steps
      {{0, 1}, 4, {3, 4, 1, 2, 5}},   // a block keeps its order
      {{0, 1}, 3, {3, 1, 2, 4, 5}},
  };
  for (const Case& c : cases) {
    PageList t;
    ASSERT_TRUE(t.Open(PagesPdf(NumberedPages(5))));
    t.Show();
    t.list()->clearSelection();
    for (int r : c.selected) t.list()->topLevelItem(r)->setSelected(true);
    const QPoint at = t.list()->visualItemRect(t.list()->topLevelItem(c.target)).center();
    t.form.ListView1DragDrop(t.list()->viewport(), at);
    EXPECT_EQ(t.Order(), c.order) << "target " << c.target;
    // Drags from elsewhere are refused.
    EXPECT_FALSE(t.form.ListView1DragOver(&t.form));
  }
}

// A held move button: nothing on the press, the 500 ms timer hands over to the 100 ms one, each
// of its ticks moves once, and the release stops both before the click adds its own step. The
// timers' ticks are fired by hand, so the counts do not depend on the machine's speed.
TEST(PageListTest, HeldMoveButtonsRepeatThroughTheirTimers) {
  struct Case {
    const char* name;
    bool up;
    int row, ticks;
    bool held;  // the 500 ms timer fired before the release
    std::vector<int> order;
  };
  const Case cases[] = {
      {"short click up", true, 7, 0, false, {1, 2, 3, 4, 5, 6, 8, 7}},
      {"held up, five ticks", true, 7, 5, true, {1, 8, 2, 3, 4, 5, 6, 7}},
      {"held down, three ticks", false, 0, 3, true, {2, 3, 4, 5, 1, 6, 7, 8}},
      {"held up until the start", true, 2, 6, true, {3, 1, 2, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageList t;
    ASSERT_TRUE(t.Open(PagesPdf(NumberedPages(8))));
    t.Show();
    t.Select({c.row});
    QToolButton* button = c.up ? t.form.MoveUpBtn : t.form.MoveDownBtn;
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(t.Order(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(t.form.PageMoveTimer->isActive());
    EXPECT_EQ(t.form.PageMoveTimer->interval(), 500);
    EXPECT_FALSE(t.form.PageMoveTimer2->isActive());
    if (c.held) {
      QMetaObject::invokeMethod(t.form.PageMoveTimer, "timeout");
      EXPECT_FALSE(t.form.PageMoveTimer->isActive());
      EXPECT_TRUE(t.form.PageMoveTimer2->isActive());
      EXPECT_EQ(t.form.PageMoveTimer2->interval(), 100);
      for (int k = 0; k < c.ticks; ++k) QMetaObject::invokeMethod(t.form.PageMoveTimer2, "timeout");
    }
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_FALSE(t.form.PageMoveTimer->isActive());
    EXPECT_FALSE(t.form.PageMoveTimer2->isActive());
    EXPECT_EQ(t.Order(), c.order);
  }
}

TEST(PageListTest, DeleteMarksFollowTheSelectionAndAlwaysMarkModified) {
  PageList t;
  ASSERT_TRUE(t.Open(PagesPdf(NumberedPages(3))));
  t.Select({0, 2});
  t.form.DelBtnClick();
  EXPECT_EQ(t.list()->topLevelItem(0)->text(1), QStringLiteral("Deleted"));
  EXPECT_EQ(t.list()->topLevelItem(1)->text(1), QStringLiteral("Not deleted"));
  EXPECT_TRUE(t.form.pages[0].deleted);
  EXPECT_FALSE(t.form.pages[1].deleted);
  EXPECT_TRUE(t.form.pages[2].deleted);
  // The mark moves with its page.
  t.Select({2});
  t.form.MoveUpBtnDo();
  EXPECT_EQ(t.list()->topLevelItem(1)->text(1), QStringLiteral("Deleted"));
  EXPECT_TRUE(t.form.pages[1].deleted);
  t.Select({0});
  t.form.ShowBtnClick();
  EXPECT_FALSE(t.form.pages[0].deleted);
  EXPECT_EQ(t.list()->topLevelItem(0)->text(1), QStringLiteral("Not deleted"));
  t.form.SetStateToNotModified();
  t.list()->clearSelection();
  t.form.DelBtnClick();
  EXPECT_TRUE(t.form.modifieddocument);
}

// Hide moves the MediaBox off the content; Show undoes exactly that, and only on pages that
// were hidden: a page whose box merely starts elsewhere keeps it.
TEST(PageListTest, HideAndShowContent) {
  PageList t;
  ASSERT_TRUE(t.Open(PagesPdf({{"/MediaBox [0 0 200 100] /CropBox [10 10 150 90]", "0 0 1 rg 0 0 50 50 re f"},
                               {"/MediaBox [50 0 250 100]", ""},
                               {"/MediaBox [200 0 400 100]", ""}})));
  auto box = [&](int i) {
    const TPageBox& b = t.form.pages[static_cast<uint32_t>(i)].mediabox;
    return std::vector<float>{b.x1, b.y1, b.x2, b.y2};
  };
  t.Select({0});
  t.form.HideBtnClick();
  EXPECT_EQ(box(0), (std::vector<float>{200, 0, 350, 100}));
  EXPECT_TRUE(t.responder.messages.empty());
  t.form.HideBtnClick();
  ASSERT_EQ(t.responder.messages.size(), 1u);
  EXPECT_EQ(t.responder.messages[0].text, QStringLiteral("This page seams to be already hidden!"));
  EXPECT_EQ(box(0), (std::vector<float>{200, 0, 350, 100}));

  t.Select({0, 1, 2});
  t.form.ShowContentBtnClick();
  EXPECT_EQ(box(0), (std::vector<float>{0, 0, 150, 100}));
  // Never hidden: left alone.
  EXPECT_EQ(box(1), (std::vector<float>{50, 0, 250, 100}));
  // Saved hidden (the left edge equals the width): shown again.
  EXPECT_EQ(box(2), (std::vector<float>{0, 0, 200, 100}));
  // The crop box stays.
  EXPECT_TRUE(t.form.pages[0].hascropbox);
  EXPECT_EQ(t.form.pages[0].cropbox.x2, 150);
}

// Icons look like Poppler's 64-pixel renders (drawn 5 pixels in); a page with an empty box gets
// a white icon; a cancelled run keeps the icons it made.
TEST(PageListTest, IconsMatchPopplerAndEmptyPagesStayWhite) {
  PageList t;
  const std::string pdf = PagesPdf({{"/MediaBox [0 0 200 100]", "1 0 0 rg 0 0 100 100 re f 0 0 1 rg 100 0 100 100 re f"},
                                    {"/MediaBox [0 0 100 200]", "0 0.6 0 rg 0 0 100 100 re f"},
                                    {"/MediaBox [0 0 100 100]", "0 0 0 rg 0 0 100 100 re f"}});
  ASSERT_TRUE(t.Open(pdf));
  t.Show();
  // The third page's box is empty.
  t.form.pages[2].mediabox = TPageBox{0, 0, 0, 0};
  t.form.ReadinAllTumbsExecute();
  ASSERT_EQ(t.form.PageImageList.size(), 3);
  EXPECT_EQ(t.form.ProgressBar1->value(), 0);
  EXPECT_FALSE(t.form.inreadintump);
  for (int i = 0; i < 2; ++i) {
    const QImage icon = t.form.PageImageList[i].toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(icon.size(), QSize(64, 64));
    const auto stem = t.dir / ("poppler" + std::to_string(i + 1));
    ASSERT_EQ(testsupport::Run({"pdftoppm", "-f", std::to_string(i + 1), "-l", std::to_string(i + 1), "-scale-to",
                                "64", "-png", "-singlefile", (t.dir / "doc.pdf").string(), stem.string()})
                  .status,
              0);
    const QImage ref = QImage(QString::fromStdString(stem.string() + ".png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(ref.isNull());
    int close = 0, total = 0;
    for (int y = 1; y + 1 < std::min(59, ref.height()); ++y)
      for (int x = 1; x + 1 < std::min(59, ref.width()); ++x) {
        const QRgb a = icon.pixel(x + 5, y + 5), b = ref.pixel(x, y);
        ++total;
        if (std::abs(qRed(a) - qRed(b)) <= 48 && std::abs(qGreen(a) - qGreen(b)) <= 48 &&
            std::abs(qBlue(a) - qBlue(b)) <= 48)
          ++close;
      }
    EXPECT_GE(close * 100, total * 95) << "page " << i + 1;
  }
  const QImage empty = t.form.PageImageList[2].toImage().convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(empty.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu);

  // Cancelled while the first page is in progress: that page is done, the rest is missing.
  QTimer::singleShot(0, [&] { t.form.inreadintump = false; });
  t.form.ReadinAllTumbsExecute();
  EXPECT_EQ(t.form.PageImageList.size(), 1);
}

// "Read in all page icons" holds one page's objects at a time: a page it interpreted is dropped
// once its icon is made (sampled between pages), a page interpreted before keeps its objects,
// and every icon still shows its page.
TEST(PageListTest, IconsHoldOnePageOfObjectsAtATime) {
  PageList t;
  ASSERT_TRUE(t.Open(PagesPdf(NumberedPages(5))));
  t.form.InterpretPageAgain(1);  // page 2, as if the view had shown it
  t.form.pages[1].interpreted = true;
  const std::vector<int> before = t.ObjectsPerPage();
  ASSERT_GT(before[1], 0);
  int most = 0;  // pages holding objects, at most, between two pages of the run
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    int held = 0;
    for (int n : t.ObjectsPerPage()) held += n > 0;
    most = std::max(most, held);
  });
  sampler.start(0);
  t.form.ReadinAllTumbsExecute();
  sampler.stop();
  EXPECT_LE(most, 2);
  EXPECT_EQ(t.ObjectsPerPage(), before);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(t.form.pages[i].interpreted, i == 1) << "page " << i + 1;
  ASSERT_EQ(t.form.PageImageList.size(), 5);
  for (int i = 0; i < 5; ++i) {
    const QImage icon = t.form.PageImageList[i].toImage().convertToFormat(QImage::Format_RGB32);
    // The squares of the wider pages shrink below a pixel: a blue tint is what shows of them.
    int blue = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) blue += qBlue(icon.pixel(x, y)) - qRed(icon.pixel(x, y)) > 40;
    EXPECT_GT(blue, 0) << "icon " << i + 1;
  }
}

// The preview paints the selected page at the preview zoom, 5 pixels in.
TEST(PageListTest, PreviewPaintsTheSelectedPage) {
  PageList t;
  ASSERT_TRUE(t.Open(PagesPdf({{"/MediaBox [0 0 72 144]", "1 0 0 rg 0 0 72 144 re f"}})));
  t.Show();
  t.form.ZoomEd2->setValue(100);
  t.Select({0});
  t.form.PaintBox2Paint();
  EXPECT_EQ(t.form.PaintBox2->size(), QSize(96 + 10, 192 + 10));
  const QImage& p = t.form.previewimage;
  EXPECT_TRUE(qRed(p.pixel(50, 100)) > 200 && qGreen(p.pixel(50, 100)) < 60);
  t.list()->clearSelection();
  t.form.PaintBox2Paint();
  EXPECT_NE(t.form.previewimage.pixel(50, 100) & 0xFFFFFF, 0xFF0000u);
}
