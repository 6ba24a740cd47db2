// Objects moved, scaled, turned and skewed by operators written around their bytes in the page
// content. Pages are counted from 0 (apag) unless named otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interpret/PageObject.h"
#include "objectedit/PathWriteBack.h"

namespace vellumor {

class TDocument;

// Replaces bytes from..too (both included) of the content of page apag by inserttext; with
// interpretit the page is interpreted again, repainted and the document marked modified. False,
// and no change, for a page out of range or a content never decoded.
bool ReCreateVektorPageSrc(TDocument& d, int32_t apag, int32_t from, int32_t too, const std::string& inserttext,
                           bool interpretit);
// Removes bytes from..too (both included) of the content of page apag, then interprets the page
// again, repaints and marks the document modified. False, and no change, as above.
bool DelPicFromPageSrc(TDocument& d, int32_t apag, int32_t from, int32_t too);
// The same for a path's range; with outan "n " stands in its place; with donotinterpret the
// page is neither interpreted nor repainted nor the document marked.
bool DelVektorFromPageSrc(TDocument& d, int32_t apag, int32_t from, int32_t too, bool outan, bool donotinterpret);
// Where the wrap of a picture whose range ends in front of p2 closes: in front of the byte after
// its Do, not behind it, when that byte is a delimiter (it may begin the next name).
int32_t PictureWrapEnd(const std::vector<uint8_t>& content, int32_t p2);
// Where the wrap of picture o closes: behind the byte after its Do (streamend + 2), or behind
// an inline image's own last byte (its streamend is already the byte after EI).
int32_t PictureEnd(const ttext& o);

// How view pixels of a page image map to page units: the canvas dpi, the zoom in percent, the
// page image's height in pixels and the lower-left corner of the box the view shows.
struct TViewScale {
  double dpi = 96, zoom = 100;
  int32_t height = 0;
  float x0 = 0, y0 = 0;
  // Page units per view pixel, held as a 32-bit float.
  float k() const { return static_cast<float>(100 / zoom * 72 / dpi); }
  // Pixels (an integer product with 100 first) in page units.
  float Units(int32_t pixels) const { return static_cast<float>(double(int64_t(pixels) * 100) / zoom * 72 / dpi); }
  // The page point of a view pixel, rows counted from the page image's top.
  double PageX(double px) const { return px * 72 / dpi * 100 / zoom + x0; }
  double PageY(double py) const { return (height - py - 1) * 72 / dpi * 100 / zoom + y0; }
};

// The frame of an object in view pixels: the smallest rectangle holding its outline's corners.
TScreenRect ObjectFrame(const ttext& o);
// Whether o has a frame of its own: a clipped group's save and restore markers, selected to move
// with it, have none.
bool HasFrame(const ttext& o);
// The frame of the selected objects of page nr (from 1); false when none is selected.
bool SelectionFrame(const TDocument& d, int32_t nr, TScreenRect& frame);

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
// With mode 1 to 11 each selected object gets its own matrix from its frame (view pixels of
// `view`) instead: 1 left, 2 top, 3 right, 4 bottom, 5 centre x, 6 centre y to value; 7 height,
// 8 width to value (9: width value, height value2) about its top or left edge; 10 (tops) and 11
// (lefts) spread the objects evenly between value and value2 by `spaces`, the distinct tops or
// lefts sorted ascending. A frame without width or height is left as it is by 7 to 9. Mode 0
// or below applies rotmatrix as above.
bool DoMatrixTransformation(TDocument& d, const TMatrixx& rotmatrix, int32_t mode, float value, float value2,
                            const TViewScale& view, const std::vector<float>& spaces = {});
// Writes the path of object index back over its range (construction to painting operator) as
// VektorWriteBackText gives it, and interprets the page, keeping the selection. False, and no
// change, for what is not a plain path or cannot be written back.
bool RewritePathObject(TDocument& d, uint32_t index, const TVektorWriteBack& options = {});

}  // namespace vellumor
