// "UserFilt.dat", the user's own 5 x 5 filters: a signature, a count and one record of 1136
// bytes per filter (divisor, bias, 25 weights, the name and a description of 257 UTF-16 units
// each, zero-terminated), all little-endian.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bitmapeditor/ConvolutionFilter.h"

namespace vellumor {

inline constexpr int32_t kUserFilterSignature = 830911;
inline constexpr size_t kUserFilterRecord = 1136;
// Code units a name or description keeps; the record's last unit is its terminator.
inline constexpr size_t kUserFilterNameUnits = 256;

// The filters of a file's bytes; none when the signature is missing. The count is believed only
// as far as the bytes hold whole records.
std::optional<std::vector<filtertype>> ParseUserFilters(std::span<const uint8_t> bytes);
std::vector<uint8_t> SerializeUserFilters(const std::vector<filtertype>& filters);

// The file's filters; none when it cannot be read or lacks the signature.
std::optional<std::vector<filtertype>> ReadUserFilterFile(const std::filesystem::path& file);
// Written beside the target and renamed over it; false (with the reason) when that failed, and
// the old file stays as it was.
bool WriteUserFilterFile(const std::filesystem::path& file, const std::vector<filtertype>& filters,
                         std::string* error = nullptr);

}  // namespace vellumor
