// Little-endian reads from a stream held in memory, each checked against its end: the Word
// reader's tables come from the file and may point anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellumor::wordbytes {

inline bool Has(const std::vector<uint8_t>& s, uint64_t at, uint64_t n) { return at <= s.size() && n <= s.size() - at; }

inline bool U8(const std::vector<uint8_t>& s, uint64_t at, uint8_t& v) {
  if (!Has(s, at, 1)) return false;
  v = s[at];
  return true;
}
inline bool U16(const std::vector<uint8_t>& s, uint64_t at, uint16_t& v) {
  if (!Has(s, at, 2)) return false;
  v = static_cast<uint16_t>(s[at] | (s[at + 1] << 8));
  return true;
}
inline bool U32(const std::vector<uint8_t>& s, uint64_t at, uint32_t& v) {
  if (!Has(s, at, 4)) return false;
  v = static_cast<uint32_t>(s[at]) | (static_cast<uint32_t>(s[at + 1]) << 8) |
      (static_cast<uint32_t>(s[at + 2]) << 16) | (static_cast<uint32_t>(s[at + 3]) << 24);
  return true;
}
inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// The last span i (0 to n - 1) of n + 1 boundaries with cps[i] <= cp <= cps[i + 1], -1 when none;
// a CP on a boundary belongs to the later span. Sorted boundaries are searched by halving.
inline int64_t LastSpanHolding(const std::vector<uint32_t>& cps, bool sorted, uint64_t cp) {
  if (cps.size() < 2) return -1;
  const int64_t n = static_cast<int64_t>(cps.size()) - 1;
  if (sorted) {
    int64_t lo = 0, hi = n + 1;  // first index with cps[index] > cp
    while (lo < hi) {
      const int64_t mid = (lo + hi) / 2;
      if (cps[static_cast<size_t>(mid)] <= cp)
        lo = mid + 1;
      else
        hi = mid;
    }
    int64_t i = lo - 1;
    if (i < 0) return -1;
    if (i > n - 1) i = n - 1;
    return cps[static_cast<size_t>(i)] <= cp && cp <= cps[static_cast<size_t>(i + 1)] ? i : -1;
  }
  int64_t found = -1;
  for (int64_t i = 0; i < n; ++i)
    if (cps[static_cast<size_t>(i)] <= cp && cp <= cps[static_cast<size_t>(i + 1)]) found = i;
  return found;
}

inline bool NonDecreasing(const std::vector<uint32_t>& v) {
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i] < v[i - 1]) return false;
  return true;
}

}  // namespace vellumor::wordbytes
