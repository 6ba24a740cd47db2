// Installed font files come as fontconfig finds them: single fonts with TrueType or CFF
// outlines, and collections. /FontFile2 takes one TrueType-outline font, so a collection member
// is cut out into a file of its own and a CFF font is not embedded at all.
#include "writer/FontPrograms.h"

#include <algorithm>
#include <cstring>

namespace vellumor {

namespace {

// Big-endian read without a bounds check, so the caller must have made sure that at + 3 lies
// inside the data.
uint32_t Be32(std::span<const uint8_t> d, size_t at) {
  return (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) | d[at + 3];
}

uint16_t Be16(std::span<const uint8_t> d, size_t at) { return static_cast<uint16_t>((d[at] << 8) | d[at + 1]); }

void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  d[at] = static_cast<uint8_t>(v >> 24);
  d[at + 1] = static_cast<uint8_t>(v >> 16);
  d[at + 2] = static_cast<uint8_t>(v >> 8);
  d[at + 3] = static_cast<uint8_t>(v);
}

// Packs the letters in the byte order Be32 returns, so tags compare as plain integers: "true"
// gives 0x74727565. The array of five counts the literal's closing zero.
constexpr uint32_t Tag(const char (&t)[5]) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
         uint32_t(uint8_t(t[3]));
}

// The table records of the sfnt whose offset table starts at `at`, checked against the file.
struct TTableRecord {
  uint32_t tag, checksum, offset, length;
};

// On false, records may be stale or half filled, so callers use it only after true.
bool TableRecords(std::span<const uint8_t> file, size_t at, std::vector<TTableRecord>& records) {
  if (at > file.size() || file.size() - at < 12) return false;
  const uint16_t count = Be16(file, at + 4);
  // Each record takes 16 bytes after the 12-byte header: with 44 bytes left, (44 - 12) / 16 = 2,
  // so a count of 3 is refused.
  if (count == 0 || (file.size() - at - 12) / 16 < count) return false;
  records.clear();
  for (uint16_t i = 0; i < count; ++i) {
    const size_t r = at + 12 + size_t{i} * 16;
    TTableRecord t{Be32(file, r), Be32(file, r + 4), Be32(file, r + 8), Be32(file, r + 12)};
    // Table offsets count from the start of the file, not from `at`. Subtracting after the first
    // test cannot wrap, while offset + length could in 32 bits.
    if (t.offset > file.size() || file.size() - t.offset < t.length) return false;
    records.push_back(t);
  }
  return true;
}

bool HasTable(const std::vector<TTableRecord>& records, uint32_t tag) {
  for (const TTableRecord& t : records)
    if (t.tag == tag) return true;
  return false;
}

}  // namespace

TSfntKind SfntKindOf(std::span<const uint8_t> file) {
  // CollectionMember relies on this minimum when it reads the member count at byte 8.
  if (file.size() < 12) return TSfntKind::kOther;
  const uint32_t v = Be32(file, 0);
  if (v == 0x00010000 || v == Tag("true")) return TSfntKind::kTrueType;
  if (v == Tag("OTTO")) return TSfntKind::kCff;
  if (v == Tag("ttcf")) return TSfntKind::kCollection;
  return TSfntKind::kOther;
}

bool IsTrueTypeOutlineFont(std::span<const uint8_t> file) {
  if (SfntKindOf(file) != TSfntKind::kTrueType) return false;
  std::vector<TTableRecord> records;
  return TableRecords(file, 0, records) && HasTable(records, Tag("glyf")) && HasTable(records, Tag("loca"));
}

