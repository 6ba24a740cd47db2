// The pointer moving over the page view: what the moves keep between events, the hover steps,
// the selection commands, and the overlay rule of the view's paint.
#pragma once

#include <QColor>
#include <QRect>
#include <QRegion>
#include <QSet>
#include <QString>
#include <cstdint>

#include "app/MainForm.h"
#include "interaction/PressContext.h"

class QLabel;

namespace vellumor {

class TColorShape;

// Per main window; made at its first use, gone with the window.
struct TPointerMoveState {
  Qt::MouseButtons buttons = Qt::NoButton;  // held during the move handled now
  bool hoverfound = false;                  // something under the pointer took the cursor in this move
  bool hoveroverlay = false;                // the last hover left a highlight on the view
  int32_t oausx = 0, oausy = 0;
  // Set by an overlay put on the view: the next paint shows the back buffer as it is instead of
  // rendering the current page again; cleared by that paint.
  bool overlayshown = false;
  int64_t overlaypaints = 0;  // paints that showed an overlay as it was
  // The colour readout beside the line colour.
  TColorShape* AColShape = nullptr;
  QLabel* RedLabel = nullptr;
  QLabel* GreenLabel = nullptr;
  QLabel* BlueLabel = nullptr;
};

TPointerMoveState& MoveState(TMainForm& form);

// The region of the page view's paint event running.
void SetPageViewPaintRegion(const QRegion& region);
const QRegion& PageViewPaintRegion();
// View pixels the last overlay covers.
QRect OverlayViewRect(const TMainForm& form);

// On the grab band of a selection frame: 12 pixels inside each edge, bounds included.
bool InFrameBand(const TScreenRect& r, int32_t x, int32_t y);
// A colour of the page (0x00BBGGRR) matches c when red, green and blue each differ by less than 10.
bool ColorsMatch(uint32_t a, QColor c);

// Recomputes the frame of picture or form object i of the current page: a form's from the
// rectangles its painting recorded, any other from its matrix; s pixels per unit, h the page's
// height in pixels.
void PictureFrame(TMainForm& form, uint32_t i, double s, int32_t h);

// ---- the steps of a move (window pixels x, y of PaintBox1)
void MoveMagnifier(TMainForm& form, int32_t x, int32_t y);
void MoveRulerMarks(TMainForm& form, int32_t x, int32_t y);
void ShowPointerPosition(TMainForm& form, const TMainForm::TPressContext& pc);
// While the left button is held within 10 pixels of an edge of the view, the view scrolls by 20.
void AutoScrollAtEdges(TMainForm& form, int32_t x, int32_t y);
// The pixel under window point (x, y) of the view's back buffer, shown in the colour readout.
void ColorReadout(TMainForm& form, int32_t x, int32_t y);
// The readout beside the line colour (AColShape and the R, G, B labels), made at first use.
TPointerMoveState& EnsureColorReadout(TMainForm& form);

// ---- hover
void HoverSelection(TMainForm& form, const TMainForm::TPressContext& pc);
void ShowAnnotHoverRect(TMainForm& form, const TScreenRect& r);
void ShowAnnotHoverLine(TMainForm& form, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void ShowAnnotHoverInk(TMainForm& form, const TComment& c);
void HoverSelectedObjectCursor(TMainForm& form, const TMainForm::TPressContext& pc);
void HoverObjectHighlight(TMainForm& form, const TMainForm::TPressContext& pc);
// The path under the pointer as the hover takes it: inside a filled area or near a segment.
bool PathUnderPointer(TMainForm& form, const ttext& o, const TMainForm::TPressContext& pc);
bool HoverPathHighlight(TMainForm& form, gdi::TCanvas& canvas, const ttext& o, const TMainForm::TPressContext& pc);

// Where a click of a text-adding tool would put its text: the band from the pointer, the hint in
// the chosen font, and red guides to the run edge or baseline the point aligns with (Shift: no
// alignment scan, Alt: free positioning).
void PreviewTextPlacement(TMainForm& form, TMainForm::TPressContext& pc);

// ---- previews of gestures under way, on the overlay's canvas; x, y the pointer in page pixels
// The point list of the polygon, polyline, cloud and pencil tools up to the pointer; a polygon
// closed and filled in the fill colour.
void PreviewAnnotPointList(TMainForm& form, gdi::TCanvas& canvas, int32_t x, int32_t y);
// The rectangle or ellipse from the press to the pointer, outlined and filled.
void PreviewAnnotBox(TMainForm& form, gdi::TCanvas& canvas, bool rectangle, int32_t x, int32_t y);
// The line or arrow from the press to the pointer.
void PreviewAnnotLine(TMainForm& form, gdi::TCanvas& canvas, int32_t x, int32_t y);
// The selection frame moved, resized, turned or skewed by the drag, with the selected objects'
// outlines; leaves in the form what the release commits. Shift or Ctrl may fix pc's y or x.
void PreviewSelectionTransform(TMainForm& form, TMainForm::TPressContext& pc);

// The steps of the creation and editing tools (drags, hover, area bands, shape previews); true
// when one took the move.
bool ToolGestureMove(TMainForm& form, TMainForm::TPressContext& pc);

// ---- selection commands
void EditSelectall1Click(TMainForm& form);
void EditSelectnothing1Click(TMainForm& form);
void InvertSelectionExecute(TMainForm& form);
void SelectLineColorBtnExecute(TMainForm& form);
void Selection1Click(TMainForm& form);
// Selects the objects of the current page the filter admits; lineonly: stroked paths of the
// line colour only. False without a valid page.
bool SelectAllObjects(TMainForm& form, bool lineonly);
// The bookmark pane, the page list or the page view, whichever tab shows.
void RepaintPaneOnShow(TMainForm& form);
void BindSelectionCommands(TMainForm& form, QSet<QString>& bound);

}  // namespace vellumor
