// Clean-up of the whole document: all text, or all pictures and graphics, deleted page by page;
// pages that repeat an earlier page marked for deletion.
#include <string>
#include <unordered_map>
#include <vector>

#include "document/Document.h"
#include "objectedit/PageObjectsHold.h"
#include "writer/UnusedObjects.h"

namespace vellumor {

bool TDocument::RemoveObjectsOfKind(bool text, const std::function<bool(int32_t)>& nextpage) {
  const uint32_t count = pages.Count();
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t pagenr = static_cast<int32_t>(i) + 1;
    if (nextpage && !nextpage(pagenr)) return false;
    if (!pages[i].contentdecoded) continue;
    const bool held = PageObjectsHeld(*this, i);
    if (!held && !InterpretPageForCommand(*this, i)) {
      GiveBackPageObjects(*this, i);
      continue;
    }
    bool any = false;
    for (uint32_t k = 0; k < texte.Count(); ++k) {
      ttext& o = texte[k];
      // The markers of q and Q, and paths that paint nothing (clips), are not graphics: deleting
      // them would unbalance the states or lift a clip.
      const bool kind = text ? o.objtyp == kObjText
                             : o.objtyp == kObjPicture ||
                                   (o.objtyp == kObjPath && !o.saveclippath && !o.restoreclippath && o.candeleteasvector);
      o.selected = kind && o.page == pagenr;
      any |= o.selected;
    }
    if (any) {
      globalrrepage = pagenr;
      DelSelectedObjects();
    }
    if (!held) GiveBackPageObjects(*this, i);
    KeepResponsive();
  }
  return true;
}

int32_t TDocument::MarkDuplicatePagesByContent() {
  const uint32_t count = pages.Count();
  for (uint32_t i = 0; i < count; ++i) pages[i].deleted = false;
  // Pages are grouped by their content first; what the names stand for is asked only within a
  // group, and each page's once.
  std::unordered_map<std::string, std::vector<uint32_t>> bycontent;
  std::vector<std::string> identity(count);
  std::vector<bool> known(count, false);
  auto identityof = [&](uint32_t p) -> const std::string& {
    if (!known[p]) identity[p] = PageResourceIdentity(*this, p), known[p] = true;
    return identity[p];
  };
  int32_t marked = 0;
  for (uint32_t j = 0; j < count; ++j) {
    const TPageRec& page = pages[j];
    // Content that was never decoded cannot be compared; a page with annotations or fields of
    // its own is never another's repeat.
    if (!page.contentdecoded || (page.annots && page.annots->Count() > 0)) continue;
    const size_t len = std::min(page.content.size(), static_cast<size_t>(std::max(page.contentlen, 0)));
    const std::string key(reinterpret_cast<const char*>(page.content.data()), len);
    std::vector<uint32_t>& group = bycontent[key];
    bool repeat = false;
    for (uint32_t i : group)
      if (identityof(i) == identityof(j)) {
        repeat = true;
        break;
      }
    if (repeat) {
      pages[j].deleted = true;
      ++marked;
    } else {
      group.push_back(j);
    }
  }
  return marked;
}

}  // namespace vellumor
