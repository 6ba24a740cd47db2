// The private temporary folder: "vellumor-<pid>-<random>" under the system temporary folder,
// created with mkdir(0700) so that no other user can read or plant files in it.
#include "core/TempFolder.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace vellumor {

namespace {

std::mutex g_mutex;
fs::path g_folder;  // empty while none exists
pid_t g_owner = 0;  // the process that made it: a forked child must not remove its parent's
bool g_hookInstalled = false;

std::string RandomHex(std::size_t bytes) {
  uint8_t buf[16] = {};
  if (bytes > sizeof buf) bytes = sizeof buf;
  std::size_t got = 0;
  while (got < bytes) {
    ssize_t n = getrandom(buf + got, bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  if (got < bytes) {  // no getrandom (old kernel): the library's non-deterministic source
    std::random_device rd;
    for (std::size_t i = got; i < bytes; ++i) buf[i] = static_cast<uint8_t>(rd());
  }
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < bytes; ++i) {
    text += digits[buf[i] >> 4];
    text += digits[buf[i] & 15];
  }
  return text;
}

void RemoveAtExit() { RemovePrivateTempFolder(); }

}  // namespace

fs::path PrivateTempFolder() {
  std::lock_guard lock(g_mutex);
  if (!g_folder.empty() && g_owner == getpid()) return g_folder;
  g_folder.clear();
  fs::path base = fs::temp_directory_path();
  for (int attempt = 0;; ++attempt) {
    fs::path candidate = base / ("vellumor-" + std::to_string(getpid()) + "-" + RandomHex(8));
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      g_folder = candidate;
      g_owner = getpid();
      break;
    }
    // A name clash is practically impossible with 64 random bits; retry a few times anyway.
    if (errno != EEXIST || attempt >= 16)
      throw fs::filesystem_error("cannot create the private temporary folder", candidate,
                                 std::error_code(errno, std::generic_category()));
  }
  if (!g_hookInstalled) {
    g_hookInstalled = true;
    std::atexit(RemoveAtExit);
  }
  return g_folder;
}

void RemovePrivateTempFolder() {
  std::lock_guard lock(g_mutex);
  if (g_folder.empty()) return;
  std::error_code ec;
  if (g_owner == getpid()) fs::remove_all(g_folder, ec);
  g_folder.clear();
}

}  // namespace vellumor
