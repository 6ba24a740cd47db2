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
    static const testsupport::TextPattern count(R"("objects":(\d+))");
    if (const auto m = count.Search(o.out)) objects = std::stoi((*m)[1]);
  }
  const bool valid = bench::RunChild({"qpdf", "--check", (dir / "ours.pdf").string()}).status == 0;
  const std::string note = std::to_string(static_cast<int>(mb)) + " MB in, " + std::to_string(objects) + " objects";
  bench::Report("combine 2 x 60 MB: vellumor (s)", ourbest, "s", valid ? note : "QPDF --CHECK FAILS");
  bench::Report("combine 2 x 60 MB: qpdf --empty --pages (s)", theirbest, "s");
  bench::Report("combine 2 x 60 MB: time ratio", ourbest / theirbest, "x", "goal <= 1");
  bench::Report("combine 2 x 60 MB: vellumor peak RSS (MB)", ourpeak / 1024.0, "MB");
  bench::Report("combine 2 x 60 MB: qpdf peak RSS (MB)", theirpeak / 1024.0, "MB");
  const double ourheap = bench::HeapPeakMB(ours, dir, "ours"), theirheap = bench::HeapPeakMB(theirs, dir, "theirs");
  const double goal = static_cast<double>(fs::file_size(a)) / 1048576.0 + objects * 200.0 / 1048576.0;
  if (ourheap >= 0) {
    bench::Report("combine 2 x 60 MB: vellumor heap peak (MB)", ourheap, "MB",
                  "goal <= " + std::to_string(static_cast<int>(goal)) + " MB");
    bench::Report("combine 2 x 60 MB: qpdf heap peak (MB)", theirheap, "MB");
  }
  return static_cast<uint64_t>(mb * 1048576.0);
});

}  // namespace
