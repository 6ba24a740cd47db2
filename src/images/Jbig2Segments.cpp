// Segment headers and the walk over a stream's segments, and the bounded reading of a segment's
// data, shared by the own decoder and the check before the library converter.
#include <algorithm>
#include <cstring>

#include "images/Jbig2Segments.h"

namespace vellumor::jbig2 {

namespace {

constexpr uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};

// T.88 7.2; false when the data ends inside the header.
bool ReadSegmentHeader(std::span<const uint8_t> d, size_t& pos, SegmentHeader& h) {
  size_t p = pos;
  auto have = [&](size_t n) { return n <= d.size() - p; };
  auto be = [&](int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | d[p++];
    return v;
  };
  if (!have(6)) return false;
  h.number = be(4);
  const uint8_t flags = d[p++];
  h.type = flags & 63;
  const bool pageAssociation4 = flags & 64;
  uint64_t count = d[p] >> 5;
  if (count == 7) {
    // Long form: a 29-bit count, then one retention bit for the segment and each referred one.
    if (!have(4)) return false;
    count = be(4) & 0x1FFFFFFF;
    const uint64_t retention = (count + 8) / 8;
    if (!have(retention)) return false;
    p += retention;
  } else {
    ++p;
    if (count >= 5) {  // not in T.88; three bytes are passed over as the long form's
      if (!have(3)) return false;
      p += 3;
    }
  }
  const int refSize = h.number <= 256 ? 1 : h.number <= 65536 ? 2 : 4;
  if (count > (d.size() - p) / static_cast<uint64_t>(refSize)) return false;
  h.refs.resize(count);
  for (uint32_t& r : h.refs) r = be(refSize);
  if (!have(pageAssociation4 ? 8 : 5)) return false;
  p += pageAssociation4 ? 4 : 1;  // page association: one page per stream here
  h.dataLength = be(4);
  pos = p;
  return true;
}

// T.88 7.2.7: an immediate generic region of unknown length ends with 0xFF 0xAC (arithmetic) or
// 0x00 0x00 (MMR) and a 4-byte row count. The segment's length, or the bytes left when the end
// is not found.
size_t UnknownGenericLength(std::span<const uint8_t> d) {
  if (d.size() < 18) return d.size();
  const uint8_t flags = d[17];
  const bool mmr = flags & 1;
  const size_t coded = 18 + (mmr ? 0 : ((flags >> 1) & 3) == 0 ? 8 : 2);
  const uint8_t a = mmr ? 0x00 : 0xFF, b = mmr ? 0x00 : 0xAC;
  for (size_t i = coded; i + 1 < d.size(); ++i)
    if (d[i] == a && d[i + 1] == b) return std::min(d.size(), i + 2 + 4);
  return d.size();
}

}  // namespace

void ForEachSegment(std::span<const uint8_t> data, bool mayHaveHeader,
                    const std::function<void(const SegmentHeader&, std::span<const uint8_t>)>& visit) {
  size_t pos = 0;
  if (mayHaveHeader && data.size() >= 8 && std::memcmp(data.data(), kFileId, 8) == 0) {
    pos = 8;
    // File header flags; the page count follows unless bit 1 says it is unknown.
    if (pos < data.size()) pos += (data[pos] & 2) ? size_t{1} : size_t{5};
  }
  while (pos < data.size()) {
    SegmentHeader h;
    if (!ReadSegmentHeader(data, pos, h)) break;
    const size_t avail = data.size() - pos;
    size_t len = avail;
    const bool generic = h.type == 36 || h.type == 38 || h.type == 39;
    if (h.dataLength != kJbig2UnknownLength) len = std::min<size_t>(h.dataLength, avail);
    else if (generic) len = UnknownGenericLength(data.subspan(pos));
    visit(h, data.subspan(pos, len));
    if (h.dataLength != kJbig2UnknownLength && h.dataLength > avail) break;
    pos += len;
  }
}

uint8_t ByteReader::U8() {
  if (pos_ >= data_.size()) throw SegmentError("JBIG2 segment data ran out");
  return data_[pos_++];
}

uint16_t ByteReader::U16() {
  const uint16_t hi = U8();
  return static_cast<uint16_t>(hi << 8 | U8());
}

uint32_t ByteReader::U32() {
  const uint32_t hi = U16();
  return hi << 16 | U16();
}

RegionInfo ReadRegionInfo(ByteReader& in) {
  RegionInfo r;
  r.width = in.U32();
  r.height = in.U32();
  r.x = in.U32();
  r.y = in.U32();
  r.flags = in.U8();
  return r;
}

int CeilLog2(uint64_t count) {
  int n = 0;
  while (n < 63 && (uint64_t{1} << n) < count) ++n;
  return n;
}

}  // namespace vellumor::jbig2
