#include "render/ShapeStamps.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "render/PixelBlend.h"
#include "render/StampQuads.h"

namespace vellumor {

namespace {

// Stamps larger than this are not kept (the calls cost little beside their pixels there).
constexpr int64_t kShapeStampArea = 160 * 160;
constexpr size_t kShapeStampLimit = 1024;
// Runs of four pixels kept over all stamps (20 bytes each); past it the store starts again.
constexpr size_t kShapeStampRunLimit = 1 << 18;
// Shifts within it add to whole pixels without rounding.
constexpr double kShapeExactRange = 1 << 20;

// The caller's key and the canvas's format, which the replay was checked on.
using TShapeStoreKey = std::array<uint64_t, 9>;

struct TShapeStampHash {
  size_t operator()(const TShapeStoreKey& k) const noexcept {
    size_t h = 0;
    for (uint64_t v : k) h = h * 1000003u ^ static_cast<size_t>(v ^ (v >> 32));
    return h;
  }
};

struct TShapeStamp {
  bool made = false;     // false: seen once, not yet rendered
  bool replays = false;  // false: the calls draw this shape
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> pixels;  // per layer: offset, value
  size_t runs = 0;  // kept only as the quads below, once checked
  std::vector<TStampQuads> quads;
};

using TShapeStampStore = std::unordered_map<TShapeStoreKey, TShapeStamp, TShapeStampHash>;

// Painting runs on more than one thread (print previews); each keeps its own stamps.
TShapeStampStore& ShapeStamps() {
  thread_local TShapeStampStore store;
  return store;
}

size_t& ShapeStampRuns() {
  thread_local size_t runs = 0;
  return runs;
}

uint64_t& ShapeStampUses() {
  thread_local uint64_t uses = 0;
  return uses;
}

void SetUpLikeTheCaller(QPainter& p, const QRect& reach) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setTransform(QTransform::fromTranslate(-reach.x(), -reach.y()));
}

// Backgrounds the replay is checked over: every byte value somewhere, white, and none.
void FillCheckBackground(QImage& image, int kind) {
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      uint32_t v = kind == 1 ? 0xffffffffu : 0;
      if (kind == 0) {
        const uint32_t a = (x * 37 + y * 11 + 7) % 256, r = (x * 7 + y * 3) % 256, g = (y * 13 + x) % 256,
                       b = (x * y + 5) % 256;
        v = image.format() == QImage::Format_ARGB32_Premultiplied
                ? a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | b * a / 255
                : a << 24 | r << 16 | g << 8 | b;
      }
      row[x] = v;
    }
  }
}

TShapeStamp RenderShapeStamp(const QRect& reach, QImage::Format format, int layers,
                             const std::function<void(QPainter&, int)>& draw) {
  TShapeStamp stamp;
  const int w = reach.width(), h = reach.height();
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return stamp;
  for (int layer = 0; layer < layers; ++layer) {
    image.fill(0);
    {
      QPainter p(&image);
      SetUpLikeTheCaller(p, reach);
      draw(p, layer);
    }
    std::vector<std::pair<uint32_t, uint32_t>> pixels;
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
      for (int x = 0; x < w; ++x)
        if (row[x] != 0) pixels.emplace_back(static_cast<uint32_t>(y * w + x), row[x]);
    }
    stamp.pixels.push_back(std::move(pixels));
  }
  // The replay must give the calls' pixels over each background, on the canvas's format.
  QImage drawn(w, h, format), replayed(w, h, format);
  if (drawn.isNull() || replayed.isNull()) {
    stamp.pixels = {};
    return stamp;
  }
  for (int kind = 0; kind < 3; ++kind) {
    FillCheckBackground(drawn, kind);
    FillCheckBackground(replayed, kind);
    {
      QPainter p(&drawn);
      SetUpLikeTheCaller(p, reach);
      for (int layer = 0; layer < layers; ++layer) draw(p, layer);
    }
    for (const auto& layer : stamp.pixels)
      for (const auto& [at, v] : layer) {
        auto* d = reinterpret_cast<uint32_t*>(replayed.scanLine(static_cast<int>(at / static_cast<uint32_t>(w)))) +
                  at % static_cast<uint32_t>(w);
        *d = PixelOver(v, *d);
      }
    for (int y = 0; y < h; ++y)
      if (std::memcmp(drawn.constScanLine(y), replayed.constScanLine(y), static_cast<size_t>(w) * 4) != 0) {
        stamp.pixels = {};
        return stamp;
      }
  }
  for (const auto& layer : stamp.pixels) {
    stamp.quads.push_back(StampQuadsOf(layer, w));
    stamp.runs += stamp.quads.back().size();
  }
  stamp.pixels = {};
  stamp.replays = true;
  return stamp;
}

}  // namespace

