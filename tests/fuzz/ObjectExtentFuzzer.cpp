// The save's reading of a kept object's extent and of the references in it, on any bytes: the
// end found must lie within the limit, the stream data inside the object, and nothing may be
// read outside the buffer.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "writer/ObjectExtent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // A copy of exactly the input's size, so a read past it is seen by the sanitizer.
  std::vector<uint8_t> bytes(data, data + size);
  const auto limit = static_cast<int32_t>(size);
  const vellumor::TObjectExtent x = vellumor::FindObjectExtent(
      bytes.data(), 0, limit, [](int32_t obj, int32_t) -> std::optional<int64_t> { return obj % 97; });
  if (x.found) {
    if (x.end < x.bodystart || x.end > limit) std::abort();
    if (x.stream && (x.datastart < x.bodystart || x.datalength < 0 || x.datastart + x.datalength > limit)) std::abort();
    vellumor::ForEachReference(bytes.data(), x.bodystart, x.stream ? x.datastart : x.end, [](int32_t, int32_t) {});
  }
  return 0;
}
