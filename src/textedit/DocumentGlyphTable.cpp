// The glyph table's look-ups. The face is asked as the painter leaves it (its charmap chosen
// when the font was loaded); the Mac Roman fallback of the encoding look-up puts it back.
#include <algorithm>
#include <string>

#include "fonts/FontCodes.h"
#include "fonts/GlyphTables.h"
#include "textedit/GlyphTable.h"

namespace vellumor {

// A view narrower than one cell still gets one column, so the result can be used as a divisor.
int32_t GlyphTableColumns(int32_t width) { return width / kGlyphCellWidth > 0 ? width / kGlyphCellWidth : 1; }

// The right and bottom edges belong to the cell, hence the -1; neighbours share no pixel. Cell 7
// in 3 columns lies in column 1, row 2, both counted from 0.
TGlyphCell GlyphCellRect(int32_t cell, int32_t columns) {
  columns = columns > 0 ? columns : 1;
  const int32_t col = cell % columns, row = cell / columns;
  return TGlyphCell{kGlyphCellWidth * col, kGlyphCellHeight * row, kGlyphCellWidth * col + kGlyphCellWidth - 1,
                    kGlyphCellHeight * row + kGlyphCellHeight - 1};
}

// The inverse of GlyphCellRect. The number of glyphs is not known here, so a point below the last
// one still gives a cell number, which the caller must check.
int32_t GlyphCellAt(int32_t x, int32_t y, int32_t columns) {
  if (x < 0 || y < 0 || columns <= 0) return -1;
  const int32_t col = x / kGlyphCellWidth;
  if (col >= columns) return -1;
  return y / kGlyphCellHeight * columns + col;
}

bool GlyphRowVisible(int32_t row, int32_t top, int32_t height) {
  return !(kGlyphCellHeight * row + kGlyphCellHeight - 1 < top || kGlyphCellHeight * row > top + height);
}

// Gives 0 when no glyph is found. Type 1 fonts and encoded fonts without the symbolic flag go by
// glyph name or encoding, the others by the face's charmap.
uint32_t GlyphOfCode(TFontRec& font, int32_t c) {
  if (!font.hasface || !font.face || c < 0 || c > 255) return 0;
  FT_Face face = font.face;
  const bool symbolic = (font.flags & 4) != 0;
  int32_t g = c;
  if (font.fonttype == 1 || (font.hasencoding && !symbolic)) {
    // A name from the differences settles the matter: if the face lacks it, the result is 0 and
    // the encoding is not tried.
    if (font.hasprogramlen && font.hasdiffname[static_cast<size_t>(c)]) {
      const std::string& name = font.diffnames[static_cast<size_t>(c)];
      if (font.istruetype || font.fonttype == 2) {
        const uint16_t u = GlyphNameToUnicode(name);
        return u ? FT_Get_Char_Index(face, u) : 0;
      }
      return FT_Get_Name_Index(face, name.c_str());
    }
    GetType1GlyphCodeForCharCode(font, g, false);
    return g > 0 ? static_cast<uint32_t>(g) : 0;
  }
  FT_UInt first = 0;
  const FT_ULong firstcode = FT_Get_First_Char(face, &first);
  // A symbol charmap may keep its codes in a high page, so the page of its first code is added:
  // with a first code of 0xF020, code 0x41 is looked up as 0xF041.
  const uint32_t index = FT_Get_Char_Index(face, (firstcode & 0xFF00) | static_cast<FT_ULong>(c));
  if (index != 0) return index;
  GetType1GlyphCodeForCharCode(font, g, true);
  return g > 0 ? static_cast<uint32_t>(g) : 0;
}

// Indexed by glyph, with -1 where no code leads to it. Glyph 0 stays at -1, since GlyphOfCode uses
// 0 for "not found".
std::vector<int32_t> SmallestCodesOfGlyphs(TFontRec& font) {
  const int64_t count = font.hasface && font.face ? font.face->num_glyphs : 0;
  std::vector<int32_t> codes(static_cast<size_t>(count > 0 ? count : 0), -1);
  // From the top down, so the smallest code is written last.
  for (int32_t c = 255; c >= 0; --c) {
    const uint32_t g = GlyphOfCode(font, c);
    if (g > 0 && g < codes.size()) codes[g] = c;
  }
  return codes;
}

// Here n counts from 1. The procedure's name, without its slash, is sought among the differences;
// failing that, the procedures are taken to follow the codes in order, so n = 3 with a first code
// of 32 gives 34.
int32_t Type3ProcedureCode(const TFontRec& font, size_t n) {
  if (!font.glyphprocs || n < 1 || n > font.glyphprocs->Count()) return -1;
  const std::u16string& name = (*font.glyphprocs)[static_cast<uint32_t>(n - 1)].name;
  const std::u16string bare = !name.empty() && name[0] == u'/' ? name.substr(1) : name;
  for (size_t c = 0; c < 256; ++c) {
    if (!font.hasdiffname[c]) continue;
    const std::string& d = font.diffnames[c];
    if (d.size() == bare.size() && std::equal(d.begin(), d.end(), bare.begin(), [](char a, char16_t b) {
          return static_cast<char16_t>(static_cast<uint8_t>(a)) == b;
        }))
      return static_cast<int32_t>(c);
  }
  return static_cast<int32_t>(n) + font.firstchar - 1;
}

TGlyphTableKind GlyphTableKindOf(const TFontRec& font, bool compositeform) {
  if (font.istype3 && font.hascharprocs && font.glyphprocs && font.glyphprocs->Count() > 0)
    return TGlyphTableKind::type3;
  if (font.hasface && font.face && (compositeform || font.hasfontfile)) return TGlyphTableKind::face;
  return TGlyphTableKind::none;
}

}  // namespace vellumor
