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

// Forty text runs and forty rectangles, so a cycle restyles eighty objects.
std::string RecolourUndoPage() {
  std::string content;
  for (int i = 0; i < 40; ++i) {
    const int x = 60 + (i % 8) * 60, y = 100 + (i / 8) * 100;
    content += "BT /F1 10 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (run " + std::to_string(i) +
               ") Tj ET\n";
    content += "0.2 0.4 0.8 rg " + std::to_string(x) + " " + std::to_string(y + 30) + " 40 20 re f\n";
  }
  return minipdf::HelveticaPage(content);
}

// The window left alive at the end on purpose (see above).
static bench::RegisterWorker recolourUndo("restyle_recolour_undo", [](const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  const int count = std::stoi(args[1]);
  bench::EnsureApplication();
  auto* form = new vellumor::TMainForm;
  form->resize(1000, 800);
  form->show();
  form->PageControl2->setCurrentIndex(1);
  if (!bench::OpenInWindow(*form, args[0])) return 1;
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
  const fs::path file = dir / "recolour.pdf";
  {
    const std::string bytes = RecolourUndoPage();
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  struct Run {
    int cycles;
    bench::HeapRun heap;
  };
  std::vector<Run> runs = {{10, {}}, {1000, {}}};
  for (Run& r : runs) {
    r.heap = bench::Heaptrack(bench::WorkerCommand("restyle_recolour_undo", {file.string(), std::to_string(r.cycles)}),
                              dir, "recolour" + std::to_string(r.cycles));
    if (!r.heap.ok) {
      bench::Report("recolour/undo: heaptrack failed", r.cycles, "cycles");
      return uint64_t{0};
    }
    const int recoloured = static_cast<int>(bench::ReadFigure(r.heap.out, "recoloured"));
    const std::string note = std::to_string(recoloured) + " of " + std::to_string(r.cycles) + " recoloured (" +
                             std::to_string(static_cast<int>(bench::ReadFigure(r.heap.out, "objects"))) +
                             " objects); " +
                             (bench::ReadFigure(r.heap.out, "restored") == 1 ? "content restored" : "CONTENT NOT RESTORED");
    bench::Report("heap at the end after " + std::to_string(r.cycles) + " recolour/Undo cycles (MB)", r.heap.leakedmb,
                  "MB", note);
  }
  bench::Report("heap growth 10 -> 1,000 recolour/Undo cycles (KB)",
                (runs[1].heap.leakedmb - runs[0].heap.leakedmb) * 1e3, "KB", "goal: about 0");
  bench::Report("heap peak at 1,000 cycles (MB)", runs[1].heap.peakmb, "MB");
  return uint64_t{1};
});

}  // namespace
