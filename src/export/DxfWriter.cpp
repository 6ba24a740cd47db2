// The DXF page writer. A path's per-object state (polyline open, segments written, first point
// pending, the sub-path's first point) follows each segment, so that one path gives one POLYLINE
// per sub-path and a move onto the current point continues the open one. The last written point
// carries over from object to object.
#include "export/DxfWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "core/CodePage1252.h"
#include "core/Helpers.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/gdi/GlyphOutline.h"

namespace vellumor {

namespace {

// Turns page objects into DXF entities, written as pairs of a group code line and a value line.
// Header has to come first and Trailer last, with calls to TDxfPageWriter's Text and Path between
// them. Text gives a TEXT entity or, when text is wanted as vectors, polylines traced from glyph
// outlines; Path gives polylines whose curves become chords or arcs. Coordinates are divided by
// divisor, and yshift moves each page down. Colours are reduced to the nearest palette number,
// which also names the layer of plain texts and paths.
uint32_t Rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

// Entries 0 to 9 are fixed, 10 to 249 hold 24 hues in five brightness levels with two entries
// each, and 250 to 255 are greys.
std::array<uint32_t, 256> BuildAciPalette() {
  std::array<uint32_t, 256> p{};
  const int first[10][3] = {{0, 0, 0},     {255, 0, 0},   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},
                            {0, 0, 255},   {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
  for (int i = 0; i < 10; ++i) p[static_cast<size_t>(i)] = Rgb(first[i][0], first[i][1], first[i][2]);
  const int levels[5] = {255, 204, 153, 127, 76};
  for (int k = 0; k < 24; ++k) {
    // Hues are 15 degrees apart and each sector spans 60, with f the position inside it. For k = 2
    // the hue is 30, the sector 0 and f 0.5, so at level 255 rise is 127.
    const int h = 15 * k, sector = h / 60;
    const double f = (h % 60) / 60.0;
    for (int j = 0; j < 5; ++j) {
      const int L = levels[j];
      const int rise = static_cast<int>(std::floor(L * f)), fall = static_cast<int>(std::floor(L * (1 - f)));
      int r = 0, g = 0, b = 0;
      switch (sector) {
        case 0: r = L, g = rise; break;
        case 1: r = fall, g = L; break;
        case 2: g = L, b = rise; break;
        case 3: g = fall, b = L; break;
        case 4: r = rise, b = L; break;
        default: r = L, b = fall; break;
      }
      // Each level fills a pair: the pure colour, then the same colour mixed halfway with grey of
      // that level. For k = 2 and j = 0, entry 30 is (255, 127, 0) and entry 31 is (255, 191,
      // 127).
      const size_t at = static_cast<size_t>(10 + 10 * k + 2 * j);
      p[at] = Rgb(r, g, b);
      p[at + 1] = Rgb((r + L) / 2, (g + L) / 2, (b + L) / 2);
    }
  }
  const int greys[6] = {51, 91, 132, 173, 214, 255};
  for (int i = 0; i < 6; ++i) p[static_cast<size_t>(250 + i)] = Rgb(greys[i], greys[i], greys[i]);
  return p;
}

constexpr double kPi = std::numbers::pi;

}  // namespace

const std::array<uint32_t, 256>& InitAciPalette() {
  // Built on the first call and kept, so the reference stays valid until the program ends.
  static const std::array<uint32_t, 256> palette = BuildAciPalette();
  return palette;
}

// Finds the palette entry with the smallest squared distance in red, green and blue; the top byte
// of color is ignored.
int32_t AciNumber(uint32_t color) {
  const auto& p = InitAciPalette();
  const int r = static_cast<int>(color & 0xFF), g = static_cast<int>((color >> 8) & 0xFF),
            b = static_cast<int>((color >> 16) & 0xFF);
  int32_t best = 0;
  int64_t bestd = std::numeric_limits<int64_t>::max();
  for (int32_t i = 0; i < 256; ++i) {
    const uint32_t e = p[static_cast<size_t>(i)];
    const int dr = r - static_cast<int>(e & 0xFF), dg = g - static_cast<int>((e >> 8) & 0xFF),
              db = b - static_cast<int>((e >> 16) & 0xFF);
    const int64_t d = int64_t{dr} * dr + int64_t{dg} * dg + int64_t{db} * db;
    // The strict comparison keeps the lowest of equal entries: white gives 7 although entry 255 is
    // white too, and pure red gives 1 rather than 10.
    if (d < bestd) bestd = d, best = i;
  }
  return best;
}

std::string DxfText(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair into one code point: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    }
    // A control character such as a line break would split the value and shift every following
    // pair of code and value.
    if (c < 32) continue;
    const uint8_t b = c <= 0xFFFF ? UnicodeToCp1252(static_cast<char16_t>(c)) : '?';
    // The conversion answers with a question mark when the code page lacks the character, so a
    // real question mark has to be told apart by its code. Other characters are written as an
    // escape: U+03A9 becomes \U+03A9.
    if (b != '?' || c == '?') {
      out += static_cast<char>(b);
      continue;
    }
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\U+%04X", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

// Writes the line type table, then the layer table that refers to it by name, and leaves the
// ENTITIES section open for the page writer. Trailer closes that section.
void TDxfWriter::Header(int32_t layers) {
  for (const char* s : {" 0", "SECTION", "  2", "TABLES", " 0", "TABLE", " 2", "LTYPE", "70", "1", "0", "LTYPE", "2",
                        "AUSGEZOGEN", "70", "0", "3", "Ausgezogenen Linie", "72", "65", "73", "0", "40", "0.0", "0",
                        "ENDTAB", " 0", "TABLE", " 2", "LAYER", "70", "1"})
    Line(s);
  for (int32_t i = 0; i < layers; ++i) {
    Line("0");
    Line("LAYER");
    Line("2");
    Line(std::to_string(i));
    Line("70");
    Line("0");
    Line("62");
    // Layers carry their own number as colour. Colour 0 means "by block" in DXF and is no colour
    // for a layer, so layer 0 gets 7.
    Line(i == 0 ? "7" : std::to_string(i));
    Line("6");
    Line("AUSGEZOGEN");
  }
  for (const char* s : {" 0", "ENDTAB", " 0", "ENDSEC", " 0", "SECTION", "  2", "ENTITIES"}) Line(s);
}

void TDxfWriter::Trailer() {
  for (const char* s : {"  0", "ENDSEC", "  0", "EOF"}) Line(s);
}

// The loaded outline of one character and the text's placement.
struct TDxfPageWriter::TGlyphState {
  gdi::HDC dc = nullptr;
  gdi::HFONT font = nullptr;
  gdi::HFONT previous = nullptr;
  std::vector<uint8_t> buffer;  // native outline; empty: none loaded
  gdi::GLYPHMETRICS gm;
  gdi::ABC abc;  // the last widths read
  // X0 and Y0 are in output units, h is in points, and sn and cs hold the sine and cosine of the
  // text's angle.
  double X0 = 0, Y0 = 0, h = 0, sn = 0, cs = 1;
  // The pen position counts in glyph units, 100 to the em, like the outline itself.
  int32_t penx = 0, peny = 0;
  double cx = 0, cy = 0;  // current point, glyph units
};

TDxfPageWriter::TDxfPageWriter(TDxfWriter& w, const TDxfOptions& o) : w_(w), o_(o) {
  // Converts points to inches or millimetres: 144 points become 2 inches or about 50.8 mm.
  divisor = o.useMm ? 72.0f / 25.39995f : 72.0f;
  // Curve divides by this number, so it must not be 0; the upper limit bounds the vertices written
  // for each curve.
  o_.divide = std::clamp(o_.divide, 1, 100);
}

// g_ is owned here. CreateGlyph allocates it on first use, so it may still be null.
TDxfPageWriter::~TDxfPageWriter() { delete g_; }

void TDxfPageWriter::Num(float v) { w_.Line(FloatToPlainText(v)); }

void TDxfPageWriter::Text(const ttext& o, const std::u16string& text) {
  if (!o_.convertText) return;
  // Checked before the first line goes out, so a text with an unusable number is left out whole.
  for (float v : {o.xp, o.yp, o.hoch, o.fsize, o.alpha})
    if (!std::isfinite(v)) return;
  if (o_.textAsVector) {
    CreateGlyph(text, o_.fontFace, o);
    return;
  }
  const std::string aci = std::to_string(AciNumber(o.col2));
  w_.Line("  0");
  w_.Line("TEXT");
  w_.Line("  62");
  w_.Line("  " + aci);
  w_.Line("  8");
  w_.Line(aci);
  w_.Line(" 10");
  Num(o.xp / divisor);
  w_.Line(" 20");
  Num((o.yp - o.hoch - yshift) / divisor);
  w_.Line(" 30");
  w_.Line("0.0");
  w_.Line(" 40");
  // scaleFont is a percentage: size 12 at 100 percent gives 12 / 72 = 0.1667 inches.
  Num(std::fabs(static_cast<float>(o_.scaleFont) * o.fsize / 100.0f) / divisor);
  w_.Line(" 50");
  Num(o.alpha);
  w_.Line("  1");
  w_.Line(DxfText(text));
}

void TDxfPageWriter::PolylineHeader() {
  const std::string aci = std::to_string(col_);
  w_.Line("0");
  w_.Line("POLYLINE");
  w_.Line("  62");
  w_.Line("  " + aci);
  w_.Line("8");
  w_.Line(aci);
  // Group 66 with value 1 announces that vertices follow, so every header needs a SEQEND later.
  w_.Line("66");
  w_.Line("1");
}

// The header waits for the first segment, so a path without segments leaves no empty polyline
// behind.
void TDxfPageWriter::OpenPolyline() {
  if (open_) return;
  PolylineHeader();
  open_ = true;
}

// Leaves out group 42, which readers take as a bulge of 0, a straight edge. Vertex adds the group
// for the other points.
void TDxfPageWriter::ClosingVertex(float x, float y) {
  w_.Line("0");
  w_.Line("VERTEX");
  w_.Line("8");
  w_.Line("0");
  w_.Line("10");
  Num(x / divisor);
  w_.Line("20");
  Num((y - yshift) / divisor);
}

void TDxfPageWriter::Vertex(float x, float y, std::string_view bulge) {
  ClosingVertex(x, y);
  w_.Line("42");
  w_.Line(bulge);
}

// Expects an open polyline. A move onto the last written point adds nothing; any other move ends
// the polyline, if it has vertices, and starts a new one. After a line to (10, 10), a move to (10,
// 10) is silent, while a move to (20, 10) writes SEQEND, a header and a vertex.
void TDxfPageWriter::DxfMoveTo(float x, float y) {
  // pending_ matters here because xl_ and yl_ survive from the previous object: the first move of
  // a new path must write its vertex even if it lands on that old point.
  if (!(x == xl_ && y == yl_ && !pending_)) {
    if (written_) {
      w_.Line("0");
      w_.Line("SEQEND");
      PolylineHeader();
    }
    written_ = true;
    Vertex(x, y, "0");
    xl_ = x;
    yl_ = y;
  }
  pending_ = false;
  x0_ = x;
  y0_ = y;
}

// Sums the four weighted control values in double; t = 0 gives a and t = 1 gives d. A result that
// is not finite as a float becomes 0.
float TDxfPageWriter::BezierPoint(float a, float b, float c, float d, float t) {
  const double u = 1.0 - t;
  const double v = u * u * u * a + 3.0 * t * u * u * b + 3.0 * t * t * u * c + static_cast<double>(t) * t * t * d;
  const float f = static_cast<float>(v);
  return std::isfinite(f) ? f : 0.0f;
}

bool TDxfPageWriter::DxfArcThroughPoints(float x0, float y0, float xc, float yc, float x1, float y1) {
  // Twice the signed area of the triangle of the three points. Near zero they lie on a line and
  // have no circle; false is then returned before anything is written, so the caller can write
  // straight edges instead.
  const double D = static_cast<double>(x0) * yc + static_cast<double>(xc) * y1 + static_cast<double>(x1) * y0 -
                   static_cast<double>(x0) * y1 - static_cast<double>(xc) * y0 - static_cast<double>(x1) * yc;
  if (!(std::fabs(D) > 1e-8)) return false;
  const double s0 = double{x0} * x0 + double{y0} * y0, sc = double{xc} * xc + double{yc} * yc,
               s1 = double{x1} * x1 + double{y1} * y1;
  const double cx = (s0 * (yc - y1) + sc * (y1 - y0) + s1 * (y0 - yc)) / (2 * D);
  const double cy = (s0 * (x1 - xc) + sc * (x0 - x1) + s1 * (xc - x0)) / (2 * D);
  const double r = std::hypot(x0 - cx, y0 - cy);
  const double a0 = std::atan2(y0 - cy, x0 - cx), a1 = std::atan2(y1 - cy, x1 - cx);
  // The counter-clockwise angle from start to end. From 170 to -170 degrees it is 360 - 340 = 20
  // degrees.
  const double sweep = a1 > a0 ? a1 - a0 : 2 * kPi - (a0 - a1);
  const double chord = std::hypot(double{x1} - x0, double{y1} - y0);
  // Rounding can put the half chord a hair beyond the radius: the arcsine would give a NaN.
  const double ratio = std::min(1.0, chord / (2 * r));
  // A bulge is the tangent of a quarter of the arc's angle. The arcsine gives half the angle of
  // the smaller arc, halved once more here: a quarter circle of radius 1 has chord 1.414, arcsine
  // 45 degrees and bulge tan 22.5 = 0.414.
  const double magnitude = std::tan(std::asin(ratio) / 2);
  if (!std::isfinite(magnitude)) return false;
  // The sign gives the direction, positive for counter-clockwise. A sweep of half a turn or more
  // means that the smaller arc runs clockwise.
  const std::string bulge = FloatToPlainText(static_cast<float>(sweep < kPi ? magnitude : -magnitude));
  Vertex(x0, y0, bulge);
  Vertex(x1, y1, bulge);
  return true;
}

// Picks the point on the chord's perpendicular bisector that lies nearest to the curve's midpoint,
// and lays the arc through it. For a chord from (0, 0) to (2, 0) and a midpoint of (1.05, 0.3), k
// = -300 wins with (1, 0.3), which gives a bulge of -0.3.
bool TDxfPageWriter::DxfArcPiece(float x0, float y0, float xm, float ym, float x1, float y1) {
  const double mx = (double{x0} + x1) / 2, my = (double{y0} + y1) / 2;
  const double hx = (double{x1} - x0) / 2, hy = (double{y1} - y0) / 2;
  double bestd = std::numeric_limits<double>::infinity();
  double bx = mx, by = my;
  // The search stays short of half a chord length on either side, so a piece is always less than a
  // semicircle.
  for (int k = 999; k >= -999; --k) {
    const double cx = mx + hy * k / 1000, cy = my - hx * k / 1000;
    const double d = (cx - xm) * (cx - xm) + (cy - ym) * (cy - ym);
    if (d < bestd) bestd = d, bx = cx, by = cy;
  }
  return DxfArcThroughPoints(x0, y0, static_cast<float>(bx), static_cast<float>(by), x1, y1);
}

void TDxfPageWriter::Curve(const TPathPoint& s) {
  const int n = o_.divide;
  OpenPolyline();
  if (!o_.createArcs) {
    // With divide at 4 this writes the start, the points at t = 0.25, 0.5, 0.75 and 1, and then
    // the stored end point itself: six vertices.
    Vertex(s.x1, s.y1, "0");
    for (int i = 1; i <= n; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(n);
      Vertex(BezierPoint(s.x1, s.cx1, s.cx2, s.x2, t), BezierPoint(s.y1, s.cy1, s.cy2, s.y2, t), "0");
    }
    Vertex(s.x2, s.y2, "0");
    return;
  }
  auto at = [&](float t, float& x, float& y) {
    x = BezierPoint(s.x1, s.cx1, s.cx2, s.x2, t);
    y = BezierPoint(s.y1, s.cy1, s.cy2, s.y2, t);
  };
  // Each piece is given by its two ends and the curve point halfway in t. With n = 2 the pieces
  // run from 0 to 0.5 through 0.25 and from 0.5 to 1 through 0.75.
  for (int i = 1; i <= n; ++i) {
    float px0, py0, pxm, pym, px1, py1;
    at(static_cast<float>(i - 1) / static_cast<float>(n), px0, py0);
    at((static_cast<float>(i) - 0.5f) / static_cast<float>(n), pxm, pym);
    at(static_cast<float>(i) / static_cast<float>(n), px1, py1);
    if (!DxfArcPiece(px0, py0, pxm, pym, px1, py1)) {
      Vertex(px0, py0, "0");
      Vertex(px1, py1, "0");
    }
  }
  // A bulge bends the edge that leaves its vertex, and the last arc's end vertex carries one.
  // Repeating the point with bulge 0 keeps the next segment straight.
  Vertex(s.x2, s.y2, "0");
}

void TDxfPageWriter::Path(const ttext& o) {
  if (o.setclip || o.saveclippath || o.restoreclippath) return;
  const uint32_t count = o.path ? o.path->Count() : 0;
  // All segments are checked before any output, so a bad number drops the path instead of leaving
  // half a polyline.
  for (uint32_t i = 0; i < count; ++i) {
    const TPathPoint& s = (*o.path)[i];
    for (float v : {s.x1, s.y1, s.cx1, s.cy1, s.cx2, s.cy2, s.x2, s.y2})
      if (!std::isfinite(v)) return;
  }
  ++DxfPathCount;
  col_ = AciNumber(o.col1);
  open_ = false;
  written_ = false;
  pending_ = true;
  // noFilled holds back only paths that are filled without a stroke; a stroked path is written
  // either way.
  if (o.stroke || (o.fill && !o_.noFilled)) {
    for (uint32_t i = 0; i < count; ++i) {
      const TPathPoint& s = (*o.path)[i];
      if (s.closep) {
        // With no move or drawn segment before it there is no first point to return to.
        if (pending_) continue;
        OpenPolyline();
        ClosingVertex(x0_, y0_);
        // After closing, the current point is the sub-path's start, so a move to that same point
        // continues the open polyline.
        xl_ = x0_;
        yl_ = y0_;
      } else if (s.drawn) {
        // A path may begin without a move; the segment's own start then serves as the point to
        // close on.
        if (pending_) {
          x0_ = s.x1;
          y0_ = s.y1;
          pending_ = false;
        }
        if (s.iscurve) {
          Curve(s);
        } else {
          OpenPolyline();
          Vertex(s.x2, s.y2, "0");
        }
        written_ = true;
        xl_ = s.x2;
        yl_ = s.y2;
      } else {
        OpenPolyline();
        DxfMoveTo(s.x2, s.y2);
      }
    }
  }
  // A vertex belongs inside a polyline: a filled path without segments writes none.
  if (o.fill && !o.stroke && !o_.noFilled && open_) ClosingVertex(x0_, y0_);
  if (open_) {
    w_.Line("0");
    w_.Line("SEQEND");
  }
  open_ = false;
}

// Glyph outlines.

void TDxfPageWriter::GlyphVertex(double lx, double ly) {
  const TGlyphState& g = *g_;
  // Turns glyph units into output units: rotate, divide by divisor, scale by h / 100 and add the
  // text's origin. With h = 20, no rotation and divisor 72, x = 50 adds 0.139.
  const double X = ((lx * g.cs - ly * g.sn) / divisor) * (g.h / 100) + g.X0;
  // The 100 is taken off after the rotation, so the drop of one em, h points, goes straight down
  // at any angle. In the same example y = 100 lands on Y0 and the baseline 0.278 below it.
  const double Y = ((lx * g.sn + ly * g.cs - 100) / divisor) * (g.h / 100) + g.Y0;
  w_.Line("0");
  w_.Line("VERTEX");
  w_.Line("8");
  w_.Line("0");
  w_.Line("10");
  Num(static_cast<float>(X));
  w_.Line("20");
  Num(static_cast<float>(Y));
}

void TDxfPageWriter::DxfGlyphChord(double px, double py, double qx, double qy) {
  // CreateGlyph has already moved the pen by the left bearing abcA, so the glyph's own left offset
  // is taken off here; otherwise the bearing would count twice.
  const double ox = g_->gm.gmptGlyphOrigin.x, pen = g_->penx, peny = g_->peny;
  GlyphVertex(px - ox + pen, py + peny);
  GlyphVertex(qx - ox + pen, qy + peny);
}

void TDxfPageWriter::DxfGlyphSpline(double ax, double ay, double cx, double cy, double bx, double by, int depth) {
  // Splines start at depth 1 and halve until depth 5, which gives 16 chords each. The first half
  // is drawn before the second, so the chords follow one another along the contour.
  if (depth == 5) {
    DxfGlyphChord(ax, ay, bx, by);
    g_->cx = bx;
    g_->cy = by;
    return;
  }
  const double m1x = (ax + cx) / 2, m1y = (ay + cy) / 2, m2x = (cx + bx) / 2, m2y = (cy + by) / 2;
  const double mx = (m1x + m2x) / 2, my = (m1y + m2y) / 2;
  DxfGlyphSpline(ax, ay, m1x, m1y, mx, my, depth + 1);
  DxfGlyphSpline(mx, my, m2x, m2y, bx, by, depth + 1);
}

namespace {

int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The whole part of a 16.16 value (rounds negative values down).
int32_t Whole(int64_t fixed) { return static_cast<int32_t>(fixed >> 16); }

}  // namespace

// Walks the native outline: each contour is a 16-byte head with its total size and start point,
// followed by curve records. Sizes are checked against the buffer before use, and the walk stops
// at the first one that does not fit. An empty buffer writes nothing.
void TDxfPageWriter::DxfGlyphContours(int32_t penx, int32_t peny) {
  TGlyphState& g = *g_;
  g.penx = penx;
  g.peny = peny;
  const std::vector<uint8_t>& b = g.buffer;
  size_t pos = 0;
  while (b.size() - pos >= 16) {
    const uint32_t cb = static_cast<uint32_t>(Le32(&b[pos]));
    // The lower limit also makes sure that pos moves forward on every round.
    if (cb < 16 || cb > b.size() - pos) break;
    const size_t end = pos + cb;
    w_.Line("0");
    w_.Line("POLYLINE");
    w_.Line("8");
    w_.Line("0");
    w_.Line("66");
    w_.Line("1");
    const double sx = Whole(Le32(&b[pos + 8])), sy = Whole(Le32(&b[pos + 12]));
    g.cx = sx;
    g.cy = sy;
    size_t at = pos + 16;
    while (end - at >= 12) {
      const uint16_t kind = Le16(&b[at]), n = Le16(&b[at + 2]);
      // A record is 4 bytes of kind and count plus 8 bytes for each point: 3 points take 28 bytes.
      const size_t next = at + 4 + 8 * size_t{n};
      if (next > end) break;
      const uint8_t* pts = &b[at + 4];
      // Widened to 64 bits because two neighbouring points are added below, which could overflow
      // 32 bits.
      auto fx = [&](size_t j) { return int64_t{Le32(pts + 8 * j)}; };
      auto fy = [&](size_t j) { return int64_t{Le32(pts + 8 * j + 4)}; };
      if (kind == gdi::TT_PRIM_LINE) {
        for (size_t j = 0; j < n; ++j) {
          const double px = Whole(fx(j)), py = Whole(fy(j));
          DxfGlyphChord(g.cx, g.cy, px, py);
          g.cx = px;
          g.cy = py;
        }
      } else if (kind == gdi::TT_PRIM_QSPLINE && n >= 2) {
        // The points are control points except the last, which is the end. Between two control
        // points the curve passes through their midpoint, so 3 points give two splines: the first
        // ends at the midpoint of points 0 and 1, the second at point 2.
        for (size_t j = 0; j + 2 <= n; ++j) {
          const double ctlx = Whole(fx(j)), ctly = Whole(fy(j));
          double ex, ey;
          if (j + 2 == n) {
            ex = Whole(fx(j + 1));
            ey = Whole(fy(j + 1));
          } else {
            ex = Whole((fx(j) + fx(j + 1)) / 2);
            ey = Whole((fy(j) + fy(j + 1)) / 2);
          }
          DxfGlyphSpline(g.cx, g.cy, ctlx, ctly, ex, ey, 1);
          g.cx = ex;
          g.cy = ey;
        }
      }
      at = next;
    }
    // The format leaves a contour's last edge implied, so it is drawn back to the start point
    // here.
    DxfGlyphChord(g.cx, g.cy, sx, sy);
    w_.Line("0");
    w_.Line("SEQEND");
    pos = end;
  }
}

void TDxfPageWriter::CreateGlyph(const std::u16string& s, const std::u16string& fontname, const ttext& o) {
  if (!g_) g_ = new TGlyphState;
  TGlyphState& g = *g_;
  g.X0 = o.xp / divisor;
  g.Y0 = (o.yp - yshift) / divisor;
  // The size comes from hoch, rounded to whole points: 11.6 gives 12.
  g.h = std::round(std::fabs(static_cast<double>(o.hoch)));
  const double a = static_cast<double>(o.alpha) * kPi / 180;
  g.sn = std::sin(a);
  g.cs = std::cos(a);
  // The outline font: an em of 100 units, bold, the dialog's face.
  g.font = gdi::CreateFontW(-100, 0, 0, 0, gdi::FW_BOLD, 0, 0, 0, gdi::DEFAULT_CHARSET, gdi::OUT_TT_PRECIS,
                            gdi::CLIP_DEFAULT_PRECIS, gdi::PROOF_QUALITY, 0, fontname);
  if (!g.font) return;
  g.dc = gdi::CreateDCW(u"DISPLAY");
  g.previous = gdi::SelectObject(g.dc, g.font);
  const float hscale = o.textobj ? o.textobj->hscale : 100.0f;
  float advance = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // i moves on over a surrogate pair, while the extra advance is looked up at the pair's first
    // unit.
    const size_t index = i;
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
      ++i;
    }
    // LoadGlyphOutline: the widths, then the native outline when the face has one.
    gdi::ABC abc;
    // If the widths cannot be read, or the character lies beyond U+FFFF, those of the character
    // before stay in force.
    if (c <= 0xFFFF && gdi::GetCharABCWidthsW(g.dc, c, c, &abc)) g.abc = abc;
    g.buffer.clear();
    // The first call asks only for the size. A blank has no outline and an unknown glyph gives an
    // error; the buffer then stays empty and only the pen moves on.
    const uint32_t need = gdi::GetGlyphOutlineW(g.dc, c, gdi::GGO_NATIVE, &g.gm, 0, nullptr, nullptr);
    if (need != gdi::GDI_ERROR && need > 0) {
      g.buffer.resize(need);
      if (gdi::GetGlyphOutlineW(g.dc, c, gdi::GGO_NATIVE, &g.gm, need, g.buffer.data(), nullptr) != need)
        g.buffer.clear();
    }
    // abcA goes on before drawing, abcB and abcC after it. With widths 5, 50 and 4 the glyph is
    // drawn at 5 and the next one starts from 59.
    advance += static_cast<float>(g.abc.abcA);
    // A hostile run's extra advances can be anything: the pen stays within what an int holds.
    if (!(std::fabs(advance) < 1e9f)) advance = 0;
    DxfGlyphContours(static_cast<int32_t>(advance), 0);
    advance += static_cast<float>(g.abc.abcB) + static_cast<float>(g.abc.abcC);
    // adds may be shorter than the text. An entry of 0.05 at an hscale of 100 moves the pen by 5
    // units of the 100-unit em.
    if (index < o.adds.size()) advance += o.adds[index] * hscale / 100.0f * 100.0f;
  }
  g.buffer.clear();
  // The order is fixed by GDI: the font must be out of the device context before it is deleted.
  gdi::SelectObject(g.dc, g.previous);
  gdi::DeleteDC(g.dc);
  gdi::DeleteObject(g.font);
  g.dc = nullptr;
  g.font = nullptr;
}

}  // namespace vellumor
