#include "core/LargeBlocks.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace vellumor {
namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

bool FromSystem(std::size_t bytes) { return bytes >= kHugePageBytes; }

// A whole number of huge pages: the kernel places such mappings on a huge-page boundary. The
// address sanitizer watches heap blocks only, so there the block gets a poisoned tail of at
// least one byte, and a read past the end is still reported.
std::size_t MappedBytes(std::size_t bytes) {
  const std::size_t wanted = bytes + (kAddressSanitizer ? 1 : 0);
  return (wanted + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

}  // namespace

void* AllocateBlock(std::size_t bytes) noexcept {
  if (bytes == 0) return nullptr;
  if (!FromSystem(bytes)) return ::operator new(bytes, std::nothrow);
  if (bytes > SIZE_MAX - kHugePageBytes) return nullptr;
  void* block = mmap(nullptr, MappedBytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  madvise(block, MappedBytes(bytes), MADV_HUGEPAGE);  // a machine without huge pages says no
  ASAN_POISON_MEMORY_REGION(static_cast<uint8_t*>(block) + bytes, MappedBytes(bytes) - bytes);
  return block;
}

void* AllocateZeroedBlock(std::size_t bytes) noexcept {
  void* block = AllocateBlock(bytes);
  if (block && !FromSystem(bytes)) std::memset(block, 0, bytes);  // anonymous mappings are zero
  return block;
}

void FreeBlock(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (FromSystem(bytes)) {
    ASAN_UNPOISON_MEMORY_REGION(block, MappedBytes(bytes));
    munmap(block, MappedBytes(bytes));
  }
  else
    ::operator delete(block);
}

void PoisonBytes(const void* at, std::size_t bytes) noexcept { ASAN_POISON_MEMORY_REGION(at, bytes); }

void UnpoisonBytes(const void* at, std::size_t bytes) noexcept { ASAN_UNPOISON_MEMORY_REGION(at, bytes); }

bool TByteBlock::Allocate(std::size_t size) {
  clear();
  if (size == 0) return true;
  data_ = static_cast<uint8_t*>(AllocateBlock(size));
  if (!data_) return false;
  size_ = capacity_ = size;
  return true;
}

bool TByteBlock::Assign(const std::vector<uint8_t>& bytes) {
  if (!Allocate(bytes.size())) return false;
  if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
  return true;
}

void TByteBlock::clear() {
  FreeBlock(data_, capacity_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

}  // namespace vellumor
