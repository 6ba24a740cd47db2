// Bytes that copies of one record share until one of them changes them. A document may draw
// hundreds of copies of one form (separate objects with the same stream): each keeps the same
// decoded content, so they hold one block instead of hundreds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace vellumor {

class TSharedBytes {
 public:
  TSharedBytes() = default;
  // Copies share the bytes; reading never copies them.
  TSharedBytes(const TSharedBytes&) = default;
  TSharedBytes& operator=(const TSharedBytes&) = default;
  // A moved-from holder is empty, not left pointing at bytes it no longer keeps alive.
  TSharedBytes(TSharedBytes&& other) noexcept { *this = std::move(other); }
  TSharedBytes& operator=(TSharedBytes&& other) noexcept {
    if (this == &other) return *this;
    owner_ = std::move(other.owner_);
    own_ = std::exchange(other.own_, nullptr);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }

  TSharedBytes& operator=(std::vector<uint8_t> bytes);

  // size bytes at data, kept alive by owner (a block that holds them among others).
  static TSharedBytes View(std::shared_ptr<const void> owner, const uint8_t* data, size_t size);

  const uint8_t* data() const { return own_ ? own_->data() : data_; }
  size_t size() const { return own_ ? own_->size() : size_; }
  bool empty() const { return size() == 0; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size(); }
  uint8_t operator[](size_t i) const { return data()[i]; }
  operator std::vector<uint8_t>() const { return {begin(), end()}; }  // NOLINT(google-explicit-constructor): a copy

  // The bytes to change in place, in a vector of this holder's own: shared bytes are copied first,
  // so the other holders keep theirs.
  std::vector<uint8_t>& Mutable();

  template <typename It>
  void assign(It first, It last) {
    *this = std::vector<uint8_t>(first, last);
  }
  void assign(std::initializer_list<uint8_t> bytes) { *this = std::vector<uint8_t>(bytes); }
  void resize(size_t n) {
    if (n != size()) Mutable().resize(n);
  }
  void clear() { *this = TSharedBytes(); }

  bool SharesBytesWith(const TSharedBytes& other) const { return owner_ && data() == other.data() && owner_ == other.owner_; }

 private:
  std::shared_ptr<const void> owner_;
  std::vector<uint8_t>* own_ = nullptr;  // owner_'s vector, when the bytes are one
  const uint8_t* data_ = nullptr;        // else the bytes in owner_'s block
  size_t size_ = 0;
};

// Blocks for many contents made in one go that stay (the renamed contents of a document's forms):
// carved from blocks of 2 MB in huge pages, which cost one page fault where blocks of their own
// would cost one per 4 KB. A block is given back once no content in it is held. The first
// contents go into a smaller heap block, so a document of a few small forms keeps no huge page.
class TBytesArena {
 public:
  // `size` bytes that fill(uint8_t* at) writes, all of them.
  template <typename Fill>
  TSharedBytes Make(size_t size, Fill&& fill) {
    if (size == 0) return {};
    if (size > kLargest) {
      std::vector<uint8_t> own(size);
      fill(own.data());
      TSharedBytes bytes;
      bytes = std::move(own);
      return bytes;
    }
    uint8_t* at = Take(size);
    fill(at);
    return TSharedBytes::View(block_, at, size);
  }

 private:
  static constexpr size_t kHugeBlock = size_t{2} << 20;
  static constexpr size_t kFirstBlock = size_t{256} << 10;
  static constexpr size_t kLargest = size_t{256} << 10;  // larger contents get a vector of their own

  uint8_t* Take(size_t size);

  std::shared_ptr<uint8_t> block_;
  size_t used_ = 0, capacity_ = 0, made_ = 0;
};

}  // namespace vellumor
