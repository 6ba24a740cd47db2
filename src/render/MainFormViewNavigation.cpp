// Page navigation, zoom and view rotation commands, the zoom at a point, the wheel, the rulers and
// the page view's keys. Commands write the spin edits' values; the change handlers follow.
#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "annotations/AnnotationForm.h"
#include "app/MainForm.h"
#include "app/SettingsDialogs.h"
#include "core/Translation.h"
#include "render/PaintBox.h"
#include "render/ScrollBox.h"
#include "render/UpDown.h"
#include "render/ViewGeometry.h"

namespace vellumor {

namespace {

int32_t RoundNav(double x) { return static_cast<int32_t>(std::clamp(std::nearbyint(x), -2e9, 2e9)); }

// Hands the page view's keys to keyeditKeyDown before the edit sees them.
class TPageViewKeys : public QObject {
 public:
  TPageViewKeys(TMainForm& form, QObject* parent) : QObject(parent), form_(form) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The result decides who gets the key: true consumes it here, false lets keyedit handle it as
    // ordinary typing.
    return form_.keyeditKeyDown(key->key(), key->modifiers());
  }

 private:
  TMainForm& form_;
};

// Ctrl with the wheel zooms at the pointer, the wheel alone scrolls by 20 pixels.
class TPageViewWheel : public QObject {
 public:
  TPageViewWheel(TMainForm& form, QObject* parent) : QObject(parent), form_(form) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    // The vertical turn wins; the horizontal one counts only when there is no vertical one. Only
    // the sign is used further on, so a fast turn in one event still makes one step.
    const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
    if (delta == 0) return true;
    // The filter sits on both the viewport and the paint box, so the event's own position may
    // belong to either. Going through global coordinates always gives the paint box's, which
    // DoLupe needs.
    const QPoint at = form_.PaintBox1->mapFromGlobal(wheel->globalPosition().toPoint());
    form_.PageViewWheel(delta > 0, wheel->modifiers(), at);
    // Consumed even when nothing moved; otherwise the scroll area would also scroll by its own
    // step.
    return true;
  }

 private:
  TMainForm& form_;
};

}  // namespace

void TMainForm::InstallPageViewInput() {
  InstallTypingHub();
  // The member pointer keeps a repeated call from adding a second filter. The filter is a child of
  // the widget it watches and is deleted with it.
  if (keyedit && !pageviewkeys_) {
    pageviewkeys_ = new TPageViewKeys(*this, keyedit);
    keyedit->installEventFilter(pageviewkeys_);
  }
  if (ScrollBox1 && !pageviewwheel_) {
    pageviewwheel_ = new TPageViewWheel(*this, ScrollBox1);
    ScrollBox1->viewport()->installEventFilter(pageviewwheel_);
    if (PaintBox1) PaintBox1->installEventFilter(pageviewwheel_);
  }
}

void TMainForm::SpeedButton1Click() { pageed->setValue(1); }
void TMainForm::SpeedButton2Click() {
  if (pageed->value() > 1) pageed->setValue(pageed->value() - 1);
}
// Without pages the count is 0, so the test fails and the edit stays at its minimum of 1.
void TMainForm::SpeedButton3Click() {
  if (pageed->value() < pages.Count()) pageed->setValue(pageed->value() + 1);
}
void TMainForm::SpeedButton4Click() { pageed->setValue(pages.Count()); }
void TMainForm::ZoomInClick() { zoomed->setValue(zoomed->value() + 25); }
// The spin edit's range catches the ends: from 20 % this asks for -5 and gets 1 %.
void TMainForm::ZoomOutClick() { zoomed->setValue(zoomed->value() - 25); }

void TMainForm::Zoom100ProcentExecute() {
  // The page number is taken before the zoom changes and written back afterwards. Writing a value
  // the edit already holds emits no signal, so PageEdChange may not run and the scroll position
  // has to be set explicitly.
  const double n = std::trunc(pageed->value());
  zoomed->setValue(100);
  pageed->setValue(n);
  SetScrollposToPage();
}

void TMainForm::ZoomHeightBtnClick() {
  const int32_t p = PageEdValue();
  if (p >= 1 && static_cast<uint32_t>(p) <= pages.Count()) {
    const TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p - 1));
    const int32_t state = PaintingState(page);
    const double n = std::trunc(pageed->value());
    const double dpi = ViewDpi();
    const TPageBox& b = page.pagebox;
    // In states 1 and 2 the page is painted with its axes swapped, so the box's x extent runs down
    // the view.
    const double along = state == 1 || state == 2 ? b.x2 - b.x1 : b.y2 - b.y1;
    // The page's height in pixels at 100 %, from 72 box units to the inch. 842 units at 96 dpi
    // give 1123; in a view 800 pixels high the zoom becomes (80000 - 1000) / 1123, about 70.35 %.
    const double e = std::nearbyint(along * dpi / 72);
    // The page fills the view's height less 10 pixels. A page without height keeps the zoom.
    if (e > 0) zoomed->setValue((ScrollBox1->viewport()->height() * 100.0 - 1000) / e);
    pageed->setValue(n);
    SetScrollposToPage();
  }
  HorzScrollBar->setValue(HorzScrollBar->maximum() / 2);
}

