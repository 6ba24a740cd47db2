// Vertex markers from stamps. QPainter's rasterizers take a marker's corners in 1/64 pixel (the
// fill rounds them, the thin outline truncates), so a marker's pixels depend only on where its
// corners fall within their pixels at that step: the stamps of such a place are rendered once, by
// the same gdi::TGraphics calls on a small transparent image, and replayed as QPainter blends.
// The fill's stamp is the very image the translucent fill blends (its scratch of colour x
// coverage). The outline QPainter draws segment by segment, each pixel of a segment blended once
// but a corner's pixel once per segment: so each segment has its own stamp, replayed in order.
// Where the stamps cannot stand for the drawing calls (a transform other than a whole-pixel shift,
// a marker at the surface's edge or cut by the clip, a shared image), the calls draw it.
#include "render/VertexMarkers.h"

#include "render/StampQuads.h"

#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellumor {

namespace {

constexpr int kMarkerSide = 6;
// A stamp's side and where the marker's first pixel lies in it: the fill's scratch reaches 2
// pixels beyond the square, the outline's antialiasing 1.
constexpr int kMarkerStampSide = 16;
constexpr int kMarkerStampInset = 4;
// The step places are told apart by: finer than the rasterizers' 1/64, and halving it, so that
// one step holds one rounded and one truncated value.
constexpr double kMarkerPlaceSteps = 128;
// Stamps kept; past it the store starts again (a page of markers at very many places).
constexpr size_t kMarkerStampLimit = 4096;
// Coordinates and shifts within it add to whole and half pixels without rounding.
constexpr double kMarkerExactRange = 1 << 20;

// The square's corners in the order the outline visits them.
std::array<QPointF, 4> MarkerCorners(float x, float y) {
  const float x2 = x + kMarkerSide, y2 = y + kMarkerSide;
  return {QPointF(x, y), QPointF(x2, y), QPointF(x2, y2), QPointF(x, y2)};
}

gdi::TGraphicsPath MarkerSquare(float x, float y) {
  const std::array<QPointF, 4> c = MarkerCorners(x, y);
  gdi::TGraphicsPath sq(gdi::FillMode::Winding);
  for (int i = 0; i < 3; ++i)
    sq.AddLine(static_cast<float>(c[i].x()), static_cast<float>(c[i].y()), static_cast<float>(c[i + 1].x()),
               static_cast<float>(c[i + 1].y()));
  sq.CloseFigure();
  return sq;
}

gdi::TGdipPen MarkerOutlinePen() {
  gdi::TGdipPen black;
  black.color = gdi::RGB(0, 0, 0);
  return black;
}

void PaintMarkerCalls(gdi::TCanvas& canvas, float x, float y, gdi::COLORREF fill) {
  gdi::TGraphics g(canvas);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  const gdi::TGraphicsPath sq = MarkerSquare(x, y);
  g.FillPath(fill, 128, sq);
  g.DrawPath(MarkerOutlinePen(), sq);
}

struct TMarkerStampKey {
  std::array<int32_t, 4> place;  // x1, y1, x2, y2 in stamp pixels, in steps
  gdi::COLORREF fill;
  bool operator==(const TMarkerStampKey&) const = default;
};

struct TMarkerStampHash {
  size_t operator()(const TMarkerStampKey& k) const noexcept {
    size_t h = k.fill;
    for (int32_t v : k.place) h = h * 1000003u ^ static_cast<uint32_t>(v);
    return h;
  }
};

// The pixels one drawing call leaves on a transparent stamp: offset in the stamp, premultiplied
// value; replayed over the surface in this order.
using TStampPixels = std::vector<std::pair<uint16_t, uint32_t>>;

struct TMarkerStamp {
  std::array<TStampPixels, 5> layers;  // the fill, then the outline's four segments
  std::array<TStampQuads, 5> quads;    // the same, for a stamp wholly on the surface
};

using TMarkerStampStore = std::unordered_map<TMarkerStampKey, TMarkerStamp, TMarkerStampHash>;

// Painting runs on more than one thread (print previews); each keeps its own stamps.
TMarkerStampStore& MarkerStamps() {
  thread_local TMarkerStampStore store;
  return store;
}

uint64_t& MarkerStampUses() {
  thread_local uint64_t uses = 0;
  return uses;
}

// x times a / 255 per byte, rounded as QPainter's blending rounds.
uint32_t MarkerByteMul(uint32_t x, uint32_t a) {
  uint32_t t = (x & 0xff00ffu) * a;
  t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
  x = ((x >> 8) & 0xff00ffu) * a;
  x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
  return x | t;
}

// A pixel a later layer sets opaque shows nothing of the earlier layers' values there: those are
// dropped from the earlier layers, so a replay blends each pixel no more often than it must.
template <typename Layer>
void DropHiddenPixels(std::vector<Layer*> layers, size_t pixels) {
  std::vector<uint8_t> hidden(pixels, 0);
  for (size_t i = layers.size(); i-- > 0;) {
    Layer& layer = *layers[i];
    std::erase_if(layer, [&](const auto& p) { return p.first < pixels && hidden[p.first] != 0; });
    for (const auto& [at, v] : layer)
      if (v >= 0xff000000u && at < pixels) hidden[at] = 1;
  }
}

// The same for a stamp whose top left pixel is (sx, sy) on an image it reaches past: pixels off the
// image are left out, as the rasterizers leave them (their coverage inside does not change).
void ReplayClippedStampPixels(QImage& image, int sx, int sy, const TStampPixels& pixels) {
  const qsizetype stride = image.bytesPerLine();
  uchar* bits = image.bits();
  const int w = image.width(), h = image.height();
  for (const auto& [at, v] : pixels) {
    const int x = sx + at % kMarkerStampSide, y = sy + at / kMarkerStampSide;
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    auto* d = reinterpret_cast<uint32_t*>(bits + y * stride) + x;
    *d = v >= 0xff000000u ? v : v + MarkerByteMul(*d, 255 - (v >> 24));
  }
}

// Renders the stamps of the marker at (x, y) on a surface whose device transform, shifted to the
// stamp, is `shift`: each layer by its drawing call on a cleared stamp.
TMarkerStamp RenderMarkerStamp(float x, float y, const QTransform& shift, gdi::COLORREF fill) {
  TMarkerStamp stamp;
  QImage image(kMarkerStampSide, kMarkerStampSide, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return stamp;
  const std::array<QPointF, 4> c = MarkerCorners(x, y);
  for (size_t layer = 0; layer < stamp.layers.size(); ++layer) {
    image.fill(0);
    {
      gdi::TCanvas canvas(&image);
      canvas.SetWorldTransform(shift);
      gdi::TGraphics g(canvas);
      g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
      if (layer == 0) {
        g.FillPath(fill, 128, MarkerSquare(x, y));
      } else {
        const QPointF& a = c[layer - 1];
        const QPointF& b = c[layer % 4];
        gdi::TGraphicsPath segment;
        segment.AddLine(static_cast<float>(a.x()), static_cast<float>(a.y()), static_cast<float>(b.x()),
                        static_cast<float>(b.y()));
        g.DrawPath(MarkerOutlinePen(), segment);
      }
      canvas.ReleasePainter();
    }
    for (int j = 0; j < kMarkerStampSide; ++j) {
      const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(j));
      for (int i = 0; i < kMarkerStampSide; ++i)
        if (row[i] != 0) stamp.layers[layer].emplace_back(static_cast<uint16_t>(j * kMarkerStampSide + i), row[i]);
    }
  }
  if (stamp.layers[0].empty() || stamp.layers[1].empty()) return stamp;  // drawn by the calls
  std::vector<TStampPixels*> layers;
  for (TStampPixels& layer : stamp.layers) layers.push_back(&layer);
  DropHiddenPixels(layers, kMarkerStampSide * kMarkerStampSide);
  for (size_t layer = 0; layer < stamp.layers.size(); ++layer)
    stamp.quads[layer] = StampQuadsOf(stamp.layers[layer], kMarkerStampSide);
  return stamp;
}

enum class TMarkerWay { stamp, calls, none };

// The surface position (sx, sy) of the marker's stamp, and whether stamps may stand for the
// calls; `none` for a marker whose stamp lies wholly off the surface or outside the clip (a
// long path's markers mostly do, and the calls cost as much there as anywhere).
TMarkerWay MarkerStampPlace(gdi::TCanvas& canvas, float x, float y, int& sx, int& sy) {
  QImage* image = canvas.Image();
  if (!image || image->isNull()) return TMarkerWay::calls;
  const QTransform& w = canvas.WorldTransform();
  if (w.type() > QTransform::TxTranslate) return TMarkerWay::calls;
  const double wx = w.dx(), wy = w.dy();
  if (wx != std::trunc(wx) || wy != std::trunc(wy) || std::fabs(wx) > kMarkerExactRange ||
      std::fabs(wy) > kMarkerExactRange || !(std::fabs(x) < kMarkerExactRange) || !(std::fabs(y) < kMarkerExactRange))
    return TMarkerWay::calls;
  // GDI+ pixel centres: the square starts at x + 0.5 in Qt's pixel squares.
  sx = static_cast<int>(std::floor(x + wx + 0.5)) - kMarkerStampInset;
  sy = static_cast<int>(std::floor(y + wy + 0.5)) - kMarkerStampInset;
  const QRect place(sx, sy, kMarkerStampSide, kMarkerStampSide);
  if (!image->rect().intersects(place)) return TMarkerWay::none;
  const QRegion* clip = canvas.ClipRegion();
  if (clip && !clip->intersects(place)) return TMarkerWay::none;
  if (!image->isDetached()) return TMarkerWay::calls;
  if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
    return TMarkerWay::calls;
  if (clip) {
    const bool inside = clip->rectCount() == 1 ? clip->boundingRect().contains(place)
                                               : QRegion(place).subtracted(*clip).isEmpty();
    if (!inside) return TMarkerWay::calls;
  }
  return TMarkerWay::stamp;
}

}  // namespace

