// Measuring on the page view (presses snapped to path ends, the live values, finishing and the
// area comment), snapping and the end-point markers, text added at a press with its alignment to
// the runs around it, "Add text" of the page view's menu, and the tool switches.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <regex>
#include <string>

#include "MiniPdf.h"
#include "app/AddTextForm.h"
#include "app/MeasureForm.h"
#include "app/PageViewTestSupport.h"
#include "app/Texts.h"

using namespace vellumor;
using testsupport::PageContent;

namespace {

// Two strokes 72 units apart, a 72-unit square, a text run; the box as given.
std::string MtPdf(const std::string& box = "/MediaBox [0 0 612 792]", bool text = true) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R " + box +
        " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
        "/WinAnsiEncoding >> >> >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "100 400 m 100 500 l S 172 400 m 172 500 l S 300 200 m 372 200 l 372 272 l 300 272 l "
                            "300 200 l S" + std::string(text ? " BT /F1 12 Tf 100 650 Td (Hello) Tj ET" : "")));
  return d.Build();
}

struct MtWindow : testsupport::PageViewWindow {
  std::pair<Qt::MouseButton, QPoint> down{Qt::NoButton, QPoint()};
  bool Open(const std::string& bytes = MtPdf()) { return OpenChecked(bytes, "measure.pdf"); }
  TPageRec& Page() { return form.pages[0]; }
  // Page pixels of a point in page units, counted from the visible box's corner.
  QPoint Pixel(double x, double y) {
    const TPageRec& p = Page();
    return QPoint(static_cast<int>(std::lround((x - p.pagebox.x1) * S())),
                  p.pixheight - static_cast<int>(std::lround((y - p.pagebox.y1) * S())) - 1);
  }
  QPoint WindowPoint(QPoint pagepixel) {
    const TPageRec& p = Page();
    return form.windowHandle()->mapFromGlobal(
        form.PaintBox1->mapToGlobal(pagepixel + QPoint(p.paintposx, p.paintposy)));
  }
  void Click(QPoint pagepixel, Qt::KeyboardModifiers keys = {}) {
    const QPoint w = WindowPoint(pagepixel);
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, keys, w);
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, keys, w);
    QApplication::processEvents();
  }
  void Move(QPoint pagepixel) {
    QTest::mouseMove(form.windowHandle(), WindowPoint(pagepixel));
    QApplication::processEvents();
  }
  void Scale(double paper, int paperunit, double real, int unit, int digits) {
    TMeasureForm& m = *form.MeasureForm;
    m.RxSpinEdit1->setValue(paper);
    m.ComboBox1->setCurrentIndex(paperunit);
    m.RxSpinEdit2->setValue(real);
    m.ComboBox2->setCurrentIndex(unit);
    m.DigitsEd->setValue(digits);
  }
  QString Label(int n) {
    TMeasureForm& m = *form.MeasureForm;
    return (n == 1 ? m.Label1 : n == 4 ? m.Label4 : m.Label5)->text();
  }
};

}  // namespace

TEST(MeasureTool, PressesNearTheEndsMeasureTheStrokesApart) {
  for (double zoom : {100.0, 200.0}) {
    MtWindow w;
    ASSERT_TRUE(w.Open());
    w.form.zoomed->setValue(zoom);
    w.Repaint();
    w.Scale(1, 0, 10, 1, 4);  // 1 inch = 10 ft
    w.form.Act(QStringLiteral("MeasureAction"))->trigger();
    EXPECT_TRUE(w.form.MeasureForm->isVisible());
    EXPECT_TRUE(w.form.GrafikBtnchecked);
    // Presses 3 pixels beside the strokes' upper ends snap onto them.
    w.Click(w.Pixel(100, 500) + QPoint(3, 2));
    EXPECT_TRUE(w.form.inmeasure);
    w.Move(w.Pixel(136, 500));
    // Live, about half way (the pointer is not snapped).
    const QString live = w.Label(1);
    EXPECT_TRUE(live.startsWith(Text(153) + QStringLiteral(" "))) << live.toStdString();
    EXPECT_NEAR(live.section(QLatin1Char(' '), -2, -2).toDouble(), 5, 0.05) << live.toStdString();
    w.Click(w.Pixel(172, 500) + QPoint(-2, -3));
    w.form.Act(QStringLiteral("Finishmeasure1"))->trigger();
    EXPECT_EQ(w.Label(1), QStringLiteral("Length of segment: 10.0000 ft")) << zoom;
    EXPECT_EQ(w.Label(4), QStringLiteral("Perimeter: 10.0000 ft"));
    EXPECT_EQ(w.Label(5), QStringLiteral("Area: 0.0000 ft\u00B2"));

    // The next press starts a new chain.
    w.Click(w.Pixel(130, 450));
    ASSERT_EQ(w.form.measure.size(), 1u);
    w.form.Act(QStringLiteral("Cancelmeasure1"))->trigger();
    EXPECT_FALSE(w.form.inmeasure);
  }
}

