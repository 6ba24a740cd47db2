// OpenSSL EVP for AES and SHA-2, RAND_bytes for key material, own RC4.
#include "platform/crypto/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

namespace vellumor::crypto {

void TRc4::Init(std::span<const uint8_t> key) {
  for (int k = 0; k < 256; ++k) s_[k] = static_cast<uint8_t>(k);
  i_ = 0;
  j_ = 0;
  // An empty key leaves the identity permutation in place, since k % key.size() below would divide
  // by zero.
  if (key.empty()) return;
  uint8_t j = 0;
  // The key repeats over the 256 steps: with a 5-byte key, step 7 uses key[2]. Bytes past the
  // 256th would not be read.
  for (std::size_t k = 0; k < 256; ++k) {
    j = static_cast<uint8_t>(j + s_[k] + key[k % key.size()]);
    std::swap(s_[k], s_[j]);
  }
}

// The positions are stored back at the end, so data split over several calls gets the same key
// stream as one call over the whole.
void TRc4::Process(std::span<uint8_t> data) {
  uint8_t i = i_;
  uint8_t j = j_;
  for (uint8_t& byte : data) {
    i = static_cast<uint8_t>(i + 1);
    j = static_cast<uint8_t>(j + s_[i]);
    std::swap(s_[i], s_[j]);
    // The cast wraps the index into the table: 200 + 100 = 300 becomes 44.
    byte ^= s_[static_cast<uint8_t>(s_[i] + s_[j])];
  }
  i_ = i;
  j_ = j;
}

void Rc4(std::span<const uint8_t> key, std::span<uint8_t> data) {
  TRc4 rc4;
  rc4.Init(key);
  rc4.Process(data);
}

namespace {

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// The key length picks the AES variant; any other size, 24 bytes included, gives null, which
// AesRun reports as false.
const EVP_CIPHER* AesCipher(std::size_t keyBytes, bool cbc) {
  if (keyBytes == 16) return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
  if (keyBytes == 32) return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
  return nullptr;
}

bool AesRun(std::span<const uint8_t> key, const uint8_t* iv, std::span<const uint8_t> in,
            uint8_t* out, bool encrypt, bool cbc) {
  const EVP_CIPHER* cipher = AesCipher(key.size(), cbc);
  if (!cipher || in.size() % 16 != 0) return false;
  // Tested after the key and length checks, so empty input with a bad key size still fails.
  if (in.empty()) return true;
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv, encrypt ? 1 : 0) != 1) return false;
  // With padding on, encryption would append a block and decryption would hold back the last one,
  // failing the written == piece test below.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // EVP takes int lengths: feed large buffers in pieces; CBC carries its chaining value.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  std::size_t done = 0;
  // A piece of 2^30 bytes fits an int and is a multiple of 16, so no block is split between calls:
  // 2.5 GiB goes as 1, 1 and 0.5 GiB.
  while (done < in.size()) {
    std::size_t piece = std::min(kPiece, in.size() - done);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out + done, &written, in.data() + done, static_cast<int>(piece)) != 1 ||
        static_cast<std::size_t>(written) != piece)
      return false;
    done += piece;
  }
  uint8_t tail[32];
  int tailLen = 0;
  return EVP_CipherFinal_ex(ctx.get(), tail, &tailLen) == 1 && tailLen == 0;
}

}  // namespace

bool AesCbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                   std::span<const uint8_t> in, uint8_t* out) {
  // AesRun gets the IV as a bare pointer, so its length has to be checked here.
  return iv.size() == 16 && AesRun(key, iv.data(), in, out, true, true);
}

bool AesCbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                   std::span<const uint8_t> in, uint8_t* out) {
  return iv.size() == 16 && AesRun(key, iv.data(), in, out, false, true);
}

bool AesDecryptBlock(std::span<const uint8_t> key, const uint8_t in[16], uint8_t out[16]) {
  // ECB uses no IV, hence the null pointer.
  return AesRun(key, nullptr, std::span<const uint8_t>(in, 16), out, false, false);
}

bool AesEncryptBlock(std::span<const uint8_t> key, const uint8_t in[16], uint8_t out[16]) {
  return AesRun(key, nullptr, std::span<const uint8_t>(in, 16), out, true, false);
}

namespace {

// N must equal the digest size of md, because EVP_Digest writes that many bytes into out.
template <std::size_t N>
std::array<uint8_t, N> Digest(const EVP_MD* md, std::span<const uint8_t> data) {
  std::array<uint8_t, N> out{};
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr);
  return out;
}

}  // namespace

std::array<uint8_t, 32> Sha256(std::span<const uint8_t> data) { return Digest<32>(EVP_sha256(), data); }
std::array<uint8_t, 48> Sha384(std::span<const uint8_t> data) { return Digest<48>(EVP_sha384(), data); }
std::array<uint8_t, 64> Sha512(std::span<const uint8_t> data) { return Digest<64>(EVP_sha512(), data); }

// On failure, pieces filled earlier stay in the buffer; an empty buffer succeeds.
bool RandomBytes(std::span<uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    std::size_t piece = std::min<std::size_t>(out.size() - done, INT_MAX);
    if (RAND_bytes(out.data() + done, static_cast<int>(piece)) != 1) return false;
    done += piece;
  }
  return true;
}

}  // namespace vellumor::crypto