void TMainForm::RotateView(bool left) {
  viewrotation = TurnedViewRotation(viewrotation, left);
  // The cached bitmaps show the old rotation and must go before the repaint.
  DelAllPageBits();
  if (PaintBox1) PaintBox1->update();
}

void TMainForm::DoLupe(int32_t originalx, int32_t originaly, Qt::MouseButton button, bool acceptctrl,
                       Qt::KeyboardModifiers modifiers) {
  // Pointer position plus scroll position gives the point in the whole page strip, still measured
  // at the old zoom.
  const double x = originalx + HorzScrollBar->value(), y = originaly + VertScrollbar->value();
  const double old = zoomed->value();
  // The zoom at a point follows the window layout's range of 1 to 300 % only as far as the run-time
  // maximum allows: 30000 %.
  const bool out = button != Qt::LeftButton || ((modifiers & Qt::ControlModifier) && !acceptctrl);
  {
    // Keeps ZoomEdChange from running: its work is done below, together with the new scroll
    // position.
    const QSignalBlocker blocker(zoomed);
    zoomed->setValue(out ? old / 1.5 : old * 1.5);
  }
  // Read back rather than computed, since the spin edit rounds to two decimals and clamps: 100 /
  // 1.5 becomes 66.67. Scaling by the unrounded value would miss the zoom actually shown.
  const double now = zoomed->value();
  if (zoomshowed) {
    // Without the flag, a text change in Edit7 would run ZoomShowEdChange, which writes the
    // whole-number position back and turns 66.67 into 66.
    inchangezoom = true;
    zoomshowed->SetPosition(static_cast<int>(std::trunc(now)));
    zoomshowed->Increment = std::max(1, RoundNav(now / 10));
    inchangezoom = false;
  }
  const int32_t nx = RoundNav(x * now / old), ny = RoundNav(y * now / old);
  DelAllPageBits();
  DeHighlightAll();
  // Must precede the scroll bar writes, because a scroll bar clamps its value to the range it has
  // at that moment.
  CalcScrollRange();
  {
    const QSignalBlocker h(HorzScrollBar), v(VertScrollbar);
    // The point moves to the middle of the view, not back under the pointer. Strip x 600 going
    // from 100 to 150 % becomes 900; with a view 800 wide the bar is set to 500.
    HorzScrollBar->setValue(nx - ScrollBox1->viewport()->width() / 2);
    VertScrollbar->setValue(ny - ScrollBox1->viewport()->height() / 2);
  }
  ShowPageNumber();
  if (PaintBox1) PaintBox1->update();
}

void TMainForm::PageViewWheel(bool up, Qt::KeyboardModifiers modifiers, QPoint at) {
  // While PageEdChange is placing the view, wheel input is dropped so that it cannot disturb the
  // position.
  if (inpageedchange) return;
  if (modifiers & Qt::ControlModifier) {
    // The button only carries the direction. Ctrl is what started the zoom, so acceptctrl is true;
    // otherwise DoLupe would take Ctrl as a request to zoom out.
    DoLupe(at.x(), at.y(), up ? Qt::LeftButton : Qt::RightButton, true, modifiers);
    return;
  }
  QScrollBar* bar = (modifiers & Qt::ShiftModifier) ? HorzScrollBar : VertScrollbar;
  if (up && bar->value() > 0)
    bar->setValue(bar->value() - 20);
  else if (!up && bar->value() < bar->maximum())
    bar->setValue(bar->value() + 20);
}

