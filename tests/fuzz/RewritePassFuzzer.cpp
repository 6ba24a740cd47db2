// The rewriting pass on arbitrary bytes: reading must end without reading outside the buffer,
// whatever the cross-reference data, object streams or encryption dictionary say, and the
// writer must turn whatever store came out into a file (plain, or encrypted when the input asks:
// RC4, or an encrypted input's own method and passwords as a save keeps them).
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/RewritePass.h"

using vellumor::TRewritePass;

namespace {

const std::filesystem::path& OutputFile() {
  static const std::filesystem::path path = [] {
    std::filesystem::path folder = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                      : std::filesystem::temp_directory_path();
    return folder / ("vellumor-rewrite-fuzz-" + std::to_string(::getpid()) + ".pdf");
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TRewritePass pass;
  int asked = 0;
  // One wrong password, then the one the seed files use, then Cancel.
  const int result = pass.DecryptPDFData(std::vector<uint8_t>(data, data + size),
                                         [&](bool) -> std::optional<std::u16string> {
                                           ++asked;
                                           if (asked == 1) return u"wrong";
                                           if (asked == 2) return u"u";
                                           return std::nullopt;
                                         });
  if (result != 1 || pass.busy()) return 0;
  pass.encobjs.ForEachStored([](size_t, const vellumor::TEncObj& row) {
    if (row.streamstart >= 0 &&
        (row.streamlength < 0 ||
         static_cast<int64_t>(row.streamstart) + row.streamlength > static_cast<int64_t>(row.data.size())))
      __builtin_trap();
  });
  vellumor::TRewriteWriteOptions options;
  options.encrypt = size % 2 == 1;
  options.userPassword = std::u16string(u"u");  // assigning the literal trips GCC 12's false -Wrestrict
  options.bit128 = size % 4 == 1;
  const vellumor::TRewriteSecurity& found = pass.securityValues();
  if (found.encrypted && size % 3 != 0) {
    options.method = found.method;
    if (size % 3 == 1) options.keep = found.kept;
  }
  try {
    pass.WritePDFFile(OutputFile(), options);
  } catch (const std::ios_base::failure&) {
  }
  std::error_code ec;
  std::filesystem::remove(OutputFile(), ec);
  return 0;
}
