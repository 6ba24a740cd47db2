// The cryptographic primitives the security handler needs: AES-CBC without padding and single
// AES blocks (OpenSSL EVP), SHA-256/384/512, the system's random generator, and RC4, kept as own
// code because OpenSSL 3 only offers it through its legacy provider.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vellumor::crypto {

// RC4 with a key of 1 to 256 bytes; Init starts the key stream afresh.
class TRc4 {
 public:
  void Init(std::span<const uint8_t> key);
  // XORs the key stream into the data (encrypts and decrypts alike).
  void Process(std::span<uint8_t> data);

 private:
  std::array<uint8_t, 256> s_{};
  uint8_t i_ = 0;
  uint8_t j_ = 0;
};

// One-shot RC4 of the data in place.
void Rc4(std::span<const uint8_t> key, std::span<uint8_t> data);

// AES-CBC over whole blocks without padding; key of 16 or 32 bytes, IV of 16 bytes; in and out
// have the same length, a multiple of 16 (out may be in). False on a bad size or a cipher error.
bool AesCbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                   std::span<const uint8_t> in, uint8_t* out);
bool AesCbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                   std::span<const uint8_t> in, uint8_t* out);
// One AES block without chaining.
bool AesDecryptBlock(std::span<const uint8_t> key, const uint8_t in[16], uint8_t out[16]);
bool AesEncryptBlock(std::span<const uint8_t> key, const uint8_t in[16], uint8_t out[16]);

std::array<uint8_t, 32> Sha256(std::span<const uint8_t> data);
std::array<uint8_t, 48> Sha384(std::span<const uint8_t> data);
std::array<uint8_t, 64> Sha512(std::span<const uint8_t> data);

// Fills the buffer from the system's cryptographic generator; false when it fails.
bool RandomBytes(std::span<uint8_t> out);

}  // namespace vellumor::crypto
