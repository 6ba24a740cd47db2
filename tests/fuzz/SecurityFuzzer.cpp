// Fuzzes the security handler with encryption values of any length and any revision: the first
// three bytes pick R (0 to 7), the crypt choices and /Length; then come length-prefixed /O, /U,
// /OE, /UE, /ID and password fields, and the rest is data for the string, stream and AES paths.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/StandardSecurity.h"
#include "FuzzCheck.h"

using fuzzcheck::Check;

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  std::span<const uint8_t> Field() {
    if (pos >= size) return {};
    size_t n = data[pos++];
    n = std::min(n, size - pos);
    std::span<const uint8_t> out(data + pos, n);
    pos += n;
    return out;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor::security;
  if (size < 3) return 0;
  TEncryptionParams params;
  params.R = data[0] % 8;
  params.stringsUseAes = data[1] & 1;
  params.streamsUseAes = data[1] & 2;
  params.encryptMetadata = !(data[1] & 4);
  params.V = (data[1] >> 3) % 6;
  params.keyLength = KeyLengthBytes(data[2] != 0, static_cast<int8_t>(data[2]) * 4, params.V);
  Reader in{data, size, 3};
  auto field = [&in] {
    auto f = in.Field();
    return Bytes(f.begin(), f.end());
  };
  params.O = field();
  params.U = field();
  params.OE = field();
  params.UE = field();
  params.id = field();
  auto pw = in.Field();
  std::string password(pw.begin(), pw.end());
  Bytes rest(data + in.pos, data + size);

  TAuthResult auth = Authenticate(params, password);
  Check(auth.status == CheckParams(params));
  Check(auth.accepted == TPasswordKind::None || !auth.fileKey.empty());
  Bytes key = auth.fileKey;
  if (key.empty()) key.assign(params.R >= 5 ? 32 : static_cast<size_t>(params.keyLength), 0x5A);

  Bytes plain = DecryptString(params, key, 7, 0, rest);
  Check(plain.size() <= rest.size());
  Bytes stream = rest;
  size_t n = DecryptStreamInPlace(params, key, 7, 0, stream);
  Check(stream.size() == rest.size() && n <= stream.size());
  Bytes key16(16, 1), key32(32, 2);
  Check(AesCbcDecrypt128(key16, rest).size() <= rest.size());
  Check(AesCbcDecrypt256(key32, rest, false, false).size() == rest.size() / 16 * 16 +
        (rest.size() >= 16 ? rest.size() % 16 : 0));
  ParsePermissions(std::string(rest.begin(), rest.end()));
  std::u16string text;
  for (size_t k = 0; k + 1 < rest.size(); k += 2) text.push_back(static_cast<char16_t>(rest[k] << 8 | rest[k + 1]));
  Check(PasswordBytesForRevision(text, params.R).size() <= (params.R >= 5 ? 127u : 32u));
  return 0;
}
