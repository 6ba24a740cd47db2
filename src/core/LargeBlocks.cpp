#include "core/LargeBlocks.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>

#include "core/HeapPreparation.h"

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
#define VELLUMOR_LARGEBLOCKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLUMOR_LARGEBLOCKS_ASAN 1
#endif
#endif
#ifdef VELLUMOR_LARGEBLOCKS_ASAN
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

bool FromSystem(std::size_t bytes) { return bytes >= kHugePageBytes; }

// Makes [at, at + bytes) usable for the address sanitizer again. Clearing its markings writes one
// byte per eight of memory: for the large, mostly untouched blocks (the translation table's is
// 96 MB) that was a good share of every process's start and exit. Where the markings fill whole
// pages, those pages go back to the system instead and read as zero (unmarked) when next touched.
void ClearMarkings(const void* at, std::size_t bytes) {
#ifdef VELLUMOR_LARGEBLOCKS_ASAN
  std::size_t scale = 0, offset = 0;
  __asan_get_shadow_mapping(&scale, &offset);
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t span = page << scale;  // the memory one page of markings describes
  const auto begin = reinterpret_cast<uintptr_t>(at);
  const uintptr_t end = begin + bytes;
  const uintptr_t inner = (begin + span - 1) / span * span;
  const uintptr_t innerEnd = end / span * span;
  // A few pages are written as fast as they are given back.
  if (innerEnd <= inner || innerEnd - inner < 16 * span) {
    ASAN_UNPOISON_MEMORY_REGION(at, bytes);
    return;
  }
  ASAN_UNPOISON_MEMORY_REGION(at, inner - begin);
  ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<const void*>(innerEnd), end - innerEnd);
  if (madvise(reinterpret_cast<void*>((inner >> scale) + offset), (innerEnd - inner) >> scale, MADV_DONTNEED) != 0)
    ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<const void*>(inner), innerEnd - inner);
#else
  ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#endif
}

