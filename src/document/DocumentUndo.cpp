// Per-page undo. Each page keeps up to 20 snapshots of its state (content compressed with zlib,
// annotation copies, boxes, selected annotation); `undopages` records the order of the undoable
// snapshots across pages. A snapshot holds a state, not a change: the interpreter takes one at
// the start of every interpretation, so the newest level is the current state and Undo returns
// to the level before it.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "document/Document.h"
#include "document/UndoPacking.h"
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
  explicit TUndoDeflater(int level) { ready_ = deflateInit(&z_, level) == Z_OK; }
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

// The bytes of a snapshot: the first `length` bytes of the content.
uLong SnapshotLength(const std::vector<uint8_t>& content, int32_t length) {
  return static_cast<uLong>(std::clamp<int64_t>(length, 0, static_cast<int64_t>(content.size())));
}

void Compress(const std::vector<uint8_t>& content, int32_t length, std::vector<uint8_t>& out) {
  thread_local TUndoDeflater deflater(Z_BEST_SPEED);
  deflater.Pack(content.data(), SnapshotLength(content, length), out);
  out.shrink_to_fit();  // the room for the worst case is as large as the content itself
}

// Packs as compress2 at the default level does, which is what the writer packs content with.
void CompressAsSaved(const uint8_t* data, uLong n, std::vector<uint8_t>& out) {
  thread_local TUndoDeflater deflater(Z_DEFAULT_COMPRESSION);
  deflater.Pack(data, n, out);
  out.shrink_to_fit();
}

thread_local const TSavePackedSnapshots* activesavepacking = nullptr;

}  // namespace

TSavePackedSnapshots::TSavePackedSnapshots(const TDocument& doc) : doc_(doc), outer_(activesavepacking) {
  activesavepacking = this;
}

TSavePackedSnapshots::~TSavePackedSnapshots() { activesavepacking = outer_; }

bool TSavePackedSnapshots::Active(const TDocument& doc) {
  for (const TSavePackedSnapshots* s = activesavepacking; s; s = s->outer_)
    if (&s->doc_ == &doc) return true;
  return false;
}

const std::vector<uint8_t>* SnapshotPackedAsSaved(const TPageRec& page) {
  if (page.undolevels < 1 || page.undolevels > kUndoLevels) return nullptr;
  const std::vector<uint8_t>& packed = page.undodata[static_cast<size_t>(page.undolevels - 1)];
  const std::vector<uint8_t>& content = page.content.Bytes();
  // zlib's header names the level: 0x9C is the default one, with a 32 KB window.
  if (packed.size() < 6 || packed[0] != 0x78 || packed[1] != 0x9C) return nullptr;
  // The bytes are unpacked and compared with the content (a sum alone would let another content
  // of the same sum through); inflate checks the stream's own sum on the way, and a content
  // changed since stops the comparison at its first differing chunk.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return nullptr;
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  std::array<uint8_t, 32768> chunk{};
  size_t at = 0;
  int status = Z_OK;
  bool same = true;
  while (same && status == Z_OK) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&z, Z_NO_FLUSH);
    const size_t got = chunk.size() - z.avail_out;
    same = (status == Z_OK || status == Z_STREAM_END) && got <= content.size() - at &&
           (got == 0 || std::memcmp(chunk.data(), content.data() + at, got) == 0);
    at += got;
    if (status == Z_OK && got == 0 && z.avail_in == 0) same = false;  // cut short
  }
  inflateEnd(&z);
  return same && status == Z_STREAM_END && at == content.size() && z.avail_in == 0 ? &packed : nullptr;
}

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
  if (TSavePackedSnapshots::Active(*this)) {
    const std::vector<uint8_t>& content = page.content.Bytes();
    CompressAsSaved(content.data(), SnapshotLength(content, page.contentlen), page.undodata[slot]);
  } else {
    Compress(page.content.Bytes(), page.contentlen, page.undodata[slot]);
  }
  page.undolen[slot] = static_cast<int32_t>(page.undodata[slot].size());
  page.undoboxes[slot] = TUndoBoxes{page.mediabox, page.cropbox, page.hascropbox};
  page.undolevels = level + 1;
  UndoAvailable(true);
}

}  // namespace vellumor
