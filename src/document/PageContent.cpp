#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "document/PageRec.h"

namespace vellumor {

bool TPageContent::Pack(bool assaved) {
  // Held packed already: it stays at the level it was packed at (bytes packed at the fastest
  // level are not the writer's, which then packs the content itself).
  if (Packed()) return true;
  if (!buf_ || buf_.use_count() > 1 || buf_->empty()) return false;
  const std::vector<uint8_t>& bytes = *buf_;
  // A stream at the default level packs exactly as compress2 does, which is how the writer packs a
  // page's content up to a megabyte (longer, the writer packs in pieces; either is one valid
  // stream of the same bytes, which the save writes as they are). Written through a small room: the worst case's room for a long page was the
  // peak of the command packing it. Out of memory or a zlib failure keeps the content whole: it is
  // still right.
  z_stream z{};
  if (deflateInit(&z, assaved ? Z_DEFAULT_COMPRESSION : Z_BEST_SPEED) != Z_OK) return false;
  auto packed = std::make_shared<TPacked>();
  bool good = true;
  try {
    std::vector<uint8_t> room(std::min<size_t>(deflateBound(&z, static_cast<uLong>(bytes.size())), size_t{1} << 18));
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
      z.next_out = room.data();
      z.avail_out = static_cast<uInt>(room.size());
      const int status = deflate(&z, Z_FINISH);
      packed->bytes.insert(packed->bytes.end(), room.begin(),
                           room.begin() + static_cast<std::ptrdiff_t>(room.size() - z.avail_out));
      if (status == Z_STREAM_END) break;
      if ((status != Z_OK && status != Z_BUF_ERROR) || (status == Z_BUF_ERROR && z.avail_out != 0)) {
        good = false;
        break;
      }
    }
    if (good && packed->bytes.capacity() > packed->bytes.size()) packed->bytes.shrink_to_fit();
  } catch (const std::bad_alloc&) {
    good = false;
  }
  deflateEnd(&z);
  if (!good) return false;
  packed->size = bytes.size();
  packed->assaved = assaved;
  packed_ = std::move(packed);
  buf_.reset();
  return true;
}

void TPageContent::AssignPacked(std::vector<uint8_t>&& bytes, size_t size) {
  auto packed = std::make_shared<TPacked>();
  packed->bytes = std::move(bytes);
  packed->size = size;
  packed->assaved = true;
  packed_ = std::move(packed);
  buf_.reset();
  stamp_ = NextStamp();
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

bool TPageContent::FindInPieces(size_t overlap,
                                const std::function<bool(std::string_view piece, bool last)>& look) const {
  auto view = [](const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
  };
  if (buf_) return look(view(buf_->data(), buf_->size()), true);
  if (!packed_) return look(std::string_view(), true);
  // A piece of a quarter of a megabyte: a long page (two megabytes and more) was unpacked whole
  // here for every font the save asked about.
  constexpr size_t kPieceBytes = size_t{1} << 18;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
  struct TEnd {
    z_stream& z;
    ~TEnd() { inflateEnd(&z); }
  } end{z};
  std::vector<uint8_t> room(kPieceBytes + overlap);
  z.next_in = const_cast<Bytef*>(packed_->bytes.data());
  z.avail_in = static_cast<uInt>(packed_->bytes.size());
  size_t kept = 0;
  for (;;) {
    z.next_out = room.data() + kept;
    z.avail_out = static_cast<uInt>(room.size() - kept);
    const int status = inflate(&z, Z_NO_FLUSH);
    // The bytes were packed here: a stream that does not inflate to its end is memory gone bad.
    if (status != Z_OK && status != Z_STREAM_END) throw std::bad_alloc();
    const size_t filled = room.size() - z.avail_out;
    const bool last = status == Z_STREAM_END;
    if (look(view(room.data(), filled), last)) return true;
    if (last) return false;
    kept = std::min(overlap, filled);
    std::memmove(room.data(), room.data() + filled - kept, kept);
  }
}

}  // namespace vellumor
