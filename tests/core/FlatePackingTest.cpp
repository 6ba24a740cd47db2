// Packing as the writer does: a short input exactly as compress2 packs it, a long one in pieces
// on threads that still make one zlib stream, whatever way the input was fed.
#include "core/FlatePacking.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace vellumor;

namespace {

constexpr size_t kWhole = kFlateWholeBytes;  // longer input is packed in pieces

std::vector<uint8_t> Compress2(const std::vector<uint8_t>& data) {
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(n);
  EXPECT_EQ(compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION), Z_OK);
  out.resize(n);
  return out;
}

// Unpacks with zlib's own checks (header, every block, the Adler-32 sum at the end).
bool UnpacksTo(const std::vector<uint8_t>& packed, const std::vector<uint8_t>& expected) {
  std::vector<uint8_t> out(expected.size() + 16);
  uLongf n = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &n, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) return false;
  out.resize(n);
  return out == expected;
}

// Lines of page content, as a regenerated page holds them.
std::vector<uint8_t> Strokes(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i)
    s += std::to_string(20 + i % 257 * 2.2) + " " + std::to_string(20 + i / 257 * 2.9) + " m\r\n0 J\r\nS\r\n";
  s.resize(n);
  return {s.begin(), s.end()};
}

std::vector<uint8_t> Noise(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(gen());
  return v;
}

TEST(FlatePacking, PacksEveryLengthIntoOneStreamAndShortOnesAsCompress2) {
  const struct {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"nothing", {}},
      {"one byte", {'q'}},
      {"a line", Strokes(40)},
      {"as long as is packed whole", Strokes(kWhole)},
      {"a byte longer", Strokes(kWhole + 1)},
      {"twice that (pieces end where the input does)", Strokes(2 * kWhole)},
      {"three and a half times that", Strokes(3 * kWhole + kWhole / 2)},
      {"incompressible, twice that and a bit", Noise(2 * kWhole + 5, 7)},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> packed = {1, 2, 3};  // replaced, not appended to
    ASSERT_TRUE(FlatePack(c.data.data(), c.data.size(), packed)) << c.what;
    ASSERT_GE(packed.size(), 6u) << c.what;
    EXPECT_EQ(packed[0], 0x78) << c.what;  // the default level's header, which the save looks for
    EXPECT_EQ(packed[1], 0x9C) << c.what;
    EXPECT_TRUE(UnpacksTo(packed, c.data)) << c.what;
    if (c.data.size() <= kWhole) {
      EXPECT_EQ(packed, Compress2(c.data)) << c.what;
    }
  }
}

// Each piece is primed with the input before it: a block repeated all along is packed once, not
// once per piece.
TEST(FlatePacking, PiecesPackNearlyAsTightlyAsOneStream) {
  const std::vector<uint8_t> block = Noise(20000, 3);
  std::vector<uint8_t> data;
  while (data.size() < 5 * kWhole) data.insert(data.end(), block.begin(), block.end());
  std::vector<uint8_t> packed;
  ASSERT_TRUE(FlatePack(data.data(), data.size(), packed));
  EXPECT_TRUE(UnpacksTo(packed, data));
  const size_t whole = Compress2(data).size();
  EXPECT_LT(packed.size(), whole + block.size() / 2) << whole;
}

