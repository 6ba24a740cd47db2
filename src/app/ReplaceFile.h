// Saving over a file: the bytes go to a new file in the target's folder, which is renamed over
// the target once complete, so a failed or interrupted write leaves the old file as it was.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace vellumor {

// False when the file could not be written or renamed into place.
bool WriteFileReplacing(const QString& path, const uint8_t* data, size_t size);

}  // namespace vellumor
