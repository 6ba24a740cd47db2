/*
 * Runs the benchmarks and holds the helpers they share. Cases and workers enter two name-keyed
 * maps while static objects are constructed, before main picks one of three modes: launching and
 * timing a tool, running one worker, or running the cases that match a filter. The first two modes
 * exist because the program starts itself again: RunMeasured to measure a tool from a small
 * process, WorkerCommand to give heaptrack a process of its own. Results come back as text,
 * through a temporary file or the child's output, and are picked out by pattern or by name.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>

#include <QApplication>

#include "Bench.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "core/LargeBlocks.h"
#include "interpret/ObjectMerge.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace bench {

void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must be
  // static rather than locals of this call.
  static int argc = 1;
  static char name[] = "vellumor_bench";
  static char* argv[] = {name, nullptr};
  // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
  // before that. A value the caller already set is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  new QApplication(argc, argv);
}

// The map is built on first use because Register objects in other source files may be constructed
// before any global of this one. Being a std::map, it runs cases in name order, and a second case
// with the same name replaces the first.
static std::map<std::string, Case>& Cases() {
  static std::map<std::string, Case> cases;
  return cases;
}

Register::Register(const std::string& name, Case run) { Cases()[name] = std::move(run); }

// Makes at least three runs, and more until min_seconds have passed, so a slow case may take
// longer than that. A run too short for the clock to see is left out of the best. For example,
// 50,000,000 bytes in 0.02 s count as 2,500 MB/s.
double MeasureMBps(const Case& run, double min_seconds) {
  double best = 0;
  auto start = std::chrono::steady_clock::now();
  int runs = 0;
  do {
    auto a = std::chrono::steady_clock::now();
    uint64_t bytes = run();
    auto b = std::chrono::steady_clock::now();
    double s = Seconds(a, b);
    if (s > 0) best = std::max(best, bytes / s / 1e6);
    ++runs;
  } while (runs < 3 || Seconds(start, std::chrono::steady_clock::now()) < min_seconds);
  return best;
}

double MutoolDrawBestMs(const std::filesystem::path& file) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const ChildRun mu = RunMeasured({"sh", "-c", "mutool draw -s t -r 96 -F pam -o /dev/null '" + file.string() + "' 2>&1"});
    // A run that printed no total gives 0 and must not win as the fastest, so it is skipped. If
    // all three do so, best keeps its starting 1e30 and the result is 0.
    if (const double ms = MutoolTotalMs(mu.out); ms > 0) best = std::min(best, ms);
  }
  return best < 1e30 ? best : 0;
}

void SelectAllOfPage1(vellumor::TMainForm& form) {
  // A page is interpreted when it is first drawn: before that it has no objects to select.
  if (!form.pages.Count() || !form.pages[0].interpreted) {
    form.PaintBox1->repaint();
    QApplication::processEvents();
  }
  // The objects Select all takes: a state record or a clip marker has no frame of its own.
  for (uint32_t i = 0; i < form.texte.Count(); ++i)
    form.texte[i].selected = form.texte[i].page == 1 && vellumor::IsSelectableObject(form.texte[i]);
  // Objects and this field number pages from 1, while form.pages is indexed from 0: page 1 here is
  // pages[0] above.
  form.globalrrepage = 1;
  form.globalselected = true;
  form.ReselectAfterRun();
  form.PruefeObObjekteAusgewaehlt();  // enables the selection commands
  form.PaintBox1->repaint();
  QApplication::processEvents();
}

std::filesystem::path WriteBenchFile(const std::filesystem::path& dir, const char* name, const std::string& bytes) {
  const std::filesystem::path file = dir / name;
  // The unnamed stream is closed at the end of this statement, so the bytes are written out before
  // a caller hands the path to another process. The folder must already exist, as opening a stream
  // does not create it.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

vellumor::TMainForm* ShownEditWindow(const std::filesystem::path& file) {
  // Qt needs the application object before a widget can be constructed, so this must come first.
  EnsureApplication();
  auto* form = new vellumor::TMainForm;
  form->resize(1000, 800);
  form->show();
  form->PageControl2->setCurrentIndex(1);
  return OpenInWindow(*form, file) ? form : nullptr;
}

std::string RunsAndRectanglesPage(const std::string& word) {
  std::string content;
  for (int i = 0; i < 40; ++i) {
    // Eight columns 60 units apart and five rows 100 apart. For i = 13 the column is 5 and the row
    // 1, so the run stands at 360, 200 and its rectangle starts at 360, 230, since y grows upwards
    // in PDF.
    const std::string x = std::to_string(60 + (i % 8) * 60), y = std::to_string(100 + (i / 8) * 100);
    content += "BT /F1 10 Tf " + x + " " + y + " Td (" + word + " " + std::to_string(i) + ") Tj ET\n";
    content += "0.2 0.4 0.8 rg " + x + " " + std::to_string(100 + (i / 8) * 100 + 30) + " 40 20 re f\n";
  }
  return minipdf::HelveticaPage(content);
}

// Each count gets a fresh process, so no run inherits heap from the one before. counts must not be
// empty, because its first and last entries frame the growth figure. The first failure ends the
// report, leaving the lines already printed.
bool ReportHeapCycles(const std::string& worker, const std::filesystem::path& file, const std::filesystem::path& dir,
                      const std::string& cycle, const std::string& changed, const std::vector<int>& counts) {
  std::vector<HeapRun> runs;
  for (int cycles : counts) {
    const std::string n = std::to_string(cycles);
    runs.push_back(Heaptrack(WorkerCommand(worker, {file.string(), n}), dir, worker + n));
    const HeapRun& r = runs.back();
    if (!r.ok) {
      Report(cycle + ": heaptrack failed", cycles, "cycles");
      return false;
    }
    // ReadFigure gives NaN for a figure the worker did not print, and the note then leaves the
    // object count out.
    const double objects = ReadFigure(r.out, "objects");
    const std::string note =
        std::to_string(static_cast<int>(ReadFigure(r.out, changed))) + " of " + n + " " + changed +
        (std::isnan(objects) ? "" : " (" + std::to_string(static_cast<int>(objects)) + " objects)") + "; " +
        (ReadFigure(r.out, "restored") == 1 ? "content restored" : "CONTENT NOT RESTORED");
    Report("heap at the end after " + n + " " + cycle + " cycles (MB)", r.leakedmb, "MB", note);
  }
  // Subtracting the first run from the last cancels what the window and document hold in both,
  // leaving what the extra cycles added. From 52.40 MB to 52.43 MB is a growth of 30 KB.
  Report("heap growth " + std::to_string(counts.front()) + " -> " + std::to_string(counts.back()) + " " + cycle +
             " cycles (KB)",
         (runs.back().leakedmb - runs.front().leakedmb) * 1e3, "KB", "goal: about 0");
  Report("heap peak at " + std::to_string(counts.back()) + " cycles (MB)", runs.back().peakmb, "MB");
  return true;
}

bool OpenInWindow(vellumor::TMainForm& form, const std::filesystem::path& file) {
  // Set before opening, so that a question asked during the opening is answered too. It stays in
  // place after the return, whether or not the file opened.
  vellumor::SetModalResponder([](const vellumor::ModalRequest&) { return 0; });
  if (form.openthePDFnow(file)) return true;
  std::fprintf(stderr, "could not open %s\n", file.c_str());
  return false;
}

std::string PageOfWords() {
  static const char* words[] = {"the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "with", "was",
                                "on", "be", "by", "this", "are", "from", "at", "or", "an", "which", "have",
                                "not", "but", "had", "all", "were", "when", "we", "there", "can", "one", "their"};
  // The fixed seed and the plain remainder keep the text the same with any standard library; the
  // results of std::uniform_int_distribution may differ between them. Lines end up 85 to 90
  // characters long, trailing space included, as the last word may overshoot.
  std::mt19937 rng(3);
  std::string text;
  for (int line = 0; line < 62; ++line) {
    std::string l;
    while (l.size() < 85) l += std::string(words[rng() % std::size(words)]) + " ";
    text += l + "\n";
  }
  return text;
}

std::filesystem::path TextPagePbm() {
  const auto dir = std::filesystem::temp_directory_path() / "vellumor-bench-ccitt";
  const auto pbm = dir / "page.pbm";
  // An existing page is taken as it is, so after a change to the text or the drawing options the
  // old file must be deleted for the change to show.
  if (std::filesystem::exists(pbm)) return pbm;
  std::filesystem::create_directories(dir);
  const std::string text = PageOfWords();
  const auto drawn = RunChild({"convert", "-size", "2480x3508", "xc:white", "-font", "DejaVu-Serif", "-density", "300",
                               "-pointsize", "11", "-fill", "black", "-annotate", "+200+260", text, "-monochrome",
                               pbm.string()});
  if (drawn.status == 0) return pbm;
  Report("text page: needs ImageMagick's convert", 0, "");
  return {};
}

std::filesystem::path CorpusFolder() {
  if (const char* c = std::getenv("VELLUMOR_CORPUS")) return c;
  // Three steps up from this source file lead to the folder that holds the project:
  // /w/repo/bench/BenchMain.cpp gives /w/shared/corpus.
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "corpus";
}

namespace {

// Starts from the running executable, not the working directory: build/bench/vellumor_bench leads
// to build/tests/name. Callers must check for an empty path.
std::filesystem::path TestProgram(const char* name) {
  const std::filesystem::path program =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tests" / name;
  if (std::filesystem::exists(program)) return program;
  std::fprintf(stderr, "build pdfprobe first (%s)\n", program.c_str());
  return {};
}

}  // namespace

std::filesystem::path ProbePath() { return TestProgram("pdfprobe"); }

std::filesystem::path WindowProbePath() { return TestProgram("pdfprobe-window"); }

ChildRun RunMeasured(const std::vector<std::string>& argv) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  // The process id in the name keeps two benchmark programs running at once from reading each
  // other's figures.
  const std::filesystem::path peakfile =
      std::filesystem::temp_directory_path() / ("vellumor-bench-peak-" + std::to_string(getpid()));
  std::vector<std::string> through{self.string(), "--peak", peakfile.string()};
  through.insert(through.end(), argv.begin(), argv.end());
  ChildRun r = RunChild(through);
  // RunChild measured the small process, so its peak is cleared. If the peak file cannot be
  // opened, the peak stays 0 and seconds stays -1, which keeps RunChild's wall time.
  r.peak_kb = 0;
  // The small process's own start (this program, with Qt) is not the tool's: the tool's wall time
  // comes from the small process too.
  double seconds = -1;
  std::ifstream(peakfile) >> r.peak_kb >> seconds;
  if (seconds >= 0) r.seconds = seconds;
  std::filesystem::remove(peakfile);
  return r;
}

// The small process of RunMeasured: runs command, writes its peak memory and wall time, exits as
// it did.
static int RunAndWritePeak(const char* peakfile, char** command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    // execvp returns only when it failed. _exit then ends the forked copy without running the
    // parent's exit handlers or flushing its buffered output a second time.
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child; Linux counts ru_maxrss in kilobytes, which is what
  // peak_kb takes. A command ended by a signal is reported as 127, like one that could not be
  // started.
  if (wait4(pid, &status, 0, &usage) != pid) return 127;
  std::ofstream(peakfile) << usage.ru_maxrss << ' ' << Seconds(start, std::chrono::steady_clock::now());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

double ProbeInterpretSeconds(const std::string& out) {
  static const testsupport::TextPattern interpret("\"interpret_ms\":([0-9.]+)");
  const auto m = interpret.Search(out);
  return m ? std::stod((*m)[1]) / 1000 : 0;
}

double MutoolTotalMs(const std::string& out) {
  static const testsupport::TextPattern total("total (\\d+)ms");
  const auto m = total.Search(out);
  return m ? std::stod((*m)[1]) : 0;
}

std::vector<double> ProbePageMs(const std::string& out) {
  // The fields must follow one another in just this order without spaces. A line of another form
  // adds no entry, so the result can be shorter than the list of pages.
  static const testsupport::TextPattern page(
      "\"page\":\\d+,\"width\":\\d+,\"height\":\\d+,\"state\":\\d+,\"ms\":([0-9.]+)");
  std::vector<double> ms;
  for (const testsupport::PatternMatch& m : page.All(out)) ms.push_back(std::stod(m[1]));
  return ms;
}

HeapRun Heaptrack(const std::vector<std::string>& argv, const std::filesystem::path& dir, const std::string& name,
                  const std::string& function) {
  HeapRun r;
  const std::filesystem::path prefix = dir / ("heap-" + name);
  std::vector<std::string> run = {"heaptrack", "-o", prefix.string()};
  run.insert(run.end(), argv.begin(), argv.end());
  const ChildRun traced = RunChild(run);
  r.out = traced.out;
  if (traced.status != 0) return r;
  std::filesystem::path data;
  // heaptrack adds its own extension to the prefix, so the file has to be searched for. The dot
  // after the name keeps a run called commits10 from picking up the file of commits1010.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("heap-" + name + ".", 0) == 0) data = e.path();
  if (data.empty()) return r;
  // The zeros after -p, -a, -T and -l turn off the detailed listings, leaving the summary that the
  // patterns below read.
  std::vector<std::string> print = {"heaptrack_print", "-f", data.string(), "-p", "0", "-a", "0",
                                    "-T", "0", "-l", "0", "-s", "0", "-n", "0"};
  if (!function.empty()) {
    print.push_back("--filter-bt-function");
    print.push_back(function);
  }
  const ChildRun printed = RunChild(print);
  // Under a function, heaptrack's summary stays the whole run's: the flame-graph stacks give
  // what that function's allocations held at the run's heap peak and at its end.
  auto stacks = [&](const char* cost) {
    const std::filesystem::path file = dir / ("heap-" + name + "-" + cost + ".txt");
    std::vector<std::string> graph = print;
    graph.insert(graph.end(), {"--flamegraph-cost-type", cost, "-F", file.string()});
    RunChild(graph);
    double sum = 0;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      // Each line is a call stack followed by its cost. Function signatures can hold spaces
      // themselves, so the cost is what follows the last one: "main;f(int, char) 4096" adds 4096
      // bytes.
      const size_t space = line.rfind(' ');
      if (space != std::string::npos) sum += std::strtod(line.c_str() + space + 1, nullptr);
    }
    std::filesystem::remove(file);
    return sum / 1e6;
  };
  double underpeak = 0, underleaked = 0;
  if (!function.empty()) {
    underpeak = stacks("peak");
    underleaked = stacks("leaked");
  }
  // The data file can go only now, because both calls of stacks read it again.
  std::filesystem::remove(data);
  // heaptrack writes sizes with 1000-based units (10,000,000 bytes print as 10.00M).
  auto bytes = [&](const char* label, double& into) {
    const auto m = testsupport::RegexSearch(printed.out, std::string(label) + ": ([0-9.]+)([KMG]?)");
    if (!m) return false;
    const std::string unit = (*m)[2];
    // Everything becomes MB: 512.30K gives 0.5123, and a number without a unit is in bytes.
    into = std::stod((*m)[1]) * (unit == "K" ? 1e-3 : unit == "M" ? 1 : unit == "G" ? 1e3 : 1e-6);
    return true;
  };
  auto count = [&](const char* label, double& into) {
    if (const auto m = testsupport::RegexSearch(printed.out, std::string(label) + ": ([0-9]+)")) into = std::stod((*m)[1]);
  };
  // Only the peak line decides ok; a missing line for another figure leaves that figure 0.
  r.ok = bytes("peak heap memory consumption", r.peakmb);
  bytes("total memory leaked", r.leakedmb);
  count("calls to allocation functions", r.calls);
  count("temporary memory allocations", r.temporary);
  // Only peak and end are replaced by the function's share; calls and temporary remain those of
  // the whole run.
  if (!function.empty()) {
    r.peakmb = underpeak;
    r.leakedmb = underleaked;
  }
  return r;
}

double HeapPeakMB(const std::vector<std::string>& argv, const std::filesystem::path& dir, const std::string& name) {
  return Heaptrack(argv, dir, name).peakmb;
}

static std::map<std::string, Worker>& Workers() {
  static std::map<std::string, Worker> workers;
  return workers;
}

RegisterWorker::RegisterWorker(const std::string& name, Worker run) { Workers()[name] = std::move(run); }

std::vector<std::string> WorkerCommand(const std::string& name, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {std::filesystem::read_symlink("/proc/self/exe").string(), "--worker", name};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

void PrintFigure(const std::string& name, double value) {
  // The newline in front puts the figure at the start of a line even after unfinished output,
  // which ReadFigure relies on. Seventeen digits bring a double back unchanged.
  std::printf("\n%s=%.17g\n", name.c_str(), value);
  std::fflush(stdout);
}

double ReadFigure(const std::string& out, const std::string& name) {
  const size_t at = out.find("\n" + name + "=");
  if (at == std::string::npos) return std::nan("");
  // Skips the newline, the name and the equals sign: for "pasted" that is 6 + 2 characters from
  // the match.
  return std::strtod(out.c_str() + at + name.size() + 2, nullptr);
}

void Report(const std::string& name, double value, const std::string& unit, const std::string& note) {
  std::printf("%-45s %10.1f %s%s%s\n", name.c_str(), value, unit.c_str(), note.empty() ? "" : "  ", note.c_str());
  std::fflush(stdout);
}

}  // namespace bench

int main(int argc, char** argv) {
  vellumor::KeepFreedHeapMemory();  // as the program does
  // argv ends with a null pointer, so argv + 3 is already the terminated list that execvp needs.
  if (argc > 3 && std::string(argv[1]) == "--peak") return bench::RunAndWritePeak(argv[2], argv + 3);
  if (argc > 2 && std::string(argv[1]) == "--worker") {
    const auto found = bench::Workers().find(argv[2]);
    if (found == bench::Workers().end()) return 127;
    // The worker's name is dropped, so args[0] is the first argument after it.
    return found->second(std::vector<std::string>(argv + 3, argv + argc));
  }
  std::string filter = argc > 1 ? argv[1] : "";
  for (auto& [name, run] : bench::Cases()) {
    // The filter may match anywhere in a name. When it matches no case, nothing runs and the exit
    // status is still 0.
    if (!filter.empty() && name.find(filter) == std::string::npos) continue;
    run();
  }
  return 0;
}
