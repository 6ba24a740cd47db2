// Typing into page text, side by side with our own full repaint of the page and with
// `mutool draw -r 96` of it: a keystroke (the rewrite of the caret run, its interpretation and
// the repaint of the typed rectangle), Enter (a new line: the run split, the runs below moved
// and the changed rectangle of the kept page patched once) and
// the full repaint the fast path avoids. Pages: GeoTopo page 1 at 100 %, a page of 1,000 runs
// and a page of 50 MB of content. Goals: a keystroke <= 0.25x our full repaint and <= 0.5x
// mutool; Enter <= 2x one interpretation plus a full repaint.
//
// Run: build-rel/bench/vellumor_bench typing
#include <QApplication>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

// The caret after the first character of page 1's first run of four characters or more.
bool CaretIntoFirstLongRun(vellumor::TMainForm& form) {
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const vellumor::ttext& o = form.texte[i];
    if (o.page != 1 || o.objtyp != vellumor::kObjText || !o.textobj || o.textobj->text.size() < 4) continue;
    form.SetCursorpage(1);
    form.PlaceCaretOnRun(static_cast<int32_t>(i), 1);
    form.SaveForUndo(1);
    return form.cursorobj != -1;
  }
  return false;
}

double MedianMs(int rounds, const std::function<void()>& prepare, const std::function<void()>& run) {
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    prepare();
    times.push_back(bench::BestSeconds(1, run) * 1000);
  }
  return bench::MedianOf(times);
}

std::string Ratio(double a, double b) { return b > 0 ? std::to_string(a / b).substr(0, 4) + "x" : "-"; }

void TypingOn(const std::string& what, const fs::path& file, bool rewrite = false) {
  // A page of millions of objects takes seconds a round: one round each there.
  const int few = rewrite ? 1 : 3, more = rewrite ? 1 : 5, most = rewrite ? 2 : 10;
  bench::EnsureApplication();
  vellumor::TMainForm form;
  form.resize(1000, 800);
  form.show();
  form.PageControl2->setCurrentIndex(1);
  if (!bench::OpenInWindow(form, file)) return;
  form.zoomed->setValue(100);
  form.PaintBox1->repaint();
  QApplication::processEvents();
  if (!CaretIntoFirstLongRun(form)) {
    std::fprintf(stderr, "%s: no run to type into\n", what.c_str());
    return;
  }
  const double mu = bench::MutoolDrawBestMs(file);
  const double full = MedianMs(
      more, [&] { form.pages[0].repaintneeded = true; }, [&] { form.PaintBox1->repaint(); });
  const double key = MedianMs(
      most, [] {},
      [&] {
        form.TypeCharacter(U'x');
        QApplication::processEvents();
      });
  const double interpret = MedianMs(
      few, [] {},
      [&] {
        form.InterpretPageAgain(0);
        form.pages[0].repaintneeded = true;
        form.PaintBox1->repaint();
      });
  // Each round splits a run: the caret goes back into one before every press (else only the first
  // press splits and the rest land at a line's end).
  const auto runs = [&] {
    int n = 0;
    for (uint32_t i = 0; i < form.texte.Count(); ++i)
      n += form.texte[i].page == 1 && form.texte[i].objtyp == vellumor::kObjText;
    return n;
  };
  const int runsbefore = runs();
  const double enter = MedianMs(
      few, [&] { CaretIntoFirstLongRun(form); },
      [&] {
        form.KeyEnter();
        QApplication::processEvents();
      });
  if (runs() < runsbefore + few) std::fprintf(stderr, "%s: Enter split no run\n", what.c_str());
  bench::Report(what + ": mutool draw -r 96 (ms, best of 3)", mu, "ms", "peer");
  bench::Report(what + ": our full repaint (ms, median)", full, "ms");
  bench::Report(what + ": keystroke to repainted (ms, median)", key, "ms",
                "goal <= 0.25x full (" + Ratio(key, full) + "), <= 0.5x mutool (" + Ratio(key, mu) + ")");
  bench::Report(what + ": interpretation and full repaint (ms, median)", interpret, "ms");
  bench::Report(what + ": Enter (ms, median)", enter, "ms", "goal <= 2x (" + Ratio(enter, interpret) + ")");
  if (!rewrite) return;
  // The keystroke's rewrite of the content alone against tokenizing that content once.
  CaretIntoFirstLongRun(form);
  const int32_t obj = form.cursorobj;
  const double splice = MedianMs(
      5, [] {}, [&] { form.InsertOneCharacterOnPage(1, obj, 1, u'x', true); });
  const std::vector<uint8_t>& content = form.pages[0].content.Bytes();
  const double tokenize = MedianMs(few, [] {}, [&] {
    vellumor::TBufferSwap swap(form, content.data(), static_cast<int32_t>(content.size()));
    uint64_t tokens = 0;
    while (form.FilePosition() < static_cast<int32_t>(content.size()) && !form.ReadContentToken().empty()) ++tokens;
    if (tokens == 0) std::fprintf(stderr, "no tokens\n");
  });
  bench::Report(what + ": tokenizing the content once (ms, median)", tokenize, "ms");
  bench::Report(what + ": the keystroke's rewrite alone (ms, median)", splice, "ms",
                "goal <= 0.2x tokenizing (" + Ratio(splice, tokenize) + ")");
}

