// Redaction, a point command and the page source editor in the main window, side by side with
// their peers: a redaction band over the pointer benchmarks' page (1,000 objects) under a 300-dpi
// A4 picture, against `mutool draw -r 96` of that page (goal: at most 2x); "Spline" on a path of
// 10,000 segments (splice, interpretation and repaint), against the same draw (goal: at most 1x);
// the editor on a page of 20 MB of content opened and confirmed unchanged, against
// `qpdf --show-object=N --filtered-stream-data` (goal: at most 2x).
//
// Run: build-rel/bench/vellumor_bench objectedit
#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "Bench.h"
#include "CrowdedPage.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"
#include "textedit/SearchForms.h"

namespace fs = std::filesystem;

namespace {

// The pointer page with a grey 2480 x 3508 picture over the whole page, drawn first.
std::string PictureUnderCrowd() {
  std::string page = bench::CrowdedPointerPage(0);
  const std::string marker = "stream\n";
  // The search starts at the page's /Contents, so it finds the first stream after the page
  // dictionary. The cut-out text is pasted below as operators, which works only while
  // CrowdedPointerPage writes its content uncompressed, after that dictionary.
  const size_t at = page.find(marker, page.find("/Contents"));
  std::string content = page.substr(at + marker.size());
  content = content.substr(0, content.find("\nendstream"));
  std::string pixels(size_t{2480} * 3508, '\0');
  // Diagonal steps of grey in 8 x 8 blocks, from 40 to 239: at x = 800, y = 808 the sum is 201,
  // which wraps to 1 and gives 41.
  for (size_t y = 0; y < 3508; ++y)
    for (size_t x = 0; x < 2480; ++x) pixels[y * 2480 + x] = static_cast<char>((x / 8 + y / 8) % 200 + 40);
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  // The numbers 4 and 5 are written out, so the content and the picture must be added next, in
  // that order.
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 << "
        "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /XObject << /Im1 5 0 R >> >> >>");
  // At 595 points wide, 2480 pixels make 300 dpi. The Q comes before the old content, which would
  // otherwise be scaled by the picture's matrix.
  d.Add(minipdf::Stream("", "q 595 0 0 842 0 0 cm /Im1 Do Q\n" + content));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 2480 /Height 3508 /ColorSpace /DeviceGray "
                        "/BitsPerComponent 8",
                        pixels));
  return d.Build();
}

std::string OnePathPage(int segments) {
  std::string content = "0 0 1 RG 0.5 w 50 50 m\n";
  // A zigzag in rows of 500 points, 30 apart: point 1 is at 51, 60 and point 500 at 50, 80. Point
  // 10,000 ends at y = 650, inside the page. The single S after the loop keeps all segments in one
  // path.
  for (int i = 1; i <= segments; ++i)
    content += std::to_string(50 + (i % 500)) + " " + std::to_string(50 + (i / 500) * 30 + (i % 2) * 10) + " l\n";
  content += "S\n";
  return minipdf::HelveticaPage(content);  // the font resource is not used
}

std::string TwentyMegabytePage() {
  std::string content;
  content.reserve(21u << 20);
  // Stops at the first line that reaches 20 MiB, within the 21 reserved. The row is (i / 50) % 70,
  // taken before the factor 10, so y runs from 50 to 740 and the words start over at the same
  // places after 3,500.
  for (int i = 0; content.size() < (20u << 20); ++i)
    content += "BT /F1 8 Tf " + std::to_string(50 + (i % 50) * 10) + " " + std::to_string(50 + (i / 50) % 70 * 10) +
               " Td (w" + std::to_string(i % 1000) + ") Tj ET\r\n";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 << "
        "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
  d.Add(minipdf::Stream("", content));
  return d.Build();
}

// A main window of fixed size, so that repaint times compare between runs. It is shown because
// Qt's repaint() paints nothing in a hidden widget. Each measurement has its own, closed at the
// end of its block.
struct Window {
  vellumor::TMainForm form;
  Window() {
    form.resize(1000, 800);
    form.show();
    form.PageControl2->setCurrentIndex(1);
  }
};

