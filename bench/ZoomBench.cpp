// A zoom change in the page view: the 117-page pdfLaTeX file of the corpus open in a 1000 x 800
// window at its first page; the zoom is set and the view repainted at once, which renders every
// visible page again (cached pages were made at the old zoom). Side by side with
// `mutool draw -s t` on the same pages at the resolution the new zoom gives. Rounds alternate,
// so a busy moment of the machine hits both alike. The goal: at most MuPDF's time.
//
// Run: build/bench/vellumor_bench zoom
#include <QApplication>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/MainForm.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

static bench::Register zoomrepaint("zoom_change_repaint_vs_mutool", [] {
  const fs::path file = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  if (!fs::exists(file)) return uint64_t{0};
  bench::EnsureApplication();
  vellumor::TMainForm form;
  form.resize(1000, 800);
  form.show();
  form.PageControl2->setCurrentIndex(1);
  if (!bench::OpenInWindow(form, file)) return uint64_t{0};
  QApplication::processEvents();
  const int32_t dpi = form.ViewDpi();
  for (const double zoom : {150.0, 200.0, 75.0}) {
    std::vector<double> ours, theirs;
    int64_t pages = 0;
    for (int round = 0; round < 5; ++round) {
      // Back to 100 %, untimed, so every round starts from pages cached at another zoom.
      form.zoomed->setValue(100);
      form.PaintBox1->repaint();
      const int64_t before = form.paintpagecalls;
      const double s = bench::BestSeconds(1, [&] {
        form.zoomed->setValue(zoom);
        form.PaintBox1->repaint();
      });
      pages = form.paintpagecalls - before;
      ours.push_back(s * 1000);
      const int resolution = static_cast<int>(dpi * zoom / 100 + 0.5);
      bench::ChildRun mu = bench::RunChild({"sh", "-c",
                                            "mutool draw -s t -r " + std::to_string(resolution) +
                                                " -F pam -o /dev/null '" + file.string() + "' 1-" +
                                                std::to_string(std::max<int64_t>(pages, 1)) + " 2>&1"});
      if (const double ms = bench::MutoolTotalMs(mu.out); ms > 0) theirs.push_back(ms);
    }
    const std::string what = "zoom " + std::to_string(static_cast<int>(zoom)) + " %, " + std::to_string(pages) +
                             " visible pages";
    const double a = bench::MedianOf(ours), b = bench::MedianOf(theirs);
    bench::Report(what + ": vellumor repaint (ms, median)", a, "ms");
    bench::Report(what + ": mutool draw (ms, median)", b, "ms");
    if (b > 0) bench::Report(what + ": time ratio", a / b, "x", "goal <= 1");
  }
  return uint64_t{1};
});

}  // namespace
