// The area tools and the vector edit tools. Two presses give a rectangle: paths or text runs in it
// are moved (a third press starts the move, its release ends it) or changed, pictures in it are
// deleted on every page. The vector edit tools take the one path the hover marked.
#include <QAction>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QSignalBlocker>
#include <cmath>

#include "app/MainForm.h"
#include "document/KeptPages.h"
#include "interaction/HitTests.h"
#include "interaction/PointerCommon.h"
#include "interaction/RubberBand.h"
#include "objectedit/ObjectCommits.h"
#include "objectedit/ObjectTransform.h"
#include "render/PaintBox.h"
#include "tools/ToolPress.h"

namespace vellumor {

using tools::IsOn;

namespace {

// Presses, marking and removal are separate steps here, joined by state that lives in the form.
// AreaCornerPress drives addpicmode through the corners and, for a moving tool, on to the drag; a
// deleting tool goes on once the second corner is known. The marking methods compare the band in
// view pixels with each candidate's box and set deletethis or selected, and the removal calls then
// act on those flags alone. DeleteOnEveryPage takes both steps as callbacks and repeats them page
// by page, so marking must finish on a page before its removal starts.
bool AreaCandidatePath(const TMainForm& f, const ttext& o, int32_t nr) {
  return o.objtyp == kObjPath && o.page == nr &&
         ((o.candeleteasvector && !o.saveclippath && !o.restoreclippath) || f.CanSelectClipCheckchecked);
}

// The box of the path's drawn segments (their end points, not the control points) in page units
// from (x0, y0); false for a path that draws nothing, which no area catches.
bool DrawnSegmentsBox(const ttext& o, float x0, float y0, float& minx, float& miny, float& maxx, float& maxy) {
  if (!o.path) return false;
  bool any = false;
  for (uint32_t k = 0; k < o.path->Count(); ++k) {
    const TPathPoint& p = (*o.path)[k];
    if (!p.drawn) continue;
    for (const auto& [x, y] : {std::pair{p.x1, p.y1}, std::pair{p.x2, p.y2}}) {
      // The first drawn end point seeds all four limits, so the box never includes an invented
      // origin such as (0, 0).
      if (!any) {
        minx = maxx = x;
        miny = maxy = y;
        any = true;
      }
      minx = std::min(minx, x), maxx = std::max(maxx, x);
      miny = std::min(miny, y), maxy = std::max(maxy, y);
    }
  }
  if (!any) return false;
  // The result is relative to the given corner: a path from x = 110 to 160 with x0 = 10 gives 100
  // to 150. A NaN or infinite limit makes the path uncatchable instead of reaching the pixel
  // rounding of the callers.
  minx -= x0, maxx -= x0, miny -= y0, maxy -= y0;
  return std::isfinite(minx) && std::isfinite(maxx) && std::isfinite(miny) && std::isfinite(maxy);
}

}  // namespace

void TMainForm::MarkPathsInArea(int32_t nr, int32_t x, int32_t y, int32_t H, int32_t dpi, double zoom) {
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return;
  const TPageRec& page = pages[static_cast<uint32_t>(nr - 1)];
  const bool surround = IsOn(*this, "SelectiontypeSelectionneedstosurroundobject1");
  // Pixels per page unit: 96 dpi at zoom 150 gives 96 / 72 * 1.5 = 2.
  const double s = dpi / 72.0 * zoom / 100;
  for (uint32_t i = 0; i < texte.Count(); ++i) texte[i].highlighted = false;
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    ttext& o = texte[i];
    if (!AreaCandidatePath(*this, o, nr)) continue;
    o.highlighted = false;
    float minx, miny, maxx, maxy;
    if (!DrawnSegmentsBox(o, page.pagebox.x1, page.pagebox.y1, minx, miny, maxx, maxy)) continue;
    // Pixels with y counted from the page's foot, as the band below.
    if (RectSelectsRect(x, H - y - 1, picleftX, H - pictopY - 1, SatRound(minx * s), SatRound(miny * s),
                        SatRound(maxx * s), SatRound(maxy * s), surround))
      o.deletethis = true;
  }
}