TEST(MeasureTool, SquareGivesPerimeterAreaAndAComment) {
  MtWindow w;
  ASSERT_TRUE(w.Open());
  w.Scale(1, 0, 1, 0, 2);
  w.form.Act(QStringLiteral("MeasureAction"))->trigger();
  for (auto [x, y] : {std::pair{300, 200}, {372, 200}, {372, 272}, {300, 272}, {300, 200}})
    w.Click(w.Pixel(x, y) + QPoint(1, -1));
  w.form.Act(QStringLiteral("Finishmeasure1"))->trigger();
  EXPECT_EQ(w.Label(1), QStringLiteral("Length of segment: 1.00 inch"));
  EXPECT_EQ(w.Label(4), QStringLiteral("Perimeter: 4.00 inch"));
  EXPECT_EQ(w.Label(5), QStringLiteral("Area: 1.00 inch\u00B2"));
  // A scale of 0 and no result empty the captions; the settings recompute the same picture.
  w.form.MeasureForm->RxSpinEdit1->setValue(0);
  EXPECT_TRUE(w.Label(1).isEmpty() && w.Label(4).isEmpty() && w.Label(5).isEmpty());
  w.form.MeasureForm->RxSpinEdit1->setValue(1);
  EXPECT_EQ(w.Label(4), QStringLiteral("Perimeter: 4.00 inch"));

  const uint32_t annots = w.Page().annots ? w.Page().annots->Count() : 0;
  w.form.MeasureForm->AddAreaComment->click();
  ASSERT_TRUE(w.Page().annots);
  ASSERT_EQ(w.Page().annots->Count(), annots + 1);
  const std::u16string text = (*w.Page().annots)[annots].text;
  EXPECT_EQ(text, u"Perimeter: 4.00 inch\r\nArea: 1.00 inch\u00B2");
  EXPECT_FALSE(w.form.inmeasure);
  w.SaveChecked("comment.pdf");
}

TEST(MeasureTool, CtrlKeepsTheHeightAltTheColumn) {
  MtWindow w;
  ASSERT_TRUE(w.Open());
  w.form.Act(QStringLiteral("MeasureAction"))->trigger();
  w.Click(w.Pixel(200, 600));
  w.Click(w.Pixel(250, 630), Qt::ControlModifier);
  ASSERT_EQ(w.form.measure.size(), 2u);
  EXPECT_FLOAT_EQ(w.form.measure[1].y(), w.form.measure[0].y());
  EXPECT_NE(w.form.measure[1].x(), w.form.measure[0].x());
  w.Click(w.Pixel(260, 560), Qt::AltModifier);
  ASSERT_EQ(w.form.measure.size(), 3u);
  EXPECT_FLOAT_EQ(w.form.measure[2].x(), w.form.measure[1].x());
  // With Ctrl nothing snaps: a press beside a stroke's end stays where it was.
  w.form.Act(QStringLiteral("MeasureAction"))->trigger();
  w.Click(w.Pixel(100, 500) + QPoint(3, 0), Qt::ControlModifier);
  ASSERT_EQ(w.form.measure.size(), 1u);
  EXPECT_NEAR(w.form.measure[0].x(), 100 + 3 / w.S(), 0.5);
  EXPECT_GT(w.form.measure[0].x(), 101);
}

