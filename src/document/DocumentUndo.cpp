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
// of a page of text shrinks nearly as well, in a fraction of the time.
void Compress(const std::vector<uint8_t>& content, int32_t length, std::vector<uint8_t>& out) {
  const uLong n = static_cast<uLong>(std::clamp<int64_t>(length, 0, static_cast<int64_t>(content.size())));
  uLongf size = compressBound(n);
  out.assign(size, 0);
  if (compress2(out.data(), &size, content.data(), n, Z_BEST_SPEED) != Z_OK) size = 0;
  out.resize(size);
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
