// The pointer moving over the page view: magnifier, ruler marks, position readout, the page
// under the pointer, scrolling at the view's edges, and then one step: a gesture's preview or
// the hover that tells by cursor and highlight what a press would act on. Feedback is drawn on
// a copy of the page's cached picture (PrepareTBit/ReleaseTBit); a move never renders a page.
#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

#include "annotations/AnnotationForm.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/PictureWindows.h"
#include "app/Texts.h"
#include "core/Translation.h"
#include "interaction/AnnotDrag.h"
#include "interaction/HitTests.h"
#include "interaction/PointerCommon.h"
#include "interaction/PointerMove.h"
#include "interaction/PointerRelease.h"
#include "interaction/PressContext.h"
#include "render/BitmapPart.h"
#include "render/PaintBox.h"

namespace vellumor {

using namespace pointer;

namespace {


constexpr int32_t crHand = 9;

using TPressContext = TMainForm::TPressContext;


// An annotation's pen in page pixels: half its whole-pixel width, plus the grace of the kind.
float HoverPenWidth(const TComment& c, double s, float grace) {
  // Clamped first: a hostile /BS width must not overflow on its way to pixels.
  const double w = std::clamp(static_cast<double>(c.lw) * s, 0.0, 1e6);
  return static_cast<float>(std::trunc(w)) / 2 + grace;
}

// The page as cached, without the highlight the last move left.
void PutCleanPage(TMainForm& form) {
  std::unique_ptr<TBitmapPart> tbit;
  form.PrepareTBit(tbit);
  form.ReleaseTBit(tbit);
}

QRegion& PaintRegion() {
  static QRegion region;
  return region;
}

}  // namespace

bool PathUnderPointer(TMainForm& form, const ttext& o, const TPressContext& pc) {
  const float M = form.apage ? form.apage->pagebox.x1 : 0, Mb = form.apage ? form.apage->pagebox.y1 : 0;
  float minx, miny, maxx, maxy;
  // A path without drawn segments has no box and is never taken.
  if (!o.path || !PathBox(o.path.get(), M, Mb, minx, miny, maxx, maxy)) return false;
  const double s = pc.s();
  const float cx = static_cast<float>(pc.X / s), cy = static_cast<float>((pc.H - pc.Y - 1) / s);
  auto border = [&] { return ClickOnBorderLine(o.path.get(), cx + M, cy + Mb, static_cast<float>(1 / s)); };
  if (o.fill != 0 && o.path->Count() > 1 &&
      !IsChecked(form.Act(QStringLiteral("OptionsSelectvectorobjectsonborderlines1"))))
    return PointInRectF(cx, cy, minx, miny, maxx, maxy) &&
           (ClickInFilledPath(o.path.get(), o.fill, pc.X, pc.Y, static_cast<float>(s), M, Mb, pc.H) || border());
  return PointInRectF(cx, cy, minx - 1, miny - 1, maxx + 1, maxy + 1) && border();
}

TPointerMoveState& MoveState(TMainForm& form) {
  static std::unordered_map<const TMainForm*, std::unique_ptr<TPointerMoveState>> states;
  std::unique_ptr<TPointerMoveState>& state = states[&form];
  if (!state) {
    state = std::make_unique<TPointerMoveState>();
    const TMainForm* key = &form;
    QObject::connect(&form, &QObject::destroyed, [key] { states.erase(key); });
  }
  return *state;
}

void SetPageViewPaintRegion(const QRegion& region) { PaintRegion() = region; }
const QRegion& PageViewPaintRegion() { return PaintRegion(); }

QRect OverlayViewRect(const TMainForm& form) {
  // The page's frame lies a pixel outside the page.
  const TScreenRect& r = form.theusedscreenintersect;
  return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)).adjusted(-2, -2, 2, 2);
}

