// The text caret of the page view. The view draws it itself: a bar 2 pixels wide inverted over
// the page (XOR, so it shows on any colour), blinking on a timer at the platform's cursor flash
// rate. Show and hide calls nest as the system caret's do: it shows once every hide is undone.
// Its place is kept in page pixels of the caret page, so it follows that page when the view
// scrolls, and turns with the page's painting state.
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "app/MainForm.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

void UpdateCaretRect(QWidget* view, const QRect& r) {
  if (!view || r.isEmpty()) return;
  CaretPaintRegion() += r;
  view->update(r);
}

}  // namespace

QRegion& CaretPaintRegion() {
  static QRegion region;
  return region;
}

void TMainForm::CreateCaret(int32_t w, int32_t h) {
  if (caret.created && CaretVisible()) UpdateCaretRect(PaintBox1, caret.screen);
  caret = TViewCaret{};
  caret.created = true;
  caret.width = std::max(1, w);
  caret.height = std::max(1, h);
  caret.hidden = 1;  // a new caret is hidden until shown
  if (!carettimer) {
    carettimer = new QTimer(this);
    connect(carettimer, &QTimer::timeout, this, [this] {
      caret.phase = !caret.phase;
      UpdateCaretRect(PaintBox1, caret.screen);
    });
  }
  // A flash time of 0 or less means a caret that does not blink.
  const int flash = QApplication::cursorFlashTime();
  carettimer->stop();
  if (flash > 0) carettimer->start(flash / 2);
}

void TMainForm::DestroyCaret() {
  if (carettimer) carettimer->stop();
  const QRect was = caret.screen;
  const bool shown = caret.created && caret.hidden == 0;
  caret = TViewCaret{};
  if (shown) UpdateCaretRect(PaintBox1, was);
}

void TMainForm::ShowCaret() {
  if (!caret.created || caret.hidden == 0) return;
  if (--caret.hidden == 0) {
    caret.phase = true;
    UpdateCaretRect(PaintBox1, CaretScreenRect());
  }
}

void TMainForm::HideCaret() {
  if (!caret.created) return;
  if (caret.hidden++ == 0) UpdateCaretRect(PaintBox1, caret.screen);
}

bool TMainForm::CaretVisible() const {
  return caret.created && caret.hidden == 0 && cursorpage >= 1 && static_cast<uint32_t>(cursorpage) <= pages.Count();
}

QRect TMainForm::CaretScreenRect() const {
  if (!caret.created || cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count()) return {};
  const TPageRec& page = pages[static_cast<uint32_t>(cursorpage - 1)];
  const QRect& r = caret.pagerect;
  const int32_t W = page.pixwidth, H = page.pixheight;
  // Page pixels (unturned) to the turned page's pixels, as the view output turns the page.
  QRect t;
  switch (page.paintrotindex) {
    case 1:  // the top edge on the left
      t = QRect(QPoint(r.top(), W - 1 - r.right()), QPoint(r.bottom(), W - 1 - r.left()));
      break;
    case 2:  // the top edge on the right
      t = QRect(QPoint(H - 1 - r.bottom(), r.left()), QPoint(H - 1 - r.top(), r.right()));
      break;
    case 3:
      t = QRect(QPoint(W - 1 - r.right(), H - 1 - r.bottom()), QPoint(W - 1 - r.left(), H - 1 - r.top()));
      break;
    default:
      t = r;
      break;
  }
  return t.translated(page.paintposx, page.paintposy);
}

// The marking's anchor follows the caret unless Shift is held or select-all runs; a new page
// always collapses it.
void TMainForm::SetCursorobj(int32_t x, bool) {
  cursorobj = x;
  if (!inselectall && !(TypingKeys() & Qt::ShiftModifier)) {
    cursorobj2 = x;
    cursorpos2 = cursorpos;
  }
}

void TMainForm::SetCursorpos(int32_t x, bool) {
  if (!inselectall && !(TypingKeys() & Qt::ShiftModifier)) {
    cursorpos2 = x;
    cursorobj2 = cursorobj;
  }
  cursorpos = x;
}

void TMainForm::SetCursorpage(int32_t x) {
  cursorpos2 = cursorpos;
  cursorobj2 = cursorobj;
  cursorpage = x;
}

void TMainForm::SetCaretPosRotated(int32_t caretx, int32_t carety, int32_t carethei, bool) {
  if (!caret.created) return;
  const bool shown = caret.hidden == 0;
  if (shown) UpdateCaretRect(PaintBox1, caret.screen);
  caret.height = std::max(1, carethei);
  // Kept relative to the caret page's placement, so it moves with the page.
  caret.pagerect =
      QRect(caretx - cursorPaintBoxPos, carety - cursorPaintBoxPosY, caret.width, caret.height);
  caret.phase = true;
  caret.screen = CaretScreenRect();
  if (shown) UpdateCaretRect(PaintBox1, caret.screen);
}

void TMainForm::CalcAndSetNewCursorPos(bool hidden) {
  int32_t x = 0, y = 0, h = 0;
  if (CalcNewCursorPos(x, y, h)) SetNewCursorPos(hidden, x, y, h);
}

void TMainForm::BeendeTextEditieren() {
  DestroyCaret();
  if (keyedit) keyedit->setFocus(Qt::OtherFocusReason);
}

}  // namespace vellumor
