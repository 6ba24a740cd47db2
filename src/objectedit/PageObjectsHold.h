// Commands that walk every page work on the pages' objects, which exist only for pages the view
// interpreted: a page the list does not hold is interpreted for the command and given back
// after it, so the walk holds one page's objects at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "document/Document.h"
#include "interpret/ObjectMerge.h"

namespace vellumor {

// True when the object list holds page i (from 0).
inline bool PageObjectsHeld(TDocument& d, uint32_t i) {
  if (d.pages[i].interpreted) return true;
  const int32_t pagenr = static_cast<int32_t>(i) + 1;
  for (uint32_t k = 0; k < d.texte.Count(); ++k)
    if (d.texte[k].page == pagenr) return true;
  return false;
}

// Interprets page i without an undo level (nothing changed yet). False when the run broke off:
// the list then holds only part of the page.
inline bool InterpretPageForCommand(TDocument& d, uint32_t i) {
  const bool breaking = d.BreakingNow, undo = d.donotsaveundointerpret;
  d.BreakingNow = false;
  d.donotsaveundointerpret = true;
  d.InterpretPageAgain(static_cast<int32_t>(i));
  d.donotsaveundointerpret = undo;
  const bool broke = d.BreakingNow;
  d.BreakingNow = breaking;
  return !broke;
}

// Removes page i's objects from the list; the page is interpreted again when next needed.
inline void GiveBackPageObjects(TDocument& d, uint32_t i) {
  ttext* current = nullptr;
  TDynaArray<ttext> none{&current};
  std::vector<int32_t> unused;
  MergeRunObjects(d.texte, none, static_cast<int32_t>(i) + 1, false, unused);
  d.pages[i].interpreted = false;
}

}  // namespace vellumor
