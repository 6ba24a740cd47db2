// ASCII DXF drawings of page objects: text runs as TEXT entities or glyph outlines, paths as
// POLYLINEs whose curves are divided into chords or circular arcs. Lines end in CR LF; texts are
// Windows-1252. Colours are ACI numbers, the nearest entry of the 256-colour index palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interpret/PageObject.h"

namespace vellumor {

// The colour index palette, 0x00BBGGRR entries.
const std::array<uint32_t, 256>& InitAciPalette();
// The nearest palette entry by squared RGB distance, the lowest index on ties.
int32_t AciNumber(uint32_t color);

struct TDxfOptions {
  bool convertText = true;       // "Convert text objects"
  bool textAsVector = false;     // "Convert text to vector"
  std::u16string fontFace;       // the outline font of texts as vectors
  int32_t divide = 10;           // sub-curves per Bezier curve, 1 to 100
  bool createArcs = false;       // sub-curves as circular arcs where one fits
  bool useMm = false;            // millimetres instead of inches
  int32_t scaleFont = 100;       // TEXT height in percent of the font size
  bool noFilled = false;         // filled paths without a border write no vertices
};

// A text as DXF writes it: Windows-1252, characters below 32 dropped, characters the code page
// lacks as the \U+XXXX escape.
std::string DxfText(std::u16string_view text);

// The lines of one DXF file.
class TDxfWriter {
 public:
  std::string out;
  void Line(std::string_view s) {
    out += s;
    out += "\r\n";
  }
  // The tables (a line type and `layers` layers named by their colour) and the ENTITIES opening.
  void Header(int32_t layers);
  void Trailer();
};

// Writes page objects as entities. Page y values are moved down by `yshift` (the pages above in
// an all-pages drawing) before they are divided by the unit divisor.
class TDxfPageWriter {
 public:
  TDxfPageWriter(TDxfWriter& w, const TDxfOptions& o);
  ~TDxfPageWriter();
  TDxfPageWriter(const TDxfPageWriter&) = delete;
  TDxfPageWriter& operator=(const TDxfPageWriter&) = delete;

  float divisor = 72;
  float yshift = 0;
  int32_t DxfPathCount = 0;

  // A text run with its decoded text (skipped when text objects are not converted).
  void Text(const ttext& o, const std::u16string& text);
  void Path(const ttext& o);
  // The text's glyphs as outlines of `fontname`, placed as the run `o` is.
  void CreateGlyph(const std::u16string& s, const std::u16string& fontname, const ttext& o);

  // Exposed for tests.
  static float BezierPoint(float a, float b, float c, float d, float t);
  bool DxfArcThroughPoints(float x0, float y0, float xc, float yc, float x1, float y1);
  bool DxfArcPiece(float x0, float y0, float xm, float ym, float x1, float y1);

 private:
  struct TGlyphState;
  void Num(float v);
  void OpenPolyline();
  void PolylineHeader();
  void Vertex(float x, float y, std::string_view bulge);
  void ClosingVertex(float x, float y);
  void DxfMoveTo(float x, float y);
  void Curve(const TPathPoint& s);
  void DxfGlyphContours(int32_t penx, int32_t peny);
  void DxfGlyphSpline(double ax, double ay, double cx, double cy, double bx, double by, int depth);
  void DxfGlyphChord(double px, double py, double qx, double qy);
  void GlyphVertex(double lx, double ly);

  TDxfWriter& w_;
  TDxfOptions o_;
  int32_t col_ = 0;
  bool open_ = false, written_ = false, pending_ = true;
  float x0_ = 0, y0_ = 0, xl_ = 0, yl_ = 0;
  TGlyphState* g_ = nullptr;
};

}  // namespace vellumor
