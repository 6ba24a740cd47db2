// The glyph table of the "Change text" dialogs: which glyph a character code of a simple font
// draws, the smallest code that reaches a glyph, the code a Type3 glyph procedure is typed with,
// and where the 30 x 22 pixel cells lie. Data in, numbers out: the dialogs paint and click.
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/FontRec.h"

namespace vellumor {

inline constexpr int32_t kGlyphCellWidth = 30;
inline constexpr int32_t kGlyphCellHeight = 22;

// A cell's pixels, both ends included: one pixel of frame round a 28 x 20 inside.
struct TGlyphCell {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Columns of a table `width` pixels wide (at least one).
int32_t GlyphTableColumns(int32_t width);
TGlyphCell GlyphCellRect(int32_t cell, int32_t columns);
// The cell holding pixel (x, y); -1 left of or above the table or right of its last column.
int32_t GlyphCellAt(int32_t x, int32_t y, int32_t columns);
// True when row `row` shows between scroll position `top` and `top + height`.
bool GlyphRowVisible(int32_t row, int32_t top, int32_t height);

// The glyph code c (0..255) of a simple font draws in its face; 0 when none or without a face.
// A Type 1 font, or one with an encoding that is not symbolic, goes through its /Differences
// names (a TrueType program by the name's character), else through its encoding; otherwise
// the face's charmap is asked with the high byte of its first character code.
uint32_t GlyphOfCode(TFontRec& font, int32_t c);

// For each glyph index of the face, the smallest code 0..255 that draws it; -1 where none does.
std::vector<int32_t> SmallestCodesOfGlyphs(TFontRec& font);

// The code typed for the Type3 glyph procedure at position n (from 1): the first code whose
// /Differences name is the procedure's, else n + FirstChar - 1.
int32_t Type3ProcedureCode(const TFontRec& font, size_t n);

// Which table a font shows: its Type3 procedures, its face's glyphs, or nothing. The form for
// composite fonts needs only a face; the other one also an embedded program named.
enum class TGlyphTableKind { none, type3, face };
TGlyphTableKind GlyphTableKindOf(const TFontRec& font, bool compositeform);

}  // namespace vellumor
