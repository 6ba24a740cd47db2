/*
 * Turns a path into a QRegion by cutting it row by row. The path's fill polygons become directed
 * edges, each row's centre line is intersected with them, and the crossings sorted by x are walked
 * with a running count that tells inside from outside. Inside spans become rectangles one row
 * high, gathered top to bottom and left to right for QRegion::setRects. A path without a usable
 * edge gives an empty region.
 */
#include "render/PathRegion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Limits.h"

namespace vellumor {

namespace {

struct Edge {
  double x0, y0, x1, y1;
  int dir;  // +1 downwards, -1 upwards
};

struct Crossing {
  double x;
  int dir;
};

}  // namespace

QRegion PathRegionAtPixelCentres(const QPainterPath& path, Qt::FillRule rule) {
  std::vector<Edge> edges;
  double top = 1e300, bottom = -1e300;
  const double lim = limits::kMaxDeviceCoordinate;
  for (const QPolygonF& poly : path.toFillPolygons()) {
    for (qsizetype i = 0; i < poly.size(); ++i) {
      // The index wraps round to close the polygon; one that already ends at its start only adds a
      // zero-length edge, dropped below.
      const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
      if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) continue;
      if (a.y() == b.y()) continue;
      Edge e = a.y() < b.y() ? Edge{a.x(), a.y(), b.x(), b.y(), 1} : Edge{b.x(), b.y(), a.x(), a.y(), -1};
      e.x0 = std::clamp(e.x0, -lim, lim);
      e.x1 = std::clamp(e.x1, -lim, lim);
      e.y0 = std::clamp(e.y0, -lim, lim);
      e.y1 = std::clamp(e.y1, -lim, lim);
      top = std::min(top, e.y0);
      bottom = std::max(bottom, e.y1);
      edges.push_back(e);
    }
  }
  if (edges.empty()) return QRegion();
  // Rows whose centre y + 0.5 lies in [top, bottom).
  // (No surface is near 65,536 pixels high: rows beyond that are never shown.)
  const int ystart = static_cast<int>(std::ceil(std::max(top, -65536.0) - 0.5));
  // Exclusive: a bottom of 4.5 gives 4, so row 4, centred on the edge, is left out; 4.6 gives 5
  // and keeps it.
  const int yend = static_cast<int>(std::ceil(std::min(bottom, 65536.0) - 0.5));
  std::vector<QRect> rects;
  std::vector<Crossing> xs;
  for (int y = ystart; y < yend; ++y) {
    const double yc = y + 0.5;
    xs.clear();
    for (const Edge& e : edges) {
      // Half open, so a vertex shared by two edges counts once. An edge flattened by the clamping
      // also fails here, so the division below never meets a zero height.
      if (yc < e.y0 || yc >= e.y1) continue;
      xs.push_back({e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    }
    if (xs.size() < 2) continue;
    std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    int winding = 0;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
      winding += rule == Qt::WindingFill ? xs[k].dir : 1;
      const bool inside = rule == Qt::WindingFill ? winding != 0 : (winding & 1) != 0;
      if (!inside) continue;
      // Pixels whose centre x + 0.5 lies in [xs[k], xs[k + 1]).
      const int x0 = static_cast<int>(std::ceil(xs[k].x - 0.5)), x1 = static_cast<int>(std::ceil(xs[k + 1].x - 0.5));
      // Crossings at 3.6 and 4.4 both give 4: no pixel centre lies between them.
      if (x1 <= x0) continue;
      // setRects needs the rectangles of a row sorted and apart, so touching spans are joined.
      if (!rects.empty() && rects.back().top() == y && rects.back().right() + 1 >= x0) {
        rects.back().setRight(std::max(rects.back().right(), x1 - 1));
      } else {
        rects.emplace_back(x0, y, x1 - x0, 1);
      }
    }
  }
  QRegion region;
  region.setRects(rects.data(), static_cast<int>(rects.size()));
  return region;
}

}  // namespace vellumor
