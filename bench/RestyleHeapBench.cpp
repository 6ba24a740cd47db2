// The line colour of the selection and Undo, over and over, and the heap: a restyle holds the old
// and the new content only, and Undo gives the old back, so 1,000 cycles must leave the heap where
// ten left it. Each count runs in a process of its own under heaptrack, which leaves the window
// and its document alive at the end, so "still allocated at the end" is what the cycles left.
//
// Run: build-rel/bench/vellumor_bench restyle_heap
#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

// The window left alive at the end on purpose (see above).
static bench::RegisterWorker recolourUndo("restyle_recolour_undo", [](const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  const int count = std::stoi(args[1]);
  vellumor::TMainForm* form = bench::ShownEditWindow(args[0]);
  if (!form) return 1;
  const std::vector<uint8_t> before = form->pages[0].content.Bytes();
  int recoloured = 0;
  for (int i = 0; i < count; ++i) {
    bench::SelectAllOfPage1(*form);
    const std::vector<uint8_t> start = form->pages[0].content.Bytes();
    form->SetColor1(i % 2 ? 0x0000FF : 0x00FF00, 0, true, false);
    if (form->pages[0].content.Bytes() != start) ++recoloured;
    form->EditUndogobacktothesavedstate1->trigger();
    QApplication::processEvents();
  }
  bench::PrintFigure("recoloured", recoloured);
  bench::PrintFigure("restored", form->pages[0].content.Bytes() == before ? 1 : 0);
  bench::PrintFigure("objects", form->texte.Count());
  return 0;
});

static bench::Register heap("restyle_heap_1000_recolour_undo", [] {
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const fs::path file = bench::WriteBenchFile(dir, "recolour.pdf", bench::RunsAndRectanglesPage("run"));
  return uint64_t{bench::ReportHeapCycles("restyle_recolour_undo", file, dir, "recolour/Undo", "recoloured", {10, 1000})};
});

}  // namespace
