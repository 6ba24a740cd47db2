// The scanned-page editor on a 300-dpi A4 colour scan (62 lines of 11-point text on a tinted,
// noisy ground, drawn once by ImageMagick), side by side:
//   - separating it into background and objects against ImageMagick thresholding the same scan
//     and cutting it into 4-connected components (`convert -threshold 50% -connected-components 4`);
//   - painting the "Edit" view at 100 % (every object over the background, the whole page) against
//     `mutool draw -r 96` of a PDF page holding the scan as a JPEG picture;
//   - the heap peak of a separation (heaptrack) against the five layers' bytes, and what 20 undo
//     levels of every object add to the heap (they share the objects' pictures).
// Goals: separation <= 1x ImageMagick; the Edit view <= 1x mutool; peak <= 2x the layers;
// 20 undo levels <= 10 MB.
//
// Run: build-rel/bench/vellumor_bench scanned   (ImageMagick, mutool; heaptrack for the heap)
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QTabWidget>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MiniPdf.h"
#include "convert/ScannedForm.h"
#include "convert/ScannedPage.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "platform/widgets/RxSpinEdit.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kScanWidth = 2480, kScanHeight = 3508;

struct ScanFiles {
  fs::path png, ppm, pdf;
};

// The scan as PNG (what the editor reads), PPM (ImageMagick's input, no decoding to speak of) and
// a one-page PDF holding it as a JPEG, made once in the temporary folder.
ScanFiles ColourScan() {
  const fs::path dir = fs::temp_directory_path() / "vellumor-bench-scanned";
  ScanFiles f{dir / "scan.png", dir / "scan.ppm", dir / "scan.pdf"};
  if (fs::exists(f.png) && fs::exists(f.ppm) && fs::exists(f.pdf)) return f;
  fs::create_directories(dir);
  const std::string text = bench::PageOfWords();
  const auto drawn = bench::RunChild(
      {"convert", "-seed", "7", "-size", std::to_string(kScanWidth) + "x" + std::to_string(kScanHeight), "xc:#e6dcc8",
       "-attenuate", "0.3", "+noise", "Uniform", "-font", "DejaVu-Serif", "-density", "300", "-pointsize", "11",
       "-fill", "#202020", "-annotate", "+200+260", text, "-depth", "8", "-type", "TrueColor", f.png.string()});
  const fs::path jpg = dir / "scan.jpg";
  bench::RunChild({"convert", f.png.string(), f.ppm.string()});
  bench::RunChild({"convert", f.png.string(), "-quality", "90", jpg.string()});
  if (drawn.status != 0 || !fs::exists(f.ppm) || !fs::exists(jpg)) {
    bench::Report("scanned: needs ImageMagick's convert", 0, "");
    return {};
  }
  std::ifstream in(jpg, std::ios::binary);
  const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.2 841.92] /Contents 4 0 R "
        "/Resources << /XObject << /Im0 5 0 R >> >> >>");
  d.Add(minipdf::Stream("", "q 595.2 0 0 841.92 0 0 cm /Im0 Do Q\n"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(kScanWidth) + " /Height " +
                            std::to_string(kScanHeight) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                        jpeg));
  std::ofstream(f.pdf, std::ios::binary) << d.Build();
  return f;
}

vellumor::dib ReadScan(const fs::path& png) {
  return vellumor::TScannedPage::IntakePicture(vellumor::OpenDib(png, vellumor::kDibOpenAuto));
}

double LayersMB(const vellumor::TScannedPage& p) {
  double bytes = 0;
  for (const vellumor::dib* d : {&p.ditext, &p.ditmask, &p.dibk, &p.dimask, &p.dicol})
    bytes += static_cast<double>(d->bytew) * vellumor::DibHeight(*d);
  return bytes / 1e6;
}

// Bytes the heap holds now (small blocks and mapped ones).
double HeapInUseMB() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / 1e6;
}

// Separates the scan; then, with "undo", 20 rounds of select all, move, undo level. Prints the
// layers' bytes, the objects and what the undo levels added.
static bench::RegisterWorker scanworker("scanned_separate", [](const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  auto* page = new vellumor::TScannedPage;  // kept to the end: heaptrack's end is the work's
  {
    const vellumor::dib scan = ReadScan(args[0]);
    if (!scan.poi || page->Separate(scan, 10, 50) != vellumor::TScanResult::Done) return 1;
  }
  bench::PrintFigure("layersmb", LayersMB(*page));
  bench::PrintFigure("objects", static_cast<double>(page->charobjs.size()));
  if (args[1] == "undo") {
    const double before = HeapInUseMB();
    for (int i = 0; i < 20; ++i) {
      page->SaveForUndo();
      page->SelectAll();
      page->MoveSelected(1, 0);
    }
    bench::PrintFigure("undolevels", page->anzundos);
    bench::PrintFigure("undomb", HeapInUseMB() - before);
  }
  return 0;
});

