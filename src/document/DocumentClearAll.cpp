// Emptying the document model: before every opening and by the "Close..." command. The records
// release what they own when their lists are emptied; this file decides what is emptied when.
//
// The named destinations, embedded files, scripts, the information dictionary and the catalog
// fields are not touched here: the opening resets them itself, and "Close..." leaves them.

#include "document/Document.h"

namespace vellumor {

void TDocument::FreeOrder(Torder& node) {
  node.name.clear();
  for (uint32_t i = 0; i < node.elements.Count(); ++i)
    if (node.elements[i].kind == 1 && node.elements[i].sub) FreeOrder(*node.elements[i].sub);
  node.elements.Clear();
}

void TDocument::ClearAll() {
  // Pictures, fonts, colour spaces, graphics states, optional-content properties, patterns and
  // shadings with what each record owns.
  ReleaseResources();

  // Optional content of the catalog.
  ocgs.Clear();
  ocddir.son.Clear();
  ocddir.soff.Clear();
  FreeOrder(ocddir.order);
  ocddir.name.clear();
  ocddir.creator.clear();
  ocddir.listmode = 0;
  ocddir.basestate = 0;

  // Every page with its content, annotations and undo levels, and the undo order.
  ReleasePages();

  // Copied objects refer to the fonts and pictures just released.
  ClearCopyTexte();
  pasteregistered.clear();
}

}  // namespace vellumor
