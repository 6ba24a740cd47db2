// New content on a crowded page and the helpers that run on every move of the vector and measure
// tools.
// - A line written by the vector shape writer onto a page of 1,000 objects (splice,
//   interpretation, repaint), beside `mutool draw -r 96` of that page. Goal: at most one draw.
// - The end-point markers and snapping over a page of 1,000 stroked paths, and the measure
//   values of a chain of 10,000 points, each beside a repaint of the page. Goal: at most 16 ms
//   and half a repaint each.
// - Print marks on the 1,000-page file and its saving (pdfprobe --gesture), beside
//   `qpdf in.pdf --overlay marks.pdf --repeat=1 -- out.pdf`. Goal: at most twice qpdf; the heap
//   peak (heaptrack) at most 1.1 times opening and saving alone.
//
// Run: build-rel/bench/vellumor_bench creation
#include <QApplication>
#include <QButtonGroup>
#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Bench.h"
#include "CrowdedPage.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "platform/ModalHook.h"
#include "render/BitmapPart.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

// The stream is a temporary that closes at the end of the statement, so the bytes have left its
// buffer before the caller opens the file or starts a child process on it. Binary mode keeps line
// ends as they are; a translated newline would shift the byte offsets a PDF's cross-reference
// table holds.
void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// 1,000 stroked paths of two segments each, in rows over the page.
std::string PathsPage() {
  std::string content = "0.2 0.2 0.2 RG\n";
  for (int i = 0; i < 1000; ++i) {
    // 25 columns 21 units apart and 40 rows 17 apart: i = 26 is column 1, row 1 and gives "61 77 m
    // 73 81 l 67 87 l S". The last path, i = 999, starts at 544, 723, so no point goes beyond x =
    // 556 or y = 733.
    const int x = 40 + (i % 25) * 21, y = 60 + (i / 25) * 17;
    content += std::to_string(x) + " " + std::to_string(y) + " m " + std::to_string(x + 12) + " " +
               std::to_string(y + 4) + " l " + std::to_string(x + 6) + " " + std::to_string(y + 10) + " l S\n";
  }
  return minipdf::HelveticaPage(content);  // the font resource is not used
}

// Gets the form ready for timing: window sized and shown, file open, first paint done. The caller
// makes the form, so it has to call EnsureApplication before that itself.
bool ShowPage(vellumor::TMainForm& form, const fs::path& file) {
  bench::EnsureApplication();
  form.resize(1000, 800);
  form.show();
  form.PageControl2->setCurrentIndex(1);
  if (!bench::OpenInWindow(form, file)) return false;
  // From here on every modal request is answered with 0, so no dialog waits for a click inside a
  // timed call. It is set only after the file has opened: a false return leaves nothing to undo,
  // while after true the caller clears the responder at its end.
  vellumor::SetModalResponder([](const vellumor::ModalRequest&) { return 0; });
  form.PaintBox1->repaint();
  // Works off the events that showing and resizing have queued, which would otherwise fall into
  // the first timed round.
  QApplication::processEvents();
  return true;
}

// Median of 15 single repaints in milliseconds, the scale the pointer helpers are held against.
double RepaintMs(vellumor::TMainForm& form) {
  std::vector<double> times;
  for (int round = 0; round < 15; ++round)
    times.push_back(bench::BestSeconds(1, [&] {
                      // Raised again before each round, so that all 15 repaints start from the
                      // same state.
                      form.pages[0].repaintneeded = true;
                      form.PaintBox1->repaint();
                    }) * 1000);
  return bench::MedianOf(times);
}

// Cuts the six decimals of to_string to four characters without rounding: 0.4567 becomes "0.45 x",
// 12.345 becomes "12.3 x", and anything below 0.01 reads "0.00 x".
std::string Ratio(double a, double b) { return std::to_string(a / b).substr(0, 4) + " x"; }

