#include "interpret/ObjectMerge.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "core/Limits.h"

namespace vellumor {

bool IsSelectableObject(const ttext& o) {
  switch (o.objtyp) {
    case kObjText: return o.textobj && !o.textobj->text.empty();
    case kObjPicture: return true;
    case kObjPath: return !o.saveclippath && !o.restoreclippath;
    default: return false;
  }
}

uint32_t ObjectListStep(int32_t slen) {
  const uint32_t step = slen / 200 >= 1000 ? static_cast<uint32_t>(slen / 100) : 1000;
  return std::min(step, limits::kMaxObjectListStep);
}

namespace {

// The size from which AllocateBlock takes a list's block from the system (fresh pages) rather
// than from the heap, which reuses freed memory.
constexpr uint64_t kSystemBlockBytes = uint64_t{2} << 20;

}  // namespace

void ClearRunList(TDynaArray<ttext>& ltexte) {
  // Larger blocks are rare pages' (some 18,000 objects and more), not held twice for them.
  constexpr uint64_t kKeptBytes = uint64_t{8} << 20;
  if (ltexte.MemSize() <= kKeptBytes)
    ltexte.ClearKeepingBlock();
  else
    ltexte.Clear();
}

uint32_t RoomForPageAgain(const TDynaArray<ttext>& list, int32_t page) {
  uint64_t held = 0;
  for (uint32_t i = 0; i < list.Count(); ++i) held += list[i].page == page;
  // Smaller lists grow in heap blocks, which reuse freed memory; room enough to come from the
  // system would be fresh pages, zeroed at each run.
  if (held * sizeof(ttext) < kSystemBlockBytes) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(held + held / 8 + 100, UINT32_MAX / sizeof(ttext)));
}

namespace {

// Appends the run's objects after the `kept` objects of other pages.
void AppendRunObjects(TDynaArray<ttext>& gtexte, TDynaArray<ttext>& ltexte, uint32_t kept) {
  gtexte.Truncate(kept);
  // The list grows in one step at a time that at least doubles it: growing by its usual hundred
  // objects would move every object once per hundred added, and a list that takes page after
  // page (the painter's, the probe's) would move all pages once per page.
  const uint32_t total = kept + ltexte.Count();
  const uint64_t capacity = gtexte.MemSize() / sizeof(ttext);
  if (total > capacity)
    gtexte.SetBufferSize(static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(total, 2 * capacity), UINT32_MAX)));
  for (uint32_t i = 0; i < ltexte.Count(); ++i)
    if (ttext* o = gtexte.Add()) *o = std::move(ltexte[i]);
}

}  // namespace

bool MergeRunObjects(TDynaArray<ttext>& gtexte, TDynaArray<ttext>& ltexte, int32_t page, bool maintainselection,
                     std::vector<int32_t>& wasselected) {
  wasselected.clear();
  int32_t counted = 0;
  for (uint32_t i = gtexte.Count(); maintainselection && i-- > 0;) {
    const ttext& o = gtexte[i];
    if (o.page != page || !IsSelectableObject(o)) continue;
    ++counted;
    if (o.selected) wasselected.push_back(counted);
  }

  // The page's old objects go; the others move up in their order (from the page's first object
  // on: the objects before it stay where they are).
  uint32_t kept = 0;
  while (kept < gtexte.Count() && gtexte[kept].page != page) ++kept;
  for (uint32_t i = kept; i < gtexte.Count(); ++i) {
    if (gtexte[i].page == page) continue;
    gtexte[kept] = std::move(gtexte[i]);
    ++kept;
  }
  if (kept == 0) {
    // Only this page was held: the run's block becomes the list as it is, no record moved.
    gtexte.SwapRecords(ltexte);
    if (gtexte.Count() > 0) gtexte.GetObject(gtexte.Count() - 1);
  } else {
    AppendRunObjects(gtexte, ltexte, kept);
  }
  ClearRunList(ltexte);

  if (!maintainselection || wasselected.empty()) return false;
  const std::unordered_set<int32_t> counts(wasselected.begin(), wasselected.end());
  bool reselected = false;
  counted = 0;
  for (uint32_t i = gtexte.Count(); i-- > 0;) {
    ttext& o = gtexte[i];
    if (o.page != page || !IsSelectableObject(o)) continue;
    ++counted;
    if (counts.count(counted)) {
      o.selected = true;
      reselected = true;
    }
  }
  return reselected;
}

}  // namespace vellumor
