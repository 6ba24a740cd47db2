// One keyword highlighted over the corpus's 117-page pdfLaTeX file through Edit > "Highlight
// keywords...", side by side with `pdftotext -bbox-layout` on the same file (the word boxes the
// highlights lie on). The goal: at most twice pdftotext's time.
//
// Run: build-rel/bench/vellumor_bench keyword
#include <QLineEdit>
#include <filesystem>
#include <string>

#include "Bench.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "platform/ModalHook.h"

namespace fs = std::filesystem;

namespace {

// Times opening the file and highlighting one word in it, in a new window for each of three runs,
// then takes the fastest of three pdftotext runs for comparison. The menu command asks for its
// keyword in a dialog, so a responder that fills it in must be set before the first run and is
// taken away after the last. Both times reported for the window come from the run with the lowest
// total.
static bench::Register keyword117("keyword_highlight_117_pages_vs_pdftotext_bbox", [] {
  const fs::path file = fs::path(VELLUMOR_SOURCE_DIR) / "../shared/corpus/py-pdf/009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  const fs::path alt = "/work/shared/corpus/py-pdf/009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  const fs::path pdf = fs::exists(file) ? file : alt;
  if (!fs::exists(pdf)) return uint64_t{0};
  bench::EnsureApplication();
  vellumor::SetModalResponder([](const vellumor::ModalRequest& r) -> int {
    if (auto* f = dynamic_cast<vellumor::THilightContentForm*>(r.dialog)) {
      f->Edit[0]->setText(QStringLiteral("die"));
      return QDialog::Accepted;
    }
    // Other dialogs get OK, so no message can stop the run to wait for a user.
    return QMessageBox::Ok;
  });
  double open = 0, search = 0;
  size_t marks = 0;
  for (int run = 0; run < 3; ++run) {
    // A new window each time, so highlights of an earlier run are not searched or counted again.
    vellumor::TMainForm form;
    const auto a = std::chrono::steady_clock::now();
    if (!form.openthePDFnow(pdf)) return uint64_t{0};
    const auto b = std::chrono::steady_clock::now();
    form.EditHighlightkeywords2Click();
    const auto c = std::chrono::steady_clock::now();
    // The two times are kept as a pair: after 300 + 50 ms, a run of 280 + 60 replaces both, though
    // its search was slower. The first run is taken outright because both start at 0.
    if (run == 0 || bench::Seconds(a, c) < open + search) {
      open = bench::Seconds(a, b);
      search = bench::Seconds(b, c);
    }
    // Reset here, so the count is that of the last run and not a sum of three.
    marks = 0;
    for (uint32_t p = 0; p < form.pages.Count(); ++p) marks += form.pages[p].annots->Count();
  }
  vellumor::SetModalResponder({});
  double tool = 1e30;
  for (int run = 0; run < 3; ++run) {
    const bench::ChildRun t = bench::RunMeasured({"pdftotext", "-bbox-layout", pdf.string(), "/dev/null"});
    tool = std::min(tool, t.seconds);
  }
  bench::Report("keyword over 117 pages: vellumor search (ms)", search * 1000, "ms",
                std::to_string(marks) + " highlights");
  bench::Report("keyword over 117 pages: vellumor open + search (ms)", (open + search) * 1000, "ms");
  bench::Report("keyword over 117 pages: pdftotext -bbox-layout (ms)", tool * 1000, "ms");
  // Opening is included because pdftotext must read the file too.
  bench::Report("keyword over 117 pages: time ratio (open + search)", (open + search) / tool, "x", "goal <= 2");
  return uint64_t{117};
});

}  // namespace
