// 1-bit bitmaps of the JBIG2 decoder and their combination, row by row. Bits beyond a bitmap's
// width stay 0, so decoders may read whole bytes of a row.
#include "images/Jbig2Bitmap.h"

#include <algorithm>
#include <cstring>

#include "core/Limits.h"

namespace vellumor::jbig2 {

// Bitmaps here are metered by a Ledger: the constructor reserves bytes with Hold before
// allocating, and whichever object ends up owning the pixels gives them back with Release. Compose
// clips a draw, charges it through Work, then picks a row loop specialised for the operator. That
// loop goes through the destination byte by byte, fetching source bits shifted into line and
// merging them under edge masks. Cut is a Replace draw into a new zeroed bitmap.
void Ledger::Hold(int64_t bytes) {
  // Subtracting live_ from the cap, rather than adding bytes to it, avoids overflow; a refused
  // request leaves live_ unchanged.
  if (bytes > std::min(liveCap_, limits::kMaxJbig2LiveBytes) - live_) throw LimitError("JBIG2 bitmaps exceed the memory limit");
  live_ += bytes;
}

void Ledger::Work(int64_t units) {
  if (units > std::min(allowed_, limits::kMaxJbig2WorkBytes) - work_) throw LimitError("JBIG2 decoding exceeds its work allowance");
  work_ += units;
}

void Ledger::Allow(int64_t units) {
  // INT64_MAX marks "no allowance yet". The first call restarts from 0, so Allow(500) then
  // Allow(200) gives 700, where the cap permits.
  if (allowed_ == INT64_MAX) allowed_ = 0;
  allowed_ = units > limits::kMaxJbig2WorkBytes - allowed_ ? limits::kMaxJbig2WorkBytes : allowed_ + units;
}

Bitmap::Bitmap(int64_t width, int64_t height, Ledger* ledger, bool fillOne) {
  // The margin of 31 also keeps the 32-bit width() + 7 in ComposeRows from overflowing.
  if (width < 0 || height < 0 || width > INT32_MAX - 31 || height > INT32_MAX)
    throw SegmentError("JBIG2 bitmap size out of range");
  const int64_t stride = Jbig2Stride(width);
  if (height > 0 && stride > limits::kMaxDecodedStreamBytes / height)
    throw SegmentError("JBIG2 bitmap too large");
  const int64_t bytes = stride * height;
  if (bytes > 0) {
    // Held before allocating, so a refusal costs no memory. A constructor that throws runs no
    // destructor, hence the explicit Release when calloc fails.
    if (ledger) ledger->Hold(bytes);
    data_.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1)));
    if (!data_) {
      if (ledger) ledger->Release(bytes);
      throw SegmentError("no memory for a JBIG2 bitmap");
    }
    ledger_ = ledger;
  }
  width_ = static_cast<int32_t>(width);
  height_ = static_cast<int32_t>(height);
  stride_ = static_cast<int32_t>(stride);
  if (fillOne) Fill(true);
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : data_(std::move(other.data_)), width_(other.width_), height_(other.height_), stride_(other.stride_),
      ledger_(other.ledger_) {
  other.width_ = other.height_ = other.stride_ = 0;
  other.ledger_ = nullptr;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  if (this != &other) {
    // Must come before the fields change: bytes() still has to measure the old pixels.
    if (ledger_ && data_) ledger_->Release(bytes());
    data_ = std::move(other.data_);
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
    ledger_ = other.ledger_;
    other.width_ = other.height_ = other.stride_ = 0;
    other.ledger_ = nullptr;
  }
  return *this;
}

Bitmap::~Bitmap() {
  if (ledger_ && data_) ledger_->Release(bytes());
}

void Bitmap::Fill(bool one) {
  if (!data_) return;
  if (!one) {
    std::memset(data_.get(), 0, static_cast<size_t>(bytes()));
    return;
  }
  const int32_t full = width_ >> 3;
  // The leading width & 7 bits set: width 13 gives full = 1 and last = 0xF8, five pixels.
  const uint8_t last = static_cast<uint8_t>(0xFF00u >> (width_ & 7));
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* row = Row(y);
    std::memset(row, 0xFF, static_cast<size_t>(full));
    std::memset(row + full, 0, static_cast<size_t>(stride_ - full));
    // With no partial byte, row[full] may lie past the row: at width 32 it is byte 4 of a 4-byte
    // row.
    if (width_ & 7) row[full] = last;
  }
}