// A whole number of huge pages: the kernel places such mappings on a huge-page boundary. The
// address sanitizer watches heap blocks only, so there the block gets a poisoned tail of at
// least one byte, and a read past the end is still reported.
std::size_t MappedBytes(std::size_t bytes) {
  const std::size_t wanted = bytes + (kAddressSanitizer ? 1 : 0);
  return (wanted + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

}  // namespace

namespace {

void* MapBlock(std::size_t bytes, bool hugepages) noexcept {
  if (bytes == 0) return nullptr;
  if (!FromSystem(bytes)) return ::operator new(bytes, std::nothrow);
  if (bytes > SIZE_MAX - kHugePageBytes) return nullptr;
  void* block = mmap(nullptr, MappedBytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  if (hugepages) madvise(block, MappedBytes(bytes), MADV_HUGEPAGE);  // a machine without huge pages says no
  ASAN_POISON_MEMORY_REGION(static_cast<uint8_t*>(block) + bytes, MappedBytes(bytes) - bytes);
  return block;
}

}  // namespace

void* AllocateBlock(std::size_t bytes) noexcept { return MapBlock(bytes, true); }

void* AllocateSparseBlock(std::size_t bytes) noexcept { return MapBlock(bytes, false); }

void* AllocateZeroedBlock(std::size_t bytes) noexcept {
  void* block = AllocateBlock(bytes);
  if (block && !FromSystem(bytes)) std::memset(block, 0, bytes);  // anonymous mappings are zero
  return block;
}

void FreeBlock(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (FromSystem(bytes)) {
    ClearMarkings(block, MappedBytes(bytes));
    munmap(block, MappedBytes(bytes));
  }
  else
    ::operator delete(block);
}

namespace {

// Freed blocks kept for reuse: a page at two zooms, or a page and a transparency layer.
constexpr std::size_t kRecycledBlocks = 3;
constexpr std::size_t kRecycledBytes = std::size_t{64} << 20;

struct TRecycled {
  void* block = nullptr;
  std::size_t mapped = 0;
};

std::mutex recycledlock;
TRecycled recycled[kRecycledBlocks];  // the most recently freed first

}  // namespace

void* AllocateRecycledBlock(std::size_t bytes) noexcept {
  if (!FromSystem(bytes) || bytes > SIZE_MAX - kHugePageBytes) return AllocateBlock(bytes);
  const std::size_t mapped = MappedBytes(bytes);
  {
    std::lock_guard<std::mutex> hold(recycledlock);
    for (std::size_t i = 0; i < kRecycledBlocks; ++i) {
      if (!recycled[i].block || recycled[i].mapped != mapped) continue;
      void* block = recycled[i].block;
      for (std::size_t k = i; k + 1 < kRecycledBlocks; ++k) recycled[k] = recycled[k + 1];
      recycled[kRecycledBlocks - 1] = TRecycled{};
      ClearMarkings(block, bytes);
      return block;
    }
  }
  return AllocateBlock(bytes);
}

void RecycleBlock(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  const std::size_t mapped = MappedBytes(bytes);
  if (!FromSystem(bytes) || mapped > kRecycledBytes / 2) {
    FreeBlock(block, bytes);
    return;
  }
  ASAN_POISON_MEMORY_REGION(block, mapped);  // a use after the free is still reported
  TRecycled dropped[kRecycledBlocks];
  {
    std::lock_guard<std::mutex> hold(recycledlock);
    // The new block goes first; the oldest ones go while the kept bytes pass the limit.
    std::size_t total = mapped, kept = 1, ndropped = 0;
    TRecycled next[kRecycledBlocks] = {TRecycled{block, mapped}};
    for (const TRecycled& r : recycled) {
      if (!r.block) continue;
      if (kept < kRecycledBlocks && total + r.mapped <= kRecycledBytes) {
        next[kept++] = r;
        total += r.mapped;
      } else {
        dropped[ndropped++] = r;
      }
    }
    std::copy(std::begin(next), std::end(next), std::begin(recycled));
  }
  for (const TRecycled& r : dropped) {
    if (!r.block) continue;
    ClearMarkings(r.block, r.mapped);
    munmap(r.block, r.mapped);
  }
}

namespace {
bool heapkept = false;

#if defined(__GLIBC__)
// The heap's next 64 MB in transparent huge pages: a page's objects, its decoded content and the
// text written from them fill it with a fault per 2 MB instead of one per 4 KB, which on a
// virtual machine cost more than the work itself. Only address space is taken here; memory comes
// as it is first written, 2 MB at a time.
void AskHugePagesForHeap() noexcept {
  constexpr std::size_t kHugeHeap = std::size_t{64} << 20;
  constexpr int kDefaultTopPad = 128 << 10;
  const auto start = reinterpret_cast<uintptr_t>(sbrk(0));
  // A block larger than the heap's free top grows it by kHugeHeap beyond the block, which goes
  // back at once.
  mallopt(M_TOP_PAD, static_cast<int>(kHugeHeap));
  void* grow = std::malloc(mallinfo2().keepcost + 1);
  std::free(grow);
  mallopt(M_TOP_PAD, kDefaultTopPad);
  const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
  // Only a heap that grew where it was (not in a mapping of its own) is known to lie there.
  if (!grow || start == static_cast<uintptr_t>(-1) || end == static_cast<uintptr_t>(-1) || end < start + kHugeHeap)
    return;
  const uintptr_t begin = (end - kHugeHeap + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const uintptr_t stop = end & ~(kHugePageBytes - 1);
  if (stop > begin) madvise(reinterpret_cast<void*>(begin), stop - begin, MADV_HUGEPAGE);
}
#endif
}  // namespace

void KeepFreedHeapMemory() noexcept {
#if defined(__GLIBC__)
  // Blocks below 32 MB come from the heap and are reused there; up to 128 MB of free heap is kept.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  heapkept = true;
  if (!kAddressSanitizer) AskHugePagesForHeap();
#endif
}

void PrepareHeapFor(std::size_t bytes) noexcept {
#if defined(__GLIBC__)
  if (!heapkept || kAddressSanitizer) return;
  // Pieces below the mapping threshold come from the top of the heap one after the other; freed,
  // they join the top again and stay (below the trim threshold).
  constexpr std::size_t kPiece = std::size_t{16} << 20, kMost = std::size_t{96} << 20;
  void* held[kMost / kPiece];
  std::size_t count = 0;
  for (std::size_t left = std::min(bytes, kMost); left >= kHugePageBytes && count < std::size(held);) {
    const std::size_t size = std::min(left, kPiece);
    auto* piece = static_cast<char*>(std::malloc(size));
    if (!piece) break;
    held[count++] = piece;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(piece) + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(piece) + size) & ~(kHugePageBytes - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    for (std::size_t at = 0; at < size; at += 4096) static_cast<volatile char*>(piece)[at] = 0;
    left -= size;
  }
  while (count > 0) std::free(held[--count]);
#else
  (void)bytes;
#endif
}

void PoisonBytes(const void* at, std::size_t bytes) noexcept { ASAN_POISON_MEMORY_REGION(at, bytes); }

void UnpoisonBytes(const void* at, std::size_t bytes) noexcept { ClearMarkings(at, bytes); }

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
