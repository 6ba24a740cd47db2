// Opening a large classic file, side by side with `qpdf --check` on the same file: a 14,040-page,
// about 21,700-object file made from a corpus file with `qpdf --empty --pages` (four copies of
// the file, each repeated, so resources are partly shared), written without object streams.
// pdfprobe opens it the way the application does; both run as child processes, so their peak
// memory is measured alike (maximum resident set size).
//
// Run: build/bench/vellumor_bench open   (pdfprobe must be built: build/tests/pdfprobe)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Bench.h"

namespace fs = std::filesystem;

namespace {

using bench::ChildRun;
using bench::CorpusFolder;
using bench::RunChild;
using bench::RunMeasured;

}  // namespace

fs::path bench::PagesFile14040() {
  const fs::path dir = fs::temp_directory_path() / "vellumor-openbench";
  const fs::path file = dir / "pages14040.pdf";
  if (fs::exists(file)) return file;
  fs::create_directories(dir);
  const fs::path source = CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  std::vector<std::string> argv = {"qpdf", "--empty", "--pages"};
  for (int k = 1; k <= 4; ++k) fs::copy_file(source, dir / ("copy" + std::to_string(k) + ".pdf"),
                                             fs::copy_options::overwrite_existing);
  for (int i = 0; i < 30; ++i)
    for (int k = 1; k <= 4; ++k) {
      argv.push_back((dir / ("copy" + std::to_string(k) + ".pdf")).string());
      argv.push_back("1-z");
    }
  for (const char* a : {"--", "--object-streams=disable", "--static-id"}) argv.push_back(a);
  argv.push_back(file.string());
  if (RunChild(argv).status != 0) {
    std::fprintf(stderr, "could not make %s\n", file.c_str());
    return {};
  }
  return file;
}

namespace {

static bench::Register open14040("open_14040_pages_vs_qpdf_check", [] {
  const fs::path file = bench::PagesFile14040();
  if (file.empty()) return uint64_t{0};
  const fs::path probe = bench::ProbePath();
  if (probe.empty()) return uint64_t{0};
  // Side by side, alternating, best of three; the probe's interpretation of every page (which the
  // application does not do on opening) is left out of its time.
  ChildRun opened, checked;
  double ours = 1e30, theirs = 1e30;
  bool ok = true;
  for (int round = 0; round < 3; ++round) {
    opened = RunMeasured({probe.string(), file.string()});
    checked = RunMeasured({"qpdf", "--check", file.string()});
    ok = ok && opened.status == 0 && opened.out.find("\"ok\":true") != std::string::npos &&
         opened.out.find("\"pages\":14040") != std::string::npos;
    ours = std::min(ours, opened.seconds - bench::ProbeInterpretSeconds(opened.out));
    theirs = std::min(theirs, checked.seconds);
  }
  opened.seconds = ours;
  checked.seconds = theirs;
  bench::Report("open 14040 pages: vellumor (s)", opened.seconds, "s", ok ? "" : "NOT OPENED");
  bench::Report("open 14040 pages: qpdf --check (s)", checked.seconds, "s");
  bench::Report("open 14040 pages: time ratio", opened.seconds / checked.seconds, "x", "goal <= 1");
  bench::Report("open 14040 pages: vellumor peak (MB)", opened.peak_kb / 1024.0, "MB");
  bench::Report("open 14040 pages: qpdf --check peak (MB)", checked.peak_kb / 1024.0, "MB");
  bench::Report("open 14040 pages: memory ratio", double(opened.peak_kb) / double(checked.peak_kb), "x", "goal < 2");
  return static_cast<uint64_t>(fs::file_size(file));
});

}  // namespace
