// Acquiring a page from the scanner library's test backend (its largest area, 200 x 200 mm, at
// 300 dpi in colour) into a bitmap, beside scanimage writing the same scan as PNM to /dev/null.
// The rows go from the frames straight into the bitmap, with no file between.
#include <cstdlib>
#include <fstream>

#include "Bench.h"
#include "platform/scan/SaneScanner.h"

namespace {

bench::Register scanacquire("scan.acquire", [] {
  using namespace vellumor;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vellumor-scan-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "dll.conf") << "test\n";
  setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
  const std::vector<std::pair<std::string, std::string>> options{
      {"mode", "Color"}, {"resolution", "300"}, {"br-x", "200"}, {"br-y", "200"}, {"test-picture", "Color pattern"}};
  uint64_t bytes = 0;
  const double ours = bench::BestSeconds(3, [&] {
    scan::TSaneLibrary sane;
    scan::TScanner scanner;
    if (!scanner.Open("test")) return;
    for (const auto& [k, v] : options) scanner.SetOption(k, v);
    bool cancelled = false;
    dib d = scanner.Acquire({}, {}, cancelled);
    bytes = static_cast<uint64_t>(DibRowBytes(d) * DibHeight(d));
    FreeDib(d);
  });
  double theirs = 1e30;
  for (int i = 0; i < 3; ++i) {
    const bench::ChildRun r = bench::RunMeasured(
        {"sh", "-c",
         "scanimage -d test --mode Color --resolution 300 -x 200 -y 200 --test-picture 'Color pattern' "
         "--format=pnm > /dev/null"});
    if (r.status == 0) theirs = std::min(theirs, r.seconds);
  }
  unsetenv("SANE_CONFIG_DIR");
  std::filesystem::remove_all(dir);
  bench::Report("scan.acquire 200 x 200 mm, 300 dpi, colour", bytes / 1e6 / ours, "MB/s",
                std::to_string(ours / theirs).substr(0, 4) + "x scanimage's time (PNM to /dev/null)");
  return bytes;
});

}  // namespace