void PictureFrame(TMainForm& form, uint32_t i, double s, int32_t h) {
  ttext& o = form.texte[i];
  const float M = form.apage ? form.apage->pagebox.x1 : 0, Mb = form.apage ? form.apage->pagebox.y1 : 0;
  const bool isform = o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < form.bilder.Count() &&
                      form.bilder[static_cast<uint32_t>(o.bildnr)].isform;
  if (!isform)
    return form.RenderBordersTextMark(o.selectedhhrect, o.matrix0, static_cast<float>(s), M, Mb, h, 1.0f, 1.0f, 0.0f,
                                      o.matrix0.e, o.matrix0.f);
  const TBild& b = form.bilder[static_cast<uint32_t>(o.bildnr)];
  for (uint32_t k = 0; b.rres && k < b.rres->Count(); ++k) {
    const TFormUseRect& r = (*b.rres)[k];
    if (r.textnr == static_cast<int32_t>(i))
      o.selectedhhrect = RectToTextmark2(TScreenRect{r.rect[0], r.rect[1], r.rect[2], r.rect[3]});
  }
}

bool InFrameBand(const TScreenRect& r, int32_t x, int32_t y) {
  const int32_t L = r.left, T = r.top, R = r.right, B = r.bottom;
  const bool acrossy = T <= y && y <= B, acrossx = L <= x && x <= R;
  return (acrossy && ((L <= x && x <= L + 11) || (R - 11 <= x && x <= R))) ||
         (acrossx && ((T <= y && y <= T + 11) || (B - 11 <= y && y <= B)));
}

void TMainForm::PaintBox1MouseMove(Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
  MoveMagnifier(*this, x, y);
  const bool gesture =
      draging == 1 || indragLinePoint || inmarker || inpencil || inpolyline || inpolygon || inrevisioncloud ||
      inellstart || inrectstart || inlinestart || inarrowstart || infreehighlightstart ||
      (inpagecopy && inpagecopystart) || (inpagefinerot && inpagefinerotstart) || (inpagecrop && inpagecropstart) ||
      inmoveselectedobjects || textmarking ||
      (TextAddBtnchecked && IsChecked(Act(QStringLiteral("TextMove1"))) && dragingtext) ||
      (ZeigerBtnchecked && (IsChecked(Zeiger1Btn) || IsChecked(Act(QStringLiteral("Selection1")))) && inzeigerselect) ||
      inaddbrushcords || addpicmode > 0 || ziehen;
  if (!gesture && VertScrollbar && pageed) ChangePageWithClick(y);
  MoveRulerMarks(*this, x, y);
  TPressContext pc;
  pc.shift = shift;
  if (!MapPress(pc, x, y)) return;
  ShowPointerPosition(*this, pc);
  AutoScrollAtEdges(*this, x, y);

  // Gesture rows of a drag under way (point lists, boxes, lines, page tools, the selection move,
  // the band, text marking, annotation and vertex drags, hand scroll) end the move when they take it.
  // An annotation drag comes first: its start is the chain's first row, and while it runs the
  // press set none of the other gestures' flags.
  if (AnnotDragMove(*this, pc)) return;
  if (DragGestureMove(*this, shift, x, y)) return;

  if (inmeasure || (GrafikBtnchecked && IsChecked(Act(QStringLiteral("MeasureAction")))))
    return MeasureMove(pc.X, pc.Y, pc.H, shift | KeyState());
  if (GrafikBtnchecked && IsChecked(Act(QStringLiteral("PipetteBtn")))) {
    setcursor_(crCross);
    return ColorReadout(*this, x, y);
  }
  if (ToolGestureMove(*this, pc)) return;

  HoverSelection(*this, pc);
}

void MoveMagnifier(TMainForm& form, int32_t x, int32_t y) {
  if (!form.MagnifyForm.Made() || !form.MagnifyForm->isVisible() || !form.MagnifyForm->PaintBox1) return;
  TMagnifyForm& m = *form.MagnifyForm;
  const int32_t w = std::max(1, m.PaintBox1->width() / 4), h = std::max(1, m.PaintBox1->height() / 4);
  if (m.bit.width() != w || m.bit.height() != h) m.bit = QImage(w, h, QImage::Format_RGB32);
  // The view's back buffer, not the screen: the screen cannot be read everywhere.
  m.bit.fill(form.palette().color(QPalette::Dark));
  {
    QPainter p(&m.bit);
    if (form.paintbit && !form.paintbit->image.isNull())
      p.drawImage(QPoint(w / 2 - x, h / 2 - y), form.paintbit->image);
    p.setPen(Qt::red);
    const int32_t cx = w / 2, cy = h / 2;
    p.drawLine(cx - 3, cy, cx + 3, cy);
    p.drawLine(cx, cy - 3, cx, cy + 3);
  }
  m.PaintBox1->repaint();
}

