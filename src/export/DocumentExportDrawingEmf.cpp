// The EMF drawing of a page: the calls a metafile canvas gets for each text and path object, in
// pixels of the chosen resolution with y turned down from the page's top at that scale.
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "core/AtomicOutput.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "fonts/FontTextEncoding.h"
#include "platform/gdi/EmfWriter.h"

namespace vellumor {

namespace {

// Pixels as the canvas takes them; far beyond any page, coordinates stop growing.
int32_t EmfPixel(double v) {
  // A quarter of the integer range leaves room for the subtractions done on the results: the
  // difference of two such pixels is at most about half the range and cannot overflow. The clamp
  // lets a NaN through, so values are tested for being finite before they get here.
  return static_cast<int32_t>(std::llround(std::clamp(v, static_cast<double>(INT32_MIN / 4), static_cast<double>(INT32_MAX / 4))));
}

// One bad number anywhere in the placement or in a segment drops the whole object, since a path
// with a segment left out would draw a different shape.
bool AllFinite(const ttext& o) {
  for (float v : {o.xp, o.yp, o.hoch, o.fsize, o.alpha})
    if (!std::isfinite(v)) return false;
  const uint32_t n = o.path ? o.path->Count() : 0;
  for (uint32_t i = 0; i < n; ++i) {
    const TPathPoint& s = (*o.path)[i];
    for (float v : {s.x1, s.y1, s.cx1, s.cy1, s.cx2, s.cy2, s.x2, s.y2, s.slw})
      if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

// Replays the objects of one page in list order, so later ones paint over earlier ones. The page
// must have been interpreted before, as nothing here fills texte. Each font, brush and pen is
// created for one object, deselected and deleted before the next.
std::vector<uint8_t> TDocument::DrawToemfCanvas(int32_t page, const TEmfOptions& options) {
  gdi::TEmfRecorder c(options.logpixels);
  // Pixels per point. At 96 pixels per inch and a resolution of 100 this is 1.333, so 72 points
  // become 96 pixels; a resolution of 200 doubles that.
  const double s = static_cast<double>(c.LogPixelsX()) / 72.0 * options.resolution / 100.0;
  const TPageBox box = page >= 1 && static_cast<uint32_t>(page) <= pages.Count()
                           ? pages[static_cast<uint32_t>(page - 1)].mediabox
                           : TPageBox{};
  // The page's top edge at this scale turns y down (not the window's height: the drawing must
  // not move with the window).
  const int32_t Hw = std::isfinite(box.y2) ? EmfPixel(box.y2 * s) : 0;
  auto px = [&](float x) { return EmfPixel(x * s); };
  // The extra 1 puts y = 0 on the last row inside the page: with Hw at 1123 it lands on row 1122.
  auto py = [&](float y) { return Hw - EmfPixel(y * s) - 1; };
  uint32_t ownbrush = 0;
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    const ttext& o = texte[i];
    if (o.page != page || !AllFinite(o)) continue;
    if (o.objtyp == kObjText) {
      gdi::LOGFONTW lf;
      lf.lfFaceName = options.face;
      const TFontRec* font = FontForNumber(fonts, o.fontnr);
      // A face name of one character or none is not used: the face from the options stays, with
      // the default weight and slant.
      if (font && font->facename.size() > 1) {
        lf.lfFaceName = font->facename;
        lf.lfWeight = font->bold ? 700 : 400;
        lf.lfItalic = font->italic ? 1 : 0;
      }
      if (lf.lfFaceName == u"Courier") lf.lfFaceName = u"Courier New";
      // GDI reads a negative height as the em size and a positive one as the cell height. A size
      // of 12 at scale 1.333 gives -16.
      lf.lfHeight = EmfPixel(-o.fsize * s);
      // GDI counts angles in tenths of a degree, so 30 degrees become 300.
      lf.lfEscapement = lf.lfOrientation = EmfPixel(o.alpha * 10.0);
      lf.lfCharSet = gdi::ANSI_CHARSET;
      lf.lfOutPrecision = gdi::OUT_TT_ONLY_PRECIS;
      lf.lfClipPrecision = gdi::CLIP_DEFAULT_PRECIS;
      lf.lfQuality = gdi::PROOF_QUALITY;
      lf.lfPitchAndFamily = font && (font->flags & 2) ? gdi::FF_ROMAN : 0;
      const uint32_t h = c.CreateFontIndirect(lf);
      const uint32_t previous = c.SelectObject(h);
      c.SetTextColor(o.col2);
      const double a = o.alpha * std::numbers::pi / 180.0;
      // The anchor turns with the text around the point hoch below (xp, yp). At 0 degrees it is
      // (xp, yp) itself; at 90 degrees with hoch 10 it is (xp - 10, yp - 10).
      const int32_t x = EmfPixel((o.xp - o.hoch * std::sin(a)) * s);
      const int32_t y = EmfPixel((o.yp - o.hoch + o.hoch * std::cos(a)) * s);
      const std::u16string codes = o.textobj ? o.textobj->ntext : std::u16string();
      c.ExtTextOutW(x, Hw - y, vellumor::MakeUpStr2tt2W(codes, font));
      // The earlier font goes back first, because a GDI object must not be deleted while it is
      // selected.
      c.SelectObject(previous);
      c.DeleteObject(h);
      continue;
    }
    // Entries that only save or restore the clip path draw nothing.
    if (o.objtyp != kObjPath || o.saveclippath || o.restoreclippath) continue;
    if (!o.fill && !o.stroke) continue;
    if (o.fill && options.colors) {
      c.SetBkColor(o.col2);
      const uint32_t brush = c.CreateSolidBrush(o.col2);
      c.SelectObject(brush);
      if (ownbrush) c.DeleteObject(ownbrush);
      ownbrush = brush;
    }
    // 1 fills by winding and 2 by alternation. For two nested squares drawn in the same direction,
    // winding fills the inner one and alternation leaves it as a hole.
    if (o.fill == 1) c.SetPolyFillMode(gdi::EMF_WINDING);
    if (o.fill == 2) c.SetPolyFillMode(gdi::EMF_ALTERNATE);
    // A path that is only stroked is drawn straight away with the pen. A fill needs the whole
    // outline first, so its calls are gathered between BeginPath and EndPath.
    const bool bracket = o.fill || !o.stroke;
    if (bracket) c.BeginPath();
    uint32_t pen = 0, previouspen = 0;
    if (options.vectors || o.highlighted) {
      const uint32_t n = o.path ? o.path->Count() : 0;
      for (uint32_t k = 0; k < n; ++k) {
        const TPathPoint& g = (*o.path)[k];
        // CloseFigure works only on a path being gathered; outside one, the closing edge is drawn
        // as a plain line.
        if (g.closep) {
          if (bracket)
            c.CloseFigure();
          else
            c.LineTo(px(g.x2), py(g.y2));
        } else if (g.drawn) {
          // The first drawn segment supplies width, cap and join for the whole object, and the
          // values of later segments are not looked at. A path made only of moves creates no pen.
          if (!pen) {
            const uint32_t cap = g.cap == 0 ? gdi::PS_ENDCAP_FLAT : g.cap == 2 ? gdi::PS_ENDCAP_SQUARE : gdi::PS_ENDCAP_ROUND;
            const uint32_t join = g.join == 0 ? gdi::PS_JOIN_MITER : g.join == 2 ? gdi::PS_JOIN_BEVEL : gdi::PS_JOIN_ROUND;
            const int32_t width = std::max(0, EmfPixel(g.slw * s));
            pen = c.ExtCreatePen(gdi::PS_GEOMETRIC | cap | join, static_cast<uint32_t>(width), o.col1);
            previouspen = c.SelectObject(pen);
          }
          if (g.iscurve)
            c.PolyBezierTo(px(g.cx1), py(g.cy1), px(g.cx2), py(g.cy2), px(g.x2), py(g.y2));
          else
            c.LineTo(px(g.x2), py(g.y2));
        } else {
          c.MoveTo(px(g.x2), py(g.y2));
        }
      }
    }
    if (bracket) {
      c.EndPath();
      // Highlighting comes first: such a path is only outlined, even if it also has a fill.
      if (o.highlighted)
        c.StrokePath();
      else if (o.fill && !o.stroke)
        c.FillPath();
      else if (o.fill && o.stroke)
        c.StrokeAndFillPath();
    }
    // This also takes ownbrush out of the canvas, which has to happen before it is deleted below.
    c.SelectObject(gdi::EMF_NULL_BRUSH);  // the brush style becomes clear
    if (ownbrush) {
      c.DeleteObject(ownbrush);
      ownbrush = 0;
    }
    if (pen) {
      c.SelectObject(previouspen);
      c.DeleteObject(pen);
    }
  }
  return c.Finish();
}

// Draws the whole metafile in memory before opening the file, so an empty result fails without
// touching the target.
bool TDocument::EMFExportPage(const std::filesystem::path& fname, int32_t page, const TEmfOptions& options) {
  const std::vector<uint8_t> bytes = DrawToemfCanvas(page, options);
  TAtomicOutput file;
  if (bytes.empty() || !file.Open(fname) || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
    DocumentError(MessageText(5) + Utf8ToUtf16(fname.string()));
    return false;
  }
  return true;
}

}  // namespace vellumor
