// Pages that are heavy in one way, each rendered by the probe and by `mutool draw` at 72 dpi:
// a 2 x 2 picture with a 34,862 x 4,332 1-bit soft mask drawn 40 times; a 5,100 x 6,600 1-bit
// scan on each of three pages; 32,768 link annotations on one page; 65,869 separate strokes on
// one page. Our time is the sum of the probe's per-page render times (opening and the first
// interpretation included, as a user waits for them); MuPDF's the total its timing statistics
// print. The goal is at most twice MuPDF's time.
//
// Run: build-rel/bench/vellumor_bench heavy   (pdfprobe must be built)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Bench.h"
#include "HeavyPages.h"
#include "app/MiniPdf.h"

namespace fs = std::filesystem;

namespace {

// Small PDFs are built in memory, written to the temporary folder and timed by Compare in two
// child processes, one for each renderer. Object numbers follow the order of Add, so Start has to
// come first: it takes 1 for the catalog and 2 for the page tree. Page adds the content stream at
// once but only returns the page's dictionary, which the caller adds to get the number Write
// needs. Write then fills in object 2, and Compare deletes the file after both runs.
std::string Page(minipdf::Document& d, const std::string& resources, const std::string& content,
                 const std::string& extra = "", const std::string& box = "[0 0 612 792]") {
  const int contents = d.Add(minipdf::Stream("/Filter /FlateDecode", minipdf::Deflate(content)));
  return "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Resources << " + resources + " >> /Contents " +
         std::to_string(contents) + " 0 R " + extra + " >>";
}

// A document of the given page bodies (objects 3 ...), written to a file of the temporary folder.
fs::path Write(const std::string& name, minipdf::Document& d, const std::vector<int>& pages) {
  std::string kids;
  for (int p : pages) kids += std::to_string(p) + " 0 R ";
  // Index 1 is object 2, the empty entry Start left; its kids are known only now that the pages
  // have numbers.
  d.objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  const fs::path file = fs::temp_directory_path() / ("vellumor-heavy-" + name + ".pdf");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a child process opens it.
  std::ofstream(file, std::ios::binary) << d.Build();
  return file;
}

minipdf::Document Start() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("");  // the page tree, written last
  return d;
}

fs::path HugeSoftMask() {
  minipdf::Document d = Start();
  // Rows are padded to whole bytes: (34862 + 7) / 8 = 4358 bytes, the last 2 bits unused, so the
  // mask is about 18.9 MB before compression.
  const int w = 34862, h = 4332, row = (w + 7) / 8;
  std::string mask;
  mask.reserve(static_cast<size_t>(row) * h);
  // A checkerboard of blocks 40 bytes (320 pixels) wide and 300 rows high. At x = 45, y = 0 the
  // sum is 1 and the byte 0xFF; at x = 45, y = 300 it is 2 and the byte 0x0F, half of its pixels
  // masked out.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < row; ++x) mask.push_back(static_cast<char>(((x / 40) + (y / 300)) % 2 ? 0xFF : 0x0F));
  const int smask = d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                                              std::to_string(h) + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode",
                                          minipdf::Deflate(mask)));
  const int image = d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                                          "/BitsPerComponent 8 /SMask " + std::to_string(smask) + " 0 R",
                                          std::string("\xC0\x20\x20\x20\xC0\x20\x20\x20\xC0\x60\x60\x60", 12)));
  std::string content;
  // Each use is 70 points high but only 18 above the last, so neighbours overlap and the mask is
  // blended over earlier uses. The last one starts at 20 + 18 * 39 = 722 and ends at 792, the top
  // of the page.
  for (int i = 0; i < 40; ++i)
    content += "q 560 0 0 70 " + std::to_string(20 + (i % 4)) + " " + std::to_string(20 + 18 * i) + " cm /Im Do Q\n";
  const int page = d.Add(Page(d, "/XObject << /Im " + std::to_string(image) + " 0 R >>", content));
  return Write("smask", d, {page});
}

fs::path Scans() {
  minipdf::Document d = Start();
  const int w = 5100, h = 6600, row = (w + 7) / 8;
  std::vector<int> pages;
  for (int p = 0; p < 3; ++p) {
    std::string bits;
    bits.reserve(static_cast<size_t>(row) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < row; ++x) {
        // Text-like lines of marks on white.
        const bool line = (y / 40) % 2 == 0 && (y % 40) < 24;
        // Marks fill 24 rows of every 80: y = 85 is in a line (85 / 40 = 2, 85 % 40 = 5), y = 30
        // and y = 50 are not. Adding p shifts the pattern, so the three pages hold different
        // pictures and none can stand in for another.
        bits.push_back(static_cast<char>(line && ((x * 7 + y * 3 + p) % 11) < 6 ? 0x5A : 0xFF));
      }
    const int image = d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " +
                                                std::to_string(h) + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode",
                                            minipdf::Deflate(bits)));
    pages.push_back(d.Add(Page(d, "/XObject << /Im " + std::to_string(image) + " 0 R >>", "q 612 0 0 792 0 0 cm /Im Do Q")));
  }
  return Write("scans", d, pages);
}

