// "Repair opened file" and the save after it on GeoTopo, side by side with mutool clean -s
// (which also writes every content stream anew). The probe opens the file the way the
// application does, regenerates every page and saves (--repair), without interpreting the pages
// for its report (--no-interpret): the run is the opening, the repair and the save, from the
// process's start to its end. The heap peak of that run against the probe's opening alone shows
// what the repair holds beyond the open document: one page's objects at a time.
//
// The same for one heavy page (65,869 strokes) and for the corpus's heaviest page, against mutool
// clean -s and qpdf's normalized content; the heap beyond the opening against the page's content
// bytes.
//
// Run: build-rel/bench/vellumor_bench repair   (pdfprobe must be built; heaptrack for the heap)
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Bench.h"
#include "HeavyPages.h"

namespace fs = std::filesystem;

namespace {

static bench::Register repairgeotopo("repair_geotopo_vs_mutool_clean", [] {
  const fs::path file = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  if (!fs::exists(file)) return uint64_t{0};
  const fs::path probe = bench::ProbePath();
  if (probe.empty()) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-repairbench";
  fs::create_directories(dir);
  const std::vector<std::string> ours = {probe.string(), "--no-interpret", "--save", dir.string(), "--repair",
                                         file.string()};
  const std::vector<std::string> openonly = {probe.string(), "--no-interpret", file.string()};
  const std::vector<std::string> mutool = {"mutool", "clean", "-s", file.string(), (dir / "mutool.pdf").string()};
  std::vector<double> oursrounds, mutoolrounds;
  bench::ChildRun repaired;
  bool ok = true;
  // The goal holds on the median and on the best of ten alternating rounds.
  for (int round = 0; round < 10; ++round) {
    repaired = bench::RunMeasured(ours);
    ok = ok && repaired.status == 0 && repaired.out.find("\"kind\":\"repair\",\"result\":1") != std::string::npos;
    oursrounds.push_back(repaired.seconds);
    mutoolrounds.push_back(bench::RunMeasured(mutool).seconds);
  }
  const double t = bench::MedianOf(oursrounds), m = bench::MedianOf(mutoolrounds);
  const double tbest = *std::min_element(oursrounds.begin(), oursrounds.end());
  const double mbest = *std::min_element(mutoolrounds.begin(), mutoolrounds.end());
  bench::Report("repair GeoTopo: open + repair + save (s)", t, "s", ok ? "median" : "NOT WRITTEN");
  bench::Report("repair GeoTopo: mutool clean -s (s)", m, "s", "median");
  bench::Report("repair GeoTopo: time ratio to mutool", t / m, "x", "median; goal <= 1");
  bench::Report("repair GeoTopo: best ours / best mutool (s)", tbest, "s", std::to_string(mbest) + " s");
  bench::Report("repair GeoTopo: best time ratio to mutool", tbest / mbest, "x", "goal <= 1");
  bench::Report("repair GeoTopo: peak RSS ours (MB)", repaired.peak_kb / 1024.0, "MB");
  const double heapours = bench::HeapPeakMB(ours, dir, "repair");
  const double heapopen = bench::HeapPeakMB(openonly, dir, "open");
  if (heapours > 0 && heapopen > 0) {
    bench::Report("repair GeoTopo: heap peak repair + save (MB)", heapours, "MB");
    bench::Report("repair GeoTopo: heap peak open alone (MB)", heapopen, "MB");
  }
  return static_cast<uint64_t>(fs::file_size(file));
});

// One page's repair against mutool and qpdf, and its heap beyond the opening against the page's
// content bytes.
uint64_t CompareOnePage(const std::string& label, const fs::path& file, size_t contentbytes) {
  const fs::path probe = bench::ProbePath();
  if (probe.empty() || !fs::exists(file)) return 0;
  const fs::path dir = fs::temp_directory_path() / "vellumor-repairbench";
  fs::create_directories(dir);
  const std::vector<std::string> ours = {probe.string(), "--no-interpret", "--save", dir.string(), "--repair",
                                         file.string()};
  const std::vector<std::string> openonly = {probe.string(), "--no-interpret", file.string()};
  const std::vector<std::string> mutool = {"mutool", "clean", "-s", file.string(), (dir / "mutool.pdf").string()};
  const std::vector<std::string> qpdf = {"qpdf", "--normalize-content=y", file.string(), (dir / "qpdf.pdf").string()};
  std::vector<double> oursrounds, mutoolrounds, qpdfrounds;
  bench::ChildRun repaired;
  bool ok = true;
  // Eleven alternated rounds: on a virtual machine a run of some 50 ms varies by a few ms.
  for (int round = 0; round < 11; ++round) {
    repaired = bench::RunMeasured(ours);
    ok = ok && repaired.status == 0 && repaired.out.find("\"kind\":\"repair\",\"result\":1") != std::string::npos;
    oursrounds.push_back(repaired.seconds);
    mutoolrounds.push_back(bench::RunMeasured(mutool).seconds);
    qpdfrounds.push_back(bench::RunMeasured(qpdf).seconds);
  }
  const double t = bench::MedianOf(oursrounds), m = bench::MedianOf(mutoolrounds), q = bench::MedianOf(qpdfrounds);
  // In milliseconds: all three take a tenth of a second or so, which tenths of seconds blur.
  bench::Report(label + ": open + regenerate + save (ms)", t * 1000, "ms", ok ? "median" : "NOT WRITTEN");
  bench::Report(label + ": mutool clean -s (ms)", m * 1000, "ms", "median");
  bench::Report(label + ": qpdf --normalize-content=y (ms)", q * 1000, "ms", "median");
  bench::Report(label + ": ratio to the slower of mutool and qpdf", t / std::max(m, q), "x", "goal <= 1");
  bench::Report(label + ": ratio to the faster of mutool and qpdf", t / std::min(m, q), "x", "goal <= 1");
  const double heapours = bench::HeapPeakMB(ours, dir, "repairpage");
  const double heapopen = bench::HeapPeakMB(openonly, dir, "openpage");
  const double contentmb = static_cast<double>(contentbytes) / (1024.0 * 1024.0);
  if (heapours > 0 && heapopen > 0 && contentmb > 0) {
    bench::Report(label + ": heap beyond the opening (MB)", heapours - heapopen, "MB");
    bench::Report(label + ": that against the content bytes", (heapours - heapopen) / contentmb, "x", "goal <= 2");
  }
  return static_cast<uint64_t>(fs::file_size(file));
}

static bench::Register repairheavy("repair_heavy_page_65869_strokes", [] {
  size_t contentbytes = 0;
  const fs::path file = bench::StrokesPage(&contentbytes);
  return CompareOnePage("repair heavy page", file, contentbytes);
});

// The corpus's heaviest page (most content bytes): GeoTopo's page 31, taken out by qpdf.
static bench::Register repaircorpuspage("repair_corpus_heaviest_page", [] {
  const fs::path source = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  const fs::path dir = fs::temp_directory_path() / "vellumor-repairbench";
  fs::create_directories(dir);
  const fs::path file = dir / "geotopo-page31.pdf";
  if (!fs::exists(source) ||
      bench::RunChild({"qpdf", "--empty", "--pages", source.string(), "31", "--", file.string()}).status != 0) {
    bench::Report("repair corpus heaviest page: GeoTopo or qpdf missing", 0, "");
    return uint64_t{0};
  }
  // The page's decoded content, as qpdf gives it: the streams listed under "content:".
  const std::string pages = bench::RunChild({"qpdf", "--show-pages", file.string()}).out;
  size_t contentbytes = 0;
  const size_t listed = pages.find("content:");
  std::istringstream streams(listed == std::string::npos ? "" : pages.substr(listed + 8));
  for (std::string number, generation, r; streams >> number >> generation >> r && r == "R";)
    contentbytes += bench::RunChild({"qpdf", "--show-object=" + number, "--filtered-stream-data", file.string()}).out.size();
  return CompareOnePage("repair corpus heaviest page (GeoTopo p. 31)", file, contentbytes);
});

}  // namespace