void DrawVertexMarker(gdi::TCanvas& canvas, float x, float y, gdi::COLORREF fill) {
  int sx = 0, sy = 0;
  const TMarkerWay way = MarkerStampPlace(canvas, x, y, sx, sy);
  if (way == TMarkerWay::none) return;
  if (way == TMarkerWay::calls) {
    PaintMarkerCalls(canvas, x, y, fill);
    return;
  }
  // The device transform of the stamp, as gdi::TGraphics composes it: the shift, then half a
  // pixel. The corners land where they land on the surface, sx and sy pixels nearer the origin.
  const QTransform shift =
      QTransform::fromTranslate(canvas.WorldTransform().dx() - sx, canvas.WorldTransform().dy() - sy);
  TMarkerStampKey key{{}, fill};
  const std::array<QPointF, 4> c = MarkerCorners(x, y);
  const double corners[4] = {c[0].x() + shift.dx() + 0.5, c[0].y() + shift.dy() + 0.5, c[2].x() + shift.dx() + 0.5,
                             c[2].y() + shift.dy() + 0.5};
  for (int i = 0; i < 4; ++i) key.place[i] = static_cast<int32_t>(std::floor(corners[i] * kMarkerPlaceSteps));
  TMarkerStampStore& store = MarkerStamps();
  auto found = store.find(key);
  if (found == store.end()) {
    if (store.size() >= kMarkerStampLimit) store.clear();
    TMarkerStamp stamp = RenderMarkerStamp(x, y, shift, fill);
    if (stamp.layers[0].empty() || stamp.layers[1].empty()) {
      PaintMarkerCalls(canvas, x, y, fill);
      return;
    }
    found = store.emplace(key, std::move(stamp)).first;
  }
  QImage& image = *canvas.Image();
  if (image.rect().contains(QRect(sx, sy, kMarkerStampSide, kMarkerStampSide))) {
    const qsizetype stride = image.bytesPerLine();
    uchar* bits = image.bits() + sy * stride + static_cast<qsizetype>(sx) * 4;
    for (const TStampQuads& layer : found->second.quads) ReplayStampQuads(bits, stride, layer);
  } else {
    // Across the surface's edge (a page's, or a repainted rectangle's).
    for (const TStampPixels& layer : found->second.layers) ReplayClippedStampPixels(image, sx, sy, layer);
  }
  ++MarkerStampUses();
}

