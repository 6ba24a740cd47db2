// Numbered backup copies: before a save replaces a file, the old one is copied into the sub-folder
// "__history" beside it as <name>.~N~, and only the newest copies are kept.
#include "core/BackupCopies.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>

#include "core/Limits.h"

namespace vellumor {

namespace fs = std::filesystem;

std::optional<int64_t> BackupCopyNumber(std::string_view filename, std::string_view name) {
  if (filename.size() < name.size() + 3 || filename.substr(0, name.size()) != name) return std::nullopt;
  std::string_view rest = filename.substr(name.size());
  if (rest.substr(0, 2) != ".~" || rest.back() != '~') return std::nullopt;
  const std::string_view digits = rest.substr(2, rest.size() - 3);
  if (digits.empty() || digits.size() > limits::kMaxBackupNumberDigits) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int64_t n = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return n;
}

namespace {

fs::path CopyName(const fs::path& folder, const std::string& name, int64_t n) {
  return folder / (name + ".~" + std::to_string(n) + "~");
}

// Copies source into a new file at target, created exclusively; false (and no file) on failure.
bool CopyInto(const fs::path& source, const fs::path& target) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return false;
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  char block[4096];
  while (ok) {
    in.read(block, sizeof block);
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    for (std::streamsize done = 0; done < got;) {
      const ssize_t put = ::write(fd, block + done, static_cast<size_t>(got - done));
      if (put <= 0) {
        ok = false;
        break;
      }
      done += put;
    }
  }
  if (in.bad()) ok = false;
  if (::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(target.c_str());
  return ok;
}

}  // namespace

std::optional<fs::path> MakeBackupCopyFile(const fs::path& file) {
  std::error_code ec;
  const fs::path folder = file.parent_path() / "__history";
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) return std::nullopt;
  const std::string name = file.filename().string();

  int64_t highest = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (auto n = BackupCopyNumber(it->path().filename().string(), name)) highest = std::max(highest, *n);
  const int64_t n = highest + 1;

  // Written under a name no copy can have, then renamed: an interrupted copy never looks like one.
  const fs::path target = CopyName(folder, name, n);
  fs::path partial = folder / ("." + name + ".~" + std::to_string(n) + "~.partial");
  fs::remove(partial, ec);
  if (!CopyInto(file, partial)) return std::nullopt;
  fs::rename(partial, target, ec);
  if (ec) {
    fs::remove(partial, ec);
    return std::nullopt;
  }
  if (n > kBackupCopiesKept) fs::remove(CopyName(folder, name, n - kBackupCopiesKept), ec);
  return target;
}

}  // namespace vellumor