static bench::Register shape("creation_shape_1000_objects", [] {
  bench::EnsureApplication();
  // Declared before the form, so the form is destroyed first and the folder is deleted after it.
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "crowded.pdf";
  WriteFile(file, bench::CrowdedPointerPage(0));
  vellumor::TMainForm form;
  if (!ShowPage(form, file)) return uint64_t{0};
  form.ShapeButtons->button(7)->setChecked(true);
  std::vector<double> writes, draws;
  const fs::path out = fs::path(dir.path().toStdString()) / "page.png";
  for (int round = 0; round < 9; ++round) {
    // The lower end moves by one each round, from 400 to 408, so no two of the nine lines are the
    // same.
    form.picleft = 50, form.pictop = 50, form.picright = 300, form.picbottom = 400 + round;
    // One pass a sample, since the call changes the page: a best of several would add several
    // lines a round. The page grows by the earlier rounds' lines as it is.
    writes.push_back(bench::BestSeconds(1, [&] {
                       form.AddNewGrafik();
                       form.PaintBox1->repaint();
                     }) * 1000);
    // The time is that of the whole process, with its start, the reading of the file and the
    // writing of the PNG. It runs in the same round as our write, so both see a similar load.
    const bench::ChildRun mupdf = bench::RunMeasured({"mutool", "draw", "-q", "-r", "96", "-o", out.string(), file.string(), "1"});
    draws.push_back(mupdf.seconds * 1000);
  }
  const double write = bench::MedianOf(writes), draw = bench::MedianOf(draws);
  bench::Report("line onto a page of 1,000 objects (ms, median, interpretation and repaint included)", write, "ms");
  bench::Report("mutool draw -r 96 of that page (ms, median)", draw, "ms");
  bench::Report("new line / mutool draw", write / draw, "x", "goal <= 1");
  // The responder outlives the form, so it is cleared before the next benchmark runs.
  vellumor::SetModalResponder({});
  return uint64_t{1};
});

static bench::Register moves("creation_endpoints_1000_paths_measure_10000_points", [] {
  bench::EnsureApplication();
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "paths.pdf";
  WriteFile(file, PathsPage());
  vellumor::TMainForm form;
  if (!ShowPage(form, file)) return uint64_t{0};
  const double full = RepaintMs(form);
  bench::Report("repaint of the page of 1,000 paths (ms, median)", full, "ms", "scale");
  // Takes its size from the opened page, so it has to follow ShowPage. The markers go to this
  // image instead of the window, and what earlier rounds drew stays in it; only the time counts.
  QImage image(form.pages[0].pixwidth, form.pages[0].pixheight, QImage::Format_RGB32);
  std::vector<double> marks, snaps, measures;
  for (int round = 0; round < 50; ++round) {
    // x runs through the columns of PathsPage, while y climbs by 13 against a row pitch of 17, so
    // the distance to the nearest row keeps changing. Round 17 gives 397, 281, exactly the start
    // of the path in column 17, row 13.
    const float x = 40 + static_cast<float>(round % 25) * 21, y = 60 + static_cast<float>(round) * 13;
    marks.push_back(bench::BestSeconds(1, [&] {
                      vellumor::gdi::TCanvas canvas(&image);
                      form.ShowEndpoints(canvas, image.height(), x, y, {});
                    }) * 1000);
    // A point no end lies near: every segment is tested.
    float sx = 600, sy = 780;
    // The point lies 44 units right of and 47 above the outermost path coordinates. sx and sy are
    // set anew each round, so a change made by the call cannot carry over.
    snaps.push_back(bench::BestSeconds(1, [&] { form.SnapToEndpoints(sx, sy, {}); }) * 1000);
  }
  form.measure.clear();
  // x repeats every 500 points and y every 100, so the chain is 20 rounds over 500 distinct
  // points. Neighbours always differ in x, so no segment has length zero.
  for (int i = 0; i < 10000; ++i) form.measure.emplace_back(i % 500, (i * 7) % 700);
  form.inmeasure = true;
  // The pointer moves one unit a round, so no call gets the same position as the one before.
  for (int round = 0; round < 50; ++round)
    measures.push_back(bench::BestSeconds(1, [&] { form.CalcMeasure(300 + round, 300); }) * 1000);
  form.inmeasure = false;
  form.measure.clear();
  for (const auto& [what, times] : {std::pair{"end-point markers over 1,000 paths", &marks},
                                    std::pair{"snapping over 1,000 paths", &snaps},
                                    std::pair{"measure values of 10,000 points", &measures}}) {
    const double median = bench::MedianOf(*times);
    // Both limits apply, and the repaint decides which is tighter: at 20 ms a repaint the limit is
    // 10 ms, and from 32 ms on it is 16.
    bench::Report(std::string(what) + " (ms, median)", median, "ms", "goal <= 16 and <= 0.5 x repaint (" + Ratio(median, full) + ")");
  }
  vellumor::SetModalResponder({});
  return uint64_t{1};
});