bool TMainForm::keyeditKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  switch (key) {
    case Qt::Key_Escape:
      escapepressed = true;
      return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // The arrows travel on as 37 left, 38 up, 39 right and 40 down, the codes tested below and
      // passed to the nudge.
      const int32_t vk = key == Qt::Key_Left ? 37 : key == Qt::Key_Up ? 38 : key == Qt::Key_Right ? 39 : 40;
      const int32_t p = static_cast<int32_t>(std::trunc(pageed->value()));
      if (p >= 1 && static_cast<uint32_t>(p) <= pages.Count()) {
        TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p - 1));
        // selcomment counts from 1. A value of 0 or past the list means no selection, and the
        // arrow scrolls instead.
        if (page.annots && page.selcomment >= 1 && static_cast<uint32_t>(page.selcomment) <= page.annots->Count()) {
          NudgeSelectedComment(page, p, vk, ctrl);
          return true;
        }
      }
      if (inpageedchange) return true;
      QScrollBar* bar = vk == 38 || vk == 40 ? VertScrollbar : HorzScrollBar;
      if ((vk == 38 || vk == 37) && bar->value() >= 1) bar->setValue(bar->value() - 20);
      if ((vk == 40 || vk == 39) && bar->value() < bar->maximum()) bar->setValue(bar->value() + 20);
      return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const bool down = key == Qt::Key_PageDown;
      if (ctrl) {
        if (down && pageed->value() < pages.Count()) pageed->setValue(pageed->value() + 1);
        if (!down && pageed->value() > 1) pageed->setValue(pageed->value() - 1);
        return true;
      }
      if (inpageedchange) return true;
      // A screenful, less a strip that stays in sight: the scroll bar's large step of 120 pixels
      // was a tenth of a page at 100 %.
      const int step = std::max(VertScrollbar->pageStep(), ScrollBox1->viewport()->height() - 20);
      if (down) {
        VertScrollbar->setValue(VertScrollbar->value() + step);
      } else if (VertScrollbar->value() >= 1) {
        VertScrollbar->setValue(VertScrollbar->value() - step);
      } else if (pageed->value() > 1) {
        pageed->setValue(pageed->value() - 1);
        // PageEdChange has already placed the view for the new page. The range is recalculated
        // before its maximum is read, so that Page Up continues from the end of the range.
        CalcScrollRange();
        VertScrollbar->setValue(VertScrollbar->maximum());
      }
      return true;
    }
    case Qt::Key_Tab:
      // The next field of the page becomes the selected one.
      if (AnnotationForm) AnnotationForm->TabisPressed();
      // Consumed even without the form, or Tab would move the focus away from keyedit.
      return true;
    case Qt::Key_Delete: {
      // Deletes the selected annotations of the property window's page; without one, the
      // selected objects.
      bool any = false;
      const int32_t p = AnnotationForm ? AnnotationForm->lastatvicecommentpage : 0;
      if (p >= 1 && static_cast<uint32_t>(p) <= pages.Count() && pages[static_cast<uint32_t>(p - 1)].annots) {
        const TDynaArray<TComment>& coms = *pages[static_cast<uint32_t>(p - 1)].annots;
        for (uint32_t i = 0; i < coms.Count() && !any; ++i) any = coms[i].selected;
      }
      if (any) {
        AnnotationForm->DelComBtnClick();
        return true;
      }
      bool objects = false;
      for (uint32_t i = 0; i < texte.Count() && !objects; ++i) objects = texte[i].selected;
      // With nothing selected, Delete stays an editing key for keyedit.
      if (!objects) return false;
      DelSelectedObjects();
      PruefeObObjekteAusgewaehlt();
      return true;
    }
    case Qt::Key_C:
    case Qt::Key_Z:
    case Qt::Key_V:
    case Qt::Key_P: {
      if (!ctrl) return false;
      // The commands that exist run through their actions.
      const char* name = key == Qt::Key_C   ? "EditCopy1"
                         : key == Qt::Key_Z ? "EditUndogobacktothesavedstate1"
                         : key == Qt::Key_V ? "EditPaste1"
                                            : "FilePrint1";
      // A missing or disabled action does nothing, yet the key is still consumed, so the edit's
      // own copy, paste or undo does not step in.
      if (QAction* action = Act(QString::fromLatin1(name)); action && action->isEnabled()) action->trigger();
      return true;
    }
    default:
      return false;
  }
}

void TMainForm::NudgeSelectedComment(TPageRec& page, int32_t pagenr, int32_t vk, bool ctrl) {
  // The caller has checked that annots exists and that selcomment lies within it; nothing is
  // checked again here.
  TComment& c = (*page.annots)[static_cast<uint32_t>(page.selcomment - 1)];
  if (c.kind == 7 && Checked(Act(QStringLiteral("FixFormFieldPosition")), false)) return;
  const bool grid = Checked(UseFormGridCheck, false);
  const double gridwidth = GridWidthForm && GridWidthForm->GridInEd ? GridWidthForm->GridInEd->value() : 0.1;
  // The step is in inches. With Ctrl it is one screen pixel: at 96 dpi and 200 % that is 1/192
  // inch. Otherwise it is the grid width, or one millimetre without a grid.
  const double step = ctrl ? 1.0 / ViewDpi() * 100 / zoomed->value() : grid ? gridwidth : 1 / 25.39995;
  const int32_t moved = NudgeRect(vk, page.rotate, step, c.x1, c.y1, c.x2, c.y2);
  // A grid of no width moves without snapping.
  if (!ctrl && grid && moved == 1) {
    // Only the axis that moved is snapped, so an off-grid position on the other axis survives.
    c.x1 = SnapToGrid(c.x1, gridwidth);
    c.x2 = SnapToGrid(c.x2, gridwidth);
  } else if (!ctrl && grid && moved == 2) {
    c.y1 = SnapToGrid(c.y1, gridwidth);
    c.y2 = SnapToGrid(c.y2, gridwidth);
  }
  c.comchanged = true;
  SaveForUndo(pagenr);
  // The move is a change of the document: closing must ask before it is lost.
  SetStateToModified();
  page.repaintneeded = true;
  if (PaintBox1) PaintBox1->update();
}

