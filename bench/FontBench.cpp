// Fonts: loading every font of a 1,000-font document side by side with `pdffonts` on the same
// file, and glyphs per second through the glyph cache at 12 pt on a 96-dpi page.
//
// The 1,000-font document is written here, on ten pages of 100 fonts each, a quarter of each
// kind: standard Type1 fonts without a program, TrueType subsets, Type1C subsets, and Type0
// fonts with a CIDFontType2 descendant; every embedded font has its own program, descriptor and
// ToUnicode objects. The programs and maps are taken from corpus files with qpdf.
// pdfprobe opens it the way the application does (page loading, then every font: dictionaries,
// encodings, ToUnicode maps, descriptors, programs into FreeType); both run as child processes.
//
// Run: build/bench/vellumor_bench font   (pdfprobe must be built: build/tests/pdfprobe)

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "platform/ModalHook.h"

namespace fs = std::filesystem;

namespace {

using bench::ChildRun;
using bench::CorpusFolder;
using bench::RunChild;
using bench::RunMeasured;

// The decoded data of a stream object of a corpus file; empty when qpdf cannot give it.
std::string StreamData(const std::string& file, int obj) {
  ChildRun r = RunChild({"qpdf", "--show-object=" + std::to_string(obj), "--filtered-stream-data",
                         (CorpusFolder() / "py-pdf" / file).string()});
  return r.status == 0 ? r.out : std::string();
}

// A stream object body, Flate-compressed; `dict` is the dictionary's inside.
std::string DeflatedStream(const std::string& dict, const std::string& data) {
  return minipdf::Stream(dict + " /Filter /FlateDecode", minipdf::Deflate(data));
}

std::string Ref(int n) { return std::to_string(n) + " 0 R"; }

constexpr int kFonts = 1000;
constexpr int kFontsPerPage = 100;

// A six-letter subset tag that differs per font.
std::string Tag(int i) {
  std::string tag(6, 'A');
  for (int k = 5; k >= 0 && i > 0; --k, i /= 26) tag[static_cast<size_t>(k)] = static_cast<char>('A' + i % 26);
  return tag;
}

// The test file, made once per temporary folder.
fs::path ThousandFontFile() {
  const fs::path dir = fs::temp_directory_path() / "vellumor-fontbench";
  const fs::path file = dir / "fonts1000.pdf";
  if (fs::exists(file)) return file;
  fs::create_directories(dir);
  const std::string truetype = StreamData("002-trivial-libre-office-writer_002-trivial-libre-office-writer.pdf", 5);
  const std::string truetypemap = StreamData("002-trivial-libre-office-writer_002-trivial-libre-office-writer.pdf", 8);
  const std::string type1c = StreamData("009-pdflatex-geotopo_GeoTopo-komprimiert.pdf", 1910);
  const std::string cidtruetype = StreamData("011-google-doc-document_google-doc-document.pdf", 17);
  const std::string cidmap = StreamData("011-google-doc-document_google-doc-document.pdf", 20);
  if (truetype.empty() || truetypemap.empty() || type1c.empty() || cidtruetype.empty() || cidmap.empty()) {
    std::fprintf(stderr, "could not read the font programs from the corpus\n");
    return {};
  }
  std::string widths95 = "[";
  for (int c = 32; c <= 126; ++c) widths95 += " 556";
  widths95 += " ]";
  std::string widths28 = "[";
  for (int c = 0; c < 28; ++c) widths28 += " 600";
  widths28 += " ]";

  minipdf::Document w;
  w.version = "1.5";
  const int catalog = w.Add("");  // both filled in when the pages are known
  const int tree = w.Add("");
  std::vector<int> fontobjs;
  for (int i = 0; i < kFonts; ++i) {
    const std::string tag = Tag(i);
    switch (i % 4) {
      case 0: {
        static const char* base14[] = {"Helvetica", "Times-Roman", "Courier", "Helvetica-Bold", "Times-Italic"};
        fontobjs.push_back(w.Add("<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(base14[(i / 4) % 5]) +
                                 " /FirstChar 32 /LastChar 126 /Widths " + widths95 +
                                 " /Encoding /WinAnsiEncoding >>"));
        break;
      }
      case 1: {
        const int program = w.Add(DeflatedStream("/Length1 " + std::to_string(truetype.size()), truetype));
        const int desc = w.Add("<< /Type /FontDescriptor /FontName /" + tag +
                               "+DejaVuSans /Flags 4 /FontBBox [ -1020 -462 1792 1232 ] /ItalicAngle 0 /Ascent 928 "
                               "/Descent -235 /CapHeight 1232 /StemV 80 /FontFile2 " + Ref(program) + " >>");
        const int map = w.Add(DeflatedStream("", truetypemap));
        fontobjs.push_back(w.Add("<< /Type /Font /Subtype /TrueType /BaseFont /" + tag +
                                 "+DejaVuSans /FirstChar 0 /LastChar 27 /Widths " + widths28 +
                                 " /FontDescriptor " + Ref(desc) + " /ToUnicode " + Ref(map) + " >>"));
        break;
      }
      case 2: {
        const int program = w.Add(DeflatedStream("/Subtype /Type1C", type1c));
        const int desc = w.Add("<< /Type /FontDescriptor /FontName /" + tag +
                               "+CMR10 /Flags 4 /FontBBox [ -40 -250 1009 750 ] /ItalicAngle 0 /Ascent 750 "
                               "/Descent -250 /CapHeight 750 /StemV 69 /FontFile3 " + Ref(program) + " >>");
        fontobjs.push_back(w.Add("<< /Type /Font /Subtype /Type1 /BaseFont /" + tag +
                                 "+CMR10 /FirstChar 32 /LastChar 126 /Widths " + widths95 +
                                 " /FontDescriptor " + Ref(desc) + " >>"));
        break;
      }
      default: {
        const int program = w.Add(DeflatedStream("/Length1 " + std::to_string(cidtruetype.size()), cidtruetype));
        const int desc = w.Add("<< /Type /FontDescriptor /FontName /" + tag +
                               "+ArialMT /Flags 4 /FontBBox [ -665 -325 2000 1006 ] /ItalicAngle 0 /Ascent 905 "
                               "/Descent -212 /CapHeight 716 /StemV 46 /FontFile2 " + Ref(program) + " >>");
        const int cidfont = w.Add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + tag +
                                  "+ArialMT /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                                  "/CIDToGIDMap /Identity /DW 556 /W [ 3 [ 278 ] ] /FontDescriptor " +
                                  Ref(desc) + " >>");
        const int map = w.Add(DeflatedStream("", cidmap));
        fontobjs.push_back(w.Add("<< /Type /Font /Subtype /Type0 /BaseFont /" + tag +
                                 "+ArialMT /Encoding /Identity-H /DescendantFonts [ " + Ref(cidfont) +
                                 " ] /ToUnicode " + Ref(map) + " >>"));
        break;
      }
    }
  }
  std::string kids;
  for (int p = 0; p < kFonts / kFontsPerPage; ++p) {
    std::string fontres, content = "BT\n";
    for (int k = 0; k < kFontsPerPage; ++k) {
      const int i = p * kFontsPerPage + k;
      fontres += "/F" + std::to_string(i) + " " + Ref(fontobjs[static_cast<size_t>(i)]) + " ";
      content += "/F" + std::to_string(i) + " 7 Tf " + std::to_string(k == 0 ? 36 : 0) + " " +
                 std::to_string(k == 0 ? 760 : -7) + " Td " + (i % 4 == 3 ? "<00030004> Tj\n" : "(ab) Tj\n");
    }
    content += "ET\n";
    const int contents = w.Add(DeflatedStream("", content));
    kids += Ref(w.Add("<< /Type /Page /Parent " + Ref(tree) + " /MediaBox [0 0 612 792] /Resources << /Font << " +
                      fontres + ">> >> /Contents " + Ref(contents) + " >>")) + " ";
  }
  w.objects[static_cast<size_t>(catalog - 1)] = "<< /Type /Catalog /Pages " + Ref(tree) + " >>";
  w.objects[static_cast<size_t>(tree - 1)] =
      "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(kFonts / kFontsPerPage) + " >>";
  w.root = catalog;
  std::ofstream(file, std::ios::binary) << w.Build();
  if (RunChild({"qpdf", "--check", file.string()}).status != 0) {
    std::fprintf(stderr, "qpdf --check finds %s damaged\n", file.c_str());
    fs::remove(file);
    return {};
  }
  return file;
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + what.size())) ++n;
  return n;
}

