// Undo snapshots packed as the writer packs page content. A command that rewrites many pages
// (the repair) snapshots each new content, and the save after it packs that same content again:
// packed once at the writer's level, the snapshot's bytes serve the save as they are.
//
// That packing costs more than regenerating the page, and each page's is independent of the
// others', so it runs on a few worker threads while the calling thread goes on to the next page.
// A worker borrows the content's buffer and returns the packed bytes; the page record is
// only ever touched on the calling thread, which takes the bytes into the level (waiting for
// them) before anything reads that level, and at the latest when the scope ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "document/PageRec.h"

namespace vellumor {

class TDocument;

// One snapshot's content on its way through a worker.
struct TPendingSnapshot {
  // The content's buffer, lent (not copied: a page changed meanwhile takes a copy of its own
  // first), and how many of its bytes; let go once packed, kept when the packing failed.
  TPageContent input;
  size_t length = 0;
  std::vector<uint8_t> packed;  // what the worker made of them
  size_t slot = 0;              // the page's level the bytes belong to
  bool ok = false;              // written before done is set
  std::atomic<bool> done{false};
};

// Packs data[0, n) into out as compress2 at the default level does; false when it failed.
using TSnapshotPacker = std::function<bool(const uint8_t* data, size_t n, std::vector<uint8_t>& out)>;

// While one lives, SaveForUndo of `doc` on this thread packs at zlib's default level, as the
// writer does, instead of the fastest one, on worker threads. A scope inside another for the same
// document hands its snapshots to the outer one's workers.
class TSavePackedSnapshots {
 public:
  // packer stands in for zlib on the workers (a test makes it fail); a packing that failed there
  // is done again on the calling thread when the level takes its bytes.
  explicit TSavePackedSnapshots(TDocument& doc, TSnapshotPacker packer = {});
  // Waits for the workers and gives every page of the document its packed level.
  ~TSavePackedSnapshots();
  TSavePackedSnapshots(const TSavePackedSnapshots&) = delete;
  TSavePackedSnapshots& operator=(const TSavePackedSnapshots&) = delete;

  // True when a scope for doc lives on this thread.
  static bool Active(const TDocument& doc);
  // True when a scope for doc on this thread packs on threads: a content may then be packed
  // while it is written (TFlatePackingWhileWriting) and offered.
  static bool PacksWhileWriting(const TDocument& doc);
  // Makes page's level `slot` from the first n bytes of its content: the bytes offered for exactly
  // that content when there are, else handed to a worker when the scope for doc has any, else
  // packed at once. False when no scope for doc lives on this thread.
  static bool Pack(const TDocument& doc, TPageRec& page, size_t slot, size_t n);
  // The page's whole content, as it is now, packed already (as it was written): its next level
  // takes these bytes. Any other level made first drops them.
  static void Offer(const TDocument& doc, const TPageRec& page, std::vector<uint8_t> packed);

  class TWorkers;

 private:
  struct TOffered {
    const TPageRec* page = nullptr;
    const uint8_t* data = nullptr;  // the content the bytes were packed from
    size_t size = 0;
    std::vector<uint8_t> packed;
  };

  TDocument& doc_;
  const TSavePackedSnapshots* outer_;  // the scope this one stands in for on this thread
  std::unique_ptr<TWorkers> workers_;  // only the outermost scope of a document has them
  mutable TOffered offered_;           // the outermost scope's
};

// Gives the page's level that a worker packs its bytes, waiting for the worker if it is not done.
void SettleUndoSnapshot(TPageRec& page);

// The page's newest undo snapshot when its bytes are exactly what packing the page's content at
// zlib's default level gives (checked by unpacking it), else nullptr.
const std::vector<uint8_t>* SnapshotPackedAsSaved(TPageRec& page);

// SnapshotPackedAsSaved of each page (nullptr for a null entry). The snapshots are settled on
// the calling thread, then checked on a few threads: unpacking a book's pages one after the
// other took a sixth of its save.
std::vector<const std::vector<uint8_t>*> SnapshotsPackedAsSaved(const std::vector<TPageRec*>& pages);

}  // namespace vellumor