// However the input arrives (spans crossing the pieces' ends and the 32 KB before them, spans far
// longer than a piece), the bytes are those of packing it at once.
TEST(FlatePacking, PackingWhileWritingGivesTheBytesOfPackingAtOnce) {
  for (const size_t length : {4 * kWhole + 12345, 3 * kWhole}) {
    const std::vector<uint8_t> data = Strokes(length);
    std::vector<uint8_t> atonce;
    ASSERT_TRUE(FlatePack(data.data(), data.size(), atonce));
    const struct {
      const char* what;
      std::vector<size_t> spans;  // lengths fed in turn, the last repeated to the end
    } cases[] = {
        {"all at once", {data.size()}},
        {"spans of 64 KB", {size_t{1} << 16}},
        {"odd spans across every end", {7919}},
        {"just under what is packed whole, then 20 KB spans", {kWhole - 10000, 20000}},
        {"two and a half times that, then the rest", {2 * kWhole + kWhole / 2, data.size()}},
    };
    for (const auto& c : cases)
      for (const bool early : {false, true}) {
        TFlatePackingWhileWriting packer(early);
        size_t at = 0;
        for (size_t i = 0; at < data.size(); i = std::min(i + 1, c.spans.size() - 1)) {
          const size_t n = std::min(c.spans[i], data.size() - at);
          packer.Feed(data.data() + at, n);
          at += n;
        }
        EXPECT_EQ(packer.Finish(), atonce) << c.what << ", " << length << (early ? ", early" : "");
      }
  }
  // Input that stays short is packed whole, also by an early packer that cut pieces of it.
  const std::vector<uint8_t> shortone = Strokes(5000), whole = Strokes(kWhole);
  for (const bool early : {false, true}) {
    TFlatePackingWhileWriting packer(early);
    packer.Feed(shortone.data(), 1000);
    packer.Feed(shortone.data() + 1000, 4000);
    EXPECT_EQ(packer.Finish(), Compress2(shortone)) << early;
    TFlatePackingWhileWriting upto(early);
    for (size_t at = 0; at < whole.size(); at += 20000)
      upto.Feed(whole.data() + at, std::min<size_t>(20000, whole.size() - at));
    EXPECT_EQ(upto.Settled(), 0u) << early;
    EXPECT_EQ(upto.Finish(), Compress2(whole)) << early;
    TFlatePackingWhileWriting nothing(early);
    EXPECT_EQ(nothing.Finish(), Compress2({})) << early;
  }
}

// The writer lets go of what the packer calls settled while it goes on feeding: the bytes come
// out the same, and no worker reads a span that went (the address sanitizer sees it).
TEST(FlatePacking, SettledInputMayGoWhileFeeding) {
  if (std::thread::hardware_concurrency() <= 1) GTEST_SKIP() << "no worker threads: all is packed at the end";
  const std::vector<uint8_t> data = Strokes(5 * kWhole + 777);
  std::vector<uint8_t> atonce;
  ASSERT_TRUE(FlatePack(data.data(), data.size(), atonce));
  for (const size_t span : {size_t{1} << 18, size_t{100000}, size_t{3} << 19}) {
    TFlatePackingWhileWriting packer;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> spans;
    std::vector<size_t> ends;  // where each span ends in the input
    size_t at = 0, freed = 0, settled = 0;
    while (at < data.size()) {
      const size_t n = std::min(span, data.size() - at);
      spans.push_back(std::make_unique<std::vector<uint8_t>>(data.begin() + static_cast<std::ptrdiff_t>(at),
                                                            data.begin() + static_cast<std::ptrdiff_t>(at + n)));
      packer.Feed(spans.back()->data(), n);
      at += n;
      ends.push_back(at);
      size_t now = packer.Settled();
      // Once past three megabytes the workers are waited for, so some input surely goes early.
      for (int wait = 0; at >= 3 * kWhole && now < kWhole && wait < 30000; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = packer.Settled();
      }
      EXPECT_GE(now, settled);
      EXPECT_LE(now, at);
      settled = now;
      while (freed < spans.size() && ends[freed] <= settled) spans[freed++].reset();
    }
    EXPECT_GT(freed, 0u) << span;
    EXPECT_EQ(packer.Finish(), atonce) << span;
  }
}

// A packer dropped before Finish (a run given up, or an early one whose input stayed short) waits
// for its workers: the fed bytes may go.
TEST(FlatePacking, APackerLeftUnfinishedLetsItsInputGo) {
  for (const size_t length : {3 * kWhole, kWhole / 2})
    for (const bool early : {false, true}) {
      auto data = std::make_unique<std::vector<uint8_t>>(Strokes(length));
      {
        TFlatePackingWhileWriting packer(early);
        for (size_t at = 0; at < data->size(); at += 50000)
          packer.Feed(data->data() + at, std::min<size_t>(50000, data->size() - at));
      }
      data.reset();
    }
  SUCCEED();
}

}  // namespace
