// The scanner library's test backend as the only scanner: SANE_CONFIG_DIR points at a private
// folder whose dll.conf names "test" (or nothing), so no hardware is probed. The library keeps
// the configuration folder it found first for the rest of the process (it reads dll.conf anew
// at each sane_init), so one folder serves every test of a program and only the file changes.
//
// The test backend is kept loaded for the whole run (the library unloads it at sane_exit) so a
// leak report can name its module: its reader thread, ended by sane_cancel, sometimes leaves its
// line buffer behind. The program that includes this header leaves that module's allocations
// out of its leak check; one file of a test program includes it (the hook is defined here).
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testsupport {

inline void UseSaneTestBackend(bool withdevice = true) {
  static void* kept = [] {
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/sane", "/usr/lib/sane", "/usr/lib64/sane"}) {
      const std::filesystem::path lib = std::filesystem::path(dir) / "libsane-test.so.1";
      if (std::filesystem::exists(lib)) return dlopen(lib.c_str(), RTLD_NOW | RTLD_NODELETE);
    }
    return static_cast<void*>(nullptr);
  }();
  (void)kept;
  static const std::filesystem::path folder = [] {
    const std::filesystem::path f =
        std::filesystem::temp_directory_path() / ("vellumor-sane-" + std::to_string(getpid()));
    std::filesystem::create_directories(f);
    setenv("SANE_CONFIG_DIR", f.c_str(), 1);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(
          std::filesystem::temp_directory_path() / ("vellumor-sane-" + std::to_string(getpid())), ec);
    });
    return f;
  }();
  std::ofstream(folder / "dll.conf", std::ios::trunc) << (withdevice ? "test\n" : "# no backend\n");
}

}  // namespace testsupport

extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }
