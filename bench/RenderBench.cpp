// Rendering every page of the 117-page pdfLaTeX file of the corpus at 96 dpi, side by side with
// `mutool draw -s t -r 96 -F pam -o /dev/null` on the same file. Our time is the sum of the
// probe's per-page render times (PaintPage into the picture destination; start-up and opening
// excluded), MuPDF's the total its timing statistics print. Peak memory of both is measured as
// the child process's maximum resident set size.
//
// Run: build/bench/vellumor_bench render   (pdfprobe must be built: build/tests/pdfprobe)
#include <cstdio>
#include <filesystem>
#include <string>

#include "Bench.h"

namespace fs = std::filesystem;

namespace {

static bench::Register render117("render_117_pages_96dpi_vs_mutool", [] {
  const fs::path file = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  const fs::path probe = bench::WindowProbePath();
  if (probe.empty() || !fs::exists(file)) return uint64_t{0};
  const fs::path out = fs::temp_directory_path() / "vellumor-renderbench";
  fs::remove_all(out);
  bench::ChildRun ours = bench::RunMeasured({probe.string(), "--render", out.string(), "--dpi", "96", "--nowrite", file.string()});
  double rendered_ms = 0;
  int pages = 0;
  for (const double page : bench::ProbePageMs(ours.out)) {
    rendered_ms += page;
    ++pages;
  }
  bench::ChildRun mu = bench::RunMeasured(
      {"sh", "-c", "mutool draw -s t -r 96 -F pam -o /dev/null '" + file.string() + "' 2>&1"});
  const double mu_ms = bench::MutoolTotalMs(mu.out);
  bench::Report("render 117 pages at 96 dpi: vellumor (ms, in-process)", rendered_ms, "ms",
                pages == 117 ? "" : "pages rendered: " + std::to_string(pages));
  bench::Report("render 117 pages at 96 dpi: mutool draw (ms)", mu_ms, "ms");
  if (mu_ms > 0) bench::Report("render 117 pages: time ratio", rendered_ms / mu_ms, "x", "goal <= 1");
  bench::Report("render 117 pages: vellumor peak (MB)", ours.peak_kb / 1024.0, "MB");
  bench::Report("render 117 pages: mutool peak (MB)", mu.peak_kb / 1024.0, "MB");
  if (mu.peak_kb > 0)
    bench::Report("render 117 pages: memory ratio", static_cast<double>(ours.peak_kb) / mu.peak_kb, "x", "goal <= 1.5");
  fs::remove_all(out);
  return static_cast<uint64_t>(fs::file_size(file));
});

}  // namespace
