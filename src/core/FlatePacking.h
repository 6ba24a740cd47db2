// Packing a stream as the writer does: one zlib stream at zlib's default level. A buffer of a
// megabyte or less is packed exactly as compress2 packs it. A longer one is packed in pieces of
// 64 KB on several threads: each piece is raw deflate primed with the 32 KB before it (so it
// packs nearly as tightly as one stream would), every piece but the last ends on a byte boundary
// (a sync flush), and the pieces joined under one zlib header and the combined Adler-32 sum make
// one valid stream. The bytes depend only on the input, not on the threads or how it was fed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vellumor {

// Input up to this long is packed as compress2 packs it; longer input in pieces.
inline constexpr size_t kFlateWholeBytes = size_t{1} << 20;

// Packs data[0, n) into out (replacing it); false when packing failed.
bool FlatePack(const uint8_t* data, size_t n, std::vector<uint8_t>& out);

// Packs input that is still being written, giving the same bytes as FlatePack of all of it: each
// piece is packed on a worker as soon as the input reaches past its end. Fed bytes must stay where
// they are, unchanged, until Finish returns, except the first Settled() bytes: those are packed
// and may go.
class TFlatePackingWhileWriting {
 public:
  // early: the caller expects more than kFlateWholeBytes, so pieces are packed from the first on
  // rather than once the input passes that; input that stays below it is still packed whole, and
  // Settled() is 0 until it passes. Dropping the packer drops what waits to be packed.
  explicit TFlatePackingWhileWriting(bool early = false);
  ~TFlatePackingWhileWriting();
  TFlatePackingWhileWriting(const TFlatePackingWhileWriting&) = delete;
  TFlatePackingWhileWriting& operator=(const TFlatePackingWhileWriting&) = delete;

  void Feed(const uint8_t* data, size_t n);
  // How many bytes from the start of the input are packed for good: the writer need not keep them.
  size_t Settled();
  // Waits for the workers: the packed bytes of everything fed, empty when packing failed. A piece
  // a worker could not pack is packed again on the calling thread (std::bad_alloc when memory is
  // short): its input is still there, as nothing past Settled() may have gone.
  std::vector<uint8_t> Finish();

  struct TState;

 private:
  std::unique_ptr<TState> state_;
};

}  // namespace vellumor
