// The heap under the pointer, by heaptrack: on the crowded page (1,000 objects, 200
// annotations), presses that select and deselect the bottom object and hover moves over it, an
// annotation and empty page area. Each count runs in a process of its own with the window left
// alive at the end, so heaptrack's "still allocated at the end" is the heap the gestures left:
// 1,000 presses must leave it where ten left it, and so must 10,000 moves.
//
// Beside it, the scale of the pointer figures: `mutool draw -r 96` of the same page (MuPDF's own
// rendering time), run with the pointer cases (`vellumor_bench pointer`) so the hover and drag
// figures stand beside it in one run.
//
// Run: build-rel/bench/vellumor_bench pointer
#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "CrowdedPage.h"
#include "app/MainForm.h"
#include "interaction/PointerRelease.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

fs::path WriteCrowdedPage(const fs::path& dir, int annotations) {
  const fs::path file = dir / ("crowded" + std::to_string(annotations) + ".pdf");
  const std::string bytes = bench::CrowdedPointerPage(annotations);
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return {};
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return file;
}

// Presses, then moves, on the page at 100 % in a 1000 x 800 window; the window is left alive.
static bench::RegisterWorker gestures("pointer_gestures", [](const std::vector<std::string>& args) {
  if (args.size() != 3) return 2;
  const int presses = std::stoi(args[1]), moves = std::stoi(args[2]);
  vellumor::TMainForm* form = bench::ShownEditWindow(args[0]);
  if (!form) return 1;
  form->PaintBox1->repaint();
  QApplication::processEvents();
  const vellumor::TPageRec& page = form->pages[0];
  const double s = form->ViewDpi() / 72.0;
  auto at = [&](double x, double y) {
    return QPoint(page.paintposx + static_cast<int>(x * s), page.paintposy + page.pixheight - static_cast<int>(y * s));
  };
  const QPoint bottom = at(30, 30), empty = at(580, 60), annotation = at(110, 703);
  int selected = 0;
  for (int i = 0; i < presses; ++i) {
    form->inzeigerselect = form->incanmoveselectedobjects = form->inmoveselectedobjects = false;
    const QPoint where = i % 2 ? empty : bottom;  // select, then deselect
    form->PaintBox1MouseDown(Qt::LeftButton, Qt::NoModifier, where.x(), where.y());
    vellumor::PaintBox1MouseUp(*form, Qt::LeftButton, Qt::NoModifier, where.x(), where.y());
    QApplication::processEvents();
    if (i % 2 == 0)
      for (uint32_t k = 0; k < form->texte.Count(); ++k)
        if (form->texte[k].selected) {
          ++selected;
          break;
        }
  }
  for (int i = 0; i < moves; ++i) {
    const QPoint where = (i % 3 == 0 ? bottom : i % 3 == 1 ? annotation : empty) + QPoint(0, i % 2);
    form->PaintBox1MouseMove(Qt::NoModifier, where.x(), where.y());
    QApplication::processEvents();
  }
  // How many of the selecting presses selected an object: else the presses measured nothing.
  bench::PrintFigure("selected", selected);
  vellumor::SetModalResponder({});
  return 0;
});

static bench::Register heap("pointer_heaptrack_1000_presses_10000_moves", [] {
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const fs::path file = WriteCrowdedPage(dir, 200);
  struct Run {
    int presses, moves;
    bench::HeapRun heap;
  };
  std::vector<Run> runs = {{10, 10, {}}, {1010, 10, {}}, {10, 10010, {}}};
  for (Run& r : runs) {
    r.heap = bench::Heaptrack(
        bench::WorkerCommand("pointer_gestures", {file.string(), std::to_string(r.presses), std::to_string(r.moves)}),
        dir, "gestures" + std::to_string(r.presses) + "-" + std::to_string(r.moves));
    const std::string what = std::to_string(r.presses) + " presses, " + std::to_string(r.moves) + " moves";
    if (!r.heap.ok) {
      bench::Report("pointer heaptrack: failed at " + what, 0, "");
      return uint64_t{0};
    }
    const int selected = static_cast<int>(bench::ReadFigure(r.heap.out, "selected"));
    bench::Report("heap at the end after " + what + " (MB)", r.heap.leakedmb, "MB",
                  "peak " + std::to_string(r.heap.peakmb).substr(0, 6) + " MB; " + std::to_string(selected) + " of " +
                      std::to_string(r.presses / 2) + " presses selected");
  }
  bench::Report("heap growth from 10 to 1,010 select/deselect presses (KB, heaptrack)",
                (runs[1].heap.leakedmb - runs[0].heap.leakedmb) * 1e3, "KB", "goal: none");
  bench::Report("heap growth from 10 to 10,010 hover moves (KB, heaptrack)",
                (runs[2].heap.leakedmb - runs[0].heap.leakedmb) * 1e3, "KB", "goal: none");
  bench::Report("heap peak growth, 1,000 presses / 10,000 moves (KB)", (runs[1].heap.peakmb - runs[0].heap.peakmb) * 1e3,
                "KB", std::to_string((runs[2].heap.peakmb - runs[0].heap.peakmb) * 1e3).substr(0, 6) + " KB for the moves");
  return uint64_t{1};
});

// MuPDF's rendering time for the pointer page at 96 dpi ("total" of `mutool draw -s t`), best
// of five: the scale the hover and drag figures are set against.
static bench::Register scale("pointer_page_mutool_draw_96dpi", [] {
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  double best = 1e30;
  for (const int annotations : {200, 100}) {
    const fs::path file = WriteCrowdedPage(dir, annotations);
    best = 1e30;
    for (int round = 0; round < 5; ++round) {
      const bench::ChildRun mu =
          bench::RunChild({"sh", "-c", "mutool draw -s t -r 96 -F pam -o /dev/null '" + file.string() + "' 2>&1"});
      if (const double ms = bench::MutoolTotalMs(mu.out); ms > 0) best = std::min(best, ms);
    }
    if (best < 1e30)
      bench::Report("pointer page (1,000 objects, " + std::to_string(annotations) + " annotations): mutool draw -r 96 (ms)",
                    best, "ms", "scale of the hover and drag figures");
  }
  return uint64_t{1};
});

}  // namespace