TEST(MeasureTool, PressesSnapOnABoxNotAtTheOrigin) {
  MtWindow w;
  ASSERT_TRUE(w.Open(MtPdf("/MediaBox [50 50 662 842]", false)));
  w.form.Act(QStringLiteral("MeasureAction"))->trigger();
  // Beside the strokes' upper ends at (100, 500) and (172, 500): the chain keeps units from the
  // box's top-left corner.
  w.Click(w.Pixel(100, 500) + QPoint(3, 2));
  w.Click(w.Pixel(172, 500) + QPoint(-3, 2));
  ASSERT_EQ(w.form.measure.size(), 2u);
  EXPECT_FLOAT_EQ(w.form.measure[0].x(), 50);
  EXPECT_FLOAT_EQ(w.form.measure[1].x(), 122);
  EXPECT_FLOAT_EQ(w.form.measure[0].y(), w.form.measure[1].y());
}

TEST(Snapping, FirstEndPointWithinFivePixels) {
  MtWindow w;
  // One subpath of two segments sharing (200, 100), then (203, 100).
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "100 100 m 200 100 l 203 100 l S"));
  ASSERT_TRUE(w.Open(d.Build()));
  struct Case {
    float x, y;
    Qt::KeyboardModifiers keys;
    bool vertices;
    float wantx, wanty;
  } cases[] = {
      {203.7f, 100, {}, true, 200, 100},       // 3.7 units = 4.9 pixels: caught
      {196.2f, 100, {}, true, 196.2f, 100},    // 3.8 units = 5.07 pixels: not
      {203.5f, 100, {}, true, 200, 100},       // the first found, not the nearest
      {203.5f, 100, Qt::ControlModifier, true, 203.5f, 100},
      {201, 101, {}, false, 201, 101},         // vertices off: path points do not catch
      {97, 102, {}, true, 100, 100},           // the subpath's first point, through its first segment
  };
  for (const Case& c : cases) {
    w.form.ShowVertexesCheck->setChecked(c.vertices);
    float x = c.x, y = c.y;
    w.form.SnapToEndpoints(x, y, c.keys);
    EXPECT_FLOAT_EQ(x, c.wantx) << c.x;
    EXPECT_FLOAT_EQ(y, c.wanty) << c.x;
  }
}

TEST(Snapping, CollectedPointsOnABoxNotAtTheOrigin) {
  MtWindow w;
  ASSERT_TRUE(w.Open(MtPdf("/MediaBox [50 50 662 842]")));
  w.form.ShowVertexesCheck->setChecked(false);
  w.form.brushcords = {QPoint(40, 40)};  // view pixels from the box's corner: (80, 80) absolute
  float x = 81, y = 81.5f;
  w.form.SnapToEndpoints(x, y, {});
  EXPECT_FLOAT_EQ(x, 80);
  EXPECT_FLOAT_EQ(y, 80);
  w.form.brushcords.clear();
}

TEST(Snapping, MarkersOnEndPointsNearThePointer) {
  MtWindow w;
  ASSERT_TRUE(w.Open());
  QImage image(900, 1100, QImage::Format_RGB32);
  auto draw = [&](float x, float y, Qt::KeyboardModifiers keys) {
    image.fill(qRgb(128, 128, 128));
    gdi::TCanvas canvas(&image);
    w.form.ShowEndpoints(canvas, 1056, x, y, keys);
    canvas.ReleasePainter();
  };
  // (100, 500) lies at pixel (133, 389): the black square of half size 6, the white one of 5.
  draw(105, 505, {});
  EXPECT_EQ(image.pixel(133 - 6, 389), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(133 + 6, 389 - 6), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(133 - 5, 389), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(133, 389), qRgb(128, 128, 128)) << "only the outline";
  // (100, 400), 105 units away, is not marked.
  EXPECT_EQ(image.pixel(133 - 6, 1056 - 533), qRgb(128, 128, 128));
  draw(105, 505, Qt::ControlModifier);
  EXPECT_EQ(image.pixel(133 - 6, 389), qRgb(128, 128, 128));
}

