// What the font writer writes that does not depend on a document: the widths of an Identity-H
// font, its Unicode map, programs cut out of collections, and the checks on texts kept from a
// source before they go into new objects.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/TextPattern.h"
#include "writer/FontPrograms.h"
#include "writer/ObjectText.h"
#include "writer/XmpPacket.h"

using namespace vellumor;

namespace {

// The first two serve as fonts with TrueType outlines and the third as one with CFF outlines. The
// test that reads them is skipped when one of the three is missing.
const char* kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kNimbus = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

// One width for each two-byte code, indexed by the code itself, so a test can overwrite single
// entries of an even fill.
std::vector<int16_t> Widths(int16_t fill) { return std::vector<int16_t>(65536, fill); }

// Reads four bytes, most significant first, without a bounds check, so at + 3 must lie inside d.
// Each byte is widened before the shift because a byte of 0x80 or more shifted by 24 would not fit
// a signed int.
uint32_t Be32(const std::vector<uint8_t>& d, size_t at) {
  return (uint32_t{d[at]} << 24) | (uint32_t{d[at + 1]} << 16) | (uint32_t{d[at + 2]} << 8) | d[at + 3];
}

// Overwrites four bytes in place and never grows d, so the room must already be there.
void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// A font collection of single fonts: each member's directory, its tables after all
// directories, offsets counted from the start of the collection.
std::vector<uint8_t> Collection(const std::vector<std::vector<uint8_t>>& fonts) {
  // Twelve bytes of header and one four-byte directory offset per font. With two fonts that makes
  // 20 bytes, so the first directory starts at 20.
  std::vector<uint8_t> out(12 + 4 * fonts.size(), 0);
  out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f';
  Put32(out, 4, 0x00010000);
  Put32(out, 8, static_cast<uint32_t>(fonts.size()));
  std::vector<size_t> dirs;
  for (size_t f = 0; f < fonts.size(); ++f) {
    // The size before the insert is where this directory is about to start, so the offset has to
    // be stored first.
    Put32(out, 12 + 4 * f, static_cast<uint32_t>(out.size()));
    dirs.push_back(out.size());
    // The table count is a big-endian 16-bit number at byte 4. It gives the directory's length: 12
    // bytes and 16 for each table.
    const size_t tables = (size_t{fonts[f][4]} << 8) | fonts[f][5];
    out.insert(out.end(), fonts[f].begin(), fonts[f].begin() + static_cast<std::ptrdiff_t>(12 + 16 * tables));
  }
  for (size_t f = 0; f < fonts.size(); ++f) {
    const size_t tables = (size_t{fonts[f][4]} << 8) | fonts[f][5];
    for (size_t t = 0; t < tables; ++t) {
      const size_t rec = 12 + 16 * t;
      // In a 16-byte table record the offset stands at byte 8 and the length at byte 12. Both are
      // read from the single font, since the copied record is changed next.
      const uint32_t offset = Be32(fonts[f], rec + 8), length = Be32(fonts[f], rec + 12);
      // The copied record still counts from the start of the single font, so it gets the place the
      // table takes in the collection. This must come before the insert, while out.size() is still
      // that place. The zeros added afterwards start the next table on a multiple of four.
      Put32(out, dirs[f] + rec + 8, static_cast<uint32_t>(out.size()));
      out.insert(out.end(), fonts[f].begin() + offset, fonts[f].begin() + offset + length);
      while (out.size() % 4) out.push_back(0);
    }
  }
  return out;
}

}  // namespace

TEST(CidWidths, DefaultWidthAndList) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, int16_t>> set;  // on top of 600 everywhere
    int32_t dw;
    std::string w;
  } cases[] = {
      {"all equal", {}, 600, ""},
      {"runs and gaps", {{32, 250}, {33, 333}, {40, 500}}, 600, "/W[32 [250 333] 40 [500]]"},
      // Widths that cannot be a default are listed however often they occur.
      {"too wide and negative", {{1, 10001}, {2, -5}}, 600, "/W[1 [10001 -5]]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> w = Widths(600);
    // Codes not named in the case keep 600, which therefore stays by far the most frequent width.
    for (auto [code, width] : c.set) w[code] = width;
    const TCidWidthEntries e = CidWidthEntries(w);
    EXPECT_EQ(e.dw, c.dw);
    EXPECT_EQ(e.w, c.w);
  }
  // A tie: half the codes 500, half 700; the smaller is the default.
  std::vector<int16_t> tie(65536, 700);
  for (size_t i = 0; i < tie.size(); i += 2) tie[i] = 500;
  EXPECT_EQ(CidWidthEntries(tie).dw, 500);
  // Nothing countable: 1000.
  EXPECT_EQ(CidWidthEntries(Widths(-1)).dw, 1000);
}

