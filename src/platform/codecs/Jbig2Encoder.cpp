// Segment layout of T.88 7.2 (header), 7.4.8 (page information) and 7.4.6 (generic region).
// MMR coding is T.6 with 1 bits black (T.88 6.2.6), which is exactly what the group 4 encoder
// writes; its EOFB ends each region's data, as 6.2.6 allows.
//
// Rows that are all white are left to the page's default pixel and never coded: each band of
// rows between them is a region of its own. Poppler's MMR decoder turns an all-white row that
// follows a row of two or more black runs into leftovers of that row, so a single region over
// the page shows wrong pixels there; bands never hold such a row.
#include "platform/codecs/Jbig2Encoder.h"

#include <cstring>

#include "platform/codecs/CcittG4Encoder.h"

namespace vellumor {

namespace {

constexpr uint8_t kPageInformation = 48;
constexpr uint8_t kImmediateGenericRegion = 38;
// Region information (17 bytes) and the generic region flags byte come before a region's data.
constexpr uint64_t kRegionHeader = 18;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Segment number, flags (type, one-byte page association), no referred-to segments, page 1.
void SegmentHeader(std::vector<uint8_t>& out, uint32_t number, uint8_t type, uint32_t dataLength) {
  Put32(out, number);
  out.push_back(type);
  out.push_back(0);
  out.push_back(1);
  Put32(out, dataLength);
}

bool AllWhite(const uint8_t* row, int32_t width, bool setIsBlack) {
  const uint8_t white = setIsBlack ? 0x00 : 0xFF;
  const uint64_t white64 = setIsBlack ? 0 : ~uint64_t{0};
  const int32_t whole = width / 8;
  int32_t b = 0;
  for (; b + 8 <= whole; b += 8) {
    uint64_t word;
    std::memcpy(&word, row + b, 8);
    if (word != white64) return false;
  }
  for (; b < whole; ++b)
    if (row[b] != white) return false;
  const int rest = width % 8;
  if (rest == 0) return true;
  const auto mask = static_cast<uint8_t>(0xFF << (8 - rest));
  return ((row[whole] ^ white) & mask) == 0;
}

}  // namespace

bool Jbig2EncodeGenericPage(const uint8_t* topRow, int64_t stride, int32_t width, int32_t height, bool setIsBlack,
                            std::vector<uint8_t>& page) {
  page.clear();
  if (!topRow || width <= 0 || height <= 0) return false;

  SegmentHeader(page, 0, kPageInformation, 19);
  Put32(page, static_cast<uint32_t>(width));
  Put32(page, static_cast<uint32_t>(height));
  Put32(page, 0);  // resolution unknown
  Put32(page, 0);
  page.push_back(1);  // eventually lossless; default pixel 0 (white), combination OR
  page.push_back(0);  // not striped
  page.push_back(0);

  CcittG4Encoder mmr;
  uint32_t segment = 1;
  for (int32_t y = 0; y < height;) {
    if (AllWhite(topRow + y * stride, width, setIsBlack)) {
      ++y;
      continue;
    }
    int32_t end = y + 1;
    while (end < height && !AllWhite(topRow + end * stride, width, setIsBlack)) ++end;
    mmr.g4j_initialize(width, end - y);
    for (int32_t row = y; row < end; ++row) mmr.g4j_encode_row(topRow + row * stride, setIsBlack);
    mmr.g4j_encode_EOFB();
    const std::vector<uint8_t>& data = mmr.data();
    if (data.size() > UINT32_MAX - kRegionHeader) {
      page.clear();
      return false;
    }
    SegmentHeader(page, segment++, kImmediateGenericRegion, static_cast<uint32_t>(kRegionHeader + data.size()));
    Put32(page, static_cast<uint32_t>(width));
    Put32(page, static_cast<uint32_t>(end - y));
    Put32(page, 0);
    Put32(page, static_cast<uint32_t>(y));
    page.push_back(0);  // combination operator OR
    page.push_back(1);  // MMR
    page.insert(page.end(), data.begin(), data.end());
    y = end;
  }
  return true;
}

}  // namespace vellumor
