// A small registry of throughput benchmarks: each file registers cases; vellumor_bench runs
// them all (or those whose name contains the first argument) and prints MB/s.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TextPattern.h"

namespace vellumor {
class TMainForm;
}

namespace bench {

// A case runs its work once and returns the number of bytes it processed.
using Case = std::function<uint64_t()>;

struct Register {
  Register(const std::string& name, Case run);
};

// Runs fn repeatedly for at least min_seconds and returns the best MB/s of one run.
double MeasureMBps(const Case& run, double min_seconds = 1.0);

// Prints one line "name: value unit (note)" so figures can be copied into docs/PERFORMANCE.md.
void Report(const std::string& name, double value, const std::string& unit, const std::string& note = "");

inline double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The best time in seconds of `runs` runs of fn; prepare runs untimed before each.
template <typename Prepare, typename Fn>
double BestSeconds(int runs, Prepare prepare, Fn fn) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const auto a = std::chrono::steady_clock::now();
    fn();
    best = std::min(best, Seconds(a, std::chrono::steady_clock::now()));
  }
  return best;
}
template <typename Fn>
double BestSeconds(int runs, Fn fn) {
  return BestSeconds(runs, [] {}, fn);
}

// Tools run as child processes, so the program and its oracle are measured alike: wall time
// and peak memory (maximum resident set size), both of the tool alone.
using testsupport::ChildRun;
using testsupport::RunChild;
// RunChild, with the peak memory of the tool alone: a child's peak counts from the size of the
// process that starts it, so the tool is started from a small process of this program, which
// also times it (the small process's own start is left out).
ChildRun RunMeasured(const std::vector<std::string>& argv);

// The seconds pdfprobe spent interpreting every page for its report ("interpret_ms" of its JSON
// line): the application does not do that when it opens a file, so a probe run's time less this
// is the opening and the command the probe was asked for.
double ProbeInterpretSeconds(const std::string& out);
// The "total N ms" mutool prints with `-s t`; 0 when it printed none.
double MutoolTotalMs(const std::string& out);
// The "ms" of each page line the probe printed while rendering, in page order.
std::vector<double> ProbePageMs(const std::string& out);

// What heaptrack recorded over one run of argv (its data file kept in dir while it is read), in
// MB of 10^6 bytes: the heap peak, the heap still allocated at the end, and the calls to
// allocation functions. With `function`, peak and end count only allocations whose call stack
// holds a function of that name: what they held at the run's heap peak and at its end. ok is
// false when heaptrack is missing or the run failed.
struct HeapRun {
  bool ok = false;
  double peakmb = 0, leakedmb = 0, calls = 0, temporary = 0;
  std::string out;  // what the program printed
};
HeapRun Heaptrack(const std::vector<std::string>& argv, const std::filesystem::path& dir, const std::string& name,
                  const std::string& function = {});
// Heaptrack's peak alone; 0 when heaptrack is not there.
double HeapPeakMB(const std::vector<std::string>& argv, const std::filesystem::path& dir, const std::string& name);

// Work that must run in a process of its own (so heaptrack sees it alone): registered by name,
// run as `vellumor_bench --worker NAME ARGS...`, returning the exit status. Never run by a case
// filter.
using Worker = std::function<int(const std::vector<std::string>& args)>;
struct RegisterWorker {
  RegisterWorker(const std::string& name, Worker run);
};
// The command line of a worker run.
std::vector<std::string> WorkerCommand(const std::string& name, const std::vector<std::string>& args);
// A worker's figure, printed as "name=value" on a line of its own, read back from its output
// (NaN when absent).
void PrintFigure(const std::string& name, double value);
double ReadFigure(const std::string& out, const std::string& name);

// The one QApplication of the process (offscreen unless QT_QPA_PLATFORM says otherwise), for
// cases that drive the main window; made by the first case that asks and never destroyed: at
// exit Qt's own globals may be gone before a static's destructor runs.
void EnsureApplication();

// Makes the application if needed and opens file into the main window, every question of the
// program answered 0 until the case sets the responder back; false, with a message, when the
// file cannot be opened.
bool OpenInWindow(vellumor::TMainForm& form, const std::filesystem::path& file);
// Selects every object of page 1 as a rubber band over the page would, enables the selection
// commands and repaints, so a case times commands that really run.
void SelectAllOfPage1(vellumor::TMainForm& form);
// A main window of 1000 x 800, shown on its Edit tab, with file opened; null when it cannot be
// opened. Heap workers leave it alive: what is still allocated at their end is what their cycles
// left beside the window and its document.
vellumor::TMainForm* ShownEditWindow(const std::filesystem::path& file);
// A page of forty text runs (the word and a number) and forty rectangles below them.
std::string RunsAndRectanglesPage(const std::string& word);
// Runs a cycling heap worker under heaptrack once per count (file and the count as its
// arguments) and reports the heap it left at each end, the growth from the first count to the
// last, and the last run's peak. The worker prints `changed` (cycles that changed the page),
// "restored" (1 when the content ended as it began) and optionally "objects". False when
// heaptrack fails.
bool ReportHeapCycles(const std::string& worker, const std::filesystem::path& file,
                      const std::filesystem::path& dir, const std::string& cycle, const std::string& changed,
                      const std::vector<int>& counts);
// Writes bytes as dir/name and gives the file's path.
std::filesystem::path WriteBenchFile(const std::filesystem::path& dir, const char* name, const std::string& bytes);
// `mutool draw -s t -r 96` of the file's pages: the best of three of its own "total" times, in
// milliseconds; 0 when it gives none.
double MutoolDrawBestMs(const std::filesystem::path& file);

// The median of a case's alternating rounds.
inline double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// 62 lines of about 85 characters of common English words, the same every run.
std::string PageOfWords();
// A 300-dpi A4 text page (2480 x 3508 pixels, 62 lines of 11-point text drawn by ImageMagick) as
// a PBM, made once in the temporary folder; empty, with a message, when ImageMagick is missing.
std::filesystem::path TextPagePbm();

// The shared real-world PDFs (VELLUMOR_CORPUS overrides).
std::filesystem::path CorpusFolder();
// build/tests/pdfprobe beside this build's bench folder; empty, with a message, when it is not built.
// It reads documents without a window and links no Qt.
std::filesystem::path ProbePath();
// build/tests/pdfprobe-window, which pdfprobe runs for every other run: a benchmark of such runs
// starts it directly, so the probe's own start is not counted in.
std::filesystem::path WindowProbePath();
// The start-up benchmark's 1,000-page letter file (text and a rectangle per page, ten page-tree
// nodes), made once in the temporary folder.
std::filesystem::path ThousandPageFile();
// The 14,040-page classic file of the open and save benchmarks (made once per temporary folder
// from a corpus file with qpdf); empty, with a message, when it cannot be made.
std::filesystem::path PagesFile14040();

}  // namespace bench
