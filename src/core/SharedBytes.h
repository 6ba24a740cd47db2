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

  // Copies share the block; reading never copies it.
  TSharedBytes(const TSharedBytes&) = default;
  TSharedBytes(TSharedBytes&&) noexcept = default;
  TSharedBytes& operator=(const TSharedBytes&) = default;
  TSharedBytes& operator=(TSharedBytes&&) noexcept = default;

  TSharedBytes& operator=(std::vector<uint8_t> bytes) {
    if (bytes.empty())
      block_.reset();
    else
      block_ = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    return *this;
  }

  const std::vector<uint8_t>& Bytes() const { return block_ ? *block_ : Empty(); }
  operator const std::vector<uint8_t>&() const { return Bytes(); }  // NOLINT(google-explicit-constructor): reads as the vector

  const uint8_t* data() const { return Bytes().data(); }
  size_t size() const { return block_ ? block_->size() : 0; }
  bool empty() const { return size() == 0; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size(); }
  uint8_t operator[](size_t i) const { return (*block_)[i]; }

  // The bytes to change in place: a shared block is copied first, so the other holders keep theirs.
  std::vector<uint8_t>& Mutable() {
    if (!block_)
      block_ = std::make_shared<std::vector<uint8_t>>();
    else if (block_.use_count() > 1)
      block_ = std::make_shared<std::vector<uint8_t>>(*block_);
    return *block_;
  }

  template <typename It>
  void assign(It first, It last) {
    *this = std::vector<uint8_t>(first, last);
  }
  void assign(std::initializer_list<uint8_t> bytes) { *this = std::vector<uint8_t>(bytes); }
  void resize(size_t n) {
    if (n != size()) Mutable().resize(n);
  }
  void clear() { block_.reset(); }

  bool SharesBlockWith(const TSharedBytes& other) const { return block_ && block_ == other.block_; }

 private:
  static const std::vector<uint8_t>& Empty() {
    static const std::vector<uint8_t> none;
    return none;
  }

  std::shared_ptr<std::vector<uint8_t>> block_;
};

}  // namespace vellumor
