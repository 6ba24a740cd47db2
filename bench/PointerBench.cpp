// Presses on the page view: a page of 1,000 objects (text runs and filled squares, the first one
// at the bottom of the drawing order) and 200 annotations, shown at 100 % in a 1000 x 800 window.
// Each figure is one press through the page view's handler plus the repaint it asks for: a press
// on the bottom object (every object above it is tested first), a miss on empty page area, and a
// right click (which opens its menu through the modal hook). Goal: at most 16 ms each, one frame.
//
// The release on the same page: a rubber band over all objects (its release selects them all),
// one move of a drag of all of them (goal 16 ms each), and the release that moves all 1,000 into
// the content (new content, interpretation, repaint; goal: at most one `mutool draw -r 96` of the
// page).
//
// The heap after many presses and moves: 1,000 presses that select and deselect the bottom object
// and 10,000 hover moves must leave the heap in use where ten of each left it (heaptrack over the
// same case shows the peak and what was never freed).
//
// Run: build-rel/bench/vellumor_bench pointer
#include <malloc.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "Bench.h"
#include "CrowdedPage.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "platform/ModalHook.h"
#include "interaction/PointerMove.h"
#include "interaction/PointerRelease.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

// Opens the crowded page in the window at 100 %, menus answered by the modal hook.
bool ShowCrowdedPage(vellumor::TMainForm& form) {
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "crowded.pdf";
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    const std::string bytes = bench::CrowdedPointerPage(200);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  bench::EnsureApplication();
  form.resize(1000, 800);
  form.show();
  form.PageControl2->setCurrentIndex(1);
  if (!bench::OpenInWindow(form, file)) return false;
  vellumor::SetModalResponder([](const vellumor::ModalRequest&) { return 0; });
  form.PaintBox1->repaint();
  QApplication::processEvents();
  return true;
}

// View pixels of a point of page 1 in page units from its bottom left.
QPoint ViewPoint(vellumor::TMainForm& form, double x, double y) {
  const vellumor::TPageRec& page = form.pages[0];
  const double s = form.ViewDpi() / 72.0;
  return QPoint(page.paintposx + static_cast<int>(x * s), page.paintposy + page.pixheight - static_cast<int>(y * s));
}

static bench::Register pointer("pointer_press_1000_objects_200_annotations", [] {
  bench::EnsureApplication();  // before the first widget
  vellumor::TMainForm form;
  if (!ShowCrowdedPage(form)) return uint64_t{0};
  auto at = [&](double x, double y) { return ViewPoint(form, x, y); };
  struct Press {
    const char* what;
    QPoint where;
    Qt::MouseButton button;
  };
  const Press presses[] = {{"press on the bottom object", at(30, 30), Qt::LeftButton},
                           {"press on empty page area", at(580, 60), Qt::LeftButton},
                           {"right click on empty page area", at(580, 60), Qt::RightButton}};
  for (const Press& p : presses) {
    std::vector<double> times;
    for (int round = 0; round < 15; ++round) {
      form.inzeigerselect = form.incanmoveselectedobjects = form.inmoveselectedobjects = false;
      for (uint32_t i = 0; i < form.texte.Count(); ++i) form.texte[i].selected = false;
      times.push_back(bench::BestSeconds(1, [&] {
                        form.PaintBox1MouseDown(p.button, Qt::NoModifier, p.where.x(), p.where.y());
                        form.PaintBox1->repaint();
                      }) * 1000);
    }
    bench::Report(std::string(p.what) + " (ms, median, repaint included)", bench::MedianOf(times), "ms", "goal <= 16");
  }
  vellumor::SetModalResponder({});
  return uint64_t{1};
});

