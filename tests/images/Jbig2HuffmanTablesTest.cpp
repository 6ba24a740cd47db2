// Huffman-coded JBIG2 beyond the standard tables: table segments (user tables) read into the
// same codes as the standard ones, their errors, and two hand-assembled page streams
// (fixtures/render/make_jbig2_huffman.py) decoded to the pictures the script draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "images/Jbig2Decoder.h"
#include "images/Jbig2Huffman.h"
#include "images/Jbig2Picture.h"
#include "support/Jbig2Writer.h"
#include "support/TestSupport.h"

namespace {

using namespace vellumor::jbig2;
using jbig2test::BitWriter;
using jbig2test::Bytes;
using jbig2test::Image;

// A table segment's data holding standard table n's lines: its lines from the lowest range up,
// then the lower range, upper range and OOB lines (B.1 has no lower range line: prefix 0).
Bytes TableSegmentRestating(int n) {
  const HuffTable& t = StandardHuffTable(n);
  std::vector<HuffLine> ranges;
  HuffLine lower{0, kHuffLowerRange, 0}, upper{}, oob{};
  for (size_t i = 0; i < t.size(); ++i) {
    const HuffLine& l = t.line(i);
    if (l.rangelen == kHuffLowerRange) lower = l;
    else if (l.rangelen == kHuffOobLine) oob = l;
    else ranges.push_back(l);
  }
  std::sort(ranges.begin(), ranges.end(), [](const HuffLine& a, const HuffLine& b) { return a.rangelow < b.rangelow; });
  upper = ranges.back();  // the 32-bit line above every range
  ranges.pop_back();
  BitWriter w;
  w.Bits((t.hasOob() ? 1 : 0) | (4 - 1) << 1 | (6 - 1) << 4, 8);  // prefix lengths in 4 bits, range lengths in 6
  w.Bits(static_cast<uint32_t>(ranges.front().rangelow), 32);
  w.Bits(static_cast<uint32_t>(upper.rangelow), 32);
  for (const HuffLine& l : ranges) {
    w.Bits(static_cast<uint64_t>(l.preflen), 4);
    w.Bits(static_cast<uint64_t>(l.rangelen), 6);
  }
  w.Bits(static_cast<uint64_t>(lower.preflen), 4);
  w.Bits(static_cast<uint64_t>(upper.preflen), 4);
  if (t.hasOob()) w.Bits(static_cast<uint64_t>(oob.preflen), 4);
  return w.bytes();
}

TEST(Jbig2HuffmanTablesTest, TableSegmentsGiveTheCodesOfTheStandardTablesTheyRestate) {
  // B.1 (no lower range), B.6 (both range lines), B.8 (OOB, ranges listed out of order).
  for (const int n : {1, 6, 8, 15}) {
    SCOPED_TRACE("B." + std::to_string(n));
    const HuffTable& want = StandardHuffTable(n);
    const HuffTable got = ReadTableSegment(TableSegmentRestating(n));
    EXPECT_EQ(got.hasOob(), want.hasOob());
    // Line order differs where the standard lists lines out of range order: compare by value.
    BitWriter w;
    std::vector<std::optional<int64_t>> values;
    for (size_t i = 0; i < want.size(); ++i) {
      const HuffLine& l = want.line(i);
      if (l.rangelen == kHuffOobLine) values.push_back(std::nullopt);
      else if (l.rangelen == kHuffLowerRange) values.push_back(int64_t{l.rangelow} - 70000);
      else values.push_back(int64_t{l.rangelow} + (l.rangelen >= 1 ? 1 : 0));
    }
    for (const auto& v : values) jbig2test::HuffEncode(w, n, v);
    w.Align();
    HuffReader r(w.bytes());
    for (const auto& v : values) EXPECT_EQ(got.HuffDecode(r), v);
  }
}

TEST(Jbig2HuffmanTablesTest, DamagedTableSegmentsAreRefused) {
  struct Case {
    const char* what;
    Bytes data;
  };
  const Bytes b6 = TableSegmentRestating(6);
  Bytes reversed = b6;  // HTLOW above HTHIGH
  std::swap_ranges(reversed.begin() + 1, reversed.begin() + 5, reversed.begin() + 5);
  Bytes wide = {0x70, 0, 0, 0, 0, 0, 0, 0, 1, 0x21, 0x00};  // 8-bit range lengths: the first is 66
  Bytes endless = {0x00, 0x80, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0x00};  // 2^32 one-value lines
  const std::vector<Case> cases = {{"cut short", Bytes(b6.begin(), b6.end() - 3)},
                                   {"no range", reversed},
                                   {"line wider than 32 bits", wide},
                                   {"more lines than the data holds", endless},
                                   {"empty", {}}};
  for (const Case& c : cases) EXPECT_THROW(ReadTableSegment(c.data), SegmentError) << c.what;
}

TEST(Jbig2HuffmanTablesTest, TableSegmentsCountAgainstThePicturesMemory) {
  // 65,000 lines of two bits each (prefix and range lengths 0): 16 KB of data, 1.5 MB of table.
  Bytes table = {0x00, 0, 0, 0, 0, 0, 0, 0xFD, 0xE8};
  table.resize(table.size() + 65000 / 4 + 1, 0);
  auto decodes = [&](int tables) {
    std::vector<jbig2test::Segment> segs(1);
    segs[0].type = 48;
    segs[0].data = jbig2test::PageInfoData(10, 10);
    for (int i = 0; i < tables; ++i) {
      jbig2test::Segment s;
      s.number = static_cast<uint32_t>(i + 1);
      s.type = 53;
      s.data = table;
      segs.push_back(s);
    }
    Bitmap bm;
    int32_t pages = 0;
    return vellumor::JBIG2Decode(jbig2test::Stream(segs, false), {}, 1, pages, bm, 20);
  };
  EXPECT_TRUE(decodes(2));
  EXPECT_FALSE(decodes(40));  // 62 MB of tables from 650 KB of data
}

// The picture a plain PBM (P1) holds, 1 black.
Image ReadPlainPbm(const std::string& name) {
  const std::vector<uint8_t> bytes = testsupport::ReadBytes(testsupport::Fixture("render/" + name));
  std::vector<std::string> tokens;
  std::string cur;
  for (uint8_t ch : bytes) {
    if (ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') {
      if (!cur.empty()) tokens.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(ch);
    }
  }
  if (!cur.empty()) tokens.push_back(cur);
  Image img(std::stoi(tokens.at(1)), std::stoi(tokens.at(2)));
  std::string bits;
  for (size_t i = 3; i < tokens.size(); ++i) bits += tokens[i];
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) img.Set(x, y, bits.at(static_cast<size_t>(y * img.w + x)) == '1');
  return img;
}

