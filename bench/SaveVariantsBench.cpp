// The PDF/A-1b save and the DECRYPT verb of the 117-page pdfLaTeX book (GeoTopo), side by side
// with the tools a user would reach for instead, whole process against whole process, alternating
// rounds with the peak memory of each.
//
// PDF/A: the probe's whole process (--no-interpret --save DIR --pdfa: opening, the save with its
// check, and its report on the file without interpreting the pages, as the cleanup benches run it)
// and the PDFA1 verb of the program, against `gs -dPDFA=1 ... -sDEVICE=pdfwrite`.
// GeoTopo holds transparency and a hidden annotation: the save finds them in its check and writes
// the file again without the PDF/A claim (result 2, the verb's status 1), as Ghostscript, too,
// falls back to a plain PDF; both writings are part of the time.
// DECRYPT: `vellumor DECRYPT copy.pdf` (offscreen, a settings folder of its own, the owner
// password from VELLUMOR_PASSWORD) against `qpdf --password=OWNER --decrypt`, for AES-256 and
// RC4-128 copies made once by qpdf. The verb writes over its input: each round works on a fresh
// copy, made before the clock starts. Every output is checked with `qpdf --check` once.
//
// Run: build-rel/bench/vellumor_bench save_variants   (pdfprobe and vellumor must be built;
// VELLUMOR_BENCH_ROUNDS changes the three rounds)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Bench.h"

namespace fs = std::filesystem;

