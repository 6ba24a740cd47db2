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
  // Keeps the page's content before the command changes it (shared, not copied).
  void Keep(uint32_t index, const TPageRec& page) {
    TKept k{index, {}, page.contentlen, page.changed};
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
    int32_t contentlen;
    bool changed;
  };
  std::vector<TKept> kept_;
};

}  // namespace vellumor