void MoveRulerMarks(TMainForm& form, int32_t x, int32_t y) {
  QWidget *L = form.LRuler, *T = form.TRuler;
  if (!L || !T || !form.PaintBox1) return;
  // The painters draw the mark XOR at oldrul*: only the old and the new line are painted again.
  // The rulers lie over the view's edges: the pointer in their own pixels.
  const QPoint global = form.PaintBox1->mapToGlobal(QPoint(x, y));
  const int32_t ny = L->mapFromGlobal(global).y(), nx = T->mapFromGlobal(global).x();
  const int32_t oldy = std::exchange(form.oldruly, ny), oldx = std::exchange(form.oldrulx, nx);
  if (L->isVisible() && ny != oldy) {
    L->update(0, oldy, L->width(), 1);
    L->update(0, ny, L->width(), 1);
  }
  if (T->isVisible() && nx != oldx) {
    T->update(oldx, 0, 1, T->height());
    T->update(nx, 0, 1, T->height());
  }
}

void ShowPointerPosition(TMainForm& form, const TPressContext& pc) {
  if (!form.StatusPanel1) return;
  const bool inches = CurrentLanguage() == 0 && !TMainForm::Checked(form.LanguageEnglish2, false);
  const double a = pc.X * 100.0 / pc.zoom / pc.dpi, b = pc.Y * 100.0 / pc.zoom / pc.dpi;
  const QLocale locale;
  if (inches)
    form.StatusPanel1->setText(
        QStringLiteral("(%1 inch, %2 inch)").arg(locale.toString(a, 'f', 4), locale.toString(b, 'f', 4)));
  else
    form.StatusPanel1->setText(QStringLiteral("(%1 mm, %2 mm)")
                                   .arg(locale.toString(a * 25.39995, 'f', 2), locale.toString(b * 25.39995, 'f', 2)));
}

void AutoScrollAtEdges(TMainForm& form, int32_t x, int32_t y) {
  if (!(MoveState(form).buttons & Qt::LeftButton) || IsChecked(form.Act(QStringLiteral("HandBtn")))) return;
  if (!form.ScrollBox1 || !form.HorzScrollBar || !form.VertScrollbar) return;
  // Zones along the view's own edges: the pointer is in view pixels already, wherever the
  // strip of pages is scrolled to.
  const QWidget* view = form.ScrollBox1->viewport();
  auto zone = [](QScrollBar* bar, int32_t v, int32_t size) {
    if (0 <= v && v <= 10)
      bar->setValue(bar->value() - 20);
    else if (size - 10 <= v && v <= size)
      bar->setValue(bar->value() + 20);
  };
  zone(form.HorzScrollBar, x, view->width());
  zone(form.VertScrollbar, y, view->height());
}

TPointerMoveState& EnsureColorReadout(TMainForm& form) {
  TPointerMoveState& st = MoveState(form);
  if (!st.AColShape && form.Shape1 && form.Shape1->parentWidget()) {
    // Made at the first reading, beside the line colour.
    QWidget* panel = form.Shape1->parentWidget();
    st.AColShape = new TColorShape(panel);
    st.AColShape->setObjectName(QStringLiteral("AColShape"));
    st.AColShape->setFixedSize(form.Shape1->size());
    st.AColShape->SetBrushColor(QColor(0x80, 0x80, 0x80));
    st.AColShape->setVisible(false);
    auto label = [&](const char* name, int text) {
      auto* l = new QLabel(Text(text) + QStringLiteral("--"), panel);
      l->setObjectName(QString::fromLatin1(name));
      return l;
    };
    st.RedLabel = label("RedLabel", 92);
    st.GreenLabel = label("GreenLabel", 93);
    st.BlueLabel = label("BlueLabel", 94);
    if (QLayout* layout = panel->layout())
      for (QWidget* w : std::array<QWidget*, 4>{st.AColShape, st.RedLabel, st.GreenLabel, st.BlueLabel})
        layout->addWidget(w);
  }
  return st;
}

