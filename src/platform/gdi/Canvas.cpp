#include "platform/gdi/Canvas.h"

#include "core/Limits.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace vellumor::gdi {

namespace {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A picture enlarged to two device pixels per source pixel or more keeps its pixels sharp, as
// PDF renderers show pictures without /Interpolate; nearer 1:1 it is resampled smoothly.
bool Enlarges(const QTransform& t) {
  return std::hypot(t.m11(), t.m12()) >= 2 && std::hypot(t.m21(), t.m22()) >= 2;
}

// A coordinate the rasterizer can take: beyond the limit it stops there; not a number is 0.
double Tame(double v) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, -limits::kMaxDeviceCoordinate, limits::kMaxDeviceCoordinate);
}

// The glyph index of one UTF-16 unit (or pair) in a face: through its Unicode charmap, or, for a
// symbol font, at the private-use codes symbol charmaps place their glyphs at.
FT_UInt GlyphIndexOf(FT_Face face, char32_t c) {
  FT_UInt gi = FT_Get_Char_Index(face, c);
  if (gi == 0 && c < 0x100 && face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL)
    gi = FT_Get_Char_Index(face, 0xF000 | c);
  return gi;
}

// Walks the text as code points, joining surrogate pairs.
template <typename F>
void ForEachCodePoint(std::u16string_view text, F&& f) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    f(c);
  }
}

}  // namespace

TCanvas::TCanvas(QImage* image) : image_(image) { logpixelsy = ScreenLogPixels(); }

TCanvas::~TCanvas() { ReleasePainter(); }

QPainter* TCanvas::Painter() {
  painterclip_.reset();
  return OpenPainter();
}

QPainter* TCanvas::OpenPainter() {
  if (!image_ || image_->isNull()) return nullptr;
  if (!painter_) {
    painterclip_.reset();
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(image_)) {
      painter_.reset();
      return nullptr;
    }
  }
  QPainter* p = painter_.get();
  p->setClipping(false);
  p->resetTransform();
  p->setRenderHint(QPainter::Antialiasing, false);
  p->setRenderHint(QPainter::SmoothPixmapTransform, false);
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  p->setOpacity(1);
  return p;
}

QPainter* TCanvas::ClippedPainter(const QRegion* region, const QPainterPath* path, bool antialias) {
  QPainter* p = OpenPainter();
  if (!p) return nullptr;
  p->setRenderHint(QPainter::Antialiasing, antialias);
  if (!region && !path) return p;
  // A path clip is rasterized with the antialiasing in force, so that is part of the clip.
  const bool aa = path && antialias;
  if (painterclip_ && painterclip_->antialias == aa && painterclip_->region.has_value() == (region != nullptr) &&
      painterclip_->path.has_value() == (path != nullptr) && (!region || *painterclip_->region == *region) &&
      (!path || *painterclip_->path == *path)) {
    p->setClipping(true);
    return p;
  }
  painterclip_.reset();
  if (region) p->setClipRegion(*region);
  if (path) p->setClipPath(*path, region ? Qt::IntersectClip : Qt::ReplaceClip);
  painterclip_ = TPainterClip{region ? std::optional<QRegion>(*region) : std::nullopt,
                              path ? std::optional<QPainterPath>(*path) : std::nullopt, aa};
  return p;
}

void TCanvas::ReleasePainter() {
  painterclip_.reset();
  if (painter_) {
    if (painter_->isActive()) painter_->end();
    painter_.reset();
  }
}

int32_t TCanvas::GetDeviceCaps(int32_t index) const {
  if (index == LOGPIXELSX || index == LOGPIXELSY) return logpixels_ ? *logpixels_ : ScreenLogPixels();
  return 0;
}

void TCanvas::SetLogPixels(int32_t dpi) {
  logpixels_ = dpi;
  logpixelsy = dpi;
}

void TCanvas::SetPen(COLORREF color, int32_t width) {
  pencolor_ = color;
  penwidth_ = width < 1 ? 1 : width;
}

void TCanvas::MoveTo(int32_t x, int32_t y) {
  current_ = POINT{x, y};
  if (inpath_) building_.moveTo(Map(x, y));
}