std::vector<uint8_t> CollectionMember(std::span<const uint8_t> collection, uint32_t index) {
  if (SfntKindOf(collection) != TSfntKind::kCollection) return {};
  const uint32_t members = Be32(collection, 8);
  // Dividing the room left avoids overflow: a 20-byte collection holds (20 - 12) / 4 = 2 offsets,
  // so index 2 is refused even if the count claims more.
  if (index >= members || (collection.size() - 12) / 4 <= index) return {};
  const uint32_t at = Be32(collection, 12 + size_t{index} * 4);
  std::vector<TTableRecord> records;
  if (!TableRecords(collection, at, records)) return {};
  const size_t header = 12 + records.size() * 16;
  size_t size = header;
  // Each table is rounded up to 4 bytes, so a length of 5 takes 8. The buffer starts as zeros,
  // which become the padding.
  for (const TTableRecord& t : records) size += (size_t{t.length} + 3) & ~size_t{3};
  std::vector<uint8_t> out(size, 0);
  // The version, table count and search fields depend only on the number of tables, which stays
  // the same.
  std::memcpy(out.data(), collection.data() + at, 12);
  size_t next = header;
  size_t headat = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const TTableRecord& t = records[i];
    const size_t r = 12 + i * 16;
    Put32(out, r, t.tag);
    // The table bytes are copied unchanged, so their checksums still hold.
    Put32(out, r + 4, t.checksum);
    Put32(out, r + 8, static_cast<uint32_t>(next));
    Put32(out, r + 12, t.length);
    if (t.length > 0) std::memcpy(out.data() + next, collection.data() + t.offset, t.length);
    // The adjustment sits in bytes 8 to 11 of the table, hence the minimum of 12. Zero can mean
    // "none" because no table starts before the directory ends.
    if (t.tag == Tag("head") && t.length >= 12) headat = next;
    next += (size_t{t.length} + 3) & ~size_t{3};
  }
  // checkSumAdjustment: 0xB1B0AFBA minus the sum of the whole file taken with it set to 0.
  if (headat != 0) {
    Put32(out, headat + 8, 0);
    uint32_t sum = 0;
    // The header and the padded tables are multiples of 4, so the loop covers every byte. The sum
    // wraps at 32 bits, as the checksum requires.
    for (size_t i = 0; i + 4 <= out.size(); i += 4) sum += Be32(out, i);
    Put32(out, headat + 8, 0xB1B0AFBAu - sum);
  }
  return out;
}

std::string IdentityToUnicodeCMap() {
  static const char* const kHex = "0123456789ABCDEF";
  std::vector<std::string> ranges;
  for (int high = 0; high < 256; ++high) {
    if (high >= 0xD8 && high <= 0xDF) continue;
    const std::string h{kHex[high >> 4], kHex[high & 15]};
    // For the high byte 0x41 this gives "<4100><41FF><4100>".
    ranges.push_back("<" + h + "00><" + h + "FF><" + h + "00>");
  }
  std::string text =
      "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n/CIDSystemInfo\r\n<< /Registry (Adobe)\r\n"
      "/Ordering (UCS)\r\n/Supplement 0\r\n>> def\r\n/CMapName /QUORVELIdentity def\r\n/CMapType 2 def\r\n"
      "1 begincodespacerange\r\n<0000><FFFF>\r\nendcodespacerange\r\n";
  // Leaving out 8 of 256 high bytes gives 248 ranges, written in blocks of 100, 100 and 48.
  for (size_t first = 0; first < ranges.size(); first += 100) {
    const size_t count = std::min<size_t>(100, ranges.size() - first);
    text += std::to_string(count) + " beginbfrange\r\n";
    for (size_t i = first; i < first + count; ++i) text += ranges[i] + "\r\n";
    text += "endbfrange\r\n";
  }
  text += "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";
  return text;
}

TCidWidthEntries CidWidthEntries(std::span<const int16_t> widths) {
  TCidWidthEntries result;
  std::vector<int32_t> counts(10001, 0);
  bool any = false;
  for (int16_t w : widths) {
    // Such a width cannot become the default, but the loop below still lists it.
    if (w < 0 || w > 10000) continue;
    ++counts[static_cast<size_t>(w)];
    any = true;
  }
  if (any) {
    int32_t best = 0;
    for (int32_t w = 1; w <= 10000; ++w)
      if (counts[static_cast<size_t>(w)] > counts[static_cast<size_t>(best)]) best = w;
    result.dw = best;
  }
  std::string& text = result.w;
  int64_t previous = -2;
  for (size_t code = 0; code < widths.size(); ++code) {
    if (widths[code] == result.dw) continue;
    const auto c = static_cast<int64_t>(code);
    if (text.empty()) {
      text = "/W[" + std::to_string(c) + " [" + std::to_string(widths[code]);
    } else if (c == previous + 1) {
      text += " " + std::to_string(widths[code]);
    } else {
      // A gap in the codes closes the open array and starts another at this code. Codes with the
      // default width were skipped, so they cause gaps too.
      text += "] " + std::to_string(c) + " [" + std::to_string(widths[code]);
    }
    previous = c;
  }
  if (!text.empty()) text += "]]";
  return result;
}

}  // namespace vellumor