bool PaintShapeStamped(gdi::TCanvas& canvas, const QRect& reach, const TShapeStampKey& key, int layers,
                       const std::function<void(QPainter&, int)>& draw) {
  QImage* image = canvas.Image();
  if (!image || image->isNull() || !image->isDetached() ||
      (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied))
    return false;
  if (reach.isEmpty() || reach.width() < 4 || static_cast<int64_t>(reach.width()) * reach.height() > kShapeStampArea)
    return false;
  const QTransform& w = canvas.WorldTransform();
  if (w.type() > QTransform::TxTranslate || w.dx() != std::trunc(w.dx()) || w.dy() != std::trunc(w.dy()) ||
      std::fabs(w.dx()) > kShapeExactRange || std::fabs(w.dy()) > kShapeExactRange ||
      std::abs(reach.x()) > kShapeExactRange || std::abs(reach.y()) > kShapeExactRange)
    return false;
  const QRect place = reach.translated(static_cast<int>(w.dx()), static_cast<int>(w.dy()));
  if (!image->rect().contains(place)) return false;
  if (const QRegion* clip = canvas.ClipRegion()) {
    const bool inside = clip->rectCount() == 1 ? clip->boundingRect().contains(place)
                                               : QRegion(place).subtracted(*clip).isEmpty();
    if (!inside) return false;
  }
  TShapeStoreKey stored{};
  std::copy(key.begin(), key.end(), stored.begin());
  stored.back() = static_cast<uint64_t>(image->format());
  TShapeStampStore& store = ShapeStamps();
  auto found = store.find(stored);
  if (found == store.end()) {
    // A stamp costs several drawings of its shape: only a shape seen again gets one, so a page
    // of shapes each drawn once costs no more than its calls.
    if (store.size() >= kShapeStampLimit || ShapeStampRuns() > kShapeStampRunLimit) {
      store.clear();
      ShapeStampRuns() = 0;
    }
    store.emplace(stored, TShapeStamp{});
    return false;
  }
  if (!found->second.made) {
    found->second = RenderShapeStamp(reach, image->format(), layers, draw);
    found->second.made = true;
    ShapeStampRuns() += found->second.runs;
  }
  const TShapeStamp& stamp = found->second;
  if (!stamp.replays) return false;
  const qsizetype stride = image->bytesPerLine();
  uchar* bits = image->bits() + place.y() * stride + static_cast<qsizetype>(place.x()) * 4;
  for (const TStampQuads& layer : stamp.quads) ReplayStampQuads(bits, stride, layer);
  ++ShapeStampUses();
  return true;
}

bool FillSmallPathStamped(gdi::TGraphics& graphics, gdi::TCanvas& canvas, gdi::COLORREF colour,
                          const gdi::TGraphicsPath& path) {
  const QPainterPath& shape = path.Path();
  const int count = shape.elementCount();
  if (count < 3 || count > 6 || graphics.GetSmoothingMode() != gdi::SmoothingMode::AntiAlias ||
      !graphics.Transform().isIdentity() || graphics.Clip())
    return false;
  double minx = 0, miny = 0, maxx = 0, maxy = 0;
  for (int i = 0; i < count; ++i) {
    const QPainterPath::Element e = shape.elementAt(i);
    if (i == 0 ? !e.isMoveTo() : !e.isLineTo()) return false;
    if (!(std::fabs(e.x) < kShapeExactRange) || !(std::fabs(e.y) < kShapeExactRange)) return false;
    minx = i == 0 ? e.x : std::min(minx, e.x), maxx = i == 0 ? e.x : std::max(maxx, e.x);
    miny = i == 0 ? e.y : std::min(miny, e.y), maxy = i == 0 ? e.y : std::max(maxy, e.y);
  }
  // The painter draws half a pixel on (pixel centres on whole coordinates); antialiasing reaches
  // the pixels the edges cross, the margin more.
  const QRect reach(QPoint(static_cast<int>(std::floor(minx + 0.5)) - 2, static_cast<int>(std::floor(miny + 0.5)) - 2),
                    QPoint(static_cast<int>(std::ceil(maxx + 0.5)) + 2, static_cast<int>(std::ceil(maxy + 0.5)) + 2));
  // The points relative to the stamp: the path's coordinates are floats, so these are exact
  // floats too where the path is no larger than a stamp; a point that is not keeps the call.
  TShapeStampKey key{uint64_t{0x5f11} << 48 | static_cast<uint64_t>(shape.fillRule()) << 8 |
                         static_cast<uint64_t>(count),
                     colour, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < count; ++i) {
    const QPainterPath::Element e = shape.elementAt(i);
    const double dx = e.x - reach.x(), dy = e.y - reach.y();
    const auto fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    if (static_cast<double>(fx) != dx || static_cast<double>(fy) != dy) return false;
    uint32_t bx = 0, by = 0;
    std::memcpy(&bx, &fx, sizeof bx);
    std::memcpy(&by, &fy, sizeof by);
    key[static_cast<size_t>(2 + i)] = static_cast<uint64_t>(bx) << 32 | by;
  }
  const QColor fill(gdi::GetRValue(colour), gdi::GetGValue(colour), gdi::GetBValue(colour));
  return PaintShapeStamped(canvas, reach, key, 1, [&](QPainter& p, int) {
    p.setTransform(QTransform::fromTranslate(0.5, 0.5), true);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(shape);
  });
}

uint64_t ShapesStamped() { return ShapeStampUses(); }

}  // namespace vellumor
