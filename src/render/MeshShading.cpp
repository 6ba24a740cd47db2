// Vertices are read big-endian bit by bit; a vertex of a triangle mesh and a patch of a patch
// mesh start on a byte boundary. The number of vertices comes from the data really there, and a
// mesh stops at limits::kMaxMeshPatches. A colour given by a function parameter takes the
// function's colour at each corner, and Cairo blends the corners' colours across the patch.
#include "render/MeshShading.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/Limits.h"

namespace vellumor {

namespace {

// Takes fields of 1 to 32 bits from a byte array, highest bit first. It keeps a reference to the
// array, which must outlive the reader.
class TBitReader {
 public:
  explicit TBitReader(const std::vector<uint8_t>& d) : d_(d) {}
  bool Read(int32_t bits, uint32_t& v) {
    v = 0;
    if (bits <= 0 || bits > 32) return false;
    // The whole field is checked before a bit is taken, so a failed read leaves the position where
    // it was and v at 0.
    if (pos_ + static_cast<uint64_t>(bits) > d_.size() * 8ull) return false;
    // pos_ >> 3 picks the byte and 7 - (pos_ & 7) the bit in it: four bits from the start of 0xB4
    // (10110100) give 1011, which is 11.
    for (int32_t i = 0; i < bits; ++i, ++pos_) v = (v << 1) | ((d_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u);
    return true;
  }
  // Rounds up to a multiple of eight: bit 13 moves to 16, while 16 stays.
  void Align() { pos_ = (pos_ + 7) & ~uint64_t{7}; }
  bool AtEnd() const { return pos_ >= d_.size() * 8ull; }

 private:
  const std::vector<uint8_t>& d_;
  uint64_t pos_ = 0;
};

struct TVertex {
  double x = 0, y = 0;
  double r = 0, g = 0, b = 0;
};

// Turns the packed fields into device points and colours, using the record's bit widths and decode
// ranges. Valid() must have returned true before Point or Colour runs, since they index decode and
// a fixed array of 32 components unchecked. The record and the sampler are held by reference.
class TMeshReader {
 public:
  TMeshReader(const TShadingRec& sh, TShadingSampler& sampler, const TAffine& todevice)
      : sh_(sh), sampler_(sampler), dev_(todevice), bits_(sh.meshdata) {
    const TTColor& cs = sh.color;
    // With a function, a vertex stores one parameter instead of colour components, whatever the
    // colour space is.
    ncomp_ = (sh.func || !sh.funcs.empty()) ? 1
             : cs.kind == 1 || cs.kind == 3 ? 1
             : cs.kind == 2                 ? std::max(cs.n, 1)
             : cs.kind == 5                 ? 3
             : cs.ikind > 0                 ? cs.ikind
                                            : 3;
  }
  bool Valid() const {
    const int32_t bc = sh_.bitspercoordinate, bp = sh_.bitspercomponent;
    const bool coordok = bc == 1 || bc == 2 || bc == 4 || bc == 8 || bc == 12 || bc == 16 || bc == 24 || bc == 32;
    const bool compok = bp == 1 || bp == 2 || bp == 4 || bp == 8 || bp == 12 || bp == 16;
    // decode holds a low and a high value for x, for y and for each component, so three components
    // need 10 entries.
    return coordok && compok && ncomp_ <= 32 && sh_.decode.size() >= static_cast<size_t>(4 + 2 * ncomp_);
  }
  bool Flag(uint32_t& f) {
    const int32_t b = sh_.bitsperflag;
    // A flag width other than 2, 4 or 8 is read as 8 bits.
    if (b != 2 && b != 4 && b != 8) return bits_.Read(8, f);
    return bits_.Read(b, f);
  }
  bool Point(double& x, double& y) {
    uint32_t rx = 0, ry = 0;
    if (!bits_.Read(sh_.bitspercoordinate, rx) || !bits_.Read(sh_.bitspercoordinate, ry)) return false;
    // The largest raw value, computed as a double so that 32 bits do not overflow. With 8 bits and
    // a range of 0 to 100, raw 51 becomes 51 * 100 / 255 = 20.
    const double max = std::ldexp(1.0, sh_.bitspercoordinate) - 1;
    const double u = sh_.decode[0] + rx * (sh_.decode[1] - sh_.decode[0]) / max;
    const double v = sh_.decode[2] + ry * (sh_.decode[3] - sh_.decode[2]) / max;
    x = u * dev_.a + v * dev_.c + dev_.e;
    y = u * dev_.b + v * dev_.d + dev_.f;
    // A point that is not finite counts as a failed read, which ends the mesh before Cairo gets
    // it.
    return std::isfinite(x) && std::isfinite(y);
  }
  bool Colour(TVertex& v) {
    float c[32];
    const double max = std::ldexp(1.0, sh_.bitspercomponent) - 1;
    for (int32_t i = 0; i < ncomp_; ++i) {
      uint32_t raw = 0;
      if (!bits_.Read(sh_.bitspercomponent, raw)) return false;
      const float lo = sh_.decode[static_cast<size_t>(4 + 2 * i)], hi = sh_.decode[static_cast<size_t>(5 + 2 * i)];
      c[i] = static_cast<float>(lo + raw * (hi - lo) / max);
    }
    uint32_t colour = 0;
    const bool ok = (sh_.func || !sh_.funcs.empty()) ? sampler_.ColourOfParameter(c[0], colour)
                                                     : sampler_.ColourOfOutputs(c, ncomp_, colour);
    // If the sampler gives no colour, v keeps the one it had and the result is still true: the
    // bits are consumed, so the next field lines up. Red sits in the lowest byte.
    if (ok) {
      v.r = (colour & 0xFF) / 255.0;
      v.g = ((colour >> 8) & 0xFF) / 255.0;
      v.b = ((colour >> 16) & 0xFF) / 255.0;
    }
    return true;
  }
  // Coordinates precede the colour in the data, and && keeps that order.
  bool Vertex(TVertex& v) { return Point(v.x, v.y) && Colour(v); }
  TBitReader& Bits() { return bits_; }

