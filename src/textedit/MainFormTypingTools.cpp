// Where typing starts: the text tools' press and release on the page view, the double click on
// empty space or on a selected run, and the commands of the Text menu.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

#include "app/AddTextForm.h"
#include "app/MainForm.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::StartCaretMarking(int32_t X, int32_t Y, bool thencaret) {
  FlushTypingUndo();
  SetCursorpage(static_cast<int32_t>(std::trunc(pageed ? pageed->value() : 0)));
  texteditmarking = true;
  textmarkingsx = textmarkingsx2 = X;
  textmarkingsy = textmarkingsy2 = Y;
  DestroyCaret();
  cursorobj = -1;
  // The painter puts the caret on the character under the point.
  if (PaintBox1) PaintBox1->repaint();
  if (!thencaret || cursorobj == -1) return;
  gotocursorobj();
  // The frame of the block clicked into, unless the double click asked to keep the page's.
  if (donotfindmaxthenexttimepage == cursorpage && donotfindmaxthenexttimepage != 0)
    donotfindmaxthenexttimepage = 0;
  else if (renderedcursorobj >= 0)
    FindMaxx(false, renderedcursorobj, false, 0, 0, 0, 0);
  CalcAndSetNewCursorPos(false);
  SaveForUndo(cursorpage);
}

void TMainForm::DirectTextEntry(int32_t X, int32_t Y) {
  FlushTypingUndo();
  if (!ExistOneFont() || !AddTextForm) return;
  AddTextForm->Memo1->clear();
  AddTextForm->PasteinBackCheck->setChecked(false);
  const int32_t p = static_cast<int32_t>(std::trunc(pageed->value()));
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p - 1));
  cursorPaintBoxPos = page.paintposx;
  cursorPaintBoxPosY = page.paintposy;
  cursorhorzscrollpos = HorzScrollBar ? HorzScrollBar->value() : 0;
  cursorvertscrollpos = VertScrollbar ? VertScrollbar->value() : 0;
  cursorPaintBoxheight = page.pixheight;
  cursorPaintBoxwidth = page.pixwidth;
  AddTextNow(X, Y, page.pixheight, 0, 0, 1.0f);
  InterpretPageAgain(p - 1);
  page.repaintneeded = true;
  if (PaintBox1) PaintBox1->repaint();
  SetCursorpage(p);
  FindMaxx(true, -1, false, 72, 72, 0, 0);
  // The new run is the page's last text run (the block was written behind everything).
  int32_t last = -1;
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (texte[i].page == p && texte[i].objtyp == kObjText) last = static_cast<int32_t>(i);
  if (last < 0) return;
  SetCursorobj(TellMeCursorObjNr(last), false);
  gotocursorobj();
  if (FreeTextEditOneObject) FreeTextEditOneObject->setChecked(false);
  SetCursorpos(-1, false);
  nexttimenokeyeditsetfocus = true;
  if (ScrollBox1) ScrollBox1->setFocus(Qt::OtherFocusReason);
  CalcAndSetNewCursorPos(false);
  if (PaintBox1) PaintBox1->repaint();
  SaveForUndo(cursorpage);
}

void TMainForm::SplitAtRelease() {
  texteditmarking = false;
  if (cursorobj >= 0 && cursorpage >= 1) {
    float dx = 0, dy = 0;
    const int32_t keep = PageEdValue();
    if (pageed && keep != cursorpage) pageed->setValue(cursorpage);
    SplitTextObject(cursorpage, cursorobj, cursorpos, true, dx, dy);
  }
  if (keyedit) keyedit->setFocus(Qt::OtherFocusReason);
  DestroyCaret();
}

bool TMainForm::DoubleClickTyping() {
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return false;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p - 1));
  int32_t n = 0, sel = -1;
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (texte[i].page == p && texte[i].selected) {
      if (sel < 0) sel = static_cast<int32_t>(i);
      ++n;
    }
  // The double click's first press was where the pointer is.
  const QPoint at = lastpresspoint - QPoint(page.paintposx, page.paintposy);
  if (n == 1 && texte[static_cast<uint32_t>(sel)].objtyp == kObjText) {
    // A double click on the one selected run edits it; the frame stays when the point is in it.
    const double k = ViewDpi() / 72.0 * (zoomed ? zoomed->value() : 100.0) / 100;
    if (maxflowx2 * k <= at.x() && at.x() <= maxflowx * k && maxflowy2 * k <= at.y() && at.y() <= maxflowy * k)
      donotfindmaxthenexttime = true;
    texte[static_cast<uint32_t>(sel)].selected = false;
    if (FreeTextEditOneObject) FreeTextEditOneObject->setChecked(true);
    needtodeactivatetextmarking = true;
    return true;
  }
  if (n != 0 || !Zeiger1Btn || !Zeiger1Btn->isChecked()) return false;
  if (!AddTextForm) return false;
  AddTextForm->Memo1->clear();
  AddTextForm->PasteinBackCheck->setChecked(false);
  const int32_t W = page.pixwidth, H = page.pixheight, x = at.x(), y = at.y();
  int32_t X = x, Y = y;
  switch (PaintingState(page)) {
    case 1: X = W - y - 1, Y = x - H + W; break;
    case 2: X = y, Y = W - x - 1; break;
    case 3: X = W - x - 1, Y = H - y - 1; break;
    default: break;
  }
  DirectTextEntry(X, Y);
  return true;
}

void TMainForm::Splittextobject1Click() {
  if (QAction* a = Act(QStringLiteral("Splittextobject1"))) ToolCommand(a);
}

}  // namespace vellumor