void TCanvas::LineTo(int32_t x, int32_t y) {
  if (inpath_) {
    building_.lineTo(Map(x, y));
  } else if (penwidth_ <= 1 && penstyle_ == PenStyle::Solid && transform_.type() <= QTransform::TxTranslate) {
    // A thin solid line as GDI draws it: every pixel from the start up to, not including, the
    // end, whichever way the line runs.
    const QPointF a = Map(current_.x, current_.y), b = Map(x, y);
    int64_t x0 = std::llround(Tame(a.x())), y0 = std::llround(Tame(a.y()));
    const int64_t x1 = std::llround(Tame(b.x())), y1 = std::llround(Tame(b.y()));
    const int64_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    const QRgb c = qRgb(GetRValue(pencolor_), GetGValue(pencolor_), GetBValue(pencolor_));
    if (image_ && !image_->isNull()) {
      // Coordinates are tamed, so a line takes at most a few million steps. The image is
      // detached once, at its first visible pixel, not looked up again for every pixel.
      const int64_t steps = std::max(dx, -dy);
      const int64_t iw = image_->width(), ih = image_->height();
      const qsizetype stride = image_->bytesPerLine();
      uchar* bits = nullptr;
      for (int64_t i = 0; i < steps; ++i) {
        if (x0 >= 0 && y0 >= 0 && x0 < iw && y0 < ih &&
            (!clip_ || clip_->contains(QPoint(static_cast<int>(x0), static_cast<int>(y0))))) {
          if (!bits) bits = image_->bits();
          reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(y0) * stride)[x0] = c;
        }
        const int64_t e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
      }
    }
  } else {
    QPainterPath line;
    line.moveTo(Map(current_.x, current_.y));
    line.lineTo(Map(x, y));
    DrawPath(line, true, false);
  }
  current_ = POINT{x, y};
}

bool TCanvas::PolyBezierTo(const POINT* points, uint32_t count) {
  if (!points || count % 3 != 0) return false;
  QPainterPath curve;
  QPainterPath* target = inpath_ ? &building_ : &curve;
  if (!inpath_) curve.moveTo(Map(current_.x, current_.y));
  for (uint32_t i = 0; i < count; i += 3) {
    target->cubicTo(Map(points[i].x, points[i].y), Map(points[i + 1].x, points[i + 1].y),
                    Map(points[i + 2].x, points[i + 2].y));
    current_ = points[i + 2];
  }
  if (!inpath_) DrawPath(curve, true, false);
  return true;
}

bool TCanvas::BeginPath() {
  building_ = QPainterPath();
  building_.setFillRule(Qt::OddEvenFill);
  building_.moveTo(Map(current_.x, current_.y));
  inpath_ = true;
  return true;
}

bool TCanvas::EndPath() {
  if (!inpath_) return false;
  inpath_ = false;
  path_ = building_;
  building_ = QPainterPath();
  return true;
}

void TCanvas::AbortPath() {
  inpath_ = false;
  building_ = QPainterPath();
  path_ = QPainterPath();
}

bool TCanvas::StrokePath() {
  DrawPath(path_, true, false);
  path_ = QPainterPath();
  return true;
}

bool TCanvas::FillPath() {
  DrawPath(path_, false, true);
  path_ = QPainterPath();
  return true;
}

bool TCanvas::StrokeAndFillPath() {
  DrawPath(path_, true, true);
  path_ = QPainterPath();
  return true;
}

bool TCanvas::SelectClipPath() {
  QRegion region(path_.toFillPolygon().toPolygon(), Qt::OddEvenFill);
  if (clip_) region &= *clip_;
  clip_ = region;
  path_ = QPainterPath();
  return true;
}

void TCanvas::SelectClipRgn(const QRegion* region) {
  if (region)
    clip_ = *region;
  else
    clip_.reset();
}

bool TCanvas::GetClipRgn(QRegion& region) const {
  if (!clip_) return false;
  region = *clip_;
  return true;
}