namespace {

struct MtText : MtWindow {
  // The text run "Hello": where its point lies in view pixels.
  float xp = 0, base = 0;
  bool FindRun() {
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      const ttext& o = form.texte[i];
      if (o.objtyp == kObjText && o.page == 1) {
        xp = o.xp;
        base = o.yp - o.hoch;
        return true;
      }
    }
    return false;
  }
  std::string Written() {
    const std::string c = PageContent(Page());
    const size_t tm = c.rfind(" Tm\r\n[0.00(new)]");
    if (tm == std::string::npos) return {};
    const size_t start = c.rfind("\r\n", tm) + 2;
    return c.substr(start, tm - start);
  }
};

std::string MtTm(double x, double y) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "12.00 0.00 0.00 12.00 %.2f %.2f", x, y);
  return buf;
}

}  // namespace

TEST(AddTextAlignment, PressesNearARunTakeItsPosition) {
  struct Case {
    const char* what;
    double zoom;
    int dx, dy;  // view pixels from the run's point
    Qt::KeyboardModifiers keys;
    bool alignx, aligny;
  } cases[] = {
      {"5 pixels beside", 100, 5, 3, {}, true, true},
      {"Alt", 100, 5, 3, Qt::AltModifier, false, false},
      {"Shift", 100, 5, 3, Qt::ShiftModifier, false, false},
      {"12 pixels at 100 %", 100, 12, 0, {}, false, true},
      {"12 pixels at 200 %", 200, 12, 0, {}, true, true},
      {"beyond a tenth of the page", 100, 3, 120, {}, false, false},
  };
  for (const Case& c : cases) {
    MtText w;
    ASSERT_TRUE(w.Open());
    w.form.zoomed->setValue(c.zoom);
    w.Repaint();
    ASSERT_TRUE(w.FindRun());
    w.form.AddTextForm->Memo1->setPlainText(QStringLiteral("new"));
    w.form.AddTextForm->FontSizeEd->setValue(12);
    w.form.FillAddTextFontList();
    w.form.AddTextForm->ComboBox1->setCurrentIndex(0);
    const double s = w.S();
    const int H = w.Page().pixheight;
    const int x = static_cast<int>(std::lround(w.xp * s)) + c.dx;
    const int y = H - static_cast<int>(std::lround(w.base * s)) + c.dy;
    w.form.AddTextNow(x, y, H, static_cast<int32_t>(c.keys), 0, 1);
    const double px = c.alignx ? w.xp : x * 100 / c.zoom * 72 / 96;
    const double py = c.aligny ? w.base : (H - y - 1) * 100 / c.zoom * 72 / 96;
    EXPECT_EQ(w.Written(), MtTm(px, py)) << c.what;
    // The list shows its items with the font names again, the same item selected.
    EXPECT_EQ(w.form.AddTextForm->ComboBox1->currentText(), QStringLiteral("/F1 (Helvetica)")) << c.what;
    EXPECT_EQ(w.form.fonts[static_cast<uint32_t>(w.form.ThefontToselect)].resname, u"/F1");
  }
}

TEST(AddTextAlignment, BoxNotAtTheOrigin) {
  MtText w;
  ASSERT_TRUE(w.Open(MtPdf("/MediaBox [50 50 662 842]", false)));
  w.form.AddTextForm->Memo1->setPlainText(QStringLiteral("new"));
  w.form.AddTextForm->FontSizeEd->setValue(12);
  w.form.FillAddTextFontList();
  w.form.AddTextForm->ComboBox1->setCurrentIndex(0);
  const int H = w.Page().pixheight;
  w.form.AddTextNow(0, H - 1, H, Qt::ShiftModifier, 0, 1);
  EXPECT_EQ(w.Written(), MtTm(50, 50));

  // The page view's menu: the same corner through "Add text", the preview removed on OK.
  w.form.EditUndogobacktothesavedstate1->trigger();
  int shown = 0;
  QMenu* menu = nullptr;
  SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.kind == ModalRequest::Menu) menu = r.menu;
    if (r.kind != ModalRequest::Dialog) return QMessageBox::Ok;
    ++shown;
    auto* dialog = dynamic_cast<TAddTextForm*>(r.dialog);
    if (!dialog) return QDialog::Rejected;
    dialog->Memo1->setPlainText(QStringLiteral("new"));
    dialog->Timer1Timer();  // a preview on the page
    return shown == 1 ? QDialog::Accepted : QDialog::Rejected;
  });
  auto addtext = [&](QPoint pixel) {
    menu = nullptr;
    const QPoint at = w.WindowPoint(pixel);
    QTest::mousePress(w.form.windowHandle(), Qt::RightButton, {}, at);
    QTest::mouseRelease(w.form.windowHandle(), Qt::RightButton, {}, at);
    QApplication::processEvents();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), QStringLiteral("NoObjPopUp"));
    QAction* add = nullptr;
    for (QAction* a : menu->actions())
      if (a->objectName() == QLatin1String("AddTextinPlaceAction")) add = a;
    ASSERT_TRUE(add && add->isEnabled());
    add->trigger();
  };
  addtext(QPoint(600, 150));
  const std::string content = PageContent(w.Page());
  EXPECT_EQ(w.Written(), MtTm(600 * 0.75 + 50, (H - 150 - 1) * 0.75 + 50)) << "no alignment";
  size_t texts = 0;
  for (size_t at = content.find("(new)"); at != std::string::npos; at = content.find("(new)", at + 1)) ++texts;
  EXPECT_EQ(texts, 1u) << "the preview is gone";
  // Cancelled: the preview goes and nothing is added.
  const std::string before = PageContent(w.Page());
  addtext(QPoint(600, 400));
  EXPECT_EQ(PageContent(w.Page()), before);
  SetModalResponder({});
  EXPECT_EQ(shown, 2);
}

