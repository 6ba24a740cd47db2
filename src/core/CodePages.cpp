#include "core/CodePages.h"

#include <iconv.h>

#include <cerrno>
#include <map>

#include "core/CodePage1252.h"

namespace vellumor {

namespace {

// One converter per code page, opened on first use and kept while the thread lives (the
// interpreter converts run by run); nullptr for a code page iconv does not know.
class TConverters {
 public:
  TConverters() = default;
  TConverters(const TConverters&) = delete;
  TConverters& operator=(const TConverters&) = delete;
  ~TConverters() {
    for (auto& [codepage, cd] : converters_)
      if (cd) iconv_close(cd);
  }
  iconv_t For(int32_t codepage) {
    auto it = converters_.find(codepage);
    if (it != converters_.end()) return it->second;
    const std::string name = "CP" + std::to_string(codepage);
    iconv_t cd = iconv_open("UTF-16LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = nullptr;
    converters_.emplace(codepage, cd);
    return cd;
  }

 private:
  std::map<int32_t, iconv_t> converters_;
};

iconv_t ConverterFor(int32_t codepage) {
  thread_local TConverters converters;
  return converters.For(codepage);
}

}  // namespace

std::u16string MultiByteToWide(int32_t codepage, std::string_view bytes) {
  if (codepage == 1252 || bytes.empty()) return FromCp1252(bytes);
  iconv_t cd = ConverterFor(codepage);
  if (!cd) return FromCp1252(bytes);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::u16string out;
  out.reserve(bytes.size());
  char* in = const_cast<char*>(bytes.data());
  size_t inleft = bytes.size();
  char buf[256];
  while (inleft > 0) {
    char* outp = buf;
    size_t outleft = sizeof buf;
    const size_t r = iconv(cd, &in, &inleft, &outp, &outleft);
    for (char* p = buf; p + 1 < outp; p += 2)
      out.push_back(static_cast<char16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8)));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An undefined or cut-off sequence: one "?" for its first byte, then go on after it.
      out.push_back(u'?');
      ++in;
      --inleft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace vellumor