QPen TCanvas::GdiPen() const {
  QPen pen(ToQColor(pencolor_));
  if (penwidth_ <= 1) {
    // A cosmetic pen: one pixel, and like GDI's lines it leaves out the end point.
    pen.setWidth(0);
    pen.setCapStyle(Qt::FlatCap);
  } else {
    pen.setWidth(penwidth_);
    pen.setCapStyle(pencap_ == 0 ? Qt::FlatCap : pencap_ == 2 ? Qt::SquareCap : Qt::RoundCap);
    pen.setJoinStyle(penjoin_ == 0 ? Qt::MiterJoin : penjoin_ == 2 ? Qt::BevelJoin : Qt::RoundJoin);
  }
  if (penstyle_ == PenStyle::Dot) pen.setStyle(Qt::DotLine);
  if (penstyle_ == PenStyle::DashDot) pen.setStyle(Qt::DashDotLine);
  return pen;
}

void TCanvas::DrawPath(const QPainterPath& path, bool stroke, bool fill) {
  if (path.isEmpty()) return;
  QPainter* painter = ClippedPainter(clip_ ? &*clip_ : nullptr, nullptr, false);
  if (!painter) return;
  QPainterPath p = path;
  p.setFillRule(polyfillmode_ == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  painter->setPen(stroke ? GdiPen() : QPen(Qt::NoPen));
  painter->setBrush(fill && !brushclear_ ? QBrush(ToQColor(brushcolor_)) : QBrush(Qt::NoBrush));
  painter->drawPath(p);
}

void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  if (x2 - x1 < 1 || y2 - y1 < 1) return;
  QPainter* painter = ClippedPainter(clip_ ? &*clip_ : nullptr, nullptr, false);
  if (!painter) return;
  painter->setTransform(transform_);
  if (!brushclear_) painter->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), ToQColor(brushcolor_));
  painter->setPen(GdiPen());
  painter->setBrush(Qt::NoBrush);
  // A flat-capped cosmetic outline of w x h covers columns x .. x + w.
  painter->drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TCanvas::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, COLORREF color) {
  if (x2 <= x1 || y2 <= y1) return;
  QPainter* painter = ClippedPainter(clip_ ? &*clip_ : nullptr, nullptr, false);
  if (!painter) return;
  painter->setTransform(transform_);
  painter->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), ToQColor(color));
}

void TCanvas::StretchDraw(int32_t x, int32_t y, int32_t w, int32_t h, const QImage& source, const QRect& src,
                          Rop rop) {
  if (w == 0 || h == 0) return;
  QPainter* painter = ClippedPainter(clip_ ? &*clip_ : nullptr, nullptr, false);
  if (!painter) return;
  if (rop == Rop::DSTINVERT) {
    painter->setTransform(transform_);
    painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    painter->fillRect(QRectF(x, y, w, h).normalized(), Qt::black);
    return;
  }
  const QRect part = src & source.rect();
  if (part.isEmpty()) return;
  QImage image = part == source.rect() ? source : source.copy(part);
  const bool smooth = stretchmode_ == HALFTONE;
  const int64_t aw = std::abs(static_cast<int64_t>(w)), ah = std::abs(static_cast<int64_t>(h));
  // A strong reduction is averaged over the area first; bilinear sampling alone would skip rows.
  if (smooth && (aw < image.width() || ah < image.height()))
    image = image.scaled(static_cast<int>(std::min<int64_t>(aw, image.width())),
                         static_cast<int>(std::min<int64_t>(ah, image.height())), Qt::IgnoreAspectRatio,
                         Qt::SmoothTransformation);
  const QTransform place(static_cast<double>(w) / image.width(), 0, 0, static_cast<double>(h) / image.height(), x, y);
  painter->setTransform(place * transform_);
  painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth && !Enlarges(place));
  switch (rop) {
    case Rop::SRCINVERT: painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case Rop::NOTSRCCOPY: painter->setCompositionMode(QPainter::RasterOp_NotSource); break;
    default: painter->setCompositionMode(QPainter::CompositionMode_Source); break;
  }
  if (rop != Rop::SRCCOPY && image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  painter->drawImage(QPointF(0, 0), image);
}

