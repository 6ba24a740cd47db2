// Rotate... and Undo on the selection, over and over, and the heap: a commit holds the old and
// the new content only, and Undo gives the old back, so 1,000 cycles must leave the heap where
// ten left it. Each count runs in a process of its own under heaptrack, which leaves the window
// and its document alive at the end, so "still allocated at the end" is what the cycles left.
//
// Run: build-rel/bench/vellumor_bench transform_heap
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/ObjectValueDialogs.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

// The window left alive at the end on purpose (see above).
static bench::RegisterWorker rotateUndo("transform_rotate_undo", [](const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  const int count = std::stoi(args[1]);
  vellumor::TMainForm* form = bench::ShownEditWindow(args[0]);
  if (!form) return 1;
  // The page is interpreted when it is first drawn.
  form->PaintBox1->repaint();
  QApplication::processEvents();
  vellumor::SetModalResponder([](const vellumor::ModalRequest& r) {
    if (auto* rotate = dynamic_cast<vellumor::TRotateForm*>(r.dialog)) rotate->WinkelEd->setValue(90);
    return r.kind == vellumor::ModalRequest::Dialog ? int(QDialog::Accepted) : int(QMessageBox::Ok);
  });
  const std::vector<uint8_t> before = form->pages[0].content.Bytes();
  int rotated = 0;
  for (int i = 0; i < count; ++i) {
    bench::SelectAllOfPage1(*form);
    const std::vector<uint8_t> start = form->pages[0].content.Bytes();
    form->Act(QStringLiteral("RotateAction"))->trigger();
    if (form->pages[0].content.Bytes() != start) ++rotated;
    form->EditUndogobacktothesavedstate1->trigger();
    QApplication::processEvents();
  }
  bench::PrintFigure("rotated", rotated);
  bench::PrintFigure("restored", form->pages[0].content.Bytes() == before ? 1 : 0);
  bench::PrintFigure("undolevels", form->pages[0].undolevels);
  bench::PrintFigure("objects", form->texte.Count());
  vellumor::SetModalResponder({});
  return 0;
});

static bench::Register heap("transform_heap_1000_rotate_undo", [] {
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const fs::path file = bench::WriteBenchFile(dir, "rotate.pdf", bench::RunsAndRectanglesPage("block"));
  return uint64_t{bench::ReportHeapCycles("transform_rotate_undo", file, dir, "Rotate/Undo", "rotated", {10, 1000})};
});

}  // namespace
