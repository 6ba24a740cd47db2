// The JBIG2 coding procedures on their own: the MQ coder against the test sequence of T.88
// Annex H, integer coding at its range boundaries, the standard Huffman tables, and the 1-bit
// row operations against a pixel-by-pixel drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "images/Jbig2Arith.h"
#include "images/Jbig2Bitmap.h"
#include "images/Jbig2Huffman.h"
#include "support/Jbig2Writer.h"

namespace {

using namespace vellumor::jbig2;
using jbig2test::Image;

// T.88 H.2: 256 decisions in one context and their coded form.
const std::vector<uint8_t> kPlain = {0x00, 0x02, 0x00, 0x51, 0x00, 0x00, 0x00, 0xC0, 0x03, 0x52, 0x87,
                                     0x2A, 0xAA, 0xAA, 0xAA, 0xAA, 0x82, 0xC0, 0x20, 0x00, 0xFC, 0xD7,
                                     0x9E, 0xF6, 0xBF, 0x7F, 0xED, 0x90, 0x4F, 0x46, 0xA3, 0xBF};
const std::vector<uint8_t> kCoded = {0x84, 0xC7, 0x3B, 0xFC, 0xE1, 0xA1, 0x43, 0x04, 0x02, 0x20,
                                     0x00, 0x00, 0x41, 0x0D, 0xBB, 0x86, 0xF4, 0x31, 0x7F, 0xFF,
                                     0x88, 0xFF, 0x37, 0x47, 0x1A, 0xDB, 0x6A, 0xDF, 0xFF, 0xAC};

TEST(Jbig2CodingTest, MqCoderMatchesTheStandardTestSequence) {
  MqDecoder mq;
  mq.MqInitDecoder(kCoded);
  uint8_t cx = 0;
  std::vector<uint8_t> decoded;
  for (int i = 0; i < 32; ++i) {
    int v = 0;
    for (int b = 0; b < 8; ++b) v = v << 1 | mq.MqDecode(cx);
    decoded.push_back(static_cast<uint8_t>(v));
  }
  EXPECT_EQ(decoded, kPlain);
  EXPECT_FALSE(mq.Exhausted());

  // The test writer's encoder gives the same bytes, so streams it makes are what T.88 makes.
  jbig2test::MqEncoder enc;
  uint8_t ecx = 0;
  for (uint8_t byte : kPlain)
    for (int b = 7; b >= 0; --b) enc.Encode(ecx, (byte >> b) & 1);
  EXPECT_EQ(enc.Finish(), kCoded);
}

TEST(Jbig2CodingTest, MarkerAndDataEndFeedOnesUntilTheDataCountsAsRunOut) {
  // 0xFF followed by a byte above 0x8F is a marker: the decoder stays before it.
  for (const std::vector<uint8_t>& data : {std::vector<uint8_t>{0xFF, 0xAC, 0x12, 0x34}, std::vector<uint8_t>{}}) {
    MqDecoder mq;
    mq.MqInitDecoder(data);
    uint8_t cx = 0;
    int decisions = 0;
    // A context that has learnt to expect the fed bits takes tens of thousands of decisions per
    // byte; the count still ends.
    while (!mq.Exhausted() && decisions < 20000000) {
      mq.MqDecode(cx);
      ++decisions;
    }
    EXPECT_TRUE(mq.Exhausted());
    EXPECT_LE(mq.MqBytesUsed(), 1);
    EXPECT_LT(decisions, 20000000);
  }
}

TEST(Jbig2CodingTest, IntegersRoundTripAtEveryRangeBoundary) {
  const std::vector<std::optional<int64_t>> values = {
      0,     1,     3,     4,     19,    20,    83,    84,     339,   340,  4435,  4436, 4437, 100000,
      (int64_t{1} << 32) + 4435,  -1,    -3,    -4,    -19,    -20,   -83,  -84,   -339, -340, -4435,
      -4436, -((int64_t{1} << 32) + 4435), std::nullopt, 7, std::nullopt};
  jbig2test::MqEncoder enc;
  uint8_t ectx[512] = {};
  for (const auto& v : values) jbig2test::EncodeInteger(enc, ectx, v);
  const std::vector<uint8_t> data = enc.Finish();
  MqDecoder mq;
  mq.MqInitDecoder(data);
  IntContexts ctx;
  for (const auto& v : values) EXPECT_EQ(DecodeInteger(mq, ctx), v) << (v ? *v : -999);
}

TEST(Jbig2CodingTest, SymbolIdsRoundTripBeyondNineBits) {
  // The context array is sized for the code length: 9 bits fill 512 contexts, 14 need 16,384.
  for (int len : {0, 1, 9, 10, 14}) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 200; ++i) ids.push_back(len == 0 ? 0 : (i * 2654435761u) & ((1u << len) - 1));
    jbig2test::MqEncoder enc;
    std::vector<uint8_t> ectx(size_t{1} << len);
    for (uint32_t id : ids) jbig2test::EncodeIAID(enc, ectx.data(), len, id);
    const std::vector<uint8_t> data = enc.Finish();
    ArithContexts cx;
    cx.Reset(len);
    ASSERT_EQ(cx.iaid.size(), size_t{1} << len);
    MqDecoder mq;
    mq.MqInitDecoder(data);
    for (uint32_t id : ids) ASSERT_EQ(DecodeIAID(mq, cx.iaid.data(), len), id) << "length " << len;
  }
}