uint64_t VertexMarkersStamped() { return MarkerStampUses(); }

namespace {

// A text mark's stamp reaches this far round its corners' pixels: the fill's scratch 2 pixels,
// the outline's antialiasing 1.
constexpr int kTextMarkStampMargin = 4;
// Marks whose stamp would be larger are drawn by the calls (and keep the store small).
constexpr int64_t kTextMarkStampArea = 256 * 256;
constexpr size_t kTextMarkStampLimit = 2048;
// Edge parts checked per stamp (a mark scrolled along the edge shows many).
constexpr size_t kTextMarkEdgePartLimit = 64;

gdi::TGraphicsPath TextMarkPath(const std::array<QPoint, 4>& c) {
  // Through a QPainterPath, which drops the closing line of a quadrilateral that ends where it starts.
  QPainterPath quad;
  quad.moveTo(c[0]);
  for (size_t i = 1; i < 4; ++i) quad.lineTo(c[i]);
  quad.closeSubpath();
  gdi::TGraphicsPath path;
  for (int i = 1; i < quad.elementCount(); ++i) {
    const auto a = quad.elementAt(i - 1), b = quad.elementAt(i);
    path.AddLine(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y));
  }
  path.CloseFigure();
  return path;
}

gdi::TGdipPen TextMarkPen(int32_t mode) {
  gdi::TGdipPen pen;
  pen.width = 1;
  pen.dashpattern = {3, 1, 1, 1};  // dash-dot
  if (mode == 1) pen.alpha = 64;
  return pen;
}

