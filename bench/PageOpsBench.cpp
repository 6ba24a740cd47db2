// Page commands side by side with qpdf, both as child processes on the same files:
// - the start-up benchmark's 1,000-page file with every second page deleted (the removal step:
//   the whole copy, the copy without the marked pages, its opening) against
//   `qpdf in.pdf --pages in.pdf 1-z:odd --`; goal 2x;
// - one empty page appended (the append frame: the copy, the combine with empty.dat, its
//   opening) against `qpdf --empty --pages in.pdf empty.dat --`; goal 2x;
// - the corpus's 117-page GeoTopo split into one file per page against `qpdf --split-pages`;
//   goal 3x.
// pdfprobe --pageop opens the file, runs the step and saves the result once more; its "ms" is the
// step alone (what the command costs in the program, the file being open already). Both figures
// are reported, the ratio on the step.
//
// Run: build-rel/bench/vellumor_bench pageops   (pdfprobe and empty.dat must be built)
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Bench.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3;

double StepSeconds(const std::string& out) {
  static const testsupport::TextPattern ms(R"("pageop":\{"ok":true,[^}]*"ms":([0-9.]+))");
  const auto m = ms.Search(out);
  return m ? std::stod((*m)[1]) / 1000 : -1;
}

// Runs ours and theirs kRuns times alternately and reports the best of each.
void SideBySide(const std::string& name, const std::vector<std::string>& ours, const std::vector<std::string>& theirs,
                const std::string& goal) {
  double step = 1e30, whole = 1e30, qpdf = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    const bench::ChildRun o = bench::RunMeasured(ours);
    const bench::ChildRun t = bench::RunMeasured(theirs);
    const double s = StepSeconds(o.out);
    if (o.status != 0 || s < 0 || (t.status != 0 && t.status != 3)) {
      std::printf("%s: a run failed (%d, %d): %s\n", name.c_str(), o.status, t.status, o.out.substr(0, 300).c_str());
      return;
    }
    step = std::min(step, s);
    whole = std::min(whole, o.seconds);
    qpdf = std::min(qpdf, t.seconds);
  }
  bench::Report(name + ": vellumor step (s)", step, "s");
  bench::Report(name + ": vellumor process with opening and saving (s)", whole, "s");
  bench::Report(name + ": qpdf (s)", qpdf, "s");
  bench::Report(name + ": time ratio", step / qpdf, "x", goal);
}

static bench::Register pageops("pageops_vs_qpdf", [] {
  const fs::path probe = bench::WindowProbePath();
  const fs::path thousand = bench::ThousandPageFile();
  const fs::path empty = probe.empty() ? fs::path() : probe.parent_path().parent_path() / "empty.dat";
  const fs::path geotopo = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  if (probe.empty() || thousand.empty() || !fs::exists(empty) || !fs::exists(geotopo)) {
    std::printf("pageops bench: pdfprobe, empty.dat or the corpus is missing, skipped\n");
    return uint64_t{0};
  }
  const fs::path dir = fs::temp_directory_path() / "vellumor-pageopsbench";
  fs::create_directories(dir);
  const std::string out = (dir / "out").string();
  fs::create_directories(out);

  std::string even;
  for (int p = 2; p <= 1000; p += 2) even += (even.empty() ? "" : ",") + std::to_string(p);
  SideBySide("delete every second of 1,000 pages", {probe.string(), "--pageop", "delete:" + even, "--save", out, thousand.string()},
             {"qpdf", thousand.string(), "--pages", thousand.string(), "1-z:odd", "--", (dir / "odd.pdf").string()},
             "goal <= 2");
  SideBySide("append an empty page to 1,000 pages",
             {probe.string(), "--pageop", "append:" + empty.string(), "--save", out, thousand.string()},
             {"qpdf", "--empty", "--pages", thousand.string(), empty.string(), "--", (dir / "append.pdf").string()},
             "goal <= 2");
  fs::create_directories(dir / "ours");
  fs::create_directories(dir / "theirs");
  SideBySide("split the 117-page GeoTopo",
             {probe.string(), "--pageop", "split:" + (dir / "ours" / "part.pdf").string(), "--save", out, geotopo.string()},
             {"qpdf", "--split-pages", geotopo.string(), (dir / "theirs" / "part.pdf").string()}, "goal <= 3");
  return static_cast<uint64_t>(fs::file_size(thousand));
});

}  // namespace