TEST(Jbig2CodingTest, StandardHuffmanTablesAreCompletePrefixCodes) {
  // A wrong prefix length in a table breaks this sum; every standard table uses all its codes.
  for (int n = 1; n <= 15; ++n) {
    const HuffTable& t = StandardHuffTable(n);
    double kraft = 0;
    for (size_t i = 0; i < t.size(); ++i) kraft += std::ldexp(1.0, -t.line(i).preflen);
    EXPECT_DOUBLE_EQ(kraft, 1.0) << "B." << n;
  }
}

TEST(Jbig2CodingTest, HuffmanValuesRoundTripAtTheEndsOfEveryLine) {
  // Each line's lowest and highest value (the lower and upper range lines a little beyond their
  // ends), and OOB where the table has it.
  for (int n = 1; n <= 15; ++n) {
    const HuffTable& t = StandardHuffTable(n);
    std::vector<std::optional<int64_t>> values;
    for (size_t i = 0; i < t.size(); ++i) {
      const HuffLine& l = t.line(i);
      if (l.rangelen == kHuffOobLine) {
        values.push_back(std::nullopt);
      } else if (l.rangelen == kHuffLowerRange) {
        values.push_back(l.rangelow);
        values.push_back(int64_t{l.rangelow} - 100000);
      } else if (l.rangelen == 32) {
        values.push_back(l.rangelow);
        values.push_back(int64_t{l.rangelow} + 100000);
      } else {
        values.push_back(l.rangelow);
        values.push_back(l.rangelow + (int64_t{1} << l.rangelen) - 1);
      }
    }
    jbig2test::BitWriter w;
    for (const auto& v : values) jbig2test::HuffEncode(w, n, v);
    w.Align();
    HuffReader r(w.bytes());
    for (const auto& v : values) EXPECT_EQ(t.HuffDecode(r), v) << "B." << n << " value " << (v ? *v : -999);
  }
  // Spot checks from the standard's tables: B.6's lower range line starts at -2049, B.14 codes
  // 0 in one bit.
  jbig2test::BitWriter w;
  jbig2test::HuffEncode(w, 6, -2049);
  jbig2test::HuffEncode(w, 14, 0);
  w.Align();
  EXPECT_EQ(w.bytes().size(), 5u);  // 6 + 32 + 1 bits
}

TEST(Jbig2CodingTest, HuffmanReaderEndsWhenItsDataRunsOut) {
  const std::vector<uint8_t> data = {0xFF};
  HuffReader r(data);
  EXPECT_THROW(StandardHuffTable(1).HuffDecode(r), SegmentError);  // "11111111" needs 32 more bits
}

// A bitmap holding img's pixels.
Bitmap ToBitmap(const Image& img) {
  Bitmap bm(img.w, img.h, nullptr);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) bm.SetPixel(x, y, img.Get(x, y));
  return bm;
}

Image ToImage(const Bitmap& bm) {
  return jbig2test::FromRows(bm.width(), bm.height(), bm.stride(), bm.data());
}

TEST(Jbig2CodingTest, ComposeMatchesPixelDrawingForEveryOperatorAndAlignment) {
  std::mt19937 rng(7);
  auto random = [&](int w, int h) { return jbig2test::MakeImage(w, h, [&](int, int) { return static_cast<int>(rng() & 1); }); };
  for (int op = 0; op <= 4; ++op)
    for (int sw : {1, 7, 8, 9, 33, 70})
      for (int64_t x : {-40, -9, -1, 0, 3, 8, 13, 31, 60}) {
        const Image dstImg = random(67, 9), srcImg = random(sw, 5);
        Bitmap dst = ToBitmap(dstImg);
        dst.Compose(ToBitmap(srcImg), x, 2 - (x & 3), static_cast<ComposeOp>(op));
        Image expected = dstImg;
        jbig2test::Draw(expected, srcImg, x, 2 - (x & 3), op);
        ASSERT_EQ(ToImage(dst), expected) << "op " << op << " width " << sw << " at " << x;
        // Bits past the width stay 0: decoders read whole bytes.
        for (int y = 0; y < dst.height(); ++y) ASSERT_EQ(dst.Row(y)[8] & 0x1F, 0);
      }
}

TEST(Jbig2CodingTest, BitmapsRefuseSizesBeyondTheCapBeforeAllocating) {
  Ledger ledger;
  EXPECT_THROW(Bitmap(100000, 100000, &ledger), SegmentError);
  EXPECT_THROW(Bitmap(int64_t{1} << 32, 1, &ledger), SegmentError);
  EXPECT_EQ(ledger.live(), 0);
  {
    Bitmap a(1000, 1000, &ledger, true);
    EXPECT_EQ(ledger.live(), a.bytes());
    EXPECT_EQ(a.GetPixel(999, 999), 1);
    EXPECT_EQ(a.Row(0)[a.stride() - 1], 0);  // padding of a filled row stays 0
  }
  EXPECT_EQ(ledger.live(), 0);
}

}  // namespace
