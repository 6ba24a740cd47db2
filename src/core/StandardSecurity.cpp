// Standard security handler: key derivation and password tests for revisions 2 to 6, per-object
// decryption, and the writer's new values and encryption (RC4 revisions 2 to 4, AES-128 with
// revision 4, AES-256 with revision 6).
//
// A password is tried as the owner password first: a document opened with it needs no further
// prompt when a later command asks for the owner's rights, and a password that is both counts
// as the stronger one. Every buffer here is a vector sized from what the file really holds.
#include "core/StandardSecurity.h"

#include <stringprep.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "core/CodePage1252.h"
#include "core/Md5.h"
#include "core/PdfStrings.h"
#include "platform/crypto/Crypto.h"

namespace vellumor::security {

namespace {

using Span = std::span<const uint8_t>;

// The result is a view into text, not a copy, so text must outlive it.
std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Each digest takes a fresh object: Add may be called many times, then Finish once. Add returns
// the object itself, so a whole hash fits in one expression on a temporary.
class TMd5 {
 public:
  TMd5() { MD5Init(context_); }
  TMd5& Add(Span bytes) {
    MD5Update(context_, bytes.data(), bytes.size());
    return *this;
  }
  std::array<uint8_t, 16> Finish() {
    std::array<uint8_t, 16> digest{};
    MD5Final(context_, digest.data());
    return digest;
  }

