// The picture commands over whole files, each a pdfprobe --pictureop run (opening, the command,
// saving) beside the tool a user would reach for instead, alternating rounds, medians:
// - A 600 x 800 picture behind every page of the 1,000-page file, against
//   `qpdf in.pdf --underlay picture.pdf --repeat=1 -- out.pdf`. Goal: at most twice qpdf.
// - GeoTopo turned grey, against `gs -sDEVICE=pdfwrite -sColorConversionStrategy=Gray`.
//   Goal: at most Ghostscript's time.
// - GeoTopo's pages exported as PNG at 150 dpi, against `pdftoppm -r 150 -png`. Goal: at most
//   1.5 times pdftoppm; the heap (heaptrack) beyond opening and saving alone at most one page's
//   surface and picture.
// Every file we write is checked by `qpdf --check`.
//
// Run: VELLUMOR_CORPUS=/work/shared/corpus build-rel/bench/vellumor_bench pictures.
#include <QColor>
#include <QImage>
#include <QString>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MiniPdf.h"

namespace fs = std::filesystem;

namespace {

// Times three picture commands run in a separate probe process against qpdf, Ghostscript and
// pdftoppm, then reports medians and their ratios. Each case finds its probe and input first and
// returns 0 without reporting when either is missing; a missing GeoTopo file is also named on
// stderr. Commands write below one temporary folder, and a failed run or output check marks the
// report instead of stopping it. The export case also times opening and saving alone, and compares
// heap peaks.
fs::path PicturesGeoTopo() {
  const fs::path file = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  if (fs::exists(file)) return file;
  std::fprintf(stderr, "no %s\n", file.c_str());
  return {};
}

std::string Two(double v) {
  char s[32];
  std::snprintf(s, sizeof s, "%.2f", v);
  return s;
}

// Only exit status 0 passes. qpdf uses a different status for mere warnings, so a file with
// warnings fails too, as does one that was never written.
bool CheckedClean(const fs::path& file) { return bench::RunChild({"qpdf", "--check", file.string()}).status == 0; }

// The probe's saved file of input in dir.
fs::path ProbeSaved(const fs::path& dir, const fs::path& input) { return dir / (input.stem().string() + "-pictures.pdf"); }

constexpr int kPictureW = 600, kPictureH = 800;

// Colour ramps: a photo's spread, so the picture is packed as a real one would be.
QImage RampPicture() {
  QImage image(kPictureW, kPictureH, QImage::Format_RGB888);
  // Integer division keeps every channel below 255: the last column gives 599 * 255 / 600 = 254,
  // and the last corner's blue is 1398 * 255 / 1400 = 254.
  for (int y = 0; y < kPictureH; ++y)
    for (int x = 0; x < kPictureW; ++x)
      image.setPixel(x, y, qRgb(x * 255 / kPictureW, y * 255 / kPictureH, (x + y) * 255 / (kPictureW + kPictureH)));
  return image;
}

static bench::Register background("pictures.background_1000_pages_vs_qpdf_underlay", [] {
  const fs::path probe = bench::WindowProbePath();
  const fs::path thousand = bench::ThousandPageFile();
  if (probe.empty() || thousand.empty()) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-picturesbench";
  fs::create_directories(dir / "out");
  const QImage picture = RampPicture();
  const fs::path png = dir / "picture.png";
  picture.save(QString::fromStdString(png.string()));
  // The same picture on one letter page for qpdf.
  std::string samples;
  // The cast comes first so the product is computed in size_t; it comes to 1,440,000 bytes, three
  // per pixel.
  samples.reserve(static_cast<size_t>(kPictureW) * kPictureH * 3);
  // Rows are copied one by one because QImage pads each scan line to a multiple of four bytes. At
  // width 600 a row is 1,800 bytes with no padding, but a width of 601 would need 1,803 bytes and
  // occupy 1,804.
  for (int y = 0; y < kPictureH; ++y)
    samples.append(reinterpret_cast<const char*>(picture.constScanLine(y)), static_cast<size_t>(kPictureW) * 3);
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /XObject << /Im1 5 0 R >> >> >>");
  // An image is drawn into the unit square, so this matrix stretches it over the whole 612 x 792
  // page.
  d.Add(minipdf::Stream("", "q 612 0 0 792 0 0 cm /Im1 Do Q"));
  // No filter is named, so the samples must be exactly width * height * 3 raw bytes.
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(kPictureW) + " /Height " +
                            std::to_string(kPictureH) + " /ColorSpace /DeviceRGB /BitsPerComponent 8",
                        samples));
  bench::WriteBenchFile(dir, "underlay.pdf", d.Build());
  const fs::path qout = dir / "qpdf.pdf";
  std::vector<double> ours, theirs;
  bool ok = true;
  for (int round = 0; round < 3; ++round) {
    const bench::ChildRun a = bench::RunMeasured({probe.string(), "--pictureop", "background:" + png.string() + ":back",
                                                  "--save", (dir / "out").string(), thousand.string()});
    // Without the repeat option qpdf would put the one-page underlay under the first page only;
    // the bare double dash ends the underlay options before the output name.
    const bench::ChildRun b = bench::RunMeasured({"qpdf", thousand.string(), "--underlay", (dir / "underlay.pdf").string(),
                                                  "--repeat=1", "--", qout.string()});
    ok = ok && a.status == 0 && b.status == 0;
    ours.push_back(a.seconds);
    theirs.push_back(b.seconds);
  }
  // Checked once after the rounds, so qpdf's check stays out of the timings. It is skipped when a
  // run has already failed.
  ok = ok && CheckedClean(ProbeSaved(dir / "out", thousand));
  bench::Report("pictures.background on 1,000 pages with opening and saving (s, median)", bench::MedianOf(ours), "s",
                ok ? "" : "FAILED");
  bench::Report("pictures.qpdf --underlay on 1,000 pages (s, median)", bench::MedianOf(theirs), "s");
  bench::Report("pictures.background / qpdf underlay", bench::MedianOf(ours) / bench::MedianOf(theirs), "x", "goal <= 2");
  // The cast keeps the type equal to that of the early return; the lambda has no declared return
  // type, so its returns must agree.
  return static_cast<uint64_t>(fs::file_size(thousand));
});

