// The file combiner on two 60 MB classic files, side by side with "qpdf --empty --pages a b --":
// each input is 40 distinct copies of the corpus's GeoTopo joined by qpdf without object
// streams. pdfprobe --combine and qpdf run as child processes, so time and peak memory are
// measured alike; heaptrack gives both programs' heap peaks. Goals: time at most qpdf's; heap
// peak at most the largest input plus 200 bytes per object (a classic input needs no plain copy).
//
// Run: build-rel/bench/vellumor_bench combine   (pdfprobe must be built; heaptrack optional)
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "Bench.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCopies = 40;
constexpr int kRuns = 3;

fs::path MakeInput(const fs::path& dir, const std::string& name) {
  const fs::path file = dir / name;
  if (fs::exists(file)) return file;
  const fs::path geotopo = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  if (!fs::exists(geotopo)) return {};
  // Distinct files, so qpdf copies every object of every copy.
  std::vector<std::string> argv = {"qpdf", "--empty", "--object-streams=disable", "--pages"};
  for (int i = 0; i < kCopies; ++i) {
    const fs::path copy = dir / ("geotopo" + std::to_string(i) + ".pdf");
    fs::copy_file(geotopo, copy, fs::copy_options::overwrite_existing);
    argv.push_back(copy.string());
  }
  argv.push_back("--");
  argv.push_back(file.string());
  if (bench::RunChild(argv).status != 0) return {};
  return file;
}

// heaptrack's peak heap of a command in MB; -1 when heaptrack is missing or fails.
double HeapPeakMB(const fs::path& dir, const std::vector<std::string>& command) {
  const fs::path trace = dir / "trace";
  std::vector<std::string> argv = {"heaptrack", "-o", trace.string()};
  argv.insert(argv.end(), command.begin(), command.end());
  if (bench::RunChild(argv).status != 0) return -1;
  fs::path data;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind("trace", 0) == 0) data = e.path();
  if (data.empty()) return -1;
  const bench::ChildRun printed = bench::RunChild({"heaptrack_print", "-f", data.string(), "-a", "0", "-T", "0",
                                                   "-l", "0", "-p", "0", "-s", "0", "-n", "0"});
  fs::remove(data);
  std::smatch m;
  static const std::regex peak(R"(peak heap memory consumption: ([0-9.]+)([KMG]?))");
  if (!std::regex_search(printed.out, m, peak)) return -1;
  const double v = std::stod(m[1].str());
  const std::string unit = m[2].str();
  return unit == "G" ? v * 1024 : unit == "M" ? v : unit == "K" ? v / 1024 : v / 1048576;
}

static bench::Register combine("combine_two_60mb_vs_qpdf", [] {
  const fs::path dir = fs::temp_directory_path() / "vellumor-combinebench";
  fs::create_directories(dir);
  const fs::path probe = bench::WindowProbePath();
  const fs::path a = MakeInput(dir, "a.pdf");
  if (probe.empty() || a.empty()) {
    std::printf("combine bench: pdfprobe, qpdf or the corpus is missing, skipped\n");
    return uint64_t{0};
  }
  const fs::path b = dir / "b.pdf";
  if (!fs::exists(b)) fs::copy_file(a, b);
  const double mb = static_cast<double>(fs::file_size(a) + fs::file_size(b)) / 1048576.0;
  const std::vector<std::string> ours = {probe.string(), "--combine", (dir / "ours.pdf").string(), a.string(), b.string()};
  const std::vector<std::string> theirs = {"qpdf", "--empty", "--pages", a.string(), b.string(), "--",
                                           (dir / "theirs.pdf").string()};
  double ourbest = 1e30, theirbest = 1e30;
  long ourpeak = 0, theirpeak = 0;
  int objects = 0;
  for (int i = 0; i < kRuns; ++i) {
    const bench::ChildRun o = bench::RunMeasured(ours);
    const bench::ChildRun t = bench::RunMeasured(theirs);
    if (o.status != 0 || t.status != 0) {
      std::printf("combine bench: a run failed (%d, %d)\n", o.status, t.status);
      return uint64_t{0};
    }
    ourbest = std::min(ourbest, o.seconds);
    theirbest = std::min(theirbest, t.seconds);
    ourpeak = o.peak_kb;
    theirpeak = t.peak_kb;
    std::smatch m;
    static const std::regex count(R"("objects":(\d+))");
    if (std::regex_search(o.out, m, count)) objects = std::stoi(m[1].str());
  }
  const bool valid = bench::RunChild({"qpdf", "--check", (dir / "ours.pdf").string()}).status == 0;
  const std::string note = std::to_string(static_cast<int>(mb)) + " MB in, " + std::to_string(objects) + " objects";
  bench::Report("combine 2 x 60 MB: vellumor (s)", ourbest, "s", valid ? note : "QPDF --CHECK FAILS");
  bench::Report("combine 2 x 60 MB: qpdf --empty --pages (s)", theirbest, "s");
  bench::Report("combine 2 x 60 MB: time ratio", ourbest / theirbest, "x", "goal <= 1");
  bench::Report("combine 2 x 60 MB: vellumor peak RSS (MB)", ourpeak / 1024.0, "MB");
  bench::Report("combine 2 x 60 MB: qpdf peak RSS (MB)", theirpeak / 1024.0, "MB");
  const double ourheap = HeapPeakMB(dir, ours), theirheap = HeapPeakMB(dir, theirs);
  const double goal = static_cast<double>(fs::file_size(a)) / 1048576.0 + objects * 200.0 / 1048576.0;
  if (ourheap >= 0) {
    bench::Report("combine 2 x 60 MB: vellumor heap peak (MB)", ourheap, "MB",
                  "goal <= " + std::to_string(static_cast<int>(goal)) + " MB");
    bench::Report("combine 2 x 60 MB: qpdf heap peak (MB)", theirheap, "MB");
  }
  return static_cast<uint64_t>(mb * 1048576.0);
});

}  // namespace
