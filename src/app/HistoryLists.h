// The user's history outside the options file: the preferred folders ("velfolders.dat") and the
// recently opened files ("velfiles.dat"), each one path per line.
//
// The lists are UTF-8 lines ending in CR LF: a code page would lose file names it cannot hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/BackupCopies.h"

namespace vellumor {

// The recent-file list keeps this many entries.
inline constexpr size_t kMaxRecentFiles = 25;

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

}  // namespace vellumor
