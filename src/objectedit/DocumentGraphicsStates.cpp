// Graphics states the program makes for new content: one per pair of opacities, reused by every
// later caller with the same pair. A made state has no dictionary in the file; its record is
// complete when made (interpreted), so the interpreter and the painter apply it on every page,
// and every save writes it as a new object.
#include <string>
#include <unordered_set>

#include "document/Document.h"

namespace vellumor {

std::u16string TDocument::AddGState(float salpha0, float alpha0) {
  for (uint32_t i = 0; i < GStates.Count(); ++i) {
    const TGStateRec& g = GStates[i];
    if (g.created && g.alpha == alpha0 && g.salpha == salpha0 && g.pages && g.pages->Count() > 0)
      return (*g.pages)[0].name;
  }
  // Every name a state has on any page blocks a candidate, the file's own included.
  std::unordered_set<std::u16string> taken;
  for (uint32_t i = 0; i < GStates.Count(); ++i) {
    const TGStateRec& g = GStates[i];
    for (uint32_t u = 0; g.pages && u < g.pages->Count(); ++u) taken.insert((*g.pages)[u].name);
  }
  std::u16string name;
  for (uint32_t n = 0;; ++n) {
    name = u"/ExtG" + WidenBytes(std::to_string(n));
    if (!taken.count(name)) break;
  }
  TGStateRec* g = GStates.Add();
  if (!g) return {};
  g->pages = std::make_unique<TDynaArray<TPageUse>>(&apicpage);
  TPageUse* use = g->pages->Add();
  if (!use) {
    GStates.Delete(static_cast<int32_t>(GStates.Count()) - 1);
    return {};
  }
  use->page = 0;
  use->name = name;
  g->created = true;
  g->interpreted = true;
  g->salpha = salpha0;
  g->alpha = alpha0;
  g->hassalpha = g->hasalpha = true;
  return name;
}

}  // namespace vellumor
