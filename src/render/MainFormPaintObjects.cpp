// Painting a list of page objects: the objects of a Type3 glyph procedure now, later those of
// pages, forms, patterns and appearances. Objects are painted one after another in list order,
// so later ones cover earlier ones.
//
// Paths go through the GDI+ stand-in with antialiasing; their clip ("W", "W*") narrows the
// graphics object's clip, which the save and restore entries push and pop, so it clips the
// paths that follow. Text runs go to OutText by their rendering mode; the text clip of modes 4
// to 7 and the GDI clip of text are not kept yet. Pictures, forms and the transparency layers
// are painted by the page painter when it comes.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "app/MainForm.h"
#include "platform/gdi/Canvas.h"
#include "render/BitmapPart.h"

namespace vellumor {

namespace {

int32_t Rnd(double x) {
  if (!std::isfinite(x)) return 0;
  return static_cast<int32_t>(std::nearbyint(std::clamp(x, -1e9, 1e9)));
}

// The state of one run of PaintFormXObject.
struct TPaintRun {
  TMainForm& form;
  gdi::TCanvas& canvas;
  gdi::TGraphics& graphics;
  TBitmapPart* bit;
  float f;      // pixels per page unit
  int32_t dpi;  // the view's resolution the factor comes from
  float thezoom;
  bool printit;
  int32_t height;
  float apagefx, apagefy, opfx, opfy;
  int32_t pixfx, pixfy;
  std::vector<std::optional<QPainterPath>> clipsgp;  // the graphics clips saved by "q" entries
};

gdi::LineCap CapOf(uint8_t cap) {
  return cap == 1 ? gdi::LineCap::Round : cap == 2 ? gdi::LineCap::Square : gdi::LineCap::Flat;
}

gdi::LineJoin JoinOf(uint8_t join) {
  return join == 0 ? gdi::LineJoin::Miter : join == 2 ? gdi::LineJoin::Bevel : gdi::LineJoin::Round;
}

// Fills and strokes one path object through the graphics object, and narrows the clip by it
// when it clips.
void PaintPathGdip(TPaintRun& run, const ttext& o, bool allowstroke, bool allowfill, uint8_t fillalpha,
                   uint8_t strokealpha) {
  const bool dostroke = o.stroke && allowstroke;
  const bool dofill = o.fill > 0 && allowfill;
  const double z = run.f;
  auto X = [&](float x) { return static_cast<float>((x - run.opfx) * z - run.pixfx); };
  auto Y = [&](float y) { return static_cast<float>((run.height - 1) - (y - run.opfy) * z + run.pixfy); };

  gdi::TGdipPen pen;
  pen.alpha = strokealpha;
  pen.color = !dofill || o.stroke ? o.col1 : o.col2;
  pen.width = 1;
  gdi::TGraphicsPath path(o.fill == 1 ? gdi::FillMode::Winding : gdi::FillMode::Alternate);
  bool pensetup = false;
  const uint32_t count = o.path ? o.path->Count() : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const TPathPoint& s = (*o.path)[i];
    if (s.closep) {
      path.CloseFigure();
    } else if (!s.drawn) {
      path.StartFigure();
    } else if (s.iscurve) {
      path.AddBezier(X(s.x1), Y(s.y1), X(s.cx1), Y(s.cy1), X(s.cx2), Y(s.cy2), X(s.x2), Y(s.y2));
    } else {
      path.AddLine(X(s.x1), Y(s.y1), X(s.x2), Y(s.y2));
    }
    if (!s.drawn || pensetup) continue;
    // The first drawn segment gives the pen its line style.
    pensetup = true;
    if (!dofill || o.stroke) {
      const double w = s.slw * z;
      pen.width = static_cast<float>(s.dash.empty() ? w : std::max(w, 1.0));
      pen.startcap = pen.endcap = CapOf(s.cap);
      pen.dashcap = s.cap == 1 ? gdi::LineCap::Round : gdi::LineCap::Flat;
      pen.join = JoinOf(s.join);
      if (!s.dash.empty()) {
        // Dash lengths count in pen widths; the array is written twice, so that an odd count
        // still alternates dashes and gaps.
        const double d = s.slw * z < 1 ? 1 / z : s.slw;
        if (d != 0 && std::isfinite(d)) {
          pen.dashoffset = static_cast<float>(s.dashphase / d);
          const size_t n = s.dash.size();
          for (size_t k = 0; k < 2 * n; ++k) {
            const double v = s.dash[k % n];
            if (k % 2 == 0)
              pen.dashpattern.push_back(v == 0 ? 1.0f : static_cast<float>(v / d));
            else
              pen.dashpattern.push_back(v <= s.slw ? 0.00001f : static_cast<float>((v - d) / d));
          }
        }
      }
    } else {
      pen.width = 1;
      pen.startcap = pen.endcap = pen.dashcap = gdi::LineCap::Flat;
    }
  }