void ColorReadout(TMainForm& form, int32_t x, int32_t y) {
  if (!form.paintbit || !form.paintbit->image.valid(x, y)) return;
  const QColor c = QColor::fromRgb(form.paintbit->image.pixel(x, y));
  TPointerMoveState& st = EnsureColorReadout(form);
  if (st.RedLabel) st.RedLabel->setText(Text(92) + QString::number(c.red()));
  if (st.GreenLabel) st.GreenLabel->setText(Text(93) + QString::number(c.green()));
  if (st.BlueLabel) st.BlueLabel->setText(Text(94) + QString::number(c.blue()));
  if (st.AColShape) {
    st.AColShape->SetBrushColor(c);
    st.AColShape->setVisible(true);
  }
  // AColTimer1Timer puts the readout back to rest.
  if (form.AColTimer1) form.AColTimer1->start();
}

// ---- double click

void TMainForm::PaintBox1DblClick() {
  wasadoubleclick = true;
  const double nr = pageed ? std::nearbyint(pageed->value()) : 0;
  if (nr < 1 || nr > static_cast<double>(pages.Count())) return;
  apage = &pages[static_cast<uint32_t>(nr) - 1];
  const int32_t sel = apage->selcomment;
  const uint32_t count = apage->annots ? apage->annots->Count() : 0;
  // The selected annotation's pop-up opens or closes; a pop-up note itself has none.
  if (sel >= 1 && static_cast<uint32_t>(sel) <= count && (*apage->annots)[static_cast<uint32_t>(sel - 1)].kind != 17 &&
      AnnotationForm && AnnotationForm->OpenUpCheck) {
    AnnotationForm->OpenUpCheck->setChecked(!AnnotationForm->OpenUpCheck->isChecked());
    return;
  }
  // The one selected object of the page, when it is a picture, goes to the picture editor.
  int32_t selected = 0, sole = -1;
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (texte[i].page == static_cast<int32_t>(nr) && texte[i].selected && selected++ == 0) sole = static_cast<int32_t>(i);
  if (selected == 1 && texte[static_cast<uint32_t>(sole)].objtyp == kObjPicture) {
    popupobjnr = sole;
    EditPictureInBitmapEditor(popupobjnr);
    return;
  }
  // Editing the one selected text run, or a new text at the pointer.
  DoubleClickTyping();
}

// ---- hover

