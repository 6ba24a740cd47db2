// Per-page undo. Each page keeps up to 20 snapshots of its state (content compressed with zlib,
// annotation copies, boxes, selected annotation); `undopages` records the order of the undoable
// snapshots across pages. A snapshot holds a state, not a change: the interpreter takes one at
// the start of every interpretation, so the newest level is the current state and Undo returns
// to the level before it.
#include <zlib.h>

#include <algorithm>

#include "document/Document.h"
#include "core/Filters.h"

namespace vellumor {

namespace {

// Every interpretation takes a snapshot, painting included, so the fastest level: the content
// of a page of text shrinks nearly as well, in a fraction of the time. One stream serves every
// snapshot of the thread: setting a stream up costs more than packing a page (its tables are
// allocated and cleared each time), and a command that snapshots hundreds of pages paid that
// for each. A reset stream packs exactly as a new one does.
class TUndoDeflater {
 public:
  TUndoDeflater() { ready_ = deflateInit(&z_, Z_BEST_SPEED) == Z_OK; }
  ~TUndoDeflater() {
    if (ready_) deflateEnd(&z_);
  }
  TUndoDeflater(const TUndoDeflater&) = delete;
  TUndoDeflater& operator=(const TUndoDeflater&) = delete;

  // The packed bytes of data[0, n) into out; empty when packing failed.
  void Pack(const uint8_t* data, uLong n, std::vector<uint8_t>& out) {
    out.assign(compressBound(n), 0);
    if (!ready_ || deflateReset(&z_) != Z_OK) {
      out.clear();
      return;
    }
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(n);
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z_, Z_FINISH) != Z_STREAM_END) {
      out.clear();
      return;
    }
    out.resize(static_cast<size_t>(z_.total_out));
  }

 private:
  z_stream z_{};
  bool ready_ = false;
};

void Compress(const std::vector<uint8_t>& content, int32_t length, std::vector<uint8_t>& out) {
  const uLong n = static_cast<uLong>(std::clamp<int64_t>(length, 0, static_cast<int64_t>(content.size())));
  thread_local TUndoDeflater deflater;
  deflater.Pack(content.data(), n, out);
  out.shrink_to_fit();  // the room for the worst case is as large as the content itself
}

}  // namespace

void TDocument::SaveForUndo(int32_t thepage) {
  if (nosaveundo) return;
  if (thepage < 1 || static_cast<uint32_t>(thepage) > pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(thepage - 1));

  if (page.undolevels >= 1) {
    if (int32_t* entry = undopages.Add()) *entry = thepage - 1;
  }
  if (page.undolevels >= kUndoLevels) {
    // Drop the oldest level; the others move down by one.
    page.undodata[0] = {};
    if (page.undoannots[0]) FreeAcomList(*page.undoannots[0]);
    page.undoannots[0].reset();
    std::rotate(page.undodata.begin(), page.undodata.begin() + 1, page.undodata.end());
    std::rotate(page.undolen.begin(), page.undolen.begin() + 1, page.undolen.end());
    std::rotate(page.undoannots.begin(), page.undoannots.begin() + 1, page.undoannots.end());
    std::rotate(page.undoselcomment.begin(), page.undoselcomment.begin() + 1, page.undoselcomment.end());
    std::rotate(page.undoboxes.begin(), page.undoboxes.begin() + 1, page.undoboxes.end());
    page.undolevels = kUndoLevels - 1;
  }

  const int32_t level = page.undolevels;
  const auto slot = static_cast<size_t>(level);  // 0 .. kUndoLevels - 1 after the rotation above
  std::unique_ptr<TDynaArray<TComment>>& saved = page.undoannots[slot];
  if (!saved) saved = std::make_unique<TDynaArray<TComment>>(&acom);
  TDynaArray<TComment>& copies = *saved;
  FreeAcomList(copies);
  // The copies take a block of their number: a page's twenty levels of a hundred records each
  // would hold megabytes for a few links.
  copies.SetBufferSize(std::max<uint32_t>(page.annots->Count(), 1));
  const TCommentBindings bindings = CommentBindings();
  for (uint32_t i = 0; i < page.annots->Count(); ++i) {
    const TComment& source = (*page.annots)[i];
    if (TComment* copy = copies.Add()) CopyComment(source, *copy, false, bindings);
  }
  page.undoselcomment[slot] = page.selcomment;
  Compress(page.content.Bytes(), page.contentlen, page.undodata[slot]);
  page.undolen[slot] = static_cast<int32_t>(page.undodata[slot].size());
  page.undoboxes[slot] = TUndoBoxes{page.mediabox, page.cropbox, page.hascropbox};
  page.undolevels = level + 1;
  UndoAvailable(true);
}

}  // namespace vellumor
