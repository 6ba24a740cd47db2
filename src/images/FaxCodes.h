// The code words of ITU-T T.4 (run lengths, two-dimensional modes) and the lookup tables that
// every fax decoder and the group 4 encoder share, with the bit reader the decoders use. Each
// decoder keeps its own conduct around the tables: how it treats EOL codes, fill bits and codes
// that match nothing (CcittFaxDecoder.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace vellumor::fax {

// A run-length code word: bits right-aligned, first transmitted bit highest.
struct RunCode {
  uint16_t run;
  uint8_t length;
  uint16_t bits;
};

// Terminating codes (runs 0 to 63), make-up codes (64 to 1728) and the extended make-up codes
// (1792 to 2560) that both colours share: T.4 tables 2 and 3.
std::span<const RunCode> RunCodes(bool black);

// The code of a terminating run (0 to 63) and of a make-up run (a multiple of 64, 64 to 2560).
const RunCode& TerminatingCode(bool black, int32_t run);
const RunCode& MakeUpCode(bool black, int32_t run);

// Decoding a run code from the next kRunLookupBits bits (the longest code has 13). length 0: no
// code starts with these bits.
inline constexpr int kRunLookupBits = 13;
struct RunEntry {
  uint16_t run;
  uint8_t length;
  uint8_t makeUp;  // 1 for make-up codes: another code of the same colour follows
};
const RunEntry* RunTable(bool black);  // 1 << kRunLookupBits entries

// Two-dimensional mode codes (T.4 table 4) by the next 7 bits. Zeros: seven 0 bits, which only
// an EOL code ("000000000001") can continue.
enum class Mode : uint8_t { V0, VR1, VR2, VR3, VL1, VL2, VL3, Pass, Horizontal, Extension, Zeros };
inline bool IsVertical(Mode m) { return m <= Mode::VL3; }
// a1 - b1 of a vertical mode.
inline int VerticalOffset(Mode m) {
  static constexpr int8_t kOffsets[] = {0, 1, 2, 3, -1, -2, -3};
  return kOffsets[static_cast<int>(m)];
}
inline constexpr int kModeLookupBits = 7;
struct ModeEntry {
  Mode mode;
  uint8_t length;
};
const ModeEntry* ModeTable();  // 128 entries

// The codes the encoder writes for the modes above (Zeros has none).
struct ModeCode {
  uint8_t length;
  uint8_t bits;
};
ModeCode ModeCodeOf(Mode m);

inline constexpr uint32_t kEolCode = 1;  // "000000000001"
inline constexpr int kEolLength = 12;

// Reads bits most significant first. Reading past the end yields 0 bits and never touches memory
// beyond the data; Available() tells how many real bits are left.
class BitReader {
 public:
  BitReader(const uint8_t* data, int64_t length) : data_(data), length_(length < 0 ? 0 : length) { Reload(); }

  // The next n bits (1 to 32).
  uint32_t Peek(int n) const { return static_cast<uint32_t>(acc_ >> (64 - n)); }
  void Skip(int64_t n) {
    pos_ += n;
    if (n < cached_ - 32) {
      acc_ <<= n;
      cached_ -= static_cast<int>(n);
    } else {
      Reload();
    }
  }
  void SkipToEnd() {
    if (pos_ < length_ * 8) {
      pos_ = length_ * 8;
      Reload();
    }
  }
  void SkipToByte() {
    if (pos_ & 7) Skip(8 - (pos_ & 7));
  }
  int64_t Available() const { return length_ * 8 - pos_; }
  int64_t Position() const { return pos_; }
  // Bytes of the data a byte-wise reader would have loaded so far.
  int64_t BytesLoaded() const {
    const int64_t b = (pos_ + 7) >> 3;
    return b < length_ ? b : length_;
  }

 private:
  // At least 57 bits from pos_ on; the cache never holds fewer than 32.
  void Reload() {
    acc_ = Load64(pos_ >> 3) << (pos_ & 7);
    cached_ = 64 - static_cast<int>(pos_ & 7);
  }
  uint64_t Load64(int64_t byte) const {
    if (byte + 8 <= length_) {
      uint64_t w;
      std::memcpy(&w, data_ + byte, 8);
      return __builtin_bswap64(w);
    }
    uint64_t w = 0;
    for (int i = 0; i < 8; ++i) w = w << 8 | (byte + i < length_ ? data_[byte + i] : 0u);
    return w;
  }

  const uint8_t* data_;
  int64_t length_;
  int64_t pos_ = 0;
  uint64_t acc_ = 0;  // bits from pos_ on, the next one highest
  int cached_ = 0;    // how many of them are loaded
};

// Sets bits [from, to) of a packed row, leftmost pixel in the most significant bit.
inline void SetBitSpan(uint8_t* row, int64_t from, int64_t to) {
  if (from >= to) return;
  const int64_t b0 = from >> 3, b1 = (to - 1) >> 3;
  const uint8_t m0 = static_cast<uint8_t>(0xFF >> (from & 7));
  const uint8_t m1 = static_cast<uint8_t>(0xFF << (7 - ((to - 1) & 7)));
  if (b0 == b1) {
    row[b0] |= m0 & m1;
    return;
  }
  row[b0] |= m0;
  if (b1 - b0 > 1) std::memset(row + b0 + 1, 0xFF, static_cast<size_t>(b1 - b0 - 1));
  row[b1] |= m1;
}

// Clears them.
inline void ClearBitSpan(uint8_t* row, int64_t from, int64_t to) {
  if (from >= to) return;
  const int64_t b0 = from >> 3, b1 = (to - 1) >> 3;
  const uint8_t m0 = static_cast<uint8_t>(0xFF >> (from & 7));
  const uint8_t m1 = static_cast<uint8_t>(0xFF << (7 - ((to - 1) & 7)));
  if (b0 == b1) {
    row[b0] &= static_cast<uint8_t>(~(m0 & m1));
    return;
  }
  row[b0] &= static_cast<uint8_t>(~m0);
  if (b1 - b0 > 1) std::memset(row + b0 + 1, 0, static_cast<size_t>(b1 - b0 - 1));
  row[b1] &= static_cast<uint8_t>(~m1);
}

}  // namespace vellumor::fax