// The application object the in-process cases share: one per process.
QApplication& App() {
  static int argc = 1;
  static char name[] = "vellumor_bench";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(argc, argv);
  return app;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Two figures against pdffonts' whole run: the opening in a running application (what a user
// waits for), and the whole pdfprobe process (its start and the opening, without a window).
// Medians of several runs; pdfprobe and pdffonts alternate, so a busy moment hits both alike.
static bench::Register fonts1000("font_load_1000_vs_pdffonts", [] {
  const fs::path file = ThousandFontFile();
  if (file.empty()) return uint64_t{0};
  const fs::path probe = bench::ProbePath();
  if (probe.empty()) return uint64_t{0};
  constexpr int kRuns = 9;
  ChildRun opened, listed;
  std::vector<double> inprocess, process, lists;
  for (int run = 0; run < kRuns; ++run) {
    opened = RunMeasured({probe.string(), file.string()});
    listed = RunMeasured({"pdffonts", file.string()});
    process.push_back(opened.seconds);
    lists.push_back(listed.seconds);
  }
  App();
  vellumor::SetModalResponder([](const vellumor::ModalRequest&) { return 0; });  // no box waits
  vellumor::TMainForm form;
  size_t records = 0;
  bool ok = true;
  for (int run = 0; run < kRuns; ++run) {
    const auto a = std::chrono::steady_clock::now();
    ok = form.openthePDFnow(file) && ok;
    inprocess.push_back(bench::Seconds(a, std::chrono::steady_clock::now()));
    records = 0;
    for (uint32_t i = 0; i < form.fonts.Count(); ++i) records += form.fonts[i].allpages ? 0 : 1;
  }
  vellumor::SetModalResponder({});
  // The file's own fonts: every record but the default font the opening adds (pdfprobe marks it
  // "added"). A probe older than the loader lists none; building the bench rebuilds the probe.
  const size_t proberecords = Count(opened.out, "\"added\":false");
  const size_t rows = Count(listed.out, "\n") >= 2 ? Count(listed.out, "\n") - 2 : 0;
  ok = ok && records == kFonts && opened.status == 0 && opened.out.find("\"ok\":true") != std::string::npos &&
       proberecords == kFonts;
  char note[64];
  std::snprintf(note, sizeof note, ok ? "%zu records" : "NOT ALL FONTS LOADED: %zu records", records);
  const double open = Median(inprocess), whole = Median(process), list = Median(lists);
  // Milliseconds: a tenth of a second is too coarse to see a change in.
  bench::Report("fonts 1000: vellumor opening (ms)", open * 1000, "ms", note);
  bench::Report("fonts 1000: pdfprobe process (ms)", whole * 1000, "ms", "process start and opening");
  std::snprintf(note, sizeof note, "%zu rows", rows);
  bench::Report("fonts 1000: pdffonts process (ms)", list * 1000, "ms", note);
  bench::Report("fonts 1000: opening / pdffonts", open / list, "x", "goal <= 1");
  bench::Report("fonts 1000: pdfprobe / pdffonts", whole / list, "x");
  bench::Report("fonts 1000: pdfprobe peak (MB)", opened.peak_kb / 1024.0, "MB");
  bench::Report("fonts 1000: pdffonts peak (MB)", listed.peak_kb / 1024.0, "MB");
  return static_cast<uint64_t>(fs::file_size(file));
});

// Glyphs through TMainForm::GetCachedChar, as the FreeType text painter asks for them: Liberation
// Sans at 12 pt on a 96-dpi page (16 pixels), no rotation, no width fitting.
static bench::Register glyphs("font_glyph_cache_12pt_96dpi", [] {
  App();
  vellumor::TMainForm form;

  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  const char* path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, path, 0, &face) != 0) {
    std::fprintf(stderr, "cannot open %s\n", path);
    return uint64_t{0};
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  const float charsize = 12.0f * 96 / 72 * 64;  // 26.6 pixels at 72 dpi: 16 px
  FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(charsize), static_cast<FT_F26Dot6>(charsize), 72, 72);
  vellumor::TFontRec* font = form.fonts.Add();
  font->fonttype = 2;
  font->istruetype = true;
  font->face = face;
  font->hasface = true;
  font->charmapset = true;
  font->charmapkind = 1;
  form.atext = nullptr;

  const std::string text =
      "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs! "
      "Sphinx of black quartz, judge my vow; 0123456789 (a+b)*c = d/e - f. How vexingly quick daft zebras jump.";
  const FT_Matrix identity{0x10000, 0, 0, 0x10000};
  auto paint = [&]() {
    uint64_t glyphs = 0;
    vellumor::Tfontresult fontres;
    bool needtofreeit = false;
    for (unsigned char c : text) {
      form.afont = font;
      if (form.GetCachedChar(face, c, charsize, identity, fontres, false, false, 0, 1, needtofreeit) == 0) ++glyphs;
    }
    return glyphs;
  };

  // Cold: every code rendered by FreeType into an empty cache.
  auto a = std::chrono::steady_clock::now();
  uint64_t cold = 0;
  int coldruns = 0;
  do {
    font->glyphcache.reset();
    cold += paint();
    ++coldruns;
  } while (bench::Seconds(a, std::chrono::steady_clock::now()) < 0.5);
  const double coldrate = cold / bench::Seconds(a, std::chrono::steady_clock::now());

  // Warm: the same page painted again, every glyph a cache hit.
  paint();
  a = std::chrono::steady_clock::now();
  uint64_t warm = 0;
  do {
    for (int k = 0; k < 100; ++k) warm += paint();
  } while (bench::Seconds(a, std::chrono::steady_clock::now()) < 1.0);
  const double warmrate = warm / bench::Seconds(a, std::chrono::steady_clock::now());

  bench::Report("glyph cache 12pt 96dpi: cold (Mglyphs/s)", coldrate / 1e6, "M/s", "first paint, FreeType renders");
  bench::Report("glyph cache 12pt 96dpi: cached (Mglyphs/s)", warmrate / 1e6, "M/s", "goal >= 1");
  font->glyphcache.reset();
  font->face = nullptr;
  form.fonts.Clear();
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return uint64_t{warm};
});

}  // namespace
