// Printing and "Read in all page icons" go through every page once. A page they interpreted
// only for that is dropped again once it is painted, so the run holds one page's objects rather
// than the whole document's (a page the view had interpreted keeps its objects).
#pragma once

#include <cstdint>
#include <vector>

#include "app/MainForm.h"
#include "interpret/ObjectMerge.h"

namespace vellumor {

// Removes the objects of page pagenr (1-based) from the document's object list and marks the
// page as not interpreted, so it is interpreted again when next painted.
inline void ReleasePageObjects(TMainForm& form, int32_t pagenr) {
  if (pagenr < 1 || static_cast<uint32_t>(pagenr) > form.pages.Count()) return;
  ttext* current = nullptr;
  TDynaArray<ttext> none{&current};
  std::vector<int32_t> unused;
  MergeRunObjects(form.texte, none, pagenr, false, unused);
  form.pages[static_cast<uint32_t>(pagenr - 1)].interpreted = false;
}

}  // namespace vellumor
