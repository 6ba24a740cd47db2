// The native outline is built from FreeType's decomposition: a move starts a contour, lines
// gather into one line record, and a conic whose start is the implied midpoint of the previous
// conic's control and its own joins that conic's record, so a TrueType contour keeps the shape
// its points give it. The closing line back to the start is left implicit, as in the native form.
#include "platform/gdi/GlyphOutline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include FT_OUTLINE_H

namespace vellumor::gdi {

namespace {

// Turns one glyph into pixel metrics and a flat byte buffer that the caller can size first and
// fetch afterwards. GetGlyphOutlineW borrows the outline through UseGlyphOutline, rounds its box
// to whole pixels and, for GGO_NATIVE, has FT_Outline_Decompose drive the four Native callbacks.
// They share one TNativeBuilder, which scales the points and groups them into contours and
// records. Serialize flattens the result while the outline is still borrowed; the copy to the
// caller follows once UseGlyphOutline has returned.
struct TNativePoint {
  int32_t x = 0, y = 0;  // 16.16
  bool operator==(const TNativePoint&) const = default;
};

struct TNativeRecord {
  uint16_t kind = 0;
  std::vector<TNativePoint> points;
};

struct TNativeContour {
  TNativePoint start;
  std::vector<TNativeRecord> records;
};

struct TNativeBuilder {
  double scale = 0;  // font units to 16.16 pixels
  std::vector<TNativeContour> contours;
  TNativePoint current;
  // Meaningful only while the contour's last record is a TT_PRIM_QSPLINE, which NativeConicTo
  // checks before reading it.
  TNativePoint lastcontrol;  // control point of the last conic of the current record

  // At 0.01 pixels per font unit the builder's scale is 655.36, so a coordinate of 150 becomes
  // 98304, which is 1.5 in 16.16.
  TNativePoint Fixed(const FT_Vector* v) const {
    auto conv = [&](FT_Pos p) {
      const double f = std::round(static_cast<double>(p) * scale);
      // The range test is negated so that NaN fails it too. Such values become 0, because
      // converting them to int32_t would be undefined.
      if (!(f > -2147483648.0 && f < 2147483647.0)) return int32_t{0};
      return static_cast<int32_t>(f);
    };
    return {conv(v->x), conv(v->y)};
  }
  // Lines and cubics extend the last record while the kind stays the same: three lines in a row
  // give one record of three points. It needs an open contour, so the callbacks test for one
  // first.
  TNativeRecord& Record(uint16_t kind) {
    auto& records = contours.back().records;
    if (records.empty() || records.back().kind != kind) records.push_back({kind, {}});
    return records.back();
  }
};

int NativeMoveTo(const FT_Vector* to, void* user) {
  auto* b = static_cast<TNativeBuilder*>(user);
  b->contours.push_back({});
  b->current = b->contours.back().start = b->Fixed(to);
  return 0;
}
int NativeLineTo(const FT_Vector* to, void* user) {
  auto* b = static_cast<TNativeBuilder*>(user);
  // A non-zero return makes FT_Outline_Decompose stop and pass the value back, which ends as
  // GDI_ERROR.
  if (b->contours.empty()) return 1;
  b->Record(TT_PRIM_LINE).points.push_back(b->Fixed(to));
  b->current = b->Fixed(to);
  return 0;
}
int NativeConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* b = static_cast<TNativeBuilder*>(user);
  if (b->contours.empty()) return 1;
  const TNativePoint c = b->Fixed(control), e = b->Fixed(to);
  auto& records = b->contours.back().records;
  // The previous conic ended on the implied midpoint of its control and this one: one record.
  if (!records.empty() && records.back().kind == TT_PRIM_QSPLINE && records.back().points.size() >= 2) {
    const TNativePoint& prev = b->lastcontrol;
    // The sum needs 64 bits, since two int32_t controls can exceed 32. Controls at x 0 and 131072
    // have their midpoint at 65536; the tolerance of 1 absorbs the separate rounding of the
    // points.
    const int64_t mx = (static_cast<int64_t>(prev.x) + c.x) / 2, my = (static_cast<int64_t>(prev.y) + c.y) / 2;
    if (std::llabs(mx - b->current.x) <= 1 && std::llabs(my - b->current.y) <= 1) {
      // Overwriting the joint with the new control drops the implied point: {c0, mid} becomes {c0,
      // c, e}.
      records.back().points.back() = c;
      records.back().points.push_back(e);
      b->lastcontrol = c;
      b->current = e;
      return 0;
    }
  }
  // Record() would reuse a preceding spline record here. A joint that is not the midpoint has to
  // stay explicit, as the end point of its own record.
  records.push_back({TT_PRIM_QSPLINE, {c, e}});
  b->lastcontrol = c;
  b->current = e;
  return 0;
}
int NativeCubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* b = static_cast<TNativeBuilder*>(user);
  if (b->contours.empty()) return 1;
  auto& points = b->Record(TT_PRIM_CSPLINE).points;
  points.push_back(b->Fixed(c1));
  points.push_back(b->Fixed(c2));
  points.push_back(b->Fixed(to));
  b->current = b->Fixed(to);
  return 0;
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> Serialize(std::vector<TNativeContour>& contours) {
  std::vector<uint8_t> out;
  for (TNativeContour& c : contours) {
    // The closing line back to the start is implied.
    if (!c.records.empty() && c.records.back().kind == TT_PRIM_LINE && c.records.back().points.back() == c.start) {
      // FreeType closes a straight-ended contour with a line to its start. For a triangle from A,
      // the points B, C, A shrink to B, C.
      c.records.back().points.pop_back();
      if (c.records.back().points.empty()) c.records.pop_back();
    }
    if (c.records.empty()) continue;
    const size_t at = out.size();
    Put32(out, 0);
    Put32(out, TT_POLYGON_TYPE);
    Put32(out, static_cast<uint32_t>(c.start.x));
    Put32(out, static_cast<uint32_t>(c.start.y));
    for (const TNativeRecord& r : c.records) {
      Put16(out, r.kind);
      Put16(out, static_cast<uint16_t>(r.points.size()));
      for (const TNativePoint& p : r.points) {
        Put32(out, static_cast<uint32_t>(p.x));
        Put32(out, static_cast<uint32_t>(p.y));
      }
    }
    // The size is known only now, so the zero written first is patched. The triangle gives 16 + 4
    // + 2 * 8 = 36 bytes, header included.
    const uint32_t cb = static_cast<uint32_t>(out.size() - at);
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(cb >> (8 * i));
  }
  return out;
}

bool IsIdentity(const MAT2* m) {
  if (!m) return true;
  auto is = [](FIXED f, int16_t v) { return f.fract == 0 && f.value == v; };
  return is(m->eM11, 1) && is(m->eM12, 0) && is(m->eM21, 0) && is(m->eM22, 1);
}

}  // namespace

