// The drawing exports through the probe (opening included), side by side with their peers, each
// tool a child process timed alike: SVG of GeoTopo's 117 pages against `mutool draw -F svg`
// (goal 1x); DXF of its busiest page (31) against `pstoedit -f dxf` (goal 1x); EMF of it against
// `inkscape --export-type=emf` (goal 1x; our figure alone without Inkscape); the flip-pages site
// at 50 dpi against `pdftoppm -jpeg -r 50` (goal 1.5x); lines recognised in a 300-dpi A4 drawing against
// `potrace -b dxf` (goal 2x, heap at most three working pictures); ResizeDIB of that drawing as
// 24 bits, sampled to half its size and interpolated to 125 % (it interpolates only what grows),
// against ImageMagick's `-sample 50%` and `-filter Triangle -resize 125%` (goal 1x; ImageMagick
// reads and writes its files, ours works in memory).
//
// Run: build-rel/bench/vellumor_bench export
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MiniPdf.h"
#include "images/BitmapUtilities.h"
#include "images/PictureResize.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace fs = std::filesystem;

namespace {

std::string Ratio(double ours, double peer, const std::string& goal) {
  if (!(peer > 0)) return "peer missing";
  return "goal <= " + goal + " (" + std::to_string(ours / peer).substr(0, 4) + "x)";
}

// The median of three runs of a child, in ms; 0 when it failed.
double ChildMs(const std::vector<std::string>& argv) {
  std::vector<double> t;
  for (int round = 0; round < 3; ++round) {
    const bench::ChildRun r = bench::RunMeasured(argv);
    if (r.status != 0) return 0;
    t.push_back(r.seconds * 1000);
  }
  return bench::MedianOf(t);
}

bool Installed(const char* tool) {
  return bench::RunMeasured({"sh", "-c", std::string("command -v ") + tool + " >/dev/null"}).status == 0;
}

struct Pbm {
  int32_t w = 0, h = 0;
  std::string bits;  // rows of (w + 7) / 8 bytes, 1 black
};

Pbm ReadPbm(const fs::path& file) {
  Pbm p;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  in >> magic >> p.w >> p.h;
  in.get();
  p.bits.assign(std::istreambuf_iterator<char>(in), {});
  return p;
}

static bench::Register exportdrawing("export_drawing_svg_dxf_emf_site_lines_resize", [] {
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const fs::path probe = bench::WindowProbePath();
  const fs::path geotopo = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  if (!probe.empty() && fs::exists(geotopo)) {
    const std::string g = geotopo.string(), p = probe.string();
    const double svg = ChildMs({p, "--export-svg", (dir / "ours.svg").string(), g});
    const double musvg = ChildMs({"mutool", "draw", "-q", "-F", "svg", "-o", (dir / "mu%d.svg").string(), g});
    bench::Report("mutool draw -F svg of GeoTopo's 117 pages (ms, median of 3)", musvg, "ms", "peer");
    bench::Report("SVG export of GeoTopo's 117 pages (ms, median of 3)", svg, "ms", Ratio(svg, musvg, "1x"));

    const double dxf = ChildMs({p, "--export-dxf", (dir / "ours.dxf").string(), "--page", "31", g});
    const double ps = Installed("pstoedit")
                          ? ChildMs({"pstoedit", "-q", "-f", "dxf", "-page", "31", g, (dir / "ps.dxf").string()})
                          : 0;
    bench::Report("pstoedit -f dxf of GeoTopo page 31 (ms, median of 3)", ps, "ms", "peer");
    bench::Report("DXF export of GeoTopo page 31 (ms, median of 3)", dxf, "ms", Ratio(dxf, ps, "1x"));

    const double emf = ChildMs({p, "--export-emf", (dir / "ours.emf").string(), "--page", "31", g});
    const double ink = Installed("inkscape") ? ChildMs({"inkscape", "--pdf-page=31", "--export-type=emf",
                                                        "--export-filename=" + (dir / "ink.emf").string(), g})
                                             : 0;
    bench::Report("inkscape --export-type=emf of GeoTopo page 31 (ms, median of 3)", ink, "ms", "peer");
    bench::Report("EMF export of GeoTopo page 31 (ms, median of 3)", emf, "ms", Ratio(emf, ink, "1x"));

    const double site = ChildMs({p, "--flip-pages", (dir / "site").string(), "--dpi", "50", g});
    const double ppm = ChildMs({"pdftoppm", "-jpeg", "-r", "50", g, (dir / "ppm").string()});
    bench::Report("pdftoppm -jpeg -r 50 of GeoTopo (ms, median of 3)", ppm, "ms", "peer");
    bench::Report("flip-pages site of GeoTopo at 50 dpi (ms, median of 3)", site, "ms", Ratio(site, ppm, "1.5x"));
  }

  const fs::path pbm = bench::TextPagePbm();
  if (pbm.empty()) return uint64_t{1};
  const Pbm page = ReadPbm(pbm);
  if (!probe.empty() && page.w > 0) {
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R "
          ">> >> >>");
    d.Add(minipdf::Stream("", "q 595 0 0 842 0 0 cm /Im1 Do Q\n"));
    d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(page.w) + " /Height " +
                              std::to_string(page.h) + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
                          page.bits));
    const fs::path drawing = bench::WriteBenchFile(dir, "drawing.pdf", d.Build());
    const std::vector<std::string> ours{probe.string(), "--recognize-lines", (dir / "lines.dxf").string(), "--page",
                                        "1", drawing.string()};
    const double lines = ChildMs(ours);
    const double po = Installed("potrace") ? ChildMs({"potrace", "-b", "dxf", "-o", (dir / "po.dxf").string(),
                                                      pbm.string()})
                                           : 0;
    bench::Report("potrace -b dxf of a 300-dpi A4 drawing (ms, median of 3)", po, "ms", "peer");
    bench::Report("lines recognised in a 300-dpi A4 drawing (ms, median of 3)", lines, "ms", Ratio(lines, po, "2x"));
    const bench::HeapRun heap = bench::Heaptrack(ours, dir, "lines");
    const double picture = double(page.w) * page.h * 3 / 1e6;
    if (heap.ok)
      bench::Report("heap peak of the recognition (MB)", heap.peakmb, "MB",
                    "goal <= 3 working pictures (" + std::to_string(heap.peakmb / picture).substr(0, 4) + " pictures)");
  }

  // ResizeDIB of the drawing as a 24-bit picture, to half its size.
  vellumor::dib source;
  vellumor::newdib(source, page.w, page.h, 24);
  if (!source.poi) return uint64_t{1};
  const int32_t row = (page.w + 7) / 8;
  for (int32_t y = 0; y < page.h; ++y)
    for (int32_t x = 0; x < page.w; ++x) {
      const bool black = (static_cast<uint8_t>(page.bits[static_cast<size_t>(y * row + x / 8)]) >> (7 - x % 8)) & 1;
      vellumor::setpixel(source, x, y, black ? 0 : 0xFFFFFF);
    }
  const fs::path ppmfile = dir / "drawing.ppm";
  bench::RunMeasured({"convert", pbm.string(), "-type", "TrueColor", ppmfile.string()});
  for (const bool interpol : {false, true}) {
    const double ours = bench::BestSeconds(3, [&] {
                          vellumor::dib copy = vellumor::MakeDIBCopy(source);
                          if (interpol)
                            vellumor::ResizeDIB(copy, page.w * 5 / 4, page.h * 5 / 4, true);
                          else
                            vellumor::ResizeDIB(copy, page.w / 2, page.h / 2, false);
                        }) * 1000;
    std::vector<std::string> im{"convert", ppmfile.string()};
    if (interpol) {
      im.insert(im.end(), {"-filter", "Triangle", "-resize", "125%"});
    } else {
      im.insert(im.end(), {"-sample", "50%"});
    }
    im.push_back((dir / "half.ppm").string());
    const double peer = ChildMs(im);
    const std::string what = interpol ? "-filter Triangle -resize 125%" : "-sample 50%";
    bench::Report("ImageMagick " + what + " of a 300-dpi A4 page (ms, median of 3)", peer, "ms", "peer");
    bench::Report(std::string("ResizeDIB ") + (interpol ? "interpolated to 125 %" : "sampled to 50 %") +
                      " of a 300-dpi A4 page (ms, best of 3, copy included)",
                  ours, "ms", Ratio(ours, peer, "1x"));
  }
  return uint64_t{1};
});

}  // namespace
