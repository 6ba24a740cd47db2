// A drawing canvas with the GDI calls the painters make, on QPainter over a QImage.
//
// Coordinates the painters pass are logical: the world transform (a translation, as the page
// bitmaps use it) maps them to pixels of the image. Clip regions are in pixels, as in GDI. Lines
// and paths are drawn without antialiasing; text is drawn with the selected font object's
// FreeType face, blended with its coverage. Between BeginPath and EndPath, MoveTo, LineTo and
// PolyBezierTo build the path instead of drawing.
//
// One QPainter stays open on the image from the first drawing call until ReleasePainter (or until
// the image changes): opening a painter per call costs more than most calls draw. Code that
// writes pixels directly may do so while it is open (the raster engine draws into the image's
// own memory); code that replaces the image or paints it with another painter releases it first.
//
// The fourth byte of a pixel is a marker of the painters, never alpha: surfaces are
// Format_RGB32, so QPainter composes onto them as onto opaque pixels.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gdi/GdiFonts.h"

namespace vellumor::gdi {

// A colour as GDI keeps it: 0x00BBGGRR.
using COLORREF = uint32_t;
inline constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
inline constexpr uint8_t GetRValue(COLORREF c) { return c & 0xFF; }
inline constexpr uint8_t GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
inline constexpr uint8_t GetBValue(COLORREF c) { return (c >> 16) & 0xFF; }

inline constexpr int32_t TRANSPARENT = 1;
inline constexpr int32_t OPAQUE = 2;
inline constexpr int32_t LOGPIXELSX = 88;
inline constexpr int32_t LOGPIXELSY = 90;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// Stretch modes: COLORONCOLOR takes the nearest pixel, HALFTONE averages.
inline constexpr int32_t COLORONCOLOR = 3;
inline constexpr int32_t HALFTONE = 4;

// The raster operations the blits use.
enum class Rop { SRCCOPY, SRCINVERT, NOTSRCCOPY, DSTINVERT };

// Pen styles of the canvas pen.
enum class PenStyle { Solid, Dot, DashDot };

// The polygon fill modes of a GDI path.
inline constexpr int32_t ALTERNATE = 1;
inline constexpr int32_t WINDING = 2;

class TCanvas : public FontDC {
 public:
  // Draws on `image` (not owned; may be nullptr for a canvas that only measures).
  explicit TCanvas(QImage* image = nullptr);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  QImage* Image() const { return image_; }
  void SetImage(QImage* image) {
    ReleasePainter();
    image_ = image;
  }
  // The painter open on the image (opened on first use), reset to no clip, no transform, no
  // antialiasing and plain source-over; nullptr without an image.
  QPainter* Painter();
  // Painter(), clipped to `region` and `path` (pixels; either may be nullptr), with antialiasing
  // as asked. The clip last set this way is kept on the painter and switched on again when the
  // next call asks for the same: rasterizing a clip path costs more than most fills it clips.
  QPainter* ClippedPainter(const QRegion* region, const QPainterPath* path, bool antialias);
  // Ends the open painter, if any.
  void ReleasePainter();

  // LOGPIXELSX / LOGPIXELSY: the screen's resolution unless set for this canvas (a printer).
  int32_t GetDeviceCaps(int32_t index) const;
  void SetLogPixels(int32_t dpi);

  // World transform: logical point p is drawn at pixel transform.map(p).
  void SetWorldTransform(const QTransform& transform) { transform_ = transform; }
  const QTransform& WorldTransform() const { return transform_; }

  // Pen for lines and outlines.
  void SetPen(COLORREF color, int32_t width = 1);
  COLORREF PenColor() const { return pencolor_; }
  int32_t PenWidth() const { return penwidth_; }
  void SetPenStyle(PenStyle style) { penstyle_ = style; }
  // A geometric pen: caps 0 flat, 1 round, 2 square; joins 0 miter, 1 round, 2 bevel.
  void SetPenGeometry(int32_t cap, int32_t join) {
    pencap_ = cap;
    penjoin_ = join;
  }
  // Setting the brush colour makes a clear brush solid again, as in the VCL.
  void SetBrushColor(COLORREF color) {
    brushcolor_ = color;
    brushclear_ = false;
  }
  COLORREF BrushColor() const { return brushcolor_; }
  void SetBrushClear() { brushclear_ = true; }
  bool BrushClear() const { return brushclear_; }
  void SetStretchBltMode(int32_t mode) { stretchmode_ = mode; }
  int32_t StretchBltMode() const { return stretchmode_; }
  void SetPolyFillMode(int32_t mode) { polyfillmode_ = mode; }
  int32_t PolyFillMode() const { return polyfillmode_; }

