// Windows metafile playing on the gdi canvas. A metafile is an 18-byte header (after an optional
// 22-byte placeable header) and records of a 32-bit size in 16-bit words, a 16-bit function and
// parameters; coordinates are 16-bit logical units mapped through the window origin and extent.
#include "platform/gdi/WmfPlayer.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/CodePage1252.h"
#include "core/Limits.h"
#include "platform/gdi/Canvas.h"
#include "render/DibImage.h"

namespace vellumor::gdi {

namespace {

// Converts a metafile into a 24-bit DIB by walking its records twice. The first walk finds the
// window origin and extent, which with the placeable header fix the picture's size and the mapping
// to pixels. The second plays the records onto a TCanvas over a QImage, keeping the current pen,
// brush, font and position as local state and created objects in a table addressed by index. Both
// walks use Records, which bounds each record and hands its parameters over as a Reader. The
// finished image is copied into the DIB row by row.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr int32_t kScreenDpi = 96;

// The playing switch skips functions it has no case for, so a metafile with other records still
// yields the rest of its picture.
enum : uint16_t {
  META_EOF = 0x0000,
  META_SETBKMODE = 0x0102,
  META_SETPOLYFILLMODE = 0x0106,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_SELECTOBJECT = 0x012D,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_EXTTEXTOUT = 0x0A32,
  META_DIBSTRETCHBLT = 0x0B41,
  META_STRETCHDIB = 0x0F43,
};

// Records that create an object take a slot in the object table even when not played.
bool CreatesObject(uint16_t f) {
  // Later records name objects by index, so leaving out an unplayed kind would shift the indexes
  // of those created after it.
  return f == META_CREATEPENINDIRECT || f == META_CREATEFONTINDIRECT || f == META_CREATEBRUSHINDIRECT ||
         f == 0x00F7 /* palette */ || f == 0x0142 /* DIB pattern brush */ || f == 0x06FF /* region */ ||
         f == 0x01F9 /* pattern brush */;
}

struct WmfObject {
  // None marks a free slot that the next created object may take. Other occupies its slot, but
  // selecting it changes nothing.
  enum Kind { None, Pen, Brush, Font, Other } kind = None;
  COLORREF color = 0;
  int32_t width = 1;
  bool null = false;  // a null pen or a hollow brush
  int32_t height = 0;
  int32_t weight = 400;
  bool italic = false;
  std::u16string face;
};

struct Reader {
  const uint8_t* p;
  size_t n;
  // Takes a word index, not a byte offset. A word past the end of the record reads as 0, so a
  // short record gives zeros instead of touching the bytes behind it.
  int16_t S(size_t i) const { return i * 2 + 2 <= n ? static_cast<int16_t>(p[2 * i] | (p[2 * i + 1] << 8)) : 0; }
  uint16_t U(size_t i) const { return static_cast<uint16_t>(S(i)); }
  size_t Words() const { return n / 2; }
};

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Walks the records: fn(function, parameters) for each until META_EOF, the end of the bits or
// the record cap.
template <class Fn>
void Records(std::span<const uint8_t> bits, size_t at, Fn fn) {
  int64_t count = 0;
  while (at + 6 <= bits.size() && count++ < limits::kMaxWmfRecords) {
    const uint64_t words = Get32(bits.data() + at);
    const uint16_t f = Get16(bits.data() + at + 4);
    // A record below 3 words could not hold its own size and function, and a size of 0 would never
    // advance. The doubling is done in 64 bits so a huge size cannot wrap. A bad record ends the
    // walk without an error, and what came before it still counts.
    if (words < 3 || words * 2 > bits.size() - at) return;
    if (f == META_EOF) return;
    // A record of 5 words is 10 bytes, of which 6 are size and function, leaving 4 bytes or two
    // parameters.
    fn(f, Reader{bits.data() + at + 6, static_cast<size_t>(words * 2 - 6)});
    at += static_cast<size_t>(words * 2);
  }
}

// A DIB inside a record (header, colour table, bits) as a picture, through the BMP reader.
QImage RecordDib(const uint8_t* p, size_t n) {
  // The fields read below reach up to byte 35 of the info header, so anything shorter than its 40
  // bytes is refused.
  if (n < 40) return QImage();
  std::vector<uint8_t> file(14, 0);
  file[0] = 'B';
  file[1] = 'M';
  const uint32_t total = static_cast<uint32_t>(14 + n);
  for (int i = 0; i < 4; ++i) file[2 + i] = static_cast<uint8_t>(total >> (8 * i));
  const uint32_t headersize = Get32(p);
  const uint16_t bitcount = Get16(p + 14);
  uint32_t colours = Get32(p + 32);
  // A zero count means the full table for the depth. With 8 bits that is 256 entries, so with a
  // 40-byte header the pixels start at 14 + 40 + 4 * 256 = 1078.
  if (colours == 0 && bitcount <= 8) colours = 1u << bitcount;
  const uint64_t offbits = 14ull + headersize + 4ull * colours;
  if (offbits > total) return QImage();
  for (int i = 0; i < 4; ++i) file[10 + i] = static_cast<uint8_t>(offbits >> (8 * i));
  file.insert(file.end(), p, p + n);
  dib d = OpenDib(std::span<const uint8_t>(file.data(), file.size()), kDibOpenBmp);
  // The copy owns its pixels, so the picture outlives the DIB freed on the next line.
  QImage image = DibImage(d).copy();
  FreeDib(d);
  return image;
}

}  // namespace

// The previous content of out is given up first, whatever the result. Returns false for an
// unusable header, a picture without size or a failed allocation; a damaged record only cuts the
// drawing short.
bool PlayWinMetafile(std::span<const uint8_t> bits, dib& out) {
  FreeDib(out);
  size_t at = 0;
  std::optional<QRectF> placeable;
  if (bits.size() >= 22 && Get32(bits.data()) == kPlaceableKey) {
    const auto s16 = [&](size_t i) { return static_cast<int16_t>(Get16(bits.data() + i)); };
    const int32_t inch = Get16(bits.data() + 14);
    if (inch > 0)
      placeable = QRectF(s16(6), s16(8), s16(10) - s16(6), s16(12) - s16(8));
    if (placeable && inch > 0) {
      // Units become pixels at 96 per inch: a box 2880 units wide at 1440 units per inch gives 192
      // pixels.
      placeable->setWidth(placeable->width() * kScreenDpi / inch);
      placeable->setHeight(placeable->height() * kScreenDpi / inch);
    }
    // The placeable header is skipped even when its units per inch are 0 and its box goes unused.
    at = 22;
  }
  if (bits.size() < at + 18) return false;
  const uint16_t type = Get16(bits.data() + at), headerwords = Get16(bits.data() + at + 2);
  if ((type != 1 && type != 2) || headerwords != 9) return false;
  at += 18;

  // The window origin and extent the drawing sets first give the picture.
  double orgx = 0, orgy = 0, extx = 0, exty = 0;
  Records(bits, at, [&](uint16_t f, const Reader& r) {
    // The first non-zero extent freezes both values; until then each origin replaces the one
    // before. Both records store y ahead of x.
    if (f == META_SETWINDOWEXT && extx == 0 && exty == 0) {
      exty = r.S(0);
      extx = r.S(1);
    } else if (f == META_SETWINDOWORG && extx == 0 && exty == 0) {
      orgy = r.S(0);
      orgx = r.S(1);
    }
  });
  // The placeable box decides the size when there is one; otherwise one logical unit is one pixel.
  // Extents may be negative, so the size takes their absolute value while the mapping keeps the
  // sign.
  double width = placeable ? std::fabs(placeable->width()) : std::fabs(extx);
  double height = placeable ? std::fabs(placeable->height()) : std::fabs(exty);
  if (width < 1 || height < 1) return false;
  // Without a usable extent the logical units are the placeable box's pixels. This has to precede
  // the reduction below, so that a shrunken picture still shows the whole drawing.
  if (extx == 0 || exty == 0) {
    extx = width;
    exty = height;
  }
  const double pixels = width * height;
  if (pixels > static_cast<double>(limits::kMaxWordMetafilePixels)) {
    // The square root spreads the reduction over both sides: at four times the limit f is 0.5 and
    // each side is halved. A thin picture keeps at least one pixel.
    const double f = std::sqrt(static_cast<double>(limits::kMaxWordMetafilePixels) / pixels);
    width = std::max(1.0, std::floor(width * f));
    height = std::max(1.0, std::floor(height * f));
  }
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull()) return false;
  image.fill(Qt::white);
  {
    TCanvas canvas(&image);
    canvas.SetLogPixels(kScreenDpi);
    std::vector<WmfObject> objects;
    WmfObject pen, brush, font;
    pen.kind = WmfObject::Pen;
    brush.kind = WmfObject::Brush;
    font.kind = WmfObject::Font;
    brush.color = 0xFFFFFF;
    COLORREF textcolor = 0;
    bool transparentbk = false;
    Qt::FillRule fill = Qt::OddEvenFill;
    QPointF current;
    const auto map = [&](double x, double y) {
      // With origin 100, extent 2000 and 400 pixels, x 600 lands at 500 * 400 / 2000 = 100. A
      // negative extent flips the axis: origin 1000, extent -1000 and 200 pixels put y 250 at 150.
      return QPointF((x - orgx) * w / extx, (y - orgy) * h / exty);
    };
    const auto sizex = [&](double v) { return std::fabs(v * w / extx); };
    QPainter* painter = canvas.Painter();
    const auto qcolor = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
    // Called ahead of each shape, because select records change only the local pen and brush, not
    // the painter.
    const auto setup = [&](bool filled) {
      if (pen.null)
        painter->setPen(Qt::NoPen);
      else
        painter->setPen(QPen(qcolor(pen.color), std::max(1.0, sizex(pen.width))));
      if (filled && !brush.null)
        painter->setBrush(qcolor(brush.color));
      else
        painter->setBrush(Qt::NoBrush);
    };
    const auto points = [&](const Reader& r, size_t first, size_t count) {
      QPolygonF poly;
      // Here first is a word index and x comes before y. A count larger than the record holds
      // yields just the points that are present.
      for (size_t k = 0; k < count && first + 2 * k + 1 < r.Words(); ++k)
        poly << map(r.S(first + 2 * k), r.S(first + 2 * k + 1));
      return poly;
    };
    // Text through the canvas's own fonts (fontconfig and FreeType), cell top left at the point.
    const auto text = [&](double x, double y, const std::u16string& s) {
      if (s.empty()) return;
      // A height of -240 with 200 pixels over an extent of 1000 gives 48 pixels. The result goes
      // to CreateFontW negated, which requests a character height.
      const double px = std::min(std::max(1.0, std::fabs(font.height * h / exty)), 4000.0);
      HFONT f = CreateFontW(-static_cast<int32_t>(px), 0, 0, 0, font.weight >= 600 ? FW_BOLD : FW_NORMAL, font.italic ? 1 : 0,
                            0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0,
                            font.face.empty() ? std::u16string_view(u"Arial") : std::u16string_view(font.face));
      if (!f) return;
      HFONT old = SelectObject(&canvas, f);
      canvas.SetTextColor(textcolor);
      canvas.SetBkMode(transparentbk ? TRANSPARENT : OPAQUE);
      const QPointF p = map(x, y);
      canvas.TextOutW(static_cast<int32_t>(p.x()), static_cast<int32_t>(p.y()), s);
      // The old font goes back before the delete, so the canvas is not left pointing at a released
      // object.
      SelectObject(&canvas, old);
      DeleteObject(f);
      painter = canvas.Painter();
    };
    Records(bits, at, [&](uint16_t f, const Reader& r) {
      if (CreatesObject(f)) {
        WmfObject o;
        if (f == META_CREATEPENINDIRECT && r.Words() >= 5) {
          o.kind = WmfObject::Pen;
          // The low four bits hold the pen style, and 5 is the null pen. Word 1 is the width; the
          // colour's low word comes before its high word.
          o.null = (r.U(0) & 0x0F) == 5;
          o.width = r.S(1);
          o.color = r.U(3) | (static_cast<uint32_t>(r.U(4)) << 16);
        } else if (f == META_CREATEBRUSHINDIRECT && r.Words() >= 3) {
          o.kind = WmfObject::Brush;
          o.null = r.U(0) == 1;
          o.color = r.U(1) | (static_cast<uint32_t>(r.U(2)) << 16);
        } else if (f == META_CREATEFONTINDIRECT && r.Words() >= 9) {
          o.kind = WmfObject::Font;
          o.height = r.S(0);
          o.weight = r.S(4);
          o.italic = (r.U(5) & 0xFF) != 0;
          std::string face;
          // The face name starts after the 18 bytes of fixed fields and ends at a zero byte, at 32
          // characters or with the record.
          for (size_t i = 18; i < r.n && r.p[i] != 0 && face.size() < 32; ++i) face += static_cast<char>(r.p[i]);
          o.face = FromCp1252(face);
        } else {
          o.kind = WmfObject::Other;
        }
        // The lowest free slot is taken, as the indexes in the file assume: after deleting object
        // 1 of three, the next one created becomes 1 again.
        auto slot = std::find_if(objects.begin(), objects.end(), [](const WmfObject& x) { return x.kind == WmfObject::None; });
        if (slot != objects.end())
          *slot = o;
        else if (objects.size() < static_cast<size_t>(limits::kMaxWmfObjects))
          objects.push_back(o);
        return;
      }
      switch (f) {
        case META_SELECTOBJECT: {
          const size_t i = r.U(0);
          if (i >= objects.size()) break;
          const WmfObject& o = objects[i];
          // The object is copied, so deleting its slot later leaves the current pen, brush or font
          // as it was.
          if (o.kind == WmfObject::Pen) pen = o;
          if (o.kind == WmfObject::Brush) brush = o;
          if (o.kind == WmfObject::Font) font = o;
          break;
        }
        case META_DELETEOBJECT:
          // The slot is emptied, not erased, so the other objects keep their indexes.
          if (r.U(0) < objects.size()) objects[r.U(0)] = WmfObject{};
          break;
        case META_SETTEXTCOLOR: textcolor = r.U(0) | (static_cast<uint32_t>(r.U(1)) << 16); break;
        case META_SETBKMODE: transparentbk = r.U(0) == TRANSPARENT; break;
        case META_SETPOLYFILLMODE: fill = r.U(0) == WINDING ? Qt::WindingFill : Qt::OddEvenFill; break;
        // The position is kept in pixels, already mapped, and META_LINETO moves it on to the end
        // of its line.
        case META_MOVETO: current = map(r.S(1), r.S(0)); break;
        case META_LINETO: {
          setup(false);
          const QPointF to = map(r.S(1), r.S(0));
          painter->drawLine(current, to);
          current = to;
          break;
        }
        case META_RECTANGLE:
        case META_ELLIPSE: {
          setup(true);
          // The words are bottom, right, top, left. A negative extent can swap the mapped corners,
          // hence normalized() below.
          const QRectF box(map(r.S(3), r.S(2)), map(r.S(1), r.S(0)));
          if (f == META_RECTANGLE)
            painter->drawRect(box.normalized());
          else
            painter->drawEllipse(box.normalized());
          break;
        }
        case META_POLYGON:
        case META_POLYLINE: {
          const QPolygonF poly = points(r, 1, r.U(0));
          setup(f == META_POLYGON);
          if (f == META_POLYGON)
            painter->drawPolygon(poly, fill);
          else
            painter->drawPolyline(poly);
          break;
        }
        case META_POLYPOLYGON: {
          const size_t count = r.U(0);
          if (count + 1 > r.Words()) break;
          QPainterPath path;
          path.setFillRule(fill);
          // The point counts of all polygons come before the points. With two polygons of 4 and 3
          // points, the first starts at word 3 and the second at word 3 + 2 * 4 = 11.
          size_t next = 1 + count;
          for (size_t k = 0; k < count; ++k) {
            const size_t n = r.U(1 + k);
            path.addPolygon(points(r, next, n));
            path.closeSubpath();
            next += 2 * n;
          }
          setup(true);
          // All polygons go into one path so the fill rule works across them; with the odd-even
          // rule an inner one cuts a hole.
          painter->drawPath(path);
          break;
        }
        case META_TEXTOUT: {
          const size_t len = r.U(0);
          // The string is padded to whole words and followed by y and x. Five characters take 3
          // words, putting y at word 4 and x at word 5.
          const size_t words = (len + 1) / 2;
          if (1 + words + 2 > r.Words()) break;
          text(r.S(2 + words), r.S(1 + words), FromCp1252(std::string(reinterpret_cast<const char*>(r.p + 2), len)));
          break;
        }
        case META_EXTTEXTOUT: {
          if (r.Words() < 4) break;
          const size_t len = r.U(2);
          const size_t start = (r.U(3) & 0x0006) ? 16 : 8;  // clipping or opaque rectangle
          if (start + len > r.n) break;
          text(r.S(1), r.S(0), FromCp1252(std::string(reinterpret_cast<const char*>(r.p + start), len)));
          break;
        }
        case META_STRETCHDIB:
        case META_DIBSTRETCHBLT: {
          // Parameters in reverse: raster operation, (usage,) source height, width, y, x,
          // destination height, width, y, x, then the DIB.
          const size_t skip = f == META_STRETCHDIB ? 3 : 2;
          if (r.Words() < skip + 8) break;
          // The DIB starts at word 11 for META_STRETCHDIB and at word 10 for the other, which has
          // no usage word.
          const QImage src = RecordDib(r.p + 2 * (skip + 8), r.n - 2 * (skip + 8));
          if (src.isNull()) break;
          const QRectF dest(map(r.S(skip + 7), r.S(skip + 6)), map(r.S(skip + 7) + r.S(skip + 5), r.S(skip + 6) + r.S(skip + 4)));
          const QRectF from(r.S(skip + 3), r.S(skip + 2), r.S(skip + 1), r.S(skip));
          painter->drawImage(dest.normalized(), src, from.normalized());
          break;
        }
        default: break;
      }
    });
    // Painting has to be finished before the image's pixels are read below.
    canvas.ReleasePainter();
  }
  newdib(out, w, h, 24);
  if (!out.poi) return false;
  for (int32_t y = 0; y < h; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // The image's top row goes to the DIB's last row, and each pixel is written as blue, green,
    // red.
    uint8_t* dst = DibRow(out, h - 1 - y);
    for (int32_t x = 0; x < w; ++x) {
      dst[3 * x] = static_cast<uint8_t>(qBlue(src[x]));
      dst[3 * x + 1] = static_cast<uint8_t>(qGreen(src[x]));
      dst[3 * x + 2] = static_cast<uint8_t>(qRed(src[x]));
    }
  }
  return true;
}

}  // namespace vellumor::gdi
