// Patterns and shadings in the object painter (ISO 32000-1, 8.7). A pattern-filled object is
// first painted in plain colour into the object layer; PaintPatternLayer then gives every
// painted pixel the pattern's colour at that place. A tiling pattern's cell is rendered once by
// a nested run, only as large as one step can show and within limits::kMaxPatternCellPixels,
// and repeated by modular arithmetic; an uncoloured one (PaintType 2) takes the colour given
// with the pattern. Shading patterns and "sh" objects are evaluated per pixel (ShadingSampler).
//
// A pattern's matrix maps pattern space to the space in which the content using it began
// (ISO 32000-1, 8.7.2): the page's, or inside a form the form's on the page, which every nested
// run carries as its `patternbase`.
//
// Patterns join the forms' visited set: a pattern drawn inside its own cell paints once.
#include <QAction>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/MainForm.h"
#include "core/Helpers.h"
#include "core/Limits.h"
#include "render/BitmapPart.h"
#include "render/MeshShading.h"
#include "render/PaintRun.h"
#include "render/PatternGeometry.h"
#include "render/ShadingSampler.h"

namespace vellumor {

namespace {

std::string NumPattern(float v) { return CommaToPoint(FloatToPlainText(v)); }

int32_t RndPattern(double v) { return static_cast<int32_t>(std::nearbyint(std::clamp(v, -1e9, 1e9))); }

// Whether page point (x, y), taken to shading space by toshading, lies outside the shading's
// /BBox, which clips it (ISO 32000-1, 8.7.4.3); never for a shading without one. Callers give a
// pixel's centre.
bool OutsideShadingBox(const TShadingRec& sh, const TAffine& toshading, double x, double y) {
  if (!sh.bboxsetted) return false;
  const double u = x * toshading.a + y * toshading.c + toshading.e, v = x * toshading.b + y * toshading.d + toshading.f;
  return u < std::min(sh.bbox[0], sh.bbox[2]) || u > std::max(sh.bbox[0], sh.bbox[2]) ||
         v < std::min(sh.bbox[1], sh.bbox[3]) || v > std::max(sh.bbox[1], sh.bbox[3]);
}

// The forms' visited set holds pictures as their index and patterns as -(number + 1).
int32_t PatternMark(int32_t patnr) { return -patnr - 1; }

}  // namespace

void TPaintRun::PaintPatternLayer(int32_t patnr, uint32_t patcol, int32_t patcomp, TBitmapPart& layer,
                                  const TLayerRect& rect) {
  // A colour in a CMYK pattern space is held as its four component bytes.
  if (patcomp == 4) {
    uint8_t r = 0, g = 0, b = 0;
    const auto byte = [patcol](int shift) { return static_cast<uint8_t>(patcol >> shift); };
    form.CMYKTORGB(byte(0), byte(8), byte(16), byte(24), r, g, b);
    patcol = r | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
  }
  if (patnr < 1 || static_cast<uint32_t>(patnr) > form.patterns.Count()) return;
  auto& forms = form.paintedforms;
  if (std::find(forms.begin(), forms.end(), PatternMark(patnr)) != forms.end()) return;
  if (forms.size() >= static_cast<size_t>(limits::kMaxPaintedFormDepth)) return;
  TPatternRec& p = form.patterns[static_cast<uint32_t>(patnr - 1)];
  layer.Canvas().ReleasePainter();
  // The layer is premultiplied: a pixel's fourth byte is the coverage of what was drawn there,
  // and the pattern's colour takes its place at that coverage.
  if (layer.image.format() != QImage::Format_ARGB32_Premultiplied) return;
  const TPixelRows rows{layer.image.bits(), layer.image.bytesPerLine(), layer.image.width(), layer.image.height(), true};
  const TLayerRect r = ClampRect(rect, rows);
  if (r.Empty() || !(f > 0)) return;
  const int32_t sx = layer.StartPosX(), sy = layer.StartPosY();
  const double z = f;

  if (p.patterntype == 2) {
    if (!TMainForm::Checked(form.ShowShadingCheck, true)) return;
    TShadingSampler sampler(p.shading, form.CMYKTORGB);
    const TMatrixx m = ThenMatrix(p.matrix, patternbase);
    if (p.shading.shadingtype >= 4 && p.shading.shadingtype <= 7) {
      QImage band(r.Right - r.Left + 1, r.Bottom - r.Top + 1, QImage::Format_ARGB32_Premultiplied);
      if (band.isNull()) return;
      band.fill(0);
      if (PaintMeshShading(p.shading, sampler, MeshToBand(m, r.Left + sx, r.Top + sy), band.bits(), band.width(),
                           band.height(), static_cast<int32_t>(band.bytesPerLine())) == 0)
        return;
      ++form.paintcounts.shadings;
      TAffine inverse;
      const bool clipped = p.shading.bboxsetted && TAffine{m.a, m.b, m.c, m.d, m.e, m.f}.Invert(inverse);
      for (int32_t i = r.Top; i <= r.Bottom; ++i) {
        uint8_t* px = rows.Row(i) + 4 * r.Left;
        const uint8_t* q = band.constScanLine(i - r.Top);
        for (int32_t j = r.Left; j <= r.Right; ++j, px += 4, q += 4) {
          if (px[3] == 0) continue;
          if (clipped && OutsideShadingBox(p.shading, inverse, PageXOfDevice(j + sx + 0.5), PageYOfDevice(i + sy + 0.5))) {
            px[0] = px[1] = px[2] = px[3] = 0;
            continue;
          }
          const int32_t cov = px[3];
          for (int k = 0; k < 4; ++k) px[k] = static_cast<uint8_t>((q[k] * cov + 127) / 255);
        }
      }
      return;
    }
    if (!sampler.Usable()) return;
    TAffine toshading;
    if (!TAffine{m.a, m.b, m.c, m.d, m.e, m.f}.Invert(toshading)) return;
    ++form.paintcounts.shadings;
    for (int32_t i = r.Top; i <= r.Bottom; ++i) {
      uint8_t* px = rows.Row(i) + 4 * r.Left;
      const double py = PageYOfDevice(i + sy);
      for (int32_t j = r.Left; j <= r.Right; ++j, px += 4) {
        if (px[3] == 0) continue;
        const double pxp = PageXOfDevice(j + sx);
        const double u = pxp * toshading.a + py * toshading.c + toshading.e;
        const double v = pxp * toshading.b + py * toshading.d + toshading.f;
        uint32_t c = 0;
        if (OutsideShadingBox(p.shading, toshading, PageXOfDevice(j + sx + 0.5), PageYOfDevice(i + sy + 0.5)) ||
            !sampler.ColourAt(u, v, c)) {
          // Outside the shading without extension nothing is painted (ISO 32000-1, 8.7.4.5.3).
          px[0] = px[1] = px[2] = px[3] = 0;
          continue;
        }
        const int32_t cov = px[3];
        px[0] = static_cast<uint8_t>(((c >> 16) & 0xFF) * cov / 255);
        px[1] = static_cast<uint8_t>(((c >> 8) & 0xFF) * cov / 255);
        px[2] = static_cast<uint8_t>((c & 0xFF) * cov / 255);
      }
    }
    return;
  }
  if (p.patterntype != 1) return;
  ++form.paintcounts.patterns;

  const TMatrixx m = ThenMatrix(p.matrix, patternbase);
  const bool uncoloured = p.painttype == 2;
  if (m.b != 0 || m.c != 0) {
    PaintTurnedTiling(patnr, m, uncoloured, patcol, layer, rows, r);
    return;
  }
  // The cell: the bounds of the box's four corners through the matrix's linear part, at most
  // one step of it.
  float c[4], d[4];
  TransformRectVectors(p.bbox, m, c);
  const float across[4] = {p.bbox[0], p.bbox[3], p.bbox[2], p.bbox[1]};
  TransformRectVectors(across, m, d);
  const float minx = std::min({c[0], c[2], d[0], d[2]}), maxx = std::max({c[0], c[2], d[0], d[2]});
  const float miny = std::min({c[1], c[3], d[1], d[3]}), maxy = std::max({c[1], c[3], d[1], d[3]});
  int32_t cellw = std::max(1, RndPattern((maxx - minx) * z));
  int32_t cellh = std::max(1, RndPattern((maxy - miny) * z));
  const int32_t ox = RndPattern(minx * z);
  const int32_t oy = RndPattern(miny * z);
  float svx = 0, svy = 0;
  TransformVector(p.xstep, p.ystep, m, svx, svy);
  const int32_t stepx = std::max(1, std::abs(RndPattern(svx * z)));
  const int32_t stepy = std::max(1, std::abs(RndPattern(svy * z)));
  cellw = std::min(cellw, stepx);
  cellh = std::min(cellh, stepy);
  if (static_cast<int64_t>(cellw) * cellh > limits::kMaxPatternCellPixels) return;

  // Pattern space through the linear part, then the box's lowest corner to the cell's origin.
  const std::string header = "q 1 0 0 1 " + NumPattern(static_cast<float>(-ox / z)) + " " + NumPattern(static_cast<float>(-oy / z)) +
                             " cm\rq " + NumPattern(m.a) + " " + NumPattern(m.b) + " " + NumPattern(m.c) + " " + NumPattern(m.d) + " 0 0 cm\r";
  TBitmapPart cell;
  if (!RenderPatternCell(patnr, header, TMatrixx{m.a, m.b, m.c, m.d, static_cast<float>(-ox / z), static_cast<float>(-oy / z)},
                         cellw, cellh, uncoloured, patcol, layer, cell))
    return;

  // The tile origin: the device place of the matrix's translation.
  const int32_t Ex = RndPattern((m.e - opfx) * z - pixfx);
  const int32_t Ey = RndPattern((height - 1) - (m.f - opfy) * z + pixfy);
  for (int32_t i = r.Top; i <= r.Bottom; ++i) {
    uint8_t* px = rows.Row(i) + 4 * r.Left;
    const int32_t cy = PositiveMod(Ey - (i + sy) - oy, stepy);
    const uint8_t* crow = cy < cellh ? cell.GetScanline(cellh - cy - 1) : nullptr;
    // The cell column steps along with the layer column, wrapping at the step.
    int32_t cx = PositiveMod(r.Left + sx - Ex - ox, stepx);
    for (int32_t j = r.Left; j <= r.Right; ++j, px += 4, cx = cx + 1 == stepx ? 0 : cx + 1) {
      const int32_t cov = px[3];
      if (cov == 0) continue;
      if (crow && cx < cellw) {
        const uint8_t* q = crow + 4 * cx;
        if (cov == 255) {
          std::memcpy(px, q, 4);
        } else {
          for (int k = 0; k < 4; ++k) px[k] = static_cast<uint8_t>((q[k] * cov + 127) / 255);
        }
      } else {
        px[0] = px[1] = px[2] = px[3] = 0;
      }
    }
  }
}

bool TPaintRun::RenderPatternCell(int32_t patnr, const std::string& header, const TMatrixx& base, int32_t cellw,
                                  int32_t cellh, bool uncoloured, uint32_t patcol, TBitmapPart& layer, TBitmapPart& cell) {
  TPatternRec& p = form.patterns[static_cast<uint32_t>(patnr - 1)];
  const std::string trailer = "\rQ\rQ\r";
  std::vector<uint8_t> buf(header.begin(), header.end());
  const size_t len = std::min<size_t>(static_cast<size_t>(std::max(p.formlen, 0)), p.formpoi.size());
  buf.insert(buf.end(), p.formpoi.begin(), p.formpoi.begin() + static_cast<std::ptrdiff_t>(len));
  buf.insert(buf.end(), trailer.begin(), trailer.end());

  cell.SetWidth(cellw);
  cell.SetHeight(cellh);
  if (cell.image.isNull()) return false;
  // Transparent: what the cell paints keeps its coverage, as in the object layer.
  cell.Canvas().ReleasePainter();
  cell.image = QImage(cellw, cellh, QImage::Format_ARGB32_Premultiplied);
  if (cell.image.isNull()) return false;
  cell.image.fill(0);
  auto& forms = form.paintedforms;
  {
    ttext* const savedtext = form.atext;
    const bool savednosaveundo = form.nosaveundo;
    TDynaArray<ttext> list(&form.atext), second(&form.atext);
    form.nosaveundo = true;
    form.donotfreeobjects = true;
    int32_t blen = static_cast<int32_t>(buf.size());
    form.InterPretPage(buf, blen, thepage > 0 ? thepage : 1, false, false, nullptr, list, second, false, false, 0, 0);
    form.donotfreeobjects = false;
    form.nosaveundo = savednosaveundo;
    form.ReStoreActualClipPath(layer.Canvas());
    forms.push_back(PatternMark(patnr));
    NextRunPatternBase() = base;
    form.PaintFormXObject(list, cell.Canvas(), -1, thezoom, printit, printzoom, cellw, cellh, 0, 0, &cell, opaque, 0, 0,
                          0, 0, nullptr, false);
    forms.pop_back();
    form.SetActualClipPath(layer.Canvas());
    layer.Canvas().SelectClipRgn(nullptr);
    textclippending = false;
    form.atext = savedtext;
  }
  cell.Canvas().ReleasePainter();
  if (uncoloured) {
    // The colour comes with the pattern (ISO 32000-1, 8.7.3.3): painted cell pixels take it.
    for (int32_t y = 0; y < cellh; ++y) {
      uint8_t* q = cell.GetScanline(y);
      for (int32_t x = 0; x < cellw; ++x, q += 4) {
        if (q[3] == 0) continue;
        q[0] = static_cast<uint8_t>(((patcol >> 16) & 0xFF) * q[3] / 255);
        q[1] = static_cast<uint8_t>(((patcol >> 8) & 0xFF) * q[3] / 255);
        q[2] = static_cast<uint8_t>((patcol & 0xFF) * q[3] / 255);
      }
    }
  }
  return true;
}

void TPaintRun::PaintTurnedTiling(int32_t patnr, const TMatrixx& m, bool uncoloured, uint32_t patcol, TBitmapPart& layer,
                                  const TPixelRows& rows, const TLayerRect& r) {
  // A turned or skewed lattice: the cell is drawn upright in pattern space, one step wide and
  // high from the box's corner, at the matrix's larger scale; each painted pixel of the layer
  // goes back to pattern space, steps into the first cell and takes its colour there.
  const TPatternRec& p = form.patterns[static_cast<uint32_t>(patnr - 1)];
  const double xstep = std::fabs(p.xstep), ystep = std::fabs(p.ystep);
  double scale = f * std::sqrt(std::max(static_cast<double>(m.a) * m.a + static_cast<double>(m.b) * m.b,
                                        static_cast<double>(m.c) * m.c + static_cast<double>(m.d) * m.d));
  if (!(xstep > 0) || !(ystep > 0) || !(scale > 0) || !std::isfinite(scale)) return;
  // The cell's pixels do not line up with the device's: drawn four times finer where it fits,
  // the cell's edges stay sharp where device pixels sample it.
  for (int over = 4; over > 1; over /= 2)
    if (std::ceil(xstep * scale * over) * std::ceil(ystep * scale * over) <= static_cast<double>(limits::kMaxPatternCellPixels)) {
      scale *= over;
      break;
    }
  const double cw = std::ceil(xstep * scale), ch = std::ceil(ystep * scale);
  if (cw * ch > static_cast<double>(limits::kMaxPatternCellPixels)) return;
  const int32_t cellw = std::max(1, static_cast<int32_t>(cw)), cellh = std::max(1, static_cast<int32_t>(ch));
  TAffine topattern;
  if (!TAffine{m.a, m.b, m.c, m.d, m.e, m.f}.Invert(topattern)) return;
  // Pattern units to cell pixels: the content scaled by scale / f page units a pattern unit.
  const float k = static_cast<float>(scale / f);
  const float x0 = std::min(p.bbox[0], p.bbox[2]), y0 = std::min(p.bbox[1], p.bbox[3]);
  const float bw = std::fabs(p.bbox[2] - p.bbox[0]), bh = std::fabs(p.bbox[3] - p.bbox[1]);
  const std::string header = "q " + NumPattern(k) + " 0 0 " + NumPattern(k) + " " + NumPattern(-x0 * k) + " " + NumPattern(-y0 * k) + " cm " +
                             NumPattern(x0) + " " + NumPattern(y0) + " " + NumPattern(bw) + " " + NumPattern(bh) + " re W n\rq\r";
  TBitmapPart cell;
  if (!RenderPatternCell(patnr, header, TMatrixx{k, 0, 0, k, -x0 * k, -y0 * k}, cellw, cellh, uncoloured, patcol, layer,
                         cell))
    return;
  const int32_t sx = layer.StartPosX(), sy = layer.StartPosY();
  for (int32_t i = r.Top; i <= r.Bottom; ++i) {
    uint8_t* px = rows.Row(i) + 4 * r.Left;
    const double py = PageYOfDevice(i + sy + 0.5);
    for (int32_t j = r.Left; j <= r.Right; ++j, px += 4) {
      const int32_t cov = px[3];
      if (cov == 0) continue;
      const double pxp = PageXOfDevice(j + sx + 0.5);
      double u = pxp * topattern.a + py * topattern.c + topattern.e - x0;
      double v = pxp * topattern.b + py * topattern.d + topattern.f - y0;
      u -= std::floor(u / xstep) * xstep;
      v -= std::floor(v / ystep) * ystep;
      const int32_t cx = std::clamp(static_cast<int32_t>(u * scale), 0, cellw - 1);
      const int32_t cy = std::clamp(static_cast<int32_t>(v * scale), 0, cellh - 1);
      const uint8_t* q = cell.GetScanline(cellh - 1 - cy) + 4 * cx;
      for (int k2 = 0; k2 < 4; ++k2) px[k2] = static_cast<uint8_t>((q[k2] * cov + 127) / 255);
    }
  }
}

void TPaintRun::PaintShading(const ttext& o, uint8_t fillalpha) {
  const std::u16string& cmd = o.textcommand;
  if (cmd.size() < 3) return;
  const std::u16string name = cmd.substr(0, cmd.size() - 3);
  const int32_t page = thepage > 0 ? thepage : o.page;
  TShadingRec* sh = nullptr;
  for (uint32_t i = 0; i < form.shadings.Count(); ++i) {
    TShadingRec& s = form.shadings[i];
    // Mesh shadings usually colour their vertices themselves and have no function.
    const bool mesh = s.shadingtype >= 4 && s.shadingtype <= 7;
    if ((s.page == -1 || s.page + 1 == page) && s.name == name && (mesh || s.func || !s.funcs.empty())) {
      sh = &s;
      break;
    }
  }
  if (!sh) return;
  form.ashading = sh;
  if (!bit || bit->image.isNull() || !(f > 0)) return;
  // The work box: the clip's box within the surface's window, in logical pixels.
  const int32_t sx = bit->StartPosX(), sy = bit->StartPosY();
  QRect box(sx, sy, bit->PhysicalWidth(), bit->PhysicalHeight());
  QRegion clip;
  if (canvas.GetClipRgn(clip)) box &= clip.boundingRect();
  if (box.isEmpty()) return;
  if (!TMainForm::Checked(form.ShowShadingCheck, true)) {
    gdi::TGraphicsPath path(gdi::FillMode::Winding);
    path.AddLine(box.left() - 0.5f, box.top() - 0.5f, box.right() + 0.5f, box.top() - 0.5f);
    path.AddLine(box.right() + 0.5f, box.top() - 0.5f, box.right() + 0.5f, box.bottom() + 0.5f);
    path.AddLine(box.right() + 0.5f, box.bottom() + 0.5f, box.left() - 0.5f, box.bottom() + 0.5f);
    path.CloseFigure();
    graphics.FillPath(o.col2, fillalpha, path);
    return;
  }
  TShadingSampler sampler(*sh, form.CMYKTORGB);
  const TMatrixx& m = o.matrix0;
  const gdi::InterpolationMode kept = graphics.GetInterpolationMode();
  auto draw = [&](const QImage& band) {
    graphics.SetInterpolationMode(gdi::InterpolationMode::NearestNeighbor);
    graphics.DrawImage(band, QRectF(box.left() - 0.5, box.top() - 0.5, box.width(), box.height()),
                       QRectF(band.rect()), nullptr);
    graphics.SetInterpolationMode(kept);
  };
  if (sh->shadingtype >= 4 && sh->shadingtype <= 7) {
    QImage band(box.width(), box.height(), QImage::Format_ARGB32_Premultiplied);
    if (band.isNull()) return;
    band.fill(0);
    if (PaintMeshShading(*sh, sampler, MeshToBand(m, box.left(), box.top()), band.bits(), band.width(), band.height(),
                         static_cast<int32_t>(band.bytesPerLine())) == 0)
      return;
    ++form.paintcounts.shadings;
    // The shading's /BBox clips it (ISO 32000-1, 8.7.4.3), in shading space.
    TAffine inverse;
    if (sh->bboxsetted && TAffine{m.a, m.b, m.c, m.d, m.e, m.f}.Invert(inverse)) {
      for (int32_t y = 0; y < band.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(band.scanLine(y));
        for (int32_t x = 0; x < band.width(); ++x)
          if (OutsideShadingBox(*sh, inverse, PageXOfDevice(box.left() + x + 0.5), PageYOfDevice(box.top() + y + 0.5)))
            row[x] = 0;
      }
    }
    if (fillalpha < 255) {
      for (int32_t y = 0; y < band.height(); ++y) {
        uint8_t* q = band.scanLine(y);
        for (int32_t i = 0; i < band.width() * 4; ++i) q[i] = static_cast<uint8_t>(q[i] * fillalpha / 255);
      }
    }
    draw(band);
    return;
  }
  if (!sampler.Usable()) return;
  TAffine toshading;
  if (!TAffine{m.a, m.b, m.c, m.d, m.e, m.f}.Invert(toshading)) return;
  ++form.paintcounts.shadings;
  QImage band(box.width(), box.height(), QImage::Format_ARGB32);
  if (band.isNull()) return;
  band.fill(0);
  for (int32_t y = 0; y < box.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(band.scanLine(y));
    const double py = PageYOfDevice(box.top() + y);
    for (int32_t x = 0; x < box.width(); ++x) {
      const double px = PageXOfDevice(box.left() + x);
      const double u = px * toshading.a + py * toshading.c + toshading.e;
      const double v = px * toshading.b + py * toshading.d + toshading.f;
      if (OutsideShadingBox(*sh, toshading, PageXOfDevice(box.left() + x + 0.5), PageYOfDevice(box.top() + y + 0.5)))
        continue;
      uint32_t c = 0;
      if (!sampler.ColourAt(u, v, c)) continue;  // unwritten: the page shows through
      row[x] = qRgba(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF),
                     fillalpha);
    }
  }
  draw(band);
}

}  // namespace vellumor
