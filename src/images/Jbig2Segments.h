// Pieces the JBIG2 segment decoders share: bounded big-endian reading of a segment's data, the
// region segment information field, and the symbol dictionary and text region decoders.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "images/Jbig2Arith.h"
#include "images/Jbig2Bitmap.h"
#include "images/Jbig2Huffman.h"

namespace vellumor::jbig2 {

inline constexpr uint32_t kJbig2UnknownLength = 0xFFFFFFFF;

// T.88 7.2.
struct SegmentHeader {
  uint32_t number = 0;
  uint8_t type = 0;
  std::vector<uint32_t> refs;
  uint32_t dataLength = 0;
};

// Walks the segments of data, after a file header when mayHaveHeader and one is there
// (taken as sequential organisation), handing each header with its data, cut to what the
// stream holds. Ends where a header or a segment's data runs past the stream.
void ForEachSegment(std::span<const uint8_t> data, bool mayHaveHeader,
                    const std::function<void(const SegmentHeader&, std::span<const uint8_t>)>& visit);

// Reads the data of one segment; reading past its end throws SegmentError.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  int8_t S8() { return static_cast<int8_t>(U8()); }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  int32_t S32() { return static_cast<int32_t>(U32()); }
  size_t pos() const { return pos_; }
  std::span<const uint8_t> data() const { return data_; }
  std::span<const uint8_t> Rest() const { return data_.subspan(pos_); }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// T.88 7.4.1.
struct RegionInfo {
  int64_t width = 0, height = 0, x = 0, y = 0;
  uint8_t flags = 0;  // low 3 bits: the external combination operator
};
RegionInfo ReadRegionInfo(ByteReader& in);

using Symbol = std::shared_ptr<const Bitmap>;

// Symbols a text region can name: those of the referred dictionaries, then, inside a symbol
// dictionary, its new symbols decoded so far.
struct SymbolSource {
  std::span<const Symbol> inputs;
  const std::vector<Symbol>* news = nullptr;
  const Bitmap* At(uint64_t id) const {
    if (id < inputs.size()) return inputs[id].get();
    id -= inputs.size();
    if (news && id < news->size()) return (*news)[id].get();
    return nullptr;
  }
};

// T.88 7.4.2: the exported symbols of a symbol dictionary segment. userTables: the tables of the
// table segments it refers to, in the order it refers to them.
std::vector<Symbol> DecodeSymbolDictionary(ByteReader& in, std::span<const Symbol> inputs,
                                           std::span<const HuffTable* const> userTables, ArithContexts& cx,
                                           Ledger& ledger);

// T.88 7.4.3: the bitmap of a text region segment (region information already read).
Bitmap DecodeTextRegionSegment(ByteReader& in, const RegionInfo& info, std::span<const Symbol> symbols,
                               std::span<const HuffTable* const> userTables, ArithContexts& cx, Ledger& ledger);

// Smallest n with 2^n >= count (0 for a count of 0 or 1).
int CeilLog2(uint64_t count);

}  // namespace vellumor::jbig2