static bench::Register marks("creation_print_marks_1000_pages", [] {
  const fs::path probe = bench::WindowProbePath();
  const fs::path thousand = bench::ThousandPageFile();
  if (probe.empty() || thousand.empty()) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-creationbench";
  fs::create_directories(dir / "out");
  WriteFile(dir / "marks.txt", "tool AddPrintMarksCheck\n");
  // The same eight marks as one overlay page of the letter size.
  minipdf::Document d;
  // The references 2 0 R, 3 0 R and 4 0 R rely on the order of the Add calls; another object put
  // in between would break them.
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
  // Two strokes at each corner, each 31.5 units long and starting 4.5 outside the page edge: 612 +
  // 4.5 = 616.5 to 612 + 36 = 648.
  d.Add(minipdf::Stream("", "-36 0 m -4.5 0 l S 0 -4.5 m 0 -36 l S 616.5 0 m 648 0 l S 612 -4.5 m 612 -36 l S "
                            "-36 792 m -4.5 792 l S 0 828 m 0 796.5 l S 616.5 792 m 648 792 l S 612 828 m 612 796.5 l S"));
  WriteFile(dir / "overlay.pdf", d.Build());
  // A gesture file without a step: the plain run takes the same path through the probe, and the
  // marks are the only difference.
  WriteFile(dir / "none.txt", "\n");
  std::vector<double> ours, theirs, ourpeak, theirpeak, plainpeak;
  for (int run = 0; run < 3; ++run) {
    const bench::ChildRun plain = bench::RunMeasured({probe.string(), "--gesture", (dir / "none.txt").string(), "--save",
                                                      (dir / "out").string(), thousand.string()});
    plainpeak.push_back(plain.peak_kb / 1024.0);
    const bench::ChildRun a = bench::RunMeasured({probe.string(), "--gesture", (dir / "marks.txt").string(), "--save",
                                                  (dir / "out").string(), thousand.string()});
    // The overlay has one page; --repeat=1 puts it on the later pages too, where otherwise only
    // the first would get marks.
    const bench::ChildRun b = bench::RunMeasured({"qpdf", thousand.string(), "--overlay", (dir / "overlay.pdf").string(),
                                                  "--repeat=1", "--", (dir / "qpdf.pdf").string()});
    ours.push_back(a.seconds);
    theirs.push_back(b.seconds);
    ourpeak.push_back(a.peak_kb / 1024.0);
    theirpeak.push_back(b.peak_kb / 1024.0);
  }
  bench::Report("print marks on 1,000 pages with opening and saving (s, median)", bench::MedianOf(ours), "s");
  bench::Report("qpdf --overlay of the marks on 1,000 pages (s, median)", bench::MedianOf(theirs), "s");
  bench::Report("print marks / qpdf overlay", bench::MedianOf(ours) / bench::MedianOf(theirs), "x", "goal <= 2");
  bench::Report("print marks peak memory (MB)", bench::MedianOf(ourpeak), "MB",
                Ratio(bench::MedianOf(ourpeak), bench::MedianOf(plainpeak)) + " opening and saving alone");
  bench::Report("opening and saving alone, peak memory (MB)", bench::MedianOf(plainpeak), "MB");
  bench::Report("qpdf overlay peak memory (MB)", bench::MedianOf(theirpeak), "MB");
  // Runs of their own, after the timed ones, because heaptrack slows a program down and would
  // spoil the seconds above.
  const bench::HeapRun heapmarks = bench::Heaptrack(
      {probe.string(), "--gesture", (dir / "marks.txt").string(), "--save", (dir / "out").string(), thousand.string()},
      dir, "marks");
  const bench::HeapRun heapplain = bench::Heaptrack(
      {probe.string(), "--gesture", (dir / "none.txt").string(), "--save", (dir / "out").string(), thousand.string()},
      dir, "plain");
  // The goal is a ratio, so both runs are needed; without them the heap lines are left out and the
  // other figures stand.
  if (heapmarks.ok && heapplain.ok) {
    bench::Report("print marks heap peak (MB)", heapmarks.peakmb, "MB",
                  "goal <= 1.1 x opening and saving alone (" + Ratio(heapmarks.peakmb, heapplain.peakmb) + ")");
    bench::Report("opening and saving alone, heap peak (MB)", heapplain.peakmb, "MB");
  }
  return static_cast<uint64_t>(fs::file_size(thousand));
});

}  // namespace
