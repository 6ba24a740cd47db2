// Decoding many streams at once: DecodeAhead hands each result to the calling thread in index
// order, whatever order the threads finish in, and stops them before it passes an exception on;
// FlateDecode of bytes it may not change gives what the in-place FlateDecode gives, on intact,
// cut, damaged and capped streams, also when one thread decodes them one after another.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/Filters.h"

namespace vellumor {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Compress(const Bytes& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes z(size);
  EXPECT_EQ(compress2(z.data(), &size, data.data(), static_cast<uLong>(data.size()), level), Z_OK);
  z.resize(size);
  return z;
}

Bytes Text(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    const std::string line = std::to_string(rng() % 1000) + " " + std::to_string(rng() % 800) + " Td (w" +
                             std::to_string(rng() % 50) + ") Tj\n";
    out.insert(out.end(), line.begin(), line.end());
  }
  out.resize(size);
  return out;
}

TEST(DecodeAhead, ResultsAreUsedInOrderEachAfterItsDecoding) {
  for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{200}}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> decoded(count);
    std::vector<size_t> used;
    DecodeAhead(
        count,
        [&](size_t i) {
          // Early indices take longest, so later ones finish first on the other threads.
          if (i < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5 * (3 - static_cast<int>(i))));
          decoded[i].fetch_add(1);
        },
        [&](size_t i) {
          EXPECT_EQ(decoded[i].load(), 1) << i;
          used.push_back(i);
        });
    ASSERT_EQ(used.size(), count);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(used[i], i);
      EXPECT_EQ(decoded[i].load(), 1) << "decoded once: " << i;
    }
  }
}

// An exception from decoding comes out at its index's turn: everything before it was used,
// nothing after it, and no thread runs on once DecodeAhead has returned.
TEST(DecodeAhead, ExceptionsComeOutAtTheirTurn) {
  std::atomic<int> running{0};
  std::vector<size_t> used;
  EXPECT_THROW(DecodeAhead(
                   50,
                   [&](size_t i) {
                     running.fetch_add(1);
                     std::this_thread::sleep_for(std::chrono::microseconds(200));
                     running.fetch_sub(1);
                     if (i == 20) throw std::runtime_error("broken");
                   },
                   [&](size_t i) { used.push_back(i); }),
               std::runtime_error);
  EXPECT_EQ(running.load(), 0);
  ASSERT_EQ(used.size(), 20u);
  for (size_t i = 0; i < used.size(); ++i) EXPECT_EQ(used[i], i);

  // The same for an exception of the caller's own use of a result.
  used.clear();
  EXPECT_THROW(DecodeAhead(
                   50,
                   [&](size_t) {
                     running.fetch_add(1);
                     std::this_thread::sleep_for(std::chrono::microseconds(200));
                     running.fetch_sub(1);
                   },
                   [&](size_t i) {
                     if (i == 5) throw std::logic_error("use");
                     used.push_back(i);
                   }),
               std::logic_error);
  EXPECT_EQ(running.load(), 0);
  EXPECT_EQ(used.size(), 5u);
}

// Streams decoded in a row on one thread, many at once on several, straight from bytes that stay
// as they are: each gives what the in-place decoder gives it on its own. A stream stopped by the
// cap or a data error leaves nothing behind for the next one.
TEST(FlateDecodeOfFixedBytes, MatchesTheInPlaceDecoder) {
  const Bytes small = Text(3000, 1);
  const Bytes large = Text(3 << 20, 2);  // beyond the block each thread keeps
  const Bytes zsmall = Compress(small, 9), zlarge = Compress(large, 6);
  Bytes cut(zsmall.begin(), zsmall.begin() + static_cast<std::ptrdiff_t>(zsmall.size() / 2));
  Bytes badsum = zsmall;
  badsum.back() ^= 0xFF;
  Bytes straybyte = zsmall;
  straybyte.push_back('\n');
  Bytes damaged = zsmall;
  for (size_t i = 40; i < 80; ++i) damaged[i] = static_cast<uint8_t>(i * 7);
  const Bytes junk = {'n', 'o', ' ', 'z', 'l', 'i', 'b'};
  struct Case {
    const char* name;
    const Bytes* input;
    int64_t cap;
  };
  const Case cases[] = {
      {"small", &zsmall, limits::kMaxDecodedStreamBytes},
      {"large", &zlarge, limits::kMaxDecodedStreamBytes},
      {"capped small", &zsmall, 1000},
      {"capped large", &zlarge, (1 << 20) + 5},
      {"cut", &cut, limits::kMaxDecodedStreamBytes},
      {"broken checksum", &badsum, limits::kMaxDecodedStreamBytes},
      {"stray last byte", &straybyte, limits::kMaxDecodedStreamBytes},
      {"damaged", &damaged, limits::kMaxDecodedStreamBytes},
      {"no zlib", &junk, limits::kMaxDecodedStreamBytes},
      {"empty", nullptr, limits::kMaxDecodedStreamBytes},
  };
  const Bytes none;
  auto inputOf = [&](const Case& c) -> const Bytes& { return c.input ? *c.input : none; };
  std::vector<Bytes> expected;
  for (const Case& c : cases) {
    Bytes buf = inputOf(c);
    FlateDecode(buf, c.cap);
    expected.push_back(buf);
  }
  EXPECT_EQ(expected[0], small);
  EXPECT_EQ(expected[1], large);
  EXPECT_EQ(expected[8], junk);

  // Twice over in a row on this thread, every case after every other kind.
  for (int round = 0; round < 2; ++round) {
    for (size_t k = 0; k < std::size(cases); ++k) {
      SCOPED_TRACE(cases[k].name);
      const Bytes& in = inputOf(cases[k]);
      Bytes out = {1, 2, 3};
      FlateDecode(in.data(), in.size(), out, cases[k].cap);
      EXPECT_EQ(out, expected[k]);
    }
  }

  // All at once on several threads.
  const size_t jobs = 4 * std::size(cases);
  std::vector<Bytes> outs(jobs);
  DecodeAhead(
      jobs,
      [&](size_t j) {
        const Bytes& in = inputOf(cases[j % std::size(cases)]);
        FlateDecode(in.data(), in.size(), outs[j], cases[j % std::size(cases)].cap);
      },
      [&](size_t j) { EXPECT_EQ(outs[j], expected[j % std::size(cases)]) << cases[j % std::size(cases)].name; });
}

}  // namespace
}  // namespace vellumor
