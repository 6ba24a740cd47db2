// The end of an interpretation run: its objects replace the target list's objects of the same
// page, and the user's selection stays on the objects at the same places counted from the end of
// the page (so objects added near the start of a page do not move it).
#pragma once

#include <cstdint>
#include <vector>

#include "core/DynaArray.h"
#include "interpret/PageObject.h"

namespace vellumor {

// Whether the selection counts the object: a run with display text, a picture, a path that is
// no save or restore marker.
bool IsSelectableObject(const ttext& o);

// The growth step of a run's output list for a content stream of slen bytes: a hundredth of the
// length for long streams (200,000 bytes and more), else 1000, never above the named bound.
uint32_t ObjectListStep(int32_t slen);

// Room for a page interpreted again: the objects `list` holds of `page` and an eighth more, so
// a run that makes about as many as before fills one block and is never moved. 0 for a page
// whose objects take less than a block from the system.
uint32_t RoomForPageAgain(const TDynaArray<ttext>& list, int32_t page);

// Empties a run's output list. A block of a usual page's objects stays for the next run (a
// paste, its undo): given back, it came again as fresh pages, each cleared at its first touch.
void ClearRunList(TDynaArray<ttext>& ltexte);

// Moves ltexte's objects into gtexte in place of gtexte's objects of `page` (the others keep
// their order) and empties ltexte (ClearRunList). With maintainselection the selected selectable
// objects of the page are found again by their count from the end: `wasselected` receives those
// counts (1 for the page's last selectable object). Returns whether an object was selected again.
bool MergeRunObjects(TDynaArray<ttext>& gtexte, TDynaArray<ttext>& ltexte, int32_t page, bool maintainselection,
                     std::vector<int32_t>& wasselected);

}  // namespace vellumor