static bench::Register release("pointer_release_1000_objects", [] {
  bench::EnsureApplication();  // before the first widget
  vellumor::TMainForm form;
  if (!ShowCrowdedPage(form)) return uint64_t{0};
  const vellumor::TPageRec& page = form.pages[0];
  auto at = [&](double x, double y) { return ViewPoint(form, x, y); };
  const QPoint from = at(5, 5), to = at(607, 787);
  std::vector<double> bands, moves, commits;
  for (int round = 0; round < 7; ++round) {
    form.inzeigerselect = form.incanmoveselectedobjects = form.inmoveselectedobjects = false;
    form.PaintBox1MouseDown(Qt::LeftButton, Qt::NoModifier, from.x(), from.y());
    form.PaintBox1MouseMove(Qt::NoModifier, to.x(), to.y());
    bands.push_back(bench::BestSeconds(1, [&] {
                      vellumor::PaintBox1MouseUp(form, Qt::LeftButton, Qt::NoModifier, to.x(), to.y());
                    }) * 1000);
    form.PaintBox1->repaint();
    QApplication::processEvents();
    // A drag of the whole selection from its frame's border band, 10 pixels at a time.
    const vellumor::TScreenRect g = form.globalrre;
    const QPoint grab(page.paintposx + g.left + 3, page.paintposy + (g.top + g.bottom) / 2);
    form.PaintBox1MouseDown(Qt::LeftButton, Qt::NoModifier, grab.x(), grab.y());
    for (int step = 1; step <= 3; ++step)
      moves.push_back(bench::BestSeconds(1, [&] {
                        form.PaintBox1MouseMove(Qt::NoModifier, grab.x() + 10 * step, grab.y() + 10 * step);
                      }) * 1000);
    commits.push_back(bench::BestSeconds(1, [&] {
                        vellumor::PaintBox1MouseUp(form, Qt::LeftButton, Qt::AltModifier, grab.x() + 30, grab.y() + 30);
                        form.PaintBox1->repaint();
                      }) * 1000);
    form.EditUndogobacktothesavedstate1->trigger();
  }
  bench::Report("band release selecting all 1,000 (ms, median)", bench::MedianOf(bands), "ms", "goal <= 16");
  bench::Report("one move of a drag of all 1,000 (ms, median)", bench::MedianOf(moves), "ms", "goal <= 16");
  bench::Report("release moving all 1,000 into the content (ms, median, repaint included)", bench::MedianOf(commits),
                "ms", "goal <= mutool draw -r 96 of the page");
  vellumor::SetModalResponder({});
  return uint64_t{1};
});