void PaintTextMarkFill(gdi::TCanvas& canvas, const gdi::TGraphicsPath& path, int32_t mode) {
  gdi::TGraphics g(canvas);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  g.FillPath(gdi::RGB(255, 255, 0), mode == 1 ? 64 : 128, path);
}

void PaintTextMarkOutline(gdi::TCanvas& canvas, const gdi::TGraphicsPath& path, int32_t mode) {
  gdi::TGraphics g(canvas);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  g.DrawPath(TextMarkPen(mode), path);
}

struct TTextMarkStampKey {
  std::array<int32_t, 8> corners;  // relative to the stamp's first pixel
  int32_t mode;
  bool operator==(const TTextMarkStampKey&) const = default;
};

struct TTextMarkStampHash {
  size_t operator()(const TTextMarkStampKey& k) const noexcept {
    size_t h = static_cast<uint32_t>(k.mode);
    for (int32_t v : k.corners) h = h * 1000003u ^ static_cast<uint32_t>(v);
    return h;
  }
};

// The pixels of one layer: offset in the stamp's rows of `side`, premultiplied value.
using TTextMarkLayer = std::vector<std::pair<uint32_t, uint32_t>>;

// The fill, and the outline as one translucent layer (mode 1) or one layer per side (mode 0).
struct TTextMarkStamp {
  int side = 0;
  TTextMarkLayer fill;
  std::vector<TTextMarkLayer> outline;
  bool outlinestamped = false;
  bool outlinetried = false;  // the outline's layers were made, or found not to give its pixels
  // The layers regrouped for replay (StampQuads.h), made from them when first replayed whole.
  bool quadsmade = false;
  TStampQuads fillquads;
  std::vector<TStampQuads> outlinequads;
  // Parts of the stamp seen at a surface's edge (x, y, width, height in the stamp) and what is
  // known of them: seen once, or whether replaying only that part gave the pixels of the calls
  // drawn on a surface ending there.
  enum class TPart : uint8_t { seen, replays, calls };
  std::vector<std::pair<std::array<int, 4>, TPart>> edgeparts;
};

using TTextMarkStampStore = std::unordered_map<TTextMarkStampKey, TTextMarkStamp, TTextMarkStampHash>;

TTextMarkStampStore& TextMarkStamps() {
  thread_local TTextMarkStampStore store;
  return store;
}

uint64_t& TextMarkStampUses() {
  thread_local uint64_t uses = 0;
  return uses;
}

uint64_t& TextMarkOutlineStampUses() {
  thread_local uint64_t uses = 0;
  return uses;
}

// A layer's pixels come in the order of their offsets (row by row), so the row is followed along
// instead of divided out for each pixel.
void ReplayTextMarkLayer(uchar* bits, qsizetype stride, int side, const TTextMarkLayer& pixels) {
  const auto width = static_cast<uint32_t>(side);
  uint32_t rowstart = 0;
  uchar* row = bits;
  for (const auto& [at, v] : pixels) {
    if (at < rowstart || at >= rowstart + width) {
      rowstart = at - at % width;
      row = bits + static_cast<qsizetype>(at / width) * stride;
    }
    auto* d = reinterpret_cast<uint32_t*>(row) + (at - rowstart);
    *d = v >= 0xff000000u ? v : v + MarkerByteMul(*d, 255 - (v >> 24));
  }
}

