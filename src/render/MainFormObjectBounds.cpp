// Where the painter leaves selection geometry: the view rectangle of a painted form (kept in the
// form picture's `rres` per using object, for the selection code) and the vertex markers of a
// selected path.
#include <QAction>
#include <QImage>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "app/MainForm.h"
#include "render/ObjectBounds.h"
#include "render/PaintRun.h"
#include "render/VertexMarkers.h"

namespace vellumor {

namespace {

// NaN and infinity become 0, and the clamp to plus or minus 1e9 keeps the cast inside the int32_t
// range, where an out-of-range double would be undefined behaviour. Under the default rounding
// mode halves go to the even neighbour, so 2.5 gives 2.
int32_t Rnd(double x) {
  if (!std::isfinite(x)) return 0;
  return static_cast<int32_t>(std::nearbyint(std::clamp(x, -1e9, 1e9)));
}

}  // namespace

// Unites the view rectangles of the pictures and paths in the list; other object types add
// nothing. As a side effect it rewrites selectedhhrect of the pictures it measures.
TScreenRect TPaintRun::FormXObjectBounds(TDynaArray<ttext>& list) {
  TGrowingRect result;
  auto viewx = [&](double x) { return Rnd((x - apagefx) * f); };
  // Page y grows upwards and view rows grow downwards: with height 800, y equal to apagefy lands
  // on row 799.
  auto viewy = [&](double y) { return height - Rnd((y - apagefy) * f) - 1; };
  for (uint32_t n = list.Count(); n-- > 0;) {
    ttext& o = list[n];
    if (o.objtyp == kObjPicture) {
      const int32_t nr = o.bildnr;
      TBild* pic = nr >= 0 && static_cast<uint32_t>(nr) < form.bilder.Count()
                       ? form.bilder.GetObject(static_cast<uint32_t>(nr))
                       : nullptr;
      bool fromform = false;
      if (pic && pic->isform && pic->rres) {
        for (uint32_t k = 0; k < pic->rres->Count(); ++k) {
          const TFormUseRect& u = (*pic->rres)[k];
          // textnr is compared with the index in this list, so the entries fit only while the list
          // keeps its order. With several matches the last one wins.
          if (u.textnr != static_cast<int32_t>(n)) continue;
          // The rectangle as a quadrilateral: corners 1 and 2 are opposite, so are 3 and 4.
          o.selectedhhrect = TTextMarkInt{u.rect[2], u.rect[3], u.rect[0], u.rect[1],
                                          u.rect[2], u.rect[1], u.rect[0], u.rect[3]};
          fromform = true;
        }
      }
      // A picture that is no form, or whose number finds no picture, gets its corners from its own
      // matrix. A form without a recorded rectangle is skipped and keeps its old selectedhhrect.
      if (!fromform && !(pic && pic->isform)) {
        form.RenderBordersTextMark(o.selectedhhrect, o.matrix0, f, apagefx, apagefy, height, 1, 1, 0, o.matrix0.e,
                                   o.matrix0.f);
      } else if (!fromform) {
        continue;
      }
      const TTextMarkInt& q = o.selectedhhrect;
      // Both diagonals are needed once the picture is turned: for a diamond with corners 1 and 2
      // at (5,0) and (5,10), the first alone has no width.
      result.Add(q.x1, q.y1, q.x2, q.y2);
      result.Add(q.x3, q.y3, q.x4, q.y4);
    } else if (o.objtyp == kObjPath) {
      const bool counts = (o.candeleteasvector && !o.saveclippath && !o.restoreclippath) ||
                          form.CanSelectClipCheckchecked;
      if (!counts || !o.path) continue;
      // The limits start inverted so that the first drawn segment replaces them.
      float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
      bool widened = false;
      for (uint32_t i = 0; i < o.path->Count(); ++i) {
        const TPathPoint& s = (*o.path)[i];
        if (!s.drawn) continue;
        // Half the line width goes on each side: a width of 4 at x = 10 covers 8 to 12.
        float margin = s.slw / 2;
        if (s.iscurve) {
          BezierBounds(s.x1, s.y1, s.cx1, s.cy1, s.cx2, s.cy2, s.x2, s.y2, minx, miny, maxx, maxy, margin);
        } else {
          for (const auto& [x, y] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}}) {
            minx = std::min(minx, x - margin);
            maxx = std::max(maxx, x + margin);
            miny = std::min(miny, y - margin);
            maxy = std::max(maxy, y + margin);
          }
        }
        widened = true;
      }
      // Without a drawn segment the limits are still the inverted start values, which would ruin
      // the union.
      if (!widened) continue;
      // A vertical line of zero width at x = 10 becomes 9 to 11, so it keeps an area.
      if (maxx == minx) {
        minx -= 1;
        maxx += 1;
      }
      if (maxy == miny) {
        miny -= 1;
        maxy += 1;
      }
      result.Add(viewx(minx), viewy(miny), viewx(maxx), viewy(maxy));
    }
  }
  if (!result.any) return TScreenRect{};
  return TScreenRect{result.left, result.top, result.right, result.bottom};
}

