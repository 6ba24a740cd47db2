// Commits of the annotation property window and the heap: a value typed into a text field and
// committed by the window's timer, 1,000 times on one page. Each commit takes an undo level;
// the page keeps 20, so after the first 20 commits the heap must stop growing: 1,000 commits may
// grow it by at most those 20 levels. Each count runs in a process of its own under heaptrack,
// which leaves the window and its document alive at the end, so "still allocated at the end" is
// the heap the commits left.
//
// Run: build-rel/bench/vellumor_bench annotation_window
#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "annotations/AnnotationForm.h"
#include "annotations/AnnotationWindow.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "platform/ModalHook.h"

namespace fs = std::filesystem;

namespace {

// One page of 300 lines of text (so an undo level's copy of the content weighs something) and a
// text field, object 5.
std::string CommitsForm() {
  std::string content = "BT /F1 9 Tf 40 780 Td 11 TL\n";
  for (int i = 0; i < 300; ++i) content += "(line " + std::to_string(i) + " of the page that the undo levels copy) '\n";
  content += "ET\n";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) >> >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R] "
        "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (start) /Rect [50 650 250 670] /F 4 >>");
  return d.Build();
}

// The window left alive at the end on purpose (see above); prints the page's undo levels and the
// bytes their content copies hold.
static bench::RegisterWorker commits("annotation_window_commits", [](const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  const int count = std::stoi(args[1]);
  bench::EnsureApplication();
  auto* form = new vellumor::TMainForm;
  form->ShowPDFCheck->setChecked(false);
  form->CreateBackupCopyCheck->setChecked(false);
  if (!bench::OpenInWindow(*form, args[0])) return 1;
  form->pages.GetObject(0);
  form->SelectComment(0, -1000000, -1000000, Qt::NoModifier, true);
  for (int i = 0; i < count; ++i) {
    vellumor::AnnotationForm->KommentarMemo->setPlainText(QString::number(i));
    vellumor::Timer1Timer(*form);
  }
  const vellumor::TPageRec& page = form->pages[0];
  double undobytes = 0;
  for (const auto& level : page.undodata) undobytes += static_cast<double>(level.capacity());
  bench::PrintFigure("undolevels", page.undolevels);
  bench::PrintFigure("undobytes", undobytes);
  // 1 when the record holds the last value committed: else nothing was measured.
  const bool committed = QString::fromStdU16String((*page.annots)[0].text) == QString::number(count - 1);
  bench::PrintFigure("committed", committed ? 1 : 0);
  vellumor::SetModalResponder({});
  return 0;
});

static bench::Register heap("annotation_window_1000_commits_heap", [] {
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const fs::path file = dir / "commits.pdf";
  {
    const std::string bytes = CommitsForm();
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  struct Run {
    int commits;
    bench::HeapRun heap;
  };
  std::vector<Run> runs = {{10, {}}, {30, {}}, {1010, {}}};
  for (Run& r : runs) {
    r.heap = bench::Heaptrack(bench::WorkerCommand("annotation_window_commits", {file.string(), std::to_string(r.commits)}),
                              dir, "commits" + std::to_string(r.commits));
    if (!r.heap.ok) {
      bench::Report("annotation window commits: heaptrack failed", r.commits, "commits");
      return uint64_t{0};
    }
    const std::string note = std::string(bench::ReadFigure(r.heap.out, "committed") == 1 ? "" : "NOT COMMITTED; ") +
                             std::to_string(static_cast<int>(bench::ReadFigure(r.heap.out, "undolevels"))) +
                             " undo levels, their content copies " +
                             std::to_string(static_cast<int>(bench::ReadFigure(r.heap.out, "undobytes") / 1e3)) + " KB";
    bench::Report("heap at the end after " + std::to_string(r.commits) + " commits (MB)", r.heap.leakedmb, "MB", note);
  }
  const double tenthirty = (runs[1].heap.leakedmb - runs[0].heap.leakedmb) * 1e3;
  const double thirtyon = (runs[2].heap.leakedmb - runs[1].heap.leakedmb) * 1e3;
  const double tenon = (runs[2].heap.leakedmb - runs[0].heap.leakedmb) * 1e3;
  bench::Report("heap growth 10 -> 30 commits, ten more undo levels (KB)", tenthirty, "KB");
  bench::Report("heap growth 30 -> 1,010 commits, levels full (KB)", thirtyon, "KB", "goal: about 0");
  bench::Report("heap growth 10 -> 1,010 commits (KB)", tenon, "KB",
                "goal <= 20 undo levels (about " + std::to_string(static_cast<int>(2 * tenthirty)) + " KB)");
  bench::Report("heap peak at 1,010 commits (MB)", runs[2].heap.peakmb, "MB");
  return uint64_t{1};
});

}  // namespace