// Works in view pixels with y downward, the system of both the presses and screenrre, so neither
// page height nor zoom is needed. Old marks are cleared on the whole list first, which leaves
// deletethis standing only for runs this band catches.
void TMainForm::MarkTextsInArea(int32_t nr, int32_t x, int32_t y) {
  const bool surround = IsOn(*this, "SelectiontypeSelectionneedstosurroundobject1");
  for (uint32_t i = 0; i < texte.Count(); ++i) texte[i].deletethis = false;
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    ttext& o = texte[i];
    // A run never painted has no rectangle and is never caught.
    if (o.objtyp != kObjText || o.page != nr || !tools::RectIsSet(o.screenrre)) continue;
    const TScreenRect& r = o.screenrre;
    if (RectSelectsRect(x, y, picleftX, pictopY, r.left, r.top, r.right, r.bottom, surround)) o.deletethis = true;
  }
}

namespace {

// The presses the area tools share: the first corner; the second, which ends a moving tool's
// band (state 2) or hands the caller its band (true); the start of a moving tool's drag.
bool AreaCornerPress(TMainForm& f, TMainForm::TPressContext& pc, bool moves) {
  // Returns true only for the second press of a tool that does not move. addpicmode is then still
  // 1, and the caller must set it back to 0 or the next press would count as another second
  // corner.
  if (!f.ToolPageFromBox(pc)) return false;
  if (f.addpicmode == 0) {
    f.picleft = tools::UnitsX(pc);
    f.pictop = tools::UnitsY(pc);
    // The corner is kept twice: in units for work on the page, and in pixels for comparing with
    // what is on the screen.
    f.picleftX = pc.X;
    f.pictopY = pc.Y;
    f.addpicmode = 1;
  } else if (f.addpicmode == 1) {
    f.picright = tools::UnitsX(pc);
    f.picbottom = tools::UnitsY(pc);
    if (!moves) return true;
    f.picrightpixel = pc.X;
    f.picbottompixel = pc.Y;
    f.addpicmode = 2;
  } else if (f.addpicmode == 2 && moves) {
    f.dragtextstartx = pc.X;
    f.dragtextstarty = pc.Y;
    f.addpicmode = 3;
    f.setcursor_(9);
  }
  return false;
}

}  // namespace

void TMainForm::GraphicsAreaToolClick(TPressContext& pc) {
  if (AreaCornerPress(*this, pc, IsOn(*this, "GraphicsMovearea1") || IsOn(*this, "GraphicsChangearea1")))
    DeleteArea(pc, false, IsOn(*this, "DeleteAreaOnAllPages"));
}

void TMainForm::TextAreaToolClick(TPressContext& pc) {
  // With the moving tool this always returns here, as its presses only advance the state; the
  // branches below serve the other text tools.
  if (!AreaCornerPress(*this, pc, IsOn(*this, "TextMovearea1"))) return;
  if (IsOn(*this, "TextDeletearea1") || IsOn(*this, "TextDeleteareaOnAllPages1")) {
    DeleteArea(pc, true, IsOn(*this, "TextDeleteareaOnAllPages1"));
    return;
  }
  // Reset here because only DeleteArea does it by itself.
  addpicmode = 0;
  if (IsOn(*this, "Redaction")) {
    RedactContent(pc.X, pc.Y, picleftX, pictopY, picleft, pictop, picright, picbottom);
    return;
  }
  RepaintView();
}

