// Watermarks over a list of files and page numbers over a long document, each beside qpdf laying
// a ready page over every page.
// - "Page <pageno> of <pagecount>" in an embedded DejaVu Sans on ten copies of the corpus's
//   GeoTopo (pdfprobe --watermark), beside ten runs of `qpdf in.pdf --overlay wm.pdf --repeat=1
//   -- out.pdf`. Goals: at most twice qpdf; the peak after ten files at most 1.1 x after one.
// - The same text as page numbers on every page of the 1,000-page file, saved (pdfprobe
//   --gesture), beside qpdf laying a 1,000-page file of the numbers over it. Goal: at most twice.
//
// Run: build-rel/bench/vellumor_bench stamps
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MiniPdf.h"
#include "stamps/WatermarkSettings.h"

namespace fs = std::filesystem;

namespace {

void StWrite(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::string StRatio(double a, double b) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", b > 0 ? a / b : 0.0);
  return text;
}

// One page per number: "Page i of n" at the place the watermark writes it.
std::string NumberPages(int n) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < n; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (int i = 0; i < n; ++i) {
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
          std::to_string(5 + 2 * i) + " 0 R >>");
    d.Add(minipdf::Stream("", "BT /F1 12 Tf 56.69 56.69 Td (Page " + std::to_string(i + 1) + " of " +
                                  std::to_string(n) + ") Tj ET"));
  }
  return d.Build();
}

static bench::Register watermarks("stamps_watermarks_ten_files", [] {
  const fs::path probe = bench::WindowProbePath();
  const fs::path geotopo = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  if (probe.empty() || !fs::exists(geotopo)) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-stampsbench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<std::string> ten;
  for (int i = 0; i < 10; ++i) {
    const fs::path copy = dir / ("geotopo" + std::to_string(i) + ".pdf");
    fs::copy_file(geotopo, copy);
    ten.push_back(copy.string());
  }
  vellumor::TWatermarkSettings s;
  s.text1.text = u"Page <pageno> of <pagecount>";
  s.text1.xmm = s.text1.ymm = 20;
  s.font.family = u"DejaVu Sans";
  s.font.size = 12;
  StWrite(dir / "wm.sgs", vellumor::WriteWatermarkSettings(s));
  StWrite(dir / "wm.pdf", NumberPages(1));
  std::vector<double> ours, theirs, onepeak, tenpeak;
  for (int run = 0; run < 3; ++run) {
    const bench::ChildRun one = bench::RunMeasured({probe.string(), "--watermark", (dir / "wm.sgs").string(), ten[0]});
    onepeak.push_back(one.peak_kb / 1024.0);
    std::vector<std::string> args{probe.string(), "--watermark", (dir / "wm.sgs").string()};
    args.insert(args.end(), ten.begin(), ten.end());
    const bench::ChildRun all = bench::RunMeasured(args);
    ours.push_back(all.seconds);
    tenpeak.push_back(all.peak_kb / 1024.0);
    double qpdf = 0;
    for (const std::string& f : ten)
      qpdf += bench::RunMeasured({"qpdf", f, "--overlay", (dir / "wm.pdf").string(), "--repeat=1", "--",
                                  (dir / "qpdf.pdf").string()}).seconds;
    theirs.push_back(qpdf);
  }
  bench::Report("watermarks on ten GeoTopo copies (s, median)", bench::MedianOf(ours), "s");
  bench::Report("ten qpdf --overlay runs (s, median)", bench::MedianOf(theirs), "s");
  bench::Report("watermarks / qpdf overlay", bench::MedianOf(ours) / bench::MedianOf(theirs), "x", "goal <= 2");
  bench::Report("peak after ten files (MB)", bench::MedianOf(tenpeak), "MB",
                "goal <= 1.1 x after one (" + StRatio(bench::MedianOf(tenpeak), bench::MedianOf(onepeak)) + ")");
  return static_cast<uint64_t>(10 * fs::file_size(geotopo));
});

static bench::Register numbers("stamps_page_numbers_1000_pages", [] {
  const fs::path probe = bench::WindowProbePath();
  const fs::path thousand = bench::ThousandPageFile();
  if (probe.empty() || thousand.empty()) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-stampsbench-numbers";
  fs::create_directories(dir / "out");
  StWrite(dir / "numbers.txt",
          "command Action16\n"
          "answer PageNumbersForm Memo1=Page\\s<pageno>\\sof\\s<pagecount> BottomCheck=1 StartYEd=1 ok\n"
          "command PagesAddpagenumbersheadersfootersonselectedpages2\n");
  StWrite(dir / "numbers.pdf", NumberPages(1000));
  std::vector<double> ours, theirs;
  for (int run = 0; run < 3; ++run) {
    ours.push_back(bench::RunMeasured({probe.string(), "--gesture", (dir / "numbers.txt").string(), "--save",
                                       (dir / "out").string(), thousand.string()}).seconds);
    theirs.push_back(bench::RunMeasured({"qpdf", thousand.string(), "--overlay", (dir / "numbers.pdf").string(), "--",
                                         (dir / "qpdf.pdf").string()}).seconds);
  }
  bench::Report("page numbers on 1,000 pages with opening and saving (s, median)", bench::MedianOf(ours), "s");
  bench::Report("qpdf --overlay of 1,000 number pages (s, median)", bench::MedianOf(theirs), "s");
  bench::Report("page numbers / qpdf overlay", bench::MedianOf(ours) / bench::MedianOf(theirs), "x", "goal <= 2");
  return static_cast<uint64_t>(fs::file_size(thousand));
});

}  // namespace
