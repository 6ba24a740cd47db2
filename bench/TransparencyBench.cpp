// Three pages that exercise the transparency, shading and pattern painters, each rendered at
// 96 dpi by the probe (in-process render time) and by `mutool draw -s t -r 96` side by side:
// 500 transparent objects (alphas and blend modes), full-page axial and radial shadings, and a
// page tiled with a small pattern. Peak memory of both is the child's maximum resident set size.
//
// Run: build/bench/vellumor_bench transparency   (pdfprobe must be built)
#include <cstdio>
#include <filesystem>
#include <string>

#include "Bench.h"
#include "app/MiniPdf.h"

namespace fs = std::filesystem;

namespace {

// Objects take their numbers from the order of the Add calls: catalog 1, page tree 2, page 3,
// content 4. The entries of extra therefore start at 5, and the resources strings refer to them by
// those numbers.
std::string OnePage(const std::string& resources, const std::string& content, const std::vector<std::string>& extra) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + resources +
        " >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  for (const std::string& e : extra) d.Add(e);
  return d.Build();
}

std::string TransparentObjects() {
  std::string c;
  const char* states[] = {"/A", "/B", "/C", "/D"};
  for (int i = 0; i < 500; ++i) {
    // The remainders keep each 60 x 50 rectangle on the 612 x 792 page: x + 60 is at most 599, y +
    // 50 at most 769. For i = 20 the corner is (200, 340).
    const int x = (i * 37) % 540, y = (i * 53) % 720;
    char buf[160];
    // No q/Q surrounds an object, so the graphics state carries over. /A sets no blend mode:
    // object 0 paints in Normal, while object 4 still has the Overlay that /D set for object 3.
    std::snprintf(buf, sizeof buf, "%s gs %.2f %.2f %.2f rg %d %d 60 50 re f\n", states[i % 4], (i % 7) / 7.0,
                  (i % 5) / 5.0, (i % 3) / 3.0, x, y);
    c += buf;
  }
  return OnePage("/ExtGState << /A << /ca 0.5 >> /B << /ca 0.7 /BM /Multiply >> /C << /ca 0.4 /BM /Screen >> "
                 "/D << /CA 0.5 /ca 0.6 /BM /Overlay >> >>",
                 c, {});
}

std::string Shadings() {
  const std::string ramp = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0.2 0] /C1 [0 0.3 1] /N 1 >>";
  // Each shading is clipped to one half of the page, and Q drops the first clip before the second
  // is set; the two would otherwise intersect in nothing. The corners of the upper half lie about
  // 364 from the radial centre, beyond the radius of 300, so Extend colours them.
  return OnePage("/Shading << /Ax 5 0 R /Ra 6 0 R >>", "q 0 0 612 396 re W n /Ax sh Q q 0 396 612 396 re W n /Ra sh Q",
                 {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 612 396] /Extend [true true] /Function " +
                      ramp + " >>",
                  "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [306 594 0 306 594 300] /Extend [true true] "
                  "/Function " + ramp + " >>"});
}

std::string Tiled() {
  // A 12-point step gives 51 x 66 = 3,366 cells over the page.
  return OnePage("/Pattern << /P 5 0 R >>", "/Pattern cs /P scn 0 0 612 792 re f",
                 {minipdf::Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 12 12] /XStep 12 /YStep 12",
                                  "1 0 0 rg 0 0 6 6 re f 0 0 1 rg 6 6 6 6 re f")});
}

void Compare(const std::string& label, const std::string& pdf) {
  const fs::path probe = bench::WindowProbePath();
  if (probe.empty()) return;
  const fs::path dir = fs::temp_directory_path() / "vellumor-transparencybench";
  fs::create_directories(dir);
  const fs::path file = dir / (label + ".pdf");
  if (FILE* f = std::fopen(file.string().c_str(), "wb")) {
    std::fwrite(pdf.data(), 1, pdf.size(), f);
    std::fclose(f);
  }
  bench::ChildRun ours =
      bench::RunMeasured({probe.string(), "--render", dir.string(), "--dpi", "96", "--nowrite", file.string()});
  const std::vector<double> pages = bench::ProbePageMs(ours.out);
  const double ms = pages.empty() ? 0 : pages.front();
  // The shell merges stderr into the output MutoolTotalMs parses; the quotes hold the spaces of
  // the label together.
  bench::ChildRun mu =
      bench::RunMeasured({"sh", "-c", "mutool draw -s t -r 96 -F pam -o /dev/null '" + file.string() + "' 2>&1"});
  const double mu_ms = bench::MutoolTotalMs(mu.out);
  bench::Report(label + ": vellumor (ms, in-process)", ms, "ms");
  bench::Report(label + ": mutool draw (ms)", mu_ms, "ms");
  if (mu_ms > 0) bench::Report(label + ": time ratio", ms / mu_ms, "x", "goal <= 2");
  if (mu.peak_kb > 0)
    bench::Report(label + ": memory ratio", static_cast<double>(ours.peak_kb) / mu.peak_kb, "x", "goal <= 1.5");
  fs::remove_all(dir);
}

static bench::Register transparency("transparency_pages_96dpi_vs_mutool", [] {
  // The label doubles as the file name, so it can't contain a slash or a single quote.
  Compare("500 transparent objects", TransparentObjects());
  Compare("full-page axial and radial shadings", Shadings());
  Compare("small tiled pattern", Tiled());
  return uint64_t{0};
});

}  // namespace
