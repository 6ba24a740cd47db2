// The Standard security handler's algorithms (ISO 32000-1 algorithms 1 to 7, ISO 32000-2
// algorithms 2.A and 2.B) as pure functions: the rewriting pass reads the encryption dictionary
// into TEncryptionParams, tests passwords with Authenticate and decrypts each string and stream
// with the file key it returns; its writer takes /O, /U, /P and the key from MakeWriterSecurity.
// No state of the pass lives here, and nothing here logs or prints a password.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor::security {

using Bytes = std::vector<uint8_t>;

// The 32-byte padding string of the Standard security handler.
inline constexpr std::array<uint8_t, 32> kPasswordPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Appended to the object key's input when the data uses AES ("sAlT").
inline constexpr std::array<uint8_t, 4> kAesSalt = {0x73, 0x41, 0x6C, 0x54};

// Passwords of revisions 2 to 4 count with their first 32 bytes, of 5 and 6 with 127.
inline constexpr std::size_t kMaxPasswordBytesR4 = 32;
inline constexpr std::size_t kMaxPasswordBytesR6 = 127;

// What the encryption dictionary and the trailer say, as the pass read them.
struct TEncryptionParams {
  int32_t R = 0;          // /R; 0 when the dictionary has none (CheckParams refuses that)
  int32_t V = 0;          // /V; only decides the key length (KeyLengthBytes)
  int32_t keyLength = 5;  // n, file key bytes for R 2 to 4: use KeyLengthBytes; R 5 and 6 use 32
  int64_t P = 0;          // /P as the signed 32-bit number (ParsePermissions)
  Bytes O, U, OE, UE;     // the strings' bytes, escapes resolved
  bool encryptMetadata = true;  // /EncryptMetadata false clears it
  bool stringsUseAes = false;   // /StrF names a crypt filter whose /CFM is /AESV2 or /AESV3
  bool streamsUseAes = false;   // the same for /StmF
  Bytes id;                     // bytes of the first /ID element (may be empty)
};

enum class TParamsStatus {
  Ok,
  MissingRevision,  // no /R
  BadOLength,       // /O shorter than 32 bytes (48 from R 5)
  BadULength,       // /U shorter than 32 bytes (48 from R 5)
  BadOELength,      // R 5 and up: /OE shorter than 32 bytes
  BadUELength,      // R 5 and up: /UE shorter than 32 bytes
};

// Whether the values are enough to run the algorithms. Longer strings than the revision needs
// are accepted and only their first bytes used; anything else fails the pass.
TParamsStatus CheckParams(const TEncryptionParams& params);

// n from /Length (bits) and /V: /Length / 8 clamped to 5..16; 5 for V 1 or a missing /Length.
int32_t KeyLengthBytes(bool hasLength, int64_t lengthBits, int32_t V);

// The /P token as the signed 32-bit number of the standard: "-4", "4294967292" and
// "-4294967300" all give -4 (the value is taken modulo 2^32). Reading stops at the first
// character that is not a digit after an optional sign; no digit gives 0.
int32_t ParsePermissions(std::string_view token);

// The eight permission flags (/P bits 3, 4, 5, 6, 9, 10, 11, 12; bit 1 is the lowest).
struct TPermissionFlags {
  bool print = false;
  bool modify = false;
  bool copy = false;
  bool annotate = false;
  bool fillForms = false;
  bool accessibility = false;
  bool assemble = false;
  bool highQualityPrint = false;
};
TPermissionFlags PermissionFlagsFromP(int64_t P);
// The writer's /P: the eight flags, bits 1 and 2 clear, bits 7, 8 and 13 to 32 set, as a signed
// 32-bit number (-4 with every flag set, -3904 with none).
int32_t PermissionsValue(const TPermissionFlags& flags);

// The password bytes a revision expects from the dialog's text: for R 5 and up UTF-8 after
// SASLprep (the text unprepared when SASLprep refuses it), at most 127 bytes; below R 5 the text
// in Windows-1252 ("?" for characters it lacks), at most 32 bytes.
std::string PasswordBytesForRevision(std::u16string_view text, int32_t R);

enum class TPasswordKind { None, User, Owner };