QRegion TCanvas::PathToRegion() {
  const QPolygonF polygon = path_.toFillPolygon();
  if (polygon.size() < 3) return QRegion();
  QPolygon points;
  points.reserve(polygon.size());
  for (const QPointF& p : polygon)
    points.append(QPoint(static_cast<int>(std::lround(Tame(p.x()))), static_cast<int>(std::lround(Tame(p.y())))));
  return QRegion(points, polyfillmode_ == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
}

bool TCanvas::PixelVisible(int32_t px, int32_t py) const {
  if (!image_ || px < 0 || py < 0 || px >= image_->width() || py >= image_->height()) return false;
  return !clip_ || clip_->contains(QPoint(px, py));
}

COLORREF TCanvas::GetPixel(int32_t x, int32_t y) const {
  const QPointF p = Map(x, y);
  const int32_t px = static_cast<int32_t>(std::floor(p.x())), py = static_cast<int32_t>(std::floor(p.y()));
  if (!PixelVisible(px, py)) return CLR_INVALID;
  const QRgb v = reinterpret_cast<const QRgb*>(image_->constScanLine(py))[px];
  return RGB(qRed(v), qGreen(v), qBlue(v));
}

bool TCanvas::SetPixel(int32_t x, int32_t y, COLORREF color) {
  const QPointF p = Map(x, y);
  const int32_t px = static_cast<int32_t>(std::floor(p.x())), py = static_cast<int32_t>(std::floor(p.y()));
  if (!PixelVisible(px, py)) return false;
  QRgb* row = reinterpret_cast<QRgb*>(image_->scanLine(py));
  row[px] = qRgba(GetRValue(color), GetGValue(color), GetBValue(color), qAlpha(row[px]));
  return true;
}

int32_t TCanvas::TextWidth(std::u16string_view text) {
  if (!font) return -1;
  SIZE size;
  if (GetTextExtentPoint32W(this, text, &size)) return size.cx;
  // Without the layer's measuring, the face's own advances.
  FT_Face face = font->face;
  if (!face) return -1;
  FT_Set_Transform(face, nullptr, nullptr);
  int64_t total = 0;
  ForEachCodePoint(text, [&](char32_t c) {
    if (FT_Load_Glyph(face, GlyphIndexOf(face, c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
      total += face->glyph->advance.x;
  });
  return static_cast<int32_t>((total + 32) >> 6);
}

bool TCanvas::TextOutW(int32_t x, int32_t y, std::u16string_view text) {
  if (!font || !font->face || !image_ || image_->isNull()) return false;
  FT_Face face = font->face;
  const double angle = font->logfont.lfEscapement / 10.0 * M_PI / 180.0;
  const double cs = std::cos(angle), sn = std::sin(angle);

  int32_t ascent = 0;
  TEXTMETRICW tm;
  if (GetTextMetricsW(this, &tm))
    ascent = tm.tmAscent;
  else if (face->size)
    ascent = static_cast<int32_t>((face->size->metrics.ascender + 32) >> 6);

  // The reference point is the cell's top left; the baseline lies `ascent` below it, turned
  // with the text.
  const QPointF origin = Map(x, y);
  double penx = origin.x() + ascent * sn;
  double peny = origin.y() + ascent * cs;

  FT_Matrix m;
  const double shear = font->synthitalic ? 0.2 : 0.0;  // a slant of about 11 degrees
  // Rotation (FreeType's y grows upward) after the slant.
  m.xx = static_cast<FT_Fixed>(std::lround(cs * 65536));
  m.xy = static_cast<FT_Fixed>(std::lround((cs * shear - sn) * 65536));
  m.yx = static_cast<FT_Fixed>(std::lround(sn * 65536));
  m.yy = static_cast<FT_Fixed>(std::lround((sn * shear + cs) * 65536));
  FT_Set_Transform(face, &m, nullptr);

  const int32_t w = image_->width(), h = image_->height();
  const int r = GetRValue(textcolor_), g = GetGValue(textcolor_), b = GetBValue(textcolor_);
  ForEachCodePoint(text, [&](char32_t c) {
    if (FT_Load_Glyph(face, GlyphIndexOf(face, c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    if (font->synthbold && slot->format == FT_GLYPH_FORMAT_OUTLINE)
      FT_Outline_EmboldenXY(&slot->outline, face->size ? face->size->metrics.x_ppem * 2 : 32, 0);
    const double advx = slot->advance.x / 64.0, advy = slot->advance.y / 64.0;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bm = slot->bitmap;
      const int32_t left = static_cast<int32_t>(std::lround(penx)) + slot->bitmap_left;
      const int32_t top = static_cast<int32_t>(std::lround(peny)) - slot->bitmap_top;
      for (uint32_t row = 0; row < bm.rows; ++row) {
        const int32_t py = top + static_cast<int32_t>(row);
        if (py < 0 || py >= h) continue;
        QRgb* line = reinterpret_cast<QRgb*>(image_->scanLine(py));
        const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
        for (uint32_t col = 0; col < bm.width; ++col) {
          const int a = src[col];
          const int32_t px = left + static_cast<int32_t>(col);
          if (a == 0 || px < 0 || px >= w || (clip_ && !clip_->contains(QPoint(px, py)))) continue;
          const QRgb old = line[px];
          line[px] = qRgba((r * a + qRed(old) * (255 - a)) / 255, (g * a + qGreen(old) * (255 - a)) / 255,
                           (b * a + qBlue(old) * (255 - a)) / 255, qAlpha(old));
        }
      }
    }
    penx += advx;
    peny -= advy;
  });
  FT_Set_Transform(face, nullptr, nullptr);
  return true;
}

// --- GDI+ stand-ins ---

namespace {

QPointF TamePoint(float x, float y) { return QPointF(Tame(x), Tame(y)); }

Qt::PenCapStyle QtCap(LineCap cap) {
  switch (cap) {
    case LineCap::Square: return Qt::SquareCap;
    case LineCap::Round: return Qt::RoundCap;
    default: return Qt::FlatCap;
  }
}

Qt::PenJoinStyle QtJoin(LineJoin join) {
  switch (join) {
    case LineJoin::Bevel: return Qt::BevelJoin;
    case LineJoin::Round: return Qt::RoundJoin;
    default: return Qt::SvgMiterJoin;  // GDI+ cuts a too long miter off at the limit, as SVG does
  }
}

}  // namespace

void TGraphicsPath::SetFillMode(FillMode mode) {
  path_.setFillRule(mode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
}

void TGraphicsPath::Begin(const QPointF& p) {
  if (!figureopen_) {
    path_.moveTo(p);
    figureopen_ = true;
  } else if (path_.currentPosition() != p) {
    path_.lineTo(p);
  }
}

void TGraphicsPath::CloseFigure() {
  if (figureopen_) path_.closeSubpath();
  figureopen_ = false;
}

void TGraphicsPath::AddLine(float x1, float y1, float x2, float y2) {
  Begin(TamePoint(x1, y1));
  path_.lineTo(TamePoint(x2, y2));
}

void TGraphicsPath::AddBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
  Begin(TamePoint(x1, y1));
  path_.cubicTo(TamePoint(x2, y2), TamePoint(x3, y3), TamePoint(x4, y4));
}

namespace {

// The largest area, in device pixels, that a translucent fill or stroke is composed apart.
constexpr int kTranslucentAreaLimit = 256 * 256;

// Qt blends a translucent colour onto an image span by span, handing every batch of 96 spans or
// more to its worker threads and waiting for them: for a small shape that waiting costs ten
// times the blending (thread wake-ups are dear on a virtual machine). Such a shape is painted
// in Source mode into a scratch image of its size, colour times coverage, and that
// image is blended onto the target in one call: the same pixels, fourth byte included, since
// both ways compute colour x coverage and then source over the target. False when the shape is
// not a small translucent one on an image in source-over mode; then nothing was drawn.
bool PaintTranslucentSmall(QPainter& painter, const QPainterPath& path, const QPen& pen, const QBrush& brush) {
  const bool stroke = pen.style() != Qt::NoPen;
  const bool fill = brush.style() != Qt::NoBrush;
  if (stroke == fill) return false;  // Source mode would let the stroke replace the fill
  const QBrush& paint = stroke ? pen.brush() : brush;
  if (paint.style() != Qt::SolidPattern || paint.color().alpha() == 255 || paint.color().alpha() == 0) return false;
  QPaintDevice* device = painter.device();
  if (!device || device->devType() != QInternal::Image) return false;
  const QImage::Format format = static_cast<QImage*>(device)->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
  if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1) return false;

  const QTransform t = painter.transform();
  QRectF bounds = t.mapRect(path.controlPointRect());
  if (stroke) {
    // Miters reach at most the miter limit in pen widths from their corner, caps less.
    const double scale = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    const double width = pen.isCosmetic() ? std::max(pen.widthF(), 1.0) : pen.widthF() * scale;
    const double margin = width * std::max(pen.miterLimit(), 1.5);
    bounds.adjust(-margin, -margin, margin, margin);
  }
  if (!std::isfinite(bounds.left()) || !std::isfinite(bounds.right()) || !std::isfinite(bounds.top()) ||
      !std::isfinite(bounds.bottom()))
    return false;
  const QRectF target = bounds.adjusted(-2, -2, 2, 2) & QRectF(0, 0, device->width(), device->height());
  if (target.isEmpty()) return true;  // nothing of it lands on the image
  if (target.width() * target.height() > kTranslucentAreaLimit) return false;
  const QRect area = target.toAlignedRect() & QRect(0, 0, device->width(), device->height());

  thread_local QImage scratch;
  if (scratch.width() < area.width() || scratch.height() < area.height()) {
    // Grown to hold this shape and the earlier ones, unless a wide and a tall one would make it
    // far larger than either: then just this shape's size.
    int w = std::max(area.width(), scratch.width()), h = std::max(area.height(), scratch.height());
    if (static_cast<int64_t>(w) * h > kTranslucentAreaLimit) w = area.width(), h = area.height();
    scratch = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull()) return false;
  }
  for (int y = 0; y < area.height(); ++y) std::memset(scratch.scanLine(y), 0, static_cast<size_t>(area.width()) * 4);
  {
    QPainter shape(&scratch);
    shape.setRenderHint(QPainter::Antialiasing, painter.testRenderHint(QPainter::Antialiasing));
    shape.setCompositionMode(QPainter::CompositionMode_Source);
    shape.setClipRect(QRect(QPoint(0, 0), area.size()));
    shape.setTransform(t * QTransform::fromTranslate(-area.x(), -area.y()));
    shape.setPen(pen);
    shape.setBrush(brush);
    shape.drawPath(path);
  }
  painter.setTransform(QTransform());
  painter.drawImage(area.topLeft(), scratch, QRect(QPoint(0, 0), area.size()));
  painter.setTransform(t);
  return true;
}

}  // namespace

QTransform TGraphics::DeviceTransform() const {
  // Pixel centres on whole coordinates: move everything half a pixel into Qt's pixel squares.
  return transform_ * canvas_.WorldTransform() * QTransform::fromTranslate(0.5, 0.5);
}

QPainter* TGraphics::Begin() {
  QPainter* painter = canvas_.ClippedPainter(canvas_.ClipRegion(), clip_ ? &*clip_ : nullptr,
                                             smoothing_ == SmoothingMode::AntiAlias);
  if (!painter) return nullptr;
  painter->setTransform(DeviceTransform());
  return painter;
}

bool TGraphics::Paint(const QPainterPath& path, const QPen& pen, const QBrush& brush) {
  if (path.isEmpty()) return false;
  QPainter* painter = Begin();
  if (!painter) return false;
  if (PaintTranslucentSmall(*painter, path, pen, brush)) return true;
  painter->setPen(pen);
  painter->setBrush(brush);
  painter->drawPath(path);
  return true;
}

bool TGraphics::DrawImage(const QImage& source, const QRectF& dest, const QRectF& src,
                          const TImageAttributes* attributes) {
  if (source.isNull() || dest.width() == 0 || dest.height() == 0) return false;
  const QRect part = src.toAlignedRect() & source.rect();
  if (part.isEmpty()) return false;
  QImage image = part == source.rect() ? source : source.copy(part);
  if (attributes && (attributes->colorkey || attributes->negative)) {
    image = image.convertToFormat(attributes->colorkey ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (attributes->negative) image.invertPixels(QImage::InvertRgb);
    if (attributes->colorkey) {
      // The key is tested on the pixels as they are drawn, after the colour matrix.
      const int lr = GetRValue(attributes->low), lg = GetGValue(attributes->low), lb = GetBValue(attributes->low);
      const int hr = GetRValue(attributes->high), hg = GetGValue(attributes->high), hb = GetBValue(attributes->high);
      for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          const QRgb v = row[x];
          const int r = qRed(v), g = qGreen(v), b = qBlue(v);
          if (r >= lr && r <= hr && g >= lg && g <= hg && b >= lb && b <= hb) row[x] = 0;
        }
      }
    }
  }
  // Source pixels to world space, then to the device.
  QTransform place(dest.width() / image.width(), 0, 0, dest.height() / image.height(), dest.x(), dest.y());
  const QTransform device = DeviceTransform();
  const bool smooth = interpolation_ != InterpolationMode::NearestNeighbor;
  if (smooth) {
    // Strong reductions are averaged over the area first; bilinear sampling alone skips pixels.
    const QTransform full = place * device;
    const double colstep = std::hypot(full.m11(), full.m12()), rowstep = std::hypot(full.m21(), full.m22());
    const int nw = colstep < 0.5 ? std::max(1, static_cast<int>(std::ceil(image.width() * colstep))) : image.width();
    const int nh = rowstep < 0.5 ? std::max(1, static_cast<int>(std::ceil(image.height() * rowstep))) : image.height();
    if (nw != image.width() || nh != image.height()) {
      place = QTransform::fromScale(static_cast<double>(image.width()) / nw, static_cast<double>(image.height()) / nh) *
              place;
      image = image.scaled(nw, nh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
  }
  const QTransform full = place * device;
  if (!full.isInvertible()) return false;
  QPainter* painter = Begin();
  if (!painter) return false;
  painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth && !Enlarges(full));
  painter->setTransform(full);
  painter->drawImage(QPointF(0, 0), image);
  return true;
}

bool TGraphics::FillPath(COLORREF color, uint8_t alpha, const TGraphicsPath& path) {
  QColor c = ToQColor(color);
  c.setAlpha(alpha);
  return Paint(path.Path(), QPen(Qt::NoPen), QBrush(c));
}

bool TGraphics::DrawPath(const TGdipPen& pen, const TGraphicsPath& path) {
  QColor c = ToQColor(pen.color);
  c.setAlpha(pen.alpha);
  double width = std::isfinite(pen.width) ? std::clamp<double>(pen.width, 0, limits::kMaxDeviceCoordinate) : 0;
  // A pen thinner than a device pixel draws one pixel wide, as a pen of width 0 does: hairlines
  // stay solid instead of fading into two half-covered rows.
  const double scale = std::sqrt(std::fabs(DeviceTransform().determinant()));
  if (width > 0 && scale > 0 && width * scale < 1) width = 1 / scale;
  QPen qpen(c, width);
  qpen.setCapStyle(QtCap(pen.endcap));
  qpen.setJoinStyle(QtJoin(pen.join));
  if (!pen.dashpattern.empty()) {
    // Qt wants an even count of positive lengths.
    QList<qreal> pattern;
    double total = 0;
    for (float v : pen.dashpattern) {
      const double d = std::isfinite(v) && v > 0 ? std::min<double>(v, limits::kMaxDeviceCoordinate) : 1e-5;
      pattern.append(d);
      total += d;
    }
    if (pattern.size() % 2 != 0) pattern.append(pattern.back());
    const double unit = std::max(width, 1.0);
    const double length = path.Path().length();
    if (total * unit > 0 && length / (total * unit) * pattern.size() < limits::kMaxDashes) {
      qpen.setDashPattern(pattern);
      qpen.setDashOffset(std::isfinite(pen.dashoffset) ? Tame(pen.dashoffset) : 0);
      qpen.setCapStyle(QtCap(pen.dashcap));
    }
  }
  return Paint(path.Path(), qpen, QBrush(Qt::NoBrush));
}

void TGraphics::IntersectClip(const TGraphicsPath& path) {
  const QPainterPath device = DeviceTransform().map(path.Path());
  clip_ = clip_ ? clip_->intersected(device) : device;
}

}  // namespace vellumor::gdi
