#include <zlib.h>

#include <memory>
#include <new>
#include <vector>

#include "document/PageRec.h"

namespace vellumor {

bool TPageContent::Pack() {
  if (Packed()) return true;
  if (!buf_ || buf_.use_count() > 1 || buf_->empty()) return false;
  const std::vector<uint8_t>& bytes = *buf_;
  // compress2 at the default level is exactly how the writer packs a page's content.
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<uint8_t> room;
  try {
    room.resize(length);
  } catch (const std::bad_alloc&) {
    return false;  // the content stays whole: it is still right
  }
  if (compress2(room.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return false;
  auto packed = std::make_shared<TPacked>();
  packed->bytes.assign(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(length));
  packed->size = bytes.size();
  packed_ = std::move(packed);
  buf_.reset();
  return true;
}

namespace {

std::shared_ptr<std::vector<uint8_t>> UnpackedBytes(const std::vector<uint8_t>& packed, size_t size) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(size);
  uLongf length = static_cast<uLongf>(size);
  // The bytes were packed here from a buffer of this size: anything else is memory gone bad.
  if (uncompress(bytes->data(), &length, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || length != size)
    throw std::bad_alloc();
  return bytes;
}

}  // namespace

void TPageContent::Unpack() const {
  buf_ = UnpackedBytes(packed_->bytes, packed_->size);
  packed_.reset();
}

std::shared_ptr<const std::vector<uint8_t>> TPageContent::Peek() const {
  if (buf_) return buf_;
  if (packed_) return UnpackedBytes(packed_->bytes, packed_->size);
  static const auto empty = std::make_shared<const std::vector<uint8_t>>();
  return empty;
}

}  // namespace vellumor
