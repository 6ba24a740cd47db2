// The MQ arithmetic decoder of ITU-T T.88 Annex E and the integer and symbol-ID decoders of
// Annex A built on it. A context is one byte: the state index (0 to 46) times 2 plus the more
// probable symbol, so a context array is cleared with one block fill.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/Limits.h"

namespace vellumor::jbig2 {

struct MqState {
  uint16_t qe;
  uint8_t nmps;  // next context after an MPS renormalisation
  uint8_t nlps;  // next context after an LPS, the MPS switched where Table E.1 says so
};
extern const std::array<MqState, 94> kMqStates;

class MqDecoder {
 public:
  // T.88 INITDEC over data; bytes past its end read as 0xFF.
  void MqInitDecoder(std::span<const uint8_t> data);

  // T.88 DECODE in the context cx, which it updates. C holds the code value's offset from the
  // interval's base (the register is not complemented), so the lower sub-interval [0, Qe) is
  // the LPS's unless the conditional exchange gives it to the MPS.
  int MqDecode(uint8_t& cx) {
    const MqState& s = kMqStates[cx];
    const uint32_t qe = s.qe;
    const int mps = cx & 1;
    int d;
    a_ -= qe;
    if ((c_ >> 16) >= qe) {  // upper sub-interval, a_ wide
      c_ -= qe << 16;
      if (a_ & 0x8000) return mps;
      if (a_ < qe) {
        d = 1 - mps;
        cx = s.nlps;
      } else {
        d = mps;
        cx = s.nmps;
      }
    } else {  // lower sub-interval, qe wide
      if (a_ < qe) {
        d = mps;
        cx = s.nmps;
      } else {
        d = 1 - mps;
        cx = s.nlps;
      }
      a_ = qe;
    }
    do {  // RENORMD
      if (ct_ == 0) ByteIn();
      a_ <<= 1;
      c_ <<= 1;
      --ct_;
    } while (!(a_ & 0x8000));
    return d;
  }

  // Bytes of the data the decoder has taken in.
  int64_t MqBytesUsed() const { return static_cast<int64_t>(pos_ < size_ ? pos_ + 1 : size_); }
  // The decoder has fed more than kMaxJbig2ArithBytesPastEnd bytes of 1 bits past its data.
  bool Exhausted() const { return pastEnd_ > limits::kMaxJbig2ArithBytesPastEnd; }

 private:
  void ByteIn();
  uint8_t At(size_t i) const { return i < size_ ? data_[i] : 0xFF; }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;  // BP: the byte B last read
  uint32_t c_ = 0, a_ = 0;
  int ct_ = 0;
  int32_t pastEnd_ = 0;
};

// The contexts of one T.88 integer decoding procedure (A.2): 512 of them.
struct IntContexts {
  uint8_t cx[512] = {};
};

// T.88 A.2; nullopt is OOB. Values reach 2^32 + 4435, hence 64 bits.
std::optional<int64_t> DecodeInteger(MqDecoder& mq, IntContexts& ctx);

// T.88 A.3 with code length len; contexts holds at least 1 << len entries.
uint32_t DecodeIAID(MqDecoder& mq, uint8_t* contexts, int len);

// All adaptive contexts of one segment: generic region (16-bit contexts), refinement (13-bit),
// the integer procedures and the symbol IDs, whose array is sized for the code length.
struct ArithContexts {
  std::vector<uint8_t> gb = std::vector<uint8_t>(65536);
  std::vector<uint8_t> gr = std::vector<uint8_t>(8192);
  IntContexts iadh, iadw, iaex, iaai, iardx, iardy, iafs, iads, iait, iari, iardw, iardh, iadt;
  std::vector<uint8_t> iaid;
  int iaidLen = 0;
  // Clears every context and sizes the symbol-ID array for codes of len bits.
  void Reset(int len);
};

}  // namespace vellumor::jbig2
