// Removing unused objects, and unused resources with them, from the 14,040-page file, side by
// side with qpdf writing the same file (plainly, and with its removal of unreferenced resources).
// A worker opens the file and runs the command (saving and reading the result back) as the
// application does: its whole process against qpdf's is the ratio the goal is about. The probe
// (--remove-unused, --reduce) runs the same and reports on the file, shown beside, labelled so.
// It runs with --no-interpret: interpreting every page was some 85 % of its process on the
// 14,040-page file, and taking the timed share of it off the whole left a small difference of two
// large, load-bound figures that still held the interpretation's freeing of its objects.
// Rounds alternate ours and qpdf, so both see the same load.
// The walk's heap comes from heaptrack on a worker that opens the file and walks it.
//
// Run: build-rel/bench/vellumor_bench cleanup   (pdfprobe must be built; heaptrack for the heap)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Bench.h"
#include "document/Document.h"
#include "writer/UnusedObjects.h"

namespace fs = std::filesystem;

namespace {

std::string Fixed(double v, int decimals = 2) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// qpdf ends with 3 when it only warned.
bool QpdfRan(const bench::ChildRun& r) { return r.status == 0 || r.status == 3; }

struct TRounds {
  std::vector<double> ours, step, theirs, ourspeak, theirspeak;
  bool ok = true;
  long removed = -1;
};

// rounds runs of ours (a probe clean-up run) and theirs, alternating.
TRounds SideBySide(const std::vector<std::string>& ours, const std::vector<std::string>& theirs, int rounds) {
  static const testsupport::TextPattern done("\"cleanup\":\\{\"kind\":\"[a-z-]+\",\"result\":1,\"removed\":([0-9]+),\"ms\":([0-9.]+)");
  TRounds r;
  for (int i = 0; i < rounds; ++i) {
    const bench::ChildRun a = bench::RunMeasured(ours);
    const bench::ChildRun b = bench::RunMeasured(theirs);
    const auto m = a.status == 0 ? done.Search(a.out) : std::nullopt;
    const bool written = m.has_value();
    r.ok = r.ok && written && QpdfRan(b);
    if (written) {
      r.removed = std::stol((*m)[1]);
      r.step.push_back(std::stod((*m)[2]) / 1000);
    }
    r.ours.push_back(a.seconds);
    r.theirs.push_back(b.seconds);
    r.ourspeak.push_back(a.peak_kb / 1024.0);
    r.theirspeak.push_back(b.peak_kb / 1024.0);
  }
  return r;
}

double Best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

void ReportRounds(const std::string& what, const std::string& peer, const TRounds& r, const fs::path& written) {
  const bool clean = QpdfRan(bench::RunChild({"qpdf", "--check", written.string()}));
  const double ours = bench::MedianOf(r.ours), theirs = bench::MedianOf(r.theirs);
  bench::Report(what + ": open + command, median (s)", ours, "s",
                !r.ok ? "NOT WRITTEN" : !clean ? "QPDF --CHECK FAILS" : Fixed(ours) + " s, best " + Fixed(Best(r.ours)));
  bench::Report(what + ": the command alone, median (s)", bench::MedianOf(r.step), "s",
                Fixed(bench::MedianOf(r.step)) + " s; " + std::to_string(r.removed) + " objects removed");
  bench::Report(what + ": " + peer + ", median (s)", theirs, "s",
                Fixed(theirs) + " s, best " + Fixed(Best(r.theirs)));
  bench::Report(what + ": through the probe, time ratio, median", ours / theirs, "x",
                Fixed(ours / theirs) + " x (best to best " + Fixed(Best(r.ours) / Best(r.theirs)) +
                    " x): the probe's report of the file included, its pages not interpreted");
  bench::Report(what + ": peak RSS ours / peer (MB)", bench::MedianOf(r.ourspeak), "MB",
                Fixed(bench::MedianOf(r.ourspeak), 0) + " / " + Fixed(bench::MedianOf(r.theirspeak), 0) + " MB");
}

fs::path OutFolder() {
  const fs::path dir = fs::temp_directory_path() / "vellumor-cleanupbench";
  fs::create_directories(dir);
  return dir;
}

// The opening and one command as the application runs them, without the probe's report: argv
// kind ("remove-unused" or "reduce"), the file, the target.
static bench::RegisterWorker commandworker("cleanup_command", [](const std::vector<std::string>& args) {
  if (args.size() != 3) return 2;
  auto doc = std::make_unique<vellumor::TDocument>();
  if (!doc->openthePDFnow(args[1])) return 1;
  const int32_t done = args[0] == "reduce" ? vellumor::ReduceFileSizeTo(*doc, args[2])
                                           : vellumor::RemoveUnusedObjectsTo(*doc, args[2]);
  return done == 1 ? 0 : 1;
});

// Whole processes of the worker above against the peer: the share of the probe's report that is
// not page interpretation stays out.
void ReportWorkerRounds(const std::string& what, const std::string& kind, const fs::path& file,
                        const std::vector<std::string>& theirs, int rounds) {
  const fs::path out = OutFolder() / ("worker-" + kind + ".pdf");
  std::vector<double> ours, peer;
  bool ok = true;
  for (int i = 0; i < rounds; ++i) {
    const bench::ChildRun a = bench::RunMeasured(bench::WorkerCommand("cleanup_command", {kind, file.string(), out.string()}));
    const bench::ChildRun b = bench::RunMeasured(theirs);
    ok = ok && a.status == 0 && QpdfRan(b);
    ours.push_back(a.seconds);
    peer.push_back(b.seconds);
  }
  const double o = bench::MedianOf(ours), t = bench::MedianOf(peer);
  const bool clean = ok && QpdfRan(bench::RunChild({"qpdf", "--check", out.string()}));
  bench::Report(what + ": opening + command as the application runs them, median (s)", o, "s",
                !ok ? "NOT WRITTEN" : !clean ? "QPDF --CHECK FAILS" : Fixed(o) + " s, best " + Fixed(Best(ours)) + "; peer " + Fixed(t) + " s, best " + Fixed(Best(peer)));
  bench::Report(what + ": time ratio, median", o / t, "x",
                Fixed(o / t) + " x (best to best " + Fixed(Best(ours) / Best(peer)) + " x), goal <= 1");
}

static bench::Register removeunused("cleanup_remove_unused_14040_vs_qpdf", [] {
  const fs::path file = bench::PagesFile14040(), probe = bench::ProbePath();
  if (file.empty() || probe.empty()) return uint64_t{0};
  const fs::path dir = OutFolder();
  const TRounds r = SideBySide({probe.string(), "--no-interpret", "--save", dir.string(), "--remove-unused", file.string()},
                               {"qpdf", file.string(), (dir / "qpdf.pdf").string()}, 3);
  ReportRounds("remove unused 14040 pages", "qpdf in out", r, dir / (file.stem().string() + "-remove-unused.pdf"));
  ReportWorkerRounds("remove unused 14040 pages", "remove-unused", file,
                     {"qpdf", file.string(), (dir / "qpdf.pdf").string()}, 3);
  return static_cast<uint64_t>(fs::file_size(file));
});

static bench::Register reduce("cleanup_reduce_14040_vs_qpdf", [] {
  const fs::path big = bench::PagesFile14040(), probe = bench::ProbePath();
  if (big.empty() || probe.empty()) return uint64_t{0};
  const fs::path geotopo = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  const fs::path dir = OutFolder();
  uint64_t bytes = 0;
  for (const auto& [file, what, rounds] : {std::tuple{big, std::string("reduce 14040 pages"), 3},
                                           std::tuple{geotopo, std::string("reduce GeoTopo"), 5}}) {
    if (!fs::exists(file)) continue;
    const TRounds r =
        SideBySide({probe.string(), "--no-interpret", "--save", dir.string(), "--reduce", file.string()},
                   {"qpdf", "--remove-unreferenced-resources=yes", file.string(), (dir / "qpdf-reduce.pdf").string()},
                   rounds);
    ReportRounds(what, "qpdf --remove-unreferenced-resources=yes", r, dir / (file.stem().string() + "-reduce.pdf"));
    ReportWorkerRounds(what, "reduce", file,
                       {"qpdf", "--remove-unreferenced-resources=yes", file.string(), (dir / "qpdf-reduce.pdf").string()},
                       rounds);
    bytes += fs::file_size(file);
  }
  return bytes;
});

// The walk alone, timed in the process that opened the file: argv the file and the rounds. Its
// best round's milliseconds, and the objects reached.
static bench::RegisterWorker walktimeworker("cleanup_walk_time", [](const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  auto doc = std::make_unique<vellumor::TDocument>();
  if (!doc->openthePDFnow(args[0])) return 1;
  double best = 1e30;
  std::vector<bool> reached;
  for (int i = 0, rounds = std::max(1, std::atoi(args[1].c_str())); i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!vellumor::MarkReachedObjects(*doc, reached, {})) return 1;
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  bench::PrintFigure("walkms", best);
  bench::PrintFigure("walked", static_cast<double>(std::count(reached.begin(), reached.end(), true)));
  return 0;
});

// The walk of the reduced 14,040-page file (the copy the reduction walks has its objects): best
// of five in one process, so the opening's time stays out.
static bench::Register walktime("cleanup_walk_time_14040", [] {
  const fs::path file = bench::PagesFile14040();
  if (file.empty()) return uint64_t{0};
  const fs::path reduced = OutFolder() / "walk-reduced.pdf";
  if (bench::RunChild(bench::WorkerCommand("cleanup_command", {"reduce", file.string(), reduced.string()})).status != 0) {
    bench::Report("walk time 14040 pages: the reduction failed", 0, "");
    return uint64_t{0};
  }
  for (const auto& [what, walked] : {std::pair{std::string("the file"), file}, std::pair{std::string("its reduction"), reduced}}) {
    const bench::ChildRun r = bench::RunChild(bench::WorkerCommand("cleanup_walk_time", {walked.string(), "5"}));
    const double ms = bench::ReadFigure(r.out, "walkms"), objects = bench::ReadFigure(r.out, "walked");
    bench::Report("walk time 14040 pages, " + what + ": best of 5 (ms)", ms, "ms",
                  Fixed(ms, 1) + " ms for " + Fixed(objects, 0) + " objects reached");
  }
  return static_cast<uint64_t>(fs::file_size(file));
});

// The opening alone, in a process of its own: heaptrack's peak of it is the ballast the walk's
// worker holds, so that run's heap peak falls inside the walk.
static bench::RegisterWorker openworker("cleanup_open", [](const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  auto doc = std::make_unique<vellumor::TDocument>();
  return doc->openthePDFnow(args[0]) ? 0 : 1;
});

void* volatile ballastheld = nullptr;

// The file opened, the objects the walk reaches counted, then a ballast of the opening's heap
// peak held (in bytes) while MarkObjectsToKeep walks again: whatever the opening held for a
// moment, the run's peak is the walk's own.
static bench::RegisterWorker walkworker("cleanup_walk", [](const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  auto doc = std::make_unique<vellumor::TDocument>();
  if (!doc->openthePDFnow(args[0])) return 1;
  {
    std::vector<bool> reached;
    if (!vellumor::MarkReachedObjects(*doc, reached, {})) return 1;
    bench::PrintFigure("walked", static_cast<double>(std::count(reached.begin(), reached.end(), true)));
  }
  bench::PrintFigure("objects", doc->aobs);
  ballastheld = std::malloc(static_cast<size_t>(std::strtoull(args[1].c_str(), nullptr, 10)));
  const bool walked = vellumor::MarkObjectsToKeep(*doc, {});
  std::free(ballastheld);
  doc.reset();
  return walked ? 0 : 1;
});

static bench::Register walkheap("cleanup_walk_heap_14040", [] {
  const fs::path file = bench::PagesFile14040();
  if (file.empty()) return uint64_t{0};
  const fs::path dir = OutFolder();
  const bench::HeapRun open = bench::Heaptrack(bench::WorkerCommand("cleanup_open", {file.string()}), dir, "open");
  if (!open.ok) {
    bench::Report("walk heap 14040 pages: heaptrack missing or the opening failed", 0, "");
    return uint64_t{0};
  }
  const std::string ballast = std::to_string(static_cast<uint64_t>(open.peakmb * 1e6) + 1'000'000);
  const bench::HeapRun walk = bench::Heaptrack(bench::WorkerCommand("cleanup_walk", {file.string(), ballast}), dir,
                                               "walk", "MarkObjectsToKeep");
  const double walked = bench::ReadFigure(walk.out, "walked"), objects = bench::ReadFigure(walk.out, "objects");
  if (!walk.ok || !(walked > 0)) {
    bench::Report("walk heap 14040 pages: the walk's worker failed", 0, "");
    return uint64_t{0};
  }
  const double perobject = walk.peakmb * 1e6 / walked;
  bench::Report("walk heap 14040 pages: objects walked", walked, "", Fixed(objects, 0) + " numbers in the table");
  bench::Report("walk heap 14040 pages: held by MarkObjectsToKeep at its peak (KB)", walk.peakmb * 1000, "KB");
  bench::Report("walk heap 14040 pages: bytes an object walked", perobject, "B", Fixed(perobject) + ", goal <= 16");
  bench::Report("walk heap 14040 pages: left unfreed (MB)", walk.leakedmb, "MB", "goal: 0");
  bench::Report("walk heap 14040 pages: opening's heap peak (MB)", open.peakmb, "MB");
  return static_cast<uint64_t>(fs::file_size(file));
});

}  // namespace
