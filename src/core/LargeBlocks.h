// Memory for large buffers: the bytes of an opened file and the big record lists.
//
// Blocks of 2 MB and more come straight from the system and ask for transparent huge pages, so
// filling them costs a page fault per 2 MB rather than one per 4 KB: on a virtual machine, where
// page faults are dear, those faults were most of the time a large opening took. Smaller blocks
// come from the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellumor {

// An uninitialised block of `bytes`; nullptr when memory ran out (or bytes is 0).
void* AllocateBlock(std::size_t bytes) noexcept;
// The same for a block of which only the start is written soon: without huge pages, whose first
// touch clears 2 MB (on a virtual machine several milliseconds each). FreeBlock releases it.
void* AllocateSparseBlock(std::size_t bytes) noexcept;
// The same with every byte 0. A block from the system comes zeroed and is not written here, so
// pages nobody writes later cost nothing.
void* AllocateZeroedBlock(std::size_t bytes) noexcept;
// Releases a block AllocateBlock or AllocateZeroedBlock gave for the same number of bytes.
void FreeBlock(void* block, std::size_t bytes) noexcept;

// The same for blocks that come and go in a few sizes, such as the surfaces a page is drawn on at
// each repaint: a freed block of 2 MB or more waits, a few at a time, for the next request of its
// size, which then costs no page faults. Contents undefined.
void* AllocateRecycledBlock(std::size_t bytes) noexcept;
// Frees a block AllocateRecycledBlock gave for the same number of bytes, or keeps it for reuse.
void RecycleBlock(void* block, std::size_t bytes) noexcept;

// Called first thing in main: freed heap memory stays with the process for the next request
// instead of going back to the system at each free. Every repaint of a page builds and frees
// the same lists of the page's objects; given back, their memory came again as fresh pages whose
// faults cost as much as the drawing. The heap's next 64 MB asks for transparent huge pages, for
// the same faults the first time memory is used (outside the address sanitizer).
void KeepFreedHeapMemory() noexcept;

// For a block carved into smaller ones: marks bytes the address sanitizer reports a use of, or
// makes them usable again. Nothing without the sanitizer.
void PoisonBytes(const void* at, std::size_t bytes) noexcept;
void UnpoisonBytes(const void* at, std::size_t bytes) noexcept;

// A byte buffer in such a block, for the bytes of an opened file. The contents of a new size
// are undefined until written.
class TByteBlock {
 public:
  TByteBlock() = default;
  TByteBlock(const TByteBlock&) = delete;
  TByteBlock& operator=(const TByteBlock&) = delete;
  ~TByteBlock() { clear(); }

  // Room for `size` bytes, the earlier contents gone; false when memory ran out (then empty).
  bool Allocate(std::size_t size);
  // Keeps the first `size` bytes (no more than there are).
  void Truncate(std::size_t size) {
    if (size < size_) size_ = size;
  }
  // A copy of `bytes`; false when memory ran out (then empty).
  bool Assign(const std::vector<uint8_t>& bytes);
  void clear();

  uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }

 private:
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace vellumor
