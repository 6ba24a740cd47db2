// Start-up with a 1,000-page document side by side with `pdftoppm -r 96 -f 1 -l 1` on the same
// file: both start a process, open the file and put its first page on pixels. pdfprobe --startup
// makes the main window with the file as its command line and reports the milliseconds until the
// page view first paints with the document open, and the same from its process's start; the
// process wall time (the whole file read too) is measured as well.
//
// The document: 1,000 letter pages, each with a few lines of text in one shared font and a
// rectangle, a page tree of ten nodes of a hundred pages.
//
// A second case opens a long illustrated book: the corpus's 117-page pdfLaTeX book joined into a
// 352-page one, joined 40 times by qpdf (14,080 pages), side by side with `mutool draw -r 96` of
// its first page, whole process against whole process, with both peaks. Its runs are second
// starts, as a user's start is after the first: one settings folder serves every run, a first
// run unmeasured fills it and each run closes its window as a user does. A few first starts (an
// empty settings folder each) are reported beside them.
//
// Run: build/bench/vellumor_bench startup   (pdfprobe must be built: build/tests/pdfprobe)

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MiniPdf.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 1000;
constexpr int kPerNode = 100;

}  // namespace

fs::path bench::ThousandPageFile() {
  const fs::path dir = fs::temp_directory_path() / "vellumor-startupbench";
  const fs::path file = dir / "pages1000.pdf";
  if (fs::exists(file)) return file;
  fs::create_directories(dir);
  minipdf::Document d;
  const int nodes = kPages / kPerNode;
  // 1 catalog, 2 root node, 3 font, then per node: the node, then per page: page and content.
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string rootkids;
  const int firstnode = 4;
  for (int n = 0; n < nodes; ++n) rootkids += std::to_string(firstnode + n * (1 + 2 * kPerNode)) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + rootkids + "] /Count " + std::to_string(kPages) + " >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (int n = 0; n < nodes; ++n) {
    const int node = firstnode + n * (1 + 2 * kPerNode);
    std::string kids;
    for (int p = 0; p < kPerNode; ++p) kids += std::to_string(node + 1 + 2 * p) + " 0 R ";
    d.Add("<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + std::to_string(kPerNode) + " >>");
    for (int p = 0; p < kPerNode; ++p) {
      const int page = node + 1 + 2 * p;
      const int number = n * kPerNode + p + 1;
      d.Add("<< /Type /Page /Parent " + std::to_string(node) +
            " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
            std::to_string(page + 1) + " 0 R >>");
      std::string content = "0.2 0.3 0.8 RG 2 w 60 60 492 672 re S\nBT /F1 28 Tf 72 700 Td (Page " +
                            std::to_string(number) + ") Tj ET\n";
      for (int line = 0; line < 20; ++line)
        content += "BT /F1 11 Tf 72 " + std::to_string(650 - 24 * line) +
                   " Td (The quick brown fox jumps over the lazy dog, line " + std::to_string(line + 1) +
                   ".) Tj ET\n";
      d.Add(minipdf::Stream("", content));
    }
  }
  std::ofstream(file, std::ios::binary) << d.Build();
  return file;
}

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// On a loaded machine the median moves with the load; the best run shows the cost itself.
double Best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

double JsonNumber(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : std::atof(json.c_str() + at + key.size() + 3);
}

// Medians of alternating runs, so a busy moment hits both alike.
static bench::Register startup("startup_1000_pages_vs_pdftoppm", [] {
  const fs::path file = bench::ThousandPageFile();
  const fs::path probe = bench::WindowProbePath();
  if (probe.empty()) return uint64_t{0};
  const fs::path out = fs::temp_directory_path() / "vellumor-startupbench" / "first";
  constexpr int kRuns = 9;
  std::vector<double> inprocess, topaint, process, rendered;
  bool painted = true;
  for (int run = 0; run < kRuns; ++run) {
    const bench::ChildRun started = bench::RunChild({probe.string(), "--startup", file.string()});
    const bench::ChildRun poppler =
        bench::RunChild({"pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-png", file.string(), out.string()});
    painted = painted && started.status == 0 && started.out.find("\"painted\":true") != std::string::npos &&
              JsonNumber(started.out, "pages") == kPages;
    inprocess.push_back(JsonNumber(started.out, "startup_ms"));
    topaint.push_back(JsonNumber(started.out, "process_paint_ms"));
    process.push_back(started.seconds * 1000);
    rendered.push_back(poppler.seconds * 1000);
  }
  const char* note = painted ? "1000 pages open, view painted" : "THE VIEW DID NOT PAINT THE DOCUMENT";
  bench::Report("startup 1000 pages: window to first paint (ms)", Median(inprocess), "ms", note);
  bench::Report("startup 1000 pages: process start to first paint (ms)", Median(topaint), "ms");
  bench::Report("startup 1000 pages: pdfprobe --startup process (ms)", Median(process), "ms");
  bench::Report("startup 1000 pages: pdftoppm -r 96 first page (ms)", Median(rendered), "ms");
  bench::Report("startup 1000 pages: first paint / pdftoppm", Median(topaint) / Median(rendered), "x", "goal <= 2");
  return static_cast<uint64_t>(fs::file_size(file));
});

