// Undo snapshots packed as the writer packs page content. A command that rewrites many pages
// (the repair) snapshots each new content, and the save after it packs that same content again:
// packed once at the writer's level, the snapshot's bytes serve the save as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "document/PageRec.h"

namespace vellumor {

class TDocument;

// While one lives, SaveForUndo of `doc` on this thread packs at zlib's default level, as the
// writer does, instead of the fastest one.
class TSavePackedSnapshots {
 public:
  explicit TSavePackedSnapshots(const TDocument& doc);
  ~TSavePackedSnapshots();
  TSavePackedSnapshots(const TSavePackedSnapshots&) = delete;
  TSavePackedSnapshots& operator=(const TSavePackedSnapshots&) = delete;

  // True when a scope for doc lives on this thread.
  static bool Active(const TDocument& doc);

 private:
  const TDocument& doc_;
  const TSavePackedSnapshots* outer_;  // the scope this one stands in for on this thread
};

// The page's newest undo snapshot when its bytes are exactly what packing the page's content at
// zlib's default level gives (checked by unpacking it), else nullptr.
const std::vector<uint8_t>* SnapshotPackedAsSaved(const TPageRec& page);

}  // namespace vellumor