  if (dofill) {
    run.graphics.FillPath(o.col2, fillalpha, path);
    // The outline of the fill colour closes the seams between neighbouring fills.
    run.graphics.DrawPath(pen, path);
  } else if (dostroke) {
    run.graphics.DrawPath(pen, path);
  }
  if (o.setclip != 0) {
    path.SetFillMode(o.setclip == 1 ? gdi::FillMode::Winding : gdi::FillMode::Alternate);
    run.graphics.IntersectClip(path);
  }
}

void PaintText(TPaintRun& run, ttext& o) {
  TMainForm& form = run.form;
  gdi::TCanvas& canvas = run.canvas;
  const uint32_t textcol = o.col2;
  const uint8_t mode = o.textobj ? o.textobj->rendermode : 0;
  auto out = [&](bool addpath) {
    form.atext = &o;
    form.OutText(canvas, run.thezoom, run.height, run.dpi, o.xp, o.yp, run.opfx, run.opfy, textcol, -1,
                 !run.printit && run.bit, run.bit, addpath, false, 0, 0, run.pixfx, run.pixfy, o.xp - run.apagefx,
                 o.yp - run.apagefy);
  };
  // The outline pass: the glyph outlines become the canvas's path.
  auto outline = [&] {
    canvas.BeginPath();
    out(true);
    canvas.EndPath();
  };
  switch (mode) {
    case 1:
    case 5:
      canvas.SetPen(o.col1, std::max(1, Rnd(run.f)));
      outline();
      canvas.StrokePath();
      break;
    case 2:
    case 6:
      canvas.SetPen(o.col1, std::max(1, Rnd(run.f)));
      canvas.SetBrushColor(textcol);
      outline();
      canvas.StrokeAndFillPath();
      break;
    case 7:
      break;  // only clips
    default:
      out(false);  // 0, 3 (OutText decides whether invisible text shows) and 4
      break;
  }
  canvas.SetBkMode(gdi::TRANSPARENT);
}

void PaintObject(TPaintRun& run, ttext& o) {
  if (run.bit) run.bit->SetTransform();
  if (o.objtyp == 2) {
    if (o.saveclippath) {
      run.clipsgp.push_back(run.graphics.Clip());
      run.graphics.SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
    } else if (o.restoreclippath) {
      // A restore without its save (unbalanced content) leaves the clip as it is.
      if (!run.clipsgp.empty()) {
        run.graphics.SetClip(run.clipsgp.back());
        run.clipsgp.pop_back();
      }
    } else {
      PaintPathGdip(run, o, true, true, 255, 255);
    }
  } else if (o.objtyp == 0) {
    PaintText(run, o);
  }
  run.canvas.SetBkMode(gdi::TRANSPARENT);
}

}  // namespace

void TMainForm::PaintFormXObject(TDynaArray<ttext>& texte, gdi::TCanvas& canvas, int32_t thepage, float thezoom,
                                 bool printit, float printzoom, int32_t width, int32_t height, float apagefx,
                                 float apagefy, TBitmapPart* bit, bool opaque, float opfx, float opfy, int32_t pixfx,
                                 int32_t pixfy, gdi::TGraphics* parentgraphics, bool useparentgraphcis) {
  std::optional<gdi::TGraphics> own;
  gdi::TGraphics* graphics = useparentgraphcis ? parentgraphics : nullptr;
  if (!graphics) {
    own.emplace(canvas);
    own->SetSmoothingMode(gdi::SmoothingMode::AntiAlias);
    graphics = &*own;
  }
  // Below 5 per cent nothing fine shows: speed first.
  if (thezoom < 5) graphics->SetSmoothingMode(gdi::SmoothingMode::HighSpeed);
  const std::optional<QPainterPath> outerclip = graphics->Clip();

  const int32_t dpi = PaintBox1Canvas().GetDeviceCaps(gdi::LOGPIXELSX);
  TPaintRun run{*this, canvas, *graphics, bit, static_cast<float>(dpi / 72.0 * thezoom / 100.0), dpi, thezoom, printit,
                height, apagefx, apagefy, opfx, opfy, pixfx, pixfy, {}};
  ttext* const savedtext = atext;
  // Painting a text run may change the list's current element, never the list: objects are
  // taken by index.
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    ttext& o = texte[i];
    if (thepage != -1 && o.page != thepage) continue;
    PaintObject(run, o);
  }
  atext = savedtext;
  // Unbalanced saves leave no clip behind for the caller.
  if (!run.clipsgp.empty()) graphics->SetClip(outerclip);
}

}  // namespace vellumor