// The 14,080-page book, made once per temporary folder.
fs::path LongBook() {
  const fs::path dir = fs::temp_directory_path() / "vellumor-startupbench";
  const fs::path file = dir / "book14080.pdf";
  if (fs::exists(file)) return file;
  fs::create_directories(dir);
  const fs::path source = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  const fs::path book = dir / "book352.pdf";
  const std::string s = source.string();
  if (bench::RunChild({"qpdf", "--empty", "--pages", s, "1-z", s, "1-z", s, "1-z", s, "1", "--", book.string()}).status !=
      0)
    return {};
  std::vector<std::string> argv = {"qpdf", "--empty", "--pages"};
  for (int i = 0; i < 40; ++i) {
    argv.push_back(book.string());
    argv.push_back("1-z");
  }
  argv.push_back("--");
  argv.push_back(file.string());
  if (bench::RunChild(argv).status != 0) {
    std::fprintf(stderr, "could not make %s\n", file.c_str());
    return {};
  }
  return file;
}

// The goal compares the time from our process's start to the first painting of page 1 with
// mutool's whole run; the whole file is read after that painting, and its time and the peak of
// the whole run are reported beside it.
static bench::Register longbook("startup_14080_pages_vs_mutool", [] {
  const fs::path file = LongBook();
  const fs::path probe = bench::WindowProbePath();
  if (probe.empty() || file.empty()) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-startupbench";
  const fs::path out = dir / "first.png";
  // A user's settings folder after the first start.
  const fs::path settings = dir / "settings";
  fs::remove_all(settings);
  fs::create_directories(settings);
  const std::vector<std::string> secondstart = {probe.string(), "--settings", settings.string(), "--startup",
                                                file.string()};
  bench::RunChild(secondstart);
  constexpr int kRuns = 12;
  std::vector<double> inprocess, topaint, complete, process, drawn, paintpeak, ourpeak, theirpeak;
  bool painted = true;
  for (int run = 0; run < kRuns; ++run) {
    const bench::ChildRun started = bench::RunMeasured(secondstart);
    const bench::ChildRun mupdf = bench::RunMeasured({"mutool", "draw", "-q", "-r", "96", "-o", out.string(), file.string(), "1"});
    painted = painted && started.status == 0 && started.out.find("\"painted\":true") != std::string::npos &&
              JsonNumber(started.out, "pages") == 14080;
    inprocess.push_back(JsonNumber(started.out, "startup_ms"));
    topaint.push_back(JsonNumber(started.out, "process_paint_ms"));
    complete.push_back(JsonNumber(started.out, "complete_ms"));
    process.push_back(started.seconds * 1000);
    drawn.push_back(mupdf.seconds * 1000);
    paintpeak.push_back(JsonNumber(started.out, "paint_peak_kb") / 1024.0);
    ourpeak.push_back(started.peak_kb / 1024.0);
    theirpeak.push_back(mupdf.peak_kb / 1024.0);
  }
  // First starts, each with an empty settings folder of its own, beside mutool again.
  constexpr int kFirstRuns = 5;
  std::vector<double> firstpaint, firstdrawn;
  for (int run = 0; run < kFirstRuns; ++run) {
    const bench::ChildRun started = bench::RunMeasured({probe.string(), "--startup", file.string()});
    const bench::ChildRun mupdf = bench::RunMeasured({"mutool", "draw", "-q", "-r", "96", "-o", out.string(), file.string(), "1"});
    firstpaint.push_back(JsonNumber(started.out, "process_paint_ms"));
    firstdrawn.push_back(mupdf.seconds * 1000);
  }
  const char* note = painted ? "14080 pages open, view painted" : "THE VIEW DID NOT PAINT THE DOCUMENT";
  bench::Report("startup 14080 pages: window to first paint (ms)", Median(inprocess), "ms", note);
  bench::Report("startup 14080 pages: process start to first paint (ms)", Median(topaint), "ms");
  bench::Report("startup 14080 pages: mutool draw -r 96 first page (ms)", Median(drawn), "ms");
  bench::Report("startup 14080 pages: first paint / mutool", Median(topaint) / Median(drawn), "x", "goal <= 2");
  bench::Report("startup 14080 pages: process start to first paint, best run (ms)", Best(topaint), "ms");
  bench::Report("startup 14080 pages: mutool draw -r 96 first page, best run (ms)", Best(drawn), "ms");
  bench::Report("startup 14080 pages: first paint / mutool, best runs", Best(topaint) / Best(drawn), "x", "goal <= 2");
  bench::Report("startup 14080 pages: first start (empty settings) to first paint (ms)", Median(firstpaint), "ms");
  bench::Report("startup 14080 pages: first start / mutool", Median(firstpaint) / Median(firstdrawn), "x");
  bench::Report("startup 14080 pages: window to whole file open (ms)", Median(complete), "ms");
  bench::Report("startup 14080 pages: pdfprobe --startup process (ms)", Median(process), "ms");
  bench::Report("startup 14080 pages: pdfprobe peak at first paint (MB)", Median(paintpeak), "MB");
  bench::Report("startup 14080 pages: pdfprobe peak, whole run (MB)", Median(ourpeak), "MB");
  bench::Report("startup 14080 pages: mutool peak (MB)", Median(theirpeak), "MB");
  return static_cast<uint64_t>(fs::file_size(file));
});

}  // namespace
