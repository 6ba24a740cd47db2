#include <QDoubleSpinBox>
#include <QObject>
#include <QScrollBar>
#include <memory>
#include <unordered_map>

#include "app/MainForm.h"
#include "render/PaintBox.h"
#include "render/PaintedFrames.h"

namespace vellumor {

namespace {

// What the frames of a paint depend on: the view's scale, turn, place and size.
struct TPaintedView {
  bool valid = false;
  int32_t page = 0, dpi = 0, rotation = 0, hscroll = 0, vscroll = 0, width = 0, height = 0;
  double zoom = 0;

  bool operator==(const TPaintedView&) const = default;
};

TPaintedView& LastPainted(TMainForm& form) {
  static std::unordered_map<const TMainForm*, TPaintedView> views;
  auto [it, added] = views.try_emplace(&form);
  if (added) {
    const TMainForm* key = &form;
    QObject::connect(&form, &QObject::destroyed, [key] { views.erase(key); });
  }
  return it->second;
}

TPaintedView ViewNow(TMainForm& form, int32_t nr) {
  TPaintedView v;
  if (nr < 1 || static_cast<uint32_t>(nr) > form.pages.Count() || !form.PaintBox1) return v;
  const TPageRec& page = form.pages[static_cast<uint32_t>(nr - 1)];
  if (!page.interpreted || page.repaintneeded) return v;
  v.valid = true;
  v.page = nr;
  v.dpi = form.ViewDpi();
  v.zoom = form.zoomed ? form.zoomed->value() : 100.0;
  v.rotation = form.viewrotation;
  v.hscroll = form.HorzScrollBar ? form.HorzScrollBar->value() : 0;
  v.vscroll = form.VertScrollbar ? form.VertScrollbar->value() : 0;
  v.width = form.PaintBox1->width();
  v.height = form.PaintBox1->height();
  return v;
}

}  // namespace

void NotePaintedFrames(TMainForm& form, int32_t nr) {
  TPaintedView& last = LastPainted(form);
  last = TPaintedView{};
  if (nr != form.PageEdValue()) return;
  // The paint has just ended: the page owes no repaint.
  last = ViewNow(form, nr);
}

bool PaintedFramesCurrent(TMainForm& form, int32_t nr) {
  if (nr != form.PageEdValue()) return false;
  const TPaintedView now = ViewNow(form, nr);
  if (!now.valid || !(now == LastPainted(form))) return false;
  // Paths and pictures get their frames from their geometry when selected; a text run only from
  // a paint: a run of a new interpretation has none (selected again it has the unknown frame,
  // selected anew no screen rectangle).
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const ttext& o = form.texte[i];
    if (o.page != nr || !o.selected || o.objtyp != kObjText) continue;
    const TScreenRect& r = o.screenrre;
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) return false;
    const TTextMarkInt& m = o.selectedhhrect;
    for (int32_t c : {m.x1, m.y1, m.x2, m.y2, m.x3, m.y3, m.x4, m.y4})
      if (c >= 99999999 || c <= -99999999) return false;
  }
  return true;
}

}  // namespace vellumor
