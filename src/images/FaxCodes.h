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
enum class Mode : uint8_t { Pass, Horizontal, V0, VR1, VR2, VR3, VL1, VL2, VL3, Extension, Zeros };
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
  BitReader(const uint8_t* data, int64_t length) : data_(data), length_(length < 0 ? 0 : length) {}

  // The next n bits (1 to 32).
  uint32_t Peek(int n) const {
    const uint64_t w = Load64(pos_ >> 3) << (pos_ & 7);
    return static_cast<uint32_t>(w >> (64 - n));
  }
  void Skip(int64_t n) { pos_ += n; }
  void SkipToEnd() {
    if (pos_ < length_ * 8) pos_ = length_ * 8;
  }
  void SkipToByte() { pos_ = (pos_ + 7) & ~int64_t{7}; }
  int64_t Available() const { return length_ * 8 - pos_; }
  int64_t Position() const { return pos_; }
  // Bytes of the data a byte-wise reader would have loaded so far.
  int64_t BytesLoaded() const {
    const int64_t b = (pos_ + 7) >> 3;
    return b < length_ ? b : length_;
  }

 private:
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
};

// Sets bits [from, to) of a packed row, leftmost pixel in the most significant bit.
void SetBitSpan(uint8_t* row, int64_t from, int64_t to);
// Clears them.
void ClearBitSpan(uint8_t* row, int64_t from, int64_t to);

}  // namespace vellumor::fax