static bench::Register scanned("scanned_separation_and_edit_view_vs_imagemagick_mutool", [] {
  const ScanFiles files = ColourScan();
  if (files.png.empty()) return uint64_t{0};
  const vellumor::dib scan = ReadScan(files.png);
  if (!scan.poi) {
    bench::Report("scanned: could not read the scan", 0, "");
    return uint64_t{0};
  }

  // Separation, in the process (the picture read before), against ImageMagick's whole run.
  std::vector<double> ours, theirs;
  size_t objects = 0;
  for (int round = 0; round < 3; ++round) {
    vellumor::TScannedPage page;
    const auto a = std::chrono::steady_clock::now();
    page.Separate(scan, 10, 50);
    ours.push_back(bench::Seconds(a, std::chrono::steady_clock::now()));
    objects = page.charobjs.size();
    theirs.push_back(bench::RunMeasured({"convert", files.ppm.string(), "-threshold", "50%", "-connected-components",
                                         "4", "null:"})
                         .seconds);
  }
  const double o = bench::MedianOf(ours), t = bench::MedianOf(theirs);
  bench::Report("scanned: objects cut from the scan", static_cast<double>(objects), "");
  bench::Report("scanned: separation (s, median of 3)", o, "s");
  bench::Report("scanned: convert -threshold -connected-components 4 (s, median of 3)", t, "s");
  bench::Report("scanned: separation ratio", o / t, "x", "goal <= 1");

  // The Edit view at 100 %: the whole page composed and drawn, as the view's paint does it.
  bench::EnsureApplication();
  vellumor::TScannedForm form;
  form.resize(1000, 800);
  form.show();
  form.OpenFromdib(scan);
  form.PageControl1->setCurrentIndex(1);
  form.ZoomEd->setValue(100);
  QApplication::processEvents();
  // What the window shows (its view's visible part, as a repaint covers it) and, for scale, the
  // whole page at 100 % (about ten times the pixels mutool makes at 96 dpi).
  const auto paintms = [&](const QRect& exposed) {
    QImage view(exposed.size(), QImage::Format_RGB32);
    std::vector<double> paints;
    for (int round = 0; round < 5; ++round)
      paints.push_back(bench::BestSeconds(1, [&] {
                         QPainter p(&view);
                         p.translate(-exposed.topLeft());
                         form.PaintBox3Paint(p, exposed);
                       }) *
                       1000);
    return bench::MedianOf(paints);
  };
  const QRect shown(QPoint(0, 0), form.ScrollBox3->viewport()->size());
  const double visible = paintms(shown);
  const double whole = paintms(QRect(0, 0, vellumor::DibWidth(form.page.dibk), vellumor::DibHeight(form.page.dibk)));
  const double mu = bench::MutoolDrawBestMs(files.pdf);
  bench::Report("scanned: Edit view at 100 %, the window's view (ms, median of 5)", visible, "ms",
                std::to_string(shown.width()) + " x " + std::to_string(shown.height()) + " pixels, " +
                    std::to_string(form.page.charobjs.size()) + " objects");
  bench::Report("scanned: Edit view at 100 %, the whole page (ms, median of 5)", whole, "ms");
  bench::Report("scanned: mutool draw -r 96 of the scan's PDF page (ms, best of 3)", mu, "ms", "peer");
  bench::Report("scanned: Edit view ratio", mu > 0 ? visible / mu : 0, "x",
                "goal <= 1; whole page " + std::to_string(mu > 0 ? whole / mu : 0).substr(0, 4) + "x");

  // Heap: a separation alone, and 20 undo levels after it.
  const fs::path dir = files.png.parent_path();
  const bench::HeapRun heap = bench::Heaptrack(bench::WorkerCommand("scanned_separate", {files.png.string(), "plain"}),
                                               dir, "scanned");
  if (heap.ok) {
    const double layers = bench::ReadFigure(heap.out, "layersmb");
    bench::Report("scanned: five layers (MB)", layers, "MB");
    bench::Report("scanned: heap peak of reading and separating (MB)", heap.peakmb, "MB");
    bench::Report("scanned: heap peak to the layers", heap.peakmb / layers, "x", "goal <= 2");
  }
  const bench::ChildRun undo = bench::RunChild(bench::WorkerCommand("scanned_separate", {files.png.string(), "undo"}));
  bench::Report("scanned: 20 undo levels of every object add (MB)", bench::ReadFigure(undo.out, "undomb"), "MB",
                std::to_string(static_cast<int>(bench::ReadFigure(undo.out, "objects"))) + " objects, " +
                    std::to_string(static_cast<int>(bench::ReadFigure(undo.out, "undolevels"))) +
                    " levels; goal <= 10");
  return uint64_t{static_cast<uint64_t>(kScanWidth) * kScanHeight * 3};
});

}  // namespace