namespace {

fs::path GeoTopo() {
  const fs::path file = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  if (fs::exists(file)) return file;
  std::fprintf(stderr, "no %s\n", file.c_str());
  return {};
}

// The program itself, beside this build's bench folder.
fs::path ProgramPath() {
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "vellumor";
  if (fs::exists(program)) return program;
  std::fprintf(stderr, "build vellumor first (%s)\n", program.c_str());
  return {};
}

int Rounds() {
  const char* rounds = std::getenv("VELLUMOR_BENCH_ROUNDS");
  const int n = rounds ? std::atoi(rounds) : 3;
  return n > 0 ? n : 3;
}

// qpdf --check passes (warnings are failures too: exit status 0 only).
bool Checks(const fs::path& file) { return bench::RunChild({"qpdf", "--check", file.string()}).status == 0; }

bool NotEncrypted(const fs::path& file) {
  return bench::RunChild({"qpdf", "--show-encryption", file.string()}).out.find("File is not encrypted") !=
         std::string::npos;
}

struct TSide {
  std::vector<double> ms;  // milliseconds of each run
  long peak_kb = 0;
  bool ok = true;
  void Add(const bench::ChildRun& r, double s, bool ok_run) {
    ms.push_back(s * 1000);
    peak_kb = std::max(peak_kb, r.peak_kb);
    ok = ok && ok_run;
  }
  double Best() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
  double Median() const { return bench::MedianOf(ms); }
};

void ReportSide(const std::string& what, const TSide& side, const std::string& note = "") {
  bench::Report(what + " median (ms)", side.Median(), "ms", side.ok ? note : "FAILED");
  bench::Report(what + " best (ms)", side.Best(), "ms");
  bench::Report(what + " peak RSS (MB)", side.peak_kb / 1024.0, "MB");
}

// Sets an environment variable for the children of one case and puts the old value back.
class TEnvironment {
 public:
  TEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~TEnvironment() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  TEnvironment(const TEnvironment&) = delete;
  TEnvironment& operator=(const TEnvironment&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

static bench::Register pdfa("save_variants_pdfa_geotopo_vs_gs", [] {
  const fs::path file = GeoTopo();
  const fs::path probe = bench::WindowProbePath();
  const fs::path program = ProgramPath();
  if (file.empty() || probe.empty() || program.empty()) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-savevariantsbench";
  fs::create_directories(dir / "settings");
  const TEnvironment offscreen("QT_QPA_PLATFORM", "offscreen");
  const TEnvironment settings("XDG_CONFIG_HOME", (dir / "settings").string());
  const fs::path probeout = dir / (file.stem().string() + "-pdfa.pdf");
  const fs::path verbout = dir / "verb-pdfa.pdf";
  const fs::path gsout = dir / "gs-pdfa.pdf";
  const std::vector<std::string> ours = {probe.string(), "--no-interpret", "--save", dir.string(), "--pdfa",
                                         file.string()};
  const std::vector<std::string> verb = {program.string(), "PDFA1", file.string(), verbout.string()};
  const std::vector<std::string> gs = {
      "gs",         "-q", "-dPDFA=1", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=" + gsout.string(),
      file.string()};
  TSide saved, verbs, peer;
  int result = 0;
  for (int round = 0; round < Rounds(); ++round) {
    const bench::ChildRun a = bench::RunMeasured(ours);
    result = a.out.find("\"kind\":\"pdfa\",\"result\":1") != std::string::npos   ? 1
             : a.out.find("\"kind\":\"pdfa\",\"result\":2") != std::string::npos ? 2
                                                                                 : 0;
    saved.Add(a, a.seconds, a.status == 0 && result > 0);
    fs::remove(verbout);
    const bench::ChildRun v = bench::RunMeasured(verb);
    verbs.Add(v, v.seconds, (v.status == 0 || v.status == 1) && fs::exists(verbout));
    const bench::ChildRun g = bench::RunMeasured(gs);
    peer.Add(g, g.seconds, g.status == 0);
  }
  saved.ok = saved.ok && Checks(probeout);
  verbs.ok = verbs.ok && Checks(verbout);
  ReportSide("pdfa geotopo: probe open + save + report, pages not interpreted, whole process", saved);
  ReportSide("pdfa geotopo: PDFA1 verb, whole process", verbs);
  ReportSide("pdfa geotopo: gs -dPDFA=1 pdfwrite", peer);
  bench::Report("pdfa geotopo: probe ratio to gs (median)", saved.Median() / peer.Median(), "x", "goal <= 1");
  bench::Report("pdfa geotopo: result (1 PDF/A, 2 without the claim)", result, "");
  bench::Report("pdfa geotopo: verb ratio to gs (median)", verbs.Median() / peer.Median(), "x", "goal <= 1");
  return static_cast<uint64_t>(fs::file_size(file));
});

static bench::Register decrypt("save_variants_decrypt_geotopo_vs_qpdf", [] {
  const fs::path file = GeoTopo();
  const fs::path program = ProgramPath();
  if (file.empty() || program.empty()) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-savevariantsbench";
  fs::create_directories(dir / "settings");
  const TEnvironment offscreen("QT_QPA_PLATFORM", "offscreen");
  const TEnvironment settings("XDG_CONFIG_HOME", (dir / "settings").string());
  const TEnvironment password("VELLUMOR_PASSWORD", "OWNER");
  struct TKind {
    const char* name;
    std::vector<std::string> encrypt;
  };
  const TKind kinds[] = {{"aes256", {"256"}}, {"rc4-128", {"128", "--use-aes=n"}}};
  for (const TKind& kind : kinds) {
    const fs::path encrypted = dir / (std::string("geotopo-") + kind.name + ".pdf");
    if (!fs::exists(encrypted)) {
      std::vector<std::string> make = {"qpdf", "--allow-weak-crypto", "--encrypt", "USER", "OWNER"};
      make.insert(make.end(), kind.encrypt.begin(), kind.encrypt.end());
      make.insert(make.end(), {"--", file.string(), encrypted.string()});
      if (bench::RunChild(make).status != 0) {
        std::fprintf(stderr, "qpdf could not encrypt %s\n", file.c_str());
        return uint64_t{0};
      }
    }
    const fs::path work = dir / (std::string("decrypt-") + kind.name + ".pdf");
    const fs::path qpdfout = dir / (std::string("qpdf-decrypted-") + kind.name + ".pdf");
    const std::vector<std::string> ours = {program.string(), "DECRYPT", work.string()};
    const std::vector<std::string> qpdf = {"qpdf", "--password=OWNER", "--decrypt", encrypted.string(),
                                           qpdfout.string()};
    TSide verb, peer;
    for (int round = 0; round < Rounds(); ++round) {
      fs::copy_file(encrypted, work, fs::copy_options::overwrite_existing);
      const bench::ChildRun a = bench::RunMeasured(ours);
      verb.Add(a, a.seconds, a.status == 0);
      const bench::ChildRun q = bench::RunMeasured(qpdf);
      peer.Add(q, q.seconds, q.status == 0);
    }
    verb.ok = verb.ok && Checks(work) && NotEncrypted(work);
    const std::string what = std::string("decrypt geotopo ") + kind.name;
    ReportSide(what + ": DECRYPT verb, whole process", verb);
    ReportSide(what + ": qpdf --decrypt", peer);
    bench::Report(what + ": ratio to qpdf (median)", verb.Median() / peer.Median(), "x", "goal <= 1");
  }
  return static_cast<uint64_t>(fs::file_size(file));
});

}  // namespace
