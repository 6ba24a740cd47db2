/*
 * Works out which file objects can go when a font is dropped, and names a font's kind for display.
 * FontObjectRefs lists the references of one record; ListFontObjectsToDelete uses it on the chosen
 * font to add entries and on the other fonts to strike them out again.
 */
#include "fonts/FontObjects.h"

namespace vellumor {

std::vector<TDelRef> FontObjectRefs(const TFontRec& font) {
  std::vector<TDelRef> refs;
  refs.push_back({font.fontobj, font.fontgen});
  if (font.hasdescendant) refs.push_back({font.descendantobj, font.descendantgen});
  if (font.hastounicode) refs.push_back({font.tounicodeobj, font.tounicodegen});
  if (font.hasfontfile) refs.push_back({font.fontfileobj, font.fontfilegen});
  if (font.hascidsetref) refs.push_back({font.cidsetobj, font.cidsetgen});
  if (font.hasdescref) refs.push_back({font.descobj, font.descgen});
  return refs;
}

void ListFontObjectsToDelete(const TDynaArray<TFontRec>& fonts, uint32_t chosen, TDynaArray<TDelRef>& todellist) {
  if (chosen >= fonts.Count()) return;
  for (const TDelRef& ref : FontObjectRefs(fonts[chosen]))
    if (TDelRef* entry = todellist.Add()) *entry = ref;
  // The whole list is searched, so entries present before the call also go if another font refers
  // to them.
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    if (i == chosen) continue;
    // Counting k down keeps the indices still to visit valid after a Delete.
    for (const TDelRef& ref : FontObjectRefs(fonts[i]))
      for (int32_t k = static_cast<int32_t>(todellist.Count()) - 1; k >= 0; --k)
        if (todellist[k].obj == ref.obj && todellist[k].gen == ref.gen) todellist.Delete(k);
  }
}

const char* FontKindText(const TFontRec& font) {
  switch (font.fonttype) {
    case 1: return "Type1";
    case 2: return "TrueType";
    case 3: return "Type3";
    case 4: return "Type0";
    default: return font.allpages ? "TrueType" : "";
  }
}

}  // namespace vellumor
