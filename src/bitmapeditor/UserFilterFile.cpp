/*
 * Converts the user's filters between a list in memory and the bytes of their file. Reading loads
 * the whole file and hands it to ParseUserFilters; writing builds all bytes with
 * SerializeUserFilters before the target is touched. The offsets in the parser and the order of
 * the Put calls describe the same record and must change together.
 */
#include "bitmapeditor/UserFilterFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/AtomicOutput.h"

namespace vellumor {

namespace {

int32_t ReadInt32(const uint8_t* p) {
  // Built from single bytes, so the machine's byte order does not matter; the unsigned casts keep
  // the shift by 24 from overflowing a signed int.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void PutInt32(std::vector<uint8_t>& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(u >> shift));
}

// 257 units: the text up to its first zero (at most 256 units kept).
std::u16string ReadName(const uint8_t* p) {
  std::u16string s;
  for (size_t i = 0; i < kUserFilterNameUnits; ++i) {
    const auto c = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

void PutName(std::vector<uint8_t>& out, const std::u16string& s) {
  // `<=` makes this 257 units, or 514 bytes, and the last one is always zero however long the name
  // is.
  for (size_t i = 0; i <= kUserFilterNameUnits; ++i) {
    // Longer names are cut; a zero inside a name ends it, as the reader takes it.
    const char16_t c = i < std::min(s.size(), kUserFilterNameUnits) ? s[i] : u'\0';
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
}

}  // namespace

std::optional<std::vector<filtertype>> ParseUserFilters(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4 || ReadInt32(bytes.data()) != kUserFilterSignature) return std::nullopt;
  std::vector<filtertype> filters;
  // A file that ends after its signature is an empty list, not a failure.
  if (bytes.size() < 8) return filters;
  const int32_t count = ReadInt32(bytes.data() + 4);
  // With a count of 5 but only 2280 bytes, (2280 - 8) / 1136 leaves 2 filters. A negative count
  // gives none, and bytes beyond the last record taken are ignored.
  const size_t held = (bytes.size() - 8) / kUserFilterRecord;
  const size_t n = count > 0 ? std::min(static_cast<size_t>(count), held) : 0;
  filters.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* r = bytes.data() + 8 + i * kUserFilterRecord;
    filtertype f;
    f.fxdiv = ReadInt32(r);
    f.fxbias = ReadInt32(r + 4);
    for (size_t k = 0; k < 25; ++k) f.fxmatrix[k] = ReadInt32(r + 8 + 4 * k);
    // The name starts after two numbers and 25 weights, 8 + 100 = 108; the description follows 514
    // bytes later at 622 and ends the record at 1136.
    f.name = ReadName(r + 108);
    f.describtion = ReadName(r + 622);
    filters.push_back(std::move(f));
  }
  return filters;
}

std::vector<uint8_t> SerializeUserFilters(const std::vector<filtertype>& filters) {
  std::vector<uint8_t> out;
  out.reserve(8 + filters.size() * kUserFilterRecord);
  PutInt32(out, kUserFilterSignature);
  PutInt32(out, static_cast<int32_t>(filters.size()));
  for (const filtertype& f : filters) {
    PutInt32(out, f.fxdiv);
    PutInt32(out, f.fxbias);
    for (int32_t w : f.fxmatrix) PutInt32(out, w);
    PutName(out, f.name);
    PutName(out, f.describtion);
  }
  return out;
}

std::optional<std::vector<filtertype>> ReadUserFilterFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return ParseUserFilters(bytes);
}

bool WriteUserFilterFile(const std::filesystem::path& file, const std::vector<filtertype>& filters,
                         std::string* error) {
  const std::vector<uint8_t> bytes = SerializeUserFilters(filters);
  TAtomicOutput out;
  // Each step runs only if the one before it succeeded, so Commit is never reached after a failed
  // write.
  const bool ok = out.Open(file) && out.Write(bytes.data(), bytes.size()) && out.Commit();
  if (!ok && error) *error = out.error();
  return ok;
}

}  // namespace vellumor