struct TAuthResult {
  TParamsStatus status = TParamsStatus::Ok;   // not Ok: the dictionary is unusable, nothing tested
  TPasswordKind accepted = TPasswordKind::None;
  // The file key when accepted: n bytes for R 2 to 4, 32 bytes from R 5.
  Bytes fileKey;
  // R 2 to 4: the user password's bytes, as given or, for the owner password, read from /O
  // (algorithm 7). Empty from R 5, where the owner password does not reveal it.
  std::string userPassword;
};

// Tests one password (bytes as PasswordBytesForRevision makes them; longer ones are cut to the
// revision's limit) as the owner password first, then as the user password, for every revision.
// A password that is both is reported as Owner.
TAuthResult Authenticate(const TEncryptionParams& params, std::string_view password);

// ISO 32000-1 algorithm 2: the file key of a user password for R 2 to 4 (n bytes, with the FF
// bytes when metadata is not encrypted). Authenticate calls it; exposed for the writer and tests.
Bytes ComputeFileKeyR4(const TEncryptionParams& params, std::string_view userPassword);

// ISO 32000-2 algorithm 2.B: the 32-byte hash of a password (at most 127 bytes used), an 8-byte
// salt and, for the owner password, the 48 bytes of /U (empty for the user password).
std::array<uint8_t, 32> ComputeHashR6(std::string_view password, std::span<const uint8_t> salt,
                                      std::span<const uint8_t> userKey);

// Per-object key (algorithm 1) for R 2 to 4: MD5 of the file key, the object number's three and
// the generation's two lowest bytes and, for AES, the salt; RC4 keys are the first n + 5 bytes
// (at most 16), AES keys all 16.
Bytes ObjectKey(std::span<const uint8_t> fileKey, int32_t objectNumber, int32_t generation, bool aes);

// AES-CBC decryption of PDF data. ivFromData: the first 16 bytes are the IV (less data gives an
// empty result); otherwise the IV is zero and every byte is ciphertext. A final partial block of
// at least 16 bytes in all is decrypted by ciphertext stealing (the CS3 order: the partial
// block comes last); a remainder with no whole block before it is dropped. removePadding: when
// the result is a non-zero multiple of 16 bytes ending in k bytes of value k (k at most 16),
// they are dropped; a bad padding keeps every byte.
Bytes AesCbcDecrypt128(std::span<const uint8_t> key, std::span<const uint8_t> data,
                       bool ivFromData = true, bool removePadding = true);
Bytes AesCbcDecrypt256(std::span<const uint8_t> key, std::span<const uint8_t> data,
                       bool ivFromData = true, bool removePadding = true);

// A string of object (objectNumber, generation), decrypted with the file key of Authenticate:
// AES-128 (R below 5) or AES-256 (R 5 and up) when strings use AES, otherwise RC4.
Bytes DecryptString(const TEncryptionParams& params, std::span<const uint8_t> fileKey,
                    int32_t objectNumber, int32_t generation, std::span<const uint8_t> data);

// A stream's data decrypted in place; the length never changes. AES writes the plain bytes over
// the start and fills the rest with spaces; RC4 decrypts every byte. Returns how many bytes at
// the start are plain data (the length for RC4).
std::size_t DecryptStreamInPlace(const TEncryptionParams& params, std::span<const uint8_t> fileKey,
                                 int32_t objectNumber, int32_t generation, std::span<uint8_t> data);

// ---- writer side ----

// How a written file is encrypted: RC4 with revision 2 (40 bits) or 3 (40 to 128 bits), revision
// 4 with crypt filters (/CFM /V2 for RC4, /AESV2 for AES-128), or revision 6 (AES-256, /AESV3).
struct TEncryptionMethod {
  int32_t R = 2;
  int32_t keyBytes = 5;  // RC4: 5 to 16; AES-128: 16; AES-256: 32
  bool aes = false;
  bool operator==(const TEncryptionMethod&) const = default;
};

