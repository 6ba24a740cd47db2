// "Remove invalid pictures": a picture object is invalid when the content names an XObject the
// page's resources lack, or when decoding its picture was tried and gave nothing. Every picture
// is decoded for the check, whatever "Read in pictures" says: an undecoded picture is not an
// invalid one. Forms are never removed.
#include <vector>

#include "document/Document.h"

namespace vellumor {

int32_t TDocument::RemoveInvalidPictures() {
  int32_t removed = 0;
  // Per picture record: 0 not checked yet, 1 shows, 2 cannot be shown.
  std::vector<uint8_t> state(bilder.Count(), 0);
  auto invalidPicture = [&](int32_t nr) {
    TBild& b = bilder[static_cast<uint32_t>(nr)];
    if (b.isform) return false;
    uint8_t& s = state[static_cast<size_t>(nr)];
    if (s == 0) {
      const bool had = b.di.poi != nullptr;
      s = had || DecodeForSave(b) ? 1 : 2;
      // Decoded only to be looked at: the page decodes it again when shown.
      if (!had && !b.changed && !b.toinclude) FreeDib(b.di);
    }
    return s == 2;
  };
  const int32_t count = static_cast<int32_t>(pages.Count());
  for (int32_t i = 1; i <= count; ++i) {
    TPageRec& page = pages[static_cast<uint32_t>(i - 1)];
    if (page.deleted) continue;
    if (!page.interpreted) InterpretPageAgain(i - 1);
    bool any = false;
    for (uint32_t k = 0; k < texte.Count(); ++k) texte[k].selected = false;
    for (uint32_t k = texte.Count(); k-- > 0;) {
      ttext& o = texte[k];
      if (o.page != i || o.objtyp != kObjPicture) continue;
      const bool known = o.bildnr >= 0 && o.bildnr < static_cast<int32_t>(bilder.Count());
      if (o.bildnr == -2 || (known && invalidPicture(o.bildnr))) {
        o.selected = true;
        ++removed;
        any = true;
      }
    }
    if (any) {
      globalrrepage = i;
      DelSelectedObjects();
    }
  }
  return removed;
}

}  // namespace vellumor