void TMainForm::DeletePicturesAreaToolClick(TPressContext& pc) {
  if (!AreaCornerPress(*this, pc, false)) return;
  addpicmode = 0;
  RepaintView();
  const int32_t dpi = ViewDpi();
  const double zoom = zoomed && zoomed->value() > 0 ? zoomed->value() : 100;
  const auto s = static_cast<float>(dpi / 72.0 * zoom / 100);
  const bool surround = IsOn(*this, "SelectiontypeSelectionneedstosurroundobject1");
  // The presses may come in any order, so the band is sorted: presses at (300, 50) and (100, 200)
  // give 100, 50, 300, 200.
  const TScreenRect band{std::min(pc.X, picleftX), std::min(pc.Y, pictopY), std::max(pc.X, picleftX),
                         std::max(pc.Y, pictopY)};
  DeleteOnEveryPage(
      pc.pagenr,
      [&](uint32_t i, TPageRec& page, int32_t H) {
        bool any = false;
        for (uint32_t k = 0; k < texte.Count(); ++k) {
          ttext& o = texte[k];
          // Cleared for objects of every kind and page, since DelSelectedObjects is given no list
          // and must find only what this pass marks.
          o.selected = false;
          if (o.objtyp != kObjPicture || o.page != static_cast<int32_t>(i)) continue;
          // The mark is computed afresh from the picture's matrix with this page's corner and
          // height, so a page that was never painted can be tested too.
          RenderBordersTextMark(o.selectedhhrect, o.matrix0, s, page.pagebox.x1, page.pagebox.y1, H, 1, 1, 0,
                                o.matrix0.e, o.matrix0.f);
          if (o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < bilder.Count()) {
            const TBild& b = bilder[static_cast<uint32_t>(o.bildnr)];
            // A form can be used by several objects. The entry whose textnr is this object's index
            // supplies the rectangle that replaces the mark from the matrix.
            for (uint32_t r = 0; b.isform && b.rres && r < b.rres->Count(); ++r)
              if ((*b.rres)[r].textnr == static_cast<int32_t>(k)) {
                const int32_t* q = (*b.rres)[r].rect;
                o.selectedhhrect = RectToTextmark2(TScreenRect{q[0], q[1], q[2], q[3]});
              }
          }
          bool caught;
          if (!surround) {
            // The mark can be a turned quadrilateral. Touching is tested against its real outline,
            // surrounding against the upright box around its corners.
            caught = SchnittRectTextMark(band, o.selectedhhrect);
          } else {
            int32_t x1, y1, x2, y2;
            calcMinMaxTextMark(x1, y1, x2, y2, o.selectedhhrect);
            caught = RectSelectsRect(pc.X, pc.Y, picleftX, pictopY, x1, y1, x2, y2, true);
          }
          if (caught) o.selected = any = true;
        }
        return any;
      },
      [&] { DelSelectedObjects(); });
}

// Calls mark for each page and remove only where mark returns true, so a page without a hit is
// neither kept nor changed. Both callbacks run before this returns, which lets callers capture
// their locals by reference.
void TMainForm::DeleteOnEveryPage(int32_t startpage, const std::function<bool(uint32_t, TPageRec&, int32_t)>& mark,
                                  const std::function<void()>& remove) {
  const int32_t dpi = ViewDpi();
  const double zoom = zoomed && zoomed->value() > 0 ? zoomed->value() : 100;
  const auto s = static_cast<float>(dpi / 72.0 * zoom / 100);
  const uint32_t n = pages.Count();
  const bool wasmodified = modifieddocument;
  // Escape puts back every page changed so far: their contents are kept before each page.
  TKeptPages kept;
  const auto undo = UndoMark();
  // Must be cleared before the loop, or an earlier Escape would end the run at once. processEvents
  // in the loop is what lets a new key press arrive.
  escapepressed = false;
  bool cancelled = false;
  // The page box still has to follow the loop, because code called from here reads the page from
  // it; the blocker only keeps its change signals from running for every page.
  auto quiet = std::make_unique<QSignalBlocker>(pageed);
  for (uint32_t i = 1; i <= n; ++i) {
    SetProStatus(static_cast<int32_t>(i * 100 / n));
    QCoreApplication::processEvents();
    if (escapepressed) {
      cancelled = true;
      break;
    }
    // texte holds the interpreted objects, so those of the previous page are dropped before the
    // loop moves on.
    if (PageEdValue() != static_cast<int32_t>(i)) deinterpretall();
    if (pageed) pageed->setValue(i);
    TPageRec& page = *pages.GetObject(i - 1);
    apage = &page;
    if (!page.interpreted) InterpretPageAgain(static_cast<int32_t>(i) - 1);
    globalrrepage = static_cast<int32_t>(i);
    // The page's height in pixels at this zoom: a page never painted has none of its own yet.
    const int32_t H = page.pixheight > 0 ? page.pixheight : SatRound((page.pagebox.y2 - page.pagebox.y1) * s);
    if (!mark(i, page, H)) continue;
    // Has to come before the removal, as PutBack can only return what was stored here.
    kept.Keep(i - 1, page);
    remove();
    if (page.cachebit) page.cachebit->SetWidth(0);
  }
  // Signals are allowed again before the page box is set back, so that a return to startpage is
  // announced as usual.
  quiet.reset();
  if (cancelled) {
    kept.PutBack(pages, [](uint32_t, TPageRec& page) {
      if (page.cachebit) page.cachebit->SetWidth(0);
    });
    // The contents return directly from kept, so the undo levels made since the mark would
    // describe changes that no longer exist. The page is interpreted only after this, from the
    // restored content.
    DropUndoLevelsSince(undo);
    deinterpretall();
    modifieddocument = wasmodified;
    if (pageed) pageed->setValue(startpage);
    InterpretPageAgain(startpage - 1);
  } else if (pageed) {
    // The page box is left at the last page.
    InterpretPageAgain(PageEdValue() - 1);
  }
  SetScrollposToPage();
  SetProStatus(0);
  RepaintView();
}

