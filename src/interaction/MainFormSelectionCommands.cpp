// Commands on the selection: selecting by the fill colour, and the translucent highlight over an
// object.
#include <QAction>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <cmath>
#include <cstdlib>

#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "interaction/HitTests.h"
#include "interaction/PointerMove.h"
#include "render/PaintBox.h"

namespace vellumor {

// Selects the objects of the current page whose colour is close to the chosen fill colour, and
// paints the translucent highlight used for marks. Colours are compared per channel with red in
// the lowest byte, and a difference below 10 matches, so 200 accepts 191 to 209. The command
// clears the old selection, applies the selection filter, gives each match its frame and then
// repaints the view in use.
bool ColorsMatch(uint32_t a, QColor c) {
  return std::abs(static_cast<int>(a & 0xFF) - c.red()) < 10 &&
         std::abs(static_cast<int>((a >> 8) & 0xFF) - c.green()) < 10 &&
         std::abs(static_cast<int>((a >> 16) & 0xFF) - c.blue()) < 10;
}

void TMainForm::SelectFillColorBtnExecute() {
  const double nr = pageed ? std::nearbyint(pageed->value()) : 0;
  if (nr < 1 || nr > static_cast<double>(pages.Count())) return;
  const int32_t p = static_cast<int32_t>(nr);
  apage = &pages[static_cast<uint32_t>(p - 1)];
  DeHighlightAll();
  for (uint32_t i = 0; i < texte.Count(); ++i) texte[i].selected = false;
  const uint32_t kinds = SelectionFilterKinds();
  const QColor c = Shape2 ? Shape2->Brush().Color : QColor(Qt::black);
  // Pixels per page unit: 96 dpi at 150 percent gives 96 * 150 / 7200 = 2.
  const double s = ViewDpi() * (zoomed ? zoomed->value() : 100.0) / 7200.0;
  const float M = apage->pagebox.x1, N = apage->pagebox.y1;
  for (uint32_t i = texte.Count(); i-- > 0;) {
    ttext& o = texte[i];
    if (o.page != p || !ColorsMatch(o.col2, c)) continue;
    if (o.objtyp == kObjText && (kinds & 1)) {
      // The toggle amounts to selecting, because the flags were cleared above and the loop visits
      // an entry once.
      o.selected = !o.selected;
      globalrrepage = p;
      o.selectedhhrect = RectToTextmark(o.screenrre);
    } else if (o.objtyp == kObjPath && (kinds & 2) && o.fill != 0) {
      if (o.saveclippath || o.restoreclippath) {
        o.selected = !o.selected;
        continue;
      }
      float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
      bool drawn = false;
      for (uint32_t k = 0; o.path && k < o.path->Count(); ++k) {
        const TPathPoint& q = (*o.path)[k];
        if (!q.drawn) continue;
        drawn = true;
        // The bounds take in line ends but not the control points of curves. A path without a
        // drawn segment keeps the start values and is left out below.
        x0 = std::min({x0, q.x1, q.x2}), x1 = std::max({x1, q.x1, q.x2});
        y0 = std::min({y0, q.y1, q.y2}), y1 = std::max({y1, q.y1, q.y2});
      }
      if (!drawn) continue;
      x0 -= M, x1 -= M, y0 -= N, y1 -= N;
      if (x0 == x1) x0 -= 1, x1 += 1;
      if (y0 == y1) y0 -= 1, y1 += 1;
      o.selected = !o.selected;
      globalrrepage = p;
      const int32_t H = glpaintbox1height;
      o.selectedhhrect = RectToTextmark(TScreenRect{SatRound(x0 * s), H - SatRound(y0 * s), SatRound(x1 * s),
                                                    H - SatRound(y1 * s)});
    }
  }
  PruefeObObjekteAusgewaehlt();
  if (PageControl2 && PageControl2->currentIndex() == 2)
    PaintBox2Paint();
  else if (PaintBox1)
    RepaintPageView(PaintBox1);
}

void TMainForm::HighLightRect(gdi::TCanvas& canvas, const TTextMarkInt& m) {
  HighLightMarkColor(canvas, m, 65535);
}

void TMainForm::HighLightMarkColor(gdi::TCanvas& canvas, const TTextMarkInt& m, uint32_t color) {
  try {
    gdi::TGraphics g(canvas);
    g.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
    gdi::TGraphicsPath path;
    auto f = [](int32_t v) { return static_cast<float>(v); };
    // Corners in text-mark order: upper left, upper right, lower left, lower right.
    path.AddLine(f(m.x1), f(m.y1), f(m.x2), f(m.y2));
    // The outline goes 1, 2, 4, 3, because the mark stores its lower corners from left to right;
    // in stored order the sides would cross.
    path.AddLine(f(m.x2), f(m.y2), f(m.x4), f(m.y4));
    path.AddLine(f(m.x4), f(m.y4), f(m.x3), f(m.y3));
    path.CloseFigure();
    g.FillPath(color, 128, path);
  } catch (const std::exception&) {
    // the highlight is missing
  }
}

}  // namespace vellumor
