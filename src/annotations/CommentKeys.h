// The value readers of an annotation or field dictionary: one entry's tokens (key first) into the
// fields of a record. Lengths become inches, y measured downward from the page top `top`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "annotations/Comment.h"
#include "interpret/ColorConversion.h"

namespace vellumor {

class TPdfFile;

// Annotation kind of a /Subtype name (1 Text .. 25 3D), 0 for one not known.
int32_t CommentKindOf(std::string_view subtype);
// Icon number of a /Name: 0..6 note icons, 7..20 standard stamps; -1 for another name.
int32_t CommentIconOf(std::string_view name);

// The colour of the last colour operator (g, rg, k) of a default-appearance text; 0 without one.
// CMYK goes through the converter given.
uint32_t ParseDAColor(std::string_view da, TCMYKTORGB cmyk = CmykToRgbPlain);

// A text string of a field or annotation (/V, /T, /Contents, options): a string token decoded
// (hexadecimal digits, escapes, UTF-16 after a byte-order mark, PDFDocEncoding otherwise); any
// other token (a name, a number) as it stands.
std::u16string FieldTextString(const std::string& token);

// Fills the record from one entry; true when the key is one of the keys handled here (the keys
// whose readers need the document are not: /Parent, /A, /AA, /AP). References are followed for
// /V, /T, /Contents, /Opt, /BS, /BE and /Kids; the cursor is kept.
bool ReadCommentValue(TPdfFile& f, TComment& c, const std::vector<std::string>& tokens, float top);

// What ReadCommentValue does for entries of one key, for a caller that finds the key once;
// nullptr for a key not handled here.
using TCommentValueReader = void (*)(TPdfFile& f, TComment& c, const std::vector<std::string>& tokens, float top);
TCommentValueReader CommentValueReader(std::string_view key);

// Makes the line ends and ink points relative to (x1, y1), as the painter expects them.
void MakeCommentPointsRelative(TComment& c);

// Button type a field node with this type and these flags gives its widgets: 0 no button, 1 check
// box, 2 push button, 3 radio button that cannot be turned off, 4 other radio button.
int32_t ButtonTypeOf(std::u16string_view formtype, int32_t ffflags);

// Every line break (CR LF, CR, LF) as CR LF, none after the last line; a zero unit ends the text.
std::u16string NormalizeLineBreaks(std::u16string_view text);

// The initial matrix of an appearance stream: its /Matrix, then the scale that makes its
// transformed /BBox as wide and high as the annotation rectangle (width, height in page units),
// then the shift that puts the box's lower-left corner on the rectangle's (ISO 32000-1 12.5.5).
// False when the transformed box has no width or no height.
bool AppearanceInitMatrix(const TMatrixx& matrix, const float bbox[4], float width, float height, TMatrixx& out);

}  // namespace vellumor