TEST(ToolSwitches, ChooseTheirToolGroup) {
  MtWindow w;
  ASSERT_TRUE(w.Open());
  QAction* all = w.form.Act(QStringLiteral("AddTextToAllPagesBtn"));
  QAction* crop = w.form.Act(QStringLiteral("CutPictureBtn"));
  EXPECT_TRUE(all->isEnabled());
  EXPECT_TRUE(crop->isEnabled());
  w.form.AddTextToAllPagesBtnExecute();
  EXPECT_TRUE(all->isChecked());
  EXPECT_TRUE(w.form.TextAddBtnchecked);
  w.form.CutPictureBtnExecute();
  EXPECT_TRUE(crop->isChecked());
  EXPECT_FALSE(all->isChecked());
  EXPECT_TRUE(w.form.NewPicBtnchecked);
  EXPECT_FALSE(w.form.TextAddBtnchecked);
  // "Cut" waits for the object clipboard.
  EXPECT_FALSE(w.form.Act(QStringLiteral("CutBtn"))->isEnabled());
}

TEST(AddTextAlignment, PressBesideACorpusRunTakesItsLeftEdge) {
  MtText w;
  ASSERT_TRUE(w.OpenChecked(testsupport::ReadText(testsupport::Corpus(
                                "py-pdf/002-trivial-libre-office-writer_002-trivial-libre-office-writer.pdf")),
                            "corpus.pdf"));
  ASSERT_TRUE(w.FindRun());
  w.form.AddTextForm->Memo1->setPlainText(QStringLiteral("mudroll"));
  w.form.AddTextForm->FontSizeEd->setValue(12);
  w.form.FillAddTextFontList();
  w.form.AddTextForm->ComboBox1->setCurrentIndex(0);
  const double s = w.S();
  const int H = w.Page().pixheight;
  // 5 pixels right of the run, 40 below its line: the x is taken, the height is not.
  w.form.AddTextNow(static_cast<int>(std::lround(w.xp * s)) + 5,
                    H - static_cast<int>(std::lround((w.base - w.Page().pagebox.y1) * s)) + 40, H, 0, 0, 1);
  const auto file = w.SaveChecked("corpus-added.pdf");
  const std::string boxes = testsupport::Run({"pdftotext", "-bbox", "-f", "1", "-l", "1", file.string(), "-"}).out;
  // The page's first word is the run's first; the new word starts where it does.
  std::smatch first, added;
  ASSERT_TRUE(std::regex_search(boxes, first, std::regex(R"re(<word xMin="([0-9.]+)")re")));
  ASSERT_TRUE(std::regex_search(boxes, added, std::regex(R"re(xMin="([0-9.]+)"[^>]*>mudroll<)re"))) << boxes.substr(0, 1500);
  EXPECT_NEAR(std::stod(added[1]), std::stod(first[1]), 0.5);
}