 private:
  const TShadingRec& sh_;
  TShadingSampler& sampler_;
  TAffine dev_;
  TBitReader bits_;
  int32_t ncomp_ = 3;
};

void Corner(cairo_pattern_t* p, int corner, const TVertex& v) {
  cairo_mesh_pattern_set_corner_color_rgb(p, static_cast<unsigned>(corner), v.r, v.g, v.b);
}

void Triangle(cairo_pattern_t* p, const TVertex& a, const TVertex& b, const TVertex& c) {
  cairo_mesh_pattern_begin_patch(p);
  cairo_mesh_pattern_move_to(p, a.x, a.y);
  cairo_mesh_pattern_line_to(p, b.x, b.y);
  cairo_mesh_pattern_line_to(p, c.x, c.y);
  Corner(p, 0, a);
  Corner(p, 1, b);
  Corner(p, 2, c);
  // Two lines follow the start point, so the fourth corner falls on a and takes its colour.
  Corner(p, 3, a);
  cairo_mesh_pattern_end_patch(p);
}

// Adds triangles to p and returns their number. Data that ends early stops the reading, but the
// triangles already added stay.
int32_t ReadTriangles(TMeshReader& r, cairo_pattern_t* p, int32_t type, int32_t perrow) {
  int32_t patches = 0;
  if (type == 4) {
    TVertex va, vb, vc;
    int32_t have = 0;
    while (!r.Bits().AtEnd() && patches < limits::kMaxMeshPatches) {
      uint32_t flag = 0;
      TVertex v;
      if (!r.Flag(flag) || !r.Vertex(v)) break;
      r.Bits().Align();
      // Until three vertices are collected their flags are ignored, so flags 0, 1, 2 at the start
      // still make one triangle. Afterwards have stays at 3 until a flag of 0 starts over.
      if (flag == 0 || have < 3) {
        // A new triangle: this and the next two vertices.
        if (flag == 0 && have >= 3) have = 0;
        (have == 0 ? va : have == 1 ? vb : vc) = v;
        if (++have < 3) continue;
      } else if (flag == 1) {
        // From triangle A, B, C a new vertex D makes B, C, D here; the branch below keeps the
        // first vertex and makes A, C, D.
        va = vb;
        vb = vc;
        vc = v;
      } else {
        vb = vc;
        vc = v;
      }
      Triangle(p, va, vb, vc);
      ++patches;
    }
    return patches;
  }
  // Type 5: rows of perrow vertices; each pair of rows makes 2 (perrow - 1) triangles.
  if (perrow < 2) return 0;
  std::vector<TVertex> prev, row;
  while (!r.Bits().AtEnd() && patches < limits::kMaxMeshPatches) {
    row.clear();
    for (int32_t i = 0; i < perrow; ++i) {
      TVertex v;
      // An incomplete row is dropped, because the triangles need both rows in full.
      if (!r.Vertex(v)) return patches;
      r.Bits().Align();
      row.push_back(v);
    }
    if (!prev.empty()) {
      // The limit is tested here too, since a single pair of long rows could exceed it.
      for (int32_t i = 0; i + 1 < perrow && patches < limits::kMaxMeshPatches; ++i) {
        // Each cell between the rows is split along the diagonal from prev[i + 1] to row[i], which
        // both triangles share.
        Triangle(p, prev[i], prev[i + 1], row[i]);
        Triangle(p, prev[i + 1], row[i + 1], row[i]);
        patches += 2;
      }
    }
    prev.swap(row);
  }
  return patches;
}

// The twelve points run round the boundary with corners at 0, 3, 6 and 9, and col[k] belongs to
// point 3k. The previous patch is kept whole because the next one may borrow any of three sides
// from it.
int32_t ReadPatches(TMeshReader& r, cairo_pattern_t* p, bool tensor) {
  int32_t patches = 0;
  std::array<std::pair<double, double>, 12> pts{}, prevpts{};
  std::array<TVertex, 4> col{}, prevcol{};
  std::array<std::pair<double, double>, 4> inner{};
  bool haveprev = false;
  while (!r.Bits().AtEnd() && patches < limits::kMaxMeshPatches) {
    uint32_t flag = 0;
    if (!r.Flag(flag)) break;
    int32_t first = 0, firstcol = 0;
    if (flag != 0 && haveprev && flag <= 3) {
      // The new patch shares an edge of the previous one.
      const int32_t start = 3 * static_cast<int32_t>(flag);
      // Flag 1 copies points 3 to 6 and colours 1 and 2; flag 3 copies points 9, 10, 11 and, by
      // the wrap, 0, with colours 3 and 0. Eight points and two colours are then left to read.
      for (int k = 0; k < 4; ++k) pts[static_cast<size_t>(k)] = prevpts[static_cast<size_t>((start + k) % 12)];
      col[0] = prevcol[flag];
      col[1] = prevcol[(flag + 1) % 4];
      first = 4;
      firstcol = 2;
    } else if (flag != 0) {
      break;  // a continuation without a patch to continue
    }
    bool ok = true;
    // The data holds boundary points, then the inner points of a tensor patch, then colours. The
    // first failure skips the remaining reads, and the unfinished patch is never begun in Cairo.
    for (int k = first; k < 12 && ok; ++k) ok = r.Point(pts[static_cast<size_t>(k)].first, pts[static_cast<size_t>(k)].second);
    if (tensor)
      for (int k = 0; k < 4 && ok; ++k) ok = r.Point(inner[static_cast<size_t>(k)].first, inner[static_cast<size_t>(k)].second);
    for (int k = firstcol; k < 4 && ok; ++k) ok = r.Colour(col[static_cast<size_t>(k)]);
    if (!ok) break;
    // Padding comes once after a whole patch, not after each point.
    r.Bits().Align();
    cairo_mesh_pattern_begin_patch(p);
    cairo_mesh_pattern_move_to(p, pts[0].first, pts[0].second);
    for (int side = 0; side < 4; ++side) {
      const auto& c1 = pts[static_cast<size_t>(3 * side + 1)];
      const auto& c2 = pts[static_cast<size_t>(3 * side + 2)];
      // The wrap closes the outline: side 3 uses points 10 and 11 and ends at point 0.
      const auto& e = pts[static_cast<size_t>((3 * side + 3) % 12)];
      cairo_mesh_pattern_curve_to(p, c1.first, c1.second, c2.first, c2.second, e.first, e.second);
    }
    // Without explicit control points Cairo derives the inner ones from the boundary, which is
    // what a Coons patch needs.
    if (tensor)
      for (int k = 0; k < 4; ++k)
        cairo_mesh_pattern_set_control_point(p, static_cast<unsigned>(k), inner[static_cast<size_t>(k)].first,
                                             inner[static_cast<size_t>(k)].second);
    for (int k = 0; k < 4; ++k) Corner(p, k, col[static_cast<size_t>(k)]);
    cairo_mesh_pattern_end_patch(p);
    prevpts = pts;
    prevcol = col;
    haveprev = true;
    ++patches;
  }
  return patches;
}

}  // namespace

int32_t PaintMeshShading(const TShadingRec& sh, TShadingSampler& sampler, const TAffine& todevice, uint8_t* pixels,
                         int32_t width, int32_t height, int32_t stride) {
  if (sh.shadingtype < 4 || sh.shadingtype > 7 || sh.meshdata.empty() || width <= 0 || height <= 0) return 0;
  TMeshReader reader(sh, sampler, todevice);
  if (!reader.Valid()) return 0;
  cairo_pattern_t* pattern = cairo_pattern_create_mesh();
  int32_t patches = 0;
  if (sh.shadingtype <= 5)
    patches = ReadTriangles(reader, pattern, sh.shadingtype, sh.verticesperrow);
  else
    patches = ReadPatches(reader, pattern, sh.shadingtype == 7);
  if (patches > 0 && cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS) {
    // The surface draws straight into the caller's pixels without owning them, and the mesh is
    // blended over what they already hold.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Flushing completes pending drawing before the caller reads the pixels.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
  }
  cairo_pattern_destroy(pattern);
  return patches;
}

}  // namespace vellumor
