// The frames the selection commands measure come from the last paint: a command paints first only
// when the view or the page's objects changed since. And the right-hand neighbours a flowing
// search indexes once per page are those the one-at-a-time finder gives.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/PageViewTestSupport.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/PaintedFrames.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "textedit/RunNeighbours.h"

using namespace vellumor;

namespace {

std::string OnePage(const std::string& content) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
        ">> >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return d.Build();
}

// Two runs and two filled squares away from the page's middle, so a mirror about a wrong centre
// moves them elsewhere.
const char* const kFramesContent =
    "BT /F1 14 Tf 60 700 Td (Left) Tj ET\nBT /F1 14 Tf 200 650 Td (Right) Tj ET\n"
    "0 0 1 rg 70 600 40 30 re f\n1 0 0 rg 150 560 20 50 re f\n";

struct FramesWindow : testsupport::PageViewWindow {
  bool Open() { return OpenChecked(OnePage(kFramesContent), "frames.pdf"); }
  void SelectAll() {
    for (uint32_t i = 0; i < form.texte.Count(); ++i) form.texte[i].selected = form.texte[i].page == 1;
    form.globalrrepage = 1;
    form.globalselected = true;
    form.ReselectAfterRun();
    form.PruefeObObjekteAusgewaehlt();
  }
  std::string Mirror() {
    SetModalResponder([](const ModalRequest&) { return int(QMessageBox::Ok); });
    form.Act(QStringLiteral("MirrorSelectedAction"))->trigger();
    SetModalResponder({});
    return testsupport::PageContent(form.pages[0]);
  }
};

TEST(SelectionFrames, KnownAfterAPaintUntilTheViewOrTheObjectsChange) {
  FramesWindow w;
  ASSERT_TRUE(w.Open());
  w.SelectAll();
  // Selected again, the runs have no frame until painted.
  EXPECT_FALSE(PaintedFramesCurrent(w.form, 1));
  w.Repaint();
  EXPECT_TRUE(PaintedFramesCurrent(w.form, 1));
  EXPECT_FALSE(PaintedFramesCurrent(w.form, 2));

  w.form.zoomed->setValue(200);
  EXPECT_FALSE(PaintedFramesCurrent(w.form, 1));
  w.Repaint();
  EXPECT_TRUE(PaintedFramesCurrent(w.form, 1));

  // A new interpretation keeping the selection: the runs' frames are unknown again.
  w.SelectAll();
  w.Repaint();
  ASSERT_TRUE(PaintedFramesCurrent(w.form, 1));
  w.form.maintainselection = true;
  w.form.InterpretPageAgain(0);
  EXPECT_GT(w.Selected().size(), 0u);
  EXPECT_FALSE(PaintedFramesCurrent(w.form, 1));
  w.Repaint();
  EXPECT_TRUE(PaintedFramesCurrent(w.form, 1));

  // One without it, then a run selected anew: its rectangle is that of no paint.
  w.form.InterpretPageAgain(0);
  for (uint32_t i = 0; i < w.form.texte.Count(); ++i)
    if (w.form.texte[i].page == 1 && w.form.texte[i].objtyp == kObjText) {
      w.form.texte[i].selected = true;
      break;
    }
  EXPECT_FALSE(PaintedFramesCurrent(w.form, 1));
}

TEST(SelectionFrames, CommandBeforeAnyPaintOfTheSelectionMeasuresTheView) {
  // The same mirror with a paint after zooming and selecting, and without one: the command paints.
  for (const double zoom : {100.0, 200.0}) {
    SCOPED_TRACE(zoom);
    FramesWindow painted, unpainted;
    ASSERT_TRUE(painted.Open());
    ASSERT_TRUE(unpainted.Open());
    for (FramesWindow* w : {&painted, &unpainted}) {
      w->form.zoomed->setValue(zoom);
      w->SelectAll();
    }
    painted.Repaint();
    EXPECT_GE(unpainted.Selected().size(), 4u);
    const std::string before = testsupport::PageContent(painted.form.pages[0]);
    const std::string a = painted.Mirror(), b = unpainted.Mirror();
    EXPECT_NE(a, before);
    EXPECT_EQ(a, b);
  }
  // And without a zoom: the paint the command skips would have given the same frames.
  FramesWindow again, skipped;
  ASSERT_TRUE(again.Open());
  ASSERT_TRUE(skipped.Open());
  again.SelectAll();
  again.Repaint();
  again.form.PaintBox1->repaint();
  skipped.SelectAll();
  skipped.Repaint();
  EXPECT_EQ(again.Mirror(), skipped.Mirror());
}

// Lines of runs: equal left edges on one line, a run without text, a run half a line lower, a
// taller run, runs reaching past a narrow frame.
std::string NeighbourContent() {
  std::string c;
  for (int line = 0; line < 4; ++line)
    for (int k = 0; k < 6; ++k)
      c += "BT /F1 " + std::to_string(10 + line * 4) + " Tf " + std::to_string(40 + k * 30 + (k == 3 ? -30 : 0)) + " " +
           std::to_string(700 - line * 30 - (k == 4 && line == 2 ? 8 : 0)) + " Td (" + std::string(1, char('a' + k)) +
           ") Tj ET\n";
  c += "BT /F1 10 Tf 100 700 Td () Tj ET\nBT /F1 30 Tf 300 690 Td (T) Tj ET\n";
  return c;
}

TEST(SelectionFrames, IndexedRightNeighboursAreTheFindersOnes) {
  testsupport::PageViewWindow w;
  ASSERT_TRUE(w.OpenChecked(OnePage(NeighbourContent()), "neighbours.pdf"));
  w.form.cursorpage = 1;
  int runs = 0, found = 0;
  for (const float frameright : {1e10f, 200.0f}) {
    SCOPED_TRACE(frameright);
    w.form.maxflowx = frameright;
    w.form.maxflowy = 1e10f;
    w.form.maxflowx2 = w.form.maxflowy2 = -1e10f;
    const TRightNeighbours index(w.form);
    for (uint32_t i = 0; i < w.form.texte.Count(); ++i) {
      if (w.form.texte[i].page != 1 || w.form.texte[i].objtyp != kObjText) continue;
      const int32_t want = w.form.GetObjectOntheright(static_cast<int32_t>(i));
      EXPECT_EQ(index.Of(static_cast<int32_t>(i)), want) << i;
      ++runs;
      found += want >= 0;
    }
  }
  EXPECT_GE(runs, 50);
  EXPECT_GE(found, 30);
  const TRightNeighbours index(w.form);
  EXPECT_EQ(index.Of(-1), -1);
  EXPECT_EQ(index.Of(static_cast<int32_t>(w.form.texte.Count())), -1);
}

}  // namespace