void TMainForm::drawvectorpoints(gdi::TCanvas& canvas, float zoom1, float, float, int32_t height, int32_t movex,
                                 int32_t movey, float opfx, float opfy, int32_t pixfx, int32_t pixfy) {
  if (!atext || !atext->path) return;
  const ttext& o = *atext;
  gdi::TGraphics g(canvas);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  gdi::TGdipPen black;
  black.color = gdi::RGB(0, 0, 0);
  gdi::TGdipPen grey;
  grey.color = gdi::RGB(128, 128, 128);
  grey.dashpattern = {3, 1};
  const gdi::COLORREF red = gdi::RGB(255, 0, 0), green = gdi::RGB(128, 255, 128);
  auto view = [&](float x, float y) {
    // pixfy is added where pixfx is subtracted because y is flipped. With height 100, zoom 2 and
    // zero offsets, y = 10 gives row 79.
    return QPointF((x - opfx) * zoom1 - pixfx + movex, height - 1 - (y - opfy) * zoom1 + pixfy + movey);
  };
  // Markers wholly off the surface (a long path on a repainted rectangle of the page) are passed
  // over here: a marker reaches at most a few pixels past its square, the margin more than that.
  const QImage* image = canvas.Image();
  const QTransform& shift = canvas.WorldTransform();
  // The limits below only undo a shift, so any scaling or turning transform switches culling off.
  const bool cull = image && !image->isNull() && shift.type() <= QTransform::TxTranslate;
  // Surface edges in drawing coordinates: a shift of -200 on an image 300 wide gives 184 to 516.
  const double left = cull ? -shift.dx() - 16 : 0, top = cull ? -shift.dy() - 16 : 0;
  const double right = cull ? image->width() - shift.dx() + 16 : 0, bottom = cull ? image->height() - shift.dy() + 16 : 0;
  auto marker = [&](const QPointF& p, gdi::COLORREF brush) {
    if (cull && (p.x() < left || p.x() > right || p.y() < top || p.y() > bottom)) return;
    DrawVertexMarker(canvas, static_cast<float>(p.x()) - 3, static_cast<float>(p.y()) - 3, brush);
  };
  auto line = [&](const gdi::TGdipPen& pen, const QPointF& a, const QPointF& b) {
    gdi::TGraphicsPath l;
    l.AddLine(static_cast<float>(a.x()), static_cast<float>(a.y()), static_cast<float>(b.x()),
              static_cast<float>(b.y()));
    g.DrawPath(pen, l);
  };
  QPointF q;
  for (uint32_t i = 0; i < o.path->Count(); ++i) {
    const TPathPoint& s = (*o.path)[i];
    const QPointF end = view(s.x2, s.y2);
    if (!s.drawn) {
      marker(end, red);
      // The first point has no predecessor, and q is still the origin there.
      if (i > 0) line(grey, q, end);
    } else if (s.iscurve) {
      const QPointF c1 = view(s.cx1, s.cy1), c2 = view(s.cx2, s.cy2);
      // Each control point is tied to its own end of the curve: the first to the previous end
      // point, the second to this one.
      line(black, q, c1);
      line(black, c2, end);
      marker(c1, green);
      marker(c2, green);
      marker(end, red);
    } else {
      marker(end, red);
    }
    // Updated last, since the branches above still need the previous end point.
    q = end;
  }
}

}  // namespace vellumor
