// Numbered backup copies a save leaves in the sub-folder "__history" next to the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vellumor {

// Backup copies of one file that remain.
inline constexpr int64_t kBackupCopiesKept = 10;

// The number N of a backup copy named name + ".~" + N + "~", or nullopt for any other file name.
std::optional<int64_t> BackupCopyNumber(std::string_view filename, std::string_view name);

// Copies `file` to <folder>/__history/<name>.~N~ with N one above the highest copy number there.
// The copy is written under a temporary name and renamed when complete; only then is copy
// N - kBackupCopiesKept deleted. Returns the copy's path, or nullopt when no copy was made (the
// file cannot be read, the folder or copy cannot be written).
std::optional<std::filesystem::path> MakeBackupCopyFile(const std::filesystem::path& file);

}  // namespace vellumor