  // A rectangle from (x1, y1) to (x2, y2), right and bottom edge excluded: outlined with the pen,
  // filled with the brush unless it is clear.
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // Fills the rectangle with a colour, no outline, right and bottom edge excluded.
  void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color);
  // Draws `source` (rows top-down) into the rectangle (x, y, w, h); a negative size mirrors
  // it. `src` is the part of the source to take. The stretch mode says how it is resampled.
  void StretchDraw(int32_t x, int32_t y, int32_t w, int32_t h, const QImage& source, const QRect& src,
                   Rop rop = Rop::SRCCOPY);
  void StretchDraw(int32_t x, int32_t y, int32_t w, int32_t h, const QImage& source, Rop rop = Rop::SRCCOPY) {
    StretchDraw(x, y, w, h, source, source.rect(), rop);
  }

  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  // Cubic segments from the current position: count is a multiple of 3 (control, control, end).
  bool PolyBezierTo(const POINT* points, uint32_t count);
  POINT CurrentPosition() const { return current_; }

  // The path bracket.
  bool BeginPath();
  bool EndPath();
  // Closes the figure being built with a line back to its start.
  void CloseFigure() {
    if (inpath_) building_.closeSubpath();
  }
  void AbortPath();
  bool InPathBracket() const { return inpath_; }
  // The path last closed by EndPath, in pixels.
  const QPainterPath& Path() const { return path_; }
  bool StrokePath();
  bool FillPath();
  bool StrokeAndFillPath();
  // Makes the path the clip region (intersected with the present one).
  bool SelectClipPath();

  // The region inside the path last closed by EndPath, by the polygon fill mode, in pixels.
  QRegion PathToRegion();

  // Clip region in pixels; nullptr removes it.
  void SelectClipRgn(const QRegion* region);
  bool HasClip() const { return clip_.has_value(); }
  // Fills `region` with the clip region and returns true; false when the canvas has none.
  bool GetClipRgn(QRegion& region) const;
  // The clip region, or nullptr when the canvas has none.
  const QRegion* ClipRegion() const { return clip_ ? &*clip_ : nullptr; }

  // Single pixels at logical positions; outside the image or the clip nothing is written and
  // GetPixel answers CLR_INVALID.
  COLORREF GetPixel(int32_t x, int32_t y) const;
  bool SetPixel(int32_t x, int32_t y, COLORREF color);
  // The same at pixel positions, without the world transform (callers that blend many pixels).
  bool PixelVisible(int32_t px, int32_t py) const;

  // Text in the selected font object, reference point at the top left of the character cell.
  void SetTextColor(COLORREF color) { textcolor_ = color; }
  COLORREF TextColor() const { return textcolor_; }
  void SetBkMode(int32_t mode) { bkmode_ = mode; }
  int32_t BkMode() const { return bkmode_; }
  bool TextOutW(int32_t x, int32_t y, std::u16string_view text);
  // The width in pixels of the text in the selected font; -1 when no font is selected.
  int32_t TextWidth(std::u16string_view text);

 private:
  // Painter() without forgetting the clip ClippedPainter set.
  QPainter* OpenPainter();
  QPointF Map(double x, double y) const { return transform_.map(QPointF(x, y)); }
  void DrawPath(const QPainterPath& path, bool stroke, bool fill);
  QPen GdiPen() const;

  // The clip ClippedPainter last set on the painter; cleared by Painter(), whose callers may
  // set clips of their own.
  struct TPainterClip {
    std::optional<QRegion> region;
    std::optional<QPainterPath> path;
    bool antialias = false;
  };

  QImage* image_ = nullptr;
  std::unique_ptr<QPainter> painter_;
  std::optional<TPainterClip> painterclip_;
  QTransform transform_;
  std::optional<int32_t> logpixels_;
  COLORREF pencolor_ = 0;
  int32_t penwidth_ = 1;
  PenStyle penstyle_ = PenStyle::Solid;
  int32_t pencap_ = 1, penjoin_ = 1;  // a cosmetic pen's round ends
  COLORREF brushcolor_ = 0xFFFFFF;
  bool brushclear_ = false;
  int32_t stretchmode_ = COLORONCOLOR;
  int32_t polyfillmode_ = ALTERNATE;
  COLORREF textcolor_ = 0;
  int32_t bkmode_ = OPAQUE;
  POINT current_;
  bool inpath_ = false;
  QPainterPath building_;
  QPainterPath path_;
  std::optional<QRegion> clip_;
};

