// Transforms committed into the page content, side by side with `mutool draw -r 96` of the page:
// Rotate..., Scale... and an even spread of the tops (the engine's mode 10) over the pointer
// benchmarks' page with all 1,000 objects selected (splices, interpretation, repaint), and one
// text-block commit on a page of 20 MB of content (one pass over it, and the interpretation that
// follows). Goal: each at most one `mutool draw -r 96` of its page.
//
// Run: build-rel/bench/vellumor_bench transform
#include <QApplication>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Bench.h"
#include "CrowdedPage.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/ObjectValueDialogs.h"
#include "objectedit/ObjectCommits.h"
#include "objectedit/ObjectTransform.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

static bench::Register transform1000("transform_selection_1000_objects", [] {
  bench::EnsureApplication();
  QTemporaryDir dir;
  const fs::path file = bench::WriteBenchFile(dir.path().toStdString(), "crowded.pdf", bench::CrowdedPointerPage(200));
  vellumor::TMainForm form;
  form.resize(1000, 800);
  form.show();
  form.PageControl2->setCurrentIndex(1);
  if (!bench::OpenInWindow(form, file)) return uint64_t{0};
  vellumor::SetModalResponder([](const vellumor::ModalRequest& r) {
    if (auto* rotate = dynamic_cast<vellumor::TRotateForm*>(r.dialog)) rotate->WinkelEd->setValue(90);
    if (auto* scale = dynamic_cast<vellumor::TScaleForm*>(r.dialog)) scale->ScaleEd->setValue(150);
    return r.kind == vellumor::ModalRequest::Dialog ? int(QDialog::Accepted) : int(QMessageBox::Ok);
  });
  const double mu = bench::MutoolDrawBestMs(file);
  bench::Report("mutool draw -r 96 of the pointer page (ms, best of 3)", mu, "ms", "peer");
  {
    // What one command cannot do without: a repaint of the page with its 1,000 marks, and one
    // interpretation of the page.
    bench::SelectAllOfPage1(form);
    std::vector<double> paint, interpret;
    for (int round = 0; round < 5; ++round) {
      paint.push_back(bench::BestSeconds(1, [&] { form.PaintBox1->repaint(); }) * 1000);
      interpret.push_back(bench::BestSeconds(1, [&] {
                            form.maintainselection = true;
                            form.InterpretPageAgain(0);
                          }) * 1000);
    }
    bench::Report("repaint with all 1,000 selected (ms, median)", bench::MedianOf(paint), "ms", "for reference");
    bench::Report("interpretation of the page (ms, median)", bench::MedianOf(interpret), "ms", "for reference");
  }
  struct Command {
    const char* what;
    std::function<void()> run;
  };
  const Command commands[] = {
      {"Rotate... 90 of all 1,000", [&] { form.Act(QStringLiteral("RotateAction"))->trigger(); }},
      {"Scale... 150 % of all 1,000", [&] { form.Act(QStringLiteral("ScaleSelectionAction"))->trigger(); }},
      {"tops spread evenly (mode 10) over all 1,000",
       [&] {
         std::set<float> tops;
         for (uint32_t i = 0; i < form.texte.Count(); ++i)
           if (form.texte[i].selected) tops.insert(static_cast<float>(vellumor::ObjectFrame(form.texte[i]).top));
         const std::vector<float> spaces(tops.begin(), tops.end());
         if (spaces.size() < 2) return;
         vellumor::TViewScale v;
         v.dpi = form.ViewDpi();
         v.zoom = form.zoomed->value();
         v.height = form.pages[0].pixheight;
         vellumor::DoMatrixTransformation(form, vellumor::IdentityMatrix(), 10, spaces.front(), spaces.back(), v, spaces);
       }},
  };
  for (const Command& c : commands) {
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
      bench::SelectAllOfPage1(form);
      times.push_back(bench::BestSeconds(1, [&] {
                        c.run();
                        form.PaintBox1->repaint();
                      }) * 1000);
      form.EditUndogobacktothesavedstate1->trigger();
    }
    const double ms = bench::MedianOf(times);
    bench::Report(std::string(c.what) + " (ms, median, repaint included)", ms, "ms",
                  mu > 0 ? "goal <= 1x mutool (" + std::to_string(ms / mu).substr(0, 4) + "x)" : "");
  }
  vellumor::SetModalResponder({});
  return uint64_t{1000};
});

// One page of 20 MB: text blocks of 40 runs each; the block committed is the last one.
static bench::Register block20mb("transform_block_commit_20mb_page", [] {
  bench::EnsureApplication();
  std::string content;
  content.reserve(21 << 20);
  for (int b = 0; content.size() < (20u << 20); ++b) {
    content += "BT /F1 6 Tf 20 " + std::to_string(20 + b % 700) + " Td\n";
    for (int r = 0; r < 40; ++r) content += "(run" + std::to_string(r) + ") Tj 0 1 Td\n";
    content += "ET\n";
  }
  QTemporaryDir dir;
  const fs::path file = bench::WriteBenchFile(dir.path().toStdString(), "big.pdf", minipdf::HelveticaPage(content));
  vellumor::TMainForm form;
  form.resize(1000, 800);
  form.show();
  form.PageControl2->setCurrentIndex(1);
  if (!bench::OpenInWindow(form, file)) return uint64_t{0};
  // The page is interpreted when it is first drawn.
  form.PaintBox1->repaint();
  QApplication::processEvents();
  const double mu = bench::MutoolDrawBestMs(file);
  bench::Report("mutool draw -r 96 of the 20 MB page (ms, best of 3)", mu, "ms", "peer");
  std::vector<double> times;
  for (int round = 0; round < 3; ++round) {
    // The last block the commit takes (the page's last BT may have no ET in the object list).
    vellumor::TCommitFields c;
    bool found = false;
    for (uint32_t i = form.texte.Count(); i-- > 0 && !found;)
      found = form.texte[i].page == 1 && vellumor::SetTextBlockFields(form, i, c);
    if (!found) {
      bench::Report("block commit on the 20 MB page: no text block found", form.texte.Count(), "objects");
      return uint64_t{0};
    }
    c.dragtextmovex = 10, c.dragtextmovey = 10;
    times.push_back(bench::BestSeconds(1, [&] { vellumor::SetTextBlockDragNow(form, 0, c); }) * 1000);
    form.EditUndogobacktothesavedstate1->trigger();
  }
  const double ms = bench::MedianOf(times);
  bench::Report("block commit on the 20 MB page (ms, median, interpretation included)", ms, "ms",
                mu > 0 ? "goal <= 1x mutool (" + std::to_string(ms / mu).substr(0, 4) + "x)" : "");
  return uint64_t{content.size()};
});

}  // namespace
