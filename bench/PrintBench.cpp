// Printing and page icons, side by side with Poppler on the same 100 pages (the first 100 of the
// 117-page pdfLaTeX file of the corpus, cut out with qpdf):
// - every page through the print command at 150 dpi into a PDF file (the probe's --print:
//   100 %, each sheet the size of its page) against `pdftoppm -r 150 -png`; goal: within 2x,
//   peak memory one page's worth;
// - "Read in all page icons" (the probe's --icons) against `pdftoppm -scale-to 64 -png`; goal:
//   within 1.5x.
// Our times are the probe's in-process times (start-up and opening excluded); Poppler's are the
// whole runs. Peak memory is each child's maximum resident set size.
//
// Run: build/bench/vellumor_bench print   (pdfprobe must be built: build/tests/pdfprobe)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Bench.h"

namespace fs = std::filesystem;

namespace {

// The first 100 pages of the corpus's 117-page file, or empty when it cannot be made.
fs::path HundredPages(const fs::path& folder) {
  const fs::path file = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  const fs::path out = folder / "hundred.pdf";
  if (!fs::exists(file)) return {};
  bench::RunMeasured({"qpdf", "--empty", "--pages", file.string(), "1-100", "--", out.string()});
  return fs::exists(out) ? out : fs::path();
}

double ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

static bench::Register print100("print_100_pages_150dpi_vs_pdftoppm", [] {
  const fs::path probe = bench::WindowProbePath();
  const fs::path folder = fs::temp_directory_path() / "vellumor-printbench";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = HundredPages(folder);
  if (probe.empty() || file.empty()) return uint64_t{0};
  bench::ChildRun ours =
      bench::RunMeasured({probe.string(), "--print", (folder / "printed").string(), "--dpi", "150", file.string()});
  double print_ms = 0;
  if (const auto m = testsupport::RegexSearch(ours.out, "\"print\":\\{[^}]*\"ms\":([0-9.]+)")) print_ms = std::stod((*m)[1]);
  const auto start = std::chrono::steady_clock::now();
  bench::ChildRun pop = bench::RunMeasured({"pdftoppm", "-r", "150", "-png", file.string(), (folder / "pop").string()});
  const double pop_ms = ElapsedMs(start);
  bench::Report("print 100 pages at 150 dpi: vellumor (ms, in-process)", print_ms, "ms");
  bench::Report("print 100 pages at 150 dpi: pdftoppm -r 150 -png (ms)", pop_ms, "ms");
  if (pop_ms > 0) bench::Report("print 100 pages: time ratio", print_ms / pop_ms, "x", "goal <= 2");
  bench::Report("print 100 pages: vellumor peak (MB)", ours.peak_kb / 1024.0, "MB");
  bench::Report("print 100 pages: pdftoppm peak (MB)", pop.peak_kb / 1024.0, "MB");
  const uint64_t size = fs::file_size(file);
  fs::remove_all(folder);
  return size;
});

static bench::Register icons100("page_icons_100_pages_vs_pdftoppm", [] {
  const fs::path probe = bench::WindowProbePath();
  const fs::path folder = fs::temp_directory_path() / "vellumor-iconbench";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path file = HundredPages(folder);
  if (probe.empty() || file.empty()) return uint64_t{0};
  bench::ChildRun ours = bench::RunMeasured({probe.string(), "--icons", file.string()});
  double icons_ms = 0;
  int icons = 0;
  if (const auto m = testsupport::RegexSearch(ours.out, "\"icons\":\\{\"count\":(\\d+),\"ms\":([0-9.]+)")) {
    icons = std::stoi((*m)[1]);
    icons_ms = std::stod((*m)[2]);
  }
  const auto start = std::chrono::steady_clock::now();
  bench::RunMeasured({"pdftoppm", "-scale-to", "64", "-png", file.string(), (folder / "icon").string()});
  const double pop_ms = ElapsedMs(start);
  bench::Report("page icons of 100 pages: vellumor (ms, in-process)", icons_ms, "ms",
                icons == 100 ? "" : "icons made: " + std::to_string(icons));
  bench::Report("page icons of 100 pages: pdftoppm -scale-to 64 (ms)", pop_ms, "ms");
  if (pop_ms > 0) bench::Report("page icons: time ratio", icons_ms / pop_ms, "x", "goal <= 1.5");
  const uint64_t size = fs::file_size(file);
  fs::remove_all(folder);
  return size;
});

}  // namespace
