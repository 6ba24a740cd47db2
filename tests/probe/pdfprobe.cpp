// pdfprobe: reads each file as a document without a window and prints its line (ProbeFileLine.h),
// with the options that need nothing more: --password, --objects, --no-interpret, --annotations,
// --pictures, --own-jbig2, --no-annotation-read, and --save with --edit, --repair, --clean, the
// clean-up commands and the picture changes before the save. It links no Qt: a timed command is
// not mostly the loading of Qt's libraries. Any other run, --help and --batch among them, is the
// window probe's (ProbeWindow.cpp, pdfprobe-window beside this program), which this one becomes.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ProbeFileLine.h"
#include "core/LargeBlocks.h"

namespace fs = std::filesystem;

namespace {

int RunWindowProbe(char** argv) {
  std::error_code ec;
  const fs::path window = fs::read_symlink("/proc/self/exe", ec).parent_path() / "pdfprobe-window";
  execv(window.c_str(), argv);
  std::perror(window.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  vellumor::KeepFreedHeapMemory();  // as the program does
  probe::TDocumentOptions options;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    switch (probe::ParseDocumentOption(i, argc, argv, options)) {
      case probe::TParsed::yes: continue;
      case probe::TParsed::wrong: return 2;
      case probe::TParsed::no: break;
    }
    if (argv[i][0] == '-') return RunWindowProbe(argv);
    probe::AddFiles(argv[i], files);
  }
  if (files.empty()) return RunWindowProbe(argv);
  return probe::RunDocuments(options, files, {});
}
