// Huffman tables of ITU-T T.88 (Annex B) and the bit reader of Huffman-coded JBIG2 data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vellumor::jbig2 {

// RANGELEN markers: the lower range line (value = RANGELOW minus a 32-bit number) and the OOB line.
inline constexpr int32_t kHuffLowerRange = 2147483646;
inline constexpr int32_t kHuffOobLine = 2147483647;

struct HuffLine {
  int32_t preflen = 0;
  int32_t rangelen = 0;
  int32_t rangelow = 0;
};

// Reads bits, most significant first, from a segment's data. Reading past its end throws
// SegmentError: the data has run out.
class HuffReader {
 public:
  HuffReader() = default;
  // HuffInitReader: starts at byte pos of data.
  explicit HuffReader(std::span<const uint8_t> data, size_t pos = 0) : data_(data), pos_(pos) {}
  int HuffReadBit();
  uint32_t HuffReadBits(int n);  // n from 0 to 32
  // Ends a Huffman-coded part: the next read starts at the byte after the last one bits came from.
  void HuffByteAlign();
  // The next whole byte (after HuffByteAlign) and skipping whole bytes from there.
  size_t BytePosition() const { return pos_; }
  void SkipBytes(size_t n);
  std::span<const uint8_t> data() const { return data_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;  // byte holding the next bit
  int bit_ = 0;     // bits of that byte already taken
};

class HuffTable {
 public:
  // BuildHuffTable: the lines with their codes assigned (AssignHuffCodes). Throws SegmentError for
  // more than 65,536 lines or a prefix longer than 32 bits.
  static HuffTable BuildHuffTable(std::span<const HuffLine> lines, bool hasOob);
  // T.88 B.3: codes of one length go to the lines in list order; PREFLEN 0 has no code.
  void AssignHuffCodes();
  // The value, or nullopt for OOB. A code that matches no line within 1,001 bits gives 0.
  std::optional<int64_t> HuffDecode(HuffReader& in) const;

  size_t size() const { return lines_.size(); }
  const HuffLine& line(size_t i) const { return lines_[i]; }
  uint64_t code(size_t i) const { return codes_[i]; }
  bool hasOob() const { return hasOob_; }

 private:
  std::vector<HuffLine> lines_;
  std::vector<uint64_t> codes_;
  bool hasOob_ = false;
  // Canonical lookup: codes of length L are first_[L] .. first_[L] + count_[L] - 1, belonging
  // to byLength_[start_[L] ...] in that order.
  uint64_t first_[33] = {};
  uint32_t count_[33] = {};
  uint32_t start_[33] = {};
  std::vector<uint32_t> byLength_;
};

// Standard tables B.1 to B.15 (T.88 Annex B), built once.
const HuffTable& StandardHuffTable(int number);

// The table of a table segment (T.88 7.4.13, B.2). Throws SegmentError for a table that runs past
// its data, has no range (HTLOW not below HTHIGH), a line wider than 32 bits or more than 65,536
// lines.
HuffTable ReadTableSegment(std::span<const uint8_t> data);

}  // namespace vellumor::jbig2
