#include "core/AtomicOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace vellumor {

namespace fs = std::filesystem;

namespace {

// Large enough that a save makes few system calls; stream data beyond it bypasses the buffer.
constexpr size_t kBlockSize = size_t{1} << 20;

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

bool SyncFolder(const fs::path& folder) {
  const int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  const bool ok = ::fsync(dfd) == 0;
  ::close(dfd);
  return ok;
}

}  // namespace

TAtomicOutput::~TAtomicOutput() { Abort(); }

void TAtomicOutput::Fail(int err) {
  if (!failed_) error_ = std::strerror(err);
  failed_ = true;
}

bool TAtomicOutput::Open(const fs::path& target) {
  Abort();
  failed_ = false;
  sync_ = true;
  error_.clear();
  position_ = 0;
  target_ = target;
  // Saving through a symbolic link replaces the file it names and keeps the link.
  std::error_code ec;
  if (fs::is_symlink(target_, ec)) {
    fs::path real = fs::weakly_canonical(target_, ec);
    if (!ec) target_ = real;
  }
  fs::path folder = target_.parent_path();
  // Built by appending: "." + a temporary string trips a false -Wrestrict at -O3.
  std::string hidden(1, '.');
  hidden += target_.filename().string();
  hidden += ".XXXXXX";
  std::string pattern = (folder / hidden).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) {
    Fail(errno);
    return false;
  }
  temp_ = fs::path(name.data());
  struct stat st{};
  const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? static_cast<mode_t>(st.st_mode & 07777) : NewFileMode();
  if (::fchmod(fd_, mode) != 0) {
    Fail(errno);
    Abort();
    return false;
  }
  buffer_.reserve(kBlockSize);
  return true;
}

namespace {

// Writes every byte, retrying interrupted and short writes: 0, or the error (ENOSPC when the
// system writes nothing).
int WriteFully(int fd, const uint8_t* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, data + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

bool TAtomicOutput::Flush() {
  if (const int err = WriteFully(fd_, buffer_.data(), buffer_.size())) {
    Fail(err);
    return false;
  }
  buffer_.clear();
  return true;
}

bool TAtomicOutput::Write(const void* data, size_t length) {
  if (failed_ || fd_ < 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (buffer_.size() + length > kBlockSize) {
    if (!Flush()) return false;
    if (length >= kBlockSize) {
      if (const int err = WriteFully(fd_, bytes, length)) {
        Fail(err);
        return false;
      }
      position_ += static_cast<int64_t>(length);
      return true;
    }
  }
  buffer_.insert(buffer_.end(), bytes, bytes + length);
  position_ += static_cast<int64_t>(length);
  return true;
}

bool TAtomicOutput::Commit() {
  if (fd_ < 0) return false;
  if (failed_ || !Flush()) {
    Abort();
    return false;
  }
  if (sync_ && ::fsync(fd_) != 0) {
    Fail(errno);
    Abort();
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    Fail(errno);
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    Fail(errno);
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  // The rename is durable only once the folder is; the new file is in place either way.
  if (sync_) SyncFolder(target_.parent_path());
  return true;
}

bool TAtomicOutput::Commit(TSyncBatch& batch) {
  if (fd_ < 0) return false;
  if (!sync_) return Commit();
  if (failed_ || !Flush()) {
    Abort();
    return false;
  }
  // Only starts the write-back; the batch's sync waits for it (and reports what fails).
  ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  batch.Add({fd_, std::move(temp_), target_});
  fd_ = -1;
  temp_.clear();
  buffer_.clear();
  return true;
}

void TAtomicOutput::Abort() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  buffer_.clear();
}

namespace {

// Files handed over but not yet synced: each holds a descriptor and its pages in the cache.
constexpr size_t kMaxPending = 16;

}  // namespace

struct TSyncBatch::TWorker {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Pending> queue;
  bool busy = false;  // the thread holds a file taken from the queue
  bool stop = false;
  std::vector<fs::path> folders;  // to sync at Finish, each once
  std::thread thread;
};

TSyncBatch::TSyncBatch(SyncCall sync) : sync_(sync ? sync : &::fsync) {}

TSyncBatch::~TSyncBatch() {
  if (!worker_) return;
  Finish();
  {
    std::lock_guard<std::mutex> lock(worker_->mutex);
    worker_->stop = true;
  }
  worker_->changed.notify_all();
  worker_->thread.join();
}

void TSyncBatch::Add(Pending file) {
  if (!worker_) {
    worker_ = std::make_unique<TWorker>();
    worker_->thread = std::thread([this] { Run(); });
  }
  TWorker& w = *worker_;
  {
    std::unique_lock<std::mutex> lock(w.mutex);
    w.changed.wait(lock, [&w] { return w.queue.size() < kMaxPending; });
    w.queue.push_back(std::move(file));
  }
  w.changed.notify_all();
}

void TSyncBatch::Run() {
  TWorker& w = *worker_;
  for (;;) {
    Pending file;
    {
      std::unique_lock<std::mutex> lock(w.mutex);
      w.changed.wait(lock, [&w] { return w.stop || !w.queue.empty(); });
      if (w.queue.empty()) return;
      file = std::move(w.queue.front());
      w.queue.pop_front();
      w.busy = true;
    }
    w.changed.notify_all();
    Settle(file);
    {
      std::lock_guard<std::mutex> lock(w.mutex);
      w.busy = false;
    }
    w.changed.notify_all();
  }
}

void TSyncBatch::Settle(Pending& file) {
  int err = 0;
  if (sync_(file.fd) != 0) err = errno;
  if (::close(file.fd) != 0 && err == 0) err = errno;
  // The rename only after the bytes are on disk: a crash leaves the old target, never an empty one.
  if (err == 0 && ::rename(file.temp.c_str(), file.target.c_str()) != 0) err = errno;
  std::lock_guard<std::mutex> lock(worker_->mutex);
  if (err != 0) {
    ::unlink(file.temp.c_str());
    failures_.push_back({std::move(file.target), std::string(), err});
    return;
  }
  std::vector<fs::path>& folders = worker_->folders;
  fs::path folder = file.target.parent_path();
  if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
}

bool TSyncBatch::Finish() {
  std::vector<fs::path> folders;
  if (worker_) {
    TWorker& w = *worker_;
    std::unique_lock<std::mutex> lock(w.mutex);
    w.changed.wait(lock, [&w] { return w.queue.empty() && !w.busy; });
    folders.swap(w.folders);
  }
  // As in Commit: the renames are durable once their folder is; the files are in place either way.
  for (const fs::path& folder : folders) SyncFolder(folder);
  const bool ok = failures_.size() == reported_;
  for (; reported_ < failures_.size(); ++reported_) failures_[reported_].error = std::strerror(failures_[reported_].code);
  return ok;
}

}  // namespace vellumor
