// Fuzzes the compound-file reader: the input is a whole file. Every stream the directory lists
// is read; what comes back is never larger than the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "platform/storage/CompoundFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vellumor::storage::TCompoundFile cf;
  if (!cf.Open(std::vector<uint8_t>(data, data + size))) return 0;
  std::vector<uint8_t> out;
  for (const auto& item : cf.List()) {
    if (!item.stream) continue;
    if (cf.ReadEntry(item.entry, out)) fuzzcheck::Check(out.size() <= size);
  }
  cf.OpenStream(u"WordDocument", out);
  return 0;
}
