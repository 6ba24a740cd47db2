#include "images/BilevelInflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

namespace vellumor {

namespace {

// Smaller pictures fit the inflater's reused scratch block, where the ordinary way costs little;
// narrow rows would keep zlib off its fast loop (it wants 258 bytes of room).
constexpr int64_t kDirectFromBytes = int64_t{1} << 20;
constexpr int64_t kDirectFromRowBytes = 258;

int64_t BilevelRowBytes(int32_t width) { return (static_cast<int64_t>(width) + 7) / 8; }

class TRowInflater {
 public:
  TRowInflater(const uint8_t* input, size_t length) : input_(input), length_(length) {}
  TRowInflater(const TRowInflater&) = delete;
  TRowInflater& operator=(const TRowInflater&) = delete;
  ~TRowInflater() {
    if (ready_) inflateEnd(&zs_);
  }

  bool Start() {
    ready_ = inflateInit(&zs_) == Z_OK;
    return ready_;
  }

  // Fills to[0, room) completely; false when the stream ends, stops or fails first.
  bool Fill(uint8_t* to, size_t room) {
    while (room > 0) {
      if (last_ != Z_OK) return false;
      last_ = Step(to, room);
    }
    return last_ == Z_OK || last_ == Z_STREAM_END;
  }

  // Whether the stream ends here without a byte more: its end marker, or its data stops (a cut
  // stream counts as whole, as the ordinary inflation has it).
  bool EndsHere() {
    if (last_ == Z_STREAM_END) return true;
    if (last_ != Z_OK) return false;
    uint8_t probe[64];
    uint8_t* to = probe;
    size_t room = sizeof probe;
    // Calls that only read (an empty block, the checksum) write nothing and go on.
    do last_ = Step(to, room);
    while (last_ == Z_OK && room == sizeof probe);
    return room == sizeof probe && (last_ == Z_STREAM_END || last_ == Z_BUF_ERROR);
  }

 private:
  // One call of zlib into room > 0 bytes at to; to and room move past what it wrote.
  int Step(uint8_t*& to, size_t& room) {
    if (zs_.avail_in == 0 && fed_ < length_) {
      const size_t chunk = std::min<size_t>(length_ - fed_, UINT_MAX);
      zs_.next_in = const_cast<Bytef*>(input_ + fed_);
      zs_.avail_in = static_cast<uInt>(chunk);
      fed_ += chunk;
    }
    const auto give = static_cast<uInt>(std::min<size_t>(room, UINT_MAX));
    zs_.next_out = to;
    zs_.avail_out = give;
    const int ret = inflate(&zs_, Z_NO_FLUSH);
    const size_t wrote = give - zs_.avail_out;
    to += wrote;
    room -= wrote;
    return ret;
  }

  const uint8_t* input_;
  size_t length_;
  size_t fed_ = 0;
  z_stream zs_{};
  bool ready_ = false;
  int last_ = Z_OK;
};

}  // namespace

bool WorthInflatingBilevelDirectly(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  const int64_t row = BilevelRowBytes(width);
  return row >= kDirectFromRowBytes && row * height >= kDirectFromBytes;
}

bool InflateBilevelRows(const uint8_t* input, size_t length, int32_t width, int32_t height, dib& di) {
  FreeDib(di);
  if (!input || length == 0 || width <= 0 || height <= 0) return false;
  try {
    TRowInflater z(input, length);
    if (!z.Start()) return false;
    newdib(di, width, height, 1);
    if (!di.poi) return false;
    const auto row = static_cast<size_t>(BilevelRowBytes(width));
    bool whole = true;
    for (int32_t y = 0; y < height && whole; ++y) whole = z.Fill(DibRow(di, height - 1 - y), row);
    if (whole && z.EndsHere()) return true;
  } catch (const std::bad_alloc&) {
  }
  FreeDib(di);
  return false;
}

}  // namespace vellumor
