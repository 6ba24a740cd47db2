// The lines of a plain text file as the text import sets them: a byte-order mark selects UTF-8
// or UTF-16 (either order), a file without one is Windows-1252. Broken UTF-8 or UTF-16 reads as
// U+FFFD, one per broken sequence. Lines end at CR LF, LF or CR; a line end at the very end
// starts no further line, so an empty file has no lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vellumor {

std::vector<std::u16string> TextFileLines(std::span<const uint8_t> bytes);

// The file's lines; false with `error` set when it cannot be read or is larger than
// limits::kMaxImportTextBytes.
bool ReadTextFileLines(const std::filesystem::path& file, std::vector<std::u16string>& lines, std::string& error);

}  // namespace vellumor
