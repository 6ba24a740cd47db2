// A file written as a whole or not at all. The bytes go to a new file in the target's folder
// (so the final rename stays on one file system), made with mkstemp and given the target's
// permissions; Commit flushes it to disk, renames it over the target and syncs the folder.
// Any failure, or an object dropped without Commit, removes the new file: the target (and
// whatever else lies in the folder) is left exactly as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

// Many files written one after the other (a page each), each whole or not at all, without the
// writer waiting for the disk after each: a file handed over has its write-back started at once,
// and a worker thread syncs it, renames it over its target while the next is built, and syncs
// each folder once at the end. Finish waits for all; a file whose sync or rename failed is
// removed (its target unchanged) and listed.
class TSyncBatch {
 public:
  // The call that makes a file's bytes durable, 0 or -1 with errno set; tests hand a failing one.
  using SyncCall = int (*)(int fd);
  explicit TSyncBatch(SyncCall sync = nullptr);
  ~TSyncBatch();
  TSyncBatch(const TSyncBatch&) = delete;
  TSyncBatch& operator=(const TSyncBatch&) = delete;

  struct Failure {
    std::filesystem::path target;
    std::string error;  // the system's text
    int code = 0;       // its errno
  };
  // Waits until every file handed over is synced and in place (or removed) and their folders are
  // synced; false when any failed. The batch takes files again afterwards.
  bool Finish();
  // The files that failed since the batch was made, in the order they were handed over.
  const std::vector<Failure>& failures() const { return failures_; }

 private:
  friend class TAtomicOutput;
  struct Pending {
    int fd = -1;
    std::filesystem::path temp, target;
  };
  // Takes a flushed, still open file; waits while too many are pending (each holds a descriptor).
  void Add(Pending file);
  void Run();
  void Settle(Pending& file);

  struct TWorker;  // the queue, its lock and the thread, made by the first Add
  SyncCall sync_;
  std::unique_ptr<TWorker> worker_;
  std::vector<Failure> failures_;
  size_t reported_ = 0;  // failures_ already answered by a Finish
};

class TAtomicOutput {
 public:
  TAtomicOutput() = default;
  ~TAtomicOutput();
  TAtomicOutput(const TAtomicOutput&) = delete;
  TAtomicOutput& operator=(const TAtomicOutput&) = delete;

  // Creates the new file beside target; false (with error() set) when it cannot be made.
  bool Open(const std::filesystem::path& target);
  // Appends bytes; false once any write has failed (the first error is kept).
  bool Write(const void* data, size_t length);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  bool WriteByte(uint8_t b) { return Write(&b, 1); }
  // Bytes written so far: the offset the next byte will have.
  int64_t Position() const { return position_; }
  bool Failed() const { return failed_; }
  // Flushes, syncs, renames over the target and syncs the folder; false (file removed) on error.
  bool Commit();
  // The same without waiting for the disk: the file goes to the batch, which syncs and renames it
  // later; false (file removed) when a write failed. Only the batch's Finish says it is in place.
  bool Commit(TSyncBatch& batch);
  // For a scratch file the program reads back and removes itself: Commit neither syncs it nor
  // its folder, as a crash loses nothing a user saved. Holds until the next Open.
  void SkipSync() { sync_ = false; }
  // Removes the new file; the target is untouched.
  void Abort();
  // The system's text for the first error ("No space left on device").
  const std::string& error() const { return error_; }
  const std::filesystem::path& temporaryPath() const { return temp_; }

 private:
  bool Flush();
  void Fail(int err);

  int fd_ = -1;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::vector<uint8_t> buffer_;
  int64_t position_ = 0;
  bool failed_ = false;
  bool sync_ = true;
  std::string error_;
};

}  // namespace vellumor