int PixelsApart(const Image& a, const Image& b) {
  if (a.w != b.w || a.h != b.h) return -1;
  int n = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) n += a.Get(x, y) != b.Get(x, y);
  return n;
}

std::optional<Image> OwnDecoderPage(const Bytes& stream) {
  Bitmap bm;
  int32_t pages = 0;
  if (!vellumor::JBIG2Decode(stream, {}, 1, pages, bm)) return std::nullopt;
  return jbig2test::FromRows(bm.width(), bm.height(), bm.stride(), bm.data());
}

// The picture decoding step: 1 black as the colour table says.
Image PictureOf(const vellumor::Jbig2Picture& pic) {
  const vellumor::dib& d = pic.di;
  Image img(vellumor::DibWidth(d), vellumor::DibHeight(d));
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) img.Set(x, y, d.pmi->bmiColors[vellumor::getpixel(d, x, y)].rgbRed == 0);
  return img;
}

TEST(Jbig2HuffmanTablesTest, HandAssembledHuffmanStreamsDecodeToTheirPictures) {
  struct Case {
    const char* name;
    bool toolAgrees;  // jbig2dec reads refinement inside Huffman data from the region's start
  };
  for (const Case c : {Case{"jbig2_huffman_tables", true}, Case{"jbig2_huffman_refine", false}}) {
    SCOPED_TRACE(c.name);
    const Bytes stream = testsupport::ReadBytes(testsupport::Fixture(std::string("render/") + c.name + ".jb2"));
    const Image want = ReadPlainPbm(std::string(c.name) + ".pbm");
    if (c.toolAgrees) {
      const std::optional<Image> tool = jbig2test::DecodeWithTool(stream, nullptr);
      ASSERT_TRUE(tool);
      EXPECT_EQ(PixelsApart(*tool, want), 0) << "jbig2dec";
    }
    const std::optional<Image> own = OwnDecoderPage(stream);
    ASSERT_TRUE(own);
    EXPECT_EQ(PixelsApart(*own, want), 0) << "own decoder";
    // As a picture: whichever decoder is asked first, the pixels are the script's.
    const vellumor::Jbig2Picture pic = vellumor::DecodeJbig2Stream(stream, nullptr, want.w, want.h);
    ASSERT_TRUE(pic.di.poi);
    EXPECT_EQ(PixelsApart(PictureOf(pic), want), 0) << "picture";
  }
}

TEST(Jbig2HuffmanTablesTest, HuffmanRefinementGoesToTheOwnDecoderFirst) {
  // Flags of a text region (after its 17-byte region information) and of a dictionary.
  struct Case {
    uint8_t type;
    uint16_t flags;
    bool own;
  };
  const Case cases[] = {{6, 0x0003, true},  {6, 0x0001, false}, {6, 0x0002, false}, {7, 0x8003, true},
                        {0, 0x0003, true},  {0, 0x0001, false}, {0, 0x0002, false}};
  for (const Case& c : cases) {
    jbig2test::Segment s;
    s.number = 1;
    s.type = c.type;
    s.data.assign(c.type == 0 ? 0 : 17, 0);
    s.data.push_back(static_cast<uint8_t>(c.flags >> 8));
    s.data.push_back(static_cast<uint8_t>(c.flags));
    s.data.resize(s.data.size() + 8, 0);
    EXPECT_EQ(vellumor::Jbig2NeedsOwnDecoder(jbig2test::Stream({s}, false), false), c.own)
        << "type " << int{c.type} << " flags " << c.flags;
  }
}

}  // namespace
