// Pieces of the stream text of form-field appearances that the text, choice and button branches
// share, and the parts of them that need no document (tested on their own).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "annotations/EntryText.h"

namespace vellumor {

struct TComment;

namespace fieldappearance {

// Texts that many appearances of one save hold alike, made once and shared by the records that
// take them (copies of a TEntryText share its block): a form of thousands of fields holds one /DR
// and one /Resources text, not one per field.
struct TSharedTexts {
  TEntryText formdr;         // the form's /DR as fields without their own take it
  TEntryText helvdr;         // the /DR naming the writer's /Helv
  TEntryText fontdr;         // the last /DR naming a font chosen for a field
  TEntryText fromdr;         // the /DR the last /Resources text was made from
  TEntryText resources;      // that /Resources text
  TEntryText helvresources;  // a push button's
  TEntryText zapresources;   // a check box's or radio button's
  TEntryText yes;            // a check box's state name
  // `text` in `slot`: the block the slot holds when it is equal, else a new one kept there.
  static const TEntryText& Keep(TEntryText& slot, std::u16string_view text) {
    if (slot.view() != text) slot = text;
    return slot;
  }
};

// A 32-bit float as stream text: up to 15 significant digits, a point, no exponent.
std::string Num(float v);
// A colour (red in the low byte) as three numbers 0..1.
std::string Rgb(uint32_t color);
std::u16string Wide(std::string_view s);

// Where the name token `name` (a whole token, not the start of a longer name) stands in a
// dictionary text, from `from` on; npos when nowhere.
size_t FindNameToken(std::string_view text, std::string_view name, size_t from);

// Adds `ref` ("/Name n g R") to the direct /Font dictionary of a /DR text, which is made when the
// text is empty and given a /Font dictionary when it has none; a referenced /Font is left alone.
void AddFontToResources(std::u16string& dr, const std::string& ref);

// A /DA text with an automatic size ("0 Tf") given the size s (at least 4); `inuse` becomes the
// size the text then names. A fixed size is kept and read into `inuse`; one that cannot be read
// leaves `inuse` as it was.
std::u16string FitFontSize(const std::u16string& da, float s, float& inuse);

// A /DA text with its colour operators replaced by `color` as "r g b rg" before its ")".
std::u16string RecolourDA(const std::u16string& da, uint32_t color);

// The lines of a multi-line value as ranges of `text`: its own lines, each wrapped to `width` at
// font size `size` (advance: a character's width in 1/1000 of the size).
std::vector<std::pair<size_t, size_t>> WrapLines(std::u16string_view text, float width, float size,
                                                 const std::function<float(char16_t)>& advance);

// The box of a new appearance: 0 0 w h in points, or with the height /OH and the width kept in
// proportion.
void NewAppearanceBox(const TComment& c, float bbox[4]);
// The "cm" text that turns a new appearance's content by /MK /R (90, 180 or 270) inside its
// unturned box; empty for any other angle.
std::string TurnText(int32_t rotate, const float bbox[4]);
// The dash operator of a dashed border (/BS /S /D) with a leading blank; empty otherwise.
std::string BorderDash(const TComment& c);
// A beveled (/BS /S /B) or inset (/S /I) border that is drawn: the field has a border colour and
// a width above 0.
bool RaisedOrSunkenBorder(const TComment& c);
// The two bands of such a border, lw wide inside the box left, bottom, right, top (y upwards):
// the one along the top and left edges, then the one along the bottom and right edges, each six
// corners (x, y) meeting the other on the diagonals of the top-right and bottom-left corners.
struct TBevelBands {
  float upper[12], lower[12];
};
TBevelBands BevelBands(float left, float bottom, float right, float top, float lw);
// Their colours as r g b from 0 to 1: a beveled border is the border colour lightened half way to
// white above and darkened half way to black below; an inset one the other way round.
void BevelColours(const TComment& c, float upper[3], float lower[3]);
// The stream text of the background and such a border in the box, with a leading blank.
std::string BevelledBorderAndBackground(const TComment& c, const float bbox[4]);
// A radio button without a caption draws such a border as rings, as other readers make them: a
// ring of the border colour lw/2 wide along the edge of the circle inside the box, and inside it
// the two colours' half rings, lw/2 wide, split on the top-right and bottom-left diagonals.
struct TRadioRings {
  float cx, cy;   // centre
  float outer;    // radius of the border colour's ring
  float inner;    // radius of the half rings
  float width;    // stroke width of each
};
TRadioRings RadioRings(float left, float bottom, float right, float top, float lw);
// The stream text of the background (the whole box) and those rings, with a leading blank.
std::string RadioRingsAndBackground(const TComment& c, const float bbox[4]);
// The number of cells of a comb field: its /MaxLen when the comb flag is set on a plain
// single-line text field (the record that carries the field type); 0 for any other field.
int32_t CombCells(const TComment& field);

}  // namespace fieldappearance

}  // namespace vellumor
