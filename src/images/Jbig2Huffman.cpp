// Huffman decoding of JBIG2 data: the standard tables of T.88 Annex B, code assignment (B.3)
// and a bit reader bounded by its segment.
#include "images/Jbig2Huffman.h"

#include <algorithm>
#include <array>

#include "images/Jbig2Bitmap.h"

namespace vellumor::jbig2 {

// Decodes Huffman-coded integers from bit data. A table is a list of lines, built in or read from
// a table segment; building it checks the prefix lengths and assigns canonical codes, plus an
// index from code to line. Decoding then pulls bits one at a time from the reader until they match
// a code, and reads the line's offset bits from the same reader. The reader's byte and bit
// position is the state these steps share, so every read starts where the last one ended.
int HuffReader::HuffReadBit() {
  if (pos_ >= data_.size()) throw SegmentError("JBIG2 Huffman data ran out");
  const int b = (data_[pos_] >> (7 - bit_)) & 1;
  if (++bit_ == 8) {
    bit_ = 0;
    ++pos_;
  }
  return b;
}

uint32_t HuffReader::HuffReadBits(int n) {
  uint32_t v = 0;
  // The first bit read ends up highest. With n = 0 nothing is consumed and the result is 0, which
  // lines of RANGELEN 0 rely on.
  for (int i = 0; i < n; ++i) v = (v << 1) | static_cast<uint32_t>(HuffReadBit());
  return v;
}

void HuffReader::HuffByteAlign() {
  // On a byte boundary pos_ already names the next unread byte, so advancing again would lose a
  // whole byte.
  if (bit_ != 0) {
    bit_ = 0;
    ++pos_;
  }
}

void HuffReader::SkipBytes(size_t n) {
  HuffByteAlign();
  // The constructor accepts a pos beyond the data; the min keeps the subtraction from wrapping
  // then. Skipping exactly to the end is allowed, and the next read throws.
  if (n > data_.size() - std::min(pos_, data_.size())) throw SegmentError("JBIG2 Huffman data ran out");
  pos_ += n;
}

HuffTable HuffTable::BuildHuffTable(std::span<const HuffLine> lines, bool hasOob) {
  if (lines.size() > 65536) throw SegmentError("JBIG2 Huffman table too long");
  HuffTable t;
  t.lines_.assign(lines.begin(), lines.end());
  t.hasOob_ = hasOob;
  // Must come before AssignHuffCodes, which uses preflen as an index into arrays of 33 entries.
  for (const HuffLine& l : t.lines_)
    if (l.preflen < 0 || l.preflen > 32) throw SegmentError("JBIG2 Huffman prefix too long");
  t.AssignHuffCodes();
  return t;
}

void HuffTable::AssignHuffCodes() {
  std::fill(std::begin(count_), std::end(count_), 0u);
  for (const HuffLine& l : lines_)
    if (l.preflen > 0) ++count_[l.preflen];
  // Lines without a code keep 0 here, which is also a real code, so code(i) means something only
  // where preflen is above 0.
  codes_.assign(lines_.size(), 0);
  uint64_t firstcode = 0;
  uint32_t start = 0;
  // For B.1 (lengths 1, 2, 3, 3) the first codes are 0, 10 and 110, and the second line of length
  // 3 gets 111. start_ adds up the counts, so each length owns one contiguous run of byLength_.
  for (int len = 1; len <= 32; ++len) {
    // FIRSTCODE[len] = (FIRSTCODE[len - 1] + LENCOUNT[len - 1]) << 1, LENCOUNT[0] being 0.
    firstcode = (firstcode + (len > 1 ? count_[len - 1] : 0)) << 1;
    first_[len] = firstcode;
    start_[len] = start;
    start += count_[len];
  }
  byLength_.assign(start, 0);
  uint32_t fill[33] = {};
  for (size_t i = 0; i < lines_.size(); ++i) {
    const int len = lines_[i].preflen;
    if (len == 0) continue;
    // Uses fill[len] before the next line increments it, so the code's offset and the slot in
    // byLength_ stay equal; HuffDecode depends on that.
    codes_[i] = first_[len] + fill[len];
    byLength_[start_[len] + fill[len]++] = static_cast<uint32_t>(i);
  }
}

std::optional<int64_t> HuffTable::HuffDecode(HuffReader& in) const {
  uint64_t code = 0;
  for (int n = 1; n <= 1001; ++n) {
    code = (code << 1) | static_cast<uint64_t>(in.HuffReadBit());
    // The test of n comes first because the arrays end at 32. Codes below first_[n] must be ruled
    // out before the unsigned subtraction, which would wrap.
    if (n > 32 || count_[n] == 0 || code < first_[n] || code - first_[n] >= count_[n]) continue;
    const HuffLine& l = lines_[byLength_[start_[n] + (code - first_[n])]];
    // Both markers are tested before rangelen serves as a bit count, since they are huge numbers
    // and not widths.
    if (l.rangelen == kHuffOobLine) return std::nullopt;
    if (l.rangelen == kHuffLowerRange) return int64_t{l.rangelow} - in.HuffReadBits(32);
    // In B.1 the bits 10 select the line from 16 with 8 offset bits; 00000101 then gives 16 + 5 =
    // 21.
    return int64_t{l.rangelow} + in.HuffReadBits(std::clamp(l.rangelen, 0, 32));
  }
  return 0;
}

namespace {

constexpr int32_t L = kHuffLowerRange, O = kHuffOobLine;

// T.88 Tables B.1 to B.15: PREFLEN, RANGELEN, RANGELOW per line, in the order of the standard.
constexpr HuffLine kB1[] = {{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, {3, 32, 65808}};
constexpr HuffLine kB2[] = {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11}, {6, 32, 75}, {6, O, 0}};
constexpr HuffLine kB3[] = {{8, 8, -256}, {1, 0, 0},   {2, 0, 1},     {3, 0, 2}, {4, 3, 3},
                            {5, 6, 11},   {8, L, -257}, {7, 32, 75}, {6, O, 0}};
constexpr HuffLine kB4[] = {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, {5, 32, 76}};
constexpr HuffLine kB5[] = {{7, 8, -255}, {1, 0, 1},  {2, 0, 2},     {3, 0, 3},
                            {4, 3, 4},    {5, 6, 12}, {7, L, -256}, {6, 32, 76}};
constexpr HuffLine kB6[] = {{5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256}, {5, 6, -128},
                            {5, 5, -64},    {4, 5, -32},   {2, 7, 0},    {3, 7, 128},  {3, 8, 256},
                            {4, 9, 512},    {4, 10, 1024}, {6, L, -2049}, {6, 32, 2048}};
constexpr HuffLine kB7[] = {{4, 9, -1024}, {3, 8, -512}, {4, 7, -256}, {5, 6, -128},  {5, 5, -64},
                            {4, 5, -32},   {4, 5, 0},    {5, 5, 32},   {5, 6, 64},    {4, 7, 128},
                            {3, 8, 256},   {3, 9, 512},  {3, 10, 1024}, {5, L, -1025}, {5, 32, 2048}};
constexpr HuffLine kB8[] = {{8, 3, -15}, {9, 1, -7},  {8, 1, -5},   {9, 0, -3},   {7, 0, -2},  {4, 0, -1},
                            {2, 1, 0},   {5, 0, 2},   {6, 0, 3},    {3, 4, 4},    {6, 1, 20},  {4, 4, 22},
                            {4, 5, 38},  {5, 6, 70},  {5, 7, 134},  {6, 7, 262},  {7, 8, 390}, {6, 10, 646},
                            {9, L, -16}, {9, 32, 1670}, {2, O, 0}};
constexpr HuffLine kB9[] = {{8, 4, -31}, {9, 2, -15}, {8, 2, -11},  {9, 1, -7},   {7, 1, -5},   {4, 1, -3},
                            {3, 1, -1},  {3, 1, 1},   {5, 1, 3},    {6, 1, 5},    {3, 5, 7},    {6, 2, 39},
                            {4, 5, 43},  {4, 6, 75},  {5, 7, 139},  {5, 8, 267},  {6, 8, 523},  {7, 9, 779},
                            {6, 11, 1291}, {9, L, -32}, {9, 32, 3339}, {2, O, 0}};
constexpr HuffLine kB10[] = {{7, 4, -21}, {8, 0, -5},  {7, 0, -4},   {5, 0, -3},   {2, 2, -2},    {5, 0, 2},
                             {6, 0, 3},   {7, 0, 4},   {8, 0, 5},    {2, 6, 6},    {5, 5, 70},    {6, 5, 102},
                             {6, 6, 134}, {6, 7, 198}, {6, 8, 326},  {6, 9, 582},  {6, 10, 1094}, {7, 11, 2118},
                             {8, L, -22}, {8, 32, 4166}, {2, O, 0}};
constexpr HuffLine kB11[] = {{1, 0, 1}, {2, 1, 2},  {4, 0, 4},  {4, 1, 5},  {5, 1, 7},  {5, 2, 9},  {6, 2, 13},
                             {7, 2, 17}, {7, 3, 21}, {7, 4, 29}, {7, 5, 45}, {7, 6, 77}, {7, 32, 141}};
constexpr HuffLine kB12[] = {{1, 0, 1}, {2, 0, 2},  {3, 1, 3},  {5, 0, 5},  {5, 1, 6},  {6, 1, 8},  {7, 0, 10},
                             {7, 1, 11}, {7, 2, 13}, {7, 3, 17}, {7, 4, 25}, {8, 5, 41}, {8, 32, 73}};
constexpr HuffLine kB13[] = {{1, 0, 1}, {3, 0, 2},  {4, 0, 3},  {5, 0, 4},  {4, 1, 5},  {3, 3, 7},  {6, 1, 15},
                             {6, 2, 17}, {6, 3, 21}, {6, 4, 29}, {6, 5, 45}, {7, 6, 77}, {7, 32, 141}};
constexpr HuffLine kB14[] = {{3, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {3, 0, 2}};
constexpr HuffLine kB15[] = {{7, 4, -24}, {6, 2, -8}, {5, 1, -4}, {4, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1},
                             {4, 0, 2},   {5, 1, 3},  {6, 2, 5},  {7, 4, 9},  {7, L, -25}, {7, 32, 25}};

struct StandardDef {
  std::span<const HuffLine> lines;
  bool oob;
};
// Entry i is table B.(i + 1). The flag only feeds hasOob(); decoding recognises OOB by the line's
// marker.
constexpr StandardDef kStandard[15] = {{kB1, false},  {kB2, true},   {kB3, true},   {kB4, false},  {kB5, false},
                                       {kB6, false},  {kB7, false},  {kB8, true},   {kB9, true},   {kB10, true},
                                       {kB11, false}, {kB12, false}, {kB13, false}, {kB14, false}, {kB15, false}};

}  // namespace

const HuffTable& StandardHuffTable(int number) {
  // The first call builds all fifteen tables; the returned references stay valid because the array
  // is static.
  static const std::array<HuffTable, 15> tables = [] {
    std::array<HuffTable, 15> t;
    for (size_t i = 0; i < 15; ++i) t[i] = HuffTable::BuildHuffTable(kStandard[i].lines, kStandard[i].oob);
    return t;
  }();
  // A number outside 1 to 15 makes at() throw std::out_of_range, not SegmentError; 0 wraps to a
  // huge index.
  return tables.at(static_cast<size_t>(number - 1));
}

HuffTable ReadTableSegment(std::span<const uint8_t> data) {
  HuffReader in(data);
  const uint32_t flags = in.HuffReadBits(8);
  const bool oob = flags & 1;
  // Field widths of 1 to 8 bits: flags 0x35 give an OOB line, ps = 3 and rs = 4.
  const int ps = static_cast<int>((flags >> 1) & 7) + 1, rs = static_cast<int>((flags >> 4) & 7) + 1;
  const int64_t low = static_cast<int32_t>(in.HuffReadBits(32)), high = static_cast<int32_t>(in.HuffReadBits(32));
  if (low >= high) throw SegmentError("JBIG2 Huffman table without a range");
  std::vector<HuffLine> lines;
  // Each line takes at least two bits, so the data bounds the count before the cap does.
  for (int64_t cur = low; cur < high;) {
    if (lines.size() >= 65536) throw SegmentError("JBIG2 Huffman table too long");
    const int32_t preflen = static_cast<int32_t>(in.HuffReadBits(ps));
    const int32_t rangelen = static_cast<int32_t>(in.HuffReadBits(rs));
    // An rs of 8 bits can give up to 255; the limit keeps the shift below within 64 bits.
    if (rangelen > 32) throw SegmentError("JBIG2 Huffman table line too wide");
    lines.push_back({preflen, rangelen, static_cast<int32_t>(cur)});
    // Each line covers 2^rangelen values: from 0 with rangelen 4, the next line starts at 16.
    cur += int64_t{1} << rangelen;
  }
  // For the closing lines only prefix lengths are stored, in the order lower, upper, OOB. That
  // order also settles their codes among equal lengths.
  lines.push_back({static_cast<int32_t>(in.HuffReadBits(ps)), kHuffLowerRange, static_cast<int32_t>(low - 1)});
  lines.push_back({static_cast<int32_t>(in.HuffReadBits(ps)), 32, static_cast<int32_t>(high)});
  if (oob) lines.push_back({static_cast<int32_t>(in.HuffReadBits(ps)), kHuffOobLine, 0});
  return HuffTable::BuildHuffTable(lines, oob);
}

}  // namespace vellumor::jbig2