void HoverSelection(TMainForm& form, const TPressContext& pc) {
  TPointerMoveState& st = MoveState(form);
  // The annotation's handle code and cursor, without the grab values a press would set.
  st.oausx = form.ausx, st.oausy = form.ausy;
  const float keep[4] = {form.opointx, form.opointy, form.opointx2, form.opointy2};
  form.setdragmod(pc.X, pc.Y);
  form.ausx = st.oausx, form.ausy = st.oausy;
  form.opointx = keep[0], form.opointy = keep[1], form.opointx2 = keep[2], form.opointy2 = keep[3];
  if (form.inmoveselectedrotate)
    form.setdragmod3(pc.X, pc.Y);
  else
    form.setdragmod2(pc.X, pc.Y);

  // Cleared on every move; a handle of the frame counts as found, so nothing below paints over
  // the cursor it set.
  st.hoverfound = form.dragmod2 != 0;
  bool drawn = false;
  TPageRec* const page = form.apage;
  if (!st.hoverfound && page && page->annots && IsChecked(form.Zeiger1Btn) &&
      (IsChecked(form.Act(QStringLiteral("selectallcheck"))) ||
       IsChecked(form.Act(QStringLiteral("SelectKommentsAction"))))) {
    const TDynaArray<TComment>& coms = *page->annots;
    const double f = pc.f(), s = pc.s();
    const float M = page->pagebox.x1;
    for (uint32_t i = coms.Count(); i-- > 0 && !st.hoverfound;) {
      const TComment& c = coms[i];
      if (c.kind == 0) continue;
      if (c.kind >= 4 && c.kind <= 6) {
        for (uint32_t q = 0; c.quads && q < c.quads->Count(); ++q) {
          TScreenRect r;
          CalcRectFormTextMark(r, true, (*c.quads)[q], f, M);
          if (!PointInRect(pc.X, pc.Y, r.left, r.top, r.right, r.bottom)) continue;
          st.hoverfound = drawn = true;
          ShowAnnotHoverRect(form, r);
          break;
        }
      } else if (c.kind == 12 || c.kind == 13 || c.kind == 16) {
        if (HitAnnotationPen(c, pc.X, pc.Y, f, M, HoverPenWidth(c, s, 5.0f)) < 0) continue;
        st.hoverfound = drawn = true;
        ShowAnnotHoverInk(form, c);
      } else if (c.kind == 9) {
        if (HitAnnotationPen(c, pc.X, pc.Y, f, M, HoverPenWidth(c, s, 4.0f)) < 0) continue;
        st.hoverfound = drawn = true;
        ShowAnnotHoverLine(form, InchToPixelX(c.x1 + c.lline[0], M, f), InchToPixelY(c.y1 + c.lline[1], f),
                           InchToPixelX(c.x1 + c.lline[2], M, f), InchToPixelY(c.y1 + c.lline[3], f));
      } else {
        const TScreenRect r = AnnotationPixelRect(c, f, M);
        if (!PointInRect(pc.X, pc.Y, r.left, r.top, r.right, r.bottom) || (c.kind == 17 && !c.openit)) continue;
        st.hoverfound = drawn = true;
        ShowAnnotHoverRect(form, r);
      }
    }
  }
  if (form.dragmod2 == 0 && IsChecked(form.ShowVertexesCheck) && page) {
    // Vertices of the selected paths: the points the press can grab.
    const double s = pc.s();
    const float M = page->pagebox.x1, Mb = page->pagebox.y1;
    for (uint32_t i = form.texte.Count(); i-- > 0;) {
      const ttext& o = form.texte[i];
      if (o.page != pc.page || !o.selected || o.objtyp != kObjPath || !o.path) continue;
      for (uint32_t k = 0; k < o.path->Count(); ++k) {
        const TPathPoint& p = (*o.path)[k];
        if (p.closep) continue;
        const std::pair<float, float> curve[3] = {{p.cx1, p.cy1}, {p.cx2, p.cy2}, {p.x2, p.y2}};
        for (int j = p.drawn && p.iscurve ? 0 : 2; j < 3; ++j) {
          const int32_t hx = SatRound((static_cast<double>(curve[j].first) - M) * s);
          const int32_t hy = pc.H - SatRound((static_cast<double>(curve[j].second) - Mb) * s);
          if (!PointNearHandle(hx, hy, pc.X, pc.Y)) continue;
          st.hoverfound = true;
          form.setcursor_(crCross);
          if (!drawn && st.hoveroverlay) PutCleanPage(form);
          st.hoveroverlay = drawn;
          return;
        }
      }
    }
  }
  if (!st.hoverfound && form.globalselected && InFrameBand(form.globalrre, pc.X, pc.Y)) {
    st.hoverfound = true;
    form.setcursor_(crHand);
  }
  if (!st.hoverfound) HoverSelectedObjectCursor(form, pc);
  if (!st.hoverfound && IsChecked(form.Zeiger1Btn)) return HoverObjectHighlight(form, pc);
  // The highlight of the last move goes when nothing is highlighted now.
  if (!drawn && st.hoveroverlay) PutCleanPage(form);
  st.hoveroverlay = drawn;
}

void ShowAnnotHoverRect(TMainForm& form, const TScreenRect& r) {
  std::unique_ptr<TBitmapPart> tbit;
  form.PrepareTBit(tbit);
  if (r.left <= r.right && r.top <= r.bottom) form.markrechilight(tbit->Canvas(), r, gdi::RGB(255, 255, 0));
  form.ReleaseTBit(tbit);
}

