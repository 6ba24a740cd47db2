// One picture, text block or path transformed for good: operators written around its bytes in
// the page content. The callers (the pointer's release, the tools, the selection's commands)
// fill in the fields of the object and of the view and pass the values a dialog would give.
// Pages are counted from 0 (apag). Each commit returns false, and changes nothing, for a page
// out of range, a content never decoded (reported), an object number outside the list, a factor
// of 0, or a matrix without an inverse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "interpret/PageObject.h"
#include "objectedit/ObjectTransform.h"

namespace vellumor {

class TDocument;

struct TCommitFields {
  // Pictures: the entry of the picture in texte (from 1) and where the wrap opens and closes
  // (its streampos and streamend + 2); the drag in view pixels (y downwards) and the factor.
  int32_t dragdibnr = 0;
  int32_t dragpicstartpos = 0, dragpicendpos = 0;
  int32_t dragpicstartx = 0, dragpicstarty = 0;
  float dragpiczoom = 1;
  // Text blocks and paths: the entry (from 1) of the block's BT marker or of the path, where the
  // wrap opens and closes; the block's or dragged area's edges (x in view pixels, y as pixel
  // heights above the page's foot), the path's drag (start x, y) and the block's move (y
  // downwards), the block's rectangle in view pixels (rows from the page's top).
  int32_t dragtextfromobj = 0;
  int32_t dragtextfrompos = 0, dragtextendpos = 0;
  int32_t dragtextstartx = 0, dragtextendx = 0, dragtextstarty = 0, dragtextendy = 0;
  int32_t dragtextmovex = 0, dragtextmovey = 0;
  TScreenRect dragtextrre{};
  TViewScale view;
};

// Sets the picture fields for the picture at index (from 0) of texte: its number, streampos and
// the end of its range (PictureEnd).
void SetPictureFields(const TDocument& d, uint32_t index, TCommitFields& c);
// Sets the block fields for the BT marker at index: its number, its streampos and the streamend
// of its ET marker; false when index is no BT marker or it has no ET.
bool SetTextBlockFields(const TDocument& d, uint32_t index, TCommitFields& c);
// Sets the path fields for the path at index: its number, streamend2 and streamend.
void SetPathFields(const TDocument& d, uint32_t index, TCommitFields& c);

// Pictures: a q ... Q wrap that undoes the picture's linear part, transforms in page orientation
// about its origin corner and redoes the linear part.
// Moved by (dragpicstartx, dragpicstarty) view pixels, scaled by dragpiczoom.
bool SetPicBlockDragNow(TDocument& d, int32_t apag, const TCommitFields& c, bool interpretandpaint);
// The same with the move in page units (y upwards): lands where a position was entered.
bool SetPicBlockMoveNow(TDocument& d, int32_t apag, const TCommitFields& c, double dx, double dy,
                        bool interpretandpaint);
// Turned left by winkel degrees about the centre of its box, or about (mitx, mity) from its
// origin with setzentrum.
bool SetPictureRotation(TDocument& d, int32_t apag, const TCommitFields& c, float winkel, bool interpretandpaint,
                        bool setzentrum = false, float mitx = 0, float mity = 0);
// Sheared by the two angles in degrees (x: "Skew X:", y: "Skew Y:"); interprets and repaints.
bool SetPictureSkew(TDocument& d, int32_t apag, const TCommitFields& c, float skewx, float skewy);
// Mirrored left to right (mode 0) or top to bottom (any other) onto its place; interprets.
bool SetPictureMirror(TDocument& d, int32_t apag, const TCommitFields& c, int32_t mode);
// A bare scale in front of bytes dragtextfrompos and its reciprocal in front of dragtextendpos.
bool ZoomPicture(TDocument& d, int32_t apag, const TCommitFields& c, float zoom, bool interpret);

// Text blocks: one "cm" in front of BT and its inverse after ET, transforming in page
// orientation about the block's centre on the page. Each interprets, repaints and marks.
bool SetTextBlockDragNow(TDocument& d, int32_t apag, const TCommitFields& c);
bool ZoomTextBlock(TDocument& d, int32_t apag, const TCommitFields& c, float zoom);
bool SetTextBlockRotation(TDocument& d, int32_t apag, const TCommitFields& c, float winkel);
bool SetTextBlockSkew(TDocument& d, int32_t apag, const TCommitFields& c, float skewx, float skewy);
bool SetTextBlockMirror(TDocument& d, int32_t apag, const TCommitFields& c, int32_t mode);

// "Change graphics area": percent, angle in degrees (turn left), and the style to set.
struct TGraphicsChange {
  float zoom = 100;
  float winkel = 0;
  std::optional<float> linewidth;
  std::optional<uint32_t> linecolor, fillcolor;  // 0x00BBGGRR
};

// Paths: a q ... Q wrap as for pictures. Moved by (dragtextstartx, dragtextstarty) view pixels.
bool SetGraphicsDragNow(TDocument& d, int32_t apag, const TCommitFields& c, bool interpretandpaint);
// Turned and scaled about the centre of the dragged area, with the style inside the wrap. A
// path that clips is drawn again after the wrap as a clip alone ("W n"), so the clip stays.
bool SetGraphicsChangeNow(TDocument& d, int32_t apag, const TCommitFields& c, const TGraphicsChange& g,
                          bool interpretandpaint);
// The opening and closing text of that wrap without splicing it.
bool GraphicsChangeWrap(TDocument& d, int32_t apag, const TCommitFields& c, const TGraphicsChange& g, std::string& O,
                        std::string& C);

}  // namespace vellumor
