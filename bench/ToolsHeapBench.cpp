// The vector tool's rectangle added by two presses and taken back by Undo, over and over, and the
// heap: 1,000 cycles must leave it where ten left it. Each count runs in a process of its own
// under heaptrack, which leaves the window alive at the end, so "still allocated at the end" is
// what the cycles left. Beside it "Delete area on all pages" of the graphics tool over all of
// GeoTopo's 117 pages, against `mutool trace` of the file (goal: at most 1x).
//
// Run: build-rel/bench/vellumor_bench tools_heap
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "interaction/PointerRelease.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

QPoint HeapViewPoint(vellumor::TMainForm& form, double x, double y) {
  const vellumor::TPageRec& page = form.pages[static_cast<uint32_t>(form.PageEdValue() - 1)];
  const double s = form.ViewDpi() / 72.0;
  return QPoint(page.paintposx + static_cast<int>(x * s), page.paintposy + page.pixheight - static_cast<int>(y * s));
}

void HeapClick(vellumor::TMainForm& form, QPoint at) {
  form.PaintBox1MouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
  vellumor::PaintBox1MouseUp(form, Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
  QApplication::processEvents();
}

vellumor::TMainForm* HeapWindow(const fs::path& file) {
  vellumor::TMainForm* form = bench::ShownEditWindow(file);
  if (!form) return nullptr;
  form->PaintBox1->repaint();
  QApplication::processEvents();
  vellumor::SetModalResponder([](const vellumor::ModalRequest& r) {
    return r.kind == vellumor::ModalRequest::Dialog ? int(QDialog::Accepted) : int(QMessageBox::Ok);
  });
  return form;
}

// The window left alive at the end on purpose (see above).
static bench::RegisterWorker addUndo("tools_add_undo", [](const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  const int count = std::stoi(args[1]);
  vellumor::TMainForm* form = HeapWindow(args[0]);
  if (!form) return 1;
  form->ToolCommand(form->Act(QStringLiteral("AddVektorBtn")));
  form->ShapeButtonClick(4);
  const std::vector<uint8_t> before = form->pages[0].content.Bytes();
  int added = 0;
  for (int i = 0; i < count; ++i) {
    HeapClick(*form, HeapViewPoint(*form, 200, 200));
    form->PaintBox1MouseMove(Qt::NoModifier, HeapViewPoint(*form, 250, 250).x(), HeapViewPoint(*form, 250, 250).y());
    HeapClick(*form, HeapViewPoint(*form, 300, 300));
    if (form->pages[0].content.Bytes() != before) ++added;
    form->EditUndogobacktothesavedstate1->trigger();
    QApplication::processEvents();
  }
  bench::PrintFigure("added", added);
  bench::PrintFigure("restored", form->pages[0].content.Bytes() == before ? 1 : 0);
  vellumor::SetModalResponder({});
  return 0;
});

static bench::Register toolsheap("tools_heap_1000_add_undo", [] {
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const fs::path file = bench::WriteBenchFile(dir, "add.pdf", minipdf::HelveticaPage("BT /F1 12 Tf 72 700 Td (page) Tj ET\n"));
  return uint64_t{bench::ReportHeapCycles("tools_add_undo", file, dir, "add/Undo", "added", {10, 1000})};
});

static bench::Register allpages("tools_delete_area_all_pages_geotopo", [] {
  const fs::path geotopo = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  if (!fs::exists(geotopo)) return uint64_t{0};
  std::vector<double> traces;
  for (int round = 0; round < 3; ++round)
    traces.push_back(bench::RunMeasured({"sh", "-c", "mutool trace '" + geotopo.string() + "' >/dev/null"}).seconds * 1000);
  const double trace = bench::MedianOf(traces);
  bench::Report("mutool trace of GeoTopo's 117 pages (ms, median of 3)", trace, "ms", "peer");
  std::vector<double> times;
  for (int round = 0; round < 3; ++round) {
    vellumor::TMainForm* form = HeapWindow(geotopo);
    if (!form) return uint64_t{0};
    form->ToolCommand(form->Act(QStringLiteral("DeleteAreaOnAllPages")));
    // The band over the whole page: a click at one corner, then one at the other does the work.
    const QPoint a = HeapViewPoint(*form, 1, 1), b = HeapViewPoint(*form, 590, 835);
    HeapClick(*form, a);
    form->PaintBox1MouseMove(Qt::NoModifier, b.x(), b.y());
    times.push_back(bench::BestSeconds(1, [&] { HeapClick(*form, b); }) * 1000);
    vellumor::SetModalResponder({});
    delete form;
  }
  const double ms = bench::MedianOf(times);
  bench::Report("Delete area on all pages over GeoTopo (ms, median of 3)", ms, "ms",
                trace > 0 ? "goal <= 1x mutool trace (" + std::to_string(ms / trace).substr(0, 4) + "x)" : "");
  return uint64_t{1};
});

}  // namespace
