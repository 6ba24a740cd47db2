// MD5 against the RFC 1321 test suite and against OpenSSL on random messages fed in random
// pieces.
#include "core/Md5.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vellumor {
namespace {

std::string Hex(const uint8_t* d, size_t n) { return testsupport::ToHex(std::span<const uint8_t>(d, n)); }

// One-shot use of the context in the order it needs: Init, Update, Final. The whole message goes
// in as a single update, so pieces are left to the random split test.
std::string OwnMd5(const std::string& msg) {
  TMD5Context ctx;
  MD5Init(ctx);
  MD5Update(ctx, reinterpret_cast<const uint8_t*>(msg.data()), msg.size());
  uint8_t digest[16];
  MD5Final(ctx, digest);
  return Hex(digest, 16);
}

// EVP_Digest returns 1 on success and stores the digest length in len, which is 16 for MD5.
std::string OpenSslMd5(const std::vector<uint8_t>& msg) {
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EXPECT_EQ(EVP_Digest(msg.data(), msg.size(), digest, &len, EVP_md5(), nullptr), 1);
  return Hex(digest, len);
}

TEST(Md5, Rfc1321TestSuite) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The 62-character message leaves no room in its first block for the padding and length, so they
  // spill into a second one; the 80-digit message fills more than one block by itself.
  for (const auto& [msg, digest] : cases) EXPECT_EQ(OwnMd5(msg), digest) << msg;
}

// Every length around the padding boundaries (55/56, 63/64, 119/120 ...) and some long ones,
// each split at random points.
TEST(Md5, MatchesOpenSslForAnyLengthAndAnySplit) {
  // A fixed seed makes each run use the same messages and splits, so a reported length and trial
  // can be reproduced.
  std::mt19937 rng(1321);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (size_t n : {511, 512, 513, 1000, 4095, 4096, 65536, 100003}) lengths.push_back(n);
  for (size_t len : lengths) {
    std::vector<uint8_t> msg(len);
    for (auto& b : msg) b = static_cast<uint8_t>(rng());
    const std::string expected = OpenSslMd5(msg);
    for (int trial = 0; trial < 3; ++trial) {
      TMD5Context ctx;
      MD5Init(ctx);
      size_t pos = 0;
      while (pos < len) {
        // Mostly small pieces, sometimes a long run, sometimes an empty update.
        size_t piece = rng() % 4 == 0 ? rng() % 300 : rng() % 70;
        // Cuts the last piece to what is left. A piece of 0 leaves pos where it is, and the loop
        // simply draws again.
        piece = std::min(piece, len - pos);
        MD5Update(ctx, msg.data() + pos, piece);
        pos += piece;
      }
      // An empty update with a null pointer just before Final must not change the digest.
      if (trial == 2) MD5Update(ctx, nullptr, 0);
      uint8_t digest[16];
      MD5Final(ctx, digest);
      ASSERT_EQ(Hex(digest, 16), expected) << "length " << len << " trial " << trial;
    }
  }
}

TEST(Md5, ContextIsAllZerosAfterFinal) {
  TMD5Context ctx;
  MD5Init(ctx);
  const uint8_t data[100] = {1, 2, 3};
  MD5Update(ctx, data, sizeof data);
  uint8_t digest[16];
  MD5Final(ctx, digest);
  TMD5Context zero;
  std::memset(&zero, 0, sizeof zero);
  // Compares the raw bytes of the whole struct, so state, bit count and buffer must all have been
  // cleared.
  EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0);
}

TEST(Md5, BitCountCarriesIntoHighWord) {
  TMD5Context ctx;
  MD5Init(ctx);
  ctx.count[0] = 0xFFFFFFF8u;  // 2^29 - 1 bytes fed so far; position 63 in the buffer
  const uint8_t byte = 0x61;
  MD5Update(ctx, &byte, 1);
  // The count is in bits, low word first: 0xFFFFFFF8 + 8 wraps to 0 and carries 1 into count[1].
  EXPECT_EQ(ctx.count[0], 0u);
  EXPECT_EQ(ctx.count[1], 1u);
}

TEST(Md5, InitialStateAndTransformOfOnePaddedBlock) {
  TMD5Context ctx;
  // Filled with junk first, so a field that MD5Init leaves unset shows up below.
  std::memset(&ctx, 0xAB, sizeof ctx);
  MD5Init(ctx);
  EXPECT_EQ(ctx.state[0], 0x67452301u);
  EXPECT_EQ(ctx.state[1], 0xEFCDAB89u);
  EXPECT_EQ(ctx.state[2], 0x98BADCFEu);
  EXPECT_EQ(ctx.state[3], 0x10325476u);
  EXPECT_EQ(ctx.count[0], 0u);
  EXPECT_EQ(ctx.count[1], 0u);
  for (uint8_t b : ctx.buffer) ASSERT_EQ(b, 0);

  // "abc" padded by hand is one block; its transform gives the digest words.
  uint8_t block[64] = {'a', 'b', 'c', 0x80};
  // Message length in bits, 3 * 8 = 24, as a little-endian 64-bit number in bytes 56 to 63.
  block[56] = 24;
  MD5Transform(ctx.state, block);
  uint8_t digest[16];
  // Each state word is written lowest byte first: 0x98500190 gives 90 01 50 98.
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<uint8_t>(ctx.state[i] >> (8 * k));
  EXPECT_EQ(Hex(digest, 16), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace vellumor
