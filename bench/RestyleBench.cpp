// Restyling the 1,000 selected objects of the pointer benchmarks' page, side by side with
// `mutool draw -r 96` of the page: line colour, line width, opacity and a font size change, each
// the splices from the last object in one pass, the interpretation and the repaint. Goal: each at
// most one `mutool draw -r 96` of the page.
//
// Run: build-rel/bench/vellumor_bench restyle
#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Bench.h"
#include "CrowdedPage.h"
#include "app/MainForm.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

void RestyleSelectAll(vellumor::TMainForm& form) {
  for (uint32_t i = 0; i < form.texte.Count(); ++i) form.texte[i].selected = form.texte[i].page == 1;
  form.globalrrepage = 1;
  form.globalselected = true;
}

static bench::Register restyle1000("restyle_selection_1000_objects", [] {
  bench::EnsureApplication();
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "crowded.pdf";
  std::ofstream(file, std::ios::binary) << bench::CrowdedPointerPage(200);
  vellumor::TMainForm form;
  form.resize(1000, 800);
  form.show();
  form.PageControl2->setCurrentIndex(1);
  if (!bench::OpenInWindow(form, file)) return uint64_t{0};
  const double mu = bench::MutoolDrawBestMs(file);
  bench::Report("mutool draw -r 96 of the pointer page (ms, best of 3)", mu, "ms", "peer");
  struct Command {
    const char* what;
    std::function<void()> run;
  };
  const Command commands[] = {
      {"line colour of all 1,000", [&] { form.SetColor1(0x0000FF, 0x00FF00, true, false); }},
      {"line width of all 1,000", [&] { form.SetObjectsLineWidth(3); }},
      {"opacity of all 1,000", [&] { form.SetOpaCity(); }},
      {"font size 120 % of all 1,000",
       [&] {
         vellumor::TDocument::TRestyle r;
         r.font = true;
         r.fontfactor = 1.2;
         form.RestyleSelectedObjects(1, r);
         form.maintainselection = true;
         form.InterpretPageAgain(0);
       }},
  };
  for (const Command& c : commands) {
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
      RestyleSelectAll(form);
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
  return uint64_t{1000};
});

}  // namespace