void TMainForm::DeleteArea(TPressContext& pc, bool text, bool allpages) {
  addpicmode = 0;
  RepaintView();
  const int32_t dpi = ViewDpi();
  const double zoom = zoomed && zoomed->value() > 0 ? zoomed->value() : 100;
  auto mark = [&](uint32_t i, TPageRec&, int32_t H) {
    const auto nr = static_cast<int32_t>(i);
    if (text)
      MarkTextsInArea(nr, pc.X, pc.Y);
    else
      MarkPathsInArea(nr, pc.X, pc.Y, H, dpi, zoom);
    const int32_t kind = text ? kObjText : kObjPath;
    // Looks for a mark of the right kind on this page, so that removal and a new interpretation
    // are skipped where nothing was caught.
    for (uint32_t k = 0; k < texte.Count(); ++k)
      if (texte[k].page == nr && texte[k].objtyp == kind && texte[k].deletethis) return true;
    return false;
  };
  auto remove = [&] {
    if (text)
      DeleteMarkedTexts();
    else
      DelMarkedVektors();
    // The page comes from the page box, which DeleteOnEveryPage moves along, so the same callback
    // serves one page and all of them.
    InterpretPageAgain(PageEdValue() - 1);
  };
  if (allpages) {
    DeleteOnEveryPage(pc.pagenr, mark, remove);
    return;
  }
  if (!apage) return;
  const int32_t H = apage->pixheight > 0 ? apage->pixheight : pc.H;
  if (mark(static_cast<uint32_t>(pc.pagenr), *apage, H)) remove();
  if (apage->cachebit) apage->cachebit->SetWidth(0);
  RepaintView();
}

void TMainForm::VectorEditToolClick(TPressContext& pc) {
  setcursor_(pointer::crArrow);
  pc.dpi = ViewDpi();
  if (!ToolPageFromBox(pc)) return;
  const TPageRec& page = *apage;
  const double s = pc.s();
  // Runs from the end of the list, so when several paths are highlighted the last one is taken,
  // and only that one.
  for (uint32_t i = texte.Count(); i-- > 0;) {
    const ttext& o = texte[i];
    if (!AreaCandidatePath(*this, o, pc.pagenr) || !o.highlighted) continue;
    float minx, miny, maxx, maxy;
    if (!DrawnSegmentsBox(o, page.pagebox.x1, page.pagebox.y1, minx, miny, maxx, maxy)) continue;
    if (IsOn(*this, "GraphicsMove1")) {
      dragingGraphic = true;
      // The range of the path in the content stream is remembered with its one-based index;
      // nothing is changed until the drag is over.
      dragtextfrompos = o.streamend2;
      dragtextendpos = o.streamend;
      dragtextfromobj = static_cast<int32_t>(i) + 1;
      // The flip of y puts miny into the top field: with H = 800, s = 1 and y from 100 to 200, top
      // is 700 and bottom 600, so top is the larger.
      dragtextrre = TScreenRect{SatRound(minx * s), pc.H - SatRound(miny * s), SatRound(maxx * s),
                                pc.H - SatRound(maxy * s)};
      dragtextstartx = pc.X;
      dragtextstarty = pc.Y;
    } else {
      DelVektorFromPageSrc(*this, pc.pagenr - 1, o.streamend2, o.streamend, false, false);
    }
    return;
  }
}

}  // namespace vellumor
