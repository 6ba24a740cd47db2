// Acquiring a page from the scanner library's test backend (its largest area, 200 x 200 mm, at
// 300 dpi in colour) into a bitmap, beside scanimage writing the same scan as PNM to /dev/null.
// The rows go from the frames straight into the bitmap, with no file between. Our acquiring runs
// in a worker process, once for the time (library start to picture, as scanimage's process does)
// The memory it takes is the worker's resident growth from the library's start to the picture
// (its peak less what it held before): pictures this large are mapped, not taken from the heap,
// so heaptrack sees only what the acquiring keeps beside them.
#include <cstdlib>
#include <fstream>
#include <string>

#include "Bench.h"
#include "platform/scan/SaneScanner.h"

namespace {

long ScanStatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  return 0;
}

// Settings of both sides: the test backend's full area, colour, 300 dpi.
const std::vector<std::pair<std::string, std::string>> kScanOptions{
    {"mode", "Color"}, {"resolution", "300"}, {"br-x", "200"}, {"br-y", "200"}, {"test-picture", "Color pattern"}};

static bench::RegisterWorker scanworker("scanacquire", [](const std::vector<std::string>&) {
  using namespace vellumor;
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const long before = ScanStatusKb("VmRSS:");
  const auto a = std::chrono::steady_clock::now();
  scan::TSaneLibrary sane;
  scan::TScanner scanner;
  if (!scanner.Open("test")) return 1;
  for (const auto& [k, v] : kScanOptions)
    if (!scanner.SetOption(k, v)) return 1;
  bool cancelled = false;
  dib d = scanner.Acquire({}, {}, cancelled);
  if (!d.poi) return 1;
  bench::PrintFigure("seconds", bench::Seconds(a, std::chrono::steady_clock::now()));
  bench::PrintFigure("picturemb", static_cast<double>(DibRowBytes(d)) * DibHeight(d) / 1e6);
  bench::PrintFigure("grownmb", (ScanStatusKb("VmHWM:") - before) * 1024.0 / 1e6);
  FreeDib(d);
  return 0;
});

static bench::Register scanacquire("scan.acquire", [] {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vellumor-scan-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "dll.conf") << "test\n";
  // The workers and scanimage inherit it: the test backend alone, no hardware probed.
  setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
  const std::vector<std::string> ours = bench::WorkerCommand("scanacquire", {});
  std::string theirs = "scanimage -d test --format=pnm";
  for (const auto& [k, v] : kScanOptions)
    theirs += (k == "br-x" ? " -x " : k == "br-y" ? " -y " : " --" + k + " ") + ("'" + v + "'");
  theirs += " > /dev/null";
  std::vector<double> inside, process, scanimage;
  double picturemb = 0;
  std::vector<double> grown;
  for (int round = 0; round < 5; ++round) {
    const bench::ChildRun o = bench::RunMeasured(ours);
    if (o.status != 0) break;
    inside.push_back(bench::ReadFigure(o.out, "seconds"));
    process.push_back(o.seconds);
    picturemb = bench::ReadFigure(o.out, "picturemb");
    grown.push_back(bench::ReadFigure(o.out, "grownmb"));
    const bench::ChildRun t = bench::RunMeasured({"sh", "-c", theirs});
    if (t.status == 0) scanimage.push_back(t.seconds);
  }
  // heaptrack sees the heap only: what the acquiring keeps there beside the mapped picture.
  const bench::HeapRun heap = bench::Heaptrack(ours, dir, "scanacquire");
  unsetenv("SANE_CONFIG_DIR");
  std::filesystem::remove_all(dir);
  if (inside.empty() || scanimage.empty()) {
    std::fprintf(stderr, "scan.acquire: the test backend or scanimage is missing\n");
    return uint64_t{0};
  }
  const double o = bench::MedianOf(process), t = bench::MedianOf(scanimage);
  bench::Report("scan.acquire 200 x 200 mm, 300 dpi, colour: library start to picture (ms)", bench::MedianOf(inside) * 1e3, "ms");
  bench::Report("scan.acquire: whole worker process (ms)", o * 1e3, "ms");
  bench::Report("scan.acquire: scanimage --format=pnm to /dev/null (ms)", t * 1e3, "ms");
  // In the program the library is started by the command, in a running process: that time is
  // the one set against scanimage's whole run.
  bench::Report("scan.acquire: time ratio to scanimage", bench::MedianOf(inside) / t, "x", "goal <= 1.1");
  bench::Report("scan.acquire: picture (MB)", picturemb, "MB");
  const double g = bench::MedianOf(grown);
  bench::Report("scan.acquire: memory taken, resident peak growth (MB)", g, "MB");
  bench::Report("scan.acquire: memory taken to picture", g / picturemb, "x", "goal <= 2");
  if (heap.ok) bench::Report("scan.acquire: heap peak beside the picture (heaptrack, MB)", heap.peakmb, "MB");
  return static_cast<uint64_t>(picturemb * 1e6);
});

}  // namespace
