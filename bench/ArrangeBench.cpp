// Deleting, copying and pasting, and aligning the pointer benchmarks' page with all 1,000
// objects selected, side by side with `mutool draw -r 96` of the page: Delete (one pass over the
// content, the interpretation and repaint after it), Copy then Paste (the clipboard's deep
// copies, the operator text of every object, the interpretation of the grown page) and Align to
// the left (the engine's mode 1). Goal: each at most one `mutool draw -r 96` of its page.
//
// Beside it the heap of Copy, Paste and Undo of a small page's selection, over and over: 100
// cycles must leave it where ten left it (each count in a heaptrack process of its own, the window
// left alive, so "still allocated at the end" is what the cycles left).
//
// Run: build-rel/bench/vellumor_bench arrange
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Bench.h"
#include "CrowdedPage.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

static bench::Register arrange1000("arrange_delete_copy_paste_align_1000_objects", [] {
  bench::EnsureApplication();
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "crowded.pdf";
  std::ofstream(file, std::ios::binary) << bench::CrowdedPointerPage(200);
  vellumor::TMainForm form;
  form.resize(1000, 800);
  form.show();
  form.PageControl2->setCurrentIndex(1);
  if (!bench::OpenInWindow(form, file)) return uint64_t{0};
  vellumor::SetModalResponder([](const vellumor::ModalRequest&) { return int(QMessageBox::Ok); });
  const double mu = bench::MutoolDrawBestMs(file);
  bench::Report("mutool draw -r 96 of the pointer page (ms, best of 3)", mu, "ms", "peer");
  struct Command {
    const char* what;
    std::function<void()> run;
    int undos;
  };
  auto act = [&form](const char* name) { form.Act(QString::fromLatin1(name))->trigger(); };
  const Command commands[] = {
      {"Delete of all 1,000", [&] { act("EditDelete1"); }, 1},
      {"Copy, then Paste of all 1,000", [&] {
         act("EditCopy1");
         act("EditPaste1");
       }, 1},
      {"Align to the left of all 1,000", [&] { act("AlignObjectsLeft"); }, 1},
  };
  for (const Command& c : commands) {
    std::vector<double> times;
    int changed = 0;  // rounds that changed the content: a disabled command times nothing
    for (int round = 0; round < 5; ++round) {
      bench::SelectAllOfPage1(form);
      const std::vector<uint8_t> start = form.pages[0].content.Bytes();
      times.push_back(bench::BestSeconds(1, [&] {
                        c.run();
                        form.PaintBox1->repaint();
                      }) * 1000);
      if (form.pages[0].content.Bytes() != start) ++changed;
      for (int u = 0; u < c.undos; ++u) form.EditUndogobacktothesavedstate1->trigger();
    }
    const double ms = bench::MedianOf(times);
    bench::Report(std::string(c.what) + " (ms, median, repaint included)", ms, "ms",
                  std::to_string(changed) + " of 5 rounds changed the page; " +
                      (mu > 0 ? "goal <= 1x mutool (" + std::to_string(ms / mu).substr(0, 4) + "x)" : ""));
  }
  vellumor::SetModalResponder({});
  return uint64_t{1000};
});

// The window left alive at the end on purpose (see above).
static bench::RegisterWorker copyPasteUndo("arrange_copy_paste_undo", [](const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  const int count = std::stoi(args[1]);
  vellumor::TMainForm* form = bench::ShownEditWindow(args[0]);
  if (!form) return 1;
  vellumor::SetModalResponder([](const vellumor::ModalRequest&) { return int(QMessageBox::Ok); });
  bench::SelectAllOfPage1(*form);
  const std::vector<uint8_t> before = form->pages[0].content.Bytes();
  int pasted = 0;
  for (int i = 0; i < count; ++i) {
    bench::SelectAllOfPage1(*form);
    form->Act(QStringLiteral("EditCopy1"))->trigger();
    form->Act(QStringLiteral("EditPaste1"))->trigger();
    form->PaintBox1->repaint();
    if (form->pages[0].content.Bytes() != before) ++pasted;
    form->EditUndogobacktothesavedstate1->trigger();
    QApplication::processEvents();
  }
  bench::PrintFigure("pasted", pasted);
  bench::PrintFigure("restored", form->pages[0].content.Bytes() == before ? 1 : 0);
  vellumor::SetModalResponder({});
  return 0;
});

static bench::Register arrangeheap("arrange_heap_copy_paste_undo", [] {
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const fs::path file = bench::WriteBenchFile(
      dir, "copy.pdf",
      minipdf::HelveticaPage("BT /F1 12 Tf 72 700 Td (One) Tj ET\nBT /F1 12 Tf 72 680 Td (Two) Tj ET\n"
                             "0 0 1 RG 2 w 72 600 m 300 600 l S\n1 0 0 rg 72 400 100 100 re f\n"));
  return uint64_t{bench::ReportHeapCycles("arrange_copy_paste_undo", file, dir, "Copy/Paste/Undo", "pasted", {10, 100})};
});

}  // namespace