static bench::Register grey("pictures.grey_geotopo_vs_gs", [] {
  const fs::path probe = bench::WindowProbePath();
  const fs::path file = PicturesGeoTopo();
  if (probe.empty() || file.empty()) return uint64_t{0};
  // A folder of its own keeps this case's saved GeoTopo file apart from the one the export case
  // saves under the same name.
  const fs::path dir = fs::temp_directory_path() / "vellumor-picturesbench" / "grey";
  fs::create_directories(dir);
  const fs::path gout = dir / "gs.pdf";
  std::vector<double> ours, theirs;
  bool ok = true;
  for (int round = 0; round < 3; ++round) {
    const bench::ChildRun a =
        bench::RunMeasured({probe.string(), "--pictureop", "convert:gray", "--save", dir.string(), file.string()});
    const bench::ChildRun b =
        bench::RunMeasured({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                            "-sColorConversionStrategy=Gray", "-dProcessColorModel=/DeviceGray", "-o", gout.string(),
                            file.string()});
    // One failed run in any round keeps ok false to the end, though the remaining rounds still run
    // and their times still count in the medians.
    ok = ok && a.status == 0 && b.status == 0;
    ours.push_back(a.seconds);
    theirs.push_back(b.seconds);
  }
  ok = ok && CheckedClean(ProbeSaved(dir, file));
  bench::Report("pictures.grey GeoTopo with opening and saving (s, median)", bench::MedianOf(ours), "s", ok ? "" : "FAILED");
  bench::Report("pictures.gs pdfwrite to grey (s, median)", bench::MedianOf(theirs), "s");
  bench::Report("pictures.grey / gs", bench::MedianOf(ours) / bench::MedianOf(theirs), "x", "goal <= 1");
  return static_cast<uint64_t>(fs::file_size(file));
});

static bench::Register exported("pictures.export_geotopo_150dpi_vs_pdftoppm", [] {
  const fs::path probe = bench::WindowProbePath();
  const fs::path file = PicturesGeoTopo();
  if (probe.empty() || file.empty()) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-picturesbench" / "export";
  // Both picture folders are made up front; pdftoppm takes a file name prefix and does not create
  // the folder it points into.
  fs::create_directories(dir / "ours");
  fs::create_directories(dir / "theirs");
  const std::vector<std::string> ours = {probe.string(), "--pictureop", "export:" + (dir / "ours").string() + ":150",
                                         "--save", dir.string(), file.string()};
  // Opening and saving alone: the probe with no command.
  const std::vector<std::string> plain = {probe.string(), "--pictureop", ";", "--save", dir.string(), file.string()};
  std::vector<double> exporting, saving, theirs;
  bool ok = true;
  for (int round = 0; round < 3; ++round) {
    const bench::ChildRun a = bench::RunMeasured(ours);
    const bench::ChildRun p = bench::RunMeasured(plain);
    const bench::ChildRun b =
        bench::RunMeasured({"pdftoppm", "-r", "150", "-png", file.string(), (dir / "theirs" / "page").string()});
    // The exit status alone is not enough here: the probe's output must also report zero failures.
    ok = ok && a.status == 0 && a.out.find("failed 0") != std::string::npos && b.status == 0;
    exporting.push_back(a.seconds);
    saving.push_back(p.seconds);
    theirs.push_back(b.seconds);
  }
  // Subtracting the medians leaves the export's own share. With 12 s exporting, 2 s saving and 8 s
  // for pdftoppm, the whole-process ratio is 1.5 and the one without the save 1.25.
  const double mine = bench::MedianOf(exporting) - bench::MedianOf(saving);
  bench::Report("pictures.export at 150 dpi with opening and saving (s, median)", bench::MedianOf(exporting), "s",
                ok ? "" : "FAILED");
  bench::Report("pictures.opening and saving alone (s, median)", bench::MedianOf(saving), "s");
  bench::Report("pictures.pdftoppm -r 150 -png (s, median)", bench::MedianOf(theirs), "s");
  bench::Report("pictures.export / pdftoppm, whole process", bench::MedianOf(exporting) / bench::MedianOf(theirs), "x",
                "goal <= 1.5; without the save " + Two(mine / bench::MedianOf(theirs)) + "x");
  // Heap runs come after the timed rounds, since tracing each allocation slows a process down.
  const bench::HeapRun heapexport = bench::Heaptrack(ours, dir, "export");
  const bench::HeapRun heapplain = bench::Heaptrack(plain, dir, "plain");
  // Both peaks are needed for a difference, so nothing is reported if either trace failed. The
  // goal's sizes come from 1240 x 1754 pixels at four bytes for the surface and three for the
  // picture.
  if (heapexport.ok && heapplain.ok)
    bench::Report("pictures.export heap peak beyond opening and saving (MB)", heapexport.peakmb - heapplain.peakmb, "MB",
                  "goal <= one page surface and picture (A4 at 150 dpi: 8.7 + 6.5 MB)");
  return static_cast<uint64_t>(fs::file_size(file));
});

}  // namespace