TEST(IdentityCMap, RangesStayWithinAHighByteInBlocksOfAHundred) {
  const std::string cmap = IdentityToUnicodeCMap();
  // The number captured is the count each block announces for itself.
  const testsupport::TextPattern block(R"((\d+) beginbfrange\r\n)");
  int blocks = 0, ranges = 0;
  for (const auto& m : block.All(cmap)) {
    ++blocks;
    EXPECT_LE(std::stoi(m[1]), 100);
  }
  // Groups 1 and 2 are the high and low byte of the first code, 3 and 4 those of the last, and 5
  // is the character of the first code. For <4100><41FF><4100> groups 1 and 3 are both 41 and
  // group 5 is 4100.
  const testsupport::TextPattern range(R"(<([0-9A-F]{2})([0-9A-F]{2})><([0-9A-F]{2})([0-9A-F]{2})><([0-9A-F]{4})>)");
  for (const auto& m : range.All(cmap)) {
    ++ranges;
    EXPECT_EQ(m[1], m[3]) << m[0];
    EXPECT_EQ(m[2], "00");
    EXPECT_EQ(m[4], "FF");
    EXPECT_EQ(m[5], m[1] + "00") << "each code maps to the character of its value";
    const int high = std::stoi(m[1], nullptr, 16);
    EXPECT_FALSE(high >= 0xD8 && high <= 0xDF) << "surrogates are no characters";
  }
  // There is one range for each high byte except the eight from D8 to DF: 256 - 8 = 248. At a
  // hundred to a block that gives blocks of 100, 100 and 48.
  EXPECT_EQ(ranges, 248);
  EXPECT_EQ(blocks, 3);
  EXPECT_NE(cmap.find("1 begincodespacerange\r\n<0000><FFFF>\r\nendcodespacerange"), std::string::npos);
}

TEST(FontPrograms, KindsAndCollectionMembers) {
  for (const char* f : {kLiberation, kDejaVu, kNimbus})
    if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " missing";
  const std::vector<uint8_t> liberation = testsupport::ReadBytes(kLiberation);
  const std::vector<uint8_t> dejavu = testsupport::ReadBytes(kDejaVu);
  const std::vector<uint8_t> nimbus = testsupport::ReadBytes(kNimbus);
  EXPECT_TRUE(IsTrueTypeOutlineFont(liberation));
  EXPECT_EQ(SfntKindOf(nimbus), TSfntKind::kCff);
  EXPECT_FALSE(IsTrueTypeOutlineFont(nimbus)) << "CFF outlines cannot be /FontFile2";
  // The tag alone is not enough: this header announces no tables.
  EXPECT_FALSE(IsTrueTypeOutlineFont(std::vector<uint8_t>{'t', 'r', 'u', 'e', 0, 0, 0, 0, 0, 0, 0, 0}));

  // A collection of the two fonts, made here: each member comes out as a font of its own with
  // the member's tables.
  const std::vector<uint8_t> ttc = Collection({liberation, dejavu});
  ASSERT_EQ(SfntKindOf(ttc), TSfntKind::kCollection);
  EXPECT_FALSE(IsTrueTypeOutlineFont(ttc));
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  struct Member {
    uint32_t index;
    const std::vector<uint8_t>* original;
  } members[] = {{0, &liberation}, {1, &dejavu}};
  for (const Member& m : members) {
    const std::vector<uint8_t> one = CollectionMember(ttc, m.index);
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(IsTrueTypeOutlineFont(one));
    FT_Face cut = nullptr, orig = nullptr;
    // FreeType reads from the caller's memory and does not copy it, so the vector has to outlive
    // the face.
    ASSERT_EQ(FT_New_Memory_Face(lib, one.data(), static_cast<FT_Long>(one.size()), 0, &cut), 0);
    ASSERT_EQ(FT_New_Memory_Face(lib, m.original->data(), static_cast<FT_Long>(m.original->size()), 0, &orig), 0);
    // Name, glyph count and character lookup come from different tables, so a table mixed up with
    // the other member's would show here.
    EXPECT_STREQ(cut->family_name, orig->family_name);
    EXPECT_EQ(cut->num_glyphs, orig->num_glyphs);
    EXPECT_EQ(FT_Get_Char_Index(cut, 0x3B1), FT_Get_Char_Index(orig, 0x3B1));
    // The whole file's checksum comes out as the 'head' table requires.
    uint32_t sum = 0;
    // The file is added up as big-endian 32-bit words, and overflow wraps as the checksum wants
    // it.
    for (size_t i = 0; i + 4 <= one.size(); i += 4)
      sum += (uint32_t{one[i]} << 24) | (uint32_t{one[i + 1]} << 16) | (uint32_t{one[i + 2]} << 8) | one[i + 3];
    // The sum comes out only if the adjustment in 'head' fits the directory and tables of this
    // very file.
    EXPECT_EQ(sum, 0xB1B0AFBAu);
    FT_Done_Face(cut);
    FT_Done_Face(orig);
  }
  FT_Done_FreeType(lib);
  EXPECT_TRUE(CollectionMember(ttc, 2).empty()) << "no such member";
  std::vector<uint8_t> damaged = ttc;
  // All directories stand at the front and the second font's tables come last, so member 1 can
  // still be looked up but its last tables are gone.
  damaged.resize(damaged.size() / 2);
  EXPECT_TRUE(CollectionMember(damaged, 1).empty()) << "tables beyond the end";
}

