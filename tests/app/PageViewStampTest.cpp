// Standard stamp annotations without an appearance of their own: the page view builds one (a
// slanted frame and the stamp's word as stroked outlines) the first time it paints them, and
// again after a change, and shows it in the annotation's rectangle and colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "platform/gdi/GdiFonts.h"
#include "render/PaintBox.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::Responder;
using testsupport::TempDir;

namespace {

// One page with stamps at (100, 600)-(388, 672) (4 by 1 inches), red; a /Note-named stamp
// below it.
std::filesystem::path WriteStampPdf(const TempDir& dir, const std::string& name) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R] >>");
  d.Add("<< /Type /Annot /Subtype /Stamp /Rect [100 600 388 672] /Name /" + name + " /C [1 0 0] /F 4 >>");
  d.Add("<< /Type /Annot /Subtype /Stamp /Rect [100 400 244 472] /Name /Note /C [0 0 1] /F 4 >>");
  const std::filesystem::path p = dir / "stamp.pdf";
  testsupport::WriteBytes(p, d.Build());
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", p.string()}).status, 0);
  return p;
}

struct StampView {
  Responder responder;
  TempDir dir;
  TMainForm form;
  bool Open(const std::string& name) {
    gdi::SetScreenLogPixels(96);
    form.resize(1000, 900);
    form.show();
    const bool ok = form.openthePDFnow(WriteStampPdf(dir, name));
    form.PageControl2->setCurrentIndex(1);
    QApplication::processEvents();
    return ok && form.pages.Count() == 1 && form.pages[0].annots && form.pages[0].annots->Count() == 2;
  }
  TComment& Stamp() { return (*form.pages[0].annots)[0]; }
  void Render() {
    form.PaintPageNr(0);
    QApplication::processEvents();
  }
};

std::string Content(const TAppearanceEntry& e) { return std::string(e.DataText()); }

// The largest x of the chords (" x1 y1 m x2 y2 l S ") after the frame, less the offset of 100.
int LargestChordX(const std::string& content) {
  const std::string outlines = content.substr(content.find('\r') + 1);
  int largest = 0;
  for (size_t at = outlines.find(" m "); at != std::string::npos; at = outlines.find(" m ", at + 3))
    largest = std::max(largest, std::atoi(outlines.c_str() + at + 3) - 100);
  return largest;
}

}  // namespace

TEST(PageViewStamp, StandardStampsGetAFrameAndTheirWord) {
  struct Case {
    const char* name;
    int icon;
  } cases[] = {{"Draft", 11}, {"Approved", 7}, {"TopSecret", 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StampView v;
    ASSERT_TRUE(v.Open(c.name));
    ASSERT_EQ(v.Stamp().name, c.icon);
    v.Render();
    TComment& s = v.Stamp();
    ASSERT_TRUE(s.apps);
    ASSERT_EQ(s.apps->Count(), 1u);
    const TAppearanceEntry& e = (*s.apps)[0];
    const std::string content = Content(e);
    EXPECT_FALSE(s.comchanged);
    EXPECT_EQ(content.rfind("1 0 0 RG 50 w 1 J 100 50 m 50 1100 l S 50 1100 m ", 0), 0u) << content.substr(0, 80);
    // The box is as wide as the word's outlines plus the frame's margins, and the frame's far
    // corners lie at that width.
    const int W = LargestChordX(content) + 300;
    EXPECT_GT(W, 1500);
    EXPECT_EQ(e.bbox[2], W + 200);
    EXPECT_EQ(e.bbox[3], 1200);
    EXPECT_NE(content.find(" " + std::to_string(W + 100) + " 1150 l S " + std::to_string(W + 100) + " 1150 m " +
                           std::to_string(W + 150) + " 100 l S " + std::to_string(W + 150) + " 100 m 100 50 l S\r"),
              std::string::npos);
    // The word starts after a blank's advance: no chord begins at the pen's start.
    const std::string outlines = content.substr(content.find('\r') + 1);
    ASSERT_GT(outlines.size(), 20u);
    EXPECT_GT(std::stoi(outlines.substr(1)), 110 + 200);
    ASSERT_TRUE(e.objects);
    EXPECT_GT(e.objects->Count(), 10u);

    // Drawn red inside the annotation's rectangle (pixels 133..517 across, 160..256 down at 100 %).
    const QImage view = v.form.PaintBox1->grab().toImage();
    const int px = v.form.pages[0].paintposx, py = v.form.pages[0].paintposy;
    int red = 0, outside = 0;
    for (int y = 0; y < view.height(); ++y)
      for (int x = 0; x < view.width(); ++x) {
        const QRgb p = view.pixel(x, y);
        if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80) {
          const bool in = x >= px + 130 && x <= px + 520 && y >= py + 157 && y <= py + 259;
          (in ? red : outside)++;
        }
      }
    EXPECT_GT(red, 500);
    EXPECT_EQ(outside, 0);
  }
}

TEST(PageViewStamp, BuiltOnceRebuiltAfterAChangeAndOnlyForStandardStamps) {
  StampView v;
  ASSERT_TRUE(v.Open("Final"));
  v.Render();
  TComment& s = v.Stamp();
  ASSERT_TRUE(s.apps && s.apps->Count() == 1);
  const TAppearanceEntry* first = &(*s.apps)[0];
  const std::string content = Content(*first);
  v.Render();
  ASSERT_EQ(s.apps->Count(), 1u);
  EXPECT_EQ(&(*s.apps)[0], first);  // kept, not built again

  // A change of colour: the next painting builds it anew with the new colour.
  s.color = 0x00FF00;  // green
  s.comchanged = true;
  v.Render();
  ASSERT_EQ(s.apps->Count(), 1u);
  EXPECT_FALSE(s.comchanged);
  EXPECT_EQ(Content((*s.apps)[0]).rfind("0 1 0 RG ", 0), 0u);
  EXPECT_EQ(Content((*s.apps)[0]).substr(8), content.substr(8));

  // A stamp named after a note icon keeps its own drawing.
  const TComment& note = (*v.form.pages[0].annots)[1];
  EXPECT_LT(note.name, 7);
  EXPECT_TRUE(!note.apps || note.apps->Count() == 0);
}