uint32_t GetGlyphOutlineW(HDC dc, uint32_t ch, uint32_t format, GLYPHMETRICS* metrics, uint32_t size, void* buffer,
                          const MAT2* transform) {
  if (!IsIdentity(transform) || (format != GGO_METRICS && format != GGO_NATIVE)) return GDI_ERROR;
  std::vector<uint8_t> native;
  GLYPHMETRICS gm;
  // UseGlyphOutline reports only whether the glyph loaded, so a failure inside the callback
  // travels through this flag.
  bool ok = true;
  const bool loaded = UseGlyphOutline(dc, ch, [&](const FT_Outline& outline, double scale, FT_Pos advance) {
    FT_BBox box{};
    if (outline.n_points > 0) FT_Outline_Get_CBox(const_cast<FT_Outline*>(&outline), &box);
    // Edges round outwards so the box covers the outline: 0.5 to 7.3 pixels becomes 0 to 8. The
    // control box counts off-curve points too and can exceed the drawn shape.
    const double left = std::floor(static_cast<double>(box.xMin) * scale);
    const double right = std::ceil(static_cast<double>(box.xMax) * scale);
    const double bottom = std::floor(static_cast<double>(box.yMin) * scale);
    const double top = std::ceil(static_cast<double>(box.yMax) * scale);
    const double inc = std::round(static_cast<double>(advance) * scale);
    // Infinity or NaN in one value carries into the sum, so one test catches it. The advance limit
    // is what the int16_t gmCellIncX can hold.
    if (!std::isfinite(left + right + top + bottom + inc) || std::fabs(left) > 1e6 || std::fabs(right) > 1e6 ||
        std::fabs(top) > 1e6 || std::fabs(bottom) > 1e6 || std::fabs(inc) > 32767) {
      ok = false;
      return;
    }
    // An empty glyph (a space) has a black box of one pixel, as the native call reports it.
    gm.gmBlackBoxX = outline.n_points > 0 ? static_cast<uint32_t>(std::max(1.0, right - left)) : 1;
    gm.gmBlackBoxY = outline.n_points > 0 ? static_cast<uint32_t>(std::max(1.0, top - bottom)) : 1;
    gm.gmptGlyphOrigin = {static_cast<int32_t>(left), static_cast<int32_t>(outline.n_points > 0 ? top : 0)};
    gm.gmCellIncX = static_cast<int16_t>(inc);
    gm.gmCellIncY = 0;
    if (format != GGO_NATIVE || outline.n_points <= 0) return;
    TNativeBuilder builder;
    builder.scale = scale * 65536.0;
    FT_Outline_Funcs funcs{};
    funcs.move_to = NativeMoveTo;
    funcs.line_to = NativeLineTo;
    funcs.conic_to = NativeConicTo;
    funcs.cubic_to = NativeCubicTo;
    if (FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &builder) != 0) {
      ok = false;
      return;
    }
    native = Serialize(builder.contours);
  });
  if (!loaded || !ok) return GDI_ERROR;
  // Set before the buffer is looked at, so a size query or a buffer that is too small still yields
  // the metrics.
  if (metrics) *metrics = gm;
  if (format == GGO_METRICS) return 0;
  if (native.size() > std::numeric_limits<uint32_t>::max()) return GDI_ERROR;
  const uint32_t need = static_cast<uint32_t>(native.size());
  if (size == 0 || !buffer) return need;
  if (size < need) return GDI_ERROR;
  if (need) std::memcpy(buffer, native.data(), need);
  return need;
}

}  // namespace vellumor::gdi