// Moves over the same page: the hover over the bottom object (every object above it is tested
// first, then its highlight drawn on the overlay and shown), over an annotation (its highlight),
// over empty page area, and the moves of an annotation's drag; beside them a repaint of the
// page, which a move must not cost. Each figure is one move through the page view's handler plus
// the paint it asks for. Goal: at most 16 ms and half a repaint each.
static bench::Register hover("pointer_hover_1000_objects_200_annotations", [] {
  bench::EnsureApplication();  // before the first widget
  vellumor::TMainForm form;
  if (!ShowCrowdedPage(form)) return uint64_t{0};
  vellumor::TPageRec& page = form.pages[0];
  auto at = [&](double x, double y) { return ViewPoint(form, x, y); };
  std::vector<double> repaint;
  for (int round = 0; round < 15; ++round)
    repaint.push_back(bench::BestSeconds(1, [&] {
                        page.repaintneeded = true;
                        form.PaintBox1->repaint();
                      }) * 1000);
  const double full = bench::MedianOf(repaint);
  bench::Report("repaint of the page (ms, median)", full, "ms", "scale");
  struct Move {
    const char* what;
    QPoint where;
  };
  const Move moves[] = {{"hover over the bottom object", at(30, 30)},
                        {"hover over an annotation", at(110, 703)},
                        {"hover over empty page area", at(580, 60)}};
  for (const Move& m : moves) {
    std::vector<double> times;
    for (int round = 0; round < 50; ++round) {
      // Alternating with a point beside it: every move changes what lies under the pointer.
      const QPoint where = round % 2 ? m.where : m.where + QPoint(0, 1);
      times.push_back(bench::BestSeconds(1, [&] {
                        form.PaintBox1MouseMove(Qt::NoModifier, where.x(), where.y());
                        QApplication::processEvents();
                      }) * 1000);
    }
    const double median = bench::MedianOf(times);
    bench::Report(std::string(m.what) + " (ms, median, paint included)", median, "ms",
                  "goal <= 16 and <= 0.5 x repaint (" + std::to_string(median / full).substr(0, 4) + " x)");
  }
  {
    // An annotation dragged by its inside: each move rewrites its rectangle in memory and draws
    // its frame over the page's picture. Released where it was taken.
    form.ToolCommand(form.Act(QStringLiteral("Zeiger1Btn")));
    const QPoint from = at(110, 703);
    form.PaintBox1MouseDown(Qt::LeftButton, Qt::NoModifier, from.x(), from.y());
    form.PaintBox1MouseMove(Qt::NoModifier, from.x() + 10, from.y());  // past the start threshold
    std::vector<double> times;
    for (int round = 0; round < 50; ++round) {
      const QPoint where = from + QPoint(12 + round % 7, round % 5);
      times.push_back(bench::BestSeconds(1, [&] {
                        form.PaintBox1MouseMove(Qt::NoModifier, where.x(), where.y());
                        QApplication::processEvents();
                      }) * 1000);
    }
    vellumor::PaintBox1MouseUp(form, Qt::LeftButton, Qt::NoModifier, from.x(), from.y());
    const double median = bench::MedianOf(times);
    bench::Report("move of an annotation drag (ms, median, paint included)", median, "ms",
                  "goal <= 16 and <= 0.5 x repaint (" + std::to_string(median / full).substr(0, 4) + " x)");
  }
  vellumor::SetModalResponder({});
  return uint64_t{1};
});

// The heap in use by the allocator, in bytes.
double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

static bench::Register heap("pointer_heap_1000_presses_10000_moves", [] {
  bench::EnsureApplication();  // the window needs it before it is made
  vellumor::TMainForm form;
  if (!ShowCrowdedPage(form)) return uint64_t{0};
  auto at = [&](double x, double y) { return ViewPoint(form, x, y); };
  const QPoint bottom = at(30, 30), empty = at(580, 60), annotation = at(110, 703);
  auto presses = [&](int n) {
    for (int i = 0; i < n; ++i) {
      form.inzeigerselect = form.incanmoveselectedobjects = form.inmoveselectedobjects = false;
      const QPoint where = i % 2 ? empty : bottom;  // select, then deselect
      form.PaintBox1MouseDown(Qt::LeftButton, Qt::NoModifier, where.x(), where.y());
      vellumor::PaintBox1MouseUp(form, Qt::LeftButton, Qt::NoModifier, where.x(), where.y());
      QApplication::processEvents();
    }
  };
  auto moves = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const QPoint where = (i % 3 == 0 ? bottom : i % 3 == 1 ? annotation : empty) + QPoint(0, i % 2);
      form.PaintBox1MouseMove(Qt::NoModifier, where.x(), where.y());
      QApplication::processEvents();
    }
  };
  presses(10);
  const double afterten = HeapInUse();
  presses(1000);
  const double afterthousand = HeapInUse();
  moves(10);
  const double aftertenmoves = HeapInUse();
  moves(10000);
  const double aftermoves = HeapInUse();
  bench::Report("heap in use after 10 presses (MB)", afterten / 1e6, "MB");
  bench::Report("heap growth from 10 to 1,010 select/deselect presses (KB)", (afterthousand - afterten) / 1e3, "KB",
                "goal: none");
  bench::Report("heap growth from 10 to 10,010 hover moves (KB)", (aftermoves - aftertenmoves) / 1e3, "KB", "goal: none");
  vellumor::SetModalResponder({});
  return uint64_t{1};
});

}  // namespace
