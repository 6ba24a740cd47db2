// Growing the heap ahead of a large model built of many small blocks.
#pragma once

#include <cstddef>

namespace vellumor {

// After KeepFreedHeapMemory, before a model of about `bytes` is built of many small blocks: the
// heap grows by that much at once in huge pages, so the blocks to come find their memory there
// instead of faulting in one small page at a time. At most 96 MB; nothing without
// KeepFreedHeapMemory or under the address sanitizer.
void PrepareHeapFor(std::size_t bytes) noexcept;

}  // namespace vellumor