// Three measurements in turn, each in its own block; a file that fails to open ends the whole
// benchmark, later blocks included. The application object must exist before any window is made,
// and the temporary folder goes with its files at the end.
static bench::Register objectedit("objectedit_redaction_point_editor", [] {
  bench::EnsureApplication();
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();

  {
    const fs::path file = bench::WriteBenchFile(folder, "pictured.pdf", PictureUnderCrowd());
    Window w;
    if (!bench::OpenInWindow(w.form, file)) return uint64_t{0};
    const double mu = bench::MutoolDrawBestMs(file);
    bench::Report("mutool draw -r 96 of the pointer page under a 300-dpi picture (ms, best of 3)", mu, "ms", "peer");
    std::vector<double> times;
    for (int round = 0; round < 3; ++round) {
      // Run once per round, since the edit changes the page and has to be undone before it can be
      // repeated. repaint() draws at once, so the drawing falls within the measured time.
      times.push_back(bench::BestSeconds(1, [&] {
                        w.form.TDocument::RedactContent(1, 100, 300, 500, 420, 0, false, false);
                        w.form.PaintBox1->repaint();
                      }) * 1000);
      // Outside the timing: it brings the covered content back, so each round redacts the same
      // page.
      w.form.EditUndogobacktothesavedstate1->trigger();
    }
    const double ms = bench::MedianOf(times);
    // Four characters of the ratio are shown: 1.873400 becomes 1.87.
    bench::Report("redaction band over 1,000 objects and the picture (ms, median, repaint included)", ms, "ms",
                  mu > 0 ? "goal <= 2x mutool (" + std::to_string(ms / mu).substr(0, 4) + "x)" : "");
  }

  {
    const fs::path crowded = bench::WriteBenchFile(folder, "crowded.pdf", bench::CrowdedPointerPage(0));
    // The peer draws the crowded page, not the path page the command works on.
    const double mu = bench::MutoolDrawBestMs(crowded);
    bench::Report("mutool draw -r 96 of the pointer page (ms, best of 3)", mu, "ms", "peer");
    const fs::path file = bench::WriteBenchFile(folder, "path.pdf", OnePathPage(10000));
    Window w;
    if (!bench::OpenInWindow(w.form, file)) return uint64_t{0};
    // The page is interpreted when it is first drawn.
    w.form.PaintBox1->repaint();
    QApplication::processEvents();
    std::vector<double> times;
    for (int round = 0; round < 3; ++round) {
      // Looked up afresh in each round, as the undo may have rebuilt the list. The first path with
      // more than one entry is taken.
      int32_t index = -1;
      for (uint32_t i = 0; i < w.form.texte.Count() && index < 0; ++i)
        if (w.form.texte[i].objtyp == vellumor::kObjPath && w.form.texte[i].path && w.form.texte[i].path->Count() > 1)
          index = static_cast<int32_t>(i);
      if (index < 0) {
        bench::Report("Spline: no path of 10,000 segments on the page", 0, "");
        return uint64_t{0};
      }
      // Selected as a click selects it, frame included, and shown so.
      w.form.texte[static_cast<uint32_t>(index)].selected = true;
      w.form.globalrrepage = 1;
      w.form.globalselected = true;
      w.form.ReselectAfterRun();
      // The selection is drawn before the clock starts, leaving only the command and its own
      // repaint to be timed.
      w.form.PaintBox1->repaint();
      QApplication::processEvents();
      times.push_back(bench::BestSeconds(1, [&] {
                        // Point 5000 lies about halfway along the path, so the splice has content
                        // on both sides.
                        w.form.PathPointCommand(static_cast<uint32_t>(index), 5000,
                                                vellumor::TDocument::TPointCommand::spline);
                        w.form.PaintBox1->repaint();
                      }) * 1000);
      w.form.EditUndogobacktothesavedstate1->trigger();
    }
    const double ms = bench::MedianOf(times);
    bench::Report("Spline on a path of 10,000 segments (ms, median, repaint included)", ms, "ms",
                  mu > 0 ? "goal <= 1x mutool of the pointer page (" + std::to_string(ms / mu).substr(0, 4) + "x)" : "");
  }

  {
    const fs::path file = bench::WriteBenchFile(folder, "source.pdf", TwentyMegabytePage());
    std::vector<double> qpdf;
    for (int round = 0; round < 3; ++round)
      qpdf.push_back(
          bench::RunMeasured({"sh", "-c", "qpdf --show-object=4 --filtered-stream-data '" + file.string() + "' >/dev/null"})
              .seconds *
          1000);
    const double peer = bench::MedianOf(qpdf);
    bench::Report("qpdf --show-object=N --filtered-stream-data of 20 MB (ms, median)", peer, "ms", "peer");
    Window w;
    if (!bench::OpenInWindow(w.form, file)) return uint64_t{0};
    // The editor is answered at once, its text left as it was. Without this the click below would
    // wait for a user.
    vellumor::SetModalResponder([](const vellumor::ModalRequest& r) {
      return dynamic_cast<vellumor::TEditContentForm*>(r.dialog) ? 4 : 0;
    });
    std::vector<double> times;
    // No undo is needed between rounds, because the content is confirmed unchanged.
    for (int round = 0; round < 3; ++round)
      times.push_back(bench::BestSeconds(1, [&] { w.form.EditBtnClick(); }) * 1000);
    vellumor::SetModalResponder({});
    const double ms = bench::MedianOf(times);
    bench::Report("page source editor on 20 MB, opened and confirmed (ms, median)", ms, "ms",
                  peer > 0 ? "goal <= 2x qpdf (" + std::to_string(ms / peer).substr(0, 4) + "x)" : "");
  }
  return uint64_t{1};
});

}  // namespace
