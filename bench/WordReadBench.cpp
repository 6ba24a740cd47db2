// Reading a 100-page Word 97-2003 document into the import model (measuring every character at
// 600 dpi), side by side with antiword turning the same file into text. The document is made
// once by tests/fixtures/word/make_fixtures.sh --bench (LibreOffice). Our reading runs in a
// worker process of its own, so heaptrack sees it alone; its heap peak is compared with the
// model's bytes (characters, lines, fonts, picture pixels).
//
// The whole import of that document (read, lay out, write the PDF, in the import window's
// order) side by side with LibreOffice converting it; its heap peak against the model after
// reading; painting its pages at 96 dpi against pdftoppm painting our PDF (both writing PNG).
//
// Run: build-rel/bench/vellumor_bench word   (LibreOffice and antiword; heaptrack for the heap)
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Bench.h"
#include "convert/WordImportModel.h"
#include "convert/WordLayout.h"
#include "convert/WordToPDFForm.h"
#include "platform/gdi/WmfPlayer.h"

namespace fs = std::filesystem;

namespace {

fs::path HundredPageDocument() {
  const fs::path dir = fs::temp_directory_path() / "vellumor-wordbench";
  const fs::path file = dir / "wordread-100.doc";
  if (fs::exists(file)) return file;
  const std::string script = std::string(VELLUMOR_SOURCE_DIR) + "/tests/fixtures/word/make_fixtures.sh";
  const bench::ChildRun made = bench::RunChild({"bash", script, "--bench", dir.string()});
  if (made.status != 0 || !fs::exists(file)) {
    std::fprintf(stderr, "wordread: could not make %s (LibreOffice missing?)\n", file.c_str());
    return {};
  }
  return file;
}

double ModelMB(const vellumor::TWordImportModel& m) {
  double bytes = static_cast<double>(m.GlobalFonts.size() * sizeof(vellumor::TMyFont));
  for (const vellumor::TFeld& f : m.felder) {
    bytes += static_cast<double>(f.zeilen.size() * sizeof(vellumor::TEinezeile));
    for (const vellumor::TEinezeile& z : f.zeilen)
      bytes += static_cast<double>(z.zeichen.size() * sizeof(vellumor::Teinzeichen) + z.Absatz.tabs.size() * sizeof(vellumor::TTabStop));
  }
  for (const vellumor::dib& d : m.Bilder) bytes += static_cast<double>(d.bytew) * vellumor::DibHeight(d);
  return bytes / 1e6;
}

static bench::RegisterWorker wordworker("wordread", [](const std::vector<std::string>& args) {
  if (args.empty()) return 2;
  vellumor::TWordImportModel m;
  const auto a = std::chrono::steady_clock::now();
  const bool ok = m.OpenWordFile(args[0]);
  bench::PrintFigure("seconds", bench::Seconds(a, std::chrono::steady_clock::now()));
  bench::PrintFigure("modelmb", ModelMB(m));
  return ok ? 0 : 1;
});

static bench::Register wordread("wordread_100_pages_vs_antiword", [] {
  const fs::path file = HundredPageDocument();
  if (file.empty()) return uint64_t{0};
  const std::vector<std::string> ours = bench::WorkerCommand("wordread", {file.string()});
  const std::vector<std::string> antiword = {"antiword", file.string()};
  std::vector<double> oursec, ourprocess, theirsec;
  double modelmb = 0;
  for (int round = 0; round < 5; ++round) {
    const bench::ChildRun run = bench::RunMeasured(ours);
    oursec.push_back(bench::ReadFigure(run.out, "seconds"));
    ourprocess.push_back(run.seconds);
    modelmb = bench::ReadFigure(run.out, "modelmb");
    theirsec.push_back(bench::RunMeasured(antiword).seconds);
  }
  const double o = bench::MedianOf(oursec), t = bench::MedianOf(theirsec);
  bench::Report("wordread 100 pages: reading (ms)", o * 1e3, "ms");
  // antiword's figure is its whole process: ours with the process start and exit beside it.
  bench::Report("wordread 100 pages: reading, whole worker process (ms)", bench::MedianOf(ourprocess) * 1e3, "ms");
  bench::Report("wordread 100 pages: antiword (ms)", t * 1e3, "ms");
  bench::Report("wordread 100 pages: time ratio to antiword", o / t, "x", "goal <= 3");
  bench::Report("wordread 100 pages: model (MB)", modelmb, "MB");
  const fs::path dir = fs::temp_directory_path() / "vellumor-wordbench";
  const bench::HeapRun heap = bench::Heaptrack(ours, dir, "wordread", "OpenWordFile");
  if (heap.ok) {
    bench::Report("wordread 100 pages: heap peak of the reading (MB)", heap.peakmb, "MB");
    bench::Report("wordread 100 pages: heap peak to model", heap.peakmb / modelmb, "x", "goal <= 2");
  }
  return static_cast<uint64_t>(fs::file_size(file));
});

// args: the .doc, the PDF to write, optionally a folder for the 96-dpi pages.
static bench::RegisterWorker importworker("wordimport", [](const std::vector<std::string>& args) {
  if (args.size() < 2) return 2;
  const auto a = std::chrono::steady_clock::now();
  vellumor::TWordLayout m;
  m.playmetafile = vellumor::gdi::PlayWinMetafile;
  if (!m.OpenWordFile(args[0])) return 1;
  bench::PrintFigure("modelmb", ModelMB(m));
  m.CompleteRefresh();
  m.RefreshTableWidths();
  m.needRefreshTableWidths = false;
  m.CompleteRefresh();
  // The layout adds lines of its own (one record per printed line, each with its paragraph's
  // tabs): the model as the PDF is written from it.
  bench::PrintFigure("layoutmb", ModelMB(m));
  if (!m.SavePDFFile(args[1])) return 1;
  bench::PrintFigure("seconds", bench::Seconds(a, std::chrono::steady_clock::now()));
  bench::PrintFigure("pages", m.GetAnzPages());
  if (args.size() > 2) {
    const auto p = std::chrono::steady_clock::now();
    if (!vellumor::RenderImportPages(m, args[2], 96)) return 1;
    bench::PrintFigure("paintseconds", bench::Seconds(p, std::chrono::steady_clock::now()));
  }
  return 0;
});

static bench::Register wordimport("wordimport_100_pages_vs_soffice", [] {
  const fs::path doc = HundredPageDocument();
  if (doc.empty()) return uint64_t{0};
  QTemporaryDir tmp;
  const fs::path dir = tmp.path().toStdString();
  const std::string ours = (dir / "ours.pdf").string();
  std::vector<double> oursec, theirsec;
  for (int round = 0; round < 5; ++round) {
    oursec.push_back(bench::RunMeasured(bench::WorkerCommand("wordimport", {doc.string(), ours})).seconds);
    theirsec.push_back(
        bench::RunMeasured({"soffice", "--headless", "--convert-to", "pdf", "--outdir", (dir / "lo").string(), doc.string()})
            .seconds);
  }
  const double o = bench::MedianOf(oursec), t = bench::MedianOf(theirsec);
  bench::Report("wordimport 100 pages: whole import, process (s, median of 5)", o, "s");
  bench::Report("wordimport 100 pages: soffice --convert-to pdf (s, median of 5)", t, "s");
  bench::Report("wordimport 100 pages: ratio", o / t, "x", "goal <= 1");

  // Painting: our pages at 96 dpi against pdftoppm of our PDF at 96 dpi, per page.
  const bench::ChildRun painted =
      bench::RunMeasured(bench::WorkerCommand("wordimport", {doc.string(), ours, (dir / "pages").string()}));
  const double pages = bench::ReadFigure(painted.out, "pages");
  const double paint = bench::ReadFigure(painted.out, "paintseconds");
  fs::create_directories(dir / "ppm");
  const bench::ChildRun ppm = bench::RunMeasured({"pdftoppm", "-r", "96", "-png", ours, (dir / "ppm" / "p").string()});
  bench::Report("wordimport: painting one page at 96 dpi, PNG written (ms, mean over the document)", paint / pages * 1e3, "ms");
  bench::Report("wordimport: pdftoppm -r 96 -png of our PDF (ms a page, whole process)", ppm.seconds / pages * 1e3, "ms",
                "goal: ours <= 1x (" + std::to_string(paint / ppm.seconds).substr(0, 4) + "x)");

  const bench::HeapRun heap = bench::Heaptrack(bench::WorkerCommand("wordimport", {doc.string(), ours}), dir, "wordimport");
  if (heap.ok) {
    const double model = bench::ReadFigure(heap.out, "modelmb");
    bench::Report("wordimport: heap peak of the whole import (MB)", heap.peakmb, "MB");
    bench::Report("wordimport: model after reading (MB)", model, "MB");
    bench::Report("wordimport: heap peak to model", heap.peakmb / model, "x", "goal <= 1.5");
    const double laidout = bench::ReadFigure(heap.out, "layoutmb");
    bench::Report("wordimport: model after layout (MB)", laidout, "MB");
    bench::Report("wordimport: heap peak to model after layout", heap.peakmb / laidout, "x");
  }
  return static_cast<uint64_t>(fs::file_size(doc));
});

}  // namespace