fs::path Links() {
  minipdf::Document d = Start();
  std::string annots;
  // The number the first annotation will get, 3 after Start. The references below hold only while
  // the loop adds one object per turn and nothing else.
  const int first = static_cast<int>(d.objects.size()) + 1;
  for (int i = 0; i < 32768; ++i) {
    // A grid of 128 columns, 4 points apart across and 3 up, with boxes of 3 x 2, so no two links
    // touch. Link 130 lies at x = 18, y = 13; the last row starts at y = 775, still on the page.
    const int x = 10 + (i % 128) * 4, y = 10 + (i / 128) * 3;
    d.Add("<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(x) + " " + std::to_string(y) + " " +
          std::to_string(x + 3) + " " + std::to_string(y + 2) + "] /Border [0 0 0] /A << /S /URI /URI (https://example.org/" +
          std::to_string(i) + ") >> >>");
    annots += std::to_string(first + i) + " 0 R ";
  }
  const int page = d.Add(Page(d, "", "0 0 1 rg 10 10 100 100 re f", "/Annots [" + annots + "]"));
  return Write("links", d, {page});
}

}  // namespace

fs::path bench::StrokesPage(size_t* contentbytes) {
  minipdf::Document d = Start();
  std::string content = "0.2 w 0 0 0.6 RG\n";
  for (int i = 0; i < 65869; ++i) {
    // Steps of 2.2 and 2.9 exceed a stroke's extent of 1.7 by 2.1, so strokes stay apart. Stroke
    // 300 is in column 43 of row 1 and starts at 114.60, 22.90. Each line ends in its own S, which
    // keeps it a path of its own.
    const double x = 20 + (i % 257) * 2.2, y = 20 + (i / 257) * 2.9;
    char line[96];
    std::snprintf(line, sizeof line, "%.2f %.2f m %.2f %.2f l S\n", x, y, x + 1.7, y + 2.1);
    content += line;
  }
  // Measured before Page compresses the content.
  if (contentbytes) *contentbytes = content.size();
  const int page = d.Add(Page(d, "", content));
  return Write("strokes", d, {page});
}

namespace {

void Compare(const std::string& what, const fs::path& file) {
  const fs::path probe = bench::WindowProbePath();
  if (probe.empty()) return;
  const fs::path out = fs::temp_directory_path() / "vellumor-heavybench";
  fs::remove_all(out);
  const bench::ChildRun ours =
      bench::RunMeasured({probe.string(), "--render", out.string(), "--dpi", "72", "--nowrite", file.string()});
  // Stays 0 if the probe prints no page times; the page count in the report's note tells that case
  // from a fast run.
  double ms = 0;
  int pages = 0;
  for (const double page : bench::ProbePageMs(ours.out)) {
    ms += page;
    ++pages;
  }
  // The timing lines go to standard error, so they are joined to the output that MutoolTotalMs
  // reads.
  const bench::ChildRun mu =
      bench::RunMeasured({"sh", "-c", "mutool draw -s t -r 72 -F pam -o /dev/null '" + file.string() + "' 2>&1"});
  const double mu_ms = bench::MutoolTotalMs(mu.out);
  bench::Report(what + ": vellumor (ms, in-process)", ms, "ms", "pages rendered: " + std::to_string(pages));
  bench::Report(what + ": whole probe run (ms)", ours.seconds * 1000, "ms");
  bench::Report(what + ": mutool draw (ms)", mu_ms, "ms");
  // No ratio is given when no mutool time was found, which also avoids dividing by zero.
  if (mu_ms > 0) bench::Report(what + ": time ratio", ms / mu_ms, "x", "goal <= 2");
  fs::remove_all(out);
  fs::remove(file);
}

static bench::Register smask("heavy_soft_mask_40_uses", [] {
  Compare("2 x 2 picture, 34,862 x 4,332 soft mask, 40 uses", HugeSoftMask());
  return uint64_t{0};
});
static bench::Register scans("heavy_scans_3_pages", [] {
  Compare("three 5,100 x 6,600 1-bit scans", Scans());
  return uint64_t{0};
});
static bench::Register links("heavy_links_32768", [] {
  Compare("32,768 link annotations", Links());
  return uint64_t{0};
});
static bench::Register strokes("heavy_strokes_65869", [] {
  Compare("65,869 separate strokes", bench::StrokesPage());
  return uint64_t{0};
});

}  // namespace
