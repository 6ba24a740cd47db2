// Runs one fuzz target, named by the first argument, over every file of the folders (or files)
// given, so saved inputs and past crashes are replayed in the normal test run without libFuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define VELLUMOR_FUZZ_TARGET(name) extern "C" int name##TestOneInput(const uint8_t* data, size_t size);
#include "FuzzTargets.h"
#undef VELLUMOR_FUZZ_TARGET

namespace {

struct FuzzTarget {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};

constexpr FuzzTarget kTargets[] = {
#define VELLUMOR_FUZZ_TARGET(name) {#name, name##TestOneInput},
#include "FuzzTargets.h"
#undef VELLUMOR_FUZZ_TARGET
};

void RunOne(const FuzzTarget& target, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  target.run(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const FuzzTarget* target = nullptr;
  for (const FuzzTarget& t : kTargets)
    if (argc > 1 && std::strcmp(argv[1], t.name) == 0) target = &t;
  if (!target) {
    std::fprintf(stderr, "usage: %s TARGET FILE_OR_FOLDER...\ntargets:", argv[0]);
    for (const FuzzTarget& t : kTargets) std::fprintf(stderr, " %s", t.name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  int runs = 0;
  for (int i = 2; i < argc; ++i) {
    fs::path p(argv[i]);
    if (fs::is_directory(p)) {
      for (const auto& e : fs::recursive_directory_iterator(p))
        if (e.is_regular_file()) RunOne(*target, e.path()), ++runs;
    } else if (fs::is_regular_file(p)) {
      RunOne(*target, p), ++runs;
    }
  }
  std::printf("replayed %d inputs through %s\n", runs, target->name);
  return 0;
}