// GDI+ stand-ins: paths of float points, filled and stroked with antialiasing through a graphics
// object on a canvas. Points are GDI+ device points: the canvas's world transform applies, and
// pixel centres lie on whole coordinates (GDI+'s default pixel offset), so pixel (0, 0) covers
// -0.5 .. 0.5.
enum class FillMode { Alternate, Winding };
enum class LineCap { Flat, Square, Round };
enum class LineJoin { Miter, Bevel, Round };
enum class SmoothingMode { HighSpeed = 1, AntiAlias = 4 };
enum class InterpolationMode { LowQuality = 1, Bicubic = 7, NearestNeighbor = 5 };

class TGraphicsPath {
 public:
  explicit TGraphicsPath(FillMode mode = FillMode::Alternate) { SetFillMode(mode); }
  void SetFillMode(FillMode mode);
  // The next figure starts apart from the present one.
  void StartFigure() { figureopen_ = false; }
  // Closes the present figure with a line back to its first point.
  void CloseFigure();
  // A line; within an open figure it joins the figure's last point first.
  void AddLine(float x1, float y1, float x2, float y2);
  void AddBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
  const QPainterPath& Path() const { return path_; }

 private:
  void Begin(const QPointF& p);

  QPainterPath path_;
  bool figureopen_ = false;
};

struct TGdipPen {
  COLORREF color = 0;
  uint8_t alpha = 255;
  float width = 1;  // in pixels; 0 draws the thinnest line
  LineCap startcap = LineCap::Flat, endcap = LineCap::Flat, dashcap = LineCap::Flat;
  LineJoin join = LineJoin::Miter;
  // Dash and gap lengths in units of the pen width, or of one pixel for pens thinner than one
  // pixel; empty: solid. A dash has the caps of `dashcap` at both ends.
  std::vector<float> dashpattern;
  float dashoffset = 0;  // in the same units
};

// What DrawImage does to the pixels: colour-key ranges (pixels whose red, green and blue all lie
// within low..high, inclusive, are left out) and the negative colour matrix.
struct TImageAttributes {
  bool colorkey = false;
  COLORREF low = 0, high = 0;
  bool negative = false;
};

class TGraphics {
 public:
  explicit TGraphics(TCanvas& canvas) : canvas_(canvas) {}
  TGraphics(const TGraphics&) = delete;
  TGraphics& operator=(const TGraphics&) = delete;

  void SetSmoothingMode(SmoothingMode mode) { smoothing_ = mode; }
  SmoothingMode GetSmoothingMode() const { return smoothing_; }
  void SetInterpolationMode(InterpolationMode mode) { interpolation_ = mode; }
  InterpolationMode GetInterpolationMode() const { return interpolation_; }
  bool FillPath(COLORREF color, uint8_t alpha, const TGraphicsPath& path);
  bool DrawPath(const TGdipPen& pen, const TGraphicsPath& path);

  // The world transform: points given to the drawing calls are mapped through it first.
  void SetTransform(const QTransform& t) { transform_ = t; }
  void ResetTransform() { transform_ = QTransform(); }
  const QTransform& Transform() const { return transform_; }
  // Draws the part `src` of the image (rows top-down, in pixels) into the rectangle `dest` of
  // world space (a negative side mirrors). Resampling follows the interpolation mode.
  bool DrawImage(const QImage& image, const QRectF& dest, const QRectF& src, const TImageAttributes* attributes);

  // The clip, in pixels of the image; none clips nothing. The canvas's clip region applies too.
  void IntersectClip(const TGraphicsPath& path);
  void IntersectClip(const QPainterPath& devicepath) {
    clip_ = clip_ ? clip_->intersected(devicepath) : devicepath;
  }
  const std::optional<QPainterPath>& Clip() const { return clip_; }
  void SetClip(std::optional<QPainterPath> clip) { clip_ = std::move(clip); }

 private:
  bool Paint(const QPainterPath& path, const QPen& pen, const QBrush& brush);
  QTransform DeviceTransform() const;
  // The open painter of the canvas with this object's clip, or nullptr.
  QPainter* Begin();

  TCanvas& canvas_;
  SmoothingMode smoothing_ = SmoothingMode::HighSpeed;
  InterpolationMode interpolation_ = InterpolationMode::Bicubic;
  QTransform transform_;
  std::optional<QPainterPath> clip_;
};

}  // namespace vellumor::gdi
