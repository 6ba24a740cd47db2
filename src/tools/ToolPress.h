// What the creation tools' presses share: the checked actions, the press in page units, the view
// scale of a page and the commit fields the object rewriters read.
#pragma once

#include <QAction>
#include <QString>
#include <cmath>
#include <cstdint>

#include "app/MainForm.h"
#include "interaction/PressContext.h"
#include "objectedit/ObjectCommits.h"

namespace vellumor::tools {

inline bool IsOn(const TMainForm& f, const char* name) {
  const QAction* a = f.Act(QString::fromLatin1(name));
  return a && a->isChecked();
}

// The press in page units from the lower-left corner of the page bitmap.
inline float UnitsX(const TMainForm::TPressContext& pc) {
  return static_cast<float>(static_cast<double>(pc.X) * 100 / pc.zoom * 72 / pc.dpi);
}
inline float UnitsY(const TMainForm::TPressContext& pc) {
  return static_cast<float>(static_cast<double>(pc.H - pc.Y - 1) * 100 / pc.zoom * 72 / pc.dpi);
}

// A pixel rectangle the painter set (an unset one keeps 99999999 / -99999999).
inline bool RectIsSet(const TScreenRect& r) {
  return r.left != 99999999 && r.top != 99999999 && r.right != -99999999 && r.bottom != -99999999;
}

// Page pixels of page nr (from 1) in page units, as the view shows them now.
inline TViewScale ViewScaleOf(TMainForm& f, int32_t nr) {
  TViewScale v;
  v.dpi = std::max(1, f.ViewDpi());
  v.zoom = f.zoomed && f.zoomed->value() > 0 ? f.zoomed->value() : 100;
  if (nr >= 1 && static_cast<uint32_t>(nr) <= f.pages.Count()) {
    const TPageRec& p = f.pages[static_cast<uint32_t>(nr - 1)];
    v.height = p.pixheight;
    v.x0 = p.pagebox.x1;
    v.y0 = p.pagebox.y1;
  }
  return v;
}

// The form's drag fields as the rewriters take them, for page nr.
inline TCommitFields DragFieldsOf(TMainForm& f, int32_t nr) {
  TCommitFields c;
  c.dragdibnr = f.dragdibnr;
  c.dragpicstartpos = f.dragpicstartpos;
  c.dragpicendpos = f.dragpicendpos;
  c.dragpicstartx = f.dragpicstartx;
  c.dragpicstarty = f.dragpicstarty;
  c.dragpiczoom = f.dragpiczoom;
  c.dragtextfromobj = f.dragtextfromobj;
  c.dragtextfrompos = f.dragtextfrompos;
  c.dragtextendpos = f.dragtextendpos;
  c.dragtextstartx = f.dragtextstartx;
  c.dragtextendx = f.dragtextendx;
  c.dragtextstarty = f.dragtextstarty;
  c.dragtextendy = f.dragtextendy;
  c.dragtextmovex = f.dragtextmovex;
  c.dragtextmovey = f.dragtextmovey;
  c.dragtextrre = f.dragtextrre;
  c.view = ViewScaleOf(f, nr);
  return c;
}

}  // namespace vellumor::tools
