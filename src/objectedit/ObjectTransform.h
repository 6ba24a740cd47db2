// Objects moved, scaled, turned and skewed by operators written around their bytes in the page
// content. Pages are counted from 0 (apag) unless named otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "interpret/PageObject.h"

namespace vellumor {

class TDocument;

// Replaces bytes from..too (both included) of the content of page apag by inserttext; with
// interpretit the page is interpreted again, repainted and the document marked modified. False,
// and no change, for a page out of range or a content never decoded.
bool ReCreateVektorPageSrc(TDocument& d, int32_t apag, int32_t from, int32_t too, const std::string& inserttext,
                           bool interpretit);
// Writes matr as "cm" in front of content byte p1 of page apag and its inverse in front of byte
// p2; neither interprets nor marks. False, and no change, for a matrix without an inverse or
// with a value that is not finite.
bool SetGraphicsMatrix(TDocument& d, int32_t apag, const TMatrixx& matr, int32_t p1, int32_t p2);
// Places text run `run` of page apag by the new text matrix (as at the start of its line) in
// front of it, and gives the text state back behind it, so the runs after it stay in place.
bool EditTextPosition(TDocument& d, int32_t apag, const ttext& run, const TMatrixx& matrixnew);
// Applies the page-unit matrix to every selected object of page globalrrepage (from 1), from
// the last object to the first, then interprets the page keeping the selection, repaints and
// marks modified. False, and no change, for a page out of range or a matrix that is not finite.
bool DoMatrixTransformation(TDocument& d, const TMatrixx& rotmatrix);
// Writes the path of object index anew over its range (construction to painting operator) and
// interprets the page, keeping the selection. False for what is not a plain path.
bool RewritePathObject(TDocument& d, uint32_t index);

}  // namespace vellumor
