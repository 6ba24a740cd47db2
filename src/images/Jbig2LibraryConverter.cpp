// libjbig2dec in-process. Its allocations go through an allocator that counts live bytes (each
// block carries its size in a header) and all bytes ever allocated, and refuses past either cap,
// so a hostile stream can neither take all memory nor keep the library decoding ever new symbols
// from exhausted data (it does not stop there itself); the library treats a refused allocation
// as a fatal error of the segment.
#include "images/Jbig2LibraryConverter.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/Limits.h"
#include "images/Jbig2Library.h"
#include "images/Jbig2Segments.h"

namespace vellumor {

namespace {

struct CappedAllocator {
  Jbig2Allocator base;  // first: the library hands this pointer back
  int64_t live = 0;
  int64_t total = 0;
  int64_t budget = 0;
  // Takes size more bytes, or refuses.
  bool Take(size_t size) {
    if (size > static_cast<size_t>(limits::kMaxJbig2LiveBytes - live) || size > static_cast<size_t>(budget - total))
      return false;
    live += static_cast<int64_t>(size);
    total += static_cast<int64_t>(size);
    return true;
  }
};

// Room for the block size, keeping malloc's alignment.
constexpr size_t kHeader = alignof(std::max_align_t);

CappedAllocator* Owner(Jbig2Allocator* a) { return reinterpret_cast<CappedAllocator*>(a); }

void* Alloc(Jbig2Allocator* a, size_t size) {
  CappedAllocator* c = Owner(a);
  if (size > SIZE_MAX - kHeader || !c->Take(size)) return nullptr;
  auto* p = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!p) {
    c->live -= static_cast<int64_t>(size);
    return nullptr;
  }
  std::memcpy(p, &size, sizeof size);
  return p + kHeader;
}

void Free(Jbig2Allocator* a, void* p) {
  if (!p) return;
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  size_t size;
  std::memcpy(&size, block, sizeof size);
  Owner(a)->live -= static_cast<int64_t>(size);
  std::free(block);
}

void* Realloc(Jbig2Allocator* a, void* p, size_t size) {
  if (!p) return Alloc(a, size);
  CappedAllocator* c = Owner(a);
  auto* block = static_cast<unsigned char*>(p) - kHeader;
  size_t old;
  std::memcpy(&old, block, sizeof old);
  if (size > SIZE_MAX - kHeader || (size > old && !c->Take(size - old))) return nullptr;
  auto* q = static_cast<unsigned char*>(std::realloc(block, size + kHeader));
  if (!q) {
    if (size > old) c->live -= static_cast<int64_t>(size - old);
    return nullptr;
  }
  std::memcpy(q, &size, sizeof size);
  if (size < old) c->live -= static_cast<int64_t>(old - size);
  return q + kHeader;
}

void Quiet(void*, const char*, Jbig2Severity, uint32_t) {}

// False when a text region claims more symbol instances than its data can hold (T.88 7.4.3.1):
// the library would loop over them all.
bool InstanceCountsFit(std::span<const uint8_t> data, bool mayHaveHeader) {
  bool fit = true;
  jbig2::ForEachSegment(data, mayHaveHeader, [&](const jbig2::SegmentHeader& h, std::span<const uint8_t> d) {
    if (h.type != 4 && h.type != 6 && h.type != 7) return;
    try {
      jbig2::ByteReader in(d);
      jbig2::ReadRegionInfo(in);
      const uint16_t flags = in.U16();
      if (flags & 1) in.U16();                      // Huffman table selections
      if ((flags & 2) && !(flags & 0x8000)) in.U32();  // refinement AT pixels
      const int64_t instances = in.U32();
      if (instances > limits::kMaxJbig2InstancesPerByte * static_cast<int64_t>(d.size()) + limits::kJbig2SpareInstances)
        fit = false;
    } catch (const jbig2::SegmentError&) {
      // Too short to say: the library finds out.
    }
  });
  return fit;
}

}  // namespace

bool Jbig2LibraryDecode(std::span<const uint8_t> first, std::span<const uint8_t> second, bool withGlobals,
                        int64_t width, int64_t height, const Jbig2PageSink& sink) {
  if (!InstanceCountsFit(first, !withGlobals) || (withGlobals && !InstanceCountsFit(second, false))) return false;
  CappedAllocator alloc{{Alloc, Free, Realloc}};
  const int64_t w = std::clamp<int64_t>(width, 0, INT32_MAX), h = std::clamp<int64_t>(height, 0, INT32_MAX);
  alloc.budget = limits::Jbig2MemoryBudget((w + 7) / 8 * h,
                                            static_cast<int64_t>(std::min<size_t>(first.size() + second.size(), INT32_MAX)));
  Jbig2GlobalCtx* globals = nullptr;
  if (withGlobals) {
    Jbig2Ctx* g = jbig2_ctx_new(&alloc.base, JBIG2_OPTIONS_EMBEDDED, nullptr, Quiet, nullptr);
    if (!g) return false;
    jbig2_data_in(g, first.data(), first.size());
    globals = jbig2_make_global_ctx(g);
  }
  Jbig2Ctx* ctx = jbig2_ctx_new(&alloc.base, withGlobals ? JBIG2_OPTIONS_EMBEDDED : static_cast<Jbig2Options>(0),
                                globals, Quiet, nullptr);
  bool ok = false;
  if (ctx) {
    const std::span<const uint8_t> page = withGlobals ? second : first;
    jbig2_data_in(ctx, page.data(), page.size());
    Jbig2Image* image = jbig2_page_out(ctx);
    if (!image) {
      // A page stream without its end-of-page segment, as PDF writers often leave it.
      jbig2_complete_page(ctx);
      image = jbig2_page_out(ctx);
    }
    if (image) {
      if (image->width > 0 && image->height > 0 && image->width <= INT32_MAX && image->height <= INT32_MAX) {
        sink(static_cast<int32_t>(image->width), static_cast<int32_t>(image->height), image->stride, image->data);
        ok = true;
      }
      jbig2_release_page(ctx, image);
    }
    jbig2_ctx_free(ctx);
  }
  if (globals) jbig2_global_ctx_free(globals);
  return ok;
}

dib convertbwdecno2(std::span<const uint8_t> first, std::span<const uint8_t> second, int32_t flag, int64_t width,
                    int64_t height) {
  dib d;
  Jbig2LibraryDecode(first, second, flag == 1, width, height,
                     [&](int32_t w, int32_t h, int64_t stride, const uint8_t* rows) {
                       newdib(d, w, h, 1);
                       if (!d.poi) return;
                       const size_t rowBytes = static_cast<size_t>(w + 7) / 8;
                       const uint8_t last = static_cast<uint8_t>(0xFF00u >> ((w & 7) ? (w & 7) : 8));
                       for (int32_t y = 0; y < h; ++y) {
                         const uint8_t* src = rows + y * stride;
                         uint8_t* dst = DibRow(d, h - 1 - y);
                         for (size_t i = 0; i < rowBytes; ++i) dst[i] = static_cast<uint8_t>(~src[i]);
                         dst[rowBytes - 1] &= last;
                       }
                     });
  return d;
}

}  // namespace vellumor
