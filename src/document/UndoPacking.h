// Undo snapshots packed as the writer packs page content. A command that rewrites many pages
// (the repair) snapshots each new content, and the save after it packs that same content again:
// packed once at the writer's level, the snapshot's bytes serve the save as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/PageRec.h"

namespace vellumor {

class TDocument;

// While one lives, SaveForUndo of `doc` on this thread packs the new snapshots at zlib's default
// level, a batch of pages at a time on a few threads. A waiting snapshot reads as an empty level
// (the writer then packs the content itself); it is put in place when its batch is full, at the
// page's next SaveForUndo and when the scope ends.
class TSavePackedSnapshots {
 public:
  explicit TSavePackedSnapshots(TDocument& doc);
  ~TSavePackedSnapshots();
  TSavePackedSnapshots(const TSavePackedSnapshots&) = delete;
  TSavePackedSnapshots& operator=(const TSavePackedSnapshots&) = delete;

  class TPacker;

 private:
  std::unique_ptr<TPacker> packer_;
};

// The page's newest undo snapshot when its bytes are exactly what packing the page's content at
// zlib's default level gives (checked by unpacking it), else nullptr.
const std::vector<uint8_t>* SnapshotPackedAsSaved(const TPageRec& page);

}  // namespace vellumor
