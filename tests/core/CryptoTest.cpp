// The crypto layer against published test vectors (RC4: RFC 6229 and the classic three;
// SHA-2: FIPS 180-2 "abc"; AES-CBC: NIST SP 800-38A F.2).
#include "platform/crypto/Crypto.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vellumor::crypto;

using testsupport::FromHex;

// Works for vectors and digest results alike, as it needs only data() and size(). size() is taken
// as a byte count, so the elements must be one byte wide.
template <typename Container>
std::string ToHex(const Container& bytes) {
  return testsupport::ToHex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Copies the characters without a terminating zero: "Key" becomes the three key bytes 4b 65 79.
std::vector<uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(CryptoRc4, KnownVectors) {
  struct Case {
    std::string key, plain, cipherHex;
  } cases[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = TextBytes(c.plain);
    // Rc4 overwrites data in place and sets up its state from the key on each call. That is why
    // the second call restarts the same key stream and XORs it away again.
    Rc4(TextBytes(c.key), data);
    EXPECT_EQ(ToHex(data), c.cipherHex) << c.key;
    Rc4(TextBytes(c.key), data);  // symmetric
    EXPECT_EQ(std::string(data.begin(), data.end()), c.plain);
  }
}

TEST(CryptoRc4, KeyStreamOf40And128BitKeysRfc6229) {
  // Key stream at offsets 0 and 16 (RFC 6229, keys 0x0102030405 and 0x0102..10).
  struct Case {
    std::string key, first32;
  } cases[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
      {"0102030405060708090a0b0c0d0e0f10",
       "9ac7cc9a609d1ef7b2932899cde41b975248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const Case& c : cases) {
    // Zeros XORed with the key stream leave the key stream itself, so the buffer can be compared
    // with the published bytes directly.
    std::vector<uint8_t> zeros(32, 0);
    TRc4 rc4;
    rc4.Init(FromHex(c.key));
    // Processing in pieces continues the same stream.
    rc4.Process(std::span<uint8_t>(zeros).first(7));
    // The other 25 bytes match only if the object kept its permutation and both indexes after the
    // first 7.
    rc4.Process(std::span<uint8_t>(zeros).subspan(7));
    EXPECT_EQ(ToHex(zeros), c.first32) << c.key;
  }
}

TEST(CryptoSha2, AbcDigests) {
  std::vector<uint8_t> abc = TextBytes("abc");
  EXPECT_EQ(ToHex(Sha256(abc)), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(ToHex(Sha384(abc)),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7");
  EXPECT_EQ(ToHex(Sha512(abc)),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
            "454d4423643ce80e2a9ac94fa54ca49f");
  // An empty message still has a digest, because the padding block is hashed.
  EXPECT_EQ(ToHex(Sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// The 64 bytes of plain text make four blocks, so chaining is tested beyond the IV. The keys are
// 16 and 32 bytes long.
TEST(CryptoAes, CbcVectorsBothWays) {
  std::vector<uint8_t> iv = FromHex("000102030405060708090a0b0c0d0e0f");
  std::vector<uint8_t> plain = FromHex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  struct Case {
    std::string key, cipher;
  } cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
       "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
       "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> key = FromHex(c.key);
    // Same size as the input: whole blocks go through with no padding added.
    std::vector<uint8_t> out(plain.size());
    ASSERT_TRUE(AesCbcEncrypt(key, iv, plain, out.data()));
    EXPECT_EQ(ToHex(out), c.cipher);
    std::vector<uint8_t> back(plain.size());
    // The one iv vector serves both directions and both keys, so no call may write the last cipher
    // block back into it.
    ASSERT_TRUE(AesCbcDecrypt(key, iv, out, back.data()));
    EXPECT_EQ(back, plain);
    // One block without chaining is the first CBC block with the IV XORed out.
    uint8_t block[16];
    ASSERT_TRUE(AesDecryptBlock(key, out.data(), block));
    // In CBC the first plain block is D(C1) XOR IV. For k = 1 the IV byte is 01 and the plain byte
    // c1, so the bare block must hold c0.
    for (int k = 0; k < 16; ++k) EXPECT_EQ(block[k] ^ iv[k], plain[k]);
  }
}

TEST(CryptoAes, RefusesBadSizes) {
  std::vector<uint8_t> key16(16), key24(24), iv(16), iv8(8), data(20), out(32);
  EXPECT_FALSE(AesCbcDecrypt(key16, iv, data, out.data()));          // not whole blocks
  EXPECT_FALSE(AesCbcDecrypt(key24, iv, std::span(out).first(16), out.data()));  // AES-192 unused
  // Key and data length are valid here, which leaves the 8-byte IV as the only reason to refuse.
  EXPECT_FALSE(AesCbcEncrypt(key16, iv8, std::span(out).first(16), out.data()));
  // Zero blocks count as whole blocks, so empty input succeeds.
  EXPECT_TRUE(AesCbcDecrypt(key16, iv, {}, out.data()));
}

// Both buffers start as zeros, so a call that reported success without writing would leave them
// equal and fail. Two real 32-byte draws coincide with a chance of 1 in 2^256.
TEST(CryptoRandom, FillsAndDiffers) {
  std::vector<uint8_t> a(32), b(32);
  ASSERT_TRUE(RandomBytes(a));
  ASSERT_TRUE(RandomBytes(b));
  EXPECT_NE(a, b);
}

}  // namespace
