// Text marking while the user drags a rectangle over a page, and the text-flow margin lines of
// the caret page: steps of PaintPage after the page content. A marking takes the rest of every
// line but the last and the start of every line but the first, as text selections read.
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/MainForm.h"
#include "render/CharacterBoxGeometry.h"

namespace vellumor {

namespace {

int32_t R(double x) { return static_cast<int32_t>(std::clamp(std::nearbyint(x), -1e8, 1e8)); }

bool Horizontal(float alpha) { return alpha == 0 || alpha == 180 || alpha == -180; }

}  // namespace

std::vector<TMainForm::TCharBox> TMainForm::CharacterBoxes(const ttext& o, double f, int32_t h, float x1, float y1) {
  std::vector<TCharBox> boxes;
  ForEachCharacterBox(o, f, h, x1, y1, [&boxes](int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t index) {
    boxes.push_back(TCharBox{left, top, right, bottom, index});
  });
  return boxes;
}

void TMainForm::PaintTextMarking(gdi::TCanvas& canvas, int32_t thepage, double f, int32_t w, int32_t h, float x1,
                                 float y1, int32_t dpi, float thezoom, int32_t paintx, int32_t painty) {
  if (!textmarking && !texteditmarking) return;
  // A marking's points are pixels of the page it was pressed on, the current one: another page
  // in view neither shows it nor replaces its marks.
  if (textmarking && !texteditmarking && thepage != PageEdValue()) return;
  textmark.Clear();
  const int32_t ml = std::min(textmarkingsx, textmarkingsx2), mr = std::max(textmarkingsx, textmarkingsx2);
  const int32_t mt = std::min(textmarkingsy, textmarkingsy2), mb = std::max(textmarkingsy, textmarkingsy2);
  float etop = 9999999, ebottom = -9999999;
  canvas.SelectClipRgn(nullptr);
  // The lines the marking touches; a block marking and a caret click take only what lies inside.
  if (!Checked(Act(QStringLiteral("TextBlockmode1")), false) && !texteditmarking)
    for (uint32_t i = 0; i < texte.Count(); ++i) {
      const ttext& o = texte[i];
      if (o.page != thepage) continue;
      for (const TCharBox& b : CharacterBoxes(o, f, h, x1, y1))
        if (b.top <= mb && b.bottom >= mt) {
          etop = std::min(etop, static_cast<float>(b.top));
          ebottom = std::max(ebottom, static_cast<float>(b.bottom));
        }
    }
  const bool split = Checked(Act(QStringLiteral("Splittextobject1")), false);
  if (!split && texteditmarking && cursorpage != thepage) return;
  int32_t objnr = -1;
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    const ttext& o = texte[i];
    if (o.page != thepage) continue;
    ++objnr;
    if (o.objtyp != kObjText) continue;
    const bool horizontal = Horizontal(o.alpha);
    const float descent = o.textobj ? std::abs(o.textobj->descent) / 1000 : 0;
    for (TCharBox b : CharacterBoxes(o, f, h, x1, y1)) {
      // Over several lines: the rest of every line but the last, the start of every line but
      // the first.
      const bool before = b.left <= mr || (horizontal && b.top >= etop && b.bottom < ebottom);
      const bool after = b.right >= ml || (horizontal && b.top > etop && b.bottom <= ebottom);
      if (!before || !after || !(b.top <= mb && b.bottom >= mt)) continue;
      // Down by the descent, then a twentieth of the height more above and below.
      const int32_t height = b.bottom - b.top;
      b.top += R(height * descent);
      b.bottom += R((b.bottom - b.top) * descent);
      const int32_t grow = (b.bottom - b.top) / 20;
      b.top -= grow;
      b.bottom += grow;
      if (texteditmarking) {
        PlaceCaretOnCharacter(b, thepage, objnr, i, ml, paintx, painty, w, h);
        continue;
      }
      canvas.FillRect(b.left, b.top, b.right, b.bottom, gdi::RGB(0, 0, 255));
      if (TTextMark* m = textmark.Add()) {
        const double k = 100.0 / dpi / thezoom;
        m->x1 = static_cast<float>(b.left * k), m->y1 = static_cast<float>(b.top * k);
        m->x2 = static_cast<float>(b.right * k), m->y2 = static_cast<float>(b.top * k);
        m->x3 = static_cast<float>(b.left * k), m->y3 = static_cast<float>(b.bottom * k);
        m->x4 = static_cast<float>(b.right * k), m->y4 = static_cast<float>(b.bottom * k);
      }
    }
  }
}

void TMainForm::PlaceCaretOnCharacter(const TCharBox& b, int32_t thepage, int32_t objnr, uint32_t listindex,
                                      int32_t markleft, int32_t paintx, int32_t painty, int32_t w, int32_t h) {
  const bool split = Checked(Act(QStringLiteral("Splittextobject1")), false);
  SetCursorobj(split ? static_cast<int32_t>(listindex) : objnr, false);
  cursorPaintBoxPos = paintx;
  cursorPaintBoxPosY = painty;
  cursorhorzscrollpos = HorzScrollBar ? HorzScrollBar->value() : 0;
  cursorvertscrollpos = VertScrollbar ? VertScrollbar->value() : 0;
  const TPageRec* page =
      thepage >= 1 && static_cast<uint32_t>(thepage) <= pages.Count() ? &pages[static_cast<uint32_t>(thepage - 1)] : nullptr;
  const bool turned = page && (page->rotate == 90 || page->rotate == 270);
  cursorPaintBoxwidth = turned ? h : w;
  cursorPaintBoxheight = turned ? w : h;
  // The text-flow limits are measured by the text editor when it places the caret; one skip
  // was asked for this page.
  if (donotfindmaxthenexttime) {
    donotfindmaxthenexttime = false;
    donotfindmaxthenexttimepage = cursorpage;
  }
  if (ScrollBox1) ScrollBox1->setFocus(Qt::OtherFocusReason);
  lastcarethei = R(b.bottom - b.top + 1);
  CreateCaret(2, lastcarethei);
  SetCursorpage(thepage);
  // A click left of the character's middle puts the caret before it, else after it.
  const bool leftside = (b.left + b.right) / 2.0 > markleft;
  SetCaretPosRotated((leftside ? b.left : b.right) + paintx, b.top + painty, lastcarethei, true);
  SetCursorpos(leftside ? b.index - 2 : b.index - 1, false);
  ShowCaret();
}

void TMainForm::PaintFlowMargins(gdi::TCanvas& canvas, int32_t thepage, double f, int32_t w, int32_t h,
                                 bool visiblemode) {
  if (!(ScrollBox1 && ScrollBox1->hasFocus() && cursorpage == thepage)) {
    lastpaintwashilight = false;
    return;
  }
  lastpaintwashilight = true;
  const int32_t sx = visiblemode ? divx : 0, sy = visiblemode ? divy : 0;
  canvas.SetPen(gdi::RGB(255, 0, 0), 1);
  canvas.SetPenStyle(gdi::PenStyle::Solid);
  auto vertical = [&](int32_t x) {
    canvas.MoveTo(x + sx, 0);
    canvas.LineTo(x + sx, h);
  };
  auto across = [&](int32_t y) {
    canvas.MoveTo(0, y + sy);
    canvas.LineTo(w, y + sy);
  };
  const int32_t a = R(maxflowx * f), b = R(maxflowx2 * f), c = R(maxflowy * f), d = R(maxflowy2 * f);
  vertical(a);
  vertical(a + 2);
  vertical(b);
  vertical(b - 2);
  across(c);
  across(c + 2);
  across(d);
  across(d + 2);
}

}  // namespace vellumor
