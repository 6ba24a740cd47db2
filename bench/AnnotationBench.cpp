// A page with 1,000 annotations (squares with a shared appearance stream, and as many drawn by
// the program itself), painted at 96 dpi by the probe, side by side with `mutool draw -s t` on
// the same page. The goal: at most twice MuPDF's time.
//
// Run: build/bench/vellumor_bench annotations   (pdfprobe must be built)
#include <filesystem>
#include <fstream>
#include <string>

#include "Bench.h"
#include "app/MiniPdf.h"

namespace fs = std::filesystem;

namespace {

static bench::Register annotations1000("annotations_1000_on_one_page_96dpi_vs_mutool", [] {
  const fs::path probe = bench::WindowProbePath();
  if (probe.empty()) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-annotbench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string refs;
  for (int i = 0; i < 1000; ++i) refs += std::to_string(6 + i) + " 0 R ";
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [" + refs + "] >>");
  d.Add(minipdf::Stream("", "0 0 1 rg 100 100 400 600 re f"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "1 0 0 rg 0 0 10 10 re f 0 g 2 2 6 6 re S"));
  for (int i = 0; i < 1000; ++i) {
    const int x = 20 + (i % 40) * 14, y = 40 + (i / 40) * 28;
    const std::string rect = "/Rect [" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + 10) +
                             " " + std::to_string(y + 10) + "]";
    // Every other one without appearance: drawn from its fields.
    d.Add("<< /Type /Annot /Subtype /Square " + rect + " /C [0 0 0] /IC [0 1 0]" +
          (i % 2 ? std::string() : " /AP << /N 5 0 R >>") + " >>");
  }
  const fs::path file = dir / "annots.pdf";
  {
    std::ofstream out(file, std::ios::binary);
    out << d.Build();
  }
  bench::ChildRun ours = bench::RunMeasured({probe.string(), "--render", (dir / "out").string(), "--dpi", "96",
                                             "--nowrite", file.string()});
  const std::vector<double> pages = bench::ProbePageMs(ours.out);
  const double ms = pages.empty() ? 0 : pages.front();
  bench::ChildRun mu =
      bench::RunMeasured({"sh", "-c", "mutool draw -s t -r 96 -F pam -o /dev/null '" + file.string() + "' 2>&1"});
  const double mu_ms = bench::MutoolTotalMs(mu.out);
  bench::Report("1000 annotations on a page at 96 dpi: vellumor (ms, in-process)", ms, "ms");
  bench::Report("1000 annotations on a page at 96 dpi: mutool draw (ms)", mu_ms, "ms");
  if (mu_ms > 0) bench::Report("1000 annotations: time ratio", ms / mu_ms, "x", "goal <= 2");
  fs::remove_all(dir);
  return uint64_t{1000};
});

}  // namespace
