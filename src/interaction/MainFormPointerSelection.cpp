// The pointer tool's press: handles of the selected annotation and of the selection frame,
// annotations and fields, vertices of selected paths, the frame's border band, the selected
// objects, and last the object under the pointer, whose selection it toggles.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QDoubleSpinBox>
#include <cmath>

#include "annotations/AnnotationForm.h"
#include "annotations/AnnotationWindow.h"
#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "interaction/HitTests.h"
#include "interaction/PointerCommon.h"
#include "interaction/PressContext.h"
#include "render/PaintBox.h"

namespace vellumor {

using namespace pointer;

namespace {

// Resolves one press of the pointer tool by trying targets in a fixed order and stopping at the
// first that takes it: annotation handles, frame handles, annotations, path vertices, the frame's
// border, selected objects, then the object under the pointer. The press context carries the
// results: hit blocks later tests, found ends the press at an annotation, and repaint asks for a
// redraw. Searches for a target run from the end of a list, so the later entry wins an overlap.
// Form members such as dragmod2, globalrre and the start points hold the gesture that the press
// began.
bool SelectionChecked(const QAction* a) { return a && a->isChecked(); }


// The border band of the selection frame: 11 pixels inside each edge, bounds included.
bool InBorderBand(const TScreenRect& r, int32_t x, int32_t y) {
  const int32_t L = r.left, T = r.top, R = r.right, B = r.bottom;
  // The first two terms are the left and right strips over the full height, the last two the top
  // and bottom strips over the full width. A frame from 100 to 120 is covered whole by 100 to 111
  // and 109 to 120, so a press inside it cannot miss the band.
  return (L <= x && x <= L + 11 && T <= y && y <= B) || (R - 11 <= x && x <= R && T <= y && y <= B) ||
         (L <= x && x <= R && T <= y && y <= T + 11) || (L <= x && x <= R && B - 11 <= y && y <= B);
}


// Pen width of an annotation in page pixels: half its whole-pixel width plus the grace.
float PenWidth(const TComment& c, double s, float grace) {
  // The cut to whole pixels comes before the halving: a width of 3 at scale 1.5 is 4.5, cut to 4,
  // and half of that plus a grace of 5 gives 7. A line thinner than one pixel counts as 0 and is
  // caught by the grace alone.
  return static_cast<float>(std::trunc(static_cast<double>(c.lw) * s)) / 2 + grace;
}

}  // namespace

// Turns the selection filter into a mask of object kinds. The first checked action in this order
// decides, and an action that does not exist counts as unchecked. With none of them checked, the
// mask holds all four kinds.
uint32_t TMainForm::SelectionFilterKinds() const {
  auto checked = [&](const char* name) { return SelectionChecked(Act(QString::fromLatin1(name))); };
  if (checked("SelectTextCheck")) return kText;
  if (checked("SelectGraphicsCheck")) return kPaths;
  if (checked("SelectPicturesCheck")) return kPictures;
  if (checked("SelectTextandGraphics")) return kText | kPaths;
  if (checked("SelectTextandPictures")) return kText | kPictures;
  if (checked("SelectGraphicsandPictures")) return kPaths | kPictures;
  if (checked("SelectKommentsAction")) return kAnnots;
  return kText | kPaths | kPictures | kAnnots;
}

void TMainForm::PointerToolPress(TPressContext& pc) {
  // This must run first, since dragmod is read right after it as the result for this point. While
  // Selection1 is checked a handle is passed over and the press goes to the object search.
  setdragmod(pc.X, pc.Y);
  if (dragmod > 0 && !SelectionChecked(Act(QStringLiteral("Selection1"))))
    PressAnnotationHandle(pc);
  else
    SelectObjectAtClick(pc);
}

void TMainForm::PressAnnotationHandle(TPressContext& pc) {
  if (!apage || !apage->annots) return;
  TDynaArray<TComment>& coms = *apage->annots;
  // selcomment counts from 1 and 0 means no selection, so the entry is at sel - 1. selok guards
  // each such access below against a number that no longer fits the list.
  const int32_t sel = apage->selcomment;
  const bool selok = sel >= 1 && static_cast<uint32_t>(sel) <= coms.Count();
  const bool fixedfield = SelectionChecked(Act(QStringLiteral("FixFormFieldPosition"))) && selok &&
                          coms[static_cast<uint32_t>(sel - 1)].kind == 7;
  if (!fixedfield) draging = 1;
  for (uint32_t i = coms.Count(); i-- > 0;) {
    TComment& c = coms[i];
    // The corners of each annotation before the gesture are kept, also when the field is fixed and
    // no drag starts.
    c.ox1 = c.x1, c.oy1 = c.y1, c.ox2 = c.x2, c.oy2 = c.y2;
  }
  // A button under the pointer follows its kind: a radio button switches its group's others
  // off, one that cannot be switched off stays on.
  if (ischeckedpointer.page == pc.page && ischeckedpointer.index >= 0 &&
      static_cast<uint32_t>(ischeckedpointer.index) < coms.Count()) {
    acom = &coms[static_cast<uint32_t>(ischeckedpointer.index)];
    const int32_t type = GetBtnType(coms);
    // Types 1 and 4 toggle, while type 3 is set to checked even when it was checked before. Types
    // 3 and 4 first switch their siblings off; other results of GetBtnType leave the button alone.
    if (type == 1 || type == 3 || type == 4) {
      if (type != 1) UncheckOptionssiblings(coms);
      // acom is pointed at the pressed button again, so that the state below goes to it whatever
      // entry the sibling pass left there.
      acom = &coms[static_cast<uint32_t>(ischeckedpointer.index)];
      acom->ischecked = type == 3 ? true : !acom->ischecked;
      acom->comchanged = true;
      SaveForUndo(pc.page);
      SetStateToModified();
    }
  }
  if (selok && coms[static_cast<uint32_t>(sel - 1)].kind == 17) {
    const TComment& c = coms[static_cast<uint32_t>(sel - 1)];
    pc.pressrect = AnnotationPixelRect(c, pc.f(), apage->pagebox.x1);
    const TScreenRect& r = pc.pressrect;
    // The box hangs on the upper right corner. With right at 200 and top at 50 it spans 185 to 196
    // across and 54 to 65 down.
    if (PointBetweenCorners(pc.X, pc.Y, r.right - 15, r.top + 4, r.right - 4, r.top + 15)) {
      // The annotation window's "open" box is what opens the pop-up.
      if (TComment* p = &coms[static_cast<uint32_t>(sel - 1)]) p->openit = !p->openit;
    }
  }
  if (PaintBox1) RepaintPageView(PaintBox1);
}

// Returns the index of the last selected object in the list that lies under the press, or -1. Text
// and pictures are tested by their stored selectedhhrect, so that mark must be up to date; paths
// are tested by their geometry, and clip entries are passed over.
int32_t TMainForm::HitSelectedObject(const TPressContext& pc) {
  const double s = pc.s();
  const float M = apage ? apage->pagebox.x1 : 0, Mb = apage ? apage->pagebox.y1 : 0;
  // Page units count from the bottom, pixels from the top. With a height of 800 and a scale of 2,
  // pixel row 199 becomes (800 - 199 - 1) / 2 = 300, still relative to the page box.
  const float cx = static_cast<float>(pc.X / s), cy = static_cast<float>((pc.H - pc.Y - 1) / s);
  for (uint32_t i = texte.Count(); i-- > 0;) {
    const ttext& o = texte[i];
    if (o.page != pc.page || !o.selected) continue;
    if (o.objtyp == kObjText || o.objtyp == kObjPicture) {
      if (clickontextmark(pc.X, pc.Y, o.selectedhhrect)) return static_cast<int32_t>(i);
    } else if (o.objtyp == kObjPath && !IsClipEntry(o)) {
      if (o.fill > 0 && ClickInFilledPath(o.path.get(), o.fill, pc.X, pc.Y, static_cast<float>(s), M, Mb, pc.H))
        return static_cast<int32_t>(i);
      // Path points are absolute, so the page box origin is added back to the pointer. The last
      // argument is one pixel expressed in page units, which makes the reach on screen independent
      // of the zoom.
      if (ClickOnBorderLine(o.path.get(), cx + M, cy + Mb, static_cast<float>(1 / s))) return static_cast<int32_t>(i);
    }
  }
  return -1;
}

// Finds a vertex handle of a selected path near the press. A menu request stops at the first match
// and notes just the object and the handle number. A press also starts the point drag and searches
// on, so of several matching handles the last one visited stays in LineObj and the drag values.
// pc.hit is only raised here, so the caller must clear it beforehand.
void TMainForm::HitPathVertex(TPressContext& pc, bool forMenu) {
  if (!SelectionChecked(ShowVertexesCheck) || !apage) return;
  const double s = pc.s();
  const float M = apage->pagebox.x1, Mb = apage->pagebox.y1;
  for (uint32_t i = texte.Count(); i-- > 0;) {
    ttext& o = texte[i];
    if (o.page != pc.page || !o.selected || o.objtyp != kObjPath || !o.path) continue;
    // n numbers the handles through the whole path: a drawn curve takes three numbers, another
    // point one and a closing entry none. A start point, a curve and a line therefore give 0, then
    // 1 to 3, then 4.
    int32_t n = 0;
    for (uint32_t k = 0; k < o.path->Count(); ++k) {
      const TPathPoint& p = (*o.path)[k];
      if (p.closep) continue;
      std::pair<float, float> pts[3] = {{p.x2, p.y2}, {}, {}};
      int count = 1;
      if (p.drawn && p.iscurve) pts[0] = {p.cx1, p.cy1}, pts[1] = {p.cx2, p.cy2}, pts[2] = {p.x2, p.y2}, count = 3;
      for (int j = 0; j < count; ++j, ++n) {
        const auto [x, y] = pts[j];
        const int32_t hx = SatRound((static_cast<double>(x) - M) * s);
        const int32_t hy = pc.H - SatRound((static_cast<double>(y) - Mb) * s);
        if (!PointNearHandle(hx, hy, pc.X, pc.Y)) continue;
        pc.hit = true;
        LineObj = static_cast<int32_t>(i);
        o.linenr = n;
        if (forMenu) return;
        indragLinePoint = true;
        LineDragStartx = pc.X, LineDragStarty = pc.Y;
        // The handle's old place is kept twice: rounded in pixels for the screen, and unrounded in
        // page units so that rounding does not enter the path.
        Lineoldx = hx, Lineoldy = hy;
        LineOldDoubleX = x, LineOldDoubleY = y;
      }
    }
  }
}

// Selects the annotation under the press and sets pc.found. For a menu request the filter, an
// earlier hit and Selection1 do not matter; for a press each of them can rule annotations out.
void TMainForm::HitAnnotationAtClick(TPressContext& pc, bool forMenu) {
  if (!apage || !apage->annots) return;
  if (!forMenu) {
    if (!(SelectionFilterKinds() & kAnnots) || pc.hit || SelectionChecked(Act(QStringLiteral("Selection1")))) return;
  }
  TDynaArray<TComment>& coms = *apage->annots;
  const double f = pc.f(), s = pc.s();
  const float M = apage->pagebox.x1;
  for (uint32_t i = coms.Count(); i-- > 0;) {
    const TComment& c = coms[i];
    if (c.kind == 0) continue;
    const int32_t xx = static_cast<int32_t>(i);
    const bool selected = apage->selcomment == xx + 1;
    pc.pressrect = AnnotationPixelRect(c, f, M);
    if (c.kind >= 4 && c.kind <= 6) {
      bool hitquad = false;
      for (uint32_t q = 0; c.quads && q < c.quads->Count() && !hitquad; ++q) {
        // A text mark can consist of several quads, for instance one per line, so each is tested
        // by itself. A press in the gap between two of them does not count, although it lies
        // inside the annotation's outer rectangle.
        CalcRectFormTextMark(pc.pressrect, true, (*c.quads)[q], f, M);
        hitquad = PointInRect(pc.X, pc.Y, pc.pressrect.left, pc.pressrect.top, pc.pressrect.right,
                              pc.pressrect.bottom);
      }
      if (!hitquad) continue;
      if (!selected) SelectAnnot(xx, pc.shift);
      pc.found = true;
      // The press goes on to the annotation below, which can take the selection over.
      if (forMenu) return;
      continue;
    }
    bool hitit = false;
    const bool pen = c.kind == 9 || c.kind == 12 || c.kind == 13 || c.kind == 16;
    if (pen) {
      const float penw = PenWidth(c, s, c.kind == 9 && !forMenu ? 4.0f : 5.0f);
      hitit = HitAnnotationPen(c, pc.X, pc.Y, f, M, penw) >= 0;
    } else {
      // An annotation of kind 17 can be hit only while openit is set; closed, it lets the press
      // through to what lies below it.
      hitit = PointInRect(pc.X, pc.Y, pc.pressrect.left, pc.pressrect.top, pc.pressrect.right, pc.pressrect.bottom) &&
              (c.kind != 17 || c.openit);
    }
    if (!hitit) continue;
    if (pen && !forMenu) pc.hit = true;
    // A pen annotation is selected again on each press, even when it is the selected one, because
    // this branch also arms its drag. Other kinds that are already selected are just reported as
    // found.
    if (forMenu ? !selected : (pen || !selected)) {
      SelectComment(xx, pc.X, pc.Y, pc.shift, false);
      if (!forMenu) {
        canstartdragcommentx = pc.X, canstartdragcommenty = pc.Y;
        canstartdragcomment = true;
      }
    }
    pc.found = true;
    return;
  }
}

// Runs the press through the remaining targets. The first block serves annotations alone: a frame
// handle or a selected object sets pc.hit there, which keeps an annotation beneath it from taking
// the press. If none was found, the annotation selection is dropped and the frame, the vertices
// and the objects are tried in turn. From there on, each way out calls PruefeObObjekteAusgewaehlt
// after the state is set.
void TMainForm::SelectObjectAtClick(TPressContext& pc) {
  pc.found = false;
  auto framehandle = [&] {
    if (inmoveselectedrotate)
      setdragmod3(pc.X, pc.Y);
    else
      setdragmod2(pc.X, pc.Y);
  };
  auto startmove = [&] {
    pc.hit = true;
    inmoveselectedobjects = true;
    moveselectedobjectsstartx = pc.X, moveselectedobjectsstarty = pc.Y;
    // A frame handle leaves its positive number here. The two later callers run after dragmod2 was
    // found not to be positive, which tells their move from a handle drag.
    inmoveselecteddragmod2 = dragmod2;
    inmoveselectedglobalrre = inmoveselectedglobalrrenew = globalrre;
  };
  if (pc.page >= 1 && static_cast<uint32_t>(pc.page) <= pages.Count()) {
    apage = &pages[static_cast<uint32_t>(pc.page - 1)];
    pc.hit = false;
    framehandle();
    if (dragmod2 > 0)
      pc.hit = true;
    else
      pc.hit = HitSelectedObject(pc) >= 0;
    HitAnnotationAtClick(pc, false);
  }
  if (pc.found) return;
  // No annotation under the press: pending edits go into the shown one, which lets go, and the
  // window is emptied.
  Timer1Timer(*this);
  // dontchangenow stays set while the controls are emptied and is cleared after the last of them,
  // so their change handlers can tell this from a user's edit.
  if (AnnotationForm) AnnotationForm->dontchangenow = true;
  if (pages.Count() > 0 && apage) apage->selcomment = 0;
  if (TAnnotationForm* w = AnnotationForm) {
    w->KommentarMemo->setPlainText(QString());
    w->KommentarMemo->setEnabled(false);
    w->CaptionEd->setText(QString());
    w->CaptionEd->setEnabled(false);
    w->MultilineCheck->setChecked(false);
    w->CommentColorBox->setEnabled(false);
    w->OpenUpCheck->setChecked(true);
    w->OpenUpCheck->setEnabled(false);
    w->IconBox->setCurrentIndex(0);
    w->IconBox->setEnabled(false);
    w->dontchangenow = false;
  }
  commentchanged(*this);

  pc.hit = false;
  // The handle test is repeated because the first block is skipped when the page number is out of
  // range; this call makes dragmod2 valid in that case too.
  framehandle();
  if (dragmod2 > 0) {
    startmove();
    inmoveselectedRotXstart = inmoveselectedRotX, inmoveselectedRotYstart = inmoveselectedRotY;
    inmoveselectedRotwink = 0;
    return PruefeObObjekteAusgewaehlt();
  }
  HitPathVertex(pc, false);
  if (pc.hit) return PruefeObObjekteAusgewaehlt();
  if (globalselected && InBorderBand(globalrre, pc.X, pc.Y)) {
    startmove();
    return PruefeObObjekteAusgewaehlt();
  }
  // With Shift or Ctrl held the press must not start a move: it goes on to
  // SelectObjectUnderPointer, where a selected object can be toggled off.
  if (!(KeyState() & (Qt::ShiftModifier | Qt::ControlModifier)) && HitSelectedObject(pc) >= 0) {
    startmove();
    return PruefeObObjekteAusgewaehlt();
  }
  SelectObjectUnderPointer(pc);
  if ((pc.hit || pc.repaint) && PaintBox1) RepaintPageView(PaintBox1);
  PruefeObObjekteAusgewaehlt();
}

// Returns the index of the last object in the list under the press, or -1. A menu request ignores
// the filter for text and pictures but not for paths. The search also has effects: it refreshes
// the marks of the pictures it tests and, on a press, can select clip entries.
int32_t TMainForm::ObjectUnderPress(const TPressContext& pc, bool forMenu) {
  const uint32_t kinds = SelectionFilterKinds();
  const double s = pc.s();
  const float M = apage ? apage->pagebox.x1 : 0, Mb = apage ? apage->pagebox.y1 : 0;
  const float cx = static_cast<float>(pc.X / s), cy = static_cast<float>((pc.H - pc.Y - 1) / s);
  const bool borderonly = SelectionChecked(Act(QStringLiteral("OptionsSelectvectorobjectsonborderlines1")));
  for (uint32_t i = texte.Count(); i-- > 0;) {
    ttext& o = texte[i];
    if (o.page != pc.page) continue;
    if (o.objtyp == kObjText) {
      if ((forMenu || (kinds & kText)) && clickontextmark(pc.X, pc.Y, o.selectedhhrect)) return static_cast<int32_t>(i);
    } else if (o.objtyp == kObjPicture) {
      if (!forMenu && !(kinds & kPictures)) continue;
      const bool form = o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < bilder.Count() &&
                        bilder[static_cast<uint32_t>(o.bildnr)].isform;
      if (form) {
        const TBild& b = bilder[static_cast<uint32_t>(o.bildnr)];
        for (uint32_t k = 0; b.rres && k < b.rres->Count(); ++k) {
          const TFormUseRect& r = (*b.rres)[k];
          // A form's place comes from the use recorded for this very entry, as one form can be
          // used several times. If no use matches, the mark stays as it was.
          if (r.textnr == static_cast<int32_t>(i))
            o.selectedhhrect = RectToTextmark2(TScreenRect{r.rect[0], r.rect[1], r.rect[2], r.rect[3]});
        }
      } else {
        RenderBordersTextMark(o.selectedhhrect, o.matrix0, static_cast<float>(s), M, Mb, pc.H, 1.0f, 1.0f, 0.0f,
                              o.matrix0.e, o.matrix0.f);
      }
      if (clickontextmark(pc.X, pc.Y, o.selectedhhrect)) return static_cast<int32_t>(i);
    } else if (o.objtyp == kObjPath) {
      if (!(kinds & kPaths)) continue;
      if (forMenu) {
        if (!((o.candeleteasvector && !IsClipEntry(o)) || CanSelectClipCheckchecked)) continue;
      } else {
        if (IsClipEntry(o) && o.candeleteasvector && !CanSelectClipCheckchecked) continue;
        // A clip entry that gets this far is marked selected wherever the press is, and the search
        // goes on, so it is not returned as the object hit.
        if (IsClipEntry(o)) {
          o.selected = true;
          continue;
        }
      }
      float minx, miny, maxx, maxy;
      if (!PathBox(o.path.get(), M, Mb, minx, miny, maxx, maxy)) continue;
      auto border = [&] { return ClickOnBorderLine(o.path.get(), cx + M, cy + Mb, static_cast<float>(1 / s)); };
      bool hit = false;
      // The box test comes first because it is cheap. For an outline the box is widened by one
      // unit on each side, since a level line has a box of no height that the pointer would hardly
      // meet.
      if (o.fill > 0 && o.path->Count() > 1 && !borderonly)
        hit = PointInRectF(cx, cy, minx, miny, maxx, maxy) &&
              (ClickInFilledPath(o.path.get(), o.fill, pc.X, pc.Y, static_cast<float>(s), M, Mb, pc.H) || border());
      else
        hit = PointInRectF(cx, cy, minx - 1, miny - 1, maxx + 1, maxy + 1) && border();
      if (hit) return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void TMainForm::SelectObjectUnderPointer(TPressContext& pc) {
  pc.hit = false;
  pc.repaint = false;
  if (!SelectionChecked(Act(QStringLiteral("Selection1")))) {
    // Without Shift or Ctrl the old selection goes first, so the toggle below ends as selected.
    // With a key held the others stay and the object under the pointer changes its state.
    if (!(KeyState() & (Qt::ShiftModifier | Qt::ControlModifier))) {
      pc.repaint = DeHighlightAll();
      for (uint32_t i = 0; i < texte.Count(); ++i) {
        if (texte[i].selected) pc.repaint = true;
        texte[i].selected = false;
      }
    }
    const int32_t index = ObjectUnderPress(pc, false);
    if (index >= 0) {
      ttext& o = texte[static_cast<uint32_t>(index)];
      if (o.objtyp == kObjPath) {
        PathBoundingBox(pc, static_cast<uint32_t>(index));
      } else {
        o.selected = !o.selected;
        globalrrepage = pc.page;
        inmoveselectedrotate = false;
        pc.hit = true;
        incanmoveselectedobjects = true;
        moveselectedobjectsstartx = pc.X, moveselectedobjectsstarty = pc.Y;
        inmoveselecteddragmod2 = 9;
      }
      return;
    }
  }
  inzeigerselect = true;
  zeigerselectstartx = pc.X, zeigerselectstarty = pc.Y;
}

// Selects or deselects a path and rebuilds its frame from its bounds. A path without bounds keeps
// its state, and pc.hit stays false.
void TMainForm::PathBoundingBox(TPressContext& pc, uint32_t index) {
  ttext& o = texte[index];
  const float M = apage ? apage->pagebox.x1 : 0, Mb = apage ? apage->pagebox.y1 : 0;
  float minx, miny, maxx, maxy, widest = 0;
  const bool any = PathBox(o.path.get(), M, Mb, minx, miny, maxx, maxy, &widest);
  if (o.stroke && widest > 0 && LinieEd) {
    setlineednochange = true;
    LinieEd->setValue(widest);
    setlineednochange = false;
  }
  if (!any) return;
  // A level or upright line gets a frame two units wide: x from 50 to 50 becomes 49 to 51.
  if (minx == maxx) minx -= 1, maxx += 1;
  if (miny == maxy) miny -= 1, maxy += 1;
  const double s = pc.s();
  // Pixels in double, saturated: a path at 1e30 units stays a frame far off the page.
  const TScreenRect r{SatRound(minx * s), pc.H - SatRound(miny * s), SatRound(maxx * s), pc.H - SatRound(maxy * s)};
  o.selectedhhrect = RectToTextmark(r);
  globalrrepage = pc.page;
  o.selected = !o.selected;
  pc.hit = true;
  incanmoveselectedobjects = true;
  moveselectedobjectsstartx = pc.X, moveselectedobjectsstarty = pc.Y;
  inmoveselecteddragmod2 = 9;
}

}  // namespace vellumor