fs::path GeoTopo() { return bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf"; }

// GeoTopo's first page alone (mutool then draws only it), turned by `rotate` degrees.
fs::path GeoTopoPage1(const QTemporaryDir& dir, int rotate) {
  const fs::path out = fs::path(dir.path().toStdString()) / ("page1-" + std::to_string(rotate) + ".pdf");
  std::vector<std::string> argv = {"qpdf", GeoTopo().string(), "--pages", ".", "1", "--"};
  if (rotate != 0) argv.push_back("--rotate=+" + std::to_string(rotate) + ":1");
  argv.push_back(out.string());
  bench::RunChild(argv);
  return fs::exists(out) ? out : fs::path();
}

static bench::Register geotopo("typing_geotopo_page1", [] {
  QTemporaryDir dir;
  for (const int rotate : {0, 90}) {
    const fs::path file = GeoTopoPage1(dir, rotate);
    if (file.empty()) return uint64_t{0};
    TypingOn(rotate == 0 ? "GeoTopo page 1" : "GeoTopo page 1 turned 90", file);
  }
  return uint64_t{1};
});

static bench::Register runs1000("typing_1000_runs", [] {
  std::string content = "BT /F1 9 Tf\n";
  for (int r = 0; r < 1000; ++r)
    content += "1 0 0 1 " + std::to_string(20 + (r % 10) * 58) + " " + std::to_string(770 - (r / 10) * 7.5) +
               " Tm (word" + std::to_string(r) + ") Tj\n";
  content += "ET\n";
  QTemporaryDir dir;
  TypingOn("1,000 runs", bench::WriteBenchFile(dir.path().toStdString(), "runs.pdf", minipdf::HelveticaPage(content)));
  return uint64_t{1000};
});

static bench::Register content50mb("typing_50mb_content", [] {
  std::string content;
  content.reserve(51u << 20);
  content += "BT /F1 12 Tf 40 760 Td (Typing goes here) Tj ET\n";
  for (int b = 0; content.size() < (50u << 20); ++b) content += "0.5 g " + std::to_string(b % 600) + " 10 2 2 re f\n";
  QTemporaryDir dir;
  const fs::path big = bench::WriteBenchFile(dir.path().toStdString(), "big.pdf", minipdf::HelveticaPage(content));
  TypingOn("50 MB of content", big, true);
  return uint64_t{content.size()};
});

// Types COUNT characters at the caret of the file's page 1, with UNDO an Undo after each; prints
// the page's undo levels. Run under heaptrack by the case below.
static bench::RegisterWorker typingheap("typing_heap", [](const std::vector<std::string>& args) {
  if (args.size() != 3) return 2;
  const int count = std::stoi(args[1]);
  const bool undo = args[2] == "undo";
  vellumor::TMainForm* form = bench::ShownEditWindow(args[0]);
  if (!form) return 1;
  // The page's runs exist once it was painted.
  form->PaintBox1->repaint();
  QApplication::processEvents();
  if (!CaretIntoFirstLongRun(*form)) return 1;
  for (int i = 0; i < count; ++i) {
    form->TypeCharacter(U'x');
    QApplication::processEvents();
    if (undo) {
      form->EditUndogobacktothesavedstate1->trigger();
      QApplication::processEvents();
      CaretIntoFirstLongRun(*form);
    }
  }
  bench::PrintFigure("undolevels", form->pages[0].undolevels);
  return 0;
});

static bench::Register heap("typing_heap_1000_characters", [] {
  QTemporaryDir dir;
  const fs::path file = GeoTopoPage1(dir, 0);
  if (file.empty()) return uint64_t{0};
  const fs::path tmp = dir.path().toStdString();
  for (const char* mode : {"undo", "plain"}) {
    double end10 = 0;
    for (const int count : {10, 1000}) {
      const bench::HeapRun run = bench::Heaptrack(
          bench::WorkerCommand("typing_heap", {file.string(), std::to_string(count), mode}), tmp,
          std::string("typing") + mode + std::to_string(count));
      if (!run.ok) {
        bench::Report("typing heap: heaptrack failed", count, "characters");
        return uint64_t{0};
      }
      bench::Report(std::string("heap at the end after ") + std::to_string(count) + " characters, " + mode + " (MB)",
                    run.leakedmb, "MB",
                    "peak " + std::to_string(run.peakmb).substr(0, 6) + " MB, " +
                        std::to_string(static_cast<int>(bench::ReadFigure(run.out, "undolevels"))) + " undo levels");
      if (count == 10) end10 = run.leakedmb;
      else bench::Report(std::string("heap growth 10 -> 1,000 characters, ") + mode + " (MB)", run.leakedmb - end10, "MB");
    }
  }
  return uint64_t{1};
});

}  // namespace
