// MD5 after RFC 1321, section 3 and the reference implementation of its appendix.
#include "core/Md5.h"

#include <cstring>

namespace vellumor {

namespace {

// Hashes a byte stream of any length into a 16-byte digest, 64 bytes at a time. A caller runs
// MD5Init, then MD5Update for each piece of input, then MD5Final; the TMD5Context carries the
// running state, the bit count and the unfinished block between those calls. MD5Update passes full
// blocks to MD5Transform, which mixes them into the state through Step and the four round
// functions. MD5Final feeds its padding and the length through MD5Update too, so the last block
// takes the same path as the others.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }
// s must stay within 1 to 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value.
inline uint32_t RotateLeft(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

template <uint32_t (*Fn)(uint32_t, uint32_t, uint32_t)>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t t) {
  // The sums rely on unsigned arithmetic wrapping modulo 2^32.
  a = b + RotateLeft(a + Fn(b, c, d) + x + t, s);
}

// Writes each word low byte first by shifting, so the result does not depend on the host's byte
// order: 0x67452301 becomes 01 23 45 67.
void Encode(uint8_t* out, const uint32_t* in, std::size_t words) {
  for (std::size_t i = 0; i < words; ++i) {
    out[4 * i] = static_cast<uint8_t>(in[i]);
    out[4 * i + 1] = static_cast<uint8_t>(in[i] >> 8);
    out[4 * i + 2] = static_cast<uint8_t>(in[i] >> 16);
    out[4 * i + 3] = static_cast<uint8_t>(in[i] >> 24);
  }
}

// One 0x80 byte, then zeros. MD5Final takes between 1 and 64 bytes of it, so it cannot be shorter.
const uint8_t kPadding[64] = {0x80};

}  // namespace

void MD5Init(TMD5Context& context) {
  std::memset(&context, 0, sizeof context);
  context.state[0] = 0x67452301;
  context.state[1] = 0xEFCDAB89;
  context.state[2] = 0x98BADCFE;
  context.state[3] = 0x10325476;
}

void MD5Update(TMD5Context& context, const uint8_t* input, std::size_t length) {
  // Bytes already waiting in the buffer, 0 to 63: the bit count divided by 8, modulo 64.
  std::size_t index = (context.count[0] >> 3) & 0x3F;
  const uint32_t bitsLow = static_cast<uint32_t>(length << 3);
  // A sum smaller than what was added has wrapped, so a carry goes to the high word: 0xFFFFFFF8 +
  // 8 gives 0.
  if ((context.count[0] += bitsLow) < bitsLow) context.count[1]++;
  // The bits of length * 8 that do not fit the low word.
  context.count[1] += static_cast<uint32_t>(length >> 29);

  const std::size_t partLen = 64 - index;
  std::size_t i = 0;
  // With 60 bytes waiting and 70 arriving, 4 complete the buffer, the next 64 are transformed
  // straight from the input, and the last 2 are kept at the buffer's start.
  if (length >= partLen) {
    std::memcpy(&context.buffer[index], input, partLen);
    MD5Transform(context.state, context.buffer);
    for (i = partLen; i + 63 < length; i += 64) MD5Transform(context.state, &input[i]);
    index = 0;
  }
  // Skipped when nothing is left over, so a call with length 0 never touches input.
  if (length > i) std::memcpy(&context.buffer[index], &input[i], length - i);
}

void MD5Final(TMD5Context& context, uint8_t digest[16]) {
  uint8_t bits[8];
  // The length is taken before padding, because the MD5Update calls below advance the count.
  Encode(bits, context.count, 2);
  const std::size_t index = (context.count[0] >> 3) & 0x3F;
  // Pads to 56 modulo 64, leaving room for the 8 length bytes, and always adds at least one byte:
  // index 55 gives 1, index 56 gives 64. The second MD5Update then fills the block exactly and
  // transforms it.
  const std::size_t padLen = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, kPadding, padLen);
  MD5Update(context, bits, 8);
  Encode(digest, context.state, 4);
  // Volatile writes so that the wipe of key material is not optimised away.
  volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(&context);
  for (std::size_t k = 0; k < sizeof context; ++k) p[k] = 0;
}

