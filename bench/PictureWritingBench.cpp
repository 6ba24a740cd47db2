// Picture writing on whole files, side by side:
// - "Compress pictures to shrink PDF..." over a picture-heavy set made here: four GeoTopo pages
//   at 300 dpi (pdftoppm) wrapped by tiff2pdf as group 4, Flate and JPEG, and an ImageMagick
//   plasma photo at 150 dpi as Flate and JPEG. Ours at 50 % with JPEG (JPEG 2000 reported), against
//   `qpdf --recompress-flate --optimize-images` and `gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook`:
//   size and time; heaptrack of the shrink against the opening alone.
// - "Save as image PDF": the first 100 GeoTopo pages at 150 dpi against
//   `gs -sDEVICE=pdfimage24 -r150`; heaptrack against the opening alone and beside painting the
//   same pages without writing; the peak resident size against the opening's.
// Our figures are pdfprobe runs less its own page interpretation (the application does not do
// that); every file we write is checked by `qpdf --check`.
//
// Run: VELLUMOR_CORPUS=/work/shared/corpus build-rel/bench/vellumor_bench picwrite
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"

namespace fs = std::filesystem;

namespace {

fs::path GeoTopo() { return bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf"; }

bool Ran(const std::vector<std::string>& argv) {
  const bench::ChildRun r = bench::RunChild(argv);
  if (r.status == 0) return true;
  std::fprintf(stderr, "failed (%d):", r.status);
  for (const std::string& a : argv) std::fprintf(stderr, " %s", a.c_str());
  std::fprintf(stderr, "\n");
  return false;
}

// The picture-heavy set, made once in the temporary folder; empty when a tool is missing.
fs::path PictureSet() {
  const fs::path dir = fs::temp_directory_path() / "vellumor-picwrite";
  const fs::path set = dir / "pictures.pdf";
  if (fs::exists(set)) return set;
  fs::create_directories(dir);
  // ImageMagick writes TIFF here (its policy may forbid writing PDF); tiff2pdf wraps all three.
  std::vector<std::string> parts;
  auto wrap = [&](const std::string& ppm, const std::string& stem, const char* density) {
    const std::string rgb = stem + "-rgb.tif";
    if (!Ran({"convert", ppm, "-depth", "8", "-alpha", "off", "-density", density, "-units", "PixelsPerInch", rgb}) ||
        !Ran({"tiff2pdf", "-z", "-o", stem + "-flate.pdf", rgb}) ||
        !Ran({"tiff2pdf", "-j", "-q", "92", "-o", stem + "-jpeg.pdf", rgb}))
      return false;
    parts.push_back(stem + "-flate.pdf");
    parts.push_back(stem + "-jpeg.pdf");
    return true;
  };
  for (const int page : {12, 24, 30, 60}) {
    const std::string n = std::to_string(page), stem = (dir / ("p" + n)).string();
    const std::string ppm = stem + ".ppm", pbm = stem + ".pbm", tif = stem + ".tif";
    if (!Ran({"pdftoppm", "-r", "300", "-f", n, "-l", n, "-singlefile", GeoTopo().string(), stem}) ||
        !Ran({"pdftoppm", "-r", "300", "-mono", "-f", n, "-l", n, "-singlefile", GeoTopo().string(), stem}) ||
        !Ran({"convert", pbm, "-density", "300", "-units", "PixelsPerInch", "-compress", "Group4", tif}) ||
        !Ran({"tiff2pdf", "-o", stem + "-g4.pdf", tif}) || !wrap(ppm, stem, "300"))
      return {};
    parts.push_back(stem + "-g4.pdf");
  }
  const std::string plasma = (dir / "plasma.ppm").string();
  if (!Ran({"convert", "-seed", "7", "-size", "1240x1754", "plasma:", plasma}) ||
      !wrap(plasma, (dir / "plasma").string(), "150"))
    return {};
  std::vector<std::string> join = {"qpdf", "--empty", "--pages"};
  join.insert(join.end(), parts.begin(), parts.end());
  join.insert(join.end(), {"--", set.string()});
  if (!Ran(join)) return {};
  return set;
}

bool QpdfClean(const fs::path& file) { return bench::RunChild({"qpdf", "--check", file.string()}).status == 0; }

double SizeMB(const fs::path& file) {
  std::error_code ec;
  const auto n = fs::file_size(file, ec);
  return ec ? 0 : static_cast<double>(n) / 1e6;
}

std::string Fixed(double v, int decimals = 2) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

static bench::Register shrink("picwrite.shrink_picture_set_vs_qpdf_and_gs", [] {
  const fs::path probe = bench::WindowProbePath();
  const fs::path set = PictureSet();
  if (probe.empty() || set.empty()) {
    bench::Report("shrink: pdfprobe, the corpus or a tool (pdftoppm, convert, tiff2pdf, qpdf) is missing", 0, "");
    return uint64_t{0};
  }
  const fs::path dir = set.parent_path() / "shrunk";
  fs::create_directories(dir);
  const fs::path jpegdir = dir / "jpeg", jpxdir = dir / "jpx";
  fs::create_directories(jpegdir);
  fs::create_directories(jpxdir);
  const std::vector<std::string> jpeg = {probe.string(), "--save", jpegdir.string(), "--shrink",
                                         "rate=50,truecolor=jpeg", set.string()};
  const std::vector<std::string> jpx = {probe.string(), "--save", jpxdir.string(), "--shrink", "rate=50,truecolor=jpx",
                                        set.string()};
  const std::vector<std::string> openonly = {probe.string(), set.string()};
  const fs::path qout = dir / "qpdf.pdf", gout = dir / "gs.pdf";
  const std::vector<std::string> qpdf = {"qpdf", "--recompress-flate", "--optimize-images", set.string(), qout.string()};
  const std::vector<std::string> gs = {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                                       "-dPDFSETTINGS=/ebook", "-o", gout.string(), set.string()};
  double ours = 1e30, ourstep = 1e30, ourjpx = 1e30, q = 1e30, g = 1e30;
  bool ok = true;
  static const testsupport::TextPattern step("\"shrink\":\\{\"result\":1,\"ms\":([0-9.]+)");
  for (int round = 0; round < 3; ++round) {
    const bench::ChildRun a = bench::RunMeasured(jpeg);
    const bench::ChildRun x = bench::RunMeasured(jpx);
    const bench::ChildRun b = bench::RunMeasured(qpdf);
    const bench::ChildRun c = bench::RunMeasured(gs);
    const auto m = step.Search(a.out);
    ok = ok && a.status == 0 && m;
    if (ok) ourstep = std::min(ourstep, std::stod((*m)[1]) / 1000);
    ours = std::min(ours, a.seconds - bench::ProbeInterpretSeconds(a.out));
    ourjpx = std::min(ourjpx, x.seconds - bench::ProbeInterpretSeconds(x.out));
    q = std::min(q, b.seconds);
    g = std::min(g, c.seconds);
  }
  const fs::path ourfile = jpegdir / set.filename(), jpxfile = jpxdir / set.filename();
  const bool clean = QpdfClean(ourfile) && QpdfClean(jpxfile);
  const std::string src = "source " + Fixed(SizeMB(set)) + " MB";
  bench::Report("shrink (JPEG, 50 %): vellumor open + shrink + save (s)", ours, "s",
                !ok ? "NOT SHRUNK" : !clean ? "QPDF --CHECK FAILS" : "shrink step " + Fixed(ourstep) + " s");
  bench::Report("shrink (JPEG 2000, 50 %): vellumor (s)", ourjpx, "s", Fixed(SizeMB(jpxfile)) + " MB");
  bench::Report("shrink: qpdf --recompress-flate --optimize-images (s)", q, "s");
  bench::Report("shrink: gs pdfwrite /ebook (s)", g, "s");
  bench::Report("shrink: time ratio to Ghostscript", ours / g, "x", "goal <= 2");
  bench::Report("shrink: vellumor size (MB)", SizeMB(ourfile), "MB", src);
  bench::Report("shrink: qpdf size (MB)", SizeMB(qout), "MB", "goal: ours <= this");
  bench::Report("shrink: gs /ebook size (MB)", SizeMB(gout), "MB", "goal: ours <= this");
  const bench::HeapRun heapshrink = bench::Heaptrack(jpeg, dir, "shrink");
  const bench::HeapRun heapopen = bench::Heaptrack(openonly, dir, "open");
  if (heapshrink.ok && heapopen.ok) {
    bench::Report("shrink: heap peak, opening alone (MB)", heapopen.peakmb, "MB");
    bench::Report("shrink: heap peak beyond the opening (MB)", heapshrink.peakmb - heapopen.peakmb, "MB",
                  "goal: a few bitmaps (one 300-dpi A4 RGB: 26.1 MB)");
  }
  return uint64_t{1};
});

static bench::Register imagepdf("picwrite.image_pdf_100_pages_150dpi_vs_gs", [] {
  const fs::path probe = bench::WindowProbePath();
  if (probe.empty() || !fs::exists(GeoTopo())) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-picwrite" / "imagepdf";
  fs::create_directories(dir);
  const std::vector<std::string> ours = {probe.string(), "--save", dir.string(), "--image-pdf", "--dpi", "150",
                                         "--pages", "1-100", GeoTopo().string()};
  const std::vector<std::string> openonly = {probe.string(), GeoTopo().string()};
  const fs::path gout = dir / "gs.pdf";
  const std::vector<std::string> gs = {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfimage24",
                                       "-r150", "-dFirstPage=1", "-dLastPage=100", "-o", gout.string(),
                                       GeoTopo().string()};
  double a = 1e30, b = 1e30, rss = 0;
  bool ok = true;
  for (int round = 0; round < 3; ++round) {
    const bench::ChildRun o = bench::RunMeasured(ours);
    const bench::ChildRun t = bench::RunMeasured(gs);
    ok = ok && o.status == 0 && o.out.find("\"image_pdf\"") != std::string::npos;
    a = std::min(a, o.seconds - bench::ProbeInterpretSeconds(o.out));
    b = std::min(b, t.seconds);
    rss = static_cast<double>(o.peak_kb) / 1000;
  }
  const bench::ChildRun opened = bench::RunMeasured(openonly);
  const double openrss = static_cast<double>(opened.peak_kb) / 1000;
  fs::path ourfile;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().ends_with("-images.pdf")) ourfile = e.path();
  const bool clean = !ourfile.empty() && QpdfClean(ourfile);
  bench::Report("image PDF, 100 pages at 150 dpi: vellumor (s)", a, "s",
                !ok ? "NOT WRITTEN" : !clean ? "QPDF --CHECK FAILS" : Fixed(SizeMB(ourfile)) + " MB");
  bench::Report("image PDF: gs -sDEVICE=pdfimage24 -r150 (s)", b, "s", Fixed(SizeMB(gout)) + " MB");
  bench::Report("image PDF: time ratio", a / b, "x", "goal <= 1");
  const bench::HeapRun heapours = bench::Heaptrack(ours, dir, "imagepdf");
  const bench::HeapRun heapopen = bench::Heaptrack(openonly, dir, "open");
  // The page pictures lie in blocks from the system, which heaptrack does not see: the heap
  // figure is the painting's own, set beside painting the same pages without writing anything;
  // the pictures show in the peak resident size.
  const std::vector<std::string> paintonly = {probe.string(), "--render", (dir / "painted").string(), "--nowrite",
                                              "--dpi", "150", "--pages", "1-100", GeoTopo().string()};
  const bench::HeapRun heappaint = bench::Heaptrack(paintonly, dir, "paint");
  if (heapours.ok && heapopen.ok)
    bench::Report("image PDF: heap peak beyond the opening (MB)", heapours.peakmb - heapopen.peakmb, "MB",
                  heappaint.ok ? "painting the pages alone: " + Fixed(heappaint.peakmb - heapopen.peakmb, 1) + " MB" : "");
  bench::Report("image PDF: peak resident size beyond the opening (MB)", rss - openrss, "MB",
                "one page picture: letter at 150 dpi, RGB 6.3 MB, its surface 8.4 MB");
  return uint64_t{100};
});

}  // namespace