namespace {

// 8 source bits starting at bit o of a row of n bytes; bits outside the row read 0.
inline uint8_t Fetch8(const uint8_t* s, int64_t n, int64_t o) {
  // The shift rounds down, so o = -3 gives b = -1 and sh = 5: three 0 bits, then the first five of
  // s[0].
  const int64_t b = o >> 3;
  const int sh = static_cast<int>(o & 7);
  const unsigned hi = (b >= 0 && b < n) ? s[b] : 0u;
  if (sh == 0) return static_cast<uint8_t>(hi);
  const unsigned lo = (b + 1 >= 0 && b + 1 < n) ? s[b + 1] : 0u;
  return static_cast<uint8_t>((hi << sh) | (lo >> (8 - sh)));
}

// Bits where m is 0 keep d; And gets this by forcing v to 1 there.
template <ComposeOp op>
inline uint8_t Apply(uint8_t d, uint8_t v, uint8_t m) {
  unsigned r;
  if constexpr (op == ComposeOp::Or) r = d | (v & m);
  else if constexpr (op == ComposeOp::And) r = d & (v | static_cast<uint8_t>(~m));
  else if constexpr (op == ComposeOp::Xor) r = d ^ (v & m);
  else if constexpr (op == ComposeOp::Xnor) r = (d & ~m) | (~(d ^ v) & m);
  else r = (d & ~m) | (v & m);
  return static_cast<uint8_t>(r);
}

// Combines n bits of source row s from bit sx into destination row d from bit dx.
template <ComposeOp op>
void ComposeRow(uint8_t* d, int64_t dx, const uint8_t* s, int64_t sbytes, int64_t sx, int64_t n) {
  const int64_t end = dx + n;
  const int64_t first = dx >> 3, last = (end - 1) >> 3;
  const int64_t shift = sx - dx;  // source bit = destination bit + shift
  for (int64_t j = first; j <= last; ++j) {
    // For dx = 3 and n = 10 the masks are 0x1F and 0xF8, five bits each. When first equals last,
    // both cut the same byte. n must be at least 1, which Compose's early return ensures.
    uint8_t m = 0xFF;
    if (j == first) m = static_cast<uint8_t>(m & (0xFFu >> (dx & 7)));
    if (j == last && (end & 7)) m = static_cast<uint8_t>(m & (0xFF00u >> (end & 7)));
    const int64_t o = j * 8 + shift;
    const uint8_t v = (o & 7) == 0 && o >= 0 && (o >> 3) < sbytes ? s[o >> 3] : Fetch8(s, sbytes, o);
    d[j] = Apply<op>(d[j], v, m);
  }
}

template <ComposeOp op>
void ComposeRows(Bitmap& dst, const Bitmap& src, int64_t x0, int64_t y0, int64_t sx, int64_t sy, int64_t w,
                 int64_t h) {
  const int64_t sbytes = (src.width() + 7) / 8;
  for (int64_t r = 0; r < h; ++r)
    ComposeRow<op>(dst.Row(static_cast<int32_t>(y0 + r)), x0, src.Row(static_cast<int32_t>(sy + r)), sbytes, sx, w);
}

}  // namespace

void Bitmap::Compose(const Bitmap& src, int64_t x, int64_t y, ComposeOp op) {
  // Clip the source rectangle to this bitmap.
  const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(x + src.width(), width_), y1 = std::min<int64_t>(y + src.height(), height_);
  // Charged before the early return, so a draw clipped away entirely still costs the minimum. A
  // visible 20 x 10 area counts 3 x 10 = 30 units, or the minimum if greater.
  if (ledger_)
    ledger_->Work(x0 < x1 && y0 < y1 ? std::max(limits::kJbig2MinDrawCost, (x1 - x0 + 7) / 8 * (y1 - y0))
                                     : limits::kJbig2MinDrawCost);
  if (x0 >= x1 || y0 >= y1) return;
  const int64_t sx = x0 - x, sy = y0 - y, w = x1 - x0, h = y1 - y0;
  switch (op) {
    case ComposeOp::Or: ComposeRows<ComposeOp::Or>(*this, src, x0, y0, sx, sy, w, h); break;
    case ComposeOp::And: ComposeRows<ComposeOp::And>(*this, src, x0, y0, sx, sy, w, h); break;
    case ComposeOp::Xor: ComposeRows<ComposeOp::Xor>(*this, src, x0, y0, sx, sy, w, h); break;
    case ComposeOp::Xnor: ComposeRows<ComposeOp::Xnor>(*this, src, x0, y0, sx, sy, w, h); break;
    case ComposeOp::Replace: ComposeRows<ComposeOp::Replace>(*this, src, x0, y0, sx, sy, w, h); break;
  }
}

Bitmap Bitmap::Cut(int64_t x, int64_t y, int64_t width, int64_t height, Ledger* ledger) const {
  Bitmap out(width, height, ledger);
  // Negating the offset brings pixel (x, y) to (0, 0). The work is charged to the ledger passed
  // in, not to this bitmap's own.
  out.Compose(*this, -x, -y, ComposeOp::Replace);
  return out;
}

}  // namespace vellumor::jbig2
