// The font record: one per font resource of the open document, in the document list `fonts`.
//
// This holds the fields used so far: those the character-set tables and the text conversions
// between codes and Unicode read and write. The font loader adds the rest, in the same order.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DynaArray.h"
#include "interpret/PageObject.h"

namespace vellumor {

// One ToUnicode range: codes from..to map onto consecutive values starting at dest. A dest above
// 0xFFFF holds two UTF-16 units, the first in its high 16 bits.
struct TToUnicodeRange {
  uint16_t from = 0;
  uint16_t to = 0;
  uint32_t dest = 0;
};

// One Type3 glyph procedure: its name, its content and the objects interpreted from it.
struct TGlyphProc {
  std::u16string name;
  std::vector<uint8_t> data;
  std::unique_ptr<TDynaArray<ttext>> texte;
};

struct TFontRec {
  std::u16string resname;  // first resource name of the font, with its slash
  // Every resource name the font is used under, and the 0-based pages using it; made by the
  // creator of the record.
  std::unique_ptr<TDynaArray<std::u16string>> resnames;
  std::unique_ptr<TDynaArray<int32_t>> usepages;
  int32_t fontobj = 0;  // the font dictionary's object (0 when it is direct); equal numbers are one font
  int32_t fontgen = 0;
  // Simple encoding: 0 Standard, 1 MacRoman, 2 WinAnsi, 3 PDFDoc, 4 codes through a CMap; the
  // record starts zero-filled and its creator sets 3.
  int32_t encodingindex = 0;
  int32_t fontdictpos = 0;  // body of the font dictionary
  bool notfornewtext = false;  // a font of a form or an appearance stream
  bool loaded = false;         // ReadFonts has read the record
  bool cmapencoded = false;    // codes are read through a CMap (Identity, Unicode CMaps, /H, /V)
  bool hasdescendant = false;  // a Type0 font with its CIDFont
  std::array<int16_t, 256> charsetcodes{};          // code of each /CharSet glyph, in order
  std::array<std::u16string, 256> charsetnames{};   // the /CharSet glyph names, in order
  std::array<uint16_t, 256> diffunicode{};  // Unicode value of each code's /Differences glyph
  std::array<bool, 256> hasdiffunicode{};
  int32_t fonttype = 0;  // 1 Type1, 2 TrueType, 3 Type3, 4 Type0, 0 other
  float bboxwidth = 0, bboxheight = 0;  // of /FontBBox; the creator sets 1
  std::unique_ptr<TDynaArray<TGlyphProc>> glyphprocs;  // made by the creator
  // ToUnicode ranges in stream order; made by whoever creates the record (a list is not movable,
  // and records move when `fonts` grows).
  std::unique_ptr<TDynaArray<TToUnicodeRange>> tounicode;
};

// True when the font has at least one ToUnicode range.
inline bool HasToUnicodeRanges(const TFontRec& font) {
  return font.tounicode && font.tounicode->Count() > 0;
}

}  // namespace vellumor
