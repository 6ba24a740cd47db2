// Restyling the 1,000 selected objects of the pointer benchmarks' page, side by side with
// `mutool draw -r 96` of the page: line colour, line width, opacity and a font size change, each
// the splices from the last object in one pass, the interpretation and the repaint. Goal: each at
// most one `mutool draw -r 96` of the page; opacity at the dialog's 100 % and at 50 %. And "Set
// font color of all text..." over the corpus's 117-page GeoTopo with its save (the probe's
// --objectop, opening included), side by side with Ghostscript's pdfwrite turning the same file
// grey. Goal: at most one Ghostscript run.
//
// Run: build-rel/bench/vellumor_bench restyle
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Bench.h"
#include "CrowdedPage.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "platform/widgets/RxSpinEdit.h"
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
  // The page's objects are read when it is first painted: the first round selects them too.
  form.PaintBox1->repaint();
  const double mu = bench::MutoolDrawBestMs(file);
  bench::Report("mutool draw -r 96 of the pointer page (ms, best of 3)", mu, "ms", "peer");
  struct Command {
    const char* what;
    std::function<void()> run;
  };
  const Command commands[] = {
      {"line colour of all 1,000", [&] { form.SetColor1(0x0000FF, 0x00FF00, true, false); }},
      {"line width of all 1,000", [&] { form.SetObjectsLineWidth(3); }},
      // The Opacity dialog's values as it opens: 100 % and 100 %.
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
      // Opacity that shows: each object is painted through a layer and blended.
      {"opacity 50 % / 50 % of all 1,000",
       [&] {
         form.OpaCityForm->SOpaEd->SetValue(50);
         form.OpaCityForm->FOpaEd->SetValue(50);
         form.SetOpaCity();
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

static bench::Register foregroundall("restyle_foreground_all_text_geotopo_vs_gs", [] {
  const fs::path file = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  const fs::path probe = bench::WindowProbePath();
  if (probe.empty() || !fs::exists(file)) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-restyle-bench";
  fs::create_directories(dir);
  auto quoted = [](const fs::path& p) {
    std::string q(1, '\'');
    q += p.string();
    q += '\'';
    return q;
  };
  auto run = [](const std::string& command) { return std::system(command.c_str()); };
  const std::string ours = quoted(probe) + " --objectop foreground:FF0000 --save " + quoted(dir) + " " + quoted(file) +
                           " >/dev/null 2>&1";
  const std::string gs = "gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sColorConversionStrategy=Gray -o " +
                         quoted(dir / "gs.pdf") + " " + quoted(file) + " >/dev/null 2>&1";
  int status = 0;
  const double oursms = bench::BestSeconds(3, [&] { status |= run(ours); }) * 1000;
  const double gsms = bench::BestSeconds(3, [&] { run(gs); }) * 1000;
  bench::Report("gs pdfwrite -sColorConversionStrategy=Gray of GeoTopo (ms, best of 3)", gsms, "ms", "peer");
  bench::Report("all text of GeoTopo red and saved (ms, best of 3)", oursms, "ms",
                status != 0 ? "THE PROBE FAILED"
                : gsms > 0  ? "goal <= 1x gs (" + std::to_string(oursms / gsms).substr(0, 4) + "x)"
                            : "");
  fs::remove_all(dir);
  return static_cast<uint64_t>(fs::file_size(file));
});

}  // namespace