// The same for the part of the stamp inside `part` (x, y, width, height in the stamp); bits is
// where the part's first pixel lies.
void ReplayTextMarkLayerPart(uchar* bits, qsizetype stride, int side, const TTextMarkLayer& pixels,
                             const std::array<int, 4>& part) {
  for (const auto& [at, v] : pixels) {
    const int x = static_cast<int>(at % static_cast<uint32_t>(side)), y = static_cast<int>(at / static_cast<uint32_t>(side));
    if (x < part[0] || y < part[1] || x >= part[0] + part[2] || y >= part[1] + part[3]) continue;
    auto* d = reinterpret_cast<uint32_t*>(bits + static_cast<qsizetype>(y - part[1]) * stride) + (x - part[0]);
    *d = v >= 0xff000000u ? v : v + MarkerByteMul(*d, 255 - (v >> 24));
  }
}

TTextMarkLayer TextMarkLayerPixels(const QImage& image, int side, int height) {
  TTextMarkLayer pixels;
  for (int j = 0; j < height; ++j) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(j));
    for (int i = 0; i < side; ++i)
      if (row[i] != 0) pixels.emplace_back(static_cast<uint32_t>(j * side + i), row[i]);
  }
  return pixels;
}

// The opaque outline of mode 0, one layer per side. The thin-pen rasterizer blends each side's
// pixels once, a corner's pixels once per side, and carries the dash pattern on from side to
// side by each side's length along its major axis; whole-pixel corners make those lengths whole
// pixels, so a side drawn alone with that much dash offset gives its own pixels. The layers are
// kept only when, replayed over three backgrounds, they give the pixels of the whole outline.
std::vector<TTextMarkLayer> TextMarkOutlineSides(const gdi::TGraphicsPath& path, int side, int height, int32_t mode) {
  const QPainterPath& whole = path.Path();
  const gdi::TGdipPen pen = TextMarkPen(mode);
  double period = 0;
  for (float v : pen.dashpattern) period += v;
  QImage image(side, height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull() || whole.elementCount() < 2 || period <= 0) return {};
  std::vector<TTextMarkLayer> sides;
  double along = 0;
  for (int i = 1; i < whole.elementCount(); ++i) {
    const QPainterPath::Element a = whole.elementAt(i - 1), b = whole.elementAt(i);
    if (!b.isLineTo()) return {};
    gdi::TGraphicsPath one;
    one.AddLine(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y));
    gdi::TGdipPen dashed = pen;
    dashed.dashoffset = static_cast<float>(std::fmod(along, period));
    along += std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    image.fill(0);
    {
      gdi::TCanvas canvas(&image);
      gdi::TGraphics g(canvas);
      g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
      g.DrawPath(dashed, one);
      canvas.ReleasePainter();
    }
    sides.push_back(TextMarkLayerPixels(image, side, height));
  }
  QImage replayed(side, height, QImage::Format_ARGB32_Premultiplied);
  if (replayed.isNull()) return {};
  for (const uint32_t background : {0x00000000u, 0xff7f8081u, 0x80402a13u}) {
    image.fill(background);
    {
      gdi::TCanvas canvas(&image);
      PaintTextMarkOutline(canvas, path, mode);
      canvas.ReleasePainter();
    }
    replayed.fill(background);
    for (const TTextMarkLayer& layer : sides) ReplayTextMarkLayer(replayed.bits(), replayed.bytesPerLine(), side, layer);
    for (int j = 0; j < height; ++j)
      if (std::memcmp(image.constScanLine(j), replayed.constScanLine(j), static_cast<size_t>(side) * 4) != 0) return {};
  }
  return sides;
}

