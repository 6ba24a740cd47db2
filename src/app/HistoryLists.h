// The user's history outside the options file: the preferred folders ("velfolders.dat") and the
// recently opened files ("velfiles.dat"), each one path per line, and the numbered backup copies
// a save leaves in the sub-folder "__history" next to the file.
//
// The lists are UTF-8 lines ending in CR LF: a code page would lose file names it cannot hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

// The recent-file list keeps this many entries.
inline constexpr size_t kMaxRecentFiles = 25;
// Backup copies of one file that remain.
inline constexpr int64_t kBackupCopiesKept = 10;

// The lines of a list file's bytes: LF or CR LF ends a line, a line longer than
// limits::kMaxListLineBytes and empty lines are skipped.
std::vector<std::string> ParseListLines(std::string_view bytes);
// Reads at most limits::kMaxListFileBytes of the file (a line cut there is dropped); an absent or
// unreadable file gives no lines.
std::vector<std::string> ReadListFile(const std::filesystem::path& file);
// The bytes of a list file: every entry followed by CR LF.
std::string FormatListFile(const std::vector<std::string>& entries);

// Moves `entry` to the front of `list` (the last equal entry is removed, comparing exactly), then
// drops entries beyond `max` (0: no limit).
void MoveToFront(std::vector<std::string>& list, const std::string& entry, size_t max);

// The number N of a backup copy named name + ".~" + N + "~", or nullopt for any other file name.
std::optional<int64_t> BackupCopyNumber(std::string_view filename, std::string_view name);

// Copies `file` to <folder>/__history/<name>.~N~ with N one above the highest copy number there.
// The copy is written under a temporary name and renamed when complete; only then is copy
// N - kBackupCopiesKept deleted. Returns the copy's path, or nullopt when no copy was made (the
// file cannot be read, the folder or copy cannot be written).
std::optional<std::filesystem::path> MakeBackupCopyFile(const std::filesystem::path& file);

}  // namespace vellumor
