// Which objects of the file belong to a font, for dropping a font from the document: the
// dictionary, CIDFont, ToUnicode map, program, CIDSet and descriptor that the record refers to,
// less those that another font of the document still uses.
#pragma once

#include <cstdint>
#include <vector>

#include "core/DynaArray.h"
#include "fonts/FontRec.h"

namespace vellumor {

// An object to leave out at the next save: number and generation.
struct TDelRef {
  int32_t obj = 0;
  int32_t gen = 0;
};

// The record's valid object references, in the order dictionary, CIDFont, ToUnicode, font
// file, CIDSet, descriptor.
std::vector<TDelRef> FontObjectRefs(const TFontRec& font);

// Appends the objects of fonts[chosen] to `todellist`, then removes every entry that another
// record refers to too, so that shared objects stay in the file.
void ListFontObjectsToDelete(const TDynaArray<TFontRec>& fonts, uint32_t chosen, TDynaArray<TDelRef>& todellist);

// The font list's "Kind" cell: "Type1", "TrueType", "Type3", "Type0"; "TrueType" for another
// kind of a font the program added; empty otherwise.
const char* FontKindText(const TFontRec& font);

}  // namespace vellumor
