// File > Export's text commands on the 117-page GeoTopo, whole pdfprobe process (opening, the
// window at 96 dpi and zoom 100, every page), side by side: the text and CSV exports against
// `pdftotext -layout`, the Word (RTF) export against LibreOffice converting the PDF to RTF. The
// heap of the RTF export of page 1 alone against that of every page: heaptrack's peaks (the
// busiest page's working set) and the heap left in use after the export (one page is held at a
// time, so the second stays near the first).
// Goals: text and CSV <= 1x pdftotext -layout; RTF <= 1x soffice; heap <= 1.1x.
//
// Run: build-rel/bench/vellumor_bench export   (pdftotext, soffice; heaptrack for the heap)
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "Bench.h"

namespace fs = std::filesystem;

namespace {

fs::path GeoTopoPdf() { return bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf"; }

// The median wall time of `rounds` runs of argv, each measured alone.
double MedianRun(const std::vector<std::string>& argv, int rounds, int* status = nullptr) {
  std::vector<double> t;
  for (int r = 0; r < rounds; ++r) {
    const bench::ChildRun run = bench::RunMeasured(argv);
    if (status) *status = run.status;
    t.push_back(run.seconds);
  }
  return bench::MedianOf(t);
}

static bench::Register exporttext("export_text_csv_rtf_geotopo_vs_pdftotext_soffice", [] {
  const fs::path file = GeoTopoPdf(), probe = bench::WindowProbePath();
  if (!fs::exists(file) || probe.empty()) return uint64_t{0};
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const double reference = MedianRun({"pdftotext", "-layout", file.string(), (dir / "poppler.txt").string()}, 5);
  bench::Report("export GeoTopo: pdftotext -layout (s, median of 5)", reference, "s", "peer");
  for (const char* kind : {"text", "csv"}) {
    int status = 0;
    const double ours = MedianRun(
        {probe.string(), std::string("--export-") + kind, (dir / (std::string("ours.") + kind)).string(), file.string()}, 5,
        &status);
    bench::Report(std::string("export GeoTopo: --export-") + kind + ", whole process (s, median of 5)", ours, "s",
                  status == 0 ? "" : "FAILED");
    bench::Report(std::string("export GeoTopo: ") + kind + " ratio to pdftotext -layout", ours / reference, "x", "goal <= 1");
  }
  const bench::HeapRun first = bench::Heaptrack(
      {probe.string(), "--export-rtf", (dir / "first.rtf").string(), "--pages", "1-1", file.string()}, dir, "rtf1");
  const bench::HeapRun all =
      bench::Heaptrack({probe.string(), "--export-rtf", (dir / "all.rtf").string(), file.string()}, dir, "rtfall");
  if (first.ok && all.ok) {
    bench::Report("export GeoTopo: heap peak, RTF of page 1 (MB)", first.peakmb, "MB");
    bench::Report("export GeoTopo: heap peak, RTF of 117 pages (MB)", all.peakmb, "MB");
    bench::Report("export GeoTopo: heap peak ratio (the busiest page's peak, not growth)", all.peakmb / first.peakmb,
                  "x");
  }
  // Growth: the heap in use once the export is over, the document still open, after page 1 alone
  // and after every page (the probe's heap_kb).
  auto after = [&](std::vector<std::string> argv) {
    const bench::ChildRun run = bench::RunMeasured(argv);
    const size_t at = run.out.find("\"heap_kb\":");
    return at == std::string::npos ? 0.0 : std::strtod(run.out.c_str() + at + 10, nullptr) / 1024;
  };
  const double afterfirst =
      after({probe.string(), "--export-rtf", (dir / "first.rtf").string(), "--pages", "1-1", file.string()});
  const double afterall = after({probe.string(), "--export-rtf", (dir / "all.rtf").string(), file.string()});
  if (afterfirst > 0 && afterall > 0) {
    bench::Report("export GeoTopo: heap in use after the RTF of page 1 (MB)", afterfirst, "MB");
    bench::Report("export GeoTopo: heap in use after the RTF of 117 pages (MB)", afterall, "MB");
    bench::Report("export GeoTopo: heap growth ratio", afterall / afterfirst, "x", "goal <= 1.1");
  }
  int status = 0;
  const double rtf = MedianRun({probe.string(), "--export-rtf", (dir / "ours.rtf").string(), file.string()}, 3, &status);
  bench::Report("export GeoTopo: --export-rtf, whole process (s, median of 3)", rtf, "s", status == 0 ? "" : "FAILED");
  // LibreOffice takes minutes over this file: one run, stopped after 15 minutes.
  int officestatus = 0;
  const double office = MedianRun({"timeout", "900", "soffice", "--headless",
                                   "-env:UserInstallation=file://" + (dir / "lo-profile").string(),
                                   "--infilter=writer_pdf_import", "--convert-to", "rtf", "--outdir",
                                   (dir / "lo").string(), file.string()},
                                  1, &officestatus);
  bench::Report("export GeoTopo: soffice --convert-to rtf (s, one run)", office, "s",
                officestatus == 0 ? "peer" : "peer, stopped after 900 s");
  bench::Report("export GeoTopo: RTF ratio to soffice", office > 0 ? rtf / office : 0, "x", "goal <= 1");

  return static_cast<uint64_t>(fs::file_size(file));
});

}  // namespace
