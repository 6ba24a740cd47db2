// A file written as a whole or not at all. The bytes go to a new file in the target's folder
// (so the final rename stays on one file system), made with mkstemp and given the target's
// permissions; Commit flushes it to disk, renames it over the target and syncs the folder.
// Any failure, or an object dropped without Commit, removes the new file: the target (and
// whatever else lies in the folder) is left exactly as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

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
