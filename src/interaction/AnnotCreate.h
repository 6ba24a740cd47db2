// Annotations and form fields the mouse makes on the page view: the steps every new record
// shares, the release rows that make one, and the geometry they compute.
#pragma once

#include <QPoint>
#include <cstdint>
#include <string>
#include <vector>

#include "annotations/Comment.h"
#include "interaction/PressContext.h"

namespace vellumor {

class TColorShape;

// Page pixels of the current zoom to annotation inches: x from the page origin (the view box's
// left edge counted), y down from the page top.
struct TInchMap {
  double perinch = 96;  // page pixels per inch
  double left = 0;      // the view box's left edge, inches
  float X(double x) const { return static_cast<float>(x / perinch + left); }
  float Y(double y) const { return static_cast<float>(y / perinch); }
};
TInchMap InchMapOf(const TPageRec& page, int32_t dpi, double zoom);

// Appends an empty record with its lists, flags 4 (print) and today's date to the current page;
// it becomes acom. Null when the list cannot grow.
TComment* InitNewAnnotation(TMainForm& f);
// The author of a new record: the login name with "Add author name to comment fields", else one
// blank.
std::u16string AnnotationAuthor(TMainForm& f);
// Empty value text and the author as caption of acom.
void SetAnnotationAuthor(TMainForm& f);
// The line width of new shapes from the tool bar's spin edit, at least 1.
float NewShapeLineWidth(const TMainForm& f);
// A colour swatch's colour as a record keeps it; fallback without the swatch.
uint32_t SwatchColor(const TColorShape* shape, uint32_t fallback);
// The property window shows acom; its change handlers stay still meanwhile.
void ShowNewAnnotation(TMainForm& f);
// Shows the new record, takes the page's one undo level (page from 1) and marks the document
// modified.
void FinishNewAnnotation(TMainForm& f, int32_t page);

// The marker's squares: every pixel of the digital line between consecutive stroke points (both
// ends, a shared end twice) gives the 8-pixel square around it.
std::vector<TTextMark> MarkerQuads(const std::vector<QPoint>& stroke, const TInchMap& m);
// The free highlight over the ordered corners (inches): one quadrilateral, or strips of at most
// 1/20 inch with "Rectangular free highlight".
std::vector<TTextMark> FreeHighlightQuads(float ax, float ay, float bx, float by, bool strips);
// Marks of marked text (inches from the page image's left edge) as quadrilaterals: a mark whose
// start corners are the previous one's end corners extends it; left is added to every x.
std::vector<TTextMark> MergeTextMarks(const TDynaArray<TTextMark>& marks, float left);
// The record's rectangle becomes the bounding box of its quadrilaterals.
void RectOfQuads(TComment& c);
// A new rectangle placed at a click on a turned page: width and height swap (unless swap is
// off) and the box moves so that it ends at the click as the turned page shows it.
void FitRectToPageRotation(TComment& c, int32_t rotate, bool swap);
// A URL for a URI action: units outside printable ASCII as percent-encoded UTF-8.
std::u16string PercentEncodeUrl(std::u16string_view url);

// The release rows that make a record.
void MarkerRelease(TMainForm& f, const TMainForm::TPressContext& pc);
void LineArrowRelease(TMainForm& f, const TMainForm::TPressContext& pc);
void FreeHighlightRelease(TMainForm& f, const TMainForm::TPressContext& pc);
void TextMarkupRelease(TMainForm& f, const TMainForm::TPressContext& pc);
// The last row: a record of the checked annotation or form-field tool at the release point.
void PlaceAnnotationByClick(TMainForm& f, const TMainForm::TPressContext& pc);
// The link dialog's choice into acom.
void ApplyLinkDialog(TMainForm& f);

}  // namespace vellumor
