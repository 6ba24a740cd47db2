// Small token helpers the resource readers share: reading at the file cursor, with every scan
// ending at the end of the buffer however the file is broken.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "core/Helpers.h"
#include "core/PdfFile.h"

namespace vellumor {

// The cursor has reached the end of the buffer: ReadToken gives nothing more.
inline bool AtBufferEnd(const TPdfFile& f) { return f.fpos >= f.flen; }

// Reads tokens up to the one that closes an array or dictionary already opened `depth` levels
// deep, counting "[" "]" and "<<" ">>" alike; stops at the end of the buffer.
inline void SkipToCloser(TPdfFile& f, int32_t depth = 1) {
  while (depth > 0 && !AtBufferEnd(f)) {
    const std::string t = f.ReadToken();
    if (t == "[" || t == "<<")
      ++depth;
    else if (t == "]" || t == ">>")
      --depth;
  }
}

// A number token; false when it is none.
inline bool TokenNumber(const std::string& token, double& value) { return TryStrToFloat(token, value); }

// A number rounded to the nearest integer (halves to the even one), kept inside 32 bits.
inline int32_t RoundedInt(double v) {
  if (!(v == v)) return 0;  // not a number
  v = std::nearbyint(v);
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

}  // namespace vellumor
