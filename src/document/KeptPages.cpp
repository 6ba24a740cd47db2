#include "document/KeptPages.h"

#include <zlib.h>

#include <new>

#include "core/Filters.h"

namespace vellumor {

void TKeptPages::PackUnshared() {
  for (; settled_ < kept_.size(); ++settled_) {
    TKept& k = kept_[settled_];
    // Still held by a page (its own, unchanged, or others showing the same streams): keeping it
    // costs nothing more.
    if (k.packed || k.content.Shared() || k.content.empty()) continue;
    const std::vector<uint8_t>& bytes = k.content.Bytes();
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> zipped(length);
    // Out of memory or a zlib failure keeps the content whole: it is still right.
    if (compress2(zipped.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_SPEED) != Z_OK)
      continue;
    zipped.resize(length);
    zipped.shrink_to_fit();
    k.zipped = std::move(zipped);
    k.packed = true;
    k.content.clear();
  }
}

std::vector<uint8_t> TKeptPages::Unpacked(const TKept& k) {
  std::vector<uint8_t> bytes;
  if (!InflateBuffer(k.zipped.data(), k.zipped.size(), k.zipped.size() * 4, bytes)) throw std::bad_alloc();
  return bytes;
}

}  // namespace vellumor