void MD5Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t x[16];
  // Words are assembled low byte first, matching Encode; block needs no alignment.
  for (int k = 0; k < 16; ++k)
    x[k] = block[4 * k] | (uint32_t{block[4 * k + 1]} << 8) | (uint32_t{block[4 * k + 2]} << 16) |
           (uint32_t{block[4 * k + 3]} << 24);

  // Round 1
  Step<F>(a, b, c, d, x[0], 7, 0xd76aa478);
  // The registers shift one place per step instead of being moved, so the roles repeat every four
  // steps.
  Step<F>(d, a, b, c, x[1], 12, 0xe8c7b756);
  Step<F>(c, d, a, b, x[2], 17, 0x242070db);
  Step<F>(b, c, d, a, x[3], 22, 0xc1bdceee);
  Step<F>(a, b, c, d, x[4], 7, 0xf57c0faf);
  Step<F>(d, a, b, c, x[5], 12, 0x4787c62a);
  Step<F>(c, d, a, b, x[6], 17, 0xa8304613);
  Step<F>(b, c, d, a, x[7], 22, 0xfd469501);
  Step<F>(a, b, c, d, x[8], 7, 0x698098d8);
  Step<F>(d, a, b, c, x[9], 12, 0x8b44f7af);
  Step<F>(c, d, a, b, x[10], 17, 0xffff5bb1);
  Step<F>(b, c, d, a, x[11], 22, 0x895cd7be);
  Step<F>(a, b, c, d, x[12], 7, 0x6b901122);
  Step<F>(d, a, b, c, x[13], 12, 0xfd987193);
  Step<F>(c, d, a, b, x[14], 17, 0xa679438e);
  Step<F>(b, c, d, a, x[15], 22, 0x49b40821);

  // Round 2
  Step<G>(a, b, c, d, x[1], 5, 0xf61e2562);
  // Word order here advances by 5 modulo 16, starting at 1.
  Step<G>(d, a, b, c, x[6], 9, 0xc040b340);
  Step<G>(c, d, a, b, x[11], 14, 0x265e5a51);
  Step<G>(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  Step<G>(a, b, c, d, x[5], 5, 0xd62f105d);
  Step<G>(d, a, b, c, x[10], 9, 0x02441453);
  Step<G>(c, d, a, b, x[15], 14, 0xd8a1e681);
  Step<G>(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  Step<G>(a, b, c, d, x[9], 5, 0x21e1cde6);
  Step<G>(d, a, b, c, x[14], 9, 0xc33707d6);
  Step<G>(c, d, a, b, x[3], 14, 0xf4d50d87);
  Step<G>(b, c, d, a, x[8], 20, 0x455a14ed);
  Step<G>(a, b, c, d, x[13], 5, 0xa9e3e905);
  Step<G>(d, a, b, c, x[2], 9, 0xfcefa3f8);
  Step<G>(c, d, a, b, x[7], 14, 0x676f02d9);
  Step<G>(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  // Round 3
  Step<H>(a, b, c, d, x[5], 4, 0xfffa3942);
  // Word order advances by 3 modulo 16, starting at 5.
  Step<H>(d, a, b, c, x[8], 11, 0x8771f681);
  Step<H>(c, d, a, b, x[11], 16, 0x6d9d6122);
  Step<H>(b, c, d, a, x[14], 23, 0xfde5380c);
  Step<H>(a, b, c, d, x[1], 4, 0xa4beea44);
  Step<H>(d, a, b, c, x[4], 11, 0x4bdecfa9);
  Step<H>(c, d, a, b, x[7], 16, 0xf6bb4b60);
  Step<H>(b, c, d, a, x[10], 23, 0xbebfbc70);
  Step<H>(a, b, c, d, x[13], 4, 0x289b7ec6);
  Step<H>(d, a, b, c, x[0], 11, 0xeaa127fa);
  Step<H>(c, d, a, b, x[3], 16, 0xd4ef3085);
  Step<H>(b, c, d, a, x[6], 23, 0x04881d05);
  Step<H>(a, b, c, d, x[9], 4, 0xd9d4d039);
  Step<H>(d, a, b, c, x[12], 11, 0xe6db99e5);
  Step<H>(c, d, a, b, x[15], 16, 0x1fa27cf8);
  Step<H>(b, c, d, a, x[2], 23, 0xc4ac5665);

  // Round 4
  Step<I>(a, b, c, d, x[0], 6, 0xf4292244);
  // Word order advances by 7 modulo 16, starting at 0.
  Step<I>(d, a, b, c, x[7], 10, 0x432aff97);
  Step<I>(c, d, a, b, x[14], 15, 0xab9423a7);
  Step<I>(b, c, d, a, x[5], 21, 0xfc93a039);
  Step<I>(a, b, c, d, x[12], 6, 0x655b59c3);
  Step<I>(d, a, b, c, x[3], 10, 0x8f0ccc92);
  Step<I>(c, d, a, b, x[10], 15, 0xffeff47d);
  Step<I>(b, c, d, a, x[1], 21, 0x85845dd1);
  Step<I>(a, b, c, d, x[8], 6, 0x6fa87e4f);
  Step<I>(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  Step<I>(c, d, a, b, x[6], 15, 0xa3014314);
  Step<I>(b, c, d, a, x[13], 21, 0x4e0811a1);
  Step<I>(a, b, c, d, x[4], 6, 0xf7537e82);
  Step<I>(d, a, b, c, x[11], 10, 0xbd3af235);
  Step<I>(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  Step<I>(b, c, d, a, x[9], 21, 0xeb86d391);

  // Adding to the previous state, not replacing it, chains each block to those before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;

  // x holds a copy of the input and is not read again, so plain stores could be dropped; volatile
  // keeps them.
  volatile uint32_t* wipe = x;
  for (int k = 0; k < 16; ++k) wipe[k] = 0;
}

}  // namespace vellumor
