// Saving the 14,040-page file unchanged, side by side with qpdf writing the same file (with its
// default object streams, and without them). The probe opens the file the way the application
// does and saves it (--save); its time less the pages it interprets for its report is the opening
// and the save, and less the same probe run without the save, the save's own share. Heap peaks come from heaptrack, for ours and qpdf's alike.
//
// Run: build-rel/bench/vellumor_bench save   (pdfprobe must be built; heaptrack for the heap)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Bench.h"

namespace fs = std::filesystem;

namespace {

static bench::Register save14040("save_14040_pages_vs_qpdf", [] {
  const fs::path file = bench::PagesFile14040();
  if (file.empty()) return uint64_t{0};
  const fs::path probe = bench::ProbePath();
  if (probe.empty()) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-savebench";
  fs::create_directories(dir);
  const std::vector<std::string> ours = {probe.string(), "--save", dir.string(), file.string()};
  const std::vector<std::string> openonly = {probe.string(), file.string()};
  const std::vector<std::string> qpdf = {"qpdf", file.string(), (dir / "qpdf.pdf").string()};
  const std::vector<std::string> qpdfplain = {"qpdf", "--object-streams=disable", file.string(),
                                              (dir / "qpdf-plain.pdf").string()};
  bench::ChildRun saved = bench::RunMeasured(ours);
  const bench::ChildRun opened = bench::RunMeasured(openonly);
  const bench::ChildRun q = bench::RunMeasured(qpdf);
  const bench::ChildRun qp = bench::RunMeasured(qpdfplain);
  const bool ok = saved.status == 0 && saved.out.find("\"save\":{") != std::string::npos &&
                  saved.out.find("\"result\":1") != std::string::npos;
  const double savedtime = saved.seconds - bench::ProbeInterpretSeconds(saved.out);
  const double openedtime = opened.seconds - bench::ProbeInterpretSeconds(opened.out);
  bench::Report("save 14040 pages: open + save (s)", savedtime, "s", ok ? "" : "NOT SAVED");
  bench::Report("save 14040 pages: open alone (s)", openedtime, "s");
  bench::Report("save 14040 pages: qpdf in out (s)", q.seconds, "s");
  bench::Report("save 14040 pages: qpdf --object-streams=disable (s)", qp.seconds, "s");
  bench::Report("save 14040 pages: time ratio to qpdf", savedtime / q.seconds, "x", "goal <= 1");
  bench::Report("save 14040 pages: time ratio to qpdf plain", savedtime / qp.seconds, "x", "goal <= 1");
  bench::Report("save 14040 pages: peak RSS open + save (MB)", saved.peak_kb / 1024.0, "MB");
  bench::Report("save 14040 pages: peak RSS open alone (MB)", opened.peak_kb / 1024.0, "MB");
  bench::Report("save 14040 pages: peak RSS qpdf (MB)", q.peak_kb / 1024.0, "MB");
  const double heapours = bench::HeapPeakMB(ours, dir, "ours");
  const double heapqpdf = bench::HeapPeakMB(qpdf, dir, "qpdf");
  if (heapours > 0 && heapqpdf > 0) {
    bench::Report("save 14040 pages: heap peak ours (MB)", heapours, "MB");
    bench::Report("save 14040 pages: heap peak qpdf (MB)", heapqpdf, "MB");
    bench::Report("save 14040 pages: heap ratio", heapours / heapqpdf, "x", "goal <= 1.5");
  }
  return static_cast<uint64_t>(fs::file_size(file));
});

}  // namespace
