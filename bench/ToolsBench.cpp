// The creation and editing tools on a page of 1,000 objects (text runs and filled squares), shown
// at 100 % in a 1000 x 800 window. Each figure is one mouse move through the page view's handler
// with the paint it asks for: the hover of the vector edit tools, the band of the graphics area
// tool over all objects, the rectangle preview of the vector tool and the hover of the picture
// tool. Goal: at most 16 ms each and at most half a `mutool draw -r 96` of the page. Beside them
// the press of "Delete area on all pages" of the picture tool over the whole page.
//
// Run: build-rel/bench/vellumor_bench tools
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "CrowdedPage.h"
#include "app/MainForm.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

QPoint ToolsViewPoint(vellumor::TMainForm& form, double x, double y) {
  const vellumor::TPageRec& page = form.pages[0];
  const double s = form.ViewDpi() / 72.0;
  return QPoint(page.paintposx + static_cast<int>(x * s), page.paintposy + page.pixheight - static_cast<int>(y * s));
}

static bench::Register tools("tools_moves_1000_objects", [] {
  bench::EnsureApplication();
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "crowded.pdf";
  {
    FILE* f = std::fopen(file.c_str(), "wb");
    const std::string bytes = bench::CrowdedPointerPage(0);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  vellumor::TMainForm form;
  form.resize(1000, 800);
  form.show();
  form.PageControl2->setCurrentIndex(1);
  if (!bench::OpenInWindow(form, file)) return uint64_t{0};
  vellumor::SetModalResponder([](const vellumor::ModalRequest&) { return 0; });
  form.PaintBox1->repaint();
  QApplication::processEvents();
  std::vector<double> draws;
  const fs::path out = fs::path(dir.path().toStdString()) / "page.png";
  for (int round = 0; round < 5; ++round)
    draws.push_back(bench::RunMeasured({"mutool", "draw", "-q", "-r", "96", "-o", out.string(), file.string(), "1"}).seconds *
                    1000);
  const double draw = bench::MedianOf(draws);
  bench::Report("mutool draw -r 96 of the page (ms, median)", draw, "ms", "scale");

  auto choose = [&](const char* tool) { form.ToolCommand(form.Act(QString::fromLatin1(tool))); };
  auto press = [&](QPoint at) {
    form.PaintBox1MouseDown(Qt::LeftButton, Qt::NoModifier, at.x(), at.y());
  };
  struct Case {
    const char* what;
    std::function<void()> setup;
    QPoint where;
  };
  const Case cases[] = {
      {"hover of Delete object over the bottom square", [&] { choose("DelVektorBtn"); }, ToolsViewPoint(form, 30, 30)},
      {"band of Move area over all objects",
       [&] {
         choose("GraphicsMovearea1");
         press(ToolsViewPoint(form, 10, 10));
       },
       ToolsViewPoint(form, 600, 780)},
      {"rectangle preview of the vector tool",
       [&] {
         form.ShapeButtonClick(4);
         press(ToolsViewPoint(form, 200, 200));
       },
       ToolsViewPoint(form, 400, 500)},
      {"hover of the picture tool", [&] { choose("Bildlschen1"); }, ToolsViewPoint(form, 300, 300)},
  };
  for (const Case& c : cases) {
    c.setup();
    std::vector<double> times;
    for (int round = 0; round < 40; ++round) {
      const QPoint where = round % 2 ? c.where : c.where + QPoint(0, 1);
      times.push_back(bench::BestSeconds(1, [&] {
                        form.PaintBox1MouseMove(Qt::NoModifier, where.x(), where.y());
                        QApplication::processEvents();
                      }) * 1000);
    }
    const double median = bench::MedianOf(times);
    bench::Report(std::string(c.what) + " (ms, median, paint included)", median, "ms",
                  "goal <= 16 and <= 0.5 x draw (" + std::to_string(median / draw).substr(0, 4) + " x)");
    form.addpicmode = 0;
  }
  vellumor::SetModalResponder({});
  return uint64_t{1};
});

}  // namespace
