// The search and replace commands side by side with the tools a user would reach for instead:
// - the Replace verb on GeoTopo (a word on most of its 117 pages), inside runs and across joined
//   runs, whole process, against `gs -sDEVICE=pdfwrite`; its heap peak against the DECRYPT verb
//   on the same unencrypted file (opening and saving it);
// - the flowing search (Ctrl+F) over GeoTopo and over a page of 5,000 one-glyph runs, opening
//   included, against `pdftotext | grep`;
// - the folder search over the PDF/A test folder against a `pdftotext | grep -l` loop, its heap
//   peak against opening the folder's largest file alone;
// - the page-source replace of 100,000 matches in a 10 MB content against `sed`;
// - the field replace over 20,000 text widgets, opening included, against `qpdf --json`;
// - painting a page of GeoTopo's running text with "Show spell errors" on against off (German
//   text under the English dictionary: most words are marked).
//
// Run: build-rel/bench/vellumor_bench search   (vellumor must be built)
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "render/PaintBox.h"
#include "textedit/SearchForms.h"

namespace fs = std::filesystem;

namespace {

// Both the folder and its settings subfolder come from one call, which does nothing when they
// already exist. The test PDFs made below stay here between runs and are reused when found, so
// after changing one of their generators the old file must be deleted for the change to show.
fs::path SearchBenchDir() {
  const fs::path dir = fs::temp_directory_path() / "vellumor-searchbench";
  fs::create_directories(dir / "settings");
  return dir;
}

// An empty path stands for a missing corpus file. The benches that use it test for that and return
// 0 instead of measuring.
fs::path GeoTopoFile() {
  const fs::path file = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  if (fs::exists(file)) return file;
  std::fprintf(stderr, "no %s\n", file.c_str());
  return {};
}

// Unlike the two functions around it, this one does not check that the path exists, so the caller
// has to.
fs::path PdfaFolder() { return bench::CorpusFolder().parent_path() / "pdfa" / "verapdf-1b"; }

// Finds the program from the location of the running bench: the first parent_path drops the file
// name, the second the bench folder, so build-rel/bench/vellumor_bench leads to
// build-rel/vellumor. The /proc link ties this to Linux.
fs::path Program() {
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "vellumor";
  if (fs::exists(program)) return program;
  std::fprintf(stderr, "build vellumor first (%s)\n", program.c_str());
  return {};
}

// Sets an environment variable for the length of a scope and puts the earlier state back at its
// end. Child processes started in between inherit the value. The name is kept as a bare pointer,
// so it must outlive the object; the uses here pass string literals.
class TEnv {
 public:
  TEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, because the pointer from getenv may no longer hold
    // after the variable changes. had_ tells a variable that was set but empty from one that was
    // not set.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~TEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  // A copy would restore the variable a second time, perhaps after someone else had changed it.
  TEnv(const TEnv&) = delete;
  TEnv& operator=(const TEnv&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Takes the vector by value, so the caller's measurements stay intact and can be used again for a
// ratio.
double Median3(std::vector<double> v) { return bench::MedianOf(std::move(v)); }

// One page of 50 lines of 100 one-glyph runs; "FOUND" spelled by five runs of the last line.
fs::path GlyphRunsFile() {
  const fs::path file = SearchBenchDir() / "runs5000.pdf";
  if (fs::exists(file)) return file;
  std::string content;
  for (int line = 0; line < 50; ++line)
    for (int k = 0; k < 100; ++k) {
      char c = static_cast<char>('a' + (line * 7 + k * 3) % 26);
      if (line == 49 && k >= 10 && k < 15) c = "FOUND"[k - 10];
      // Each glyph gets its own BT ... ET, which resets the text matrix, so Td gives an absolute
      // place. The last column is at 5 + 99 * 2.9 = 292.1 and the last line at 190 - 49 * 3.8 =
      // 3.8, both inside the 300 x 200 page.
      content += "BT /F1 3 Tf " + std::to_string(5 + k * 2.9) + " " + std::to_string(190 - line * 3.8) + " Td (" + c +
                 ") Tj ET\n";
    }
  // The references are written by hand and rely on the order of the Add calls: 1 catalog, 2 page
  // tree, 3 font, 4 page, 5 content. An object added in between would shift them.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>");
  d.Add(minipdf::Stream("", content));
  std::ofstream(file, std::ios::binary) << d.Build();
  return file;
}

// A page whose uncompressed content is about 10 MB with 100,000 runs holding "needle".
fs::path SourceFile() {
  const fs::path file = SearchBenchDir() / "source10mb.pdf";
  if (fs::exists(file)) return file;
  std::string content;
  content.reserve(10'500'000);
  // Each run is about 110 bytes, most of it drawing operators and a PDF comment that the replace
  // has to pass over. The line break at the end closes that comment; without it the next run would
  // be commented out.
  for (int i = 0; i < 100000; ++i)
    content += "BT /F1 1 Tf " + std::to_string(i % 500) + " " + std::to_string(i / 500 % 700) +
               " Td (needle) Tj ET q 1 0 0 1 0 0 cm 0.5 0.25 0.125 rg 0 0 1 1 re f Q % padding padding pad\n";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>");
  d.Add(minipdf::Stream("", content));
  std::ofstream(file, std::ios::binary) << d.Build();
  return file;
}

// 2,000 pages of ten text widgets, each with a value of its own holding "value".
fs::path FieldsFile() {
  const fs::path file = SearchBenchDir() / "fields20000.pdf";
  if (fs::exists(file)) return file;
  constexpr int kPages = 2000, kPer = 10;
  // Objects 1 to 4 are the catalog, the page tree, the font and the shared empty content, so pages
  // start at 5 and widgets at 5 + 2000 = 2005. The catalog and the pages name widgets before these
  // are added, so the Add calls below must keep exactly this order.
  const int firstpage = 5, firstwidget = firstpage + kPages;
  auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
  minipdf::Document d;
  std::string fields;
  for (int w = 0; w < kPages * kPer; ++w) fields += ref(firstwidget + w) + " ";
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields +
        "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 3 0 R >> >> >> >>");
  std::string kids;
  for (int q = 0; q < kPages; ++q) kids += ref(firstpage + q) + " ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // All 2,000 pages point to this one empty stream, so the file's weight is in its fields.
  d.Add(minipdf::Stream("", ""));
  for (int q = 0; q < kPages; ++q) {
    std::string annots;
    // For page 3 this lists objects 2035 to 2044, the same numbers that the widget loop below
    // reaches with w = 30 to 39.
    for (int j = 0; j < kPer; ++j) annots += ref(firstwidget + q * kPer + j) + " ";
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [" + annots + "] >>");
  }
  for (int q = 0; q < kPages; ++q)
    for (int j = 0; j < kPer; ++j) {
      const int w = q * kPer + j;
      // Field and widget are merged in one dictionary, which is why the same object stands in both
      // /Fields and /Annots. The names f0 to f19999 are unique, so no two widgets share a value.
      // The lowest box on a page spans 160 to 180.
      d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(w) + ") /V (value " + std::to_string(w) +
            ") /Rect [50 " + std::to_string(700 - 60 * j) + " 250 " + std::to_string(720 - 60 * j) + "] /P " +
            ref(firstpage + q) + " /DA (/Helv 10 Tf 0 g) >>");
    }
  std::ofstream(file, std::ios::binary) << d.Build();
  return file;
}

static bench::Register searchverb("search_replace_verb_geotopo_vs_gs", [] {
  const fs::path file = GeoTopoFile(), program = Program();
  if (file.empty() || program.empty()) return uint64_t{0};
  const fs::path dir = SearchBenchDir();
  // The children inherit both variables: Qt then needs no display, and settings kept under the XDG
  // configuration folder do not touch the user's own.
  const TEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  const TEnv settings("XDG_CONFIG_HOME", (dir / "settings").string());
  const fs::path work = dir / "verb.pdf", gsout = dir / "gs.pdf";
  const std::vector<std::string> gs = {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=" + gsout.string(),
                                       file.string()};
  std::vector<double> peer;
  // gs does not depend on the scope, so it is timed once here and its median serves both scopes
  // below.
  for (int round = 0; round < 3; ++round) peer.push_back(bench::RunMeasured(gs).seconds);
  bench::Report("replace verb geotopo: gs pdfwrite median (ms)", Median3(peer) * 1000, "ms");
  for (const char* scope : {"inText", "inTextFlow"}) {
    const std::vector<std::string> ours = {program.string(), work.string(), "Replace", "die", "With", "eid", scope};
    std::vector<double> times;
    bool ok = true;
    std::string out;
    for (int round = 0; round < 3; ++round) {
      // The verb is given only this one path and changes the file in place, so each round needs a
      // fresh copy; otherwise later rounds would search text already replaced. The copying lies
      // outside the measured time.
      fs::copy_file(file, work, fs::copy_options::overwrite_existing);
      const bench::ChildRun r = bench::RunMeasured(ours);
      ok = ok && r.status == 0;
      out = r.out;
      times.push_back(r.seconds);
    }
    // Checks the file left by the last round. Any status other than 0 counts as failure, including
    // the 3 that qpdf returns for mere warnings.
    ok = ok && bench::RunChild({"qpdf", "--check", work.string()}).status == 0;
    const std::string what = std::string("replace verb geotopo ") + scope;
    // The first line of the last round's output becomes the note. Without a line break, find
    // returns npos and substr takes the whole text.
    const std::string said = out.substr(0, out.find('\n'));
    bench::Report(what + ": median (ms)", Median3(times) * 1000, "ms", ok ? said : "FAILED");
    bench::Report(what + ": ratio to gs pdfwrite", Median3(times) / Median3(peer), "x", "goal <= 1");
    // The heap against opening and saving the same file (DECRYPT of an unencrypted file).
    fs::copy_file(file, work, fs::copy_options::overwrite_existing);
    // The heap is measured in runs of its own, so the cost of tracing does not enter the times
    // above.
    const double replaced = bench::HeapPeakMB(ours, dir, "replace");
    fs::copy_file(file, work, fs::copy_options::overwrite_existing);
    const double saved = bench::HeapPeakMB({program.string(), "DECRYPT", work.string()}, dir, "opensave");
    // Both figures must be positive before they are reported, which also keeps the ratio from
    // dividing by zero.
    if (replaced > 0 && saved > 0) {
      bench::Report(what + ": heap peak (MB)", replaced, "MB");
      bench::Report(what + ": heap ratio to opening and saving", replaced / saved, "x", "goal <= 1.1");
    }
  }
  return static_cast<uint64_t>(fs::file_size(file));
});

// Opening and the flowing search over every page for a word absent from it, in this process.
double FlowingSearchSeconds(const fs::path& file, const QString& word, int32_t& hitpage) {
  // Qt requires the application object to exist before the first widget, and the form is one.
  bench::EnsureApplication();
  double best = 1e30;
  for (int round = 0; round < 3; ++round) {
    // A new window for each round makes every opening start afresh. It is built before the clock
    // starts, so its construction is not counted.
    vellumor::TMainForm form;
    const auto a = std::chrono::steady_clock::now();
    if (!bench::OpenInWindow(form, file)) return 0;
    // The search call takes no word, so the word has to be in the dialog's field beforehand.
    form.SearchReplaceForm->Edit1->setText(word);
    hitpage = form.SearchwithTextFlow(1);
    best = std::min(best, bench::Seconds(a, std::chrono::steady_clock::now()));
  }
  return best;
}

// Times the whole shell pipeline and returns the best of three, as the search in the window does.
// With -c grep counts matching lines and so reads the text to its end instead of stopping at a
// hit. Its exit status is ignored, since an absent word gives 1. File and word stand in single
// quotes and must not contain one.
double PdftotextGrepSeconds(const fs::path& file, const std::string& word) {
  std::vector<double> times;
  for (int round = 0; round < 3; ++round)
    times.push_back(bench::RunMeasured({"sh", "-c", "pdftotext '" + file.string() + "' - | grep -ci '" + word + "'"}).seconds);
  return *std::min_element(times.begin(), times.end());
}

static bench::Register searchflowing("search_flowing_geotopo_and_5000_runs_vs_pdftotext_grep", [] {
  const fs::path geotopo = GeoTopoFile();
  if (geotopo.empty()) return uint64_t{0};
  const struct {
    const char* what;
    fs::path file;
    // The second word is in lower case while the page spells "FOUND", so both sides have to ignore
    // case; grep does so through -i.
    const char* word;
  } cases[] = {{"flowing search geotopo (absent word, every page)", geotopo, "zqxjw"},
               {"flowing search 5000 one-glyph runs (word on the last line)", GlyphRunsFile(), "found"}};
  for (const auto& c : cases) {
    int32_t hitpage = 0;
    const double ours = FlowingSearchSeconds(c.file, QString::fromLatin1(c.word), hitpage);
    const double theirs = PdftotextGrepSeconds(c.file, c.word);
    bench::Report(std::string(c.what) + ": open + search (ms)", ours * 1000, "ms", "hit page " + std::to_string(hitpage));
    bench::Report(std::string(c.what) + ": pdftotext | grep (ms)", theirs * 1000, "ms");
    bench::Report(std::string(c.what) + ": ratio", ours / theirs, "x", "goal <= 1");
  }
  return static_cast<uint64_t>(fs::file_size(geotopo));
});

// The folder search in a process of its own (for heaptrack): folder (or one file), word; prints
// the rows.
static bench::RegisterWorker searchfolderworker("search_folder", [](const std::vector<std::string>& args) {
  if (args.size() < 2) return 2;
  bench::EnsureApplication();
  vellumor::TMainForm form;
  const QString where = QString::fromStdString(args[0]);
  // Accepting a single file as well lets the heap comparison run the same search code over the
  // folder and over its largest file.
  const QStringList files =
      fs::is_regular_file(args[0]) ? QStringList{where} : vellumor::TMainForm::CollectPdfFiles(where, nullptr);
  // The parent reads this figure back from the output under the same name, "rows".
  bench::PrintFigure("rows", form.SearchFiles(files, QString::fromStdString(args[1])));
  return 0;
});

// Opening one file in a process of its own.
static bench::RegisterWorker searchopenworker("search_open", [](const std::vector<std::string>& args) {
  if (args.empty()) return 2;
  bench::EnsureApplication();
  vellumor::TMainForm form;
  // The exit status tells the parent whether the file opened; 2 above means a missing argument.
  return bench::OpenInWindow(form, args[0]) ? 0 : 1;
});

static bench::Register searchfolder("search_folder_pdfa_vs_pdftotext_grep_loop", [] {
  const fs::path pdfa = PdfaFolder();
  if (!fs::exists(pdfa)) return uint64_t{0};
  const fs::path dir = SearchBenchDir();
  const TEnv offscreen("QT_QPA_PLATFORM", "offscreen");
  const std::string word = "font";
  // The name must match the one the worker is registered under.
  const std::vector<std::string> ours = bench::WorkerCommand("search_folder", {pdfa.string(), word});
  // grep -q may stop at the first hit, and echo then prints the file name, which gives the result
  // of grep -l. Messages from pdftotext about odd files are dropped.
  const std::vector<std::string> theirs = {
      "sh", "-c",
      "find '" + pdfa.string() + "' -iname '*.pdf' | while read -r f; do pdftotext \"$f\" - 2>/dev/null | grep -qi '" +
          word + "' && echo \"$f\"; done"};
  std::vector<double> a, b;
  double rows = 0;
  // The two sides take turns, so a busy moment on the machine is likely to touch both.
  for (int round = 0; round < 3; ++round) {
    const bench::ChildRun r = bench::RunMeasured(ours);
    rows = bench::ReadFigure(r.out, "rows");
    a.push_back(r.seconds);
    b.push_back(bench::RunMeasured(theirs).seconds);
  }
  // The number of files is fixed text here and in the value returned at the end; it is not
  // counted, so both need changing if the folder does.
  bench::Report("folder search pdfa (568 files): vellumor (s)", Median3(a), "s", std::to_string(static_cast<int>(rows)) + " rows");
  bench::Report("folder search pdfa: pdftotext | grep -l loop (s)", Median3(b), "s");
  bench::Report("folder search pdfa: ratio", Median3(a) / Median3(b), "x", "goal <= 1");
  fs::path largest;
  // The test for an empty path comes first because file_size would throw on it; the first regular
  // file is therefore taken without a comparison.
  for (const auto& e : fs::recursive_directory_iterator(pdfa))
    if (e.is_regular_file() && (largest.empty() || e.file_size() > fs::file_size(largest))) largest = e.path();
  const double heap = bench::HeapPeakMB(ours, dir, "folder");
  // The same search over the largest file alone; and only opening it, for comparison.
  const double alone = bench::HeapPeakMB(bench::WorkerCommand("search_folder", {largest.string(), word}), dir, "largest");
  const double opened = bench::HeapPeakMB(bench::WorkerCommand("search_open", {largest.string()}), dir, "opened");
  if (heap > 0 && alone > 0 && opened > 0) {
    bench::Report("folder search pdfa: heap peak (MB)", heap, "MB");
    bench::Report("folder search pdfa: heap peak searching the largest file alone (MB)", alone, "MB");
    // A ratio near 1 means that memory does not pile up from file to file: a peak of 120 MB for
    // the folder against 100 MB for the largest file alone just meets the goal.
    bench::Report("folder search pdfa: heap ratio to the largest file searched alone", heap / alone, "x", "goal <= 1.2");
    bench::Report("folder search pdfa: heap ratio to opening the largest file", heap / opened, "x");
  }
  return uint64_t{568};
});

static bench::Register searchsource("search_source_100000_matches_vs_sed", [] {
  const fs::path file = SourceFile();
  bench::EnsureApplication();
  double best = 1e30;
  int32_t pages = 0;
  for (int round = 0; round < 3; ++round) {
    vellumor::TMainForm form;
    if (!bench::OpenInWindow(form, file)) return uint64_t{0};
    // The clock starts after the opening, so only the replace in memory is timed, whereas the sed
    // figure covers starting a process, reading the file and writing the result.
    const auto a = std::chrono::steady_clock::now();
    // The qualified name selects the TDocument version of the member, whatever the form itself
    // declares under that name. Both words have six letters, so the content keeps its length.
    pages = form.TDocument::SearchandReplacewithinsourcecode(u"needle", u"eldeen");
    best = std::min(best, bench::Seconds(a, std::chrono::steady_clock::now()));
  }
  const fs::path out = SearchBenchDir() / "sed.out";
  std::vector<double> times;
  // Because the two words are equally long, sed can edit the raw bytes without shifting the
  // offsets and stream lengths recorded in the PDF.
  for (int round = 0; round < 3; ++round)
    times.push_back(bench::RunMeasured({"sh", "-c", "sed 's/needle/eldeen/g' '" + file.string() + "' > '" + out.string() + "'"})
                        .seconds);
  const double sed = *std::min_element(times.begin(), times.end());
  bench::Report("source replace 100000 matches in 10 MB: vellumor (ms)", best * 1000, "ms",
                std::to_string(pages) + " page changed");
  bench::Report("source replace 100000 matches in 10 MB: sed (ms)", sed * 1000, "ms");
  bench::Report("source replace 100000 matches in 10 MB: ratio", best / sed, "x", "goal <= 2");
  return static_cast<uint64_t>(fs::file_size(file));
});

static bench::Register searchfields("search_fields_20000_widgets_vs_qpdf_json", [] {
  const fs::path file = FieldsFile();
  bench::EnsureApplication();
  double best = 1e30, replace = 1e30;
  int32_t changed = 0;
  for (int round = 0; round < 3; ++round) {
    vellumor::TMainForm form;
    // Three moments split each round: a to c is opening plus replacing, b to c the replacing
    // alone, with the filling of the two fields counted in both. The best of each is kept
    // separately, so the two figures may come from different rounds.
    const auto a = std::chrono::steady_clock::now();
    if (!bench::OpenInWindow(form, file)) return uint64_t{0};
    const auto b = std::chrono::steady_clock::now();
    form.SearchReplaceForm->Edit1->setText(QStringLiteral("value"));
    form.SearchReplaceForm->Edit2->setText(QStringLiteral("eulav"));
    changed = form.SearchandReplaceinFormFields();
    const auto c = std::chrono::steady_clock::now();
    best = std::min(best, bench::Seconds(a, c));
    replace = std::min(replace, bench::Seconds(b, c));
  }
  std::vector<double> times;
  for (int round = 0; round < 3; ++round)
    times.push_back(bench::RunMeasured({"qpdf", "--json", "--json-key=acroform", file.string()}).seconds);
  const double qpdf = *std::min_element(times.begin(), times.end());
  bench::Report("field replace 20000 widgets: open + replace (ms)", best * 1000, "ms", std::to_string(changed) + " values");
  bench::Report("field replace 20000 widgets: replace alone (ms)", replace * 1000, "ms");
  bench::Report("field replace 20000 widgets: qpdf --json (ms)", qpdf * 1000, "ms");
  bench::Report("field replace 20000 widgets: ratio (open + replace)", best / qpdf, "x", "goal <= 1");
  return static_cast<uint64_t>(fs::file_size(file));
});

// The same page painted again and again, the window shown at 100 %: the first paint with the
// spell check on asks the dictionary for every word, the later ones use its answers.
static bench::Register searchspellpaint("search_paint_with_spell_errors_vs_without", [] {
  const fs::path file = GeoTopoFile();
  if (file.empty()) return uint64_t{0};
  const TEnv settings("XDG_CONFIG_HOME", (SearchBenchDir() / "settings").string());
  bench::EnsureApplication();
  vellumor::TMainForm form;
  form.resize(1000, 1200);
  // repaint does nothing on a hidden widget, so the window must be shown before painting can be
  // timed.
  form.show();
  if (!bench::OpenInWindow(form, file)) return uint64_t{0};
  form.zoomed->setValue(100);
  form.pageed->setValue(30);
  // Handles the events still queued from showing, zooming and changing the page, so that their
  // work does not fall into the first measured paint.
  QApplication::processEvents();
  // Switches the marking on or off, stores the first paint in first and returns the median of the
  // nine after it, both in milliseconds. repaint paints before it returns, where update would only
  // queue the work and leave nothing to time.
  auto paints = [&form](bool spell, double& first) {
    form.ShowSpellErrorsCheck->setChecked(spell);
    first = bench::BestSeconds(1, [&form] { form.PaintBox1->repaint(); }) * 1000;
    std::vector<double> ms;
    for (int i = 0; i < 9; ++i) ms.push_back(bench::BestSeconds(1, [&form] { form.PaintBox1->repaint(); }) * 1000);
    return bench::MedianOf(ms);
  };
  double firstoff = 0, firston = 0;
  // Declarators are initialised from left to right, so the plain paints run before the spell check
  // is switched on. The check then stays on, and the count of marked words below belongs to that
  // state.
  const double off = paints(false, firstoff), on = paints(true, firston);
  bench::Report("paint page 30 of geotopo without spell errors (ms, median of 9)", off, "ms");
  bench::Report("paint page 30 of geotopo with spell errors (ms, median of 9)", on, "ms",
                std::to_string(form.falscheworter.size()) + " words marked; first paint " +
                    std::to_string(firston).substr(0, 5) + " ms");
  bench::Report("paint with spell errors: ratio", off > 0 ? on / off : 0, "x", "goal <= 1.5");
  return uint64_t{1};
});

}  // namespace
