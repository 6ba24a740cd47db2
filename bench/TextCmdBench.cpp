// The text commands on whole runs, side by side:
//   - "Merge text objects next to each other..." over the 117-page GeoTopo and its save, whole
//     process (opening included), against `gs -o out.pdf -sDEVICE=pdfwrite` of it; the heap peak
//     (heaptrack) against pdfprobe interpreting the same file page by page;
//   - "Count characters..." over GeoTopo, whole process, against `pdftotext | wc -m`;
//   - the same merge and save without a window (`pdfprobe --no-interpret --textcmd merge`): its
//     time beside gs and its heap peak against the probe's page-by-page interpretation;
//   - justifying 1,000 selected runs of one page (one splice pass, one interpretation) against
//     `mutool draw -r 96` of that page.
// Goals: merge and save <= 1x gs, heap <= 1.1x the interpretation; count <= 1x pdftotext;
// justify <= 1x mutool.
//
// Run: build-rel/bench/vellumor_bench textcmd   (gs, pdftotext, mutool; heaptrack for the heap)
#include <QApplication>
#include <QDoubleSpinBox>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

fs::path GeoTopoFile() { return bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf"; }

std::string Ratio(double a, double b) { return b > 0 ? std::to_string(a / b).substr(0, 4) + "x" : "-"; }

// args: FILE, then "merge OUT" or "count". The window is not shown (as pdfprobe's); prints the
// command's own seconds.
static bench::RegisterWorker textcmdworker("textcmd", [](const std::vector<std::string>& args) {
  if (args.size() < 2) return 2;
  bench::EnsureApplication();
  vellumor::gdi::SetScreenLogPixels(96);
  auto* form = new vellumor::TMainForm;  // left alive: Qt's globals may go first at exit
  form->setAttribute(Qt::WA_DontShowOnScreen);
  if (!bench::OpenInWindow(*form, args[0])) return 1;
  const auto a = std::chrono::steady_clock::now();
  if (args[1] == "merge" && args.size() == 3) {
    form->MergeTextActionExecute();
    form->notrealsave = 1;
    if (form->SaveDocumentTo(args[2], false) != 1) return 1;
  } else if (args[1] == "count") {
    form->CountCharacterActionExecute();
    bench::PrintFigure("characters", static_cast<double>(form->countedcharacters));
  } else {
    return 2;
  }
  bench::PrintFigure("seconds", bench::Seconds(a, std::chrono::steady_clock::now()));
  return 0;
});

static bench::Register merge("textcmd_merge_count_geotopo_vs_gs_pdftotext", [] {
  const fs::path file = GeoTopoFile();
  if (!fs::exists(file)) {
    bench::Report("textcmd: GeoTopo missing", 0, "");
    return uint64_t{0};
  }
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const std::string ours = (dir / "merged.pdf").string();
  std::vector<double> oursec, ourcmd, gssec;
  for (int round = 0; round < 3; ++round) {
    const bench::ChildRun run = bench::RunMeasured(bench::WorkerCommand("textcmd", {file.string(), "merge", ours}));
    if (run.status != 0) {
      bench::Report("textcmd: merge failed", run.status, "");
      return uint64_t{0};
    }
    oursec.push_back(run.seconds);
    ourcmd.push_back(bench::ReadFigure(run.out, "seconds"));
    gssec.push_back(bench::RunMeasured({"gs", "-q", "-o", (dir / "gs.pdf").string(), "-sDEVICE=pdfwrite", file.string()})
                        .seconds);
  }
  const double o = bench::MedianOf(oursec), g = bench::MedianOf(gssec);
  const bool checked = bench::RunChild({"qpdf", "--check", ours}).status == 0;
  bench::Report("textcmd GeoTopo: merge and save, whole process (s, median of 3)", o, "s",
                "the command alone " + std::to_string(bench::MedianOf(ourcmd)).substr(0, 5) + " s" +
                    (checked ? "" : "; qpdf --check FAILED"));
  bench::Report("textcmd GeoTopo: gs -sDEVICE=pdfwrite (s, median of 3)", g, "s", "peer");
  bench::Report("textcmd GeoTopo: merge and save ratio", o / g, "x", "goal <= 1");

  const fs::path probe = bench::WindowProbePath();
  // The merge without a window: the probe opens the file without interpreting its pages, and the
  // walk reads one page at a time.
  const std::vector<std::string> probemerge =
      probe.empty() ? std::vector<std::string>{}
                    : std::vector<std::string>{probe.string(), "--no-interpret", "--textcmd", "merge", "--save",
                                               (dir / "probe-merge").string(), file.string()};
  if (!probemerge.empty()) {
    std::vector<double> probesec;
    for (int round = 0; round < 3; ++round) probesec.push_back(bench::RunMeasured(probemerge).seconds);
    const double m = bench::MedianOf(probesec);
    const fs::path written = dir / "probe-merge" / (file.stem().string() + "-textcmd.pdf");
    const bool probechecked = bench::RunChild({"qpdf", "--check", written.string()}).status == 0;
    bench::Report("textcmd GeoTopo: pdfprobe --no-interpret --textcmd merge and save, whole process (s, median of 3)",
                  m, "s", probechecked ? "" : "qpdf --check FAILED");
    bench::Report("textcmd GeoTopo: pdfprobe merge and save ratio to gs", m / g, "x", "goal <= 1");
  }

  const bench::HeapRun mergeheap =
      bench::Heaptrack(bench::WorkerCommand("textcmd", {file.string(), "merge", ours}), dir, "merge");
  const bench::HeapRun probeheap =
      probe.empty() ? bench::HeapRun{} : bench::Heaptrack({probe.string(), file.string()}, dir, "probe");
  // The window's own heap (menus, icons, dialogs) is not the probe's: the count walks the pages
  // in the same window holding one page at a time, the window's like-for-like reference; the
  // probe's merge is the probe's.
  const bench::HeapRun countheap = bench::Heaptrack(bench::WorkerCommand("textcmd", {file.string(), "count"}), dir, "count");
  const bench::HeapRun probemergeheap = probemerge.empty() ? bench::HeapRun{} : bench::Heaptrack(probemerge, dir, "probemerge");
  if (probemergeheap.ok && probeheap.ok) {
    bench::Report("textcmd GeoTopo: heap peak of pdfprobe --no-interpret --textcmd merge and save (MB)",
                  probemergeheap.peakmb, "MB");
    bench::Report("textcmd GeoTopo: pdfprobe merge heap ratio to its page-by-page interpretation",
                  probemergeheap.peakmb / probeheap.peakmb, "x", "goal <= 1.1");
  }
  if (mergeheap.ok && probeheap.ok && countheap.ok) {
    bench::Report("textcmd GeoTopo: heap peak of merge and save (MB)", mergeheap.peakmb, "MB");
    bench::Report("textcmd GeoTopo: heap peak of pdfprobe's page-by-page interpretation (MB)", probeheap.peakmb, "MB");
    bench::Report("textcmd GeoTopo: heap peak of the window counting page by page (MB)", countheap.peakmb, "MB");
    bench::Report("textcmd GeoTopo: heap ratio to pdfprobe", mergeheap.peakmb / probeheap.peakmb, "x", "goal <= 1.1");
    bench::Report("textcmd GeoTopo: heap ratio to the window's page-by-page walk", mergeheap.peakmb / countheap.peakmb, "x");
  }

  std::vector<double> countsec, countcmd, textsec;
  double characters = 0;
  for (int round = 0; round < 3; ++round) {
    const bench::ChildRun run = bench::RunMeasured(bench::WorkerCommand("textcmd", {file.string(), "count"}));
    countsec.push_back(run.seconds);
    countcmd.push_back(bench::ReadFigure(run.out, "seconds"));
    characters = bench::ReadFigure(run.out, "characters");
    textsec.push_back(bench::RunMeasured({"sh", "-c", "pdftotext '" + file.string() + "' - | wc -m"}).seconds);
  }
  const double c = bench::MedianOf(countsec), t = bench::MedianOf(textsec);
  bench::Report("textcmd GeoTopo: count characters, whole process (s, median of 3)", c, "s",
                "the command alone " + std::to_string(bench::MedianOf(countcmd)).substr(0, 5) + " s, " +
                    std::to_string(static_cast<long long>(characters)) + " characters");
  bench::Report("textcmd GeoTopo: pdftotext | wc -m (s, median of 3)", t, "s", "peer");
  bench::Report("textcmd GeoTopo: count ratio", c / t, "x", "goal <= 1");
  return static_cast<uint64_t>(fs::file_size(file));
});

static bench::Register justify("textcmd_justify_1000_runs_vs_mutool", [] {
  // 100 lines of ten runs each, ragged at both ends.
  std::string content = "BT /F1 9 Tf\n";
  for (int r = 0; r < 1000; ++r)
    content += "1 0 0 1 " + std::to_string(20 + (r % 10) * 55 + (r / 10) % 7) + " " +
               std::to_string(770 - (r / 10) * 7.5) + " Tm (word" + std::to_string(r) + ") Tj\n";
  content += "ET\n";
  QTemporaryDir dir;
  const fs::path file = bench::WriteBenchFile(dir.path().toStdString(), "runs.pdf", minipdf::HelveticaPage(content));
  bench::EnsureApplication();
  vellumor::TMainForm form;
  form.resize(1000, 800);
  form.show();
  if (!bench::OpenInWindow(form, file)) return uint64_t{0};
  form.zoomed->setValue(100);
  form.PaintBox1->repaint();
  QApplication::processEvents();
  // The command (measuring, one splice pass, one interpretation) apart from the repaint it asks
  // for, which draws the page as any edit's does.
  std::vector<double> times, painted;
  int32_t selected = 0;
  for (int round = 0; round < 7; ++round) {
    bench::SelectAllOfPage1(form);
    selected = 0;
    for (uint32_t i = 0; i < form.texte.Count(); ++i) selected += form.texte[i].selected ? 1 : 0;
    const int32_t mode = round % 2 == 0 ? 1 : 0;  // right, then back to the left
    const auto a = std::chrono::steady_clock::now();
    form.JustifyText(mode);
    const auto b = std::chrono::steady_clock::now();
    QApplication::processEvents();
    const auto c = std::chrono::steady_clock::now();
    times.push_back(bench::Seconds(a, b) * 1000);
    painted.push_back(bench::Seconds(a, c) * 1000);
  }
  const double ours = bench::MedianOf(times), withpaint = bench::MedianOf(painted), mu = bench::MutoolDrawBestMs(file);
  bench::Report("textcmd: justify the selected runs of a page (ms, median of 7)", ours, "ms",
                std::to_string(selected) + " runs selected");
  bench::Report("textcmd: the same with the repaint that follows (ms, median of 7)", withpaint, "ms");
  bench::Report("textcmd: mutool draw -r 96 of that page (ms, best of 3)", mu, "ms", "peer");
  bench::Report("textcmd: justify ratio", mu > 0 ? ours / mu : 0, "x", "goal <= 1 (" + Ratio(ours, mu) + ")");
  bench::Report("textcmd: justify and repaint ratio", mu > 0 ? withpaint / mu : 0, "x");
  return uint64_t{1000};
});

}  // namespace