void ShowAnnotHoverLine(TMainForm& form, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  std::unique_ptr<TBitmapPart> tbit;
  form.PrepareTBit(tbit);
  form.DrawBlinkLine(tbit->Canvas(), x1, y1, x2, y2);
  form.ReleaseTBit(tbit);
}

void ShowAnnotHoverInk(TMainForm& form, const TComment& c) {
  std::unique_ptr<TBitmapPart> tbit;
  form.PrepareTBit(tbit);
  TComment* const kept = form.acom;
  form.acom = const_cast<TComment*>(&c);
  form.DrawBlinkInk(tbit->Canvas());
  form.acom = kept;
  form.ReleaseTBit(tbit);
}

void HoverSelectedObjectCursor(TMainForm& form, const TPressContext& pc) {
  if (KeyState() & (Qt::ShiftModifier | Qt::ControlModifier)) return;
  if (form.HitSelectedObject(pc) < 0) return;
  form.setcursor_(crHand);
  MoveState(form).hoverfound = true;
}

void HoverObjectHighlight(TMainForm& form, const TPressContext& pc) {
  auto checked = [&](const char* name) { return IsChecked(form.Act(QString::fromLatin1(name))); };
  const bool all = checked("selectallcheck");
  const bool text = all || checked("SelectTextCheck") || checked("SelectTextandGraphics") ||
                    checked("SelectTextandPictures");
  const bool pictures = all || checked("SelectPicturesCheck") || checked("SelectTextandPictures") ||
                        checked("SelectGraphicsandPictures");
  const bool paths = IsChecked(form.ShowVertexesCheck) &&
                     (all || checked("SelectGraphicsCheck") || checked("SelectGraphicsandPictures") ||
                      checked("SelectTextandGraphics"));
  const double s = pc.s();
  std::unique_ptr<TBitmapPart> tbit;
  // Prepared at the first hit: a move over nothing costs no copy of the page.
  auto overlay = [&]() -> gdi::TCanvas& {
    if (!tbit) form.PrepareTBit(tbit);
    return tbit->Canvas();
  };
  bool drawn = false;
  for (uint32_t i = form.texte.Count(); i-- > 0 && !drawn;) {
    ttext& o = form.texte[i];
    if (o.page != pc.page) continue;
    if (o.objtyp == kObjText && text) {
      if (!form.clickontextmark(pc.X, pc.Y, o.selectedhhrect)) continue;
      form.DrawTextMark(overlay(), o.selectedhhrect, 1);
      drawn = true;
    } else if (o.objtyp == kObjPicture && pictures) {
      PictureFrame(form, i, s, pc.H);
      if (!form.clickontextmark(pc.X, pc.Y, o.selectedhhrect)) continue;
      form.DrawTextMark(overlay(), o.selectedhhrect, 1);
      drawn = true;
    } else if (o.objtyp == kObjPath && paths && o.path &&
               ((o.candeleteasvector && !IsClipEntry(o)) || form.CanSelectClipCheckchecked)) {
      // Tested before the overlay is prepared: only a hit costs a copy of the page.
      if (!PathUnderPointer(form, o, pc)) continue;
      drawn = HoverPathHighlight(form, overlay(), o, pc);
    }
  }
  TPointerMoveState& st = MoveState(form);
  if (drawn) st.hoverfound = true;
  if (!drawn && st.hoveroverlay && !tbit) form.PrepareTBit(tbit);
  if (tbit) form.ReleaseTBit(tbit);
  st.hoveroverlay = drawn;
}

bool HoverPathHighlight(TMainForm& form, gdi::TCanvas& canvas, const ttext& o, const TPressContext& pc) {
  if (!PathUnderPointer(form, o, pc)) return false;
  const double s = pc.s();
  const float M = form.apage ? form.apage->pagebox.x1 : 0, Mb = form.apage ? form.apage->pagebox.y1 : 0;
  ttext* const kept = form.atext;
  form.atext = const_cast<ttext*>(&o);
  form.drawvectorpoints(canvas, static_cast<float>(s), M, Mb, pc.H, 0, 0, M, Mb, 0, 0);
  form.atext = kept;
  return true;
}

}  // namespace vellumor
