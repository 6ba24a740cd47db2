// Hit tests of the page view: points against rectangles, quadrilaterals, segments and paths.
// Pure geometry: page pixels (y downwards) and page units (y upwards) in, answers out.
#pragma once

#include <cstdint>

#include "annotations/Comment.h"
#include "interpret/PageObject.h"

namespace vellumor {

// v rounded to the nearest integer, halves to even, saturated to +-2^30 first: a far-away point
// (a path at 1e30, a limit line parked at 1e10) stays far away instead of wrapping round.
int32_t SatRound(double v);

// Ordered rectangle, bounds included; an inverted one contains nothing.
bool PointInRect(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Corners in either order, bounds included.
bool PointInCornerRect(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
bool PointBetweenCorners(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Ordered box with y upwards, compared in double precision.
bool PointInRectF(float x, float y, float left, float bottom, float right, float top);
// Within 3 pixels of the handle on both axes.
bool PointNearHandle(int32_t hx, int32_t hy, int32_t px, int32_t py);
// Signed distance of (px, py) from the line through the two points; 1000 when they coincide.
float PointLineDistance(float x1, float y1, float x2, float y2, float px, float py);
// Whether segment (a,b)-(c,d) meets segment (e,f)-(g,h), ends included; parallel ones never.
bool SegmentsIntersectInt(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h);
// The float variant, in double precision throughout.
bool SegmentsIntersect(float a, float b, float c, float d, float e, float f, float g, float h);
// The point lies closer than penw to the segment's line and within its length plus penw of
// both ends.
bool ClickOnline(float x1, float y1, float x2, float y2, float px, float py, float penw);

// Inside the quadrilateral (corners 1 and 2 diagonal, outline 1, 3, 2, 4), bounds included.
bool PointInTextMark(int32_t x, int32_t y, const TTextMarkInt& m);
// Corners top-left, top-right, bottom-right, bottom-left.
TTextMarkInt RectToTextmark(const TScreenRect& r);
// Corners top-left, bottom-right, top-right, bottom-left: outline 1, 3, 2, 4 is the boundary.
TTextMarkInt RectToTextmark2(const TScreenRect& r);
void calcMinMaxTextMark(int32_t& minx, int32_t& miny, int32_t& maxx, int32_t& maxy, const TTextMarkInt& m);
// Whether a pixel rectangle and a quadrilateral meet.
bool SchnittRectTextMark(const TScreenRect& r, const TTextMarkInt& m);
// Grows rect by a quadrilateral in inches (y from the top) at f pixels per inch, the page's
// left edge at mleft page units; init resets rect first.
void CalcRectFormTextMark(TScreenRect& rect, bool init, const TTextMark& q, double f, float mleft);

// A page point in inches (x including the page box's left edge) to page pixels.
int32_t InchToPixelX(double a, float mleft, double f);
int32_t InchToPixelY(double b, double f);

// The point (page units) lies within half a segment's line width plus three times abstand of a
// drawn segment of the path; curves are tested as ten chords.
bool ClickOnBorderLine(const TPathList* path, float x, float y, float abstand);
// The page pixel lies inside the area the path encloses under its fill rule (fill 1 non-zero,
// 2 even-odd); s pixels per unit, (mx, my) the page box origin, h the page height in pixels.
bool ClickInFilledPath(const TPathList* path, uint8_t fill, int32_t x, int32_t y, float s, float mx, float my,
                       int32_t h);
// A segment of the path crosses an edge of the rectangle with corners (x1, y1) and (x2, y2), page
// units: closing segments as lines back, curves as ten chords, moves (but the first segment) as
// lines from the current point. A path wholly inside crosses nothing.
bool PathCrossesRect(const TPathList* path, float x1, float y1, float x2, float y2);
// A corner of the page-pixel rectangle (left-top, right-top, left-bottom, right-bottom) lies in
// the path's filled area; arguments as ClickInFilledPath's.
bool RectCornerInFilledPath(const TPathList* path, uint8_t fill, const TScreenRect& r, float s, float mx, float my,
                            int32_t h);
// The box of a path's drawn segments, each grown by half its line width, in page units relative
// to (mx, my); false for a path without drawn segments. maxwidth: the widest drawn segment.
bool PathBox(const TPathList* path, float mx, float my, float& minx, float& miny, float& maxx, float& maxy,
             float* maxwidth = nullptr);

// Annotation hit areas, in page pixels at f pixels per inch; mleft the page box's left edge.
// Pen kinds (ink, polygon, polyline, line): the segment hit, -1 for none; penw in pixels.
int32_t HitAnnotationPen(const TComment& c, int32_t x, int32_t y, double f, float mleft, float penw);
// The annotation's rectangle in page pixels.
TScreenRect AnnotationPixelRect(const TComment& c, double f, float mleft);

}  // namespace vellumor