 private:
  TMD5Context context_{};
};

// A password of 32 bytes or more leaves no room for padding, and an empty one gives the padding
// string itself. "abc" becomes its 3 bytes and the first 29 of the padding. Padding a value that
// is already 32 bytes long changes nothing, which AuthenticateR4 relies on.
std::array<uint8_t, 32> PadPassword(std::string_view password) {
  std::array<uint8_t, 32> padded{};
  std::size_t used = std::min(password.size(), kMaxPasswordBytesR4);
  std::copy_n(AsBytes(password).begin(), used, padded.begin());
  std::copy_n(kPasswordPadding.begin(), 32 - used, padded.begin() + used);
  return padded;
}

// The password of a padded one: the bytes before the first place from which the rest is the
// start of the padding string.
std::string UnpadPassword(std::span<const uint8_t> padded) {
  // The loop ends at the latest at k = 32, where the empty rest counts as a match. A password
  // whose own last bytes look like the start of the padding comes back shorter, but PadPassword
  // restores the same 32 bytes, so the file key stays the same.
  std::size_t k = 0;
  while (k < padded.size() && !std::equal(padded.begin() + static_cast<std::ptrdiff_t>(k), padded.end(),
                                          kPasswordPadding.begin()))
    ++k;
  return std::string(padded.begin(), padded.begin() + static_cast<std::ptrdiff_t>(k));
}

// n for revisions 2 to 4: revision 2 is always 40 bits.
std::size_t KeyBytesR4(const TEncryptionParams& params) {
  if (params.R <= 2) return 5;
  // The clamp keeps n within the 16 bytes of an MD5 digest, from which the keys are cut. A
  // keyLength of 32 gives 16.
  return static_cast<std::size_t>(std::clamp(params.keyLength, 5, 16));
}

// Lowest byte first on any machine, as the key derivations need it: 0x01020304 gives 04 03 02 01.
std::array<uint8_t, 4> LowBytes(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// RC4 with the key, then (revision 3 and up) 19 more times with every key byte XORed with i;
// with decrypt the rounds run backwards (algorithm 7).
void Rc4Rounds(Span key, std::span<uint8_t> data, bool rounds, bool decrypt) {
  if (!rounds) {
    crypto::Rc4(key, data);
    return;
  }
  // Each round key is made from the original key, not from the round before. Round i = 0 uses the
  // key as it is, which makes 20 passes in all.
  Bytes roundKey(key.begin(), key.end());
  for (int step = 0; step < 20; ++step) {
    // RC4 XORs the data with a stream that depends on the key alone, so running the same 20 keys
    // again undoes them; the reversed order follows the algorithm's text.
    int i = decrypt ? 19 - step : step;
    for (std::size_t k = 0; k < key.size(); ++k) roundKey[k] = static_cast<uint8_t>(key[k] ^ i);
    crypto::Rc4(roundKey, data);
  }
}

// The RC4 key of algorithm 3 from the owner password (n bytes).
Bytes OwnerRc4Key(std::string_view ownerPassword, std::size_t n, bool iterate) {
  std::array<uint8_t, 32> padded = PadPassword(ownerPassword);
  std::array<uint8_t, 16> digest = TMd5().Add(padded).Finish();
  if (iterate)
    for (int k = 0; k < 50; ++k) digest = TMd5().Add(Span(digest.data(), n)).Finish();
  return Bytes(digest.begin(), digest.begin() + n);
}

// Algorithms 4 and 5: the /U value a file key gives (32 bytes; revision 3 and up only the first
// 16 count, the rest is zero).
Bytes ComputeUValue(int32_t R, Span fileKey, Span id) {
  Bytes u(32, 0);
  if (R <= 2) {
    std::copy(kPasswordPadding.begin(), kPasswordPadding.end(), u.begin());
    crypto::Rc4(fileKey, u);
    return u;
  }
  // From revision 3 the value also depends on the document ID, so the same file key gives another
  // /U under another ID.
  std::array<uint8_t, 16> x = TMd5().Add(kPasswordPadding).Add(id).Finish();
  Rc4Rounds(fileKey, x, true, false);
  std::copy(x.begin(), x.end(), u.begin());
  return u;
}

// This is the only test of a password for revisions 2 to 4: the file key is right when it
// reproduces /U. From revision 3 the last 16 bytes of /U are left out, since files may hold
// anything there. CheckParams must have passed, as U is read without a length test.
bool UserKeyMatches(const TEncryptionParams& params, Span fileKey) {
  Bytes u = ComputeUValue(params.R, fileKey, params.id);
  std::size_t compared = params.R <= 2 ? 32 : 16;
  return std::equal(u.data(), u.data() + compared, params.U.data());
}

TAuthResult Accept(TPasswordKind kind, Bytes key) {
  TAuthResult result;
  result.accepted = kind;
  result.fileKey = std::move(key);
  return result;
}

// Both attempts end in the same test against /U. The owner attempt first turns the password into a
// candidate user password by decrypting /O; a wrong owner password gives 32 meaningless bytes,
// whose key then fails the test.
TAuthResult AuthenticateR4(const TEncryptionParams& params, std::string_view password) {
  std::size_t n = KeyBytesR4(params);
  bool rounds = params.R >= 3;
  // Algorithm 7: the owner password unlocks /O, which holds the padded user password.
  Bytes rc4Key = OwnerRc4Key(password, n, rounds);
  Bytes user(params.O.begin(), params.O.begin() + 32);
  Rc4Rounds(rc4Key, user, rounds, true);
  // These are all 32 padded bytes. ComputeFileKeyR4 pads again without effect, so the padding need
  // not be removed before the test.
  std::string userPassword(user.begin(), user.end());
  Bytes key = ComputeFileKeyR4(params, userPassword);
  if (UserKeyMatches(params, key)) {
    TAuthResult result = Accept(TPasswordKind::Owner, std::move(key));
    // Unpadded only after the match, so that a later save can derive the key again from the
    // password itself.
    result.userPassword = UnpadPassword(user);
    return result;
  }
  key = ComputeFileKeyR4(params, password);
  if (UserKeyMatches(params, key)) {
    TAuthResult result = Accept(TPasswordKind::User, std::move(key));
    result.userPassword = password;
    return result;
  }
  return {};
}

// The hash of revision 5 (plain SHA-256) or 6 (algorithm 2.B) over password, salt and /U.
std::array<uint8_t, 32> HashR5Or6(int32_t R, std::string_view password, Span salt, Span userKey) {
  if (R >= 6) return ComputeHashR6(password, salt, userKey);
  // The order password, salt, /U is part of the hash. For the user password userKey is empty and
  // adds nothing.
  Bytes input(AsBytes(password).begin(), AsBytes(password).end());
  input.insert(input.end(), salt.begin(), salt.end());
  input.insert(input.end(), userKey.begin(), userKey.end());
  return crypto::Sha256(input);
}

// The wrapped key is exactly two blocks under a zero IV without padding. Padding removal must stay
// off: a key that happens to end in the byte 01 would lose that byte. An intermediate key of
// another length than 32 bytes gives an empty result.
Bytes UnwrapKeyR6(Span intermediate, Span wrapped) {
  return AesCbcDecrypt256(intermediate, wrapped.first(32), false, false);
}

// /O and /U have the same layout: bytes 0 to 31 hold the hash, 32 to 39 the validation salt, 40 to
// 47 the key salt. The first hash proves the password; a second one with the key salt unwraps the
// file key from /OE or /UE. Only the owner hashes take in the 48 bytes of /U. CheckParams must
// have passed, as the spans are cut without a length test.
TAuthResult AuthenticateR6(const TEncryptionParams& params, std::string_view password) {
  password = password.substr(0, kMaxPasswordBytesR6);
  Span o(params.O.data(), 48);
  Span u(params.U.data(), 48);
  std::array<uint8_t, 32> hash = HashR5Or6(params.R, password, o.subspan(32, 8), u);
  if (std::equal(hash.begin(), hash.end(), o.begin())) {
    hash = HashR5Or6(params.R, password, o.subspan(40, 8), u);
    return Accept(TPasswordKind::Owner, UnwrapKeyR6(hash, params.OE));
  }
  hash = HashR5Or6(params.R, password, u.subspan(32, 8), {});
  if (std::equal(hash.begin(), hash.end(), u.begin())) {
    hash = HashR5Or6(params.R, password, u.subspan(40, 8), {});
    return Accept(TPasswordKind::User, UnwrapKeyR6(hash, params.UE));
  }
  return {};
}

// Shared by the 128 and 256 bit entry points, which check the key length first. The result is as
// long as the ciphertext without the IV, less any padding removed.
Bytes AesDecrypt(Span key, Span data, bool ivFromData, bool removePadding) {
  std::array<uint8_t, 16> iv{};
  if (ivFromData) {
    if (data.size() < 16) return {};
    std::copy_n(data.begin(), 16, iv.begin());
    data = data.subspan(16);
  }
  // Example: 40 bytes of ciphertext give whole = 32 and partial = 8, so plainCbc is 16: one block
  // goes through plain CBC and the last 24 bytes through the stealing branch. With 24 bytes
  // plainCbc is 0, and the IV stands in for the previous ciphertext block.
  std::size_t whole = data.size() / 16 * 16;
  std::size_t partial = data.size() % 16;
  if (whole == 0) return {};  // no block at all, or a remainder the cipher refuses
  Bytes out(data.size());
  // Everything before the last whole block goes through plain CBC; without a partial block the
  // last whole block does too.
  std::size_t plainCbc = partial ? whole - 16 : whole;
  if (!crypto::AesCbcDecrypt(key, iv, data.first(plainCbc), out.data())) return {};
  if (partial) {
    // Ciphertext stealing: the last whole block hides the tail of the stolen block.
    const uint8_t* previous = plainCbc >= 16 ? data.data() + plainCbc - 16 : iv.data();
    const uint8_t* lastWhole = data.data() + plainCbc;
    const uint8_t* tail = data.data() + whole;
    uint8_t d[16];
    // When the cipher refuses a block, the blocks already decrypted by plain CBC are still
    // returned.
    if (!crypto::AesDecryptBlock(key, lastWhole, d)) return Bytes(out.data(), out.data() + plainCbc);
    uint8_t joined[16];
    // The partial block is the front of a full ciphertext block whose end was left out of the
    // data. Decrypting the last whole block yields those missing bytes at positions partial to 15,
    // so both pieces together give the full block again.
    std::copy_n(tail, partial, joined);
    std::copy(d + partial, d + 16, joined + partial);
    // The last partial bytes of plaintext come from the last whole ciphertext block, while the
    // joined block below gives the 16 bytes before them. The two blocks are thus stored in swapped
    // order.
    for (std::size_t k = 0; k < partial; ++k) out[whole + k] = static_cast<uint8_t>(d[k] ^ tail[k]);
    uint8_t p[16];
    if (!crypto::AesDecryptBlock(key, joined, p)) return Bytes(out.data(), out.data() + plainCbc);
    for (std::size_t k = 0; k < 16; ++k) out[plainCbc + k] = static_cast<uint8_t>(p[k] ^ previous[k]);
  }
  if (removePadding && !out.empty() && out.size() % 16 == 0) {
    // A last byte of 0 passes the test but removes nothing. A result ending in 03 03 03 loses
    // three bytes; one ending in 07 03 03 keeps all of them.
    std::size_t pad = out.back();
    if (pad <= 16 && pad <= out.size() &&
        std::all_of(out.end() - static_cast<std::ptrdiff_t>(pad), out.end(),
                    [pad](uint8_t b) { return b == pad; }))
      out.resize(out.size() - pad);
  }
  return out;
}

}  // namespace

// The authentication code reads fixed offsets of these strings without further checks, so this
// test has to come first. The status names the first problem found, in the order /R, /O, /U, /OE,
// /UE.
TParamsStatus CheckParams(const TEncryptionParams& params) {
  if (params.R == 0) return TParamsStatus::MissingRevision;
  std::size_t need = params.R >= 5 ? 48 : 32;
  if (params.O.size() < need) return TParamsStatus::BadOLength;
  if (params.U.size() < need) return TParamsStatus::BadULength;
  if (params.R >= 5) {
    if (params.OE.size() < 32) return TParamsStatus::BadOELength;
    if (params.UE.size() < 32) return TParamsStatus::BadUELength;
  }
  return TParamsStatus::Ok;
}

int32_t KeyLengthBytes(bool hasLength, int64_t lengthBits, int32_t V) {
  // Version 1 ignores /Length altogether. Otherwise 128 gives 16 and 40 gives 5, while 256 is cut
  // to 16 and a negative or tiny value is raised to 5.
  if (!hasLength || V == 1) return 5;
  return static_cast<int32_t>(std::clamp<int64_t>(lengthBits / 8, 5, 16));
}

int32_t ParsePermissions(std::string_view token) {
  std::size_t k = 0;
  bool negative = false;
  if (k < token.size() && (token[k] == '-' || token[k] == '+')) negative = token[k++] == '-';
  // Unsigned arithmetic wraps by definition, where a signed overflow would be undefined. Digits
  // beyond 32 bits therefore drop out, and the minus sign is applied modulo 2^32 as well.
  uint32_t value = 0;  // modulo 2^32: the word the bits live in
  for (; k < token.size() && token[k] >= '0' && token[k] <= '9'; ++k)
    value = value * 10u + static_cast<uint32_t>(token[k] - '0');
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

TPermissionFlags PermissionFlagsFromP(int64_t P) {
  // Bit numbers start at 1, hence the shift by number - 1. For P = -44, whose low byte is 0xD4,
  // bits 3 and 5 are set and 4 and 6 clear: printing and copying are allowed, modifying and
  // annotating are not.
  auto bit = [P](int number) { return ((P >> (number - 1)) & 1) != 0; };
  TPermissionFlags flags;
  flags.print = bit(3);
  flags.modify = bit(4);
  flags.copy = bit(5);
  flags.annotate = bit(6);
  flags.fillForms = bit(9);
  flags.accessibility = bit(10);
  flags.assemble = bit(11);
  flags.highQualityPrint = bit(12);
  return flags;
}

int32_t PermissionsValue(const TPermissionFlags& flags) {
  uint32_t value = 0xFFFFF0C0u;  // bits 7, 8 and 13 to 32
  auto set = [&value](bool on, int number) {
    if (on) value |= 1u << (number - 1);
  };
  set(flags.print, 3);
  set(flags.modify, 4);
  set(flags.copy, 5);
  set(flags.annotate, 6);
  set(flags.fillForms, 9);
  set(flags.accessibility, 10);
  set(flags.assemble, 11);
  set(flags.highQualityPrint, 12);
  return static_cast<int32_t>(value);
}

// Authenticate and MakeWriterSecurity take bytes, not text, and the same text can give different
// bytes on either side of revision 5. The revision must therefore be known before the conversion.
std::string PasswordBytesForRevision(std::u16string_view text, int32_t R) {
  if (R < 5) {
    std::string bytes = ToCp1252(text);
    if (bytes.size() > kMaxPasswordBytesR4) bytes.resize(kMaxPasswordBytesR4);
    return bytes;
  }
  std::string utf8 = Utf16ToUtf8(text);
  char* prepared = nullptr;
  if (stringprep_profile(utf8.c_str(), &prepared, "SASLprep", static_cast<Stringprep_profile_flags>(0)) ==
          STRINGPREP_OK &&
      prepared) {
    // Copied before the library's buffer is freed. When the profile fails, utf8 keeps the
    // unprepared text.
    utf8 = prepared;
  }
  std::free(prepared);
  if (utf8.size() > kMaxPasswordBytesR6) utf8.resize(kMaxPasswordBytesR6);
  return utf8;
}

// The order of the inputs is fixed: padded password, 32 bytes of /O, /P, ID. A change to any of
// them gives another key, so the writer must settle /O, /P and the ID before it calls this.
Bytes ComputeFileKeyR4(const TEncryptionParams& params, std::string_view userPassword) {
  std::size_t n = KeyBytesR4(params);
  std::array<uint8_t, 32> padded = PadPassword(userPassword);
  TMd5 md5;
  md5.Add(padded);
  md5.Add(Span(params.O.data(), std::min<std::size_t>(params.O.size(), 32)));
  md5.Add(LowBytes(static_cast<uint32_t>(params.P)));
  md5.Add(params.id);
  if (params.R >= 4 && !params.encryptMetadata) {
    static constexpr uint8_t kNoMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    md5.Add(kNoMetadata);
  }
  std::array<uint8_t, 16> key = md5.Finish();
  if (params.R >= 3)
    for (int k = 0; k < 50; ++k) key = TMd5().Add(Span(key.data(), n)).Finish();
  return Bytes(key.begin(), key.begin() + n);
}

// The first SHA-256 gives k, then each round encrypts 64 copies of password, k and userKey with a
// key and IV taken from k and hashes the result into the next k. The result is the first 32 bytes
// of the last k.
std::array<uint8_t, 32> ComputeHashR6(std::string_view password, std::span<const uint8_t> salt,
                                      std::span<const uint8_t> userKey) {
  password = password.substr(0, kMaxPasswordBytesR6);
  Span pw = AsBytes(password);
  Bytes k;
  {
    Bytes input(pw.begin(), pw.end());
    input.insert(input.end(), salt.begin(), salt.end());
    input.insert(input.end(), userKey.begin(), userKey.end());
    std::array<uint8_t, 32> first = crypto::Sha256(input);
    k.assign(first.begin(), first.end());
  }
  Bytes k1;
  Bytes e;
  for (int round = 1;; ++round) {
    // Computed anew each round because k is 32, 48 or 64 bytes long, depending on the hash chosen
    // before. A 10-byte password with 48 bytes of userKey and a 32-byte k gives a unit of 90 and
    // 5760 bytes in k1.
    std::size_t unit = pw.size() + k.size() + userKey.size();
    k1.resize(unit * 64);
    for (std::size_t copy = 0; copy < 64; ++copy) {
      uint8_t* at = k1.data() + copy * unit;
      at = std::copy(pw.begin(), pw.end(), at);
      at = std::copy(k.begin(), k.end(), at);
      std::copy(userKey.begin(), userKey.end(), at);
    }
    e.resize(k1.size());
    // unit * 64 is a multiple of 16, so CBC needs no padding.
    crypto::AesCbcEncrypt(Span(k.data(), 16), Span(k.data() + 16, 16), k1, e.data());
    // The algorithm wants the first 16 bytes as one big number modulo 3. As 256 leaves the
    // remainder 1 when divided by 3, the sum of the bytes has the same remainder.
    unsigned sum = 0;
    for (size_t b = 0; b < 16; ++b) sum += e[b];
    switch (sum % 3) {
      case 0: {
        auto h = crypto::Sha256(e);
        k.assign(h.begin(), h.end());
        break;
      }
      case 1: {
        auto h = crypto::Sha384(e);
        k.assign(h.begin(), h.end());
        break;
      }
      default: {
        auto h = crypto::Sha512(e);
        k.assign(h.begin(), h.end());
        break;
      }
    }
    // At least 64 rounds run. In round 64 the last byte must be at most 32, and the limit rises by
    // one each round; at round 287 it reaches 255, so the loop ends there at the latest.
    if (round >= 64 && e.back() <= round - 32) break;
  }
  std::array<uint8_t, 32> result{};
  std::copy_n(k.begin(), 32, result.begin());
  std::fill(k1.begin(), k1.end(), 0);
  std::fill(e.begin(), e.end(), 0);
  std::fill(k.begin(), k.end(), 0);
  return result;
}

// A result with status Ok and accepted None means a wrong password; any other status means that no
// password was tested.
TAuthResult Authenticate(const TEncryptionParams& params, std::string_view password) {
  TAuthResult refused;
  refused.status = CheckParams(params);
  if (refused.status != TParamsStatus::Ok) return refused;
  if (params.R >= 5) return AuthenticateR6(params, password);
  return AuthenticateR4(params, password.substr(0, kMaxPasswordBytesR4));
}

Bytes ObjectKey(std::span<const uint8_t> fileKey, int32_t objectNumber, int32_t generation, bool aes) {
  std::array<uint8_t, 4> num = LowBytes(static_cast<uint32_t>(objectNumber));
  std::array<uint8_t, 4> gen = LowBytes(static_cast<uint32_t>(generation));
  TMd5 md5;
  md5.Add(fileKey).Add(Span(num.data(), 3)).Add(Span(gen.data(), 2));
  if (aes) md5.Add(kAesSalt);
  std::array<uint8_t, 16> digest = md5.Finish();
  // A 5-byte file key gives a 10-byte RC4 key; from 11 bytes on the limit of 16 applies. AES-128
  // takes the whole digest, whatever the length of the file key.
  std::size_t length = aes ? 16 : std::min<std::size_t>(fileKey.size() + 5, 16);
  return Bytes(digest.begin(), digest.begin() + length);
}

Bytes AesCbcDecrypt128(std::span<const uint8_t> key, std::span<const uint8_t> data, bool ivFromData,
                       bool removePadding) {
  if (key.size() != 16) return {};
  return AesDecrypt(key, data, ivFromData, removePadding);
}

Bytes AesCbcDecrypt256(std::span<const uint8_t> key, std::span<const uint8_t> data, bool ivFromData,
                       bool removePadding) {
  if (key.size() != 32) return {};
  return AesDecrypt(key, data, ivFromData, removePadding);
}

// From revision 5 the file key is used directly, and the object number and generation play no
// part. With AES, data shorter than the IV and one block gives an empty string.
Bytes DecryptString(const TEncryptionParams& params, std::span<const uint8_t> fileKey,
                    int32_t objectNumber, int32_t generation, std::span<const uint8_t> data) {
  if (params.stringsUseAes) {
    if (params.R >= 5) return AesCbcDecrypt256(fileKey, data);
    return AesCbcDecrypt128(ObjectKey(fileKey, objectNumber, generation, true), data);
  }
  Bytes out(data.begin(), data.end());
  if (params.R >= 5)
    crypto::Rc4(fileKey, out);
  else
    crypto::Rc4(ObjectKey(fileKey, objectNumber, generation, false), out);
  return out;
}

std::size_t DecryptStreamInPlace(const TEncryptionParams& params, std::span<const uint8_t> fileKey,
                                 int32_t objectNumber, int32_t generation, std::span<uint8_t> data) {
  if (!params.streamsUseAes) {
    if (params.R >= 5)
      crypto::Rc4(fileKey, data);
    else
      crypto::Rc4(ObjectKey(fileKey, objectNumber, generation, false), data);
    return data.size();
  }
  // AES output goes to a separate buffer first, since the plain data starts 16 bytes earlier than
  // its ciphertext. For 48 bytes holding a 5-byte padding, 27 plain bytes are written back,
  // followed by 21 spaces. If decryption fails, the whole range becomes spaces and the result is
  // 0.
  Bytes plain = params.R >= 5
                    ? AesCbcDecrypt256(fileKey, data)
                    : AesCbcDecrypt128(ObjectKey(fileKey, objectNumber, generation, true), data);
  // The plain data is shorter by the IV and the padding; the rest becomes spaces.
  std::copy(plain.begin(), plain.end(), data.begin());
  std::fill(data.begin() + static_cast<std::ptrdiff_t>(plain.size()), data.end(), uint8_t{' '});
  return plain.size();
}

TEncryptionMethod Rc4Method(bool bits128) { return bits128 ? TEncryptionMethod{3, 16, false} : TEncryptionMethod{}; }

// Revision 4 counts as AES as soon as strings or streams use it; with RC4 for both it reaches the
// last line and keeps its own key length.
TEncryptionMethod MethodOfFile(const TEncryptionParams& params) {
  if (params.R >= 5) return {6, 32, true};
  if (params.R == 4 && (params.stringsUseAes || params.streamsUseAes)) return {4, 16, true};
  if (params.R <= 2) return {};
  return {params.R, static_cast<int32_t>(KeyBytesR4(params)), false};
}

int32_t MinimumVersionFor(const TEncryptionMethod& method) {
  if (method.R >= 6) return 17;
  if (method.R == 4) return method.aes ? 16 : 15;
  return method.R == 3 ? 14 : 11;
}

namespace {

// Throws instead of returning, so that no key, salt or IV is ever used with bytes the generator
// did not fill.
void Randomize(std::span<uint8_t> out) {
  if (!crypto::RandomBytes(out)) throw std::runtime_error("no random bytes for the encryption");
}

// Algorithms 8 and 9 of ISO 32000-2: the 48-byte /U or /O (hash, validation salt, key salt) and
// the file key wrapped under the hash of the key salt. userKey: empty for /U, the 48 bytes of /U
// for /O.
void MakeR6Pair(std::string_view password, Span fileKey, Span userKey, Bytes& value, Bytes& wrapped) {
  std::array<uint8_t, 16> salts{};
  Randomize(salts);
  std::array<uint8_t, 32> hash = ComputeHashR6(password, Span(salts.data(), 8), userKey);
  value.assign(hash.begin(), hash.end());
  value.insert(value.end(), salts.begin(), salts.end());
  hash = ComputeHashR6(password, Span(salts.data() + 8, 8), userKey);
  static constexpr std::array<uint8_t, 16> kZeroIv{};
  wrapped.assign(32, 0);
  if (!crypto::AesCbcEncrypt(hash, kZeroIv, fileKey, wrapped.data()))
    throw std::runtime_error("AES-256 refused the file key");
  std::fill(hash.begin(), hash.end(), 0);
}

// Algorithm 10: /Perms repeats P under the file key, so a changed /P is noticed.
Bytes MakePerms(Span fileKey, int32_t P) {
  std::array<uint8_t, 16> perms{};
  // P goes in lowest byte first: -4 becomes FC FF FF FF. The next four bytes extend it to 64 bits.
  const std::array<uint8_t, 4> p = LowBytes(static_cast<uint32_t>(P));
  std::copy(p.begin(), p.end(), perms.begin());
  std::fill(perms.begin() + 4, perms.begin() + 8, uint8_t{0xFF});
  perms[8] = 'T';  // metadata is encrypted
  perms[9] = 'a';
  perms[10] = 'd';
  perms[11] = 'b';
  // The last four bytes are random filler, so the block differs between files with equal
  // permissions.
  Randomize(std::span(perms).subspan(12));
  Bytes out(16);
  if (!crypto::AesEncryptBlock(fileKey, perms.data(), out.data())) throw std::runtime_error("AES-256 refused /Perms");
  return out;
}

// The dictionary's numbers of a method.
TWriterSecurity WriterValues(const TEncryptionMethod& method, const TPermissionFlags& permissions, Bytes id) {
  TWriterSecurity out;
  out.method = method;
  out.R = method.R;
  out.V = method.R >= 6 ? 5 : method.R == 4 ? 4 : method.R == 3 ? 2 : 1;
  out.lengthBits = method.keyBytes * 8;
  out.P = PermissionsValue(permissions);
  out.id = std::move(id);
  return out;
}

// R 2 to 4: the file key and /U that out.O, /P, the /ID and the user password give.
void FinishR4(TWriterSecurity& out, std::string_view userPassword) {
  TEncryptionParams params;
  params.R = out.R;
  params.keyLength = out.method.keyBytes;
  params.P = out.P;
  params.O = out.O;
  params.id = out.id;
  out.fileKey = ComputeFileKeyR4(params, userPassword);
  out.U = ComputeUValue(out.R, out.fileKey, out.id);
}

}  // namespace

TWriterSecurity MakeWriterSecurity(std::string_view userPassword, std::string_view ownerPassword,
                                   const TPermissionFlags& permissions, const TEncryptionMethod& method, Bytes id) {
  TWriterSecurity out = WriterValues(method, permissions, std::move(id));
  // With equal passwords, Authenticate later reports the user password as Owner, because it tests
  // that role first.
  if (ownerPassword.empty()) ownerPassword = userPassword;

  if (method.R >= 6) {
    out.fileKey.resize(32);
    Randomize(out.fileKey);
    MakeR6Pair(userPassword, out.fileKey, {}, out.U, out.UE);
    // /U must be finished before this call, because the owner hashes cover its 48 bytes. Both
    // calls wrap the same file key, so either password opens the file.
    MakeR6Pair(ownerPassword, out.fileKey, out.U, out.O, out.OE);
    out.Perms = MakePerms(out.fileKey, out.P);
    return out;
  }

  // Algorithm 3: /O is the padded user password under the owner password's key.
  const std::size_t n = static_cast<std::size_t>(method.keyBytes);
  const bool rounds = method.R >= 3;
  Bytes rc4Key = OwnerRc4Key(ownerPassword, n, rounds);
  std::array<uint8_t, 32> padded = PadPassword(userPassword);
  out.O.assign(padded.begin(), padded.end());
  // AuthenticateR4 undoes exactly these rounds to get the padded user password back. /O has to be
  // final before FinishR4, which hashes it.
  Rc4Rounds(rc4Key, out.O, rounds, false);
  FinishR4(out, userPassword);
  return out;
}

TWriterSecurity MakeWriterSecurity(std::string_view userPassword, std::string_view ownerPassword,
                                   const TPermissionFlags& permissions, bool bits128, Bytes id) {
  return MakeWriterSecurity(userPassword, ownerPassword, permissions, Rc4Method(bits128), std::move(id));
}

std::optional<TKeptPasswords> KeepPasswords(const TEncryptionParams& params, const TAuthResult& auth) {
  if (auth.accepted == TPasswordKind::None || params.R == 5) return std::nullopt;
  TKeptPasswords kept;
  // For revision 4 with AES the method has 16 key bytes even when the file's own n is smaller.
  // With n = 5 the comparison below fails and nothing is kept.
  kept.method = MethodOfFile(params);
  if (params.R >= 6) {
    // A password can be accepted while the unwrapping of its key failed and left fileKey empty;
    // such a result cannot be saved again.
    if (auth.fileKey.size() != 32) return std::nullopt;
    kept.O.assign(params.O.begin(), params.O.begin() + 48);
    kept.U.assign(params.U.begin(), params.U.begin() + 48);
    kept.OE.assign(params.OE.begin(), params.OE.begin() + 32);
    kept.UE.assign(params.UE.begin(), params.UE.begin() + 32);
    kept.fileKey = auth.fileKey;
    return kept;
  }
  // /O was made for the file's own key length; a method with another one needs new values.
  if (kept.method.keyBytes != static_cast<int32_t>(KeyBytesR4(params))) return std::nullopt;
  kept.O.assign(params.O.begin(), params.O.begin() + 32);
  kept.userPassword = auth.userPassword;
  return kept;
}

// For revisions 2 to 4 /O stays valid, since it depends only on the two passwords, the key length
// and the revision. The file key and /U are derived again for the new /P and ID. For revision 6
// only /Perms changes, so the old file key goes on encrypting the new file.
TWriterSecurity MakeWriterSecurity(const TKeptPasswords& kept, const TPermissionFlags& permissions, Bytes id) {
  TWriterSecurity out = WriterValues(kept.method, permissions, std::move(id));
  out.O = kept.O;
  if (kept.method.R >= 6) {
    out.U = kept.U;
    out.OE = kept.OE;
    out.UE = kept.UE;
    out.fileKey = kept.fileKey;
    out.Perms = MakePerms(out.fileKey, out.P);
    return out;
  }
  FinishR4(out, kept.userPassword);
  return out;
}

Bytes EncryptForWriter(const TWriterSecurity& security, int32_t objectNumber, int32_t generation,
                       std::span<const uint8_t> plain) {
  if (!security.method.aes) {
    Bytes out(plain.begin(), plain.end());
    crypto::Rc4(ObjectKey(security.fileKey, objectNumber, generation, false), out);
    return out;
  }
  const Bytes key = security.method.R >= 6 ? security.fileKey
                                           : ObjectKey(security.fileKey, objectNumber, generation, true);
  // PKCS#5 padding: 1 to 16 bytes, each holding the count.
  const std::size_t pad = 16 - plain.size() % 16;
  Bytes out(16 + plain.size() + pad);
  Randomize(std::span(out).first(16));
  std::copy(plain.begin(), plain.end(), out.begin() + 16);
  std::fill(out.end() - static_cast<std::ptrdiff_t>(pad), out.end(), static_cast<uint8_t>(pad));
  // The IV is sent in clear as the first 16 bytes, where DecryptString and DecryptStreamInPlace
  // expect it.
  if (!crypto::AesCbcEncrypt(key, std::span(out).first(16), std::span(out).subspan(16), out.data() + 16))
    throw std::runtime_error("AES refused the data");
  return out;
}

// For revisions 2 to 4 the ID enters the file key, so it must be made before MakeWriterSecurity
// runs and written unchanged.
Bytes NewDocumentId() {
  Bytes id(16);
  if (!crypto::RandomBytes(id)) throw std::runtime_error("no random bytes for the document ID");
  return id;
}

// Always RC4 with the per-object key, whatever method the file uses; data for AES goes through
// EncryptForWriter.
void EncryptObjectData(std::span<const uint8_t> fileKey, int32_t objectNumber, int32_t generation,
                       std::span<uint8_t> data) {
  crypto::Rc4(ObjectKey(fileKey, objectNumber, generation, false), data);
}

}  // namespace vellumor::security
