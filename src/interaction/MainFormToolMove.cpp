// The mouse move's steps for the creation and editing tools: outlines of what a tool drags, the
// path or picture a click would take, the bands of the area tools with what they catch, the
// points of a polyline, and the shape the next click of the vector tool would fix. Everything is
// drawn on the overlay; the page's cache and content stay as they are.
#include <QAction>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QPainterPath>
#include <QToolButton>
#include <cmath>
#include <numbers>

#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "interaction/HitTests.h"
#include "interaction/PointerCommon.h"
#include "interaction/PointerMove.h"
#include "interaction/PressContext.h"
#include "interaction/RubberBand.h"
#include "render/BitmapPart.h"
#include "tools/ToolPress.h"

namespace vellumor {

using namespace pointer;
using tools::IsOn;

namespace {

using TPressContext = TMainForm::TPressContext;

// Shows on the overlay what the active tool would do at the pointer. ToolGestureMove picks one
// preview from the checked buttons and actions: the outline of a running drag, the object under
// the pointer, an area band with its catch, or the shape being drawn. The previews draw through
// OnOverlay and share the form's addpicmode, which tells how many corners are fixed, and the pic
// corners in page units. Besides drawing, they refresh highlight flags, object marks and the free
// corner, so those follow the last move.
gdi::COLORREF ToolColorRef(const QColor& c) {
  return gdi::RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
}

// A preview shape stroked in the line colour at the line width and filled in the fill colour.
void PaintShape(TMainForm& f, gdi::TCanvas& c, const QPainterPath& shape, bool stroke, bool fill, double s) {
  gdi::TGraphics g(c);
  g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
  gdi::TGraphicsPath path;
  // Curves arrive here flattened into polygons. Each subpath starts its own figure; without that,
  // separate strokes such as arrow heads would be joined by a line.
  for (const QPolygonF& poly : shape.toSubpathPolygons()) {
    path.StartFigure();
    for (qsizetype i = 1; i < poly.size(); ++i)
      path.AddLine(static_cast<float>(poly[i - 1].x()), static_cast<float>(poly[i - 1].y()),
                   static_cast<float>(poly[i].x()), static_cast<float>(poly[i].y()));
  }
  // The fill goes first so that it does not cover the inner half of the outline.
  if (fill) g.FillPath(ToolColorRef(f.Shape2 ? f.Shape2->Brush().Color : QColor(Qt::yellow)), 255, path);
  if (stroke) {
    gdi::TGdipPen pen;
    pen.color = ToolColorRef(f.Shape1 ? f.Shape1->Brush().Color : QColor(Qt::black));
    pen.width = static_cast<float>(f.LinieEd ? f.LinieEd->value() * s : 1);
    g.DrawPath(pen, path);
  }
}

// Draws on the overlay of the current page and puts it on the view.
template <typename Draw>
void OnOverlay(TMainForm& f, Draw draw) {
  std::unique_ptr<TBitmapPart> tbit;
  // The overlay is released even when none could be prepared. A return inside the drawing callback
  // ends just the drawing, and the overlay still reaches the view.
  f.PrepareTBit(tbit);
  if (tbit) draw(tbit->Canvas());
  f.ReleaseTBit(tbit);
}

TScreenRect Moved(const TScreenRect& r, int32_t dx, int32_t dy) {
  // The corners are sorted before the shift, so a rectangle dragged out backwards works too: left
  // 50 and right 20 moved by 5 become 25 and 55. Callers pass a shift of 0 to get the sorting
  // alone.
  return TScreenRect{std::min(r.left, r.right) + dx, std::min(r.top, r.bottom) + dy, std::max(r.left, r.right) + dx,
                     std::max(r.top, r.bottom) + dy};
}

// A caught object: translucent yellow, then a black frame.
void CatchMark(TMainForm& f, gdi::TCanvas& c, const TScreenRect& r) {
  f.HighLightRect(c, TTextMarkInt{r.left, r.top, r.right, r.top, r.left, r.bottom, r.right, r.bottom});
  c.SetPen(gdi::RGB(0, 0, 0), 1);
  c.MoveTo(r.left, r.top);
  c.LineTo(r.right, r.top);
  c.LineTo(r.right, r.bottom);
  c.LineTo(r.left, r.bottom);
  c.LineTo(r.left, r.top);
}

void DrawPathPoints(TMainForm& f, gdi::TCanvas& c, uint32_t index, double s, int32_t H, int32_t dx, int32_t dy) {
  if (index >= f.texte.Count()) return;
  // drawvectorpoints works on atext, so the path is put there for the call and the form's own
  // value is restored afterwards.
  ttext* const kept = f.atext;
  f.atext = &f.texte[index];
  const float M = f.apage->pagebox.x1, Mb = f.apage->pagebox.y1;
  f.drawvectorpoints(c, static_cast<float>(s), M, Mb, H, dx, dy, M, Mb, 0, 0);
  f.atext = kept;
}

// Tells whether a vector tool may take this path. CanSelectClipCheckchecked opens the choice to
// clip entries and to paths without candeleteasvector.
bool AreaPath(const TMainForm& f, const ttext& o, int32_t nr) {
  return o.objtyp == kObjPath && o.page == nr &&
         ((o.candeleteasvector && !IsClipEntry(o)) || f.CanSelectClipCheckchecked);
}

// Unlike SelectionFilterKinds, this gives false when no filter action is checked, and the vector
// previews then mark nothing.
bool GraphicsFilter(TMainForm& f) {
  for (const char* name : {"selectallcheck", "SelectGraphicsCheck", "SelectGraphicsandPictures", "SelectTextandGraphics"})
    if (IsOn(f, name)) return true;
  return false;
}

// The first run in list order under the pointer is marked with its last painted rectangle.
void HoverTextRun(TMainForm& f, TPressContext& pc) {
  f.setcursor_(IsOn(f, "TextMove1") ? 9 : 10);
  OnOverlay(f, [&](gdi::TCanvas& c) {
    bool found = false;
    for (uint32_t i = 0; i < f.texte.Count(); ++i) {
      ttext& o = f.texte[i];
      if (o.objtyp != kObjText) continue;
      // The loop runs on after a match because the flags of the remaining runs must be cleared as
      // well.
      o.highlighted = false;
      // A run without a painted rectangle has no place on the screen that the pointer could meet.
      if (found || o.page != pc.page || !tools::RectIsSet(o.screenrre)) continue;
      const TScreenRect& r = o.screenrre;
      if (!PointInRect(pc.X, pc.Y, r.left, r.top, r.right, r.bottom)) continue;
      found = true;
      CatchMark(f, c, r);
    }
  });
}

// The block drawn last under the pointer: the box of its painted runs, from BT to ET.
void HoverTextBlock(TMainForm& f, TPressContext& pc) {
  f.setcursor_(IsOn(f, "TextblockVerschieben1") ? 9 : IsOn(f, "Textblockzoomen1") ? 11 : 10);
  for (uint32_t i = 0; i < f.texte.Count(); ++i) f.texte[i].highlighted = false;
  OnOverlay(f, [&](gdi::TCanvas& c) {
    // Starting with left above right marks an empty box: until a painted run has been added, L <=
    // R fails and the block cannot be hit.
    float L = 1e9f, T = 1e9f, R = -1e9f, B = -1e9f;
    int32_t end = -1;
    // Going backwards, ET opens a block and BT ends it, so the box is complete when BT is reached.
    // The first hit is therefore the block drawn last.
    for (uint32_t i = f.texte.Count(); i-- > 0;) {
      ttext& o = f.texte[i];
      if (o.page != pc.page) continue;
      if (o.objtyp == kObjET) {
        // Each ET starts an empty box, which keeps the runs of one block out of the next.
        L = T = 1e9f, R = B = -1e9f;
        end = static_cast<int32_t>(i);
      } else if (o.objtyp == kObjText && tools::RectIsSet(o.screenrre)) {
        const TScreenRect& r = o.screenrre;
        L = std::min({L, float(r.left), float(r.right)}), R = std::max({R, float(r.left), float(r.right)});
        T = std::min({T, float(r.top), float(r.bottom)}), B = std::max({B, float(r.top), float(r.bottom)});
      } else if (o.objtyp == kObjBT && L <= R && end >= 0 &&
                 PointBetweenCorners(pc.X, pc.Y, SatRound(L), SatRound(T), SatRound(R), SatRound(B))) {
        ttext& et = f.texte[static_cast<uint32_t>(end)];
        // The block's box is left in its ET entry, in pixels of the current view rather than in
        // page units.
        et.xp = L, et.yp = T, et.xw = R, et.yh = B;
        CatchMark(f, c, TScreenRect{SatRound(L), SatRound(T), SatRound(R), SatRound(B)});
        return;
      }
    }
  });
}

void HoverVectorObject(TMainForm& f, TPressContext& pc) {
  for (uint32_t i = 0; i < f.texte.Count(); ++i) f.texte[i].highlighted = false;
  f.setcursor_(10);
  const bool filter = GraphicsFilter(f);
  OnOverlay(f, [&](gdi::TCanvas& c) {
    // With the filter off the loop does not start, but the overlay is still renewed, so an earlier
    // mark disappears.
    for (uint32_t i = f.texte.Count(); filter && i-- > 0;) {
      ttext& o = f.texte[i];
      if (!AreaPath(f, o, pc.page) || !PathUnderPointer(f, o, pc)) continue;
      o.highlighted = true;
      DrawPathPoints(f, c, i, pc.s(), pc.H, 0, 0);
      return;
    }
  });
}

void HoverPicture(TMainForm& f, TPressContext& pc) {
  f.setcursor_(IsOn(f, "Bildverschieben1") ? 9 : IsOn(f, "Bildzoomen1") ? 11 : 10);
  OnOverlay(f, [&](gdi::TCanvas& c) {
    for (uint32_t i = 0; i < f.texte.Count(); ++i) f.texte[i].highlighted = false;
    const float s = static_cast<float>(pc.s());
    for (uint32_t i = f.texte.Count(); i-- > 0;) {
      ttext& o = f.texte[i];
      if (o.objtyp != kObjPicture || o.page != pc.page) continue;
      int32_t l, t, w, h;
      TMainForm::RenderBorders(l, t, w, h, o.matrix0, s, f.apage->pagebox.x1, f.apage->pagebox.y1, pc.H);
      TScreenRect r{l, t, l + w, t + h};
      // For this tool a form is tested by the rectangle recorded for this use of it instead of the
      // one from its matrix. textnr ties a record to its entry in the list.
      if (IsOn(f, "Bildlschen1") && o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < f.bilder.Count() &&
          f.bilder[static_cast<uint32_t>(o.bildnr)].isform) {
        const TBild& b = f.bilder[static_cast<uint32_t>(o.bildnr)];
        for (uint32_t k = 0; b.rres && k < b.rres->Count(); ++k)
          if ((*b.rres)[k].textnr == static_cast<int32_t>(i)) {
            const int32_t* q = (*b.rres)[k].rect;
            o.selectedhhrect = RectToTextmark2(TScreenRect{q[0], q[1], q[2], q[3]});
          }
        calcMinMaxTextMark(r.left, r.top, r.right, r.bottom, o.selectedhhrect);
      }
      // The search stops at the first picture hit from the end of the list, so a picture covered
      // by another is not marked.
      if (!PointInCornerRect(pc.X, pc.Y, r.left, r.top, r.right, r.bottom)) continue;
      CatchMark(f, c, Moved(r, 0, 0));
      return;
    }
  });
}

// The band from the first corner to the pointer (stage 1) or to the corner the second press
// stored; its outline in the selection pen.
void BandOutline(TMainForm& f, gdi::TCanvas& c, TPressContext& pc) {
  const double s = pc.s();
  // While the second corner is free it follows the pointer, stored in page units. In later stages
  // the stored corner stays, so the band no longer moves with the mouse.
  if (f.addpicmode == 1) {
    f.picright = static_cast<float>(pc.X / s);
    f.picbottom = static_cast<float>((pc.H - pc.Y - 1) / s);
  }
  f.SelectSelectionPen(c);
  f.DrawRectOutline(c, Moved(TScreenRect{SatRound(f.picleft * s), pc.H - SatRound(f.pictop * s),
                                         SatRound(f.picright * s), pc.H - SatRound(f.picbottom * s)},
                             0, 0));
}

// Previews the vector area tools. Stage 0 has no corner yet and shows just the cursor; stage 1
// marks what the band catches; stage 3 of the move and change tools adds the band's destination in
// red.
void PreviewGraphicsArea(TMainForm& f, TPressContext& pc) {
  f.setcursor_(crCross);
  if (f.addpicmode == 0) return;
  if (f.addpicmode == 1)
    for (uint32_t i = 0; i < f.texte.Count(); ++i) f.texte[i].highlighted = false;
  OnOverlay(f, [&](gdi::TCanvas& c) {
    const double s = pc.s();
    if (f.addpicmode == 1 && GraphicsFilter(f)) {
      const bool surround = IsOn(f, "SelectiontypeSelectionneedstosurroundobject1");
      // The band is held in two forms: in page units for the tests against bounds and outlines,
      // and as sorted pixels for the test against a fill.
      const float bx1 = static_cast<float>(pc.X / s), by1 = static_cast<float>((pc.H - pc.Y - 1) / s);
      const float bx2 = static_cast<float>(f.picleftX / s), by2 = static_cast<float>((pc.H - f.pictopY - 1) / s);
      const float M = f.apage->pagebox.x1, Mb = f.apage->pagebox.y1;
      const bool borderonly = IsOn(f, "OptionsSelectvectorobjectsonborderlines1");
      const TScreenRect band{std::min(f.picleftX, pc.X), std::min(f.pictopY, pc.Y), std::max(f.picleftX, pc.X),
                             std::max(f.pictopY, pc.Y)};
      for (uint32_t i = f.texte.Count(); i-- > 0;) {
        ttext& o = f.texte[i];
        if (!AreaPath(f, o, pc.page)) continue;
        float minx, miny, maxx, maxy;
        // A path that draws nothing has no bounds: no band catches it.
        if (!PathBox(o.path.get(), M, Mb, minx, miny, maxx, maxy)) continue;
        // A straight line along an axis gets a box two units wide, so that the overlap tests have
        // an area to work with.
        if (minx == maxx) minx -= 1, maxx += 1;
        if (miny == maxy) miny -= 1, maxy += 1;
        // A filled shape (unless taken by its outline only) and every path under containment must
        // pass the box test first; then its outline crossing the band, the boxes meeting, or the
        // band's corner in its fill catches it.
        const bool filled = o.fill != 0 && o.path->Count() >= 2 && !borderonly;
        // With surround on, the path's bounds must lie within the band: a band from 10 to 60
        // rejects bounds from 50 to 80. Without it the two merely have to meet.
        if ((filled || surround) && !RectSelectsRectF(bx1, by1, bx2, by2, minx, miny, maxx, maxy, surround)) continue;
        const bool caught =
            f.SelectedBorderLines(o, bx1, by1, bx2, by2) || RectsOverlapF(bx1, by1, bx2, by2, minx, miny, maxx, maxy) ||
            (filled && f.clickRectInFilledVektorObject(o, band, static_cast<float>(s), M, Mb, pc.H));
        if (!caught) continue;
        o.highlighted = true;
        DrawPathPoints(f, c, i, s, pc.H, 0, 0);
      }
    }
    BandOutline(f, c, pc);
    if (f.addpicmode == 3 && (IsOn(f, "GraphicsMovearea1") || IsOn(f, "GraphicsChangearea1"))) {
      c.SetPen(gdi::RGB(255, 0, 0), 1);
      // The shift is the pointer's way since dragtextstartx and dragtextstarty, so the red frame
      // starts on top of the band and leaves it as the mouse moves.
      f.DrawRectOutline(c, Moved(TScreenRect{SatRound(f.picleft * s), pc.H - SatRound(f.pictop * s),
                                             SatRound(f.picright * s), pc.H - SatRound(f.picbottom * s)},
                                 pc.X - f.dragtextstartx, pc.Y - f.dragtextstarty));
    }
  });
}

void PreviewTextArea(TMainForm& f, TPressContext& pc) {
  f.setcursor_(f.addpicmode == 3 ? 9 : crCross);
  if (f.addpicmode == 0) return;
  OnOverlay(f, [&](gdi::TCanvas& c) {
    const bool surround = IsOn(f, "SelectiontypeSelectionneedstosurroundobject1");
    // In stage 1 the pointer is the second corner. Later the stored pixel corner takes its place,
    // and the catch stays the same while the area is moved.
    const int32_t bx = f.addpicmode == 1 ? pc.X : f.picrightpixel, by = f.addpicmode == 1 ? pc.Y : f.picbottompixel;
    // The offset is zero outside stage 3, which also suppresses the red outlines there.
    const int32_t mx = f.addpicmode == 3 ? pc.X - f.dragtextstartx : 0, my = f.addpicmode == 3 ? pc.Y - f.dragtextstarty : 0;
    for (uint32_t i = 0; i < f.texte.Count(); ++i) {
      ttext& o = f.texte[i];
      // The old deletion mark is cleared for each entry before the kind test, not just for text.
      o.deletethis = false;
      if (o.objtyp != kObjText || o.page != pc.page || !tools::RectIsSet(o.screenrre)) continue;
      const TScreenRect& r = o.screenrre;
      if (!RectSelectsRect(bx, by, f.picleftX, f.pictopY, r.left, r.top, r.right, r.bottom, surround)) {
        o.highlighted = false;
        continue;
      }
      CatchMark(f, c, Moved(r, 0, 0));
      // Where the move would put it.
      if (mx != 0 || my != 0) {
        c.SetPen(gdi::RGB(255, 0, 0), 1);
        f.DrawRectOutline(c, Moved(r, mx, my));
      }
    }
    BandOutline(f, c, pc);
  });
}

void PreviewPictureArea(TMainForm& f, TPressContext& pc) {
  f.setcursor_(crCross);
  if (f.addpicmode == 0) return;
  OnOverlay(f, [&](gdi::TCanvas& c) {
    const bool surround = IsOn(f, "SelectiontypeSelectionneedstosurroundobject1");
    const float s = static_cast<float>(pc.s());
    const TScreenRect band{std::min(pc.X, f.picleftX), std::min(pc.Y, f.pictopY), std::max(pc.X, f.picleftX),
                           std::max(pc.Y, f.pictopY)};
    for (uint32_t i = 0; i < f.texte.Count(); ++i) {
      ttext& o = f.texte[i];
      o.deletethis = false;
      if (o.objtyp != kObjPicture || o.page != pc.page) continue;
      // The mark is computed anew from the matrix at the current scale. For a form the recorded
      // rectangle of this use then replaces it.
      f.RenderBordersTextMark(o.selectedhhrect, o.matrix0, s, f.apage->pagebox.x1, f.apage->pagebox.y1, pc.H, 1, 1, 0,
                              o.matrix0.e, o.matrix0.f);
      if (o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < f.bilder.Count()) {
        const TBild& b = f.bilder[static_cast<uint32_t>(o.bildnr)];
        for (uint32_t k = 0; b.isform && b.rres && k < b.rres->Count(); ++k)
          if ((*b.rres)[k].textnr == static_cast<int32_t>(i)) {
            const int32_t* q = (*b.rres)[k].rect;
            o.selectedhhrect = RectToTextmark2(TScreenRect{q[0], q[1], q[2], q[3]});
          }
      }
      TScreenRect box;
      calcMinMaxTextMark(box.left, box.top, box.right, box.bottom, o.selectedhhrect);
      // Containment is judged by the outer box, an overlap by the mark itself. A band over the
      // empty corner of a turned picture's box therefore does not catch the picture.
      const bool caught = surround ? RectSelectsRect(pc.X, pc.Y, f.picleftX, f.pictopY, box.left, box.top, box.right,
                                                     box.bottom, true)
                                   : SchnittRectTextMark(band, o.selectedhhrect);
      if (caught)
        CatchMark(f, c, box);
      else
        o.highlighted = false;
    }
    BandOutline(f, c, pc);
  });
}

void PreviewNewPictureFrame(TMainForm& f, TPressContext& pc) {
  f.setcursor_(crCross);
  if (f.addpicmode != 1) return;
  OnOverlay(f, [&](gdi::TCanvas& c) { BandOutline(f, c, pc); });
}

// The pointer in absolute page units.
std::pair<float, float> PagePoint(const TMainForm& f, const TPressContext& pc) {
  // The row is flipped and the page box origin added. At scale 2 with a height of 800 and an
  // origin of (20, 0), pixel (100, 199) becomes (70, 300).
  const double s = pc.s();
  return {static_cast<float>(pc.X / s + f.apage->pagebox.x1),
          static_cast<float>((pc.H - pc.Y - 1) / s + f.apage->pagebox.y1)};
}

void PreviewVectorPointList(TMainForm& f, TPressContext& pc, int32_t shape) {
  if (!f.inaddbrushcords && shape == 8) return;
  // Shape 8 collects a point on each move while the stroke is running. The other shapes leave the
  // list alone and just draw a line on to the pointer.
  if (shape == 8) f.brushcords.emplace_back(pc.X, pc.H - pc.Y - 1);
  f.setcursor_(crCross);
  OnOverlay(f, [&](gdi::TCanvas& c) {
    if (f.inaddbrushcords && !f.brushcords.empty()) {
      // Stored points count from the bottom edge; H - 1 - y undoes that and gives the pixel row of
      // the press again.
      QPainterPath path(QPointF(f.brushcords.front().x(), pc.H - 1 - f.brushcords.front().y()));
      for (size_t i = 1; i < f.brushcords.size(); ++i)
        path.lineTo(f.brushcords[i].x(), pc.H - 1 - f.brushcords[i].y());
      if (shape != 8) path.lineTo(pc.X, pc.Y);
      const bool polygon = shape == 13;
      if (polygon) path.closeSubpath();
      const int fill = f.FillModeButtons ? f.FillModeButtons->checkedId() : 0;
      // Only shape 13 can be filled. For it, mode 0 draws the outline, 1 the fill and other values
      // both; without the button group the mode is 0. Open lines are stroked whatever the mode.
      PaintShape(f, c, path, !polygon || fill != 1, polygon && fill != 0, pc.s());
    }
    if (shape != 8) {
      const auto [ux, uy] = PagePoint(f, pc);
      f.ShowEndpoints(c, pc.H, ux, uy, KeyState());
    }
  });
}

// Two head strokes of 10 points at tip, opening 25 degrees to each side of the way back along d.
void HeadStrokes(QPainterPath& path, QPointF tip, double dx, double dy, double s) {
  // The angles are -65 and -115 degrees. For a direction of (100, 0) they give (-91, 42) and (-91,
  // -42), both pointing back from the tip; at scale 2 the first is then shortened to (-18, 8),
  // about 20 pixels.
  for (const double a : {-1.1344640137963142, -2.007128639793479}) {
    double hx = std::nearbyint(dx * std::sin(a) - dy * std::cos(a)), hy = std::nearbyint(dy * std::sin(a) + dx * std::cos(a));
    const double len = std::hypot(hx, hy);
    // A line of no length has no direction, and dividing by its length would fail.
    if (len == 0) continue;
    hx = std::nearbyint(hx * 10 * s / len), hy = std::nearbyint(hy * 10 * s / len);
    path.moveTo(tip);
    path.lineTo(tip + QPointF(hx, hy));
  }
}

// Builds the shape that the next click would fix and paints it. Stage 1 moves the second corner;
// stage 2 exists for shapes 10 and 2 and for dimensions, whose third point sets the bend, the
// width or the distance. Before the first corner is set, just the end points nearby are offered.
void PreviewVectorTool(TMainForm& f, TPressContext& pc, int32_t shape) {
  f.setcursor_(crCross);
  const bool dimension = IsOn(f, "DimensionAction");
  const auto [ux, uy] = PagePoint(f, pc);
  const Qt::KeyboardModifiers keys = KeyState();
  if (f.addpicmode == 0) {
    OnOverlay(f, [&](gdi::TCanvas& c) { f.ShowEndpoints(c, pc.H, ux, uy, keys); });
    return;
  }
  const bool third = shape == 10 || shape == 2 || dimension;
  if (!(f.addpicmode == 1 || (f.addpicmode == 2 && third))) return;
  const double s = pc.s();
  const int32_t H = pc.H;
  if (f.addpicmode == 2) {
    f.pictempx = static_cast<float>(pc.X / s);
    f.pictempy = static_cast<float>((H - pc.Y - 1) / s);
  } else {
    f.picright = static_cast<float>(pc.X / s);
    f.picbottom = static_cast<float>((H - pc.Y - 1) / s);
  }
  double x1 = SatRound(f.picleft * s), y1 = H - SatRound(f.pictop * s), x2 = SatRound(f.picright * s),
         y2 = H - SatRound(f.picbottom * s);
  // Shapes 1 and 3 are held to equal sides by cutting the longer one, while the direction of the
  // drag is kept. From (100, 100) to (180, 150) the sides are 80 and 50, so x2 becomes 150.
  if (shape == 1 || shape == 3) {
    const double dx = std::fabs(x2 - x1), dy = std::fabs(y2 - y1);
    if (dy < dx)
      x2 = x1 < x2 ? x1 + dy : x1 - dy;
    else
      y2 = y1 < y2 ? y1 + dx : y1 - dx;
  }
  // T is the third point in pixels and has a meaning in stage 2 alone; the branches below use it
  // there only.
  const QPointF T(f.pictempx * s, H - 1 - f.pictempy * s);
  QPainterPath path;
  bool fillable = false;
  // Ctrl keeps the line level and Alt upright; with both held, Ctrl wins.
  auto straight = [&] {
    if (keys & Qt::ControlModifier)
      y2 = y1;
    else if (keys & Qt::AltModifier)
      x2 = x1;
  };
  auto sort = [&] {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
  };
  const bool turned = f.apage->rotate == 90 || f.apage->rotate == 270;
  // A dimension is tested before the shape number, since DimensionAction can be on whatever shape
  // button is down.
  if (dimension && f.addpicmode != 2) {
    path.moveTo(x1, y1), path.lineTo(x2, y2);
  } else if (dimension) {
    straight();
    const double L = std::hypot(x2 - x1, y2 - y1);
    // A dimension of no length has no direction: no extension lines and no heads.
    if (L > 0) {
      // (nx, ny) is the unit vector at right angles to the measured line. The distance of the
      // third point along it shifts the dimension line parallel to the measured one.
      const double nx = (y1 - y2) / L, ny = (x2 - x1) / L;
      const double dist = PointLineDistance(float(x1), float(y1), float(x2), float(y2), float(T.x()), float(T.y()));
      const double Dx = dist * nx, Dy = dist * ny;
      double ox = 5 * s * nx, oy = 5 * s * ny;
      // The extension lines run 5 units past the dimension line, on the side it was moved to. With
      // an offset of -30 and an overshoot of 10 pixels, the sign is copied and the line ends at
      // -40, not at -20.
      if (Dx != 0) ox = std::copysign(ox, Dx);
      if (Dy != 0) oy = std::copysign(oy, Dy);
      auto R = [](double v) { return std::nearbyint(v); };
      path.moveTo(R(x1 + Dx + ox), R(y1 + Dy + oy)), path.lineTo(x1, y1);
      path.moveTo(x2, y2), path.lineTo(R(x2 + Dx + ox), R(y2 + Dy + oy));
      path.moveTo(R(x1 + Dx), R(y1 + Dy)), path.lineTo(R(x2 + Dx), R(y2 + Dy));
      HeadStrokes(path, QPointF(R(x2 + Dx), R(y2 + Dy)), x2 - x1, y2 - y1, s);
      // The second head gets the reversed direction, so the two tips point away from each other.
      HeadStrokes(path, QPointF(R(x1 + Dx), R(y1 + Dy)), x1 - x2, y1 - y2, s);
    }
  } else if (shape == 5 || shape == 6) {
    sort();
    // Shape 5 is level and shape 6 upright. On a page turned by 90 or 270 degrees the two change
    // places, so the line keeps its direction in the page's own axes.
    const bool across = (shape == 5) != turned;
    path.moveTo(x1, y1), path.lineTo(across ? x2 : x1, across ? y1 : y2);
  } else if (shape == 11) {
    path.moveTo(x1, y1), path.lineTo(x2, y2);
    HeadStrokes(path, QPointF(x2, y2), x2 - x1, y2 - y1, s);
  } else if (shape == 10) {
    const QPointF P3(x2, y2);
    // The second control point is the third point mirrored at the curve's end: an end at (200,
    // 100) and a pointer at (220, 110) give (180, 90). The curve thus arrives along the line
    // through the pointer. In stage 1 it coincides with the end.
    const QPointF P2 = f.addpicmode == 2 ? 2 * P3 - T : P3;
    path.moveTo(x1, y1);
    path.cubicTo(QPointF(f.picstartx * s, H - 1 - f.picstarty * s), P2, P3);
  } else if (shape == 7 || shape == 15) {
    straight();
    path.moveTo(x1, y1), path.lineTo(x2, y2);
    const double w = f.LinieEd ? f.LinieEd->value() * s : 0;
    if (shape == 15 && w != 0) {
      double vx = y2 - y1, vy = -(x2 - x1);
      const double k = std::hypot(vx, vy) / w / 2;
      if (k != 0) vx /= k, vy /= k;
      path.moveTo(std::nearbyint(x1 + vx), std::nearbyint(y1 + vy));
      path.lineTo(std::nearbyint(x2 + vx), std::nearbyint(y2 + vy));
    }
  } else if (shape == 1) {
    path.addEllipse(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized());
    fillable = true;
  } else if (shape == 2 && f.addpicmode == 1) {
    path.moveTo(x1, y1), path.lineTo(x2, y2);
  } else if (shape == 2) {
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const double a = std::hypot(x1 - cx, y1 - cy);
    // The first two points are the ends of one axis, and the pointer's distance from that line is
    // the other half axis. Moving along the axis therefore does not change the ellipse.
    const double b = PointLineDistance(float(x1), float(y1), float(x2), float(y2), float(T.x()), float(T.y()));
    const double th = std::atan2(x1 - cx, y1 - cy);
    // One point per degree; the last repeats the first, which closes the outline without a
    // separate step. At 90 degrees the formula gives back the corner (x1, y1).
    for (int i = 0; i <= 360; ++i) {
      const double r = i * std::numbers::pi / 180, u = a * std::sin(r), v = b * std::cos(r);
      const QPointF p(u * std::sin(th) - v * std::cos(th) + cx, u * std::cos(th) + v * std::sin(th) + cy);
      if (i == 0)
        path.moveTo(p);
      else
        path.lineTo(p);
    }
    fillable = true;
    const double rx = std::nearbyint(cx), ry = std::nearbyint(cy);
    QPainterPath cross;
    cross.moveTo(rx - 4, ry - 4), cross.lineTo(rx + 5, ry + 5);
    cross.moveTo(rx + 4, ry - 4), cross.lineTo(rx - 5, ry + 5);
    path.addPath(cross);
  } else {
    // The remaining shapes are rectangles, including shape 3 with its sides already made equal.
    // Sorting keeps width and height from being negative.
    sort();
    path.addRect(QRectF(x1, y1, x2 - x1, y2 - y1));
    fillable = true;
  }
  OnOverlay(f, [&](gdi::TCanvas& c) {
    if (f.addpicmode == 1) f.ShowEndpoints(c, H, ux, uy, keys);
    const int fill = f.FillModeButtons ? f.FillModeButtons->checkedId() : 0;
    PaintShape(f, c, path, !fillable || fill != 1, fillable && fill != 0, s);
  });
}

}  // namespace

// Returns true when a tool has taken the move, false to leave it to the caller. The order matters:
// running drags are tested before the hover marks of the same tools, and the first match ends the
// search.
bool ToolGestureMove(TMainForm& f, TPressContext& pc) {
  const double s = pc.s();
  if (f.NewPicBtnchecked && IsOn(f, "Bildverschieben1") && f.dragpic) {
    OnOverlay(f, [&](gdi::TCanvas& c) {
      f.SelectSelectionPen(c);
      f.DrawRectOutline(c, Moved(f.dragpicrect, pc.X - f.dragpicstartx, pc.Y - f.dragpicstarty));
    });
    return true;
  }
  if (f.TextAddBtnchecked && IsOn(f, "TextMove1") && f.dragingtext) {
    OnOverlay(f, [&](gdi::TCanvas& c) {
      // dragtextfromobj counts from 1, and 0 means no object. The check also covers a list that
      // has become shorter since the drag began.
      if (f.dragtextfromobj < 1 || static_cast<uint32_t>(f.dragtextfromobj) > f.texte.Count()) return;
      const ttext& o = f.texte[static_cast<uint32_t>(f.dragtextfromobj - 1)];
      f.DrawTextMark(c, o.selectedhhrect, 0);
      f.SelectSelectionPen(c);
      f.DrawRectOutline(c, Moved(o.screenrre, pc.X - f.dragtextstartx, pc.Y - f.dragtextstarty));
    });
    return true;
  }
  const bool blockdrag = f.Textblock1checked && IsOn(f, "TextblockVerschieben1") && f.dragingtextblock;
  const bool pathdrag = f.GrafikBtnchecked && IsOn(f, "GraphicsMove1") && f.dragingGraphic;
  if (blockdrag || pathdrag) {
    OnOverlay(f, [&](gdi::TCanvas& c) {
      f.SelectSelectionPen(c);
      f.DrawRectOutline(c, Moved(f.dragtextrre, pc.X - f.dragtextstartx, pc.Y - f.dragtextstarty));
      // A path shows its points at the shifted place in addition to the frame; a text block has
      // just the frame.
      if (pathdrag && f.dragtextfromobj >= 1)
        DrawPathPoints(f, c, static_cast<uint32_t>(f.dragtextfromobj - 1), s, pc.H, pc.X - f.dragtextstartx,
                       pc.Y - f.dragtextstarty);
    });
    return true;
  }
  if (f.Textblock1checked) {
    for (const char* name : {"Textblocklschen1", "TextblockPositionandsize1", "TextBlockMirror1", "Textblockflip1",
                             "TextblockRotate1", "TextBlockSkew1", "Textblockndern1", "Textblockzoomen1"})
      if (IsOn(f, name)) {
        HoverTextBlock(f, pc);
        return true;
      }
    // The move tool marks the block under the pointer until its drag starts; from then on the drag
    // outline above replaces the mark.
    if (IsOn(f, "TextblockVerschieben1") && !f.dragingtextblock) {
      HoverTextBlock(f, pc);
      return true;
    }
  }
  if (f.GrafikBtnchecked && (IsOn(f, "DelVektorBtn") || (IsOn(f, "GraphicsMove1") && !f.dragingGraphic))) {
    HoverVectorObject(f, pc);
    return true;
  }
  if (f.NewPicBtnchecked) {
    for (const char* name :
         {"PicturesEdittextinscannedpicture1", "Bildlschen1", "PicturesPositionandsize2", "PicturesRotate1", "PicturesFlip1",
          "PicturesMirror1", "PicturesSkew1", "PicturesEditpicture1", "PicturesEditpicture2", "Bildspeichernunter1",
          "RecognizeDXFAction", "PicturesBringtothetopremoveclipingpath1", "CutPictureBtn",
          "PicturesBringtothebackbehindthetext1", "Bildzoomen1"})
      if (IsOn(f, name)) {
        HoverPicture(f, pc);
        return true;
      }
    if (IsOn(f, "Bildverschieben1") && !f.dragpic) {
      HoverPicture(f, pc);
      return true;
    }
  }
  if (f.GrafikBtnchecked && (IsOn(f, "DeleteAreaOnAllPages") || IsOn(f, "GraphicsDeletearea1") ||
                             IsOn(f, "GraphicsMovearea1") || IsOn(f, "GraphicsChangearea1"))) {
    PreviewGraphicsArea(f, pc);
    return true;
  }
  if (f.TextAddBtnchecked && (IsOn(f, "TextDeleteareaOnAllPages1") || IsOn(f, "TextDeletearea1") ||
                              IsOn(f, "Redaction") || IsOn(f, "TextMovearea1"))) {
    PreviewTextArea(f, pc);
    return true;
  }
  if (f.NewPicBtnchecked && IsOn(f, "DeletePicturesOnAllPages")) {
    PreviewPictureArea(f, pc);
    return true;
  }
  if (f.NewPicBtnchecked && (IsOn(f, "Bildhinzufgen1") || IsOn(f, "AddNewPicBtn"))) {
    PreviewNewPictureFrame(f, pc);
    return true;
  }
  const int32_t shape = f.DownShapeButton();
  // The point-list shapes must be taken out first. In PreviewVectorTool the numbers 8, 12 and 13
  // have no branch of their own and would be drawn as rectangles.
  if (f.GrafikBtnchecked && IsOn(f, "AddVektorBtn") && (shape == 8 || shape == 12 || shape == 13)) {
    PreviewVectorPointList(f, pc, shape);
    return true;
  }
  if (f.GrafikBtnchecked && (IsOn(f, "AddVektorBtn") || IsOn(f, "DimensionAction"))) {
    PreviewVectorTool(f, pc, shape);
    return true;
  }
  if ((f.TextAddBtnchecked &&
       (IsOn(f, "AddTextToAllPagesBtn") || IsOn(f, "TextAusgeben1") || IsOn(f, "AddTextDirectBtn"))) ||
      (f.GrafikBtnchecked && IsOn(f, "AddVectorText"))) {
    PreviewTextPlacement(f, pc);
    return true;
  }
  if (f.TextAddBtnchecked) {
    for (const char* name : {"TextToVectorBtn", "Textandernneu1", "Textndern1", "Textlschen1", "TextReplacetext1",
                             "TextFont1", "TextPosition1"})
      if (IsOn(f, name)) {
        HoverTextRun(f, pc);
        return true;
      }
    if (IsOn(f, "TextMove1") && !f.dragingtext) {
      HoverTextRun(f, pc);
      return true;
    }
  }
  return false;
}

}  // namespace vellumor