// The method of the security tab's choice: RC4 128 bits (revision 3) or 40 bits (revision 2).
TEncryptionMethod Rc4Method(bool bits128);
// The method that writes a file as strong as the one these values were read from: RC4 keeps its
// revision and key length; revision 4 with AES for strings or streams becomes AES-128 for both;
// revisions 5 and 6 become revision 6 (revision 5's single SHA-256 is the weaker password hash,
// deprecated by ISO 32000-2).
TEncryptionMethod MethodOfFile(const TEncryptionParams& params);
// The lowest header version that can carry the method ("1.4" is 14): 1.1 for revision 2, 1.4
// for 3, 1.5 for 4 with RC4, 1.6 for AES-128, 1.7 for AES-256.
int32_t MinimumVersionFor(const TEncryptionMethod& method);

struct TWriterSecurity {
  TEncryptionMethod method;
  int32_t R = 2;            // method.R
  int32_t V = 1;            // 1 (R 2), 2 (R 3), 4 (R 4), 5 (R 6)
  int32_t lengthBits = 40;  // /Length: method.keyBytes * 8
  int32_t P = 0;            // /P, written as this signed number
  Bytes O;                  // 32 bytes; R 6: 48
  Bytes U;                  // 32 bytes (from R 3 the 16-byte value and 16 zero bytes); R 6: 48
  Bytes OE, UE, Perms;      // R 6 only: 32, 32 and 16 bytes
  Bytes fileKey;            // method.keyBytes bytes
  Bytes id;                 // the ID bytes the key was made with (both /ID elements)
};

// New /O, /U, /P and file key (ISO 32000-1 algorithms 3, 2, 4 and 5; for revision 6 ISO 32000-2
// algorithms 8, 9 and 10 with a random file key and salts). The passwords are the bytes
// PasswordBytesForRevision gives for method.R; an empty owner password means the user password.
// id is the new document identifier (NewDocumentId). Metadata is always encrypted. Throws
// std::runtime_error when the system's random generator fails.
TWriterSecurity MakeWriterSecurity(std::string_view userPassword, std::string_view ownerPassword,
                                   const TPermissionFlags& permissions, const TEncryptionMethod& method, Bytes id);
// The same for RC4: revision 3 with 128 bits, else revision 2 with 40 bits.
TWriterSecurity MakeWriterSecurity(std::string_view userPassword, std::string_view ownerPassword,
                                   const TPermissionFlags& permissions, bool bits128, Bytes id);

// What carries an opened file's passwords, so that a save protects it again with the same two
// passwords although only one was given: /O and the user password's bytes for R 2 to 4 (the file
// key is made anew for the new /ID and /P), and for R 6 /O, /U, /OE, /UE and the file key, which
// bind neither /ID nor /P (/Perms is made anew). Only for a method MethodOfFile keeps unchanged.
struct TKeptPasswords {
  TEncryptionMethod method;
  Bytes O, U, OE, UE, fileKey;
  std::string userPassword;
};
// The kept values of a file opened with these values and that result; nothing for R 5, whose
// values do not fit the revision 6 it is written with.
std::optional<TKeptPasswords> KeepPasswords(const TEncryptionParams& params, const TAuthResult& auth);
// The writer's values from kept ones, with new permissions and identifier.
TWriterSecurity MakeWriterSecurity(const TKeptPasswords& kept, const TPermissionFlags& permissions, Bytes id);

// One string or stream of object (objectNumber, generation) encrypted for the written file: RC4
// keeps the length; AES gives a random 16-byte IV followed by the CBC ciphertext of the data
// padded to whole blocks (ISO 32000-1, 7.6.2), so also empty data becomes 32 bytes. Throws
// std::runtime_error when no IV can be made.
Bytes EncryptForWriter(const TWriterSecurity& security, int32_t objectNumber, int32_t generation,
                       std::span<const uint8_t> plain);

// 15 bytes from the system's cryptographic generator for a new /ID (30 hexadecimal digits).
// Throws std::runtime_error when the generator fails.
Bytes NewDocumentId();

// Encrypts (or decrypts: RC4 is symmetric) one string or stream of object (objectNumber,
// generation) in place with the RC4 object key; RC4 starts afresh for every call.
void EncryptObjectData(std::span<const uint8_t> fileKey, int32_t objectNumber, int32_t generation,
                       std::span<uint8_t> data);

}  // namespace vellumor::security