// Whether the stamp's layers, replayed only inside `part`, give the pixels the calls leave on a
// surface that ends at that part's sides (over the three backgrounds of the outline's check).
bool TextMarkPartReplays(const TTextMarkStamp& stamp, const std::array<QPoint, 4>& local, int32_t mode,
                         const std::array<int, 4>& part) {
  QImage drawn(part[2], part[3], QImage::Format_ARGB32_Premultiplied);
  QImage replayed(part[2], part[3], QImage::Format_ARGB32_Premultiplied);
  if (drawn.isNull() || replayed.isNull()) return false;
  std::array<QPoint, 4> moved;
  for (size_t i = 0; i < 4; ++i) moved[i] = local[i] - QPoint(part[0], part[1]);
  const gdi::TGraphicsPath path = TextMarkPath(moved);
  const qsizetype stride = replayed.bytesPerLine();
  for (const uint32_t background : {0x00000000u, 0xff7f8081u, 0x80402a13u}) {
    drawn.fill(background);
    {
      gdi::TCanvas canvas(&drawn);
      PaintTextMarkFill(canvas, path, mode);
      PaintTextMarkOutline(canvas, path, mode);
      canvas.ReleasePainter();
    }
    replayed.fill(background);
    uchar* bits = replayed.bits();
    ReplayTextMarkLayerPart(bits, stride, stamp.side, stamp.fill, part);
    for (const TTextMarkLayer& layer : stamp.outline) ReplayTextMarkLayerPart(bits, stride, stamp.side, layer, part);
    for (int j = 0; j < part[3]; ++j)
      if (std::memcmp(drawn.constScanLine(j), replayed.constScanLine(j), static_cast<size_t>(part[2]) * 4) != 0)
        return false;
  }
  return true;
}

// Each translucent layer is blended once per pixel (from the scratch of colour x coverage), so a
// stamp of it on a cleared image replays exactly; the opaque outline of mode 0 replays side by
// side once its shape is drawn again (TextMarkOutlineSides).
TTextMarkStamp RenderTextMarkStamp(const std::array<QPoint, 4>& c, int side, int height, int32_t mode) {
  TTextMarkStamp stamp;
  stamp.side = side;
  QImage image(side, height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return stamp;
  const gdi::TGraphicsPath path = TextMarkPath(c);
  for (int layer = 0; layer < (mode == 1 ? 2 : 1); ++layer) {
    image.fill(0);
    {
      gdi::TCanvas canvas(&image);
      if (layer == 0)
        PaintTextMarkFill(canvas, path, mode);
      else
        PaintTextMarkOutline(canvas, path, mode);
      canvas.ReleasePainter();
    }
    if (layer == 0)
      stamp.fill = TextMarkLayerPixels(image, side, height);
    else
      stamp.outline.push_back(TextMarkLayerPixels(image, side, height));
  }
  stamp.outlinestamped = stamp.outlinetried = mode == 1;
  return stamp;
}

}  // namespace