TEST(ObjectText, WholeValuesOnly) {
  struct Case {
    const char* text;
    bool whole;
  } cases[] = {
      {"/Dest [ 3 0 R /XYZ 0 700 null ]", true},
      {"/A << /S /URI /URI (http://x\\)y) >>", true},
      {"/T <FEFF0041> /F true", true},
      {"/A << /S /GoTo", false},          // cut short
      {"(open", false},
      {"/X ] [", false},
      {"/X 1 0 R endobj 5 0 obj", false},  // keywords of the file's structure
      {"/X (a) % comment", false},
      {"/X <4G>", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWholeValueText(c.text), c.whole) << c.text;
}

TEST(ObjectText, NamesAreEscaped) {
  EXPECT_EQ(SafePdfName(u"/Arial"), "/Arial");
  // The # is escaped too, because "#x" is not followed by two hex digits and so is no escape
  // already.
  EXPECT_EQ(SafePdfName(u"/A B(c)#x"), "/A#20B#28c#29#23x");
  EXPECT_EQ(SafePdfName(u"/Ms#20Gothic"), "/Ms#20Gothic") << "an escape kept";
  EXPECT_EQ(SafePdfName(u"/a\\b\x7F"), "/a\\b#7F") << "a backslash is a regular character";
  // U+00E9 fits one byte and is written as E9, while U+65E5 does not and is written as its three
  // UTF-8 bytes.
  EXPECT_EQ(SafePdfName(u"/é日"), "/#E9#E6#97#A5");
}

TEST(Xmp, TextsAreEscapedAndWhatXmlCannotHoldIsDropped) {
  EXPECT_EQ(XmlText(u"Fish & Chips <b>"), "Fish &amp; Chips &lt;b&gt;");
  // U+0001 and U+FFFF are not allowed in XML and vanish, but the tab is allowed and stays.
  EXPECT_EQ(XmlText(std::u16string{u'a', 1, u'b', 0xFFFF, u'c', 9, u'd'}), "abc\td");
  EXPECT_EQ(XmlText(u"é"), "\xC3\xA9");
  TXmpValues v;
  v.title = u"T";
  const std::string packet = BuildXmpPacket(v);
  // Only the title is set so far, so neither the claim nor a date may show up.
  EXPECT_EQ(packet.find("pdfaid"), std::string::npos);
  EXPECT_EQ(packet.find("CreateDate"), std::string::npos) << "no date, no element";
  v.pdfa = true;
  v.createdate = "2024-01-15T10:20:30+01:00";
  const std::string pdfa = BuildXmpPacket(v);
  EXPECT_NE(pdfa.find("<pdfaid:part>1</pdfaid:part>"), std::string::npos);
  EXPECT_NE(pdfa.find("<xmp:CreateDate>2024-01-15T10:20:30+01:00</xmp:CreateDate>"), std::string::npos);
  // The closing instruction is 19 characters long and must be the very end, with no line end after
  // it.
  EXPECT_EQ(pdfa.substr(pdfa.size() - 19), "<?xpacket end=\"w\"?>");
}