void TMainForm::Rulers1Execute() {
  const bool on = Rulers1 && Rulers1->isChecked();
  if (!TRuler || !LRuler || !ScrollBox1) return;
  TRuler->setVisible(on);
  LRuler->setVisible(on);
  PlaceRulers();
  if (PaintBox1) PaintBox1->update();
}

void TMainForm::PlaceRulers() {
  if (!TRuler || !LRuler || !ScrollBox1) return;
  // Over the view's top and left edges: changing the view's size here would repaint it while
  // the caller may be painting.
  const QRect view = ScrollBox1->viewport()->geometry();
  TRuler->setGeometry(view.left(), view.top(), view.width(), 33);
  // Starts below the top ruler's 33 pixels so the two do not overlap; a view lower than that gives
  // height 0 instead of a negative one.
  LRuler->setGeometry(view.left(), view.top() + 33, 33, std::max(0, view.height() - 33));
  // The viewport is a sibling inside the scroll box and could otherwise cover the rulers.
  TRuler->raise();
  LRuler->raise();
}

void TMainForm::PaintRuler(QPainter& painter, QWidget* ruler, bool horizontal) {
  const int32_t w = ruler->width(), h = ruler->height();
  const int32_t dpi = ViewDpi();
  const int32_t p = PageEdValue();
  int32_t c = 5;
  if (p >= 1 && static_cast<uint32_t>(p) <= pages.Count())
    c = horizontal ? pages[static_cast<uint32_t>(p - 1)].paintposx : pages[static_cast<uint32_t>(p - 1)].paintposy;
  // u is the number of scale units to the inch: tenths of an inch, or millimetres.
  const bool inches = CurrentLanguage() == 0 && !Checked(LanguageEnglish2, false);
  const double u = inches ? 10 : 25.39995f;
  // At least one pixel each way, since a painter cannot open an empty image.
  QImage work(std::max(1, w), std::max(1, h), QImage::Format_RGB32);
  work.fill(Qt::white);
  QPainter q(&work);
  q.setPen(Qt::black);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSize(10);
  q.setFont(font);
  if (horizontal) {
    q.drawRect(0, 0, w - 1, h - 1);
    for (const TRulerTick& t : RulerTicks(w, w, -c, u, dpi, zoomed->value(), true)) {
      if (t.kind == 0) {
        q.drawLine(t.pos, 0, t.pos, h - 1);
        q.drawText(t.pos + 1, 1 + q.fontMetrics().ascent(), QString::number(t.label));
      } else {
        // Unlabelled ticks hang from the lower edge. With a height of 33 they start at 21, or at
        // 24 for kind 2, and end at 32.
        q.drawLine(t.pos, h - h / 3 - 1 + (t.kind == 2 ? 3 : 0), t.pos, h - 1);
      }
    }
  } else {
    q.drawLine(w - 1, 0, w - 1, h - 1);
    q.drawLine(w - 1, h - 1, 0, h - 1);
    q.drawLine(0, h - 1, 0, 0);
    for (const TRulerTick& t : RulerTicks(h, h - 1, -c, u, dpi, zoomed->value(), false)) {
      if (t.kind == 0) {
        q.drawLine(0, t.pos, w - 1, t.pos);
        q.drawText(1, t.pos + q.fontMetrics().ascent(), QString::number(t.label));
      } else {
        q.drawLine(w - w / 3 - 1 + (t.kind == 2 ? 3 : 0), t.pos, w - 1, t.pos);
      }
    }
  }
  q.end();
  painter.drawImage(0, 0, work);
  // White combined by exclusive-or inverts what lies beneath, so the position line shows on both
  // paper and ticks, and drawing it a second time restores the ruler.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.setPen(Qt::white);
  if (horizontal)
    painter.drawLine(oldrulx, 0, oldrulx, h);
  else
    painter.drawLine(0, oldruly, w, oldruly);
}

}  // namespace vellumor
