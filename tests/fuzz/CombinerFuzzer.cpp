// The file combiner: any bytes are combined with themselves as the page commands combine files
// (damaged tables, cycles, plain copies of protected files), and what it writes must read back
// with the classic reader. Nothing may crash, hang or read outside a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/PdfFile.h"
#include "pages/FileCombiner.h"

namespace {

// One input and one output file per process, removed at exit.
char combinerinput[] = "/tmp/vellumor-combinerfuzzer-XXXXXX";

const char* CombinerInputFile() {
  static const bool made = [] {
    const int fd = mkstemp(combinerinput);
    if (fd >= 0) close(fd);
    std::atexit([] {
      unlink(combinerinput);
      std::error_code ec;
      std::filesystem::remove(std::string(combinerinput) + ".out.pdf", ec);
    });
    return fd >= 0;
  }();
  (void)made;
  return combinerinput;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(CombinerInputFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::filesystem::path output = std::string(CombinerInputFile()) + ".out.pdf";
  vellumor::TCombineHost host;
  host.passwords = [](bool wrongBefore) -> std::optional<std::u16string> {
    if (wrongBefore) return std::nullopt;
    return u"user";
  };
  const vellumor::TCombineResult result = vellumor::CombinePdfFiles(output, {CombinerInputFile(), CombinerInputFile()}, {}, host);
  if (result.result == 1) {
    // The combined file reads on the classic road without repair.
    vellumor::TPdfFile file;
    if (!file.LoadFileBytes(output) || file.ReadCrossReference() != 0 || file.alreadyscanned) std::abort();
  }
  return 0;
}
