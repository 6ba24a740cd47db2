// Reading a script file to add to the document: bounded, whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vellumor {

// Script files are text; a file larger than this is refused rather than read into memory whole.
inline constexpr int64_t kMaxScriptFileBytes = int64_t{16} << 20;

enum class TScriptFileRead { read, notopened, toolarge };
TScriptFileRead ReadScriptFile(const std::filesystem::path& fname, std::vector<uint8_t>& bytes);

}  // namespace vellumor
