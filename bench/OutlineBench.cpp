// All text of the corpus's 117-page GeoTopo turned into outlines and saved (the probe's
// --objectop, opening included), side by side with Ghostscript's `-dNoOutputFonts` pdfwrite of
// the same file. Goal: at most one Ghostscript run.
//
// Run: build-rel/bench/vellumor_bench outline
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Bench.h"

namespace fs = std::filesystem;

namespace {

// Asks pdfinfo and returns 0 when the pipe can't be opened, the tool is missing or no line
// matches; the benchmark below takes 0 as its signal to skip.
int PageCount(const fs::path& file) {
  const std::string command = "pdfinfo '" + file.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return 0;
  char line[512];
  int pages = 0;
  // The blank in the scan pattern matches a run of blanks of any length, so the padding pdfinfo
  // prints before the number is accepted.
  while (std::fgets(line, sizeof line, pipe))
    if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
  pclose(pipe);
  return pages;
}

void Run(const std::string& command) {
  const int status = std::system(command.c_str());
  static_cast<void>(status);
}

// The single quotes stop the shell from splitting paths at blanks and from ending the command at
// the semicolons in the operation list; s itself must hold no single quote, since none is escaped.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

static bench::Register outlineall("outline_all_text_geotopo_vs_gs", [] {
  const fs::path file = bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf";
  const fs::path probe = bench::WindowProbePath();
  const int pages = fs::exists(file) ? PageCount(file) : 0;
  if (probe.empty() || pages == 0) return uint64_t{0};
  const fs::path dir = fs::temp_directory_path() / "vellumor-outline-bench";
  fs::create_directories(dir);
  std::string ops;
  // Pages count from 1, so three pages would give outline:1:all;outline:2:all;outline:3:all; as
  // one argument.
  for (int p = 1; p <= pages; ++p) ops += "outline:" + std::to_string(p) + ":all;";
  const std::string ours = Quoted(probe.string()) + " --objectop " + Quoted(ops) + " --save " + Quoted(dir.string()) +
                           " " + Quoted(file.string()) + " >/dev/null 2>&1";
  const std::string gs = "gs -q -dNOPAUSE -dBATCH -dNoOutputFonts -sDEVICE=pdfwrite -o " +
                         Quoted((dir / "gs.pdf").string()) + " " + Quoted(file.string()) + " >/dev/null 2>&1";
  // Each timing spans a whole child process, with shell start, opening and saving, on both sides.
  const double oursms = bench::BestSeconds(3, [&] { Run(ours); }) * 1000;
  const double gsms = bench::BestSeconds(3, [&] { Run(gs); }) * 1000;
  bench::Report("gs -dNoOutputFonts pdfwrite of GeoTopo (ms, best of 3)", gsms, "ms", "peer");
  bench::Report("all text of GeoTopo to outlines and saved (ms, best of 3)", oursms, "ms",
                gsms > 0 ? "goal <= 1x gs (" + std::to_string(oursms / gsms).substr(0, 4) + "x)" : "");
  fs::remove_all(dir);
  return static_cast<uint64_t>(fs::file_size(file));
});

}  // namespace