void DrawTextMarkQuad(gdi::TCanvas& canvas, const std::array<QPoint, 4>& corners, int32_t mode) {
  // The path only for the calls: a mark replayed from stamps needs none.
  auto calls = [&] {
    const gdi::TGraphicsPath path = TextMarkPath(corners);
    PaintTextMarkFill(canvas, path, mode);
    PaintTextMarkOutline(canvas, path, mode);
  };
  QImage* image = canvas.Image();
  const QTransform& w = canvas.WorldTransform();
  if (!image || image->isNull() || !image->isDetached() ||
      (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) ||
      w.type() > QTransform::TxTranslate || w.dx() != std::trunc(w.dx()) || w.dy() != std::trunc(w.dy()) ||
      std::fabs(w.dx()) > kMarkerExactRange || std::fabs(w.dy()) > kMarkerExactRange)
    return calls();
  int minx = corners[0].x(), maxx = minx, miny = corners[0].y(), maxy = miny;
  for (const QPoint& p : corners) {
    if (std::abs(p.x()) > kMarkerExactRange || std::abs(p.y()) > kMarkerExactRange) return calls();
    minx = std::min(minx, p.x()), maxx = std::max(maxx, p.x());
    miny = std::min(miny, p.y()), maxy = std::max(maxy, p.y());
  }
  const int side = maxx - minx + 2 * kTextMarkStampMargin + 1, height = maxy - miny + 2 * kTextMarkStampMargin + 1;
  if (static_cast<int64_t>(side) * height > kTextMarkStampArea) return calls();
  const int sx = minx + static_cast<int>(w.dx()) - kTextMarkStampMargin;
  const int sy = miny + static_cast<int>(w.dy()) - kTextMarkStampMargin;
  const QRect place(sx, sy, side, height);
  // A mark over the surface's edge replays the part on the surface (a selection aligned to the
  // page's edge has all its marks there); the clip must hold that part whole.
  const QRect shown = place.intersected(image->rect());
  if (shown.isEmpty()) return;  // all the calls could touch lies off the surface
  if (const QRegion* clip = canvas.ClipRegion()) {
    const bool inside = clip->rectCount() == 1 ? clip->boundingRect().contains(shown)
                                               : QRegion(shown).subtracted(*clip).isEmpty();
    if (!inside) return calls();
  }
  TTextMarkStampKey key{{}, mode};
  std::array<QPoint, 4> local;
  for (size_t i = 0; i < 4; ++i) {
    local[i] = corners[i] - QPoint(minx - kTextMarkStampMargin, miny - kTextMarkStampMargin);
    key.corners[2 * i] = local[i].x();
    key.corners[2 * i + 1] = local[i].y();
  }
  TTextMarkStampStore& store = TextMarkStamps();
  auto found = store.find(key);
  if (found == store.end()) {
    if (store.size() >= kTextMarkStampLimit) store.clear();
    found = store.emplace(key, RenderTextMarkStamp(local, side, height, mode)).first;
  } else if (!found->second.outlinetried) {
    // The sides of the opaque outline cost several drawings of it: only a shape seen again gets them.
    TTextMarkStamp& again = found->second;
    again.outlinetried = true;
    again.outline = TextMarkOutlineSides(TextMarkPath(local), side, height, mode);
    again.outlinestamped = !again.outline.empty();
    std::vector<TTextMarkLayer*> layers{&again.fill};
    for (TTextMarkLayer& layer : again.outline) layers.push_back(&layer);
    if (again.outlinestamped) DropHiddenPixels(layers, static_cast<size_t>(side) * static_cast<size_t>(height));
    again.quadsmade = false;
  }
  TTextMarkStamp& stamp = found->second;
  const qsizetype stride = image->bytesPerLine();
  if (shown != place) {
    // A part seen again is checked once against the calls on a surface ending where this one
    // does (the check costs several drawings: marks strewn along an edge each show their own).
    if (!stamp.outlinestamped) return calls();
    using TPart = TTextMarkStamp::TPart;
    const std::array<int, 4> part{shown.x() - sx, shown.y() - sy, shown.width(), shown.height()};
    auto known = std::find_if(stamp.edgeparts.begin(), stamp.edgeparts.end(),
                              [&](const auto& e) { return e.first == part; });
    if (known == stamp.edgeparts.end()) {
      if (stamp.edgeparts.size() >= kTextMarkEdgePartLimit) stamp.edgeparts.clear();
      stamp.edgeparts.emplace_back(part, TPart::seen);
      return calls();
    }
    if (known->second == TPart::seen)
      known->second = TextMarkPartReplays(stamp, local, mode, part) ? TPart::replays : TPart::calls;
    if (known->second != TPart::replays) return calls();
    uchar* bits = image->bits() + shown.y() * stride + static_cast<qsizetype>(shown.x()) * 4;
    ReplayTextMarkLayerPart(bits, stride, stamp.side, stamp.fill, part);
    for (const TTextMarkLayer& layer : stamp.outline) ReplayTextMarkLayerPart(bits, stride, stamp.side, layer, part);
    ++TextMarkOutlineStampUses();
    ++TextMarkStampUses();
    return;
  }
  if (!stamp.quadsmade) {
    stamp.fillquads = StampQuadsOf(stamp.fill, stamp.side);
    stamp.outlinequads.clear();
    for (const TTextMarkLayer& layer : stamp.outline) stamp.outlinequads.push_back(StampQuadsOf(layer, stamp.side));
    stamp.quadsmade = true;
  }
  uchar* bits = image->bits() + sy * stride + static_cast<qsizetype>(sx) * 4;
  ReplayStampQuads(bits, stride, stamp.fillquads);
  if (stamp.outlinestamped) {
    for (const TStampQuads& layer : stamp.outlinequads) ReplayStampQuads(bits, stride, layer);
    ++TextMarkOutlineStampUses();
  } else {
    PaintTextMarkOutline(canvas, TextMarkPath(corners), mode);
  }
  ++TextMarkStampUses();
}

uint64_t TextMarksStamped() { return TextMarkStampUses(); }

uint64_t TextMarkOutlinesStamped() { return TextMarkOutlineStampUses(); }

}  // namespace vellumor
