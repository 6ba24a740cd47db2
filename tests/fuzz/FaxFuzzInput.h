// The input layout the fax fuzzers share: bytes 0-1 the width - 1 (modulo 4096), byte 2 the
// height - 1, byte 3 flags (bit 0 byte alignment, bit 1 inverted), the rest the coded data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"

namespace faxfuzz {

struct Input {
  int32_t width = 0, height = 0;
  bool align = false, invert = false;
  const uint8_t* data = nullptr;
  int64_t length = 0;
};

inline bool Parse(const uint8_t* data, size_t size, Input& in) {
  if (size < 4) return false;
  in.width = ((data[0] << 8 | data[1]) & 4095) + 1;
  in.height = data[2] + 1;
  in.align = data[3] & 1;
  in.invert = data[3] & 2;
  in.data = data + 4;
  in.length = static_cast<int64_t>(size - 4);
  return true;
}

}  // namespace faxfuzz
