// The pages a command over many pages changed, kept as they were before it, so that Escape can
// give them back without the undo store.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/DynaArray.h"
#include "document/PageRec.h"

namespace vellumor {

class TKeptPages {
 public:
  // Keeps the page's content before the command changes it (shared, not copied). A content kept
  // earlier that only this record still holds (its page took a changed copy) is packed now: on a
  // long document the old contents would otherwise stay whole until the command ends.
  void Keep(uint32_t index, const TPageRec& page) {
    PackUnshared();
    TKept k{index, {}, {}, false, page.contentlen, page.changed};
    k.content.ShareWith(page.content);
    kept_.push_back(std::move(k));
  }
  // The page kept last was not changed after all.
  void DropLast() {
    if (!kept_.empty()) kept_.pop_back();
  }
  bool empty() const { return kept_.empty(); }

  // Gives every kept page its content back, the last kept first, and calls after(index, page)
  // for each; nothing is kept afterwards.
  template <class F>
  void PutBack(TDynaArray<TPageRec>& pages, F&& after) {
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
      TPageRec& page = pages[it->index];
      if (it->packed)
        page.content = Unpacked(*it);
      else
        page.content.ShareWith(it->content);
      page.contentlen = it->contentlen;
      page.changed = it->changed;
      after(it->index, page);
    }
    kept_.clear();
  }

 private:
  struct TKept {
    uint32_t index;
    TPageContent content;
    std::vector<uint8_t> zipped;  // the content's bytes deflated, once packed
    bool packed;
    int32_t contentlen;
    bool changed;
  };
  void PackUnshared();
  static std::vector<uint8_t> Unpacked(const TKept& k);

  std::vector<TKept> kept_;
  size_t settled_ = 0;  // records before this one are packed or stay shared with another page
};

}  // namespace vellumor
