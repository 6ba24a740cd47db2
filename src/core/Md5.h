// MD5 (RFC 1321), used by the rewriting pass for the Standard security handler's keys and the
// file identifier. Own code in the structure of the RFC's reference implementation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vellumor {

struct TMD5Context {
  uint32_t state[4];   // A, B, C, D
  uint32_t count[2];   // message length in bits, low word first
  uint8_t buffer[64];  // input not yet transformed
};
static_assert(sizeof(TMD5Context) == 88);

void MD5Init(TMD5Context& context);
void MD5Update(TMD5Context& context, const uint8_t* input, std::size_t length);
// Writes the digest and wipes the context; it must be initialised again before reuse.
void MD5Final(TMD5Context& context, uint8_t digest[16]);
void MD5Transform(uint32_t state[4], const uint8_t block[64]);

}  // namespace vellumor
