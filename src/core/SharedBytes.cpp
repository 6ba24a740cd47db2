#include "core/SharedBytes.h"

#include <new>

#include "core/LargeBlocks.h"

namespace vellumor {

TSharedBytes& TSharedBytes::operator=(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return *this = TSharedBytes();
  auto own = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  own_ = own.get();
  owner_ = std::move(own);
  data_ = nullptr;
  size_ = 0;
  return *this;
}

TSharedBytes TSharedBytes::View(std::shared_ptr<const void> owner, const uint8_t* data, size_t size) {
  TSharedBytes bytes;
  if (size == 0) return bytes;
  bytes.owner_ = std::move(owner);
  bytes.data_ = data;
  bytes.size_ = size;
  return bytes;
}

std::vector<uint8_t>& TSharedBytes::Mutable() {
  if (!own_ || owner_.use_count() > 1) *this = std::vector<uint8_t>(begin(), end());
  if (!own_) {
    // Still empty: a vector of its own all the same.
    auto own = std::make_shared<std::vector<uint8_t>>();
    own_ = own.get();
    owner_ = std::move(own);
  }
  return *own_;
}

namespace {

// Contents start on this boundary; with the address sanitizer a poisoned gap follows each, so a
// read past one's end is still reported.
constexpr size_t kAlign = 16;
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kGap = kAlign;
#else
constexpr size_t kGap = 0;
#endif

}  // namespace

uint8_t* TBytesArena::Take(size_t size) {
  const size_t room = (size + kAlign - 1) / kAlign * kAlign + kGap;
  if (!block_ || capacity_ - used_ < room) {
    const size_t bytes = made_ == 0 ? kFirstBlock : kHugeBlock;
    auto* raw = static_cast<uint8_t*>(AllocateBlock(bytes));
    if (!raw) throw std::bad_alloc();
    PoisonBytes(raw, bytes);
    block_ = std::shared_ptr<uint8_t>(raw, [bytes](uint8_t* p) {
      UnpoisonBytes(p, bytes);
      FreeBlock(p, bytes);
    });
    used_ = 0;
    capacity_ = bytes;
  }
  uint8_t* at = block_.get() + used_;
  UnpoisonBytes(at, size);
  used_ += room;
  made_ += size;
  return at;
}

}  // namespace vellumor
