// The 1-bit bitmaps of the JBIG2 decoder and the row operations that combine them: regions,
// symbols, patterns and the page. Rows run top to bottom, eight pixels to a byte with the leftmost
// in the most significant bit, each row padded to a multiple of 4 bytes (the stride of a 1-bit
// device-independent bitmap, so a page becomes a picture by copying rows). 1 is black.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace vellumor::jbig2 {

// A segment that cannot be decoded (damaged or unsupported data). The decoder drops that
// segment and goes on with the next.
struct SegmentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A limit of Limits.h was reached: the whole decode ends without a page.
struct LimitError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What one decode holds and does, against kMaxJbig2LiveBytes and its work allowance.
class Ledger {
 public:
  Ledger() = default;
  explicit Ledger(int64_t liveCap) : liveCap_(liveCap) {}
  void Hold(int64_t bytes);  // throws LimitError past the live cap (at most kMaxJbig2LiveBytes)
  void Release(int64_t bytes) { live_ -= bytes; }
  void Work(int64_t units);  // throws LimitError past the allowance
  // Raises the allowance, never beyond kMaxJbig2WorkBytes.
  void Allow(int64_t units);
  int64_t live() const { return live_; }

 private:
  int64_t live_ = 0;
  int64_t liveCap_ = INT64_MAX;
  int64_t work_ = 0;
  int64_t allowed_ = INT64_MAX;  // unlimited outside a decode
};

// Combination operators of T.88 6.4.10 and 7.4.1.5, by their numbers in the file.
enum class ComposeOp : uint8_t { Or = 0, And = 1, Xor = 2, Xnor = 3, Replace = 4 };

class Bitmap {
 public:
  Bitmap() = default;
  // width x height pixels, all 0 (all 1 with fillOne). Throws SegmentError for a size beyond
  // kMaxDecodedStreamBytes or without memory, LimitError when the ledger refuses it.
  Bitmap(int64_t width, int64_t height, Ledger* ledger, bool fillOne = false);
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(Bitmap&& other) noexcept;
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  ~Bitmap();

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t stride() const { return stride_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  uint8_t* Row(int32_t y) { return data_.get() + static_cast<int64_t>(y) * stride_; }
  const uint8_t* Row(int32_t y) const { return data_.get() + static_cast<int64_t>(y) * stride_; }
  const uint8_t* data() const { return data_.get(); }
  int64_t bytes() const { return static_cast<int64_t>(stride_) * height_; }

  // Outside the bitmap reads 0 and writes nothing.
  int GetPixel(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return (Row(static_cast<int32_t>(y))[x >> 3] >> (7 - (x & 7))) & 1;
  }
  void SetPixel(int64_t x, int64_t y, int value) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t& b = Row(static_cast<int32_t>(y))[x >> 3];
    const uint8_t m = static_cast<uint8_t>(0x80u >> (x & 7));
    b = value ? static_cast<uint8_t>(b | m) : static_cast<uint8_t>(b & ~m);
  }
  void Fill(bool one);

  // Stops reporting to the ledger (the bitmap outlives the decode that made it).
  void DetachLedger() {
    if (ledger_ && data_) ledger_->Release(bytes());
    ledger_ = nullptr;
  }

  // Draws src with its top-left pixel at (x, y), clipped to this bitmap.
  void Compose(const Bitmap& src, int64_t x, int64_t y, ComposeOp op);
  // A copy of the width x height rectangle at (x, y); pixels outside this bitmap are 0.
  Bitmap Cut(int64_t x, int64_t y, int64_t width, int64_t height, Ledger* ledger) const;

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, Free> data_;
  int32_t width_ = 0, height_ = 0, stride_ = 0;
  Ledger* ledger_ = nullptr;
};

// Row bytes of a bitmap width pixels wide.
inline int64_t Jbig2Stride(int64_t width) { return (width + 31) / 32 * 4; }

}  // namespace vellumor::jbig2
