// Font programs as a save embeds them, and the texts of the font objects it writes that do not
// depend on the document: the Unicode map of an Identity-H font and its width arrays.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vellumor {

// What an sfnt file's first four bytes say it holds.
enum class TSfntKind { kOther, kTrueType, kCff, kCollection };
TSfntKind SfntKindOf(std::span<const uint8_t> file);

// Whether the program can be a /FontFile2 stream: a single sfnt font with TrueType outlines (a
// 'glyf' table). CFF outlines would need /FontFile3, which the program does not write.
bool IsTrueTypeOutlineFont(std::span<const uint8_t> file);

// Member `index` of a font collection as a font file of its own: its table directory and its
// tables, the offsets made relative to the new file, the 'head' checksum adjusted. Empty when
// the collection is damaged or has no such member.
std::vector<uint8_t> CollectionMember(std::span<const uint8_t> collection, uint32_t index);

// The ToUnicode CMap of an Identity-H font whose codes are UTF-16 units: every code maps to
// the character of its own value, in ranges that stay within one high byte (ISO 32000-1,
// 9.10.3) and in blocks of at most 100. Surrogate codes are no characters and get no range.
std::string IdentityToUnicodeCMap();

// /DW and /W of a CIDFont from the widths of codes 0 to 65535: the most frequent width from 0
// to 10000 (the smaller one on a tie, 1000 when none is) is the default, and every code whose
// width differs from it is listed, consecutive codes in one array ("/W[32 [500 600] 40 [700]]");
// `w` is empty when no code differs.
struct TCidWidthEntries {
  int32_t dw = 1000;
  std::string w;
};
TCidWidthEntries CidWidthEntries(std::span<const int16_t> widths);

}  // namespace vellumor
